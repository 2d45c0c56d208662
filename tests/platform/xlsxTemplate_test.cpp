// The template reader and writer: the active sheet's texts, the find order, the filled copy (replaced
// cells as inline strings, every cell in the text format, every other entry unchanged), the limits
// on hostile input, and the wizard's saved workbook read back.
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace spreadsheet;
using xlsxfix::Cell;

namespace {

const QString kKey = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С");

XlsxTemplate readBook(const xlsxfix::Book &book)
{
    QString error;
    std::optional<XlsxTemplate> t = XlsxTemplate::read(xlsxfix::bookBytes(book), "t.xlsx", &error);
    EXPECT_TRUE(t) << error.toStdString();
    return t ? *t : *XlsxTemplate::read(xlsxfix::bookBytes({}), "t.xlsx", nullptr);
}

XlsxTemplate readBack(const XlsxTemplate &t)
{
    QString error;
    const QByteArray copy = t.copyBytes(&error);
    EXPECT_FALSE(copy.isEmpty()) << error.toStdString();
    std::optional<XlsxTemplate> back = XlsxTemplate::read(copy, "copy.xlsx", &error);
    EXPECT_TRUE(back) << error.toStdString();
    return back ? *back : t;
}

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
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= after.size()) {
            out << "missing " + before[i].first;
        } else if (i >= before.size() || before[i].first != after[i].first) {
            out << "added " + after[i].first;
        } else if (before[i].second != after[i].second) {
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

TEST(XlsxTemplate, FilledCopyChangesOnlyTheSheetAndStylesAsTheEarlierWriterDid)
{
    // The sheet and styles the writer made before it was rewritten for speed, recorded from its
    // output on these templates; every other entry stays the template's own.
    using xlsxfix::Book;
    const QString key = kKey;
    const QStringList values{"12,50 Гц", "a < b & \"c\"", "строка\r\nвторая", "\x01 управляющий", "😀 4 байта", ""};
    Book small{{{"A1", "Заголовок"}, {"C2", key, Cell::Shared, 1}, {"B5", key, Cell::Inline}, {"C5", "7", Cell::Number}},
               "<sheetFormatPr defaultColWidth=\"10.5\"/><cols><col min=\"2\" max=\"3\" width=\"20\" style=\"1\" "
               "customWidth=\"1\"/></cols>"};
    Book noCols{{{"B2", key}, {"C3", "5", Cell::Number, 1}, {"A4", "A1", Cell::Formula, 0}}};
    noCols.rowExtra[3] = " s=\"1\" customFormat=\"1\"";
    Book handWritten;
    handWritten.sheetXml = handWrittenSheet();
    const struct {
        const char *what;
        Book book;
        QString key;
        const char *changed;
    } cases[] = {
        {"small", small, key, "xl/worksheets/sheet2.xml:7bc1f28aa4b62a97fcd2d640; xl/styles.xml:44bc7137b833d235f8614682"},
        {"no columns", noCols, key, "xl/worksheets/sheet2.xml:4785ca640f31ec20dddea610; xl/styles.xml:8df3fb5d048efd03dce4a8e3"},
        {"no styles part", Book{{{"B2", key}, {"C2", "x"}}, {}, false}, key, "xl/worksheets/sheet2.xml:e4b3a3d724a076f3cc248d8a"},
        {"cover sheet active", Book{{}, {}, true, 0}, key,
         "xl/worksheets/sheet1.xml:21d8ff529904bf11f1c60821; xl/styles.xml:6ccf64b6b1678ffbea6913d1"},
        {"hand-written", handWritten, "Ключ", "xl/worksheets/sheet2.xml:2c5240de883898881b2427f7; xl/styles.xml:44bc7137b833d235f8614682"},
        {"large", xlsxfix::largeBook(300, 40, key, 97), key,
         "xl/worksheets/sheet2.xml:e4224a9042107c2702b38d48; xl/styles.xml:44bc7137b833d235f8614682"},
    };
    for (const auto &c : cases) {
        const QByteArray original = xlsxfix::bookBytes(c.book);
        QString error;
        std::optional<XlsxTemplate> t = XlsxTemplate::read(original, "t.xlsx", &error);
        ASSERT_TRUE(t) << c.what << ": " << error.toStdString();
        int filled = 0;
        for (std::optional<CellRef> at = t->find(c.key); at; at = t->find(c.key), ++filled)
            t->setValue(*at, values[filled % values.size()]);
        EXPECT_GT(filled, 0) << c.what;
        const QByteArray copy = t->copyBytes(&error);
        ASSERT_FALSE(copy.isEmpty()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(changedEntries(original, copy).toStdString(), c.changed) << c.what;
    }
}

TEST(XlsxTemplate, ReadsTheActiveSheetsTexts)
{
    const XlsxTemplate t = readBook({{{"A1", "Протокол испытаний"},
                                      {"B2", "Станция", Cell::Inline},
                                      {"C2", "12.5", Cell::Number, 1},
                                      {"D2", "A1&\"!\"", Cell::Formula}}});
    EXPECT_EQ(t.activeSheetName(), "Протокол");
    EXPECT_EQ(t.text({1, 1}), "Протокол испытаний");
    EXPECT_EQ(t.text({2, 2}), "Станция"); // runs joined, the phonetic run left out
    EXPECT_EQ(t.text({2, 3}), "12.5");
    EXPECT_EQ(t.formula({2, 4}), "=A1&\"!\"");
    EXPECT_EQ(t.text({9, 9}), "");
    EXPECT_FALSE(t.textFormat({2, 3}));
    // The cover sheet's key is not on the active sheet.
    EXPECT_FALSE(t.find(kKey));

    const XlsxTemplate cover = readBook({{}, {}, true, 0});
    EXPECT_EQ(cover.activeSheetName(), "Обложка");
    EXPECT_EQ(cover.find(kKey), (CellRef{1, 1}));
}

TEST(XlsxTemplate, FindsWholeTextsRowByRowAfterA1AndA1Last)
{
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
    for (CellRef c : {CellRef{2, 3}, CellRef{5, 2}, CellRef{1, 1}, CellRef{5, 3}, CellRef{100, 2}, CellRef{100, 1},
                      CellRef{1048576, 16384}})
        EXPECT_TRUE(back.textFormat(c)) << c.row << "," << c.column;

    const QString sheet = QString::fromUtf8(entry(copy, "xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(sheet.contains("t=\"inlineStr\"><is><t xml:space=\"preserve\">12,50 Гц</t></is>"));
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"3\" width=\"20\" style=\"2\" customWidth=\"1\"/>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<col min=\"4\" max=\"16384\" width=\"10.5\" style=\"3\"/>"));
    const QString styles = QString::fromUtf8(entry(copy, "xl/styles.xml"));
    EXPECT_TRUE(styles.contains("<cellXfs count=\"4\">"));
    // The clone of the date style keeps its alignment.
    EXPECT_TRUE(styles.contains("<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                                "applyNumberFormat=\"1\"><alignment horizontal=\"center\"/></xf>"));

    // Every other entry, the cover sheet and the shared strings included, is as it was, in order.
    const auto before = xlsxfix::entries(original);
    const auto after = xlsxfix::entries(copy);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].first, after[i].first);
        if (before[i].first != "xl/worksheets/sheet2.xml" && before[i].first != "xl/styles.xml") {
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

    XlsxTemplate bare = readBook({{{"B2", kKey}}, {}, false});
    bare.setValue({2, 2}, "5");
    EXPECT_EQ(readBack(bare).text({2, 2}), "5");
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
    const QString target = dir.filePath("шаблон 2026-12-14.xlsx");
    ASSERT_TRUE(t->save(target, &error)) << error.toStdString();
    EXPECT_EQ(XlsxTemplate::readFile(target, nullptr)->text({2, 3}), "42");
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_FALSE(t->save(dir.filePath("нет/p.xlsx"), &error));
    EXPECT_TRUE(error.contains("Не удалось записать файл")) << error.toStdString();
}

