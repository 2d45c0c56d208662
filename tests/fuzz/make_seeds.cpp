// Writes the fuzzing seeds into subfolders of the folder given, one per harness: vnx (a cyclic file
// of every format version, continuous records of versions 11 and 12, a 16-input file), znt, tvl and
// wav (8- and 16-bit, stereo, with a LIST chunk, an 18-byte format chunk, a cut data chunk), and
// xlsx (protocol templates: keys in shared and inline strings, a formula, columns, no styles part,
// formulas of every kind with stored results on both sheets and a calculation chain), ini (settings
// files) and ini_edit (a settings file with edits to make).
#include "tests/datafiles/fixtures.h"
#include "tests/support/xlsxFixtures.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/vnx";
    const std::string znt = std::string(argv[1]) + "/znt";
    const std::string tvl = std::string(argv[1]) + "/tvl";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(znt);
    std::filesystem::create_directories(tvl);
    const std::string wav = std::string(argv[1]) + "/wav";
    std::filesystem::create_directories(wav);
    bool ok = true;
    for (int v = 0; v <= 12; ++v)
        ok &= fixtures::writeFile(dir + "/v" + std::to_string(v) + ".vnx", fixtures::fileBytes(fixtures::sample(v, 3, 64)));
    for (int v : {11, 12}) {
        fixtures::VnxFile f = fixtures::sample(v, 2, 0);
        f.SolidMode = -1;
        f.body.assign(2 * 40, 7);
        ok &= fixtures::writeFile(dir + "/solid" + std::to_string(v) + ".vnx", fixtures::fileBytes(f));
    }
    fixtures::VnxFile d = fixtures::sample(12, 2, 32);
    d.ChannelDifferential = 1;
    ok &= fixtures::writeFile(dir + "/differential.vnx", fixtures::fileBytes(d));

    // znt: the sample (N 4000, two blocks), a short one, one past 32768 samples.
    fixtures::ZntFile z = fixtures::zntSample();
    ok &= fixtures::writeFile(znt + "/sample.znt", fixtures::zntBytes(z));
    z.N = 16;
    for (auto &b : z.blocks)
        b.samples.resize(16);
    z.marks = {};
    z.marks[0] = 6, z.marks[1] = 20;
    ok &= fixtures::writeFile(znt + "/short.znt", fixtures::zntBytes(z));
    z.N = 40000;
    z.blocks.resize(1);
    z.blocks[0].samples.assign(40000, 0x80);
    ok &= fixtures::writeFile(znt + "/long.znt", fixtures::zntBytes(z));
    // tvl: three blocks, one block, seven blocks.
    fixtures::TvlFile t = fixtures::tvlSample();
    ok &= fixtures::writeFile(tvl + "/sample.tvl", fixtures::tvlBytes(t));
    t.blocks.resize(1);
    ok &= fixtures::writeFile(tvl + "/one.tvl", fixtures::tvlBytes(t));
    t.blocks.resize(7, t.blocks[0]);
    for (int c = 1; c <= 7; ++c)
        t.blocks[static_cast<std::size_t>(c - 1)].channel = c;
    ok &= fixtures::writeFile(tvl + "/seven.tvl", fixtures::tvlBytes(t));
    // wav
    fixtures::WaveFile w;
    w.rate = 8000;
    w.data = fixtures::pcm16(300, 1, [](int64_t f, int) { return static_cast<int16_t>(f * 97); });
    ok &= fixtures::writeFile(wav + "/mono16.wav", fixtures::waveBytes(w));
    fixtures::WaveFile st = w;
    st.channels = 2;
    st.data = fixtures::pcm16(200, 2, [](int64_t f, int c) { return static_cast<int16_t>(c ? f : -f); });
    st.before = {{"LIST", "INFOISFT\x03\x00\x00\x00ab"}};
    ok &= fixtures::writeFile(wav + "/stereo_list.wav", fixtures::waveBytes(st));
    fixtures::WaveFile b8 = w;
    b8.bits = 8;
    b8.channels = 3;
    b8.fmtSize = 18;
    b8.data.assign(3 * 100, 128);
    ok &= fixtures::writeFile(wav + "/three8.wav", fixtures::waveBytes(b8));
    fixtures::WaveFile cut = w;
    cut.dataSizeField = 100000;
    ok &= fixtures::writeFile(wav + "/cut.wav", fixtures::waveBytes(cut));
    // xlsx
    const std::string xlsx = std::string(argv[1]) + "/xlsx";
    std::filesystem::create_directories(xlsx);
    const QString key = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С");
    using xlsxfix::Cell;
    const std::vector<std::pair<const char *, xlsxfix::Book>> books{
        {"keys", xlsxfix::Book({{"A1", key}, {"C2", key, Cell::Shared, 1}, {"B5", key, Cell::Inline}, {"C6", "A1", Cell::Formula}})},
        {"columns", xlsxfix::Book({{"B2", key}, {"C2", "7", Cell::Number}},
                                  "<sheetFormatPr defaultColWidth=\"10.5\"/><cols><col min=\"2\" max=\"3\" style=\"1\"/></cols>")},
        {"nostyles", xlsxfix::Book({{"B2", key}}, {}, false)},
        {"cover", xlsxfix::Book({}, {}, true, 0)},
        {"formulas", [&] {
             // Formulas with stored results on both sheets (shared, array, data table, typed
             // results), calculation settings and a calculation chain.
             const QByteArray rows =
                 "<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>" + key.toUtf8() +
                 "</t></is></c><c r=\"C1\"><f t=\"array\" ref=\"C1:D2\">A1:B2*2</f><v>4</v></c><c r=\"D1\"><v>8</v></c>"
                 "<c r=\"F1\"><f t=\"dataTable\" ref=\"F1:F2\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>1</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"str\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">LEN(B1)</f><v>9</v></c>"
                 "<c r=\"C2\"><v>4</v></c><c r=\"D2\" t=\"e\" vm=\"1\"><v>#N/A</v></c><c r=\"F2\"><v>2</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\" t=\"b\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>";
             xlsxfix::Book book;
             book.sheetXml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
                             "</sheetData></worksheet>";
             book.coverXml = book.sheetXml;
             book.workbookExtra = "<definedNames/><calcPr calcId=\"191029\"/>";
             book.calcChain = true;
             return book;
         }()},
    };
    for (const auto &[name, book] : books) {
        QFile f(QString::fromStdString(xlsx + "/" + name + ".xlsx"));
        ok &= f.open(QIODevice::WriteOnly) && f.write(xlsxfix::bookBytes(book)) > 0;
        // The active sheet alone, which the harness puts into a sound workbook.
        for (const xlsxfix::Entry &e : xlsxfix::bookEntries(book))
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml")) {
                QFile sheet(QString::fromStdString(xlsx + "/" + name + "-sheet.xml"));
                ok &= sheet.open(QIODevice::WriteOnly) && sheet.write(e.data) > 0;
            }
    }
    // ini: a store file as the program writes it, and one edited by hand.
    const std::string ini = std::string(argv[1]) + "/ini";
    std::filesystem::create_directories(ini);
    const auto writeText = [](const std::string &path, const std::string &text) {
        return fixtures::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    };
    ok &= writeText(ini + "/store.ini",
                              "[General]\nTop=1\n\n[%General]\ng=2\n\n[Config]\nPolus=72\nPlace%201=\"\xD0\x92\xD0\x93, x\"\n"
                              "Nul=@String(a\\0\\x31)\nAt=@@Variant(x)\nLong=\" lead; \\\"q\\\" \"\n\n"
                              "[%U0420%20s]\nk\\j=\\t\\x1\\x32\n");
    ok &= writeText(ini + "/edited.ini",
                              "\xEF\xBB\xBF; comment\n[general]\nx = 1 ; note\n[Config\nList = a , \"b, c\" ,d\n"
                              "Cont=one\\\r\ntwo\nEsc=\\101\\x41\\q\nTwice=1\nTwice=2\n[%25general]\ny=@Rect(1 2 3 4)\n");
    // ini_edit: a limit byte, a store file, a NUL and the edits (a changed text, a removed key, a new
    // key in a section the file has and in one it has not).
    const std::string iniEdit = std::string(argv[1]) + "/ini_edit";
    std::filesystem::create_directories(iniEdit);
    const std::string file = "[Channel]\nKu1=\"7,5\"\nList=a,b,,c\n\n[Config]\nPolus=36 ; poles\nStation=GES-7\n";
    ok &= writeText(iniEdit + "/edits.bin", std::string("\x08", 1) + file + std::string("\0", 1) +
                                                 "Config/Polus=48\nChannel/List\nConfig/Agregat=2\nSignal/ScaleX=False");
    ok &= writeText(iniEdit + "/small.bin", std::string("\x00", 1) + file + std::string("\0", 1) + "Config/Big=" +
                                                std::string(300, 'x'));
    return ok ? 0 : 1;
}
