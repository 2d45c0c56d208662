// The standard and the template protocol: their sheet builders over the in-memory workbook and the
// template, and both commands run over a folder of data files through a host that stands in for
// File > Open and the recompute step.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/spreadsheet/xlsxTemplate.h"
#include "reports/folderProtocol.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"
#include "reports/reportWizard.h"
#include "reports/standardProtocol.h"
#include "reports/templateProtocol.h"
#include "shell/commandTable.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/xlsxFixtures.h"
#include "views/signal/parameterBar.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace reports;
using spreadsheet::CellRef;
using spreadsheet::Workbook;
using spreadsheet::XlsxTemplate;

namespace {

// One channel of a simulated data file.
struct Channel {
    int32_t type = 1;
    QString place = QStringLiteral("Подшипник");
    QString direct = QStringLiteral("верх");
};
// A simulated data file: its regime, its channels that are on and whether it can be read.
struct DataFile {
    QString mode = QStringLiteral("Номинальный");
    std::map<int32_t, Channel> channels;
    bool readable = true;
    int32_t differential = 0;
};

void setBands(Arr<int32_t, 0, 3> &bands, std::initializer_list<int32_t> values)
{
    int b = 0;
    for (int32_t v : values)
        bands(b++) = v;
}

} // namespace

class FolderProtocols : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        ASSERT_TRUE(dir.isValid());
        // Each file opened puts its channel table into the state; the recount gives each channel of
        // each file its own values: the overall mean 100 × file number + channel.
        reportHost().openFile = [this] {
            const QString name = QFileInfo(modValue.PathFileData).fileName();
            opened << name;
            const DataFile &f = files.at(name);
            if (!f.readable)
                return false;
            MeasurementState &s = modValue;
            s.Mode = f.mode;
            s.ChannelDifferential = f.differential;
            for (int32_t ch = 1; ch <= 32; ++ch) {
                const auto it = f.channels.find(ch);
                s.ChannelOn(ch) = it != f.channels.end() ? 1 : 0;
                s.ChannelType(ch) = it != f.channels.end() ? it->second.type : 1;
                s.Place(ch) = it != f.channels.end() ? it->second.place : QString();
                s.Direct(ch) = it != f.channels.end() ? it->second.direct : QString();
                s.ProbeFreq(1, ch) = -1;
                for (int k = 1; k <= 7; ++k)
                    s.ProbeFreq(k, ch) = -1;
            }
            fileNumber = static_cast<int>(std::distance(files.begin(), files.find(name))) + 1;
            return true;
        };
        reportHost().recountChannel = [this](int32_t ch) {
            recounted << ch;
            modValue.VolumeFieldMean(0) = 100 * fileNumber + ch;
            modValue.VolumeFieldMax(0) = 1000 * fileNumber + ch;
            if (frmWait *w = frmWait::instance()) {
                EXPECT_LE(w->ProgressBar->value(), w->ProgressBar->maximum());
            }
            if (cancelAtFile == fileNumber && frmWait::instance())
                frmWait::instance()->cmdCancel->click();
        };
    }
    void TearDown() override
    {
        frmWait::Unload();
        reportHost() = ReportHost();
        resetMeasurementState();
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // The two folder commands as a user runs them up to the box that ends them: the standard
    // protocol (its question, the protocol's file) and the template protocol (a template of one
    // key, written into the folder, then the protocol's file).
    struct FolderCommand {
        const char *command;
        std::function<void(ScriptedDialogs &, const QString &target)> script;
        std::function<void()> run;
    };
    std::vector<FolderCommand> folderCommands()
    {
        const QString templatePath = path("t.xlsx");
        QFile f(templatePath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xlsxfix::bookBytes({{{"C2", "Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С"}}}));
        return {
            {"Протокол",
             [](ScriptedDialogs &boxes, const QString &target) {
                 boxes.expectMessage("Сформировать протокол?", dialogs::vbYes).expectFile(target);
             },
             [] { runStandardProtocol(nullptr); }},
            {"По шаблону",
             [templatePath](ScriptedDialogs &boxes, const QString &target) {
                 boxes.expectFile(templatePath).expectFile(target);
             },
             [] { runTemplateProtocol(nullptr); }},
        };
    }
    // Puts the simulated files into the folder (empty files: the host reads them) and opens the first.
    void makeFolder()
    {
        for (const auto &[name, f] : files)
            QFile(path(name)).open(QIODevice::WriteOnly);
        QFile(path("notes.txt")).open(QIODevice::WriteOnly);
        modValue.PathFileData = path(files.begin()->first);
    }

    TempSettingsStore store;
    QTemporaryDir dir;
    std::map<QString, DataFile> files;
    QStringList opened;
    QList<int32_t> recounted;
    int fileNumber = 0;
    int cancelAtFile = 0;
    RecordingOpener opener;
};

