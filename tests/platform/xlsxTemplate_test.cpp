// The template reader and writer: the active sheet's texts, the find order, the filled copy (replaced
// cells as inline strings, every cell in the text format, every other entry unchanged), the limits
// on hostile input, and the wizard's saved workbook read back.
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace spreadsheet;
using xlsxfix::Cell;

namespace {

// The text the tests look up. The fixtures' cover sheet holds it in A1 too, so a search that
// strayed from the active sheet would give a match where a test expects none.
const QString kKey = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С");

// gtest's ASSERT macros return without a value, so they can't stand in a function that returns a
// template. A failed read is recorded by EXPECT and the empty book's template is handed back
// instead, which lets the calling test go on to its own expectations rather than dereference an
// empty optional.
XlsxTemplate readBook(const xlsxfix::Book &book)
{
    QString error;
    std::optional<XlsxTemplate> t = XlsxTemplate::read(xlsxfix::bookBytes(book), "t.xlsx", &error);
    EXPECT_TRUE(t) << error.toStdString();
    return t ? *t : *XlsxTemplate::read(xlsxfix::bookBytes({}), "t.xlsx", nullptr);
}

// Runs a template through the writer and again through the reader, so what a test then asks is
// answered from the copied bytes and not from the edits held in memory. If the copy can't be read
// the failure is recorded and the source template comes back, so later expectations describe the
// source in that case.
XlsxTemplate readBack(const XlsxTemplate &t)
{
    QString error;
    const QByteArray copy = t.copyBytes(&error);
    EXPECT_FALSE(copy.isEmpty()) << error.toStdString();
    std::optional<XlsxTemplate> back = XlsxTemplate::read(copy, "copy.xlsx", &error);
    EXPECT_TRUE(back) << error.toStdString();
    return back ? *back : t;
}

// The first entry of that name wins. A missing entry and an empty one both give an empty array, so
// comparing two results says something only where at least one of the entries is known to hold
// data.
QByteArray entry(const QByteArray &zip, const QString &name)
{
    for (const auto &[n, data] : xlsxfix::entries(zip))
        if (n == name)
            return data;
    return {};
}

// The entries of `copy` whose data differ from the same entry of `original`, each as its name and
// the start of its data's SHA-256; entries missing or added show as such.
QString changedEntries(const QByteArray &original, const QByteArray &copy)
{
    const auto before = xlsxfix::entries(original);
    const auto after = xlsxfix::entries(copy);
    QStringList out;
    // Entries are paired by position, not by name, so a changed order shows as well. With a, b, c
    // before and a, c after, position 1 holds b against c and gives "added c", and position 2 has
    // nothing after it and gives "missing c". The loop runs to the longer of the two lists so that
    // entries at either end are reported.
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= after.size()) {
            out << "missing " + before[i].first;
        } else if (i >= before.size() || before[i].first != after[i].first) {
            out << "added " + after[i].first;
        } else if (before[i].second != after[i].second) {
            // 24 hexadecimal digits are the first 12 bytes of the digest: enough to tell two
            // outputs apart, and short enough to keep in a table. When an expectation fails, the
            // message shows the digits of the new output.
            out << after[i].first + ":" +
                       QString::fromLatin1(QCryptographicHash::hash(after[i].second, QCryptographicHash::Sha256).toHex().left(24));
        }
    }
    return out.join("; ");
}

// A protocol sheet written by hand the way other programs write theirs: a prefix on every element,
// single quotes and blanks around "=", cells and rows without a reference, an empty cell, a comment
// holding markup, a formula in CDATA, references to characters, a <c> in an extension that is no
// cell, carriage returns before the line feeds, a byte-order mark.
QByteArray handWrittenSheet()
{
    // The row without a reference follows row 2 and its cells name A3 and C3, so it is row 3. The
    // key "Ключ" stands once whole in row 2 and once in C3 split into the runs "Кл" and "юч",
    // which equal it only when joined. The escape \xBF ends at "<" because that is no hexadecimal
    // digit; a letter from a to f there would be taken into the number.
    return QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\r\n"
                      "<x:sheetFormatPr baseColWidth = '8' />\r\n"
                      "<x:cols>\r\n  <x:col min='3' max='3' width='5' style = '1'/>\r\n"
                      "  <x:col min=\"1\" max=\"1\" width=\"7\"></x:col>\r\n</x:cols>\r\n"
                      "<x:sheetData>\r\n"
                      "  <x:row r=\"2\" s = '1' customFormat=\"1\" >\r\n"
                      "    <x:c r=\"A2\" t=\"s\"><x:v>0</x:v></x:c>\r\n"
                      "    <x:c s='0' t=\"inlineStr\"><x:is><x:t>Ключ</x:t></x:is></x:c>\r\n"
                      "    <x:c/>\r\n"
                      "    <x:c r=\"E2\" s=\"1\"><x:f><![CDATA[A1&\"x\"]]></x:f><x:v>0</x:v></x:c>\r\n"
                      "  </x:row>\r\n"
                      "  <!-- <x:row r=\"9\"><x:c r=\"Z9\"/></x:row> -->\r\n"
                      "  <x:row>\r\n"
                      "    <x:c r=\"A3\"\r\n         t=\"str\"><x:v>&lt;&amp;&#x41;</x:v></x:c>\r\n"
                      "    <x:c r=\"C3\" t=\"inlineStr\" s=\"1\"><x:is><x:r><x:t>Кл</x:t></x:r><x:r><x:t>юч</x:t></x:r></x:is></x:c>\r\n"
                      "  </x:row>\r\n"
                      "</x:sheetData>\r\n"
                      "<x:extLst><x:ext uri=\"{0}\"><x:c r=\"Q1\"/></x:ext></x:extLst>\r\n"
                      "</x:worksheet>\r\n");
}

} // namespace

