#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "core/viewOptions.h"
#include "datafiles/header.h"
#include "datafiles/modFile.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/fileCommands.h"
#include "shell/frmMain.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/AppliedSetup.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmSetupSpectrumAnalyser.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

namespace {

using filecmds::RecentList;

// The stored text; `def` where none is stored (a value at its default need not be).
QString stored(const char *section, const QString &key, const QString &def = QStringLiteral("<none>"))
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, def);
}
void store(const char *section, const QString &key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), key, text);
}
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ---- The recent list and the dialogs' texts, without a window ----

TEST(RecentList, UsedFileGoesToTheTop)
{
    const RecentList nine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    struct Case {
        RecentList before;
        QString used;
        RecentList after;
    };
    const Case cases[] = {
        {nine, "d", {"d", "a", "b", "c", "e", "f", "g", "h", "i"}}, // entries after it stay
        {nine, "new", {"new", "a", "b", "c", "d", "e", "f", "g", "h"}}, // the ninth is dropped
        {nine, "a", nine},
        {nine, "i", {"i", "a", "b", "c", "d", "e", "f", "g", "h"}},
        {nine, "D", {"D", "a", "b", "c", "d", "e", "f", "g", "h"}}, // case counts
        {{"a", "b"}, "c", {"c", "a", "b"}},
        {{}, "x", {"x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filecmds::recentAfterUse(c.before, c.used), c.after) << c.used.toStdString();
}

// Save and Export propose the record's own name in their kind: the file opened last with the
// extension of the file they write, or where the last opening was of a folder, the first file of
// that kind in it; never a file of another kind.
TEST(ExportName, TheOpenFilesNameWithTheWaveExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"rec.vnx", "a.b.ZNT", "plain", "varnetrix.err", "print.pdf", "z.wav", "y.vnx"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("rec.vnx"), "wav"), "rec.wav");
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("a.b.ZNT"), "wav"), "a.b.wav");
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("plain"), "wav"), "plain.wav");
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("gone.vnx"), "wav"), QString());
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("z.wav"), "vnx"), "z.vnx");
    EXPECT_EQ(filecmds::savePresetName(dir.filePath("rec.vnx"), "vnx"), "rec.vnx");
    // A folder (a fresh home): the first file of the kind written, not the first file of the folder.
    EXPECT_EQ(filecmds::savePresetName(dir.path() + QLatin1Char('/'), "vnx"), "rec.vnx");
    EXPECT_EQ(filecmds::savePresetName(dir.path() + QLatin1Char('/'), "wav"), "z.wav");
    QTemporaryDir none;
    QFile(none.filePath("varnetrix.err")).open(QIODevice::WriteOnly);
    EXPECT_EQ(filecmds::savePresetName(none.path() + QLatin1Char('/'), "vnx"), QString());
    // The replace question names the data files that a WAVE copy would destroy.
    const QString usual = QStringLiteral("Файл с таким именем уже существует. Заменить?");
    EXPECT_EQ(filecmds::replaceQuestion("/d/x.wav", true), usual);
    EXPECT_EQ(filecmds::replaceQuestion("/d/x.vnx", false), usual);
    for (const char *path : {"/d/x.vnx", "/d/x.ZNT", "/d/x.tvl"})
        EXPECT_EQ(filecmds::replaceQuestion(QString::fromLatin1(path), true),
                  QStringLiteral("Файл \"%1\" является файлом данных. Записать на его место файл WAVE?")
                      .arg(QFileInfo(QString::fromLatin1(path)).fileName()))
            << path;
}

TEST(RecentList, LongPathsAreShortenedInTheMiddle)
{
    const QString fifty(50, QLatin1Char('p'));
    EXPECT_EQ(filecmds::shortenedPath(fifty), fifty);
    QString eighty;
    for (int i = 0; i < 80; ++i)
        eighty += QChar(u'a' + i % 26);
    const QString shown = filecmds::shortenedPath(eighty);
    EXPECT_EQ(shown, eighty.left(10) + QStringLiteral(" ... ") + eighty.right(36));
    EXPECT_EQ(shown.size(), 51);
    EXPECT_EQ(filecmds::shortenedPath(fifty + QLatin1Char('q')).size(), 51);
    EXPECT_EQ(filecmds::recentCaption(3, QStringLiteral("/d/ф.vnx")), QStringLiteral("&3 /d/ф.vnx"));
}

TEST(FileDialogs, FiltersKeepTheirEntriesAndAllFilesMeansEveryName)
{
    EXPECT_EQ(filecmds::dialogFilter(filecmds::kOpenFilter),
              QStringLiteral("Все поддерживаемые типы (*.tvl *.znt *.vnx *.wav);;Varnetrix (*.vnx);;"
                             "ЗИНТАР-16 (*.znt);;ТОРВИЛ-8 (*.tvl);;WAVE файлы (*.wav);;Все файлы (*)"));
    EXPECT_EQ(filecmds::dialogFilter(filecmds::kSaveFilter), QStringLiteral("Файлы данных (*.vnx);;Все файлы (*)"));
    EXPECT_EQ(filecmds::dialogFilter(filecmds::kExportFilter), QStringLiteral("WAVE (*.wav);;Все файлы (*)"));
}