// ---- Standard protocol: the sheet ----

TEST_F(FolderProtocols, StandardBlocksByChannelType)
{
    MeasurementState &s = modValue;
    Workbook book;
    startStandardWorkbook(book);
    EXPECT_EQ(book.sheetName(1), "Протокол");
    EXPECT_TRUE(book.textFormat());

    s.Mode = QStringLiteral("Холостой ход");
    writeStandardFile(book, 1, QStringLiteral("b.vnx"), true, s);
    EXPECT_EQ(book.text({6, 1}), "Холостой ход");
    EXPECT_EQ(book.note({6, 1}), "Файл: b.vnx");

    // A vibration channel with probe frequencies 1 (set) and 3 (its peak found at 12.5 Hz).
    const int32_t ch = 4;
    s.ChannelType(ch) = 1;
    s.Place(ch) = QStringLiteral("Подшипник");
    s.Direct(ch) = QStringLiteral("верх");
    for (int k = 1; k <= 7; ++k)
        s.ProbeFreq(k, ch) = -1;
    s.ProbeFreq(1, ch) = 6.25f;
    s.ProbeFreq(3, ch) = 12.4f;
    s.ProbeFreqFound(3, ch) = 12.5f;
    s.ProbeAmpl(1) = 0;
    s.ProbeAmpl(3) = 37, s.ProbePhase(3) = 271;
    setBands(s.VolumeFieldMean, {55, 11, 22, 33});
    s.SignalParameterMax = false;
    EXPECT_EQ(writeStandardChannel(book, 1, 2, s, ch), 12);
    EXPECT_EQ(book.text({4, 2}), "Подшипник");
    EXPECT_EQ(book.text({5, 2}), "Вибрация");
    EXPECT_EQ(book.text({6, 2}), "верх");
    EXPECT_EQ(book.text({5, 3}), "ОУ");
    EXPECT_EQ(book.text({6, 3}), "55");
    EXPECT_EQ(book.note({6, 3}), "Cреднее");
    EXPECT_EQ(book.note({6, 3})[0].unicode(), 67); // a Latin C
    EXPECT_EQ(book.text({5, 6}), "30-200 Гц");
    EXPECT_EQ(book.note({6, 4}), "Среднее");
    EXPECT_EQ(book.note({6, 4})[0].unicode(), 0x0421); // the Cyrillic С
    EXPECT_EQ(book.text({5, 7}), "6,25 Гц");
    EXPECT_EQ(book.text({6, 7}), "0/-");
    EXPECT_EQ(book.note({6, 7}), "Амплитуда/Фаза");
    EXPECT_EQ(book.text({5, 9}), "12,50 Гц");
    EXPECT_EQ(book.text({6, 9}), "37/271");
    for (int column : {8, 10, 11, 12, 13}) // probe columns 2 and 4 to 7
        for (int row : {5, 6})
            EXPECT_EQ(book.text({row, column}), "") << row << "," << column;
    EXPECT_EQ(probeFrequencyLabel(1234.5f, 0), "1234,5 Гц");
    EXPECT_EQ(probeFrequencyLabel(0, 1234.5f), "1 234,50 Гц");

    s.SignalParameterMax = true;
    setBands(s.VolumeFieldMax, {80, 15, 25, 35});
    writeStandardChannel(book, 1, 2, s, ch);
    EXPECT_EQ(book.text({6, 3}), "80/55");
    EXPECT_EQ(book.note({6, 3}), "Максимальное/Cреднее");
    EXPECT_EQ(book.note({6, 6}), "Максимальное/Среднее");

    // Runout: the offset, and an empty cell for Ku 0.
    s.ChannelType(ch) = 0;
    s.ChannelZeroCode(ch) = 1000, s.KS(ch) = 200, s.Ku(ch) = 8;
    s.AccountOffset = true;
    s.VolumeFieldMax(1) = 64, s.ProbeAmpl(0) = 21, s.ProbePhase(0) = 45;
    Workbook runout;
    EXPECT_EQ(writeStandardChannel(runout, 0, 2, s, ch), 5);
    EXPECT_EQ(runout.text({2, 3}), "0-20Гц");
    EXPECT_EQ(runout.text({3, 3}), "64");
    EXPECT_EQ(runout.text({2, 4}), "1 гарм.(А)");
    EXPECT_EQ(runout.text({3, 5}), "45");
    EXPECT_EQ(runout.text({2, 6}), "Смещение");
    EXPECT_EQ(runout.text({3, 6}), "125");
    s.AccountOffset = false;
    s.ChannelZeroCode(ch) = -1001;
    writeStandardChannel(runout, 0, 2, s, ch);
    EXPECT_EQ(runout.text({3, 6}), "-157"); // -156.4 taken down
    // The same offset at every range, in the standard protocol, the wizard's and the parameter
    // bar: the constant component 1000 x 4^r codes of 1.25 / 4^r mV, the calibration level 200
    // codes read at ±10 В: (1000 x 1.25 - 200 x 1.25) / 8 = 125.
    s.AccountOffset = true;
    for (int range = 0; range <= 3; ++range) {
        s.ChannelVolume(ch) = range;
        s.ChannelZeroCode(ch) = 1000 << (2 * range);
        writeStandardChannel(runout, 0, 2, s, ch);
        EXPECT_EQ(runout.text({3, 6}), "125") << range;
        EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("Смещение"), ch), "125") << range;
        EXPECT_EQ(signalview::parameterBarTexts(s, ch, {}).panels[2].text, QStringLiteral("Смещение: 125мкм ")) << range;
    }
    s.ChannelVolume(ch) = 0;
    s.AccountOffset = false;
    s.Ku(ch) = 0;
    writeStandardChannel(runout, 0, 2, s, ch);
    EXPECT_EQ(runout.text({3, 6}), "");

    // A tachometer mark: speed and revolutions with notes on the labels; voltage: one column.
    s.ChannelType(ch) = 3;
    s.RotorSpeedText = QStringLiteral("150,0");
    s.NumberRotorCut = 0, s.NumberRotorRecord = 12;
    Workbook mark;
    EXPECT_EQ(writeStandardChannel(mark, 0, 2, s, ch), 3);
    EXPECT_EQ(mark.text({2, 3}), "n, об/мин");
    EXPECT_EQ(mark.note({2, 3}), "Частота вращения");
    EXPECT_EQ(mark.text({3, 3}), "150,0");
    EXPECT_EQ(mark.text({2, 4}), "N");
    EXPECT_EQ(mark.note({2, 4}), "Количество оборотов");
    EXPECT_EQ(mark.text({3, 4}), "12");
    s.ChannelType(ch) = 5;
    EXPECT_EQ(writeStandardChannel(mark, 0, 2, s, ch), 1);
}