// The hashes pin the exact bytes of the written parts, so even a difference without meaning to a
// spreadsheet program, such as another order of attributes, fails here and needs new hashes. The
// tests further down check what the copy means; this one checks that it stays the same.
TEST(XlsxTemplate, FilledCopyChangesOnlyTheSheetStylesAndWorkbookAsRecorded)
{
    // The sheet and styles the writer made before it was rewritten for speed, recorded from its
    // output on these templates. Where the sheet holds formulas, that output with every formula
    // cell's stored result taken out (its t attribute and its <v>, as a separate text
    // transformation of the earlier output gave them); the workbook part with
    // <calcPr fullCalcOnLoad="1"/> after its <sheets>. Every other entry stays the template's own.
    using xlsxfix::Book;
    const QString key = kKey;
    // Each value strains the writer in its own way: a decimal comma, the characters XML must
    // escape, a carriage return with a line feed, a control character that XML 1.0 doesn't allow
    // as it stands, a character that takes two UTF-16 units, and an empty text. None of them
    // equals a key, which the filling loop below relies on.
    const QStringList values{"12,50 Гц", "a < b & \"c\"", "строка\r\nвторая", "\x01 управляющий", "😀 4 байта", ""};
    // Row 2 comes before row 5, so C2, a shared string in style 1, takes the first value and B5,
    // an inline string, the second. The column element covers columns 2 and 3 only, so the writer
    // has to account for the columns on both sides of it.
    Book small{{{"A1", "Заголовок"}, {"C2", key, Cell::Shared, 1}, {"B5", key, Cell::Inline}, {"C5", "7", Cell::Number}},
               "<sheetFormatPr defaultColWidth=\"10.5\"/><cols><col min=\"2\" max=\"3\" width=\"20\" style=\"1\" "
               "customWidth=\"1\"/></cols>"};
    // Without a column element the copy has to bring its own for the cells the sheet doesn't list.
    // The formula cell makes this sheet lose a stored result beside gaining a value.
    Book noCols{{{"B2", key}, {"C3", "5", Cell::Number, 1}, {"A4", "A1", Cell::Formula, 0}}};
    // A row can carry a style of its own, which applies to its cells that the sheet doesn't list;
    // customFormat="1" is what makes it count.
    noCols.rowExtra[3] = " s=\"1\" customFormat=\"1\"";
    Book handWritten;
    handWritten.sheetXml = handWrittenSheet();
    // The last member lists the changed parts in the order of the archive, and a part that isn't
    // listed must be identical to the template's. So the book without a styles part names two
    // parts, and the one whose cover sheet is active names sheet1.xml in place of sheet2.xml, with
    // another hash for the workbook because its active sheet differs.
    const struct {
        const char *what;
        Book book;
        QString key;
        const char *changed;
    } cases[] = {
        {"small", small, key, "xl/workbook.xml:9ed038a83a9c78dd89805ae4; xl/worksheets/sheet2.xml:7bc1f28aa4b62a97fcd2d640; xl/styles.xml:44bc7137b833d235f8614682"},
        {"no columns", noCols, key, "xl/workbook.xml:9ed038a83a9c78dd89805ae4; xl/worksheets/sheet2.xml:e5c98a952be2ed033309fe44; xl/styles.xml:8df3fb5d048efd03dce4a8e3"},
        {"no styles part", Book{{{"B2", key}, {"C2", "x"}}, {}, false}, key, "xl/workbook.xml:9ed038a83a9c78dd89805ae4; xl/worksheets/sheet2.xml:e4b3a3d724a076f3cc248d8a"},
        {"cover sheet active", Book{{}, {}, true, 0}, key,
         "xl/workbook.xml:10a140930abea5b8323bc204; xl/worksheets/sheet1.xml:21d8ff529904bf11f1c60821; xl/styles.xml:6ccf64b6b1678ffbea6913d1"},
        {"hand-written", handWritten, "Ключ", "xl/workbook.xml:9ed038a83a9c78dd89805ae4; xl/worksheets/sheet2.xml:c56198270b94925eabadf6e9; xl/styles.xml:44bc7137b833d235f8614682"},
        {"large", xlsxfix::largeBook(300, 40, key, 97), key,
         "xl/workbook.xml:9ed038a83a9c78dd89805ae4; xl/worksheets/sheet2.xml:fb6a6ad1dfd745c13a8d10c4; xl/styles.xml:44bc7137b833d235f8614682"},
    };
    for (const auto &c : cases) {
        const QByteArray original = xlsxfix::bookBytes(c.book);
        QString error;
        std::optional<XlsxTemplate> t = XlsxTemplate::read(original, "t.xlsx", &error);
        ASSERT_TRUE(t) << c.what << ": " << error.toStdString();
        int filled = 0;
        // The loop ends because a cell that was given a value no longer matches, so each search
        // returns the next one; a value equal to the key would be worth a second look at that
        // rule. The values are used in turn: with six of them, the seventh match has filled = 6
        // and takes values[6 % 6], the first again.
        for (std::optional<CellRef> at = t->find(c.key); at; at = t->find(c.key), ++filled)
            t->setValue(*at, values[filled % values.size()]);
        // Without a match the copy would be made from an unedited template, and the case would say
        // nothing about replaced cells.
        EXPECT_GT(filled, 0) << c.what;
        const QByteArray copy = t->copyBytes(&error);
        ASSERT_FALSE(copy.isEmpty()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(changedEntries(original, copy).toStdString(), c.changed) << c.what;
    }
}

TEST(XlsxTemplate, ReadsTheActiveSheetsTexts)
{
    // The four cells cover the ways a cell can hold its content: a shared string, an inline
    // string, a number and a formula. C2 has style 1 so that the text-format question below is put
    // to a cell with a style of its own.
    const XlsxTemplate t = readBook({{{"A1", "Протокол испытаний"},
                                      {"B2", "Станция", Cell::Inline},
                                      {"C2", "12.5", Cell::Number, 1},
                                      {"D2", "A1&\"!\"", Cell::Formula}}});
    EXPECT_EQ(t.activeSheetName(), "Протокол");
    // A reference is the row and then the column, both counted from 1: {1, 1} is A1, and {2, 3} is
    // C2, not B3.
    EXPECT_EQ(t.text({1, 1}), "Протокол испытаний");
    EXPECT_EQ(t.text({2, 2}), "Станция"); // runs joined, the phonetic run left out
    // The number is given back as the sheet stores it, with a point, and isn't shaped by the
    // cell's style or by a locale.
    EXPECT_EQ(t.text({2, 3}), "12.5");
    // The sheet stores a formula without its equals sign, and the reader puts it in front. That is
    // also the form in which a formula cell is searched for.
    EXPECT_EQ(t.formula({2, 4}), "=A1&\"!\"");
    // A cell the sheet doesn't hold reads as an empty text, so a caller needs no separate check
    // for its presence.
    EXPECT_EQ(t.text({9, 9}), "");
    EXPECT_FALSE(t.textFormat({2, 3}));
    // The cover sheet's key is not on the active sheet.
    EXPECT_FALSE(t.find(kKey));

    // The last argument makes the first sheet active. Name and search must both follow it: the key
    // in the cover's A1, out of reach above, is found here.
    const XlsxTemplate cover = readBook({{}, {}, true, 0});
    EXPECT_EQ(cover.activeSheetName(), "Обложка");
    EXPECT_EQ(cover.find(kKey), (CellRef{1, 1}));
}

TEST(XlsxTemplate, FindsWholeTextsRowByRowAfterA1AndA1Last)
{
    // D2 holds the key and one more letter, and A3 the key in small letters; neither may be
    // returned, so the match is of the whole text and minds the case. A1 holds the key too but
    // must wait until C2 and B5 have been used up.
    XlsxTemplate t = readBook({{{"A1", kKey},
                                {"C2", kKey},
                                {"D2", kKey + "x"},
                                {"A3", kKey.toLower()},
                                {"B5", kKey, Cell::Inline},
                                {"C6", "A1", Cell::Formula}}});
    EXPECT_EQ(t.find(kKey), (CellRef{2, 3}));
    t.setValue({2, 3}, "1");
    EXPECT_EQ(t.find(kKey), (CellRef{5, 2})); // a replaced cell no longer matches
    t.setValue({5, 2}, "2");
    EXPECT_EQ(t.find(kKey), (CellRef{1, 1}));
    t.setValue({1, 1}, "3");
    // C2, B5 and A1 are all replaced by now. D2 and A3 still hold their near matches, so an empty
    // result here also shows that neither of them is taken when nothing better is left.
    EXPECT_FALSE(t.find(kKey));
    EXPECT_EQ(t.text({5, 2}), "2");
    // A formula cell compares its formula, not its value.
    EXPECT_EQ(t.find("=A1"), (CellRef{6, 3}));
    EXPECT_FALSE(t.find("0"));
}

TEST(XlsxTemplate, CopyReplacesCellsKeepsOtherEntriesAndFormatsEveryCellAsText)
{
    xlsxfix::Book book{{{"A1", "Заголовок"}, {"C2", kKey, Cell::Shared, 1}, {"B5", kKey, Cell::Inline}, {"C5", "7", Cell::Number}},
                       "<sheetFormatPr defaultColWidth=\"10.5\"/><cols><col min=\"2\" max=\"3\" width=\"20\" style=\"1\" "
                       "customWidth=\"1\"/></cols>"};
    const QByteArray original = xlsxfix::bookBytes(book);
    XlsxTemplate t = *XlsxTemplate::read(original, "t.xlsx", nullptr);
    // The same search gives another cell each time because setValue takes the cell out of it: the
    // first call reaches C2 and the second B5. Written the other way round in the sheet, the two
    // values below would change places.
    t.setValue(*t.find(kKey), "12,50 Гц");
    t.setValue(*t.find(kKey), "a < b & \"c\"");

    QString error;
    const QByteArray copy = t.copyBytes(&error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
    const XlsxTemplate back = *XlsxTemplate::read(copy, "copy.xlsx", nullptr);
    EXPECT_EQ(back.text({2, 3}), "12,50 Гц");
    EXPECT_EQ(back.text({5, 2}), "a < b & \"c\"");
    EXPECT_EQ(back.text({1, 1}), "Заголовок");
    EXPECT_EQ(back.text({5, 3}), "7");
    EXPECT_FALSE(back.find(kKey));
    // The four cells that hold content are followed by empty ones, whose format can come only from
    // their column. Row 100 is asked in column 2, inside the range the template declares, and in
    // column 1, before it; {1048576, 16384} is the last cell a sheet can have, beyond that range.
    for (CellRef c : {CellRef{2, 3}, CellRef{5, 2}, CellRef{1, 1}, CellRef{5, 3}, CellRef{100, 2}, CellRef{100, 1},
                      CellRef{1048576, 16384}})
        EXPECT_TRUE(back.textFormat(c)) << c.row << "," << c.column;

    const QString sheet = QString::fromUtf8(entry(copy, "xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(sheet.contains("t=\"inlineStr\"><is><t xml:space=\"preserve\">12,50 Гц</t></is>"));
    // The columns that had style 1 now have style 2, its clone in the text format. Their range,
    // width and customWidth stay, so the sheet looks as before.
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"3\" width=\"20\" style=\"2\" customWidth=\"1\"/>")) << sheet.toStdString();
    // The columns after the declared range get an element of their own up to 16384, the last
    // column. Its width repeats the sheet's default of 10.5, since a column element without it
    // would lose that width.
    EXPECT_TRUE(sheet.contains("<col min=\"4\" max=\"16384\" width=\"10.5\" style=\"3\"/>"));
    const QString styles = QString::fromUtf8(entry(copy, "xl/styles.xml"));
    // The styles are added to, not rewritten: indexes 0 and 1 keep their meaning, 2 is the text
    // clone of style 1 and 3 the one used where no style was given, four in all.
    EXPECT_TRUE(styles.contains("<cellXfs count=\"4\">"));
    // The clone of the date style keeps its alignment.
    EXPECT_TRUE(styles.contains("<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                                "applyNumberFormat=\"1\"><alignment horizontal=\"center\"/></xf>"));

    // The workbook asks for a full calculation on load; every other entry, the cover sheet and the
    // shared strings included, is as it was, in order.
    EXPECT_EQ(entry(copy, "xl/workbook.xml"), entry(original, "xl/workbook.xml").replace("</sheets>", "</sheets><calcPr fullCalcOnLoad=\"1\"/>"));
    const auto before = xlsxfix::entries(original);
    const auto after = xlsxfix::entries(copy);
    // The loop below indexes both lists with one counter, so a different length has to end the
    // test here.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].first, after[i].first);
        // The three parts named here are the ones the copy may change in this book, and the
        // expectations above have looked at each of them. For the rest the data must be equal byte
        // for byte.
        if (before[i].first != "xl/worksheets/sheet2.xml" && before[i].first != "xl/styles.xml" && before[i].first != "xl/workbook.xml") {
            EXPECT_EQ(before[i].second, after[i].second) << before[i].first.toStdString();
        }
    }
}