TEST(FileDialogs, PresetNameAndStartFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const char *name : {"b.vnx", "a.vnx"})
        QFile(folder + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    QDir(folder).mkdir(QStringLiteral("sub"));
    const QString file = folder + QStringLiteral("/b.vnx");

    const QStringList vnx{QStringLiteral("*.vnx")};
    EXPECT_EQ(filecmds::presetFileName(file, vnx), "b.vnx");
    EXPECT_EQ(filecmds::presetFileName(folder + QLatin1Char('/'), vnx), "a.vnx"); // the first file of the folder
    EXPECT_EQ(filecmds::presetFileName(folder, vnx), "");                         // a folder without the separator
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/sub/"), vnx), ""); // no files
    EXPECT_EQ(filecmds::presetFileName(QStringLiteral("C:\\"), vnx), "");
    EXPECT_EQ(filecmds::presetFileName(QString(), vnx), "");

    // Only names the dialog's filter lists: a file of another kind before them in the folder, or the
    // last one opened, gives the first listed one.
    for (const char *name : {"0print.pdf", "00.err", "c.WAV"})
        QFile(folder + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    EXPECT_EQ(filecmds::presetFileName(folder + QLatin1Char('/'), vnx), "a.vnx");
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/0print.pdf"), vnx), "a.vnx");
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/c.WAV"), filecmds::openPatterns()), "c.WAV");
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/0print.pdf"), filecmds::openPatterns()), "a.vnx");
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/c.WAV"), filecmds::importPatterns()), "a.vnx");
    EXPECT_EQ(filecmds::presetFileName(folder + QStringLiteral("/sub/"), filecmds::openPatterns()), "");

    EXPECT_EQ(filecmds::dialogStartPath(file, "x.vnx"), folder + QStringLiteral("/x.vnx"));
    EXPECT_EQ(filecmds::dialogStartPath(folder + QStringLiteral("/gone.vnx"), "x.vnx"),
              folder + QStringLiteral("/x.vnx"));
    EXPECT_EQ(filecmds::dialogStartPath(folder + QStringLiteral("/sub"), ""), folder + QStringLiteral("/sub"));
    EXPECT_EQ(filecmds::dialogStartPath(QStringLiteral("C:\\"), "x.vnx"), "x.vnx");
}

// ---- The commands in the main window ----

class FileCommandsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        commands::overrideProcedure("FindTachometerMarks", [] {});
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A little data in memory: 100 samples of channel 1.
    static void someSamples()
    {
        MeasurementState &s = modValue;
        s.ChannelOn(1) = 1;
        s.SignalDataN = 100;
        s.FreqDesc = 1000;
        for (int i = 1; i <= 100; ++i)
            s.SignalData(1, i) = static_cast<int16_t>(i * 7);
        s.DataSaved = false;
    }

    QTemporaryDir files;
    int recounts = 0;
};

// A fresh home whose folder holds files of other kinds before the data files (by name): Save, Export, Open
// and the import window propose only a name their filter lists (the first such file of the folder,
// or none), never "varnetrix.err" or "print.pdf"; after a file was opened, the record's own name in
// the kind each writes.
TEST_F(FileCommandsTest, TheDialogsProposeOnlyNamesTheirFilterLists)
{
    const QString home = files.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const auto touch = [&home](const char *name) {
        QFile f(home + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("print.pdf");
    touch("varnetrix.err");
    MeasurementState &s = modValue;
    s.InitDirOpen = home + QLatin1Char('/');
    s.InitDirSave = home + QLatin1Char('/');
    someSamples();
    s.ReminderFileSave = false; // no question before the dialogs
    const auto proposed = [](const dialogs::FileRequest &r) { return QFileInfo(r.startPath).fileName(); };
    struct Door {
        const char *command;
        QString none, withData; // the name proposed without a data file in the folder, and with one
    };
    const Door doors[] = {{"mnuFileSave", QString(), QStringLiteral("zapis.vnx")},
                          {"mnuFileExport", QString(), QStringLiteral("zapis.wav")},
                          {"mnuFileOpen", QString(), QStringLiteral("zapis.vnx")},
                          {"mnuFileImport", QString(), QStringLiteral("zapis.vnx")}};
    for (const bool withData : {false, true}) {
        if (withData) {
            touch("zapis.vnx");
            touch("zapis.wav");
            touch("zz.vnx");
        }
        for (const Door &door : doors) {
            SCOPED_TRACE(std::string(door.command) + (withData ? ", data files in the folder" : ""));
            ScriptedDialogs boxes;
            boxes.expectFile(std::nullopt);
            main_->runCommand(QString::fromLatin1(door.command));
            ASSERT_EQ(boxes.files().size(), 1);
            const QString name = proposed(boxes.files().back());
            EXPECT_EQ(name, withData ? door.withData : door.none) << boxes.files().back().startPath.toStdString();
            commands::closeWindow(u"frmImport");
        }
    }
    // A WAVE file opened last: Save proposes its name as a data file, Export its own, the import
    // window the first data file beside it.
    s.InitDirOpen = home + QStringLiteral("/zapis.wav");
    for (const Door &door : {Door{"mnuFileSave", {}, QStringLiteral("zapis.vnx")}, Door{"mnuFileExport", {}, QStringLiteral("zapis.wav")},
                             Door{"mnuFileImport", {}, QStringLiteral("zapis.vnx")}}) {
        SCOPED_TRACE(door.command);
        ScriptedDialogs boxes;
        boxes.expectFile(std::nullopt);
        main_->runCommand(QString::fromLatin1(door.command));
        ASSERT_EQ(boxes.files().size(), 1);
        EXPECT_EQ(proposed(boxes.files().front()), door.withData);
        commands::closeWindow(u"frmImport");
    }
}

// The program's Open, Save and Export dialogs type the files the program reads as its file
// properties name them, whatever their ending's case; other files keep the system's description.
TEST_F(FileCommandsTest, TheFileDialogsNameTheProgramsKindsOfFile)
{
    const struct {
        const char *name, *type;
    } kinds[] = {{"запись.vnx", "Файл данных Varnetrix"}, {"ZAZOR.ZNT", "Файл данных ЗИНТАР-16"},
                 {"torvil.tvl", "Файл данных ТОРВИЛ-8"},   {"канал.wav", "RIFF WAVE файл"},
                 {"notes.txt", "Неизвестно"}};
    for (const auto &k : kinds)
        EXPECT_EQ(dialogs::fileTypeText(QString::fromUtf8(k.name), QStringLiteral("Неизвестно")), QString::fromUtf8(k.type))
            << k.name;
}

TEST_F(FileCommandsTest, OpenDialogThenTheFileIsOpened)
{
    frmMain &m = *main_;
    const QString last = put("last.vnx", "x");
    const QString chosen = put("chosen.vnx", "x");
    modValue.InitDirOpen = last;
    QStringList read;
    commands::overrideReader(QStringLiteral("vnx"), [&] {
        read << modValue.PathFileData;
        return true;
    });

    {
        ScriptedDialogs boxes;
        boxes.expectFile(std::nullopt); // cancelled: nothing happens
        boxes.expectFile(chosen);
        m.runCommand("mnuFileOpen");
        m.runCommand("mnuFileOpen");
        ASSERT_EQ(boxes.files().size(), 2);
        const dialogs::FileRequest &r = boxes.files().front();
        EXPECT_EQ(r.title, QStringLiteral("Открыть"));
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.startPath, last);
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("Все поддерживаемые типы (")));
    }
    EXPECT_EQ(read, QStringList{chosen});
    EXPECT_EQ(modValue.PathFileData, chosen);
    EXPECT_EQ(modValue.InitDirOpen, chosen);
    EXPECT_EQ(m.dataFilePath(), chosen);
    EXPECT_EQ(stored("Recent", "1"), chosen);
    EXPECT_EQ(stored("Config", "PathFileData"), chosen);

    // Unsaved data: No ends the command before the dialog.
    modValue.DataSaved = false;
    modValue.ReminderFileSave = true;
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbNo);
    m.runCommand("mnuFileOpen");
}