// ---- Standard protocol: the command ----

TEST_F(FolderProtocols, StandardCommandWritesThreeRowsPerFile)
{
    files["a.vnx"].channels = {{1, {}}, {3, {5}}};
    files["b.vnx"].mode = QStringLiteral("Холостой ход");
    files["b.vnx"].channels = {{2, {}}};
    files["c.vnx"].readable = false;
    makeFolder();
    const QString target = path("out.xlsx");
    ScriptedDialogs boxes;
    boxes.expectMessage("Сформировать протокол?", dialogs::vbYes).expectFile(target);
    runStandardProtocol(nullptr);
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(opened, (QStringList{"a.vnx", "b.vnx", "c.vnx"}));
    EXPECT_EQ(recounted, (QList<int32_t>{1, 3, 2}));
    EXPECT_EQ(opener.opened, QStringList{target});
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);

    const std::optional<XlsxTemplate> sheet = XlsxTemplate::readFile(target, nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activeSheetName(), "Протокол");
    EXPECT_EQ(sheet->text({3, 1}), "Номинальный");
    EXPECT_EQ(sheet->text({6, 1}), "Холостой ход");
    EXPECT_EQ(sheet->text({3, 3}), "101"); // channel 1 of file 1: a 12-column vibration block
    EXPECT_EQ(sheet->text({2, 14}), "Напряжение"); // channel 3 starts 12 columns later
    EXPECT_EQ(sheet->text({6, 3}), "202");
    // The file that was not read has its note only: no regime, no values of the file before it.
    for (int column = 1; column <= 20; ++column)
        for (int row = 7; row <= 9; ++row)
            EXPECT_EQ(sheet->text({row, column}), "") << row << "," << column;
    EXPECT_TRUE(sheet->textFormat({9, 1}));
}