TEST(XlsxTemplate, WithoutColumnsOrStylesTheCopyStillReplaces)
{
    XlsxTemplate plain = readBook({{{"B2", kKey}}});
    plain.setValue({2, 2}, "5");
    const XlsxTemplate back = readBack(plain);
    EXPECT_EQ(back.text({2, 2}), "5");
    EXPECT_TRUE(back.textFormat({2, 2}));
    EXPECT_TRUE(back.textFormat({30, 30})); // a <cols> was added for the empty cells

    // The last argument leaves out the styles part. A text format can't be given without one, so
    // just the replaced value is asked for here, not textFormat.
    XlsxTemplate bare = readBook({{{"B2", kKey}}, {}, false});
    bare.setValue({2, 2}, "5");
    EXPECT_EQ(readBack(bare).text({2, 2}), "5");
}

namespace {

const char *const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A sheet part around `rows`.
QByteArray sheetOf(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + QByteArray(kMainNs) + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// The cells of a sheet's text that have a formula and still hold a result, its type or its
// metadata, by reference.
QStringList storedResults(const QByteArray &sheet)
{
    // A cell with a body leaves its attributes in capture 1 and its content in capture 2: <c
    // r="A1"><f>1+1</f><v>2</v></c> gives r="A1" and <f>1+1</f><v>2</v>. A cell closed with "/>"
    // has an empty capture 2. The \b after "c" keeps <cols> and <col> out, and the dot has to
    // match line feeds because a cell may run over several lines.
    static const QRegularExpression cell(QStringLiteral("<(?:\\w+:)?c\\b([^>]*?)(?:/>|>(.*?)</(?:\\w+:)?c>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The blank required before t and vm keeps the pattern from matching the end of a longer
    // attribute name. The character class after f, v and is does the same for element names, while
    // still taking <f>, <f t="..."> and <f/>.
    static const QRegularExpression ref(QStringLiteral("\\br\\s*=\\s*[\"']([A-Z]+[0-9]+)")), typed(QStringLiteral("\\s(t|vm)\\s*=")),
        formula(QStringLiteral("<(\\w+:)?f[\\s>/]")), result(QStringLiteral("<(\\w+:)?(v|is)[\\s>/]"));
    QStringList out;
    const QString text = QString::fromUtf8(sheet);
    for (auto it = cell.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Both conditions look for a formula first, so a cell that lies in an array's range but
        // has no <f> of its own isn't listed even if it holds a result. Those cells are covered by
        // comparing the whole sheet text.
        if (m.captured(2).contains(formula) && (m.captured(2).contains(result) || m.captured(1).contains(typed)))
            out << ref.match(m.captured(1)).captured(1);
    }
    return out;
}

// A python3 that has openpyxl (the system's own first); nothing when there is none.
QString pythonWithOpenpyxl()
{
    // findExecutable gives an empty text when there is no such program on the path, which the
    // first check skips. Both places may name the same interpreter; it is then tried a second
    // time, with no harm but the time.
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable())
            continue;
        QProcess p;
        p.start(python, {"-c", "import openpyxl"});
        // A missing module makes python exit with code 1. The exit status is asked before the code
        // because the code of a process that crashed means nothing.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

} // namespace

// The formula results a sheet stores, in the forms a sheet gives them: on a sheet other than the
// active one the copy leaves out every formula's result (its <v> or inline <is>) with the result's
// type and metadata (t, vm), on a formula cell, a shared formula's other cells, and the cells of an
// array formula's or a data table's range; values that no formula computes stay. The active sheet
// loses the same results beside its own edits.
TEST(XlsxTemplate, EveryFormulaCellOfEverySheetLosesItsStoredResult)
{
    // The array formula in C1 spans C1:D2, so D1, C2 and D2 hold its results without a formula of
    // their own; the data table in F1 does the same for F2. C3 and F3 lie just below those ranges
    // and E1 beside them, and their values must stay. B2 and B3 share one formula, with B3 holding
    // nothing but its number.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\"><f>LEN(Протокол!B3)</f><v>39</v></c>"
        "<c r=\"C1\"><f t=\"array\" ref=\"C1:D2\">A1:B2*2</f><v>4</v></c><c r=\"D1\"><v>78</v></c><c r=\"E1\"><v>5</v></c>"
        "<c r=\"F1\"><f t=\"dataTable\" ref=\"F1:F2\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"B2\"><f t=\"shared\" ref=\"B2:B3\" si=\"0\">A2&amp;\"!\"</f><v>ab!</v></c><c r=\"C2\"><v>4</v></c>"
        "<c r=\"D2\" t=\"str\"><v>x</v></c><c r=\"F2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"B3\" t=\"e\"><f t=\"shared\" si=\"0\"/><v>#VALUE!</v></c>"
        "<c r=\"C3\"><v>6</v></c><c r=\"F3\"><v>3</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t = 'b' vm=\"1\"><f>TRUE()</f><v>1</v></c><c r=\"B4\" t=\"inlineStr\"><f>\"q\"</f><is><t>q</t></is></c>"
        "<c r=\"C4\"><f>A1</f></c><c r=\"D4\" t=\"s\"><v>0</v></c><c r=\"E4\" t=\"str\"><v>txt</v></c><c r=\"F4\" t=\"b\"><v>0</v></c></row>";
    // The cells themselves stay, so D1 becomes <c r="D1"></c> and no reference is lost. A2 loses
    // its t but keeps s="1", and A4 loses t = 'b' and vm="1" together with the blanks before them.
    // C4, whose formula has no stored result, and D4 to F4, which have no formula, come out
    // unchanged.
    const QByteArray expected =
        "<row r=\"1\"><c r=\"A1\"><f>1+1</f></c><c r=\"B1\"><f>LEN(Протокол!B3)</f></c>"
        "<c r=\"C1\"><f t=\"array\" ref=\"C1:D2\">A1:B2*2</f></c><c r=\"D1\"></c><c r=\"E1\"><v>5</v></c>"
        "<c r=\"F1\"><f t=\"dataTable\" ref=\"F1:F2\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><f>\"a\"&amp;\"b\"</f></c>"
        "<c r=\"B2\"><f t=\"shared\" ref=\"B2:B3\" si=\"0\">A2&amp;\"!\"</f></c><c r=\"C2\"></c>"
        "<c r=\"D2\"></c><c r=\"F2\"></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>1/0</f></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c>"
        "<c r=\"C3\"><v>6</v></c><c r=\"F3\"><v>3</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f>TRUE()</f></c><c r=\"B4\"><f>\"q\"</f></c>"
        "<c r=\"C4\"><f>A1</f></c><c r=\"D4\" t=\"s\"><v>0</v></c><c r=\"E4\" t=\"str\"><v>txt</v></c><c r=\"F4\" t=\"b\"><v>0</v></c></row>";
    xlsxfix::Book book;
    // The same rows on the cover and on the active sheet let one expected text serve for both,
    // though a sheet that isn't active is otherwise copied as it stands and the active one is
    // restyled as well.
    book.coverXml = sheetOf(rows);
    book.sheetXml = sheetOf(rows);
    const QByteArray original = xlsxfix::bookBytes(book);
    const XlsxTemplate t = readBook(book);
    QString error;
    const QByteArray copy = t.copyBytes(&error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();

    // This shows that the pattern does find results in the template, without which the empty list
    // expected of the copy would prove little. C4 is absent since its formula has no result, and
    // D1, C2, D2 and F2 since they have no formula.
    EXPECT_EQ(storedResults(entry(original, "xl/worksheets/sheet1.xml")),
              (QStringList{"A1", "B1", "C1", "F1", "A2", "B2", "A3", "B3", "A4", "B4"}));
    EXPECT_EQ(entry(copy, "xl/worksheets/sheet1.xml"), sheetOf(expected));
    // The active sheet: the same cells, every one of them with a text-format style.
    static const QRegularExpression style(QStringLiteral(" s=\"[0-9]+\""));
    const QString active = QString::fromUtf8(entry(copy, "xl/worksheets/sheet2.xml"));
    // 11 is the length of "<sheetData>", so the text taken starts just after the tag. What the
    // writer puts around the rows, such as the column elements, stays out of the comparison.
    const qsizetype from = active.indexOf("<sheetData>") + 11, to = active.indexOf("</sheetData>");
    // The active sheet's cells carry new style numbers, so the style attributes are taken out on
    // both sides before the texts are compared. The expected text has one too, on A2.
    EXPECT_EQ(active.mid(from, to - from).remove(style).toStdString(), QString::fromUtf8(expected).remove(style).toStdString());
    EXPECT_TRUE(storedResults(active.toUtf8()).isEmpty());

    // The copy reads back, its formulas as they were.
    const XlsxTemplate back = readBack(t);
    EXPECT_EQ(back.formula({1, 2}), "=LEN(Протокол!B3)");
    // B3 repeats the shared formula of B2 and has no text of its own, so it reads as the bare
    // equals sign.
    EXPECT_EQ(back.formula({3, 2}), "=");
    EXPECT_EQ(back.text({1, 5}), "5");
    // D1 held 78 as a part of the array formula's range. With the result gone it reads as an empty
    // cell.
    EXPECT_EQ(back.text({1, 4}), "");
}

// The template of a user's report: a formula on the protocol sheet computes with the key cell B3,
// another on the cover sheet reads it; the results stored are those of the key (0 and its length).
xlsxfix::Book reportWithFormulas()
{
    xlsxfix::Book book;
    // The numbers are chosen so that a stale result can be told from a fresh one: C3 is 144 and D3
    // is stored as 0, while with 100 in B3 it computes to 44.
    book.sheetXml = sheetOf("<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>" + kKey.toUtf8() +
                            "</t></is></c><c r=\"C3\"><v>144</v></c><c r=\"D3\"><f>C3-VALUE(B3)</f><v>0</v></c></row>");
    // A1 refers to the first shared string, which the fixtures set to the key. B1 is stored as the
    // key's length and becomes 3 once B3 holds "100".
    book.coverXml = sheetOf("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>LEN(Протокол!B3)</f><v>" +
                            QByteArray::number(kKey.size()) + "</v></c></row>");
    // The workbook comes with settings that don't ask for a calculation on load, so the copy has
    // to add to an element that is there already.
    book.workbookExtra = "<calcPr calcId=\"191029\"/>";
    // The calculation chain lists the formula cells in the order they were last calculated. It
    // brings a part of its own, a relationship and a content type, all three of which the copy
    // must drop together, or the workbook would name a part it doesn't have.
    book.calcChain = true;
    return book;
}

// The template of a user's report, filled: the copy holds no stored result in a formula cell,
// asks for a full calculation on load, holds no calculation chain (nor its relationship or content
// type), and opens in openpyxl with the filled value and both formulas.
TEST(XlsxTemplate, FilledCopyComputesItsFormulasAfreshAndOpensInOpenpyxl)
{
    const xlsxfix::Book book = reportWithFormulas();
    const QByteArray original = xlsxfix::bookBytes(book);
    XlsxTemplate t = readBook(book);
    ASSERT_EQ(t.find(kKey), (CellRef{3, 2}));
    t.setValue({3, 2}, "100");
    QString error;
    const QByteArray copy = t.copyBytes(&error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();

    for (const QString sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        // The template must hold results on both sheets, or the next expectation would be met
        // without the copy doing anything.
        EXPECT_FALSE(storedResults(entry(original, sheet)).isEmpty()) << sheet.toStdString();
        EXPECT_TRUE(storedResults(entry(copy, sheet)).isEmpty()) << sheet.toStdString();
    }
    EXPECT_TRUE(entry(copy, "xl/workbook.xml").contains("</sheets><calcPr fullCalcOnLoad=\"1\" calcId=\"191029\"/></workbook>"));
    // The chain is gone, and the parts that named it read as those of the same book without one.
    xlsxfix::Book chainless = book;
    // A book that differs in nothing but the chain gives the exact bytes the two parts should have
    // after the chain is taken out, so no blank or half-removed element can be left behind.
    chainless.calcChain = false;
    const QByteArray plain = xlsxfix::bookBytes(chainless);
    for (const auto &[name, data] : xlsxfix::entries(copy))
        EXPECT_NE(name, "xl/calcChain.xml");
    EXPECT_EQ(entry(copy, "xl/_rels/workbook.xml.rels"), entry(plain, "xl/_rels/workbook.xml.rels"));
    EXPECT_EQ(entry(copy, "[Content_Types].xml"), entry(plain, "[Content_Types].xml"));
    // A check on the fixture: the chain does alter the content types, so the equality above isn't
    // met by two parts that were the same from the start.
    EXPECT_NE(entry(original, "[Content_Types].xml"), entry(plain, "[Content_Types].xml"));
    EXPECT_EQ(xlsxfix::entries(copy).size() + 1, xlsxfix::entries(original).size());

    const QString python = pythonWithOpenpyxl();
    // The skip comes after the checks on the copy's bytes, which therefore run on a machine
    // without openpyxl too; what is left out is the reading by a foreign program.
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 with openpyxl (Debian: python3-openpyxl)";
    QTemporaryDir dir;
    const QString path = dir.filePath("протокол.xlsx");
    {
        // The block ends the life of the file object, which flushes and closes it. Python must
        // find the complete workbook under this name.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(copy);
    }
    // The workbook is loaded twice because openpyxl gives either the formulas or, with data_only,
    // the results stored beside them. A formula cell without a stored result then reads as None,
    // which is what the last printed line has to show for D3 and B1.
    const char *script = "import sys, openpyxl\n"
                         "wb = openpyxl.load_workbook(sys.argv[1])\n"
                         "values = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                         "p, c = wb['Протокол'], wb['Обложка']\n"
                         "print(wb.sheetnames, wb.active.title)\n"
                         "print(p['B3'].value, p['C3'].value, p['D3'].value, c['B1'].value, wb.calculation.fullCalcOnLoad)\n"
                         "print(values['Протокол']['D3'].value, values['Обложка']['B1'].value)\n";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script prints Russian sheet names. Under a plain C locale python might not write them in
    // UTF-8, and the output is decoded as UTF-8 below.
    env.insert("PYTHONIOENCODING", "utf-8");
    p.setProcessEnvironment(env);
    p.start(python, {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(out.toStdString(), "['Обложка', 'Протокол'] Протокол\n"
                                 "100 144 =C3-VALUE(B3) =LEN(Протокол!B3) True\n"
                                 "None None\n");
}

// The same report opened in LibreOffice, which calculates: the filled copy shows the formulas'
// results computed from the filled value (D3 = 144 - 100, the cover's B1 = LEN("100")), where the
// template shows the results its last calculation stored.
TEST(XlsxTemplate, LibreOfficeShowsTheCopysFormulasComputedFromTheFilledValue)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no LibreOffice (Debian: libreoffice-calc)";
    const xlsxfix::Book book = reportWithFormulas();
    XlsxTemplate t = readBook(book);
    ASSERT_EQ(t.find(kKey), (CellRef{3, 2}));
    t.setValue({3, 2}, "100");
    QString error;
    const QByteArray copy = t.copyBytes(&error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &[name, bytes] : {std::pair{"template", xlsxfix::bookBytes(book)}, std::pair{"copy", copy}}) {
        QFile f(dir.filePath(QString::fromLatin1(name) + ".xlsx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every sheet of both workbooks as CSV (comma, UTF-8, the values as shown), one file a sheet,
    // with a profile of the test's own.
    QProcess p;
    // The input files can then be named without a folder, and each output file takes its name from
    // the input's base name and the sheet.
    p.setWorkingDirectory(dir.path());
    // An office that is already running with the same profile would take over the request, so this
    // one gets a profile inside the temporary folder. In the filter options 44 and 34 are the
    // codes of the comma and the double quote, and the -1 at the end asks for all sheets.
    p.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(), "--headless",
                      "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                      dir.filePath("out"), "template.xlsx", "copy.xlsx"});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The last line is the one with the formula: row 3 on the protocol sheet, row 1 on the cover.
    // Trimming takes off the final line break, which would otherwise leave an empty last line, and
    // keeps the leading comma of an empty column A. A file that can't be opened gives its name as
    // the text, so the failed comparison tells which one is missing.
    const auto shown = [&](const char *book, const QString &sheet) {
        QFile f(dir.filePath(QStringLiteral("out/%1-%2.csv").arg(QString::fromLatin1(book), sheet)));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("(no %1)").arg(f.fileName());
        return QString::fromUtf8(f.readAll()).trimmed().split(QRegularExpression("\\r?\\n")).last();
    };
    // Column A is empty, B3 holds the filled 100, C3 holds 144, and D3 is computed as 144 - 100 =
    // 44.
    EXPECT_EQ(shown("copy", "Протокол"), ",100,144,44");
    EXPECT_EQ(shown("copy", "Обложка"), kKey + ",3");
    // The template stores 0 for D3 and keeps it when it is opened, because its settings don't ask
    // for a calculation. This contrast shows that the 44 in the copy comes from the request the
    // copy carries.
    EXPECT_EQ(shown("template", "Протокол"), "," + kKey + ",144,0");
    EXPECT_EQ(shown("template", "Обложка"), kKey + "," + QString::number(kKey.size()));
}

// Where the full calculation is asked for: fullCalcOnLoad set on the workbook's <calcPr> however it
// is written, or a <calcPr> added in the place the workbook part's order gives it (after the
// defined names, before the elements that follow it), with the root's prefix.
TEST(XlsxTemplate, TheWorkbookAsksForAFullCalculationWhereverItsSettingsStand)
{
    // An attribute that is already there is set to "1" in its own place, without the blanks around
    // its equals sign; otherwise it becomes the first attribute. The remaining settings stay as
    // they were, calcMode="manual" included. The last case has its extra text without a prefix
    // because the loop below adds prefixes to the whole part.
    const struct {
        const char *what;
        QString extra; // after </sheets>
        QString expected;
        bool prefixed = false;
    } cases[] = {
        {"none", "", "<calcPr fullCalcOnLoad=\"1\"/>"},
        {"after the names, before the extensions",
         "<definedNames><definedName name=\"x\">Протокол!$A$1</definedName></definedNames><extLst><ext uri=\"{1}\"/></extLst>",
         "<definedNames><definedName name=\"x\">Протокол!$A$1</definedName></definedNames><calcPr fullCalcOnLoad=\"1\"/>"
         "<extLst><ext uri=\"{1}\"/></extLst>"},
        {"before the OLE size", "<oleSize ref=\"A1:B2\"/><fileRecoveryPr repairLoad=\"1\"/>",
         "<calcPr fullCalcOnLoad=\"1\"/><oleSize ref=\"A1:B2\"/><fileRecoveryPr repairLoad=\"1\"/>"},
        {"settings of its own", "<calcPr calcId=\"191029\"/>", "<calcPr fullCalcOnLoad=\"1\" calcId=\"191029\"/>"},
        {"turned off, with an end tag", "<calcPr calcId='1' fullCalcOnLoad = 'false' calcMode=\"manual\"></calcPr>",
         "<calcPr calcId='1' fullCalcOnLoad=\"1\" calcMode=\"manual\"></calcPr>"},
        {"a prefix on every element", "<definedNames/>", "<x:definedNames/><x:calcPr fullCalcOnLoad=\"1\"/>", true},
    };
    // Puts "x:" into start and end tags alike: <sheets> becomes <x:sheets> and </sheets> becomes
    // </x:sheets>. The XML declaration is left alone, since a question mark and not a letter
    // follows its bracket.
    static const QRegularExpression open(QStringLiteral("<(/?)([A-Za-z])"));
    for (const auto &c : cases) {
        xlsxfix::Book book{{{"B2", kKey}}};
        book.workbookExtra = c.extra;
        std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries(book);
        // The default namespace has to be bound to the new prefix as well, or the renamed elements
        // would belong to none. Declarations such as xmlns:r= don't contain "xmlns=" and aren't
        // touched.
        for (xlsxfix::Entry &e : entries)
            if (c.prefixed && e.name == "xl/workbook.xml")
                e.data = QString::fromUtf8(e.data).replace(open, "<\\1x:\\2").replace("xmlns=", "xmlns:x=").toUtf8();
        const QByteArray original = xlsxfix::zipBytes(entries);
        QString error;
        std::optional<XlsxTemplate> t = XlsxTemplate::read(original, "t.xlsx", &error);
        ASSERT_TRUE(t) << c.what << ": " << error.toStdString();
        t->setValue({2, 2}, "1");
        const QByteArray copy = t->copyBytes(&error);
        ASSERT_FALSE(copy.isEmpty()) << c.what << ": " << error.toStdString();
        // The workbook part up to its sheets' end, then what is expected, then the root's end.
        const QByteArray before = entry(original, "xl/workbook.xml");
        const QByteArray sheetsEnd = c.prefixed ? "</x:sheets>" : "</sheets>";
        const qsizetype at = before.indexOf(sheetsEnd);
        // The expected text is cut at this position, and a tag that isn't found gives -1, which is
        // no valid length.
        ASSERT_GT(at, 0) << c.what;
        EXPECT_EQ(entry(copy, "xl/workbook.xml").toStdString(),
                  (before.first(at) + sheetsEnd + c.expected.toUtf8() + (c.prefixed ? "</x:workbook>" : "</workbook>")).toStdString())
            << c.what;
        EXPECT_EQ(XlsxTemplate::read(copy, "copy.xlsx", nullptr)->text({2, 2}), "1") << c.what;
    }
}

TEST(XlsxTemplate, SavesTheCopyAndLeavesTheTemplateAlone)
{
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("шаблон.xlsx");
    const QByteArray original = xlsxfix::bookBytes({{{"C2", kKey}}});
    {
        QFile f(templatePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    QString error;
    std::optional<XlsxTemplate> t = XlsxTemplate::readFile(templatePath, &error);
    ASSERT_TRUE(t) << error.toStdString();
    t->setValue({2, 3}, "42");
    // The copy goes beside the template under another name, so the file read back at the end is
    // the one the template was loaded from.
    const QString target = dir.filePath("шаблон 2026-12-14.xlsx");
    ASSERT_TRUE(t->save(target, &error)) << error.toStdString();
    EXPECT_EQ(XlsxTemplate::readFile(target, nullptr)->text({2, 3}), "42");
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    // The folder in this path doesn't exist. A save that fails returns false and gives a reason,
    // unlike one that is stopped, which leaves the reason empty.
    EXPECT_FALSE(t->save(dir.filePath("нет/p.xlsx"), &error));
    EXPECT_TRUE(error.contains("Не удалось записать файл")) << error.toStdString();
}

TEST(XlsxTemplate, RefusesHostileOrForeignFilesWithAReason)
{
    // One entry here and 10000 from the loop make 10001, one more than the reader takes.
    std::vector<xlsxfix::Entry> many{{"a", "x"}};
    for (int i = 0; i < 10000; ++i)
        many.push_back({QString("p/%1").arg(i), "", true});
    // Blanks compress to very little, so the archive is small while its sheet inflates to more
    // than 64 << 20 = 67108864 bytes. They follow the root element, where XML allows them, so the
    // size is the one thing wrong with the part.
    std::vector<xlsxfix::Entry> bomb = xlsxfix::bookEntries({{{"A1", "x"}}});
    for (auto &e : bomb)
        if (e.name == "xl/worksheets/sheet2.xml")
            e.data.append(QByteArray((64 << 20) + 10, ' '));
    // The declaration goes in front of the root element, where XML expects it, so the document is
    // well formed and is refused for the declaration itself.
    std::vector<xlsxfix::Entry> doctype = xlsxfix::bookEntries({{{"A1", "x"}}});
    for (auto &e : doctype)
        if (e.name == "xl/worksheets/sheet2.xml")
            e.data.replace("<worksheet", "<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]><worksheet");
    std::vector<xlsxfix::Entry> noWorkbook = xlsxfix::bookEntries({});
    // The workbook part is the fourth entry of the fixtures, and the reason expected below names
    // it. If the fixtures' order changes, this index has to change too.
    noWorkbook.erase(noWorkbook.begin() + 3);

    // The two cell cases stand one step past the edge: XFE is column 16385 where XFD is 16384, and
    // row 1048577 follows the last row. The first case begins with the signature of the old
    // compound file format, which earns a reason of its own instead of the general one about an
    // archive.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"old binary workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), "старого формата (.xls)"},
        {"random bytes", QByteArray("\x13\x99 not a zip at all"), "это не архив"},
        {"broken zip", QByteArray("PK\x03\x04 cut"), "архив повреждён"},
        {"too many entries", xlsxfix::zipBytes(many), "больше 10000 частей"},
        {"a part inflating past 64 MiB", xlsxfix::zipBytes(bomb), "больше 64 МиБ"},
        {"a document type declaration", xlsxfix::zipBytes(doctype), "DOCTYPE"},
        {"a cell past XFD", xlsxfix::bookBytes({{{"XFE1", "x"}}}), "«XFE1» за пределами листа"},
        {"a row past 1048576", xlsxfix::bookBytes({{{"A1048577", "x"}}}), "«1048577» за пределами листа"},
        {"no workbook part", xlsxfix::zipBytes(noWorkbook), "нет части «xl/workbook.xml»"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(XlsxTemplate::read(c.bytes, "t.xls", &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        // A user may have picked one of several files, so the reason has to name the file it
        // speaks of.
        EXPECT_TRUE(error.contains("\"t.xls\"")) << c.what;
    }
}

// The workbook of the fixtures with `change` applied to each entry (by name), zipped.
template <class Change>
QByteArray changedBook(Change change)
{
    // The sheet holds the key in B2, so a book whose change leaves it readable can be told by a
    // search. The change is called for each entry in turn and has to look at the name itself to
    // leave the others alone.
    std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({{{"B2", kKey}}});
    for (xlsxfix::Entry &e : entries)
        change(e);
    return xlsxfix::zipBytes(entries);
}

// A reason in the user's words: no English word of a library (what stands in «» or "" are names).
bool russianOnly(QString message)
{
    // Names of parts and files stand in quotes and may be Latin, so they go first, and then the
    // few words allowed anywhere. After that a run of three Latin letters fails: "часть «xl/a.xml»
    // повреждена" passes, "CRC error" doesn't. Shorter runs are let through.
    static const QRegularExpression quoted(QStringLiteral("«[^»]*»|\"[^\"]*\"")), word(QStringLiteral("[A-Za-z]{3,}"));
    message.remove(quoted);
    for (const QString allowed : {"Excel", "xlsx", "DOCTYPE", "XFD", "UTF"})
        message.remove(allowed);
    return !word.match(message).hasMatch();
}

// The active sheet's relationship target resolved against the workbook's folder: "." and empty
// steps left out, ".." going up (never above the archive's root), a backslash taken as "/".
TEST(XlsxTemplate, FindsTheSheetWhateverWayItsTargetIsWritten)
{
    // The steps start from the folder xl. In the case with three ".." the first one leaves xl and
    // the other two stay at the root, after which xl/worksheets/sheet2.xml is reached.
    // "../worksheets/sheet2.xml" leaves xl and never comes back, so worksheets/sheet2.xml is
    // missing; a ".." at the end leaves the folder xl/worksheets, which is no part.
    const struct {
        const char *target;
        const char *missing; // the part looked for in vain; nullptr when the sheet is found
    } cases[] = {
        {"/xl/worksheets/sheet2.xml", nullptr},
        {"worksheets/sheet2.xml", nullptr},
        {"worksheets//./sheet2.xml", nullptr},
        {"../xl/./worksheets/sheet2.xml", nullptr},
        {"..\\..\\..\\xl\\worksheets\\sheet2.xml", nullptr},
        {"worksheets/../worksheets/sheet2.xml", nullptr},
        {"../worksheets/sheet2.xml", "worksheets/sheet2.xml"},
        {"worksheets/sheet2.xml/..", "xl/worksheets"},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = changedBook([&](xlsxfix::Entry &e) {
            // The text replaced has to match the fixtures letter for letter. If it didn't, each
            // case would read the untouched target, and the two cases that expect a missing part
            // would fail.
            if (e.name == "xl/_rels/workbook.xml.rels")
                e.data.replace("Target=\"/xl/worksheets/sheet2.xml\"", "Target=\"" + QByteArray(c.target) + '"');
        });
        QString error;
        const std::optional<XlsxTemplate> t = XlsxTemplate::read(bytes, "t.xlsx", &error);
        if (!c.missing) {
            ASSERT_TRUE(t) << c.target << ": " << error.toStdString();
            EXPECT_EQ(t->find(kKey), (CellRef{2, 2})) << c.target;
        } else {
            EXPECT_FALSE(t) << c.target;
            EXPECT_TRUE(error.contains(QStringLiteral("нет части «%1»").arg(QString::fromLatin1(c.missing)))) << c.target << ": " << error.toStdString();
        }
    }
}

TEST(XlsxTemplate, RefusesAtReadingWhatIsHostileOrCouldNotBeCopied)
{
    const QString sheet = "xl/worksheets/sheet2.xml";
    // 63 MiB stays below the limit of 64 MiB for a single part, so no part is refused by itself.
    // The sum passes 256 MiB with the fifth: 5 * 63 = 315.
    const QByteArray blanks(63 << 20, ' ');
    // Blanks inside the root element of every part the reader reads: four of them take 252 MiB.
    const QByteArray sixPads = changedBook([&](xlsxfix::Entry &e) {
        // The search goes past the end of the XML declaration to the next "<", which opens the
        // root, and from there to its ">". Blanks in that place are content of the root element,
        // so the part stays well formed.
        if (e.name.endsWith(".rels") || e.name.startsWith("xl/"))
            e.data.insert(e.data.indexOf('>', e.data.indexOf('<', e.data.indexOf("?>") + 2)) + 1, blanks);
    });
    // The archive says 2048 bytes for a part that inflates to over 65 MiB. The limit must
    // therefore hold for the bytes that come out and not for the size declared.
    const QByteArray lying = xlsxfix::declareSize(changedBook([&](xlsxfix::Entry &e) {
                                                      if (e.name == sheet)
                                                          e.data.insert(e.data.indexOf("<sheetData>"), QByteArray(65 << 20, ' '));
                                                  }),
                                                  sheet, 2048);
    const QByteArray plain = xlsxfix::bookBytes({{{"B2", kKey}}});
    // 1001 rows of 1000 cells make 1,001,000. The cells are empty and without references, so the
    // text stays small and the count alone goes past the limit of 1000000.
    QByteArray cells = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r <= 1000; ++r)
        cells += "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    cells += "</sheetData></worksheet>";
    // The added entry is nothing the workbook refers to. Its name is still checked, because a copy
    // would have to carry the entry along.
    const auto withEntry = [&](const QString &name) {
        std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({{{"B2", kKey}}});
        entries.push_back({name, "x"});
        return xlsxfix::zipBytes(entries);
    };
    const auto withSheet = [&](const QByteArray &xml) {
        return changedBook([&](xlsxfix::Entry &e) {
            if (e.name == sheet)
                e.data = xml;
        });
    };
    // Several parts here play no role in reading the active sheet, such as the picture or
    // docProps/app.xml, but a copy must contain them, so their damage is reported at once and not
    // after the user has filled the sheet. Byte arrays that hold a zero are given their length,
    // since the constructor would otherwise stop at it.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"six parts of 63 MiB of blanks", sixPads, "распакованные части вместе больше 256 МиБ"},
        {"a sheet inflating past 64 MiB that declares 2 KiB", lying, "часть «xl/worksheets/sheet2.xml» в распакованном виде больше 64 МиБ"},
        {"only docProps/app.xml encrypted", xlsxfix::markEncrypted(plain, "docProps/app.xml"), "часть «docProps/app.xml» зашифрована"},
        {"a picture encrypted", xlsxfix::markEncrypted(plain, "xl/media/image1.png"), "часть «xl/media/image1.png» зашифрована"},
        {"a stored picture damaged", QByteArray(plain).replace(QByteArray("\x89PNG\r\n\x1a\n\x00", 9), QByteArray("\x89PNG\r\n\x1a\n\x01", 9)),
         "часть «xl/media/image1.png» повреждена: контрольная сумма не сходится"},
        {"no workbook relationships",
         xlsxfix::zipBytes([] {
             std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({{{"B2", kKey}}});
             std::erase_if(entries, [](const xlsxfix::Entry &e) { return e.name == "xl/_rels/workbook.xml.rels"; });
             return entries;
         }()),
         "нет части «xl/_rels/workbook.xml.rels»"},
        {"an entry climbing out", withEntry("../../x"), "имя части «../../x» выводит за пределы архива"},
        {"an entry climbing out from a folder", withEntry("xl/../../x"), "имя части «xl/../../x» выводит за пределы архива"},
        {"an entry climbing out with backslashes", withEntry("a\\..\\..\\x"), "выводит за пределы архива"},
        {"an absolute entry", withEntry("/abs/evil"), "имя части «/abs/evil» — абсолютный путь"},
        {"an entry on a drive", withEntry("C:\\evil"), "— абсолютный путь"},
        {"an entry named twice", xlsxfix::renameEntry(withEntry("docProps/app.xmm"), "docProps/app.xmm", "docProps/app.xml"),
         "две части архива названы одинаково"},
        {"1,001,000 cells", withSheet(cells), "на листе больше 1000000 ячеек"},
        {"an entity reference", withSheet("<worksheet><sheetData><row><c t=\"str\"><v>&ent;</v></c></row></sheetData></worksheet>"),
         "часть «xl/worksheets/sheet2.xml» содержит ссылку на сущность «&ent;»"},
        {"elements nested 1001 deep", withSheet(QByteArray("<a>").repeated(1001)), "элементы вложены глубже 1000 уровней"},
        {"a sheet cut short", withSheet("<worksheet><sheetData><row>"), "часть «xl/worksheets/sheet2.xml» повреждена: часть обрывается"},
        {"another sheet cut short", changedBook([](xlsxfix::Entry &e) {
             // This is the sheet that isn't active. Its texts aren't asked for, but its formulas'
             // results have to be taken out in a copy, so it must be readable to the end.
             if (e.name == "xl/worksheets/sheet1.xml")
                 e.data.chop(20);
         }),
         "часть «xl/worksheets/sheet1.xml» повреждена: часть обрывается"},
        {"a sheet in UTF-16", withSheet(QByteArray("\xFF\xFE<\0w\0/\0>\0", 10)), "часть «xl/worksheets/sheet2.xml» не в кодировке UTF-8"},
        {"an empty sheet part", withSheet(QByteArray()), "в части нет корневого элемента"},
    };
    for (const auto &c : cases) {
        QString error;
        int calls = 0;
        // The progress function returns true at each call and so never stops the reading. A
        // stopped read would also return nothing, and the refusals here must come from the file's
        // content.
        EXPECT_FALSE(XlsxTemplate::read(c.bytes, "t.xlsx", &error, [&](int64_t, int64_t) { return ++calls > 0; })) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        // The opening is the same for all refusals and the particular reason follows it, so the
        // message reads as one sentence whatever went wrong.
        EXPECT_TRUE(error.startsWith("Файл \"t.xlsx\" не является книгой Excel (.xlsx): ")) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(russianOnly(error)) << c.what << ": " << error.toStdString();
    }
}

TEST(XlsxTemplate, ReadingReportsProgressAndStopsWhenAsked)
{
    // The book has to be large enough for its parts to be worked through in several chunks; a
    // small one might report too few calls for the order to be tested.
    const QByteArray bytes = xlsxfix::bookBytes(xlsxfix::largeBook(300, 40, kKey, 97));
    std::vector<std::pair<int64_t, int64_t>> calls;
    const auto record = [&](int64_t done, int64_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    ASSERT_TRUE(XlsxTemplate::read(bytes, "t.xlsx", nullptr, record));
    ASSERT_GE(calls.size(), 3u) << "a start and every chunk of the large parts";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, 0);
        EXPECT_LE(calls[i].first, calls[i].second);
        // The total is known before the first call and doesn't move, so together with the growing
        // first number a progress bar never jumps back.
        EXPECT_EQ(calls[i].second, calls[0].second);
        if (i > 0) {
            EXPECT_GE(calls[i].first, calls[i - 1].first);
        }
    }
    EXPECT_EQ(calls.front().first, 0);
    // Stopped at each of the calls in turn: nothing read, no reason given.
    for (std::size_t stop = 1; stop <= calls.size(); ++stop) {
        std::size_t n = 0;
        // The text is filled beforehand to show that the reader empties it. An empty reason is how
        // a caller tells a stop, which was the user's wish, from a failure.
        QString error = "?";
        EXPECT_FALSE(XlsxTemplate::read(bytes, "t.xlsx", &error, [&](int64_t, int64_t) { return ++n < stop; })) << stop;
        EXPECT_TRUE(error.isEmpty()) << stop << ": " << error.toStdString();
        EXPECT_EQ(n, stop);
    }
}

TEST(XlsxTemplate, ASaveStoppedLeavesNoFileAndAnOlderFileAsItWas)
{
    QTemporaryDir dir;
    XlsxTemplate t = readBook(xlsxfix::largeBook(300, 40, kKey, 97));
    t.setValue(*t.find(kKey), "1");
    const QString target = dir.filePath("протокол.xlsx");
    // Counts the calls of a complete save, which then serves as the number of places where the
    // next saves are stopped. The function returns true at each call, so this save runs to its
    // end.
    int calls = 0;
    QString error;
    ASSERT_TRUE(t.save(target, &error, [&](int64_t done, int64_t total) {
        EXPECT_LE(done, total);
        return ++calls > 0;
    })) << error.toStdString();
    ASSERT_GE(calls, 3) << "the rewrite, the compression and the moment before the file is renamed into place";
    const QByteArray written = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The fixture is built anew to learn where the first key stood, since the template in hand no
    // longer finds it there.
    EXPECT_EQ(XlsxTemplate::read(written, "p.xlsx", nullptr)->text(*readBook(xlsxfix::largeBook(300, 40, kKey, 97)).find(kKey)), "1");

    // The second edit makes the new content differ from the file on disk, so a save that replaced
    // the file in spite of the stop would show in the comparison.
    t.setValue(*t.find(kKey), "2");
    for (int stop = 1; stop <= calls; ++stop) {
        int n = 0;
        error = "?";
        // The last round stops at the final call, when the new content is complete but not yet
        // under the target's name. The older file must survive that moment too.
        EXPECT_FALSE(t.save(target, &error, [&](int64_t, int64_t) { return ++n < stop; })) << stop;
        EXPECT_TRUE(error.isEmpty()) << stop << ": " << error.toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), written) << "stopped at call " << stop;
        // The new content is written beside the target first, so the folder is listed to see that
        // the temporary file goes away with each stopped save.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"протокол.xlsx"}) << "no temporary file is left";
    }
    const QString fresh = dir.filePath("новый.xlsx");
    // Answers false as soon as the work done reaches the total, which stops the save at its very
    // end.
    EXPECT_FALSE(t.save(fresh, &error, [](int64_t done, int64_t total) { return done < total; }));
    EXPECT_FALSE(QFile::exists(fresh)) << "stopped before the rename: no partial file";
}

TEST(XlsxTemplate, ReadsTheWizardsSavedWorkbook)
{
    QTemporaryDir dir;
    Workbook book;
    book.renameSheet("Лист1", "Протокол");
    // Asks for the text format in the workbook the wizard writes; the reader must recognise it in
    // a cell with content and in an empty one far from it.
    book.setTextFormat();
    book.setValue({1, 2}, QStringLiteral("Канал №01"));
    book.setValue({3, 2}, 12.75);
    book.addNote({3, 1}, QStringLiteral("Файл: a.vnx"));
    const QString path = dir.filePath("p.xlsx");
    ASSERT_TRUE(saveXlsx(book, path));
    QString error;
    const std::optional<XlsxTemplate> t = XlsxTemplate::readFile(path, &error);
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_EQ(t->activeSheetName(), "Протокол");
    EXPECT_EQ(t->text({1, 2}), "Канал №01");
    // The number comes back with a decimal comma, as the wizard writes its values, where an
    // ordinary number cell reads with the point it is stored with.
    EXPECT_EQ(t->text({3, 2}), "12,75");
    EXPECT_TRUE(t->textFormat({1, 2}));
    // Nothing was written to row 50, column 7, so its format comes from the sheet's columns and
    // not from a cell.
    EXPECT_TRUE(t->textFormat({50, 7}));
}