TEST_F(FileCommandsTest, ARefusedFileLeavesTheStoredSettingsAndTheOpenFile)
{
    frmMain &m = *main_;
    const QString good = put("good.vnx", "x");
    commands::overrideReader(QStringLiteral("vnx"), [] { return true; });
    modValue.PathFileData = good;
    m.OpenFile();
    ASSERT_EQ(stored("Config", "PathFileData"), good);
    const int recountsBefore = recounts;

    // The real reader refuses a file that is not a data file.
    commands::clearOverrides();
    commands::overrideProcedure("RecountAll", [this] { ++recounts; });
    modValue.FreqDesc = 12345; // a setting changed since, not yet stored
    const QString junk = put("junk.vnx", QByteArray(300, 'j'));
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QString());
        modValue.PathFileData = junk;
        m.OpenFile();
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Открытие"));
    }
    EXPECT_EQ(modValue.PathFileData, good);
    EXPECT_EQ(modValue.FreqDesc, 12345);
    EXPECT_EQ(stored("Config", "PathFileData"), good);
    EXPECT_NE(stored("Config", "FreqDesc"), "12345");
    EXPECT_EQ(stored("Recent", "1"), junk);
    EXPECT_EQ(stored("Recent", "2"), good);
    EXPECT_EQ(recounts, recountsBefore);
    EXPECT_EQ(contents(junk), QByteArray(300, 'j'));
}

TEST_F(FileCommandsTest, ForeignFilesOpenAndARefusedOneLeavesTheStoredSettings)
{
    frmMain &m = *main_;
    commands::overrideProcedure("FindTachometerMarks", [] {});
    modValue.OtmetchickLevel = 500;
    modValue.OtmetchickDirect = 1;
    const std::vector<uint8_t> zntGood = fixtures::zntBytes(fixtures::zntSample());
    const QString good = put("good.znt", QByteArray(reinterpret_cast<const char *>(zntGood.data()), qsizetype(zntGood.size())));
    modValue.PathFileData = good;
    m.OpenFile();
    ASSERT_EQ(stored("Config", "PathFileData"), good);
    EXPECT_EQ(modValue.FirstChannelActive, 5);
    const int recountsBefore = recounts;

    fixtures::ZntFile badZnt = fixtures::zntSample();
    badZnt.blocks[0].channel = 40;
    fixtures::TvlFile badTvl = fixtures::tvlSample();
    badTvl.lineSpacing = 0;
    const std::vector<uint8_t> refused[] = {fixtures::zntBytes(badZnt), fixtures::tvlBytes(badTvl)};
    const char *names[] = {"bad.znt", "bad.tvl"};
    modValue.FreqDesc = 12345; // changed since, not yet stored
    for (int i = 0; i < 2; ++i) {
        const QString path = put(QString::fromLatin1(names[i]),
                                 QByteArray(reinterpret_cast<const char *>(refused[i].data()), qsizetype(refused[i].size())));
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("повреждён"));
        modValue.PathFileData = path;
        m.OpenFile();
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Ошибка"));
        EXPECT_EQ(modValue.PathFileData, good);
        EXPECT_EQ(modValue.FreqDesc, 12345);
        EXPECT_EQ(modValue.FirstChannelActive, 5);
        EXPECT_EQ(stored("Config", "PathFileData"), good);
        EXPECT_NE(stored("Config", "FreqDesc"), "12345");
    }
    EXPECT_EQ(recounts, recountsBefore);
}

TEST_F(FileCommandsTest, SaveWritesTheFileAndItOpensAgain)
{
    frmMain &m = *main_;
    someSamples();
    const QString opened = put("opened.vnx", "x");
    modValue.InitDirOpen = opened;
    QDir(files.path()).mkdir(QStringLiteral("out"));
    modValue.InitDirSave = files.filePath(QStringLiteral("out/earlier.vnx"));
    const QString target = files.filePath(QStringLiteral("out/saved.vnx"));
    {
        ScriptedDialogs boxes;
        boxes.expectFile(target);
        m.runCommand("mnuFileSave");
        ASSERT_EQ(boxes.files().size(), 1);
        const dialogs::FileRequest &r = boxes.files().front();
        EXPECT_EQ(r.title, QStringLiteral("Сохранение"));
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.startPath, files.filePath(QStringLiteral("out/opened.vnx")));
        EXPECT_EQ(r.filter, QStringLiteral("Файлы данных (*.vnx);;Все файлы (*)"));
    }
    EXPECT_TRUE(modValue.DataSaved);
    EXPECT_EQ(modValue.PathFileData, target);
    EXPECT_EQ(m.dataFilePath(), target);
    EXPECT_EQ(modValue.InitDirSave, target);
    EXPECT_EQ(stored("Config", "InitDirSave"), target);
    EXPECT_EQ(stored("Recent", "1"), target);
    EXPECT_EQ(contents(target).left(10), QByteArray("Varnetrix "));

    // Read back through the recent list with the real reader.
    resetMeasurementState();
    InitLookupTables();
    modValue.DataSaved = true;
    m.runCommand("mnuFileRecentFile", 1);
    EXPECT_EQ(modValue.SignalDataN, 100);
    EXPECT_EQ(modValue.SignalData(1, 100), 700);
    EXPECT_EQ(modValue.PathFileData, target);
}