TEST_F(FolderProtocols, StandardCommandStopsBeforeAnythingStarts)
{
    {
        ScriptedDialogs boxes;
        boxes.expectMessage("Выберите путь расположения файлов данных, для составления протокола!");
        runStandardProtocol(nullptr);
    }
    files["a.vnx"].channels = {{1, {}}};
    makeFolder();
    {
        ScriptedDialogs boxes;
        boxes.expectMessage("Сформировать протокол?", dialogs::vbNo);
        runStandardProtocol(nullptr);
    }
    {
        // The unsaved data are kept when the user says so.
        modValue.DataSaved = false;
        modValue.ReminderFileSave = true;
        ScriptedDialogs boxes;
        boxes.expectMessage("Сформировать протокол?", dialogs::vbYes).expectMessage("Данные не сохранены", dialogs::vbNo);
        runStandardProtocol(nullptr);
        modValue.DataSaved = true;
    }
    {
        ScriptedDialogs boxes;
        boxes.expectMessage("Сформировать протокол?", dialogs::vbYes).expectFile(std::nullopt);
        runStandardProtocol(nullptr);
    }
    // A folder without data files; the current file deleted still names its folder.
    QFile::remove(path("a.vnx"));
    {
        ScriptedDialogs boxes;
        boxes.expectMessage("Сформировать протокол?", dialogs::vbYes)
            .expectMessage("Отсутствуют файлы для формирования протокола!");
        runStandardProtocol(nullptr);
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_FALSE(modValue.ReportRunning);
}

TEST_F(FolderProtocols, CancelKeepsWhatWasWrittenAndTheBarStaysWithinItsMaximum)
{
    files["a.vnx"].channels = {{1, {}}, {2, {}}};
    files["a.vnx"].differential = 1; // 16 channels: the bar's maximum is 3 × 16
    files["b.vnx"].channels = {{20, {}}, {30, {}}};
    files["c.vnx"].channels = {{1, {}}, {2, {}}};
    makeFolder();
    modValue.ChannelDifferential = 1;
    cancelAtFile = 3;
    const QString target = path("out.xlsx");
    ScriptedDialogs boxes;
    boxes.expectMessage("Сформировать протокол?", dialogs::vbYes).expectFile(target);
    runStandardProtocol(nullptr);
    EXPECT_EQ(recounted, (QList<int32_t>{1, 2, 20, 30, 1}));
    const std::optional<XlsxTemplate> sheet = XlsxTemplate::readFile(target, nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text({6, 3}), "220");
    EXPECT_EQ(sheet->text({9, 3}), "301");
    EXPECT_EQ(sheet->text({9, 15}), "") << "nothing after the cancel";
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
}

// ---- Template protocol ----

TEST_F(FolderProtocols, TemplateKeysAndValues)
{
    MeasurementState &s = modValue;
    s.Mode = QStringLiteral("Номинальный");
    s.ChannelType(2) = 1;
    s.Place(2) = QStringLiteral("Подшипник");
    s.Direct(2) = QStringLiteral("верх");
    EXPECT_EQ(templateKeyStem(s, 2), "Varnetrix/Номинальный/Вибрация/Подшипник/верх/");
    setBands(s.VolumeFieldMean, {1, 2, 3, 4});
    setBands(s.VolumeFieldMax, {5, 6, 7, 8});
    for (int k = 0; k <= 7; ++k)
        s.ProbeAmpl(k) = 10 + k, s.ProbePhase(k) = 20 + k;
    std::map<QString, QString> values;
    for (const auto &[suffix, value] : templateValues(s, 2))
        values[suffix] = value;
    EXPECT_EQ(values.size(), 20u);
    EXPECT_EQ(values["ОУ/С"], "1");
    EXPECT_EQ(values["200Гц/С"], "4");
    EXPECT_EQ(values["1Гц/М"], "6");
    EXPECT_EQ(values["А"], "10");
    EXPECT_EQ(values["Ф"], "20");
    EXPECT_EQ(values["5А"], "15");
    EXPECT_EQ(values["5Ф"], "25");
    EXPECT_EQ(values.count("6А"), 0u);

    s.ChannelType(2) = 0;
    s.ChannelZeroCode(2) = 1000, s.KS(2) = 200, s.Ku(2) = 8, s.AccountOffset = true;
    values.clear();
    for (const auto &[suffix, value] : templateValues(s, 2))
        values[suffix] = value;
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(values["ОУ"], "6");
    EXPECT_EQ(values["См"], "125");
    s.Ku(2) = 0;
    EXPECT_EQ(templateValues(s, 2).back(), std::make_pair(QStringLiteral("См"), QString()));
    s.ChannelType(2) = 5;
    EXPECT_TRUE(templateValues(s, 2).empty());
}

// Band values the library could not compute (no memory for the bands) are written as "?" in every
// protocol, never as the 0 left in their place; the samples' swing, computed all the same, keeps
// its number.
TEST_F(FolderProtocols, BandsNotComputedAreWrittenAsNotComputed)
{
    MeasurementState &s = modValue;
    const int32_t ch = 2;
    s.ChannelType(ch) = 1;
    for (int k = 1; k <= 7; ++k)
        s.ProbeFreq(k, ch) = -1;
    setBands(s.VolumeFieldMean, {55, 0, 0, 0});
    setBands(s.VolumeFieldMax, {80, 0, 0, 0});
    s.VolumeFieldResult = 3;

    std::map<QString, QString> values;
    for (const auto &[suffix, value] : templateValues(s, ch))
        values[suffix] = value;
    EXPECT_EQ(values["ОУ/С"], "55");
    EXPECT_EQ(values["ОУ/М"], "80");
    for (const char *band : {"1Гц", "30Гц", "200Гц"})
        for (const char *kind : {"/С", "/М"})
            EXPECT_EQ(values[QString::fromUtf8(band) + QString::fromUtf8(kind)], "?") << band << kind;

    EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("ОУ (макс.)"), ch), "80");
    EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("1-30 Гц (сред.)"), ch), "?");
    EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("30-200 Гц (макс.)"), ch), "?");

    for (const bool both : {false, true}) {
        s.SignalParameterMax = both;
        Workbook book;
        writeStandardChannel(book, 1, 2, s, ch);
        EXPECT_EQ(book.text({6, 3}), both ? "80/55" : "55");
        for (int column = 4; column <= 6; ++column)
            EXPECT_EQ(book.text({6, column}), both ? "?/?" : "?") << column;
    }

    // A runout channel's overall level is the samples' swing: kept; after a call that computed
    // nothing, not computed either.
    s.ChannelType(ch) = 0;
    s.VolumeFieldMax(1) = 64;
    EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("0-20 Гц"), ch), "64");
    s.VolumeFieldResult = -1;
    EXPECT_EQ(wizard::parameterValue(s, QStringLiteral("0-20 Гц"), ch), "?");
    Workbook runout;
    writeStandardChannel(runout, 0, 2, s, ch);
    EXPECT_EQ(runout.text({3, 3}), "?");
}