TEST(XlsxTemplate, RefusesHostileOrForeignFilesWithAReason)
{
    std::vector<xlsxfix::Entry> many{{"a", "x"}};
    for (int i = 0; i < 10000; ++i)
        many.push_back({QString("p/%1").arg(i), "", true});
    std::vector<xlsxfix::Entry> bomb = xlsxfix::bookEntries({{{"A1", "x"}}});
    for (auto &e : bomb)
        if (e.name == "xl/worksheets/sheet2.xml")
            e.data.append(QByteArray((64 << 20) + 10, ' '));
    std::vector<xlsxfix::Entry> doctype = xlsxfix::bookEntries({{{"A1", "x"}}});
    for (auto &e : doctype)
        if (e.name == "xl/worksheets/sheet2.xml")
            e.data.replace("<worksheet", "<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]><worksheet");
    std::vector<xlsxfix::Entry> noWorkbook = xlsxfix::bookEntries({});
    noWorkbook.erase(noWorkbook.begin() + 3);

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
        EXPECT_TRUE(error.contains("\"t.xls\"")) << c.what;
    }
}

// The workbook of the fixtures with `change` applied to each entry (by name), zipped.
template <class Change>
QByteArray changedBook(Change change)
{
    std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({{{"B2", kKey}}});
    for (xlsxfix::Entry &e : entries)
        change(e);
    return xlsxfix::zipBytes(entries);
}