TEST_F(FileCommandsTest, SavingOntoAnExistingFileAsksFirst)
{
    frmMain &m = *main_;
    someSamples();
    const QString old = put("old.vnx", "old");
    {
        // Cancel shows the dialog again; cancelling that ends the command with the file untouched.
        ScriptedDialogs boxes;
        boxes.expectFile(old);
        boxes.expectMessage(QStringLiteral("Файл с таким именем уже существует. Заменить?"), dialogs::vbCancel);
        boxes.expectFile(std::nullopt);
        m.runCommand("mnuFileSave");
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Сохранение"));
        EXPECT_EQ(boxes.messages().value(0).style, dialogs::vbOKCancel + dialogs::vbExclamation);
        EXPECT_EQ(boxes.files().value(1).startPath, old);
    }
    EXPECT_EQ(contents(old), QByteArray("old"));
    EXPECT_FALSE(modValue.DataSaved);
    EXPECT_EQ(stored("Recent", "1"), "<none>");
    {
        ScriptedDialogs boxes;
        boxes.expectFile(old);
        boxes.expectMessage(QStringLiteral("Заменить?"), dialogs::vbOK);
        m.runCommand("mnuFileSave");
    }
    EXPECT_EQ(contents(old).left(10), QByteArray("Varnetrix "));
    EXPECT_TRUE(modValue.DataSaved);
    EXPECT_EQ(stored("Recent", "1"), old);
}

TEST_F(FileCommandsTest, FailedSaveKeepsTheOldFileAndReports)
{
    frmMain &m = *main_;
    someSamples();
    modValue.SignalDataN = 32768;
    const QString opened = put("opened.vnx", "x");
    main_->setDataFilePath(opened);
    const QString old = put("old.vnx", "old");

    // The file system refuses a file over 100000 bytes half-way through the write.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        ScriptedDialogs boxes;
        boxes.expectFile(old);
        boxes.expectMessage(QStringLiteral("Заменить?"), dialogs::vbOK);
        boxes.expectMessage(QStringLiteral("Невозможно сохранить файл данных!"));
        m.runCommand("mnuFileSave");
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(contents(old), QByteArray("old"));
    EXPECT_EQ(modValue.PathFileData, opened);
    EXPECT_FALSE(modValue.DataSaved);
    EXPECT_EQ(stored("Recent", "1"), "<none>");
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
}

TEST_F(FileCommandsTest, SaveOfAContinuousRecordRewritesOnlyItsHeader)
{
    frmMain &m = *main_;
    QByteArray record(vnx::HeaderSize + 5000, '\0');
    for (int i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i * 31);
    const QString path = put("record.vnx", record);
    main_->setDataFilePath(path);
    modValue.SolidRecordLoaded = true;

    // A file that cannot be opened in between does not take the record's place.
    const QString junk = put("junk.vnx", "junk");
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QString());
        modValue.PathFileData = junk;
        m.OpenFile();
    }
    {
        ScriptedDialogs boxes; // no dialog, no box
        m.runCommand("mnuFileSave");
    }
    const QByteArray after = contents(path);
    ASSERT_EQ(after.size(), record.size());
    EXPECT_EQ(after.left(10), QByteArray("Varnetrix "));
    EXPECT_EQ(after.mid(vnx::HeaderSize), record.mid(vnx::HeaderSize));
    EXPECT_EQ(contents(junk), QByteArray("junk"));
    EXPECT_EQ(stored("Recent", "2"), "<none>"); // only the refused file went to the list
}

TEST_F(FileCommandsTest, ExportWritesElsewhereAndKeepsTheOpenFile)
{
    frmMain &m = *main_;
    EXPECT_TRUE(commands::available(u"mnuFileExport")); // the WAVE writer
    QStringList written;
    commands::overrideExport([&](const QString &target) {
        written << target;
        return true;
    });
    ASSERT_TRUE(commands::available(u"mnuFileExport"));
    const QString opened = put("opened.vnx", "x");
    main_->setDataFilePath(opened);
    modValue.InitDirOpen = opened;
    modValue.DataSaved = false;
    const QString existing = put("sound.wav", "RIFF");
    const QString target = files.filePath(QStringLiteral("new.wav"));
    {
        // The open data file's name is proposed as a WAVE name; choosing the data file itself names
        // it in the question; an existing WAVE file gets the usual one.
        ScriptedDialogs boxes;
        boxes.expectFile(opened);
        boxes.expectMessage(QStringLiteral("Файл \"opened.vnx\" является файлом данных. Записать на его место файл WAVE?"),
                            dialogs::vbCancel);
        boxes.expectFile(existing);
        boxes.expectMessage(QStringLiteral("Файл с таким именем уже существует. Заменить?"), dialogs::vbCancel);
        boxes.expectFile(target);
        m.runCommand("mnuFileExport");
        EXPECT_EQ(boxes.files().value(0).title, QStringLiteral("Экспорт"));
        EXPECT_EQ(boxes.files().value(0).filter, QStringLiteral("WAVE (*.wav);;Все файлы (*)"));
        EXPECT_EQ(QFileInfo(boxes.files().value(0).startPath).fileName(), QStringLiteral("opened.wav"));
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Экспорт"));
        EXPECT_EQ(boxes.messages().value(1).title, QStringLiteral("Экспорт"));
    }
    EXPECT_EQ(contents(opened), QByteArray("x")); // the data file untouched
    EXPECT_EQ(written, QStringList{target});
    EXPECT_EQ(modValue.PathFileData, opened);
    EXPECT_EQ(modValue.InitDirSave, target);
    EXPECT_EQ(stored("Config", "InitDirSave"), target);
    EXPECT_FALSE(modValue.DataSaved);
    EXPECT_EQ(stored("Recent", "1"), "<none>");
}