TEST_F(FolderProtocols, TemplateCommandFillsKeysFileByFileInFindOrder)
{
    const QString key = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/");
    const QString other = QStringLiteral("Varnetrix/Холостой ход/Вибрация/Подшипник/верх/");
    files["a.vnx"].channels = {{1, {}}};
    files["b.vnx"].channels = {{1, {}}};
    files["c.vnx"].readable = false;
    files["d.vnx"].mode = QStringLiteral("Холостой ход");
    files["d.vnx"].channels = {{3, {}}};
    makeFolder();
    using xlsxfix::Cell;
    const QByteArray original = xlsxfix::bookBytes({{{"A1", key + "ОУ/С"},
                                                     {"C2", key + "ОУ/С"},
                                                     {"D2", key + "6А"},
                                                     {"B5", key + "ОУ/С"},
                                                     {"C5", other + "ОУ/М"},
                                                     {"D5", "Varnetrix/Номинальный/Вибрация/Подшипник/низ/ОУ/С"}}});
    const QString templatePath = path("шаблон.xlsx");
    {
        QFile f(templatePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    modValue.InitDirOpen = path("a.vnx");
    const QString target = path("шаблон 2026.xlsx");
    ScriptedDialogs boxes;
    boxes.expectFile(templatePath).expectFile(target);
    runTemplateProtocol(nullptr);
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.files().size(), 2);
    EXPECT_EQ(boxes.files()[0].title, "Открыть шаблон");
    EXPECT_TRUE(boxes.files()[0].filter.contains("*.xlsx *.xls")) << boxes.files()[0].filter.toStdString();
    EXPECT_TRUE(boxes.files()[1].startPath.endsWith(".xlsx"));
    EXPECT_TRUE(QFileInfo(boxes.files()[1].startPath).fileName().startsWith("шаблон 2")) << boxes.files()[1].startPath.toStdString();
    EXPECT_EQ(opened, (QStringList{"a.vnx", "b.vnx", "c.vnx", "d.vnx"}));
    EXPECT_EQ(opener.opened, QStringList{target});

    const std::optional<XlsxTemplate> filled = XlsxTemplate::readFile(target, nullptr);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->text({2, 3}), "101"); // the first file fills the first cell in find order
    EXPECT_EQ(filled->text({5, 2}), "201"); // the second file the next one
    EXPECT_EQ(filled->text({1, 1}), key + "ОУ/С") << "A1 comes last and no third file of the regime was read";
    EXPECT_EQ(filled->text({2, 4}), key + "6А");
    EXPECT_EQ(filled->text({5, 3}), "4003"); // the other regime's maximum
    EXPECT_EQ(filled->text({5, 4}), "Varnetrix/Номинальный/Вибрация/Подшипник/низ/ОУ/С") << "a channel never on";
    EXPECT_TRUE(filled->textFormat({40, 40}));
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original) << "the template is never written";
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
}

