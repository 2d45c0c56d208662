// The protocol by template at scale. First the calls Report > По шаблону makes, on a template of
// 1,000,000 cells (1000 rows × 1000 columns of numbers, shared strings and, every 37th cell, a key):
// the template read from its file, its keys filled for four data files of 32 vibration channels,
// and the filled copy saved. Then what hostile archives (and a legal 63 MiB sheet) cost: each is
// read in a process of its own, whose peak resident memory is its own.
//   bench_template [rounds]        (default 5; best and median of each step)
//   bench_template --read FILE     (one read of FILE: what it says and how long it took)
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Declared at global scope so that it names the C library's variable. main passes it to
// posix_spawn, which gives the reading processes this one's environment.
extern char **environ;

using spreadsheet::CellRef;
using spreadsheet::XlsxTemplate;

namespace {

// 20 endings, so 32 channels make 640 different keys. largeTemplate writes the keys and main looks
// them up from this one list, and main reads back the cell of the first ending.
const QStringList kSuffixes{"ОУ/С", "1Гц/С", "30Гц/С", "200Гц/С", "ОУ/М", "1Гц/М", "30Гц/М", "200Гц/М", "А", "Ф", "1А",
                            "1Ф",   "2А",    "2Ф",     "3А",      "3Ф",   "4А",    "4Ф",     "5А",      "5Ф"};

// Ends in a slash, so a suffix is appended directly. The text must be the same when the key is
// written and when it is looked up, or find has nothing to match.
QString stem(int channel)
{
    return QStringLiteral("Varnetrix/Номинальный/Вибрация/Место %1/верх/").arg(channel);
}

// The ampersand goes first: the other way round "<" would become "&lt;" and then "&amp;lt;".
QByteArray escaped(QByteArray text)
{
    return text.replace('&', "&amp;").replace('<', "&lt;");
}

// The workbook of the fixtures with its protocol sheet and shared strings made here: rows × columns
// cells, every 37th a key of one of 32 channels (shared string), every 5th a text (inline or
// shared), the others numbers; styles on every other cell, on every 10th row and on columns.
QByteArray largeTemplate(int rows, int columns)
{
    QByteArray sheet, strings;
    // An estimate of 34 bytes a cell, about 34 MB for a million, to spare regrowth. A longer sheet
    // costs a reallocation and nothing else.
    sheet.reserve(static_cast<qsizetype>(rows) * columns * 34);
    sheet += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"30\" style=\"1\" customWidth=\"1\"/>"
             "</cols><sheetData>";
    int stringCount = 0;
    // Appends one string and returns its zero-based position, which is what a cell of type "s"
    // holds. Equal texts are not merged: a repeated text gets a new entry and a new index.
    const auto shared = [&](const QByteArray &text) {
        strings += "<si><t>" + escaped(text) + "</t></si>";
        return stringCount++;
    };
    std::vector<int> keys;
    // The keys are added before any other string, so they take indices 0 to 639. Channel 2's first
    // suffix, for example, has index 20.
    for (int ch = 1; ch <= 32; ++ch)
        for (const QString &suffix : kSuffixes)
            keys.push_back(shared((stem(ch) + suffix).toUtf8()));
    std::vector<char> column(16);
    // Numbers the cells through the whole sheet from 0 and is not restarted per row, so the
    // pattern of kinds shifts from row to row.
    int64_t n = 0;
    for (int r = 1; r <= rows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + '"' + (r % 10 == 0 ? " s=\"1\" customFormat=\"1\"" : "") + '>';
        for (int c = 1; c <= columns; ++c, ++n) {
            QByteArray ref;
            // Column letters have no zero digit (A is 1, Z is 26), hence k - 1 in both places. For
            // c = 28: 27 % 26 = 1 gives B, then k = 27 / 26 = 1 gives A, so AB; column 1000 comes
            // out as ALL.
            for (int k = c; k > 0; k = (k - 1) / 26)
                ref.prepend(static_cast<char>('A' + (k - 1) % 26));
            ref += QByteArray::number(r);
            // The start tag is left open here, as the branches below add the type, if there is
            // one, and close it.
            sheet += "<c r=\"" + ref + '"' + (n % 2 ? " s=\"2\"" : "");
            // The key test comes first, so a cell such as n = 185, a multiple of both 37 and 5, is
            // a key. A million cells hold 27028 keys, so each of the 640 occurs 42 or 43 times,
            // enough for several data files to find a cell of their own.
            if (n % 37 == 0)
                sheet += " t=\"s\"><v>" + QByteArray::number(keys[static_cast<std::size_t>((n / 37) % keys.size())]) + "</v></c>";
            else if (n % 5 == 0 && n % 2)
                sheet += " t=\"inlineStr\"><is><t>строка " + QByteArray::number(n) + "</t></is></c>";
            else if (n % 5 == 0)
                sheet += " t=\"s\"><v>" + QByteArray::number(shared("текст " + QByteArray::number(n % 20000))) + "</v></c>";
            else
                sheet += "><v>" + QByteArray::number(n * 0.5) + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
    // Two parts of the fixture workbook are replaced by name and the others stay as they are. The
    // string table can be written only now, when the cells have added their strings.
    std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({});
    for (xlsxfix::Entry &e : entries) {
        if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
            e.data = sheet;
        else if (e.name == QLatin1String("xl/sharedStrings.xml"))
            e.data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                     QByteArray::number(stringCount) + "\" uniqueCount=\"" + QByteArray::number(stringCount) + "\">" + strings + "</sst>";
    }
    // Ends without a line break: main finishes the line with the size of the zipped file.
    std::printf("template: %d x %d cells, sheet %.1f MiB, shared strings %.1f MiB, ", rows, columns, sheet.size() / 1048576.0,
                strings.size() / 1048576.0);
    return xlsxfix::zipBytes(entries);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly truncates, so when main reuses one path for all the archives, a shorter one keeps
    // no tail of the longer one before it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Figures {
    double best, median;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty, which main
// ensures by running at least one round. With an even count the median is the upper of the middle
// two: the third smallest of four.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// The peak resident memory of this process image (VmHWM starts afresh at exec, unlike ru_maxrss).
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// --read FILE: one read, in a process of its own.
int readOnce(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    const std::optional<XlsxTemplate> t = XlsxTemplate::readFile(path, &error);
    const double ms = clock.nsecsElapsed() / 1e6;
    // One line of four fields parted by "|": verdict, milliseconds, MiB, message. main splits it
    // by position, so the order must match there. A refusal also exits with 0, as the verdict is
    // in the text.
    std::printf("%s|%.0f|%.0f|%s\n", t ? "accepted" : "refused", ms, peakMiB(), t ? "" : error.toUtf8().constData());
    return 0;
}

// The hostile archives of the list, and a legal sheet of blanks.
std::vector<std::pair<const char *, QByteArray>> hostileCases()
{
    using xlsxfix::Entry;
    std::vector<std::pair<const char *, QByteArray>> out;
    const QByteArray blanks(63 << 20, ' ');
    const auto padded = [&](std::vector<Entry> entries, const QStringList &names) {
        for (Entry &e : entries)
            if (names.contains(e.name)) {
                // Finds the position just after the root element's start tag: past the XML
                // declaration's "?>", to the next "<", then to its ">". The part therefore has to
                // begin with a declaration. In "<?xml?><a><b/>" the blanks land between "<a>" and
                // "<b/>".
                const qsizetype root = e.data.indexOf('>', e.data.indexOf('<', e.data.indexOf("?>") + 2)) + 1;
                e.data.insert(root, blanks);
            }
        return xlsxfix::zipBytes(entries);
    };
    const std::vector<Entry> book = xlsxfix::bookEntries({{{"B2", "Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С"}}});
    out.emplace_back("6 parts x 63 MiB of blanks",
                     padded(book, {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                   "xl/styles.xml", "xl/worksheets/sheet2.xml"}));
    {
        std::vector<Entry> entries = book;
        for (Entry &e : entries)
            if (e.name.endsWith(QLatin1String(".xml")) || e.name.endsWith(QLatin1String(".rels")))
                e.data.insert(e.data.indexOf(' ', e.data.indexOf('<', e.data.indexOf("?>") + 2)), blanks);
        out.emplace_back("6 parts x 63 MiB of blanks inside their root tags", xlsxfix::zipBytes(entries));
    }
    out.emplace_back("legal: one sheet of 63 MiB of blanks", padded(book, {"xl/worksheets/sheet2.xml"}));
    {
        std::vector<Entry> entries = book;
        for (Entry &e : entries)
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
                e.data.replace("<worksheet ", "<worksheet " + blanks);
        out.emplace_back("legal: 63 MiB of blanks inside the sheet's root tag", xlsxfix::zipBytes(entries));
    }
    {
        std::vector<Entry> entries = book;
        for (Entry &e : entries)
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
                for (int i = 0; i < 16; ++i)
                    e.data.insert(e.data.indexOf("<sheetData>"), blanks);
        const QByteArray honest = xlsxfix::zipBytes(entries);
        out.emplace_back("a sheet of 1008 MiB (size declared)", honest);
        out.emplace_back("a sheet of 1008 MiB declaring 2 KiB", xlsxfix::declareSize(honest, "xl/worksheets/sheet2.xml", 2048));
    }
    {
        // Start tags whose values are quoted with "'" and one '"' only at the end: a start tag's
        // end is looked for within the tag, never as far as the next quote of the other kind.
        std::vector<Entry> entries = book;
        for (Entry &e : entries)
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
                e.data.insert(e.data.indexOf("<sheetData>"), QByteArray("<e a='1'/>").repeated(6 << 20) + "<e b=\"1\"/>");
        out.emplace_back("legal: 60 MiB of '-quoted tags, one \" at the end", xlsxfix::zipBytes(entries));
    }
    out.emplace_back("docProps/app.xml encrypted", xlsxfix::markEncrypted(xlsxfix::zipBytes(book), "docProps/app.xml"));
    {
        std::vector<Entry> entries = book;
        std::erase_if(entries, [](const Entry &e) { return e.name == QLatin1String("xl/_rels/workbook.xml.rels"); });
        out.emplace_back("no xl/_rels/workbook.xml.rels", xlsxfix::zipBytes(entries));
    }
    {
        std::vector<Entry> entries = book;
        entries.push_back({"../../x", "x"});
        out.emplace_back("an entry named ../../x", xlsxfix::zipBytes(entries));
        // Replaces the entry added above instead of adding another, so each of the two archives
        // has one unusual name.
        entries.back() = {"/abs/evil", "x"};
        out.emplace_back("an entry named /abs/evil", xlsxfix::zipBytes(entries));
    }
    {
        QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        // 1001 rows of 1000 cells, one row more than the large template. Rows and cells carry no
        // reference, so their places follow from their order alone.
        for (int r = 1; r <= 1001; ++r) {
            sheet += "<row>";
            for (int c = 0; c < 1000; ++c)
                sheet += "<c><v>1</v></c>";
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        std::vector<Entry> entries = book;
        for (Entry &e : entries)
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
                e.data = sheet;
        out.emplace_back("1,001,000 cells", xlsxfix::zipBytes(entries));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the template is built: a reading process that built it too would report that
    // memory as its own peak.
    if (argc == 3 && QByteArray(argv[1]) == "--read")
        return readOnce(QString::fromLocal8Bit(argv[2]));
    // An argument that is not a number counts as 0 and is raised to one round, since figures needs
    // at least one time.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("шаблон.xlsx"));
    {
        // The scope frees the archive's bytes before the rounds begin, though the process's peak
        // still includes them.
        const QByteArray bytes = largeTemplate(1000, 1000);
        std::printf("file %.1f MiB\n", bytes.size() / 1048576.0);
        if (!writeFile(templatePath, bytes))
            return 1;
    }

    // Report > По шаблону: read, fill the keys of 4 files × 32 channels, save.
    std::vector<double> readMs, fillMs, saveMs, totalMs;
    int filled = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        std::optional<XlsxTemplate> t = XlsxTemplate::readFile(templatePath, &error);
        if (!t) {
            std::printf("not read: %s\n", error.toUtf8().constData());
            return 1;
        }
        const double read = clock.nsecsElapsed() / 1e6;
        // Starts again in each round, so the count printed at the end is one round's: 4 files ×
        // 640 keys make 2560 if all are found and set.
        filled = 0;
        // Looked up before the filling, which overwrites the key's text; the reference is kept to
        // check the saved copy.
        const std::optional<CellRef> first = t->find(stem(1) + kSuffixes[0]);
        for (int file = 1; file <= 4; ++file)
            for (int ch = 1; ch <= 32; ++ch)
                for (const QString &suffix : kSuffixes)
                    if (const std::optional<CellRef> cell = t->find(stem(ch) + suffix))
                        filled += t->setValue(*cell, QString::number(file * 1000 + ch)) ? 1 : 0;
        const double fill = clock.nsecsElapsed() / 1e6 - read;
        const QString target = dir.filePath(QStringLiteral("протокол.xlsx"));
        if (!t->save(target, &error)) {
            std::printf("not saved: %s\n", error.toUtf8().constData());
            return 1;
        }
        // One clock runs through all three steps, and fill and save are differences of its
        // readings, so the parts add up to the total within a round.
        const double total = clock.nsecsElapsed() / 1e6;
        readMs.push_back(read);
        fillMs.push_back(fill);
        saveMs.push_back(total - read - fill);
        totalMs.push_back(total);
        if (round == 0) {
            // Read back after the times are taken, and in the first round only, so it adds nothing
            // to the figures. The expected 1001 is file 1, channel 1 (1 × 1000 + 1): the values of
            // files 2 to 4 must have gone to other cells than this one.
            const std::optional<XlsxTemplate> back = XlsxTemplate::readFile(target, &error);
            if (!back || !first || back->text(*first) != QStringLiteral("1001")) {
                std::printf("the saved protocol does not read back filled: %s\n", error.toUtf8().constData());
                return 1;
            }
        }
    }
    // Each step is sorted by itself, so the best read and the best save may come from different
    // rounds and need not add up to the best total.
    const Figures r = figures(readMs), f = figures(fillMs), s = figures(saveMs), all = figures(totalMs);
    std::printf("1,000,000 cells, %d keys filled, %d rounds (best / median):\n", filled, rounds);
    std::printf("  read            %8.0f / %8.0f ms\n", r.best, r.median);
    std::printf("  fill            %8.0f / %8.0f ms\n", f.best, f.median);
    std::printf("  save            %8.0f / %8.0f ms\n", s.best, s.median);
    std::printf("  read+fill+save  %8.0f / %8.0f ms  (goal under 3000)\n", all.best, all.median);
    // Taken before the archives below are built. It covers making the template and the first
    // round, where the filled template and the one read back are held together.
    std::printf("  peak resident memory of this process %.0f MiB\n\n", peakMiB());

    // Each archive read by a process of its own.
    std::printf("%-54s %-9s %8s %9s  %s\n", "archive (each read by a process of its own)", "result", "time", "peak", "message");
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    for (const auto &[what, bytes] : hostileCases()) {
        const QString path = dir.filePath(QStringLiteral("case.xlsx"));
        if (!writeFile(path, bytes))
            return 1;
        // The reading process opens this file by name without O_CREAT, so it must exist first;
        // open also gives it its name.
        QTemporaryFile output;
        if (!output.open())
            return 1;
        const QByteArray file = QFile::encodeName(path);
        const QByteArray out = QFile::encodeName(output.fileName());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_TRUNC, 0600);
        // argv takes pointers to non-const char, hence the casts. The arrays behind them must live
        // until the spawn returns, and the three arguments are what the --read test in main
        // expects.
        char *args[] = {const_cast<char *>(self.constData()), const_cast<char *>("--read"), const_cast<char *>(file.constData()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.constData(), &actions, nullptr, args, environ) != 0)
            return 1;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The output is complete once the process has ended, so the wait comes before the read.
        // This side has not moved its own file position, so readAll starts at the beginning.
        waitpid(pid, &status, 0);
        // value() gives an empty field where one is missing, so a process that ended without
        // printing leaves blanks in its row.
        const QList<QByteArray> fields = output.readAll().trimmed().split('|');
        const QByteArray message = fields.value(3).replace(QFile::encodeName(path), "case.xlsx");
        std::printf("%-54s %-9s %6s ms %5s MiB  %s\n", what, fields.value(0).constData(), fields.value(1).constData(),
                    fields.value(2).constData(), message.constData());
    }
    return 0;
}