TEST_F(FileCommandsTest, PropertiesFilesAndImportWindows)
{
    frmMain &m = *main_;
    for (const char *item : {"mnuFileProperty", "mnuFileFiles", "mnuFileImport"})
        EXPECT_TRUE(commands::available(QString::fromLatin1(item))) << item;
    QStringList events;
    for (const char *name : {"frmViewFileProperty", "frmViewFiles", "frmImport"}) {
        const QString window = QString::fromLatin1(name);
        commands::overrideWindow(
            window, [&events, window](frmMain &) { events << "show " + window; },
            [&events, window] { events << "close " + window; });
    }
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Нет открытого файла!"));
        m.runCommand("mnuFileProperty");
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Свойства"));
        EXPECT_EQ(boxes.messages().value(0).icon(), dialogs::vbCritical);
    }
    modValue.PathFileData = QStringLiteral("/some/file.vnx");
    m.runCommand("mnuFileProperty");
    m.runCommand("mnuFileImport");
    m.runCommand("mnuFileFiles");
    EXPECT_TRUE(m.menuItem("mnuFileFiles")->isChecked());
    EXPECT_EQ(stored("Config", "ViewFiles"), "True");
    m.runCommand("mnuFileFiles");
    EXPECT_FALSE(m.menuItem("mnuFileFiles")->isChecked());
    EXPECT_EQ(stored("Config", "ViewFiles"), "False");
    EXPECT_EQ(events, (QStringList{"show frmViewFileProperty", "show frmImport", "show frmViewFiles",
                                   "close frmViewFiles"}));
}

} // namespace

// ---- What a file leaves behind ----

TEST_F(FileCommandsTest, AContinuousRecordLeavesNoContinuousModeBehind)
{
    // A short continuous record of 3 channels, laid down as the measurement start does.
    MeasurementState &s = modValue;
    for (int c = 1; c <= 32; ++c)
        s.ChannelOn(c) = c <= 3 ? 1 : 0;
    s.ChannelOnCount = 3;
    s.FreqADC = 32000;
    s.SolidRecordLoaded = true;
    const QString path = files.filePath(QStringLiteral("record.vnx"));
    modFile::FillDataFileHeader();
    ASSERT_TRUE(modFile::WriteDataFileHeader(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(2 * 3 * 1000, '\1'));
    }
    s.SolidRecordLoaded = false;
    store("Config", "SolidMode", "False");

    {
        ScriptedDialogs none;
        s.PathFileData = path;
        main_->OpenFile();
    }
    EXPECT_TRUE(s.SolidRecordLoaded);
    EXPECT_TRUE(main_->menu(QStringLiteral("mnuViewBlock"))->menuAction()->isVisible()) << "the paging bar shows";
    EXPECT_FALSE(s.SolidMode) << "the record command still makes a live measurement";
    EXPECT_EQ(stored("Config", "SolidMode", "False"), "False");

    // The next start after a normal exit, with no record loaded.
    main_.reset();
    store("Config", "GoodRun", "1");
    resetMeasurementState();
    InitLookupTables();
    {
        ScriptedDialogs none;
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    EXPECT_FALSE(modValue.SolidRecordLoaded);
    EXPECT_FALSE(modValue.SolidMode);
    EXPECT_FALSE(main_->menu(QStringLiteral("mnuViewBlock"))->menuAction()->isVisible());
    ScriptedDialogs boxes;
    boxes.expectFile(std::nullopt);
    main_->runCommand("mnuFileSave");
    ASSERT_EQ(boxes.files().size(), 1) << "Save asks for a name";
    EXPECT_EQ(boxes.files().front().title, QStringLiteral("Сохранение"));
}

// A data file's FFT block size that the spectrum-analyser dialog does not offer (512 .. 1048576 in
// powers of two, or "Нет") is, from the opening on, the size the dialog shows for it: in the state,
// in the settings store and in the next file saved.
TEST_F(FileCommandsTest, BlockSizesOffTheAnalysersListBecomeTheShownSizeEverywhere)
{
    struct Case {
        int32_t inUse, analysis, acquisition;       // as the file holds them
        int32_t shownInUse, shownAnalysis, shownAcquisition;
    };
    // A positive size below the list is its smallest size (a size asks for a spectrum); only 0 or
    // less is "Нет".
    const Case cases[] = {
        {1000, 1000, 1000, 512, 512, 512},
        {700, 4096, 3000000, 512, 4096, 1048576},
        {0, 100, -5, 0, 512, 0},
        {256, 1, 511, 512, 512, 512},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inUse << " " << c.analysis << " " << c.acquisition);
        fixtures::VnxFile f = fixtures::sample(12);
        f.BlockSizeFFT = c.inUse;
        f.BlockSizeFFTa = c.analysis;
        f.BlockSizeFFTr = c.acquisition;
        const QString path = files.filePath(QStringLiteral("fft%1.vnx").arg(++n));
        ASSERT_TRUE(fixtures::writeFile(path.toStdString(), fixtures::fileBytes(f)));
        {
            ScriptedDialogs none;
            modValue.PathFileData = path;
            ASSERT_TRUE(main_->OpenFile());
        }
        const MeasurementState &s = modValue;
        EXPECT_EQ(s.BlockSizeFFT, c.shownInUse);
        EXPECT_EQ(s.BlockSizeFFTa, c.shownAnalysis);
        EXPECT_EQ(s.BlockSizeFFTr, c.shownAcquisition);
        EXPECT_EQ(stored("Config", "BlockSizeFFTa"), QString::number(c.shownAnalysis));
        EXPECT_EQ(stored("Config", "BlockSizeFFTr"), QString::number(c.shownAcquisition));

        // The dialog shows the sizes in use.
        frmSetupSpectrumAnalyser *dialog = frmSetupSpectrumAnalyser::Show(main_.get());
        const auto shown = [](int32_t size) { return size == 0 ? QStringLiteral("Нет") : QString::number(size); };
        EXPECT_EQ(dialog->cmbBlockSizeFFTa->currentText(), shown(s.BlockSizeFFTa));
        EXPECT_EQ(dialog->cmbBlockSizeFFTr->currentText(), shown(s.BlockSizeFFTr));
        frmSetupSpectrumAnalyser::Unload();

        // The next file saved: the header's three sizes at bytes 190, 194 and 198.
        const QString saved = files.filePath(QStringLiteral("saved%1.vnx").arg(n));
        {
            ScriptedDialogs boxes;
            boxes.expectFile(saved);
            main_->runCommand("mnuFileSave");
        }
        const QByteArray bytes = contents(saved);
        ASSERT_GE(bytes.size(), 202);
        const auto field = [&bytes](int offset) {
            return vnx::getLong(reinterpret_cast<const unsigned char *>(bytes.constData()) + offset);
        };
        EXPECT_EQ(field(190), c.shownInUse);
        EXPECT_EQ(field(194), c.shownAnalysis);
        EXPECT_EQ(field(198), c.shownAcquisition);
    }
}