TEST_F(FolderProtocols, TemplateCommandCancelAndRefusals)
{
    const QString key = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С");
    files["a.vnx"].channels = {{1, {}}};
    files["b.vnx"].channels = {{1, {}}};
    makeFolder();
    const QString templatePath = path("t.xlsx");
    {
        QFile f(templatePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xlsxfix::bookBytes({{{"C2", key}, {"B5", key}}}));
    }
    const QString oldBinary = path("old.xls");
    {
        QFile f(oldBinary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'));
    }
    {
        ScriptedDialogs boxes;
        boxes.expectFile(oldBinary).expectMessage("сохраните его как «Книга Excel (*.xlsx)»");
        runTemplateProtocol(nullptr);
        boxes.expectFile(std::nullopt);
        runTemplateProtocol(nullptr);
        boxes.expectFile(templatePath).expectFile(std::nullopt);
        runTemplateProtocol(nullptr);
    }
    EXPECT_TRUE(opened.isEmpty());

    cancelAtFile = 1;
    const QString target = path("out.xlsx");
    ScriptedDialogs boxes;
    boxes.expectFile(templatePath).expectFile(target);
    runTemplateProtocol(nullptr);
    EXPECT_EQ(opened, QStringList{"a.vnx"});
    const std::optional<XlsxTemplate> filled = XlsxTemplate::readFile(target, nullptr);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->text({2, 3}), "101");
    EXPECT_EQ(filled->text({5, 2}), key);
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
}

TEST_F(FolderProtocols, WithoutASpreadsheetApplicationEachCommandSaysWhereUnderItsOwnTitle)
{
    files["a.vnx"].channels = {{1, {}}};
    makeFolder();
    opener.succeed = false;
    const std::vector<FolderCommand> runs = folderCommands();
    for (const FolderCommand &r : runs) {
        SCOPED_TRACE(r.command);
        const QString target = path(QString::fromUtf8(r.command) + ".xlsx");
        ScriptedDialogs boxes;
        r.script(boxes, target);
        boxes.expectMessage("Протокол успешно сформирован.");
        r.run();
        EXPECT_TRUE(boxes.allUsed());
        const dialogs::MessageRequest &box = boxes.messages().last();
        EXPECT_EQ(box.title, "Протокол") << "the command's own title, not the wizard's";
        EXPECT_EQ(box.icon(), dialogs::vbInformation);
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(target))) << box.text.toStdString();
        EXPECT_GT(QFileInfo(target).size(), 0);
        EXPECT_FALSE(modValue.ReportRunning);
    }
}

