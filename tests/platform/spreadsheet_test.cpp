// The spreadsheet layer: the in-memory workbook's operations, the .xlsx it saves (read back with
// libzip), a failed save leaving an older file alone, and the replaceable opener.
#include "platform/spreadsheet/spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

using namespace spreadsheet;

namespace {

// The text of one member of a saved workbook; empty when it has none.
QString member(const QString &path, const char *name)
{
    int err = 0;
    // An archive that cannot be opened also gives an empty string, so the contains() checks on the
    // result fail instead of crashing.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return QString();
    QByteArray data;
    zip_stat_t st;
    // The size in st may be used only when its valid bit is set; it fixes both the buffer and the
    // length to read.
    if (zip_stat(z, name, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t *f = zip_fopen(z, name, 0)) {
            data.resize(static_cast<qsizetype>(st.size));
            // A short read drops everything, so a test never compares half a member.
            if (zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size))
                data.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return QString::fromUtf8(data);
}

} // namespace

TEST(Spreadsheet, AddressesAndValueTexts)
{
    // CellRef holds the row first and then the column, both from 1, so {3, 2} is B3. Column 27
    // follows Z as AA, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column; XFE below is one
    // too far.
    EXPECT_EQ(address({3, 2}), "$B$3");
    EXPECT_EQ(address({1, 27}), "$AA$1");
    EXPECT_EQ(address({10, 16384}), "$XFD$10");
    EXPECT_EQ(cellOf("$B$3"), (CellRef{3, 2}));
    EXPECT_EQ(cellOf("aa1"), (CellRef{1, 27}));
    EXPECT_FALSE(cellOf("B0"));
    EXPECT_FALSE(cellOf("XFE1"));
    EXPECT_FALSE(cellOf("B 3"));
    EXPECT_EQ(valueText(-94), "-94");
    // Value texts use a decimal comma and no thousands separator. The sum 0.1 + 0.2 is slightly
    // more than 0.3 in binary, and the text must not show it.
    EXPECT_EQ(valueText(2.5), "2,5");
    EXPECT_EQ(valueText(1234567.25), "1234567,25");
    EXPECT_EQ(valueText(0.1 + 0.2), "0,3");
}

TEST(Spreadsheet, WorkbookOperations)
{
    Workbook book;
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheetName(1), "Лист1");
    EXPECT_TRUE(book.renameSheet("Лист" + QString::number(book.sheetCount()), "Протокол"));
    EXPECT_EQ(book.sheetName(1), "Протокол");
    // The first rename has taken the old name away, so no sheet matches it any more.
    EXPECT_FALSE(book.renameSheet("Лист1", "Другой"));
    // A slash is not allowed in a sheet name.
    EXPECT_FALSE(book.renameSheet("Протокол", "a/b"));
    book.setTextFormat();
    EXPECT_TRUE(book.textFormat());
    EXPECT_EQ(book.activeCell(), (CellRef{1, 1}));

    book.setValue({1, 2}, QStringLiteral("Канал №01"));
    book.setValue({3, 2}, int32_t{-94});
    book.setValue({3, 3}, 12.75);
    book.addNote({3, 1}, QStringLiteral("Файл: a.vnx"));
    EXPECT_EQ(book.text({3, 2}), "-94");
    EXPECT_EQ(book.text({3, 3}), "12,75");
    EXPECT_EQ(book.note({3, 1}), "Файл: a.vnx");
    book.setValue({0, 1}, QStringLiteral("x")); // outside the sheet
    // Three values and A3, which holds only a note, make four; the write to row 0 added nothing.
    EXPECT_EQ(book.cells().size(), 4u);