// Whatever reader opens a file, the spectral line spacing and line count afterwards are those of
// that file's record: the sampling rate over the smaller of its length and its FFT block size (a
// header's size off the analyser's list read as the list's size at or below it, at least 512; "Нет"
// making no spectrum, so the record's length), and half that many lines; never the values of the
// record opened before.
TEST_F(FileCommandsTest, EveryReaderLeavesTheStepAndLineCountOfItsOwnRecord)
{
    struct Case {
        QString what, name;
        std::vector<uint8_t> bytes;
        int32_t rows;  // the record's length in memory
        int32_t block; // the block size in force afterwards; 0 "Нет"
    };
    std::vector<Case> cases;
    for (int version = 0; version <= 12; ++version) {
        fixtures::VnxFile f = fixtures::sample(version, 3, 2048);
        f.BlockSizeFFT = f.BlockSizeFFTa = f.BlockSizeFFTr = 256; // below the list: 512
        // Before version 5 the header holds no block size: the largest.
        cases.push_back({QStringLiteral("version %1").arg(version), QStringLiteral("v%1.vnx").arg(version),
                         fixtures::fileBytes(f), 2048, version >= 5 ? 512 : 1048576});
    }
    {
        fixtures::VnxFile f = fixtures::sample(12, 3, 2048);
        f.BlockSizeFFT = 0;
        cases.push_back({"no block size", "none.vnx", fixtures::fileBytes(f), 2048, 0});
        f.BlockSizeFFT = 3000; // 2048
        cases.push_back({"a size between two of the list", "between.vnx", fixtures::fileBytes(f), 2048, 2048});
        fixtures::VnxFile solid = fixtures::sample(12, 3, 2048);
        solid.SolidMode = -1;
        solid.FreqADC = 30000;
        solid.BlockSizeFFT = 100; // 512
        // A continuous record's page: the smallest power of two above its 2048 frames.
        cases.push_back({"continuous record", "solid.vnx", fixtures::fileBytes(solid), 4096, 512});
        solid.BlockSizeFFT = 0;
        cases.push_back({"continuous record, no block size", "solid0.vnx", fixtures::fileBytes(solid), 4096, 0});
    }
    cases.push_back({"znt", "a.znt", fixtures::zntBytes(fixtures::zntSample()), 4096, 1048576});
    cases.push_back({"tvl", "a.tvl", fixtures::tvlBytes(fixtures::tvlSample()), 1024, 1048576});
    {
        fixtures::WaveFile w;
        w.rate = 4000;
        w.data = fixtures::pcm16(3000, 1, [](int64_t frame, int) { return static_cast<int16_t>(frame % 100); });
        cases.push_back({"wave", "a.wav", fixtures::waveBytes(w), 4096, 1048576});
    }
    // Only the opening: a view the file's layout opens would recompute the spectrum over its range.
    commands::overrideProcedure("RecountSpectr", [] {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        const QString path = files.filePath(c.name);
        ASSERT_TRUE(fixtures::writeFile(path.toStdString(), c.bytes));
        MeasurementState &s = modValue;
        // What the record before left.
        s.StepDesc = 0.777;
        s.SpectrLines = 12345;
        s.ReminderConvertFile = false;
        {
            ScriptedDialogs none;
            s.PathFileData = path;
            ASSERT_TRUE(main_->OpenFile());
        }
        ASSERT_EQ(s.SignalDataN, c.rows);
        EXPECT_EQ(s.BlockSizeFFT, c.block);
        const int32_t m = c.block > 0 ? std::min(c.rows, c.block) : c.rows;
        ASSERT_GT(s.FreqDesc, 0);
        EXPECT_DOUBLE_EQ(s.StepDesc, static_cast<double>(s.FreqDesc) / m);
        EXPECT_EQ(s.SpectrLines, m / 2);
    }
}

// A WAVE file holds samples and a rate only: opening one gives the header its defaults and keeps
// what the file cannot say (station, unit, poles, mode, remarks, probe and filter tables), while no
// old sample shows in a channel that is off or in a row past the new record.
TEST_F(FileCommandsTest, AWaveFileKeepsTheObjectDataAndShowsNoOldSample)
{
    MeasurementState &s = modValue;
    s.Station = QStringLiteral("Братская");
    s.Agregat = 4;
    s.Polus = 48;
    s.Mode = QStringLiteral("Холостой ход");
    s.Remark(3) = QStringLiteral("опора 2");
    s.Remark(27) = QStringLiteral("после ремонта");
    s.SaveProbe = true;
    s.SaveFilter = true;
    for (int c = 1; c <= 32; ++c) {
        s.ProbeFreq(1, c) = 12.5f;
        s.ProbeFreq(6, c) = 3.0f;
        s.Filter(1, c) = 40.0f;
        s.Filter(4, c) = 2.0f;
        s.ChannelOn(c) = c == 1 || c == 5;
    }
    s.Place(5) = QStringLiteral("Подпятник");
    s.SignalDataN = s.SignalEnd = 8192;
    for (int k = 1; k <= 8192; ++k)
        s.SignalData(1, k) = s.SignalData(5, k) = -777;

    applyValuesInForce();
    fixtures::WaveFile w;
    w.rate = 8000;
    w.data = fixtures::pcm16(1024, 1, [](int64_t f, int) { return static_cast<int16_t>(f + 1); });
    const QString path = files.filePath(QStringLiteral("sound.wav"));
    ASSERT_TRUE(fixtures::writeFile(path.toStdString(), fixtures::waveBytes(w)));
    {
        ScriptedDialogs none;
        s.PathFileData = path;
        ASSERT_TRUE(main_->OpenFile());
    }
    EXPECT_EQ(s.Station, QStringLiteral("Братская"));
    EXPECT_EQ(s.Agregat, 4);
    EXPECT_EQ(s.Polus, 48);
    EXPECT_EQ(s.Mode, QStringLiteral("Холостой ход"));
    EXPECT_EQ(s.Remark(3), QStringLiteral("опора 2"));
    EXPECT_EQ(s.Remark(27), QStringLiteral("после ремонта"));
    EXPECT_EQ(s.Place(5), QStringLiteral("Подпятник"));
    for (int c : {1, 2, 5, 32}) {
        EXPECT_FLOAT_EQ(s.ProbeFreq(1, c), 12.5f) << c;
        EXPECT_FLOAT_EQ(s.Filter(1, c), 40.0f) << c;
        // A WAVE file says nothing of probe frequencies or filters: the user's tables stay whole.
        EXPECT_FLOAT_EQ(s.ProbeFreq(6, c), 3.0f) << c;
        EXPECT_FLOAT_EQ(s.Filter(4, c), 2.0f) << c;
    }
    EXPECT_EQ(stored("Config", "Station"), QStringLiteral("Братская"));
    EXPECT_EQ(stored("Config", "Polus"), QStringLiteral("48"));

    // 1024 frames become 2048 samples of channel 1; nothing of the 8192 before is left anywhere.
    ASSERT_EQ(s.SignalDataN, 2048);
    EXPECT_EQ(s.ChannelOn(5), 0);
    EXPECT_EQ(s.SignalData(1, 1), 1);
    EXPECT_EQ(s.SignalData(1, 2048), 1024);
    int old = 0;
    for (int k = 1; k <= 8192; ++k)
        for (int c : {1, 5})
            old += s.SignalData(c, k) == -777;
    EXPECT_EQ(old, 0);
    EXPECT_EQ(s.SignalData(1, 2049), 0);
    EXPECT_EQ(s.SignalData(5, 1), 0);
}

TEST_F(FileCommandsTest, AFileOpenedFromDiskCountsAsSaved)
{
    frmMain &m = *main_;
    commands::overrideReader(QStringLiteral("vnx"), [] { return true; });
    const QString first = put("first.vnx", "x"), second = put("second.vnx", "x");
    // A live measurement has run: its samples are not saved.
    modValue.DataSaved = false;
    modValue.ReminderFileSave = true;
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
        boxes.expectFile(first);
        m.runCommand("mnuFileOpen");
        EXPECT_TRUE(boxes.allUsed());
    }
    EXPECT_TRUE(modValue.DataSaved);
    {
        ScriptedDialogs boxes; // no question this time
        boxes.expectFile(second);
        m.runCommand("mnuFileOpen");
        EXPECT_TRUE(boxes.allUsed());
    }
    EXPECT_EQ(modValue.PathFileData, second);

    // A file that cannot be read leaves the samples of the live run unsaved.
    modValue.DataSaved = false;
    commands::overrideReader(QStringLiteral("vnx"), [] { return false; });
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
        boxes.expectFile(first);
        m.runCommand("mnuFileOpen");
    }
    EXPECT_FALSE(modValue.DataSaved);
}