// The box that says the protocol was formed comes over views that show the current channel of the
// record in memory again: the recompute step that puts back what each channel's recount replaced
// (another channel's spectrum under the current one's name) has run before the box, not after OK.
TEST_F(FolderProtocols, BoxAfterTheReportComesOverTheCurrentChannelsViews)
{
    files["a.vnx"].channels = {{1, {}}, {3, {}}};
    files["b.vnx"].channels = {{2, {}}};
    makeFolder();
    opener.succeed = false; // the box says where the protocol is
    int viewsRestored = 0;
    commands::overrideProcedure("RecountAll", [&] { ++viewsRestored; });
    const std::vector<FolderCommand> runs = folderCommands();
    for (const FolderCommand &r : runs) {
        SCOPED_TRACE(r.command);
        viewsRestored = 0;
        recounted.clear();
        ScriptedDialogs boxes;
        r.script(boxes, path(QString::fromUtf8(r.command) + ".xlsx"));
        int restoredAtBox = -1;
        boxes.expectMessage("Протокол успешно сформирован.").whileShown([&] {
            restoredAtBox = viewsRestored;
            EXPECT_TRUE(modValue.ReportRunning) << "no second report while the box is up";
        });
        r.run();
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_FALSE(recounted.isEmpty());
        EXPECT_EQ(restoredAtBox, 1) << "the views were computed again before the box";
        EXPECT_EQ(viewsRestored, 1) << "once";
    }
    commands::clearOverrides();
}

namespace {

// Clicks the wait window's Cancel (as posted window events, seen at the next message pass) when
// the window is shown for the `nth` time since this was made.
class CancelAtShow : public QObject {
public:
    explicit CancelAtShow(int nth) : nth_(nth) { QCoreApplication::instance()->installEventFilter(this); }
    ~CancelAtShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<frmWait *>(receiver); w && ++shows == nth_) {
                const QPointF at = QRectF(w->cmdCancel->rect()).center();
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(w->cmdCancel, new QMouseEvent(type, at, w->cmdCancel->mapToGlobal(at), Qt::LeftButton,
                                                                             type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                             Qt::NoModifier));
            }
        return false;
    }

private:
    int nth_;
};

} // namespace

TEST_F(FolderProtocols, TemplateCommandRefusesAtReadingAndHonoursCancelWhileReadingAndSaving)
{
    const QString key = QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С");
    files["a.vnx"].channels = {{1, {}}};
    files["b.vnx"].channels = {{1, {}}};
    makeFolder();
    const QByteArray book = xlsxfix::bookBytes({{{"C2", key}, {"B5", key}}});
    const QString templatePath = path("t.xlsx"), encryptedPath = path("e.xlsx");
    for (const auto &[where, bytes] : {std::pair{templatePath, book}, std::pair{encryptedPath, xlsxfix::markEncrypted(book, "docProps/app.xml")}}) {
        QFile f(where);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString target = path("out.xlsx");
    {
        // A part the copy could not carry refuses the template before any data file is opened
        // (and before the protocol's place is asked).
        ScriptedDialogs boxes;
        boxes.expectFile(encryptedPath).expectMessage("часть «docProps/app.xml» зашифрована");
        runTemplateProtocol(nullptr);
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        // Cancel while the template is read: the command ends there, without a message.
        CancelAtShow cancel(1);
        ScriptedDialogs boxes;
        boxes.expectFile(templatePath);
        runTemplateProtocol(nullptr);
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(cancel.shows, 1);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(modValue.ReportRunning);
        EXPECT_FALSE(modValue.WaitShown);
    }
    {
        // Cancel while the protocol is saved (the wait window's third showing: reading, the files,
        // saving): no file and no message, nothing opened.
        CancelAtShow cancel(3);
        ScriptedDialogs boxes;
        boxes.expectFile(templatePath).expectFile(target);
        runTemplateProtocol(nullptr);
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(cancel.shows, 3);
        EXPECT_EQ(opened, (QStringList{"a.vnx", "b.vnx"}));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(opener.opened.isEmpty());
        EXPECT_FALSE(modValue.ReportRunning);
        EXPECT_FALSE(modValue.WaitShown);
    }
    // The same run without a Cancel writes the protocol.
    ScriptedDialogs boxes;
    boxes.expectFile(templatePath).expectFile(target);
    runTemplateProtocol(nullptr);
    EXPECT_EQ(XlsxTemplate::readFile(target, nullptr)->text({2, 3}), "101");
    EXPECT_EQ(opener.opened, QStringList{target});
}