    // Find: after the active cell, row by row, wrapping to the top.
    book.setValue({5, 1}, QStringLiteral("[Дата]"));
    book.setValue({2, 4}, QStringLiteral("Объект: [дата]"));
    // The search starts from A1, still active, and reaches D2 before A5. The match ignores case
    // and accepts a part of the cell's text.
    EXPECT_EQ(book.find("[ДАТА]"), (CellRef{2, 4}));
    book.selectCell({2, 4});
    EXPECT_EQ(book.find("[Дата]"), (CellRef{5, 1}));
    // A6 lies after both matches, so the search has to wrap round to D2.
    book.selectCell({6, 1});
    EXPECT_EQ(book.find("[Дата]"), (CellRef{2, 4}));
    EXPECT_FALSE(book.find("нет такого"));
}

TEST(Spreadsheet, SavesTextCellsNotesAndTheSheetName)
{
    QTemporaryDir dir;
    Workbook book;
    book.renameSheet("Лист1", "Протокол");
    book.setTextFormat();
    book.setValue({1, 2}, QStringLiteral("Канал №01: Биение - Подшипник - верх"));
    book.setValue({3, 2}, 12.75);
    book.setValue({3, 1}, QStringLiteral("Номинальный"));
    book.addNote({3, 1}, QStringLiteral("Файл: a.vnx"));
    const QString path = dir.filePath("Протокол 2026-12-14.xlsx");
    QString error;
    ASSERT_TRUE(saveXlsx(book, path, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    // Hidden files are listed too, so a leftover with a dot name would also raise the count above
    // 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    EXPECT_TRUE(member(path, "xl/workbook.xml").contains("name=\"Протокол\""));
    // An .xlsx keeps shared texts in a table of their own and the sheet holds only indexes into
    // it, so cell texts are looked for here and not in sheet1.xml.
    const QString strings = member(path, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains("Канал №01: Биение - Подшипник - верх"));
    EXPECT_TRUE(strings.contains("12,75"));
    // "@" is the spreadsheet number format for text.
    EXPECT_TRUE(member(path, "xl/styles.xml").contains("formatCode=\"@\""));
    const QString sheet = member(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("r=\"B3\""));
    EXPECT_TRUE(sheet.contains("t=\"s\"")); // strings, not numbers
    EXPECT_TRUE(member(path, "xl/comments1.xml").contains("Файл: a.vnx"));
}

TEST(Spreadsheet, AFailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.xlsx");
    {
        // The inner block destroys the QFile, which flushes and closes it before any save is
        // tried.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    Workbook book;
    book.setValue({1, 1}, QStringLiteral("new"));
    QString error;
    // No such folder.
    EXPECT_FALSE(saveXlsx(book, dir.filePath("missing/p.xlsx"), &error));
    EXPECT_TRUE(error.contains("не существует"));
    // A folder that cannot be written.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Permissions do not hold root back, so the probe finds out whether the folder really refuses
    // writing; if it does not, the denied save is skipped.
    const bool writable = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly); // root writes anyway
    if (!writable) {
        EXPECT_FALSE(saveXlsx(book, path, &error));
        EXPECT_TRUE(error.contains("Нет доступа")) << error.toStdString();
    }
    // Write access has to come back before the probe can be removed, the last save can succeed and
    // QTemporaryDir can clean up.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(dir.filePath("probe"));
    // Neither failed save may have touched the old file, so its bytes are compared before the good
    // save replaces it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    old.close();
    // Saved again over the old file.
    EXPECT_TRUE(saveXlsx(book, path, &error)) << error.toStdString();
    EXPECT_TRUE(member(path, "xl/sharedStrings.xml").contains("new"));
}

TEST(Spreadsheet, OpenerIsReplaceable)
{
    // Stands in for the real opener: it keeps the path and reports success, so nothing is
    // launched.
    struct Recording : Opener {
        QStringList opened;
        bool open(const QString &path) override
        {
            opened << path;
            return true;
        }
    } recording;
    Opener *previous = setOpener(&recording);
    EXPECT_TRUE(OpenWorkbook("/tmp/p.xlsx"));
    EXPECT_EQ(recording.opened, QStringList{"/tmp/p.xlsx"});
    // Puts the earlier opener back, as recording is a local and its pointer would dangle after the
    // test. The returned pointer also shows that recording was the one installed.
    EXPECT_EQ(setOpener(previous), &recording);
}