// A reason in the user's words: no English word of a library (what stands in «» or "" are names).
bool russianOnly(QString message)
{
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
    const QByteArray blanks(63 << 20, ' ');
    // Blanks inside the root element of every part the reader reads: four of them take 252 MiB.
    const QByteArray sixPads = changedBook([&](xlsxfix::Entry &e) {
        if (e.name.endsWith(".rels") || e.name.startsWith("xl/"))
            e.data.insert(e.data.indexOf('>', e.data.indexOf('<', e.data.indexOf("?>") + 2)) + 1, blanks);
    });
    const QByteArray lying = xlsxfix::declareSize(changedBook([&](xlsxfix::Entry &e) {
                                                      if (e.name == sheet)
                                                          e.data.insert(e.data.indexOf("<sheetData>"), QByteArray(65 << 20, ' '));
                                                  }),
                                                  sheet, 2048);
    const QByteArray plain = xlsxfix::bookBytes({{{"B2", kKey}}});
    QByteArray cells = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r <= 1000; ++r)
        cells += "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    cells += "</sheetData></worksheet>";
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
        {"a sheet in UTF-16", withSheet(QByteArray("\xFF\xFE<\0w\0/\0>\0", 10)), "часть «xl/worksheets/sheet2.xml» не в кодировке UTF-8"},
        {"an empty sheet part", withSheet(QByteArray()), "в части нет корневого элемента"},
    };
    for (const auto &c : cases) {
        QString error;
        int calls = 0;
        EXPECT_FALSE(XlsxTemplate::read(c.bytes, "t.xlsx", &error, [&](int64_t, int64_t) { return ++calls > 0; })) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.startsWith("Файл \"t.xlsx\" не является книгой Excel (.xlsx): ")) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(russianOnly(error)) << c.what << ": " << error.toStdString();
    }
}

TEST(XlsxTemplate, ReadingReportsProgressAndStopsWhenAsked)
{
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
        EXPECT_EQ(calls[i].second, calls[0].second);
        if (i > 0) {
            EXPECT_GE(calls[i].first, calls[i - 1].first);
        }
    }
    EXPECT_EQ(calls.front().first, 0);
    // Stopped at each of the calls in turn: nothing read, no reason given.
    for (std::size_t stop = 1; stop <= calls.size(); ++stop) {
        std::size_t n = 0;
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
    EXPECT_EQ(XlsxTemplate::read(written, "p.xlsx", nullptr)->text(*readBook(xlsxfix::largeBook(300, 40, kKey, 97)).find(kKey)), "1");

    t.setValue(*t.find(kKey), "2");
    for (int stop = 1; stop <= calls; ++stop) {
        int n = 0;
        error = "?";
        EXPECT_FALSE(t.save(target, &error, [&](int64_t, int64_t) { return ++n < stop; })) << stop;
        EXPECT_TRUE(error.isEmpty()) << stop << ": " << error.toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), written) << "stopped at call " << stop;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"протокол.xlsx"}) << "no temporary file is left";
    }
    const QString fresh = dir.filePath("новый.xlsx");
    EXPECT_FALSE(t.save(fresh, &error, [](int64_t done, int64_t total) { return done < total; }));
    EXPECT_FALSE(QFile::exists(fresh)) << "stopped before the rename: no partial file";
}

TEST(XlsxTemplate, ReadsTheWizardsSavedWorkbook)
{
    QTemporaryDir dir;
    Workbook book;
    book.renameSheet("Лист1", "Протокол");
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
    EXPECT_EQ(t->text({3, 2}), "12,75");
    EXPECT_TRUE(t->textFormat({1, 2}));
    EXPECT_TRUE(t->textFormat({50, 7}));
}