namespace {
QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}
int16_t waveSample(int64_t frame, int channel)
{
    return static_cast<int16_t>((frame * 37 + channel * 1000) % 20000 - 10000);
}
} // namespace

// A WAVE file carries no channel table: opened, it is shown through the table made up for it
// (voltage channels, factor 1), while the settings store keeps the user's table and measurement
// values, whatever else is stored meanwhile; another WAVE file after it holds the same user's
// set-up; an own data file's table is its measurement's own and becomes the stored one.
TEST_F(FileCommandsTest, AWaveFileLeavesTheUsersChannelTable)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    // The user's set-up: 8 calibrated runout channels, differential inputs, 5000 Hz.
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c <= 8 ? 1 : 0;
        s.ChannelType(c) = 0;
        s.Ku(c) = 7.5f + c;
        s.Place(c) = QStringLiteral("ВБ");
        s.Direct(c) = QStringLiteral("+X");
        s.SensorName(c) = QStringLiteral("Д-%1").arg(c);
        s.ChannelVolume(c) = 2;
        s.KS(c) = 120;
    }
    s.ChannelDifferential = 1;
    s.ChannelOnCount = 8;
    s.SignalDataN = 32768;
    s.FreqDesc = s.FreqDescR = 5000;
    s.FreqADC = 64000;
    s.SolidFileName = QStringLiteral("Агрегат3");
    s.InputMode = 3;
    s.SynchroAdChannel = 5;
    s.ViewStyle = 3;
    s.ProbeFreq(7, 3) = 12.5f;
    s.Filter(4, 3) = 30.0f;
    applyValuesInForce();
    SaveConfig();
    const auto userTableStored = [](const char *when) {
        // A value at its default (channel 8 on, 32768 rows) may be stored or not: the load reads it.
        EXPECT_EQ(stored("Channel", "Channel8", "1"), "1") << when;
        EXPECT_EQ(stored("Channel", "Type3"), "0") << when;
        EXPECT_EQ(stored("Channel", "Ku3"), "10,5") << when;
        EXPECT_EQ(stored("Channel", "Place3"), "ВБ") << when;
        EXPECT_EQ(stored("Channel", "Direct3"), "+X") << when;
        EXPECT_EQ(stored("Channel", "SensorName3"), "Д-3") << when;
        EXPECT_EQ(stored("Channel", "Volume3"), "2") << when;
        EXPECT_EQ(stored("Channel", "KS3"), "120") << when;
        EXPECT_EQ(stored("Channel", "ChannelDifferential"), "1") << when;
        EXPECT_EQ(stored("Config", "SignalDataN", "32768"), "32768") << when;
        EXPECT_EQ(stored("Config", "FreqDesc"), "5000") << when;
        EXPECT_EQ(stored("Config", "FreqDescR"), "5000") << when;
        EXPECT_EQ(stored("Config", "FreqADC"), "64000") << when;
        EXPECT_EQ(stored("Config", "ViewStyle"), "3") << when;
        EXPECT_EQ(stored("Synchro", "InputMode"), "3") << when;
        EXPECT_EQ(stored("ProbeFreq", "ProbeFreq7N3"), "12,5") << when;
        EXPECT_EQ(stored("Filter", "Filter4N3"), "30") << when;
    };
    userTableStored("before");

    fixtures::WaveFile stereo;
    stereo.channels = 2;
    stereo.rate = 44100;
    stereo.data = fixtures::pcm16(44100, 2, &waveSample);
    const QString wave = put("sound.wav", bytesOf(fixtures::waveBytes(stereo)));
    s.PathFileData = wave;
    ASSERT_TRUE(m.OpenFile());
    // Shown through its own table.
    EXPECT_EQ(s.ChannelOnCount, 2);
    EXPECT_EQ(s.ChannelType(1), 5);
    EXPECT_FLOAT_EQ(s.Ku(2), 1.0f);
    EXPECT_EQ(s.ChannelOn(3), 0);
    EXPECT_EQ(s.SignalDataN, 65536);
    EXPECT_EQ(s.SignalData(2, 1), waveSample(0, 1)) << "the file's second channel";
    ASSERT_TRUE(s.UserSetupHeld);
    EXPECT_EQ(setupChannelsOn(s), 8);
    // The recording settings stay the user's.
    EXPECT_EQ(s.FreqDescR, 5000);
    EXPECT_EQ(s.FreqADC, 64000);
    EXPECT_EQ(s.SolidFileName, QStringLiteral("Агрегат3"));
    EXPECT_EQ(s.InputMode, 3);
    EXPECT_FLOAT_EQ(s.ProbeFreq(7, 3), 12.5f) << "nor the probe and filter tables";
    EXPECT_FLOAT_EQ(s.Filter(4, 3), 30.0f);
    // The store keeps the user's set-up, and names the WAVE file as the last one opened.
    userTableStored("a WAVE file opened");
    EXPECT_EQ(stored("Config", "PathFileData"), wave);

    // Anything stored while it is shown stores the user's table, not the WAVE file's.
    s.Station = QStringLiteral("Станция");
    SaveConfig();
    userTableStored("stored while shown");
    EXPECT_EQ(stored("Config", "Station"), QStringLiteral("Станция"));
    EXPECT_EQ(s.ChannelOnCount, 2) << "the record shown keeps its own table";
    // The channel shown is the WAVE file's choice: the user's stays stored.
    const QString active2 = stored("Channel", "Active2"), first = stored("Config", "FirstChannelActive");
    m.SelectActiveChannel(2);
    EXPECT_EQ(s.FirstChannelActive, 2);
    EXPECT_EQ(stored("Channel", "Active2"), active2);
    EXPECT_EQ(stored("Config", "FirstChannelActive"), first);

    // Another WAVE file after it: the same user's set-up is held.
    fixtures::WaveFile mono;
    mono.data = fixtures::pcm16(1000, 1, &waveSample);
    s.PathFileData = put("mono.wav", bytesOf(fixtures::waveBytes(mono)));
    ASSERT_TRUE(m.OpenFile());
    EXPECT_EQ(s.ChannelOnCount, 1);
    ASSERT_TRUE(s.UserSetupHeld);
    EXPECT_FLOAT_EQ(s.UserSetupHeld->Ku(3), 10.5f);
    EXPECT_EQ(s.UserSetupHeld->SensorName(8), QStringLiteral("Д-8"));
    userTableStored("a second WAVE file");

    // A refused WAVE file changes nothing.
    fixtures::WaveFile bad = mono;
    bad.bits = 24;
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("24-битного"));
        s.PathFileData = put("bad.wav", bytesOf(fixtures::waveBytes(bad)));
        EXPECT_FALSE(m.OpenFile());
    }
    EXPECT_EQ(s.ChannelOnCount, 1);
    EXPECT_TRUE(s.UserSetupHeld);
    userTableStored("a refused WAVE file");

    // An own data file: its table is its measurement's, and the stored one.
    fixtures::VnxFile own = fixtures::sample(12, 3, 64);
    s.PathFileData = put("own.vnx", bytesOf(fixtures::fileBytes(own)));
    ASSERT_TRUE(m.OpenFile());
    EXPECT_FALSE(s.UserSetupHeld);
    EXPECT_EQ(s.ChannelOnCount, 3);
    EXPECT_EQ(stored("Channel", "Channel4"), "0");
    EXPECT_EQ(stored("Channel", "Ku1"), settingsText::singleText(s.Ku(1)));
}
