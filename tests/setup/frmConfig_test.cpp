// Named configurations: the name check and the list as plain values; the dialog's Save, Open,
// Delete and Rename over a temporary store and a temporary Configs folder.
#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmConfig.h"
#include "shell/commandTable.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/FileBytes.h"
#include "tests/datafiles/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

QString stored(const char *section, const char *key)
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), QString::fromLatin1(key),
                                QStringLiteral("<none>"));
}
// Writes to the store alone. The measurement state keeps its old value until a reload reads the
// store, and the tests below rely on that difference.
void store(const char *section, const char *key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), QString::fromLatin1(key), text);
}
} // namespace

TEST(ConfigValues, Names)
{
    // Refused are the empty name, the two directory names, both kinds of slash and the wildcards.
    // Dots are refused only as the whole name or beside a slash: "...x" and "a.b" pass.
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "*", "x?", "../x"})
        EXPECT_FALSE(configs::nameAllowed(QString::fromLatin1(bad))) << bad;
    // Character 9 is a tab: a control character inside an otherwise good name is enough to refuse
    // it.
    EXPECT_FALSE(configs::nameAllowed(QStringLiteral("a") + QChar(9) + QStringLiteral("b")));
    for (const char *good : {"Станция 1", "a.b", "...x", "x (2)"})
        EXPECT_TRUE(configs::nameAllowed(QString::fromUtf8(good))) << good;
}

// Gives each test its own store, folder and scripted answers. TearDown runs before these members
// are destroyed, so the window is gone before the store and the folder it works on.
class ConfigWindow : public ::testing::Test {
protected:
    TempSettingsStore tempStore;
    QTemporaryDir root;
    ScriptedDialogs boxes;
    // reloads counts calls of the callback given to the window, recounts those of the overridden
    // RecountAll. Together they show whether an opened configuration took effect.
    int reloads = 0, recounts = 0;
    QString folder;

    void SetUp() override
    {
        resetMeasurementState();
        // Only the path is set here. The folder itself does not exist yet, so tests that write
        // files before opening the window must create it.
        folder = root.filePath(QStringLiteral("Configs"));
        configs::setFolder(folder);
        // The lambda holds this, so the override must not outlive the fixture; TearDown clears it.
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
    }
    void TearDown() override
    {
        // The window goes first, and its posted deletion is delivered at once. Only then are the
        // global folder and the command overrides put back.
        frmConfig::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        configs::setFolder(QString());
        commands::clearOverrides();
    }
    // Shows the dialog with a reload that carries over a single value, Ku1. The stored text may
    // have a decimal comma, which toFloat() does not accept, so "2,5" becomes "2.5" before it is
    // converted.
    frmConfig *open()
    {
        // The reload reads the restored store back into the state, as the main window's does.
        return frmConfig::Show(nullptr, {[this] {
                                   ++reloads;
                                   modValue.Ku(1) = settings::GetSetting(kSettingsApp, QStringLiteral("Channel"),
                                                                         QStringLiteral("Ku1"))
                                                        .replace(QLatin1Char(','), QLatin1Char('.'))
                                                        .toFloat();
                               }});
    }
    // Makes the named entry current, as a user's click would. A missing or doubled name fails the
    // check, but ASSERT leaves only this helper, so the calling test goes on.
    static void select(frmConfig *w, const QString &name)
    {
        const auto items = w->lstConfig->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        w->lstConfig->setCurrentItem(items.first());
    }
};

TEST_F(ConfigWindow, MissingFolderIsCreatedAndTheListIsEmpty)
{
    frmConfig *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Конфигурации"));
    // Opening the window has created the folder.
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(w->lstConfig->count(), 0);
    // With an empty list there is nothing to open, delete or rename, while Save stays available to
    // make the first entry.
    EXPECT_FALSE(w->cmdOpen->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    EXPECT_FALSE(w->cmdRename->isEnabled());
    EXPECT_TRUE(w->cmdSave->isEnabled());

    // Only regular files, sorted.
    writeFile(folder + QStringLiteral("/b"), "[Config]\nx=1\n");
    writeFile(folder + QStringLiteral("/A"), "[Config]\nx=1\n");
    QDir(folder).mkdir(QStringLiteral("sub"));
    QFile::link(folder + QStringLiteral("/b"), folder + QStringLiteral("/link"));
    // Files written after opening appear only once ConfigData reads the folder again. Of the four
    // entries the directory and the link are left out.
    w->ConfigData();
    ASSERT_EQ(w->lstConfig->count(), 2);
    EXPECT_EQ(w->lstConfig->item(0)->text(), QStringLiteral("A"));
    EXPECT_EQ(w->lstConfig->item(1)->text(), QStringLiteral("b"));
    EXPECT_EQ(w->lstConfig->currentItem(), nullptr);
    // Open is enabled by the list having entries: nothing is selected at this point.
    EXPECT_TRUE(w->cmdOpen->isEnabled());
}

TEST_F(ConfigWindow, SaveChangeOpenBringsTheSettingsBack)
{
    // Two values from different sections, so that the check covers more than one part of the
    // store.
    store("Channel", "Ku1", QStringLiteral("2,5"));
    store("Color", "ColorGrid", QStringLiteral("255"));
    frmConfig *w = open();
    boxes.expectInput(QStringLiteral("Введите название сохраняемой конфигурации:"), QStringLiteral("Блок 1"));
    w->cmdSave_Click();
    ASSERT_EQ(w->lstConfig->count(), 1);
    EXPECT_TRUE(w->cmdOpen->isEnabled());

    store("Channel", "Ku1", QStringLiteral("7"));
    store("Color", "ColorGrid", QStringLiteral("65280"));
    // The state gets the changed value too, so 2.5 below can come only from the reload after the
    // store was replaced.
    modValue.Ku(1) = 7;
    select(w, QStringLiteral("Блок 1"));
    w->cmdOpen_Click();
    EXPECT_EQ(stored("Channel", "Ku1"), QStringLiteral("2,5"));
    EXPECT_EQ(stored("Color", "ColorGrid"), QStringLiteral("255"));
    EXPECT_FLOAT_EQ(modValue.Ku(1), 2.5f);
    // One opening means exactly one reload and one recount.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(frmConfig::instance(), w) << "the dialog stays open";

    // Saving under the taken name asks; Cancel keeps the old file.
    const QByteArray before = readFile(folder + QStringLiteral("/Блок 1"));
    // The store now differs from the saved file. Had Cancel replaced the file, its bytes would no
    // longer equal those taken before.
    store("Channel", "Ku1", QStringLiteral("9"));
    boxes.expectInput(QString(), QStringLiteral("Блок 1"));
    // Answers are queued in the order the dialogs come up: first the name, then the question about
    // replacing.
    boxes.expectMessage(QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"), dialogs::vbCancel);
    w->cmdSave_Click();
    EXPECT_EQ(readFile(folder + QStringLiteral("/Блок 1")), before);
    boxes.expectInput(QString(), QStringLiteral("Блок 1"));
    boxes.expectMessage(QStringLiteral("заменить её?"), dialogs::vbOK);
    w->cmdSave_Click();
    // After OK the same name holds the current store, with Ku1 at 9.
    EXPECT_TRUE(readFile(folder + QStringLiteral("/Блок 1")).contains("Ku1=9"));
}

namespace {
// The settings load of the main window, without its menus and bars.
class PlainLoadSeam final : public ConfigLoadSeam {
public:
    void setMenuChecked(const QString &, bool) override {}
    // The stand-alone load has no menu to ask, so every item reports unchecked, and the setters
    // around it do nothing.
    bool isMenuChecked(const QString &) const override { return false; }
    void setMenuEnabled(const QString &, bool) override {}
    void checkMenuItem(const QString &, int) override {}
    void setToolbarMainVisible(bool) override {}
    void setToolbarChannelsVisible(bool) override {}
    void setStatusBarVisible(bool) override {}
    void showFilesView() override {}
    void SpectrViewTypeChange(int16_t) override {}
    void SpectrumViewTypeChange(int16_t) override {}
    void mnuViewImposition_Click() override {}
};

// The set-up of `channels` channels on at `rate` Hz, `rows` rows, in the state and stored.
void setUp(int channels, int32_t rate, int32_t rows)
{
    MeasurementState &s = modValue;
    // All 32 channels are written, not only those switched on. Otherwise a set-up of 8 channels
    // following one of 32 would leave channels 9 to 32 on.
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c <= channels ? 1 : 0;
        s.ChannelType(c) = c == 1 ? 3 : 0;
        s.Ku(c) = 8;
        s.ChannelLineWidthSignal(c) = s.ChannelLineWidthSpectr(c) = 1;
        // The seven probe frequencies of each channel get -1, which opening accepts; a value of -3
        // is refused in a later test.
        for (int k = 1; k <= 7; ++k)
            s.ProbeFreq(k, c) = -1;
    }
    // The rest as the program's dialogs set them.
    s.Polus = 72;
    s.FreqSety = 50;
    s.FreqRotorN = 83.3;
    s.FreqOneGarmonic = 1.38;
    s.NumberRotorRecord = 17;
    s.TimeRefresh = 0.25f;
    // These values also have to pass the check made on opening, which refuses, for example, a zero
    // Polus or FreqADC.
    s.FreqADC = 32000;
    s.FirstChannelActive = 1;
    s.SynchroAdChannel = 32;
    s.ChannelOnCount = channels;
    s.SignalDataN = rows;
    s.FreqDesc = s.FreqDescR = rate;
    // Comes last, because it writes the filled state to the store, and the store is what the
    // dialog saves to a file.
    SaveConfig();
}
} // namespace

// A configuration opened over a record reloads every setting (rates, row count, channel table):
// the samples in memory go with the settings they were read through, asked first when they are not
// saved. No keeps the samples, the settings in force and the stored ones.
TEST_F(ConfigWindow, OpenedOverARecordTheRecordGoesWithItsSettings)
{
    // The window's callback holds the seam by reference, so it has to be alive at each opening in
    // this test.
    PlainLoadSeam seam;
    // Unlike the fixture's open(), this reload runs the full settings load, so rates, rows and
    // channels change along with the factors.
    const auto openWithLoad = [&seam, this] {
        return frmConfig::Show(nullptr, {[&seam, this] {
                                   ++reloads;
                                   LoadConfigReg(seam);
                               }});
    };
    // The configuration: 32 channels at 1 kHz, 32768 rows.
    setUp(32, 1000, 32768);
    // Written after setUp has saved, so the configuration file carries a spacing of 0,5. The check
    // further down shows that it is computed anew and not taken from the file.
    store("Config", "StepDesc", QStringLiteral("0,5"));
    frmConfig *w = openWithLoad();
    boxes.expectInput(QString(), QStringLiteral("32 канала"));
    w->cmdSave_Click();
    ASSERT_EQ(w->lstConfig->count(), 1);

    enum class Record { Unsaved, UnsavedNo, ContinuousPage, Saved };
    // Each round builds the 8-channel record afresh, so what the round before left behind, refused
    // or opened, does not matter.
    for (Record kind : {Record::UnsavedNo, Record::Unsaved, Record::ContinuousPage, Record::Saved}) {
        // The record: 8 channels at 100 kHz, its marks and speed found, a file behind it or none.
        MeasurementState &s = modValue;
        // This also stores the 8-channel set-up, so the refused round can check that the store was
        // left alone.
        setUp(8, 100000, 65536);
        s.ReminderFileSave = true;
        s.RecordEmpty = false;
        // Only the two unsaved kinds leave this false, and only for them is a question expected. A
        // page of a continuous record counts as saved.
        s.DataSaved = kind == Record::Saved || kind == Record::ContinuousPage;
        s.SolidRecordLoaded = kind == Record::ContinuousPage;
        // The page starts at frame 196608, at 100000 Hz nearly two seconds into the recording. The
        // opened configuration must drop this offset for the time axis to start at 0.
        s.PageFirstFrame = kind == Record::ContinuousPage ? 3 * 65536 : 0;
        // 8 channels at 100000 Hz make 800000. It is set after setUp has saved, so the store still
        // holds the 32000 written there.
        s.FreqADC = 800000;
        s.PathFileData = s.DataFileInMemory = kind == Record::Unsaved || kind == Record::UnsavedNo ? QString()
                                                                                                    : QStringLiteral("/d/r.vnx");
        // Samples run from 100 to 849 and are never 0, so a single one left over is noticed by the
        // search for zeros below.
        for (int r = 1; r <= 65536; ++r)
            for (int c = 1; c <= 8; ++c)
                s.SignalData(c, r) = static_cast<int16_t>(c * 100 + r % 50);
        s.MarkCount = 40;
        s.RotorSpeedText = QStringLiteral("83,33 об/мин (100%) ");
        s.SignalBegin = 1000;
        s.SignalEnd = 9000;
        // The serial is raised for the new record and kept, to tell later whether the record was
        // exchanged.
        const uint32_t serial = ++s.RecordSerial;
        // Both counters start again, so the checks below concern this round alone.
        reloads = recounts = 0;

        select(w, QStringLiteral("32 канала"));
        if (kind == Record::Unsaved || kind == Record::UnsavedNo)
            boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"),
                                kind == Record::UnsavedNo ? dialogs::vbNo : dialogs::vbYes);
        w->cmdOpen_Click();
        // For the unsaved kinds this proves that the question was really asked. The results below
        // would mean little without it.
        ASSERT_TRUE(boxes.allUsed());

        if (kind == Record::UnsavedNo) {
            // Everything as it was, the stored settings included.
            EXPECT_EQ(reloads, 0);
            EXPECT_EQ(recounts, 0);
            // The last sample of the last channel: 65536 % 50 is 36, so it must still be 836.
            EXPECT_EQ(s.SignalData(8, 65536), 8 * 100 + 65536 % 50);
            EXPECT_EQ(s.SignalDataN, 65536);
            EXPECT_EQ(s.FreqDesc, 100000);
            EXPECT_EQ(s.ChannelOnCount, 8);
            EXPECT_EQ(s.MarkCount, 40);
            EXPECT_EQ(s.RecordSerial, serial);
            // Channel 9 tells the two set-ups apart: off with 8 channels, on with 32.
            EXPECT_EQ(stored("Channel", "Channel9"), QStringLiteral("0"));
            EXPECT_EQ(stored("Config", "FreqDesc"), QStringLiteral("100000"));
            continue;
        }
        // The configuration in force and stored; an empty record of its rows, rate and table.
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(recounts, 1);
        EXPECT_EQ(stored("Channel", "Channel9"), QStringLiteral("1"));
        EXPECT_EQ(s.SignalDataN, 32768);
        EXPECT_EQ(s.FreqDesc, 1000);
        EXPECT_EQ(s.FreqDescR, 1000);
        EXPECT_EQ(s.ChannelOnCount, 32);
        // The selection 1000 to 9000 belonged to the old record. It now spans all 32768 rows of
        // the new one.
        EXPECT_EQ(s.SignalBegin, 1);
        EXPECT_EQ(s.SignalEnd, 32768);
        double step = 0;
        int32_t lines = 0;
        // The expected spacing is computed by the library from the new rate and row count. The
        // zero result is asserted first, since step is used only after a successful call.
        ASSERT_EQ(dll::AccountSpectrLines(1000, 32768, 1048576, s.BlockSizeFFT, &step, &lines), 0);
        EXPECT_DOUBLE_EQ(s.StepDesc, step) << "the spacing of these rows at this rate, not the one stored";
        // Nothing of the record before is read through them.
        bool zero = true;
        // The search covers the old record's 65536 rows, not just the 32768 now in force, so
        // samples left beyond the new end are found too. It stops after the first row with a
        // non-zero value.
        for (int r = 1; r <= 65536 && zero; ++r)
            for (int c = 1; c <= 32; ++c)
                zero = zero && s.SignalData(c, r) == 0;
        EXPECT_TRUE(zero) << "no sample of the 8-channel record is left";
        EXPECT_NE(s.RecordSerial, serial) << "another record for every view";
        EXPECT_FALSE(s.SolidRecordLoaded);
        EXPECT_EQ(secondsBeforeFirstRow(s), 0.0) << "the time axis starts at 0";
        EXPECT_EQ(s.MarkCount, 0);
        EXPECT_TRUE(s.RotorSpeedText.isEmpty());
        EXPECT_TRUE(s.PathFileData.isEmpty());
        EXPECT_TRUE(s.DataFileInMemory.isEmpty());
        EXPECT_FALSE(unsavedDataAtRisk(s)) << "the empty record holds nothing to lose";
        // The configuration opened again asks nothing.
        w->cmdOpen_Click();
        EXPECT_TRUE(boxes.allUsed());
    }
}

TEST_F(ConfigWindow, WhatIsNoConfigurationIsRefused)
{
    // The window is not open yet, so the folder has to be made before files can be put into it.
    QDir().mkpath(folder);
    store("Channel", "Ku1", QStringLiteral("3"));
    writeFile(folder + QStringLiteral("/empty"), QByteArray());
    // The length 25 is two control bytes and 23 characters of text, without the literal's
    // terminator.
    writeFile(folder + QStringLiteral("/junk"), QByteArray("\x01\x02garbage without any key", 25));
    frmConfig *w = open();
    for (const char *name : {"empty", "junk"}) {
        select(w, QString::fromLatin1(name));
        boxes.expectMessage(QStringLiteral("Файл не является сохраненной конфигурацией"));
        w->cmdOpen_Click();
        // The stored factor is compared after each refusal, so a failure names the file that got
        // through.
        EXPECT_EQ(stored("Channel", "Ku1"), QStringLiteral("3")) << name;
    }
    EXPECT_EQ(reloads, 0);

    // A name that would leave the folder is refused before anything is written.
    boxes.expectInput(QString(), QStringLiteral("../x"));
    boxes.expectMessage(QStringLiteral("Недопустимое название конфигурации"));
    w->cmdSave_Click();
    // "../x" seen from the folder would be this path beside it, so nothing may have appeared
    // there.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("x"))));
    EXPECT_EQ(w->lstConfig->count(), 2);
}

// Random bytes, another program's settings or a data file dropped into the folder: refused with the
// message before anything is replaced, the store stays byte for byte and nothing is reloaded. A
// configuration saved before Save marked its files (a store with the key every run writes) opens.
TEST_F(ConfigWindow, OnlyASavedConfigurationReplacesTheSettings)
{
    QDir().mkpath(folder);
    store("Config", "GoodRun", QStringLiteral("1"));
    store("Config", "Station", QStringLiteral("Саяно-Шушенская"));
    store("Channel", "Ku1", QStringLiteral("3"));
    modValue.Ku(1) = 3;
    const QString storeFile = settings::applicationFile(kSettingsApp);
    const QByteArray storeBefore = readFile(storeFile);
    // An empty result would make the later comparisons meaningless: the settings must already be
    // in the file on disk.
    ASSERT_FALSE(storeBefore.isEmpty());

    // With the fixed seed the engine gives the same sequence on every run, so the noise and the
    // condition asserted on it do not vary.
    std::mt19937 generator(41);
    QByteArray noise(4096, '\0');
    for (char &b : noise)
        b = static_cast<char>(generator() & 0xFF);
    ASSERT_TRUE(noise.contains('=') && noise.contains('\n')); // the INI reader finds keys in it
    const std::vector<uint8_t> data = fixtures::fileBytes(fixtures::sample(12));
    // Each file resembles a configuration in some way. "other program" has a Station key in a
    // foreign section, and "text" has GoodRun and Channel1 outside any section, so key names alone
    // are not enough.
    const struct {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"noise", noise},
        {"other program", "[General]\nlanguage=de\n\n[Window]\nwidth=800\nStation=x\n"},
        {"data file", QByteArray(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()))},
        {"text", "Channel1=1\nэто не конфигурация\nGoodRun=1\n"},
    };
    for (const auto &r : refused)
        writeFile(folder + QLatin1Char('/') + QLatin1String(r.name), r.bytes);
    frmConfig *w = open();
    qsizetype shown = 0;
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(r.name);
        select(w, QLatin1String(r.name));
        boxes.expectMessage(QStringLiteral("Файл не является сохраненной конфигурацией:\n") + path);
        w->cmdOpen_Click();
        // Exactly one message for each refused file: the count runs from 1 to 4 and is used again
        // below to show that no further one came.
        ASSERT_EQ(boxes.messages().size(), ++shown);
        EXPECT_EQ(boxes.messages().back().title, QStringLiteral("Конфигурации"));
        EXPECT_EQ(boxes.messages().back().style, dialogs::vbCritical);
        // The raw file is compared, so even a rewrite with equal values but another layout would
        // be noticed.
        EXPECT_EQ(readFile(storeFile), storeBefore);
        EXPECT_EQ(stored("Config", "Station"), QStringLiteral("Саяно-Шушенская"));
        EXPECT_FLOAT_EQ(modValue.Ku(1), 3.0f);
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(recounts, 0);

    // Saved before the mark: the store as it was then.
    writeFile(folder + QStringLiteral("/earlier"),
              QStringLiteral("[Channel]\nKu1=\"2,5\"\n\n[Config]\nGoodRun=1\nStation=ГЭС\n").toUtf8());
    // The file was written while the window was open, so the list has to be read again before it
    // can be selected.
    w->ConfigData();
    select(w, QStringLiteral("earlier"));
    w->cmdOpen_Click();
    EXPECT_EQ(reloads, 1);
    // The file has the value in quotes and with a comma. It must arrive as the number 2.5, without
    // the quotes.
    EXPECT_FLOAT_EQ(modValue.Ku(1), 2.5f);
    EXPECT_EQ(stored("Config", "Station"), QStringLiteral("ГЭС"));
    EXPECT_EQ(boxes.messages().size(), shown);

    // Saved now: the file carries the mark, and opens.
    boxes.expectInput(QString(), QStringLiteral("marked"));
    // The store now holds the contents of "earlier", so this file is saved with the factor 2,5.
    // Save also renews the list, as the entry is selected below without another ConfigData.
    w->cmdSave_Click();
    EXPECT_TRUE(readFile(folder + QStringLiteral("/marked")).contains("ConfigurationFile=Varnetrix"));
    EXPECT_TRUE(modReg::isConfigurationFile(folder + QStringLiteral("/marked")));
    // With 9 in the store the reload would read 9 unless the opening replaced it. The 2.5 below
    // therefore comes from the marked file.
    store("Channel", "Ku1", QStringLiteral("9"));
    select(w, QStringLiteral("marked"));
    w->cmdOpen_Click();
    EXPECT_EQ(reloads, 2);
    EXPECT_FLOAT_EQ(modValue.Ku(1), 2.5f);
}

// A configuration with the mark whose values no dialog sets is refused whole, the message naming
// the value; the settings in use stay byte for byte and nothing is reloaded. Beside it, one whose
// channel that is off keeps the factor 0 (as an opened file leaves it) opens.
TEST_F(ConfigWindow, AbsurdValuesRefuseTheConfiguration)
{
    QDir().mkpath(folder);
    store("Config", "GoodRun", QStringLiteral("1"));
    store("Channel", "Ku1", QStringLiteral("3"));
    modValue.Ku(1) = 3;
    const QString storeFile = settings::applicationFile(kSettingsApp);
    const QByteArray storeBefore = readFile(storeFile);
    // Thirteen rows with one bad value each: zeros and negatives where they make no sense, numbers
    // beyond their range, and a word where a number belongs.
    const struct {
        const char *section, *key, *text;
    } absurd[] = {
        {"Config", "Polus", "0"},           {"Config", "SignalDataN", "-5"},      {"Config", "FreqDesc", "0"},
        {"Channel", "Type1", "77"},         {"Channel", "Volume2", "99"},         {"Channel", "Ku3", "0"},
        {"Config", "FirstChannelActive", "999"}, {"Config", "FreqADC", "0"},      {"Synchro", "SynchroAdChannel", "40"},
        {"FormaRotor", "SpicaN", "0"},      {"ProbeFreq", "ProbeFreq1N4", "-3"}, {"Config", "Polus", "много"},
        {"config", "polus", "-1"}, // sections and keys without regard to case, as the store reads them
    };
    frmConfig *w = open();
    qsizetype shown = 0;
    for (const auto &a : absurd) {
        // Key and value together make a different file name for every row, for example "Polus 0"
        // and "Polus много", so select() finds just one entry.
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(a.key), QString::fromUtf8(a.text));
        SCOPED_TRACE(name.toStdString());
        // The good Station stands before the bad value, so a restore that stopped halfway would
        // show in the store. For the Config rows the section occurs twice, and the value in its
        // second part must be checked as well.
        writeFile(folder + QLatin1Char('/') + name,
                  (QStringLiteral("[Config]\nConfigurationFile=Varnetrix\nStation=ГЭС\n\n[") + QLatin1String(a.section) +
                   QStringLiteral("]\n") + QLatin1String(a.key) + QLatin1Char('=') + QString::fromUtf8(a.text) +
                   QLatin1Char('\n'))
                      .toUtf8());
        w->ConfigData();
        select(w, name);
        // The message repeats section, key and value as the file spells them, so the last row is
        // reported in lower case.
        boxes.expectMessage(QStringLiteral("Конфигурация содержит недопустимое значение:\n[") + QLatin1String(a.section) +
                            QStringLiteral("] ") + QLatin1String(a.key) + QStringLiteral(" = ") + QString::fromUtf8(a.text) +
                            QStringLiteral("\nКонфигурация не открыта, настройки не изменены."));
        w->cmdOpen_Click();
        ASSERT_EQ(boxes.messages().size(), ++shown);
        EXPECT_EQ(boxes.messages().back().title, QStringLiteral("Конфигурации"));
        EXPECT_EQ(readFile(storeFile), storeBefore);
        // The restore is also called without the dialog. It must refuse by itself and leave the
        // store untouched, so the protection does not depend on the window.
        EXPECT_FALSE(modReg::RestoreRegistryKey(kSettingsApp, folder + QLatin1Char('/') + name));
        EXPECT_EQ(readFile(storeFile), storeBefore);
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(recounts, 0);
    EXPECT_FLOAT_EQ(modValue.Ku(1), 3.0f);

    // Channel2=0 states that the channel is off, and that makes Ku2=0 acceptable. In the table
    // above Ku3=0 stood without such a line and was refused. Type 9 is within range, unlike 77.
    writeFile(folder + QStringLiteral("/off"),
              QStringLiteral("[Channel]\nChannel2=0\nKu2=0\nKu1=\"2,5\"\nType1=9\n\n[Config]\nConfigurationFile=Varnetrix\n")
                  .toUtf8());
    w->ConfigData();
    select(w, QStringLiteral("off"));
    w->cmdOpen_Click();
    // No message was added after the thirteen refusals, so this file opened without complaint.
    EXPECT_EQ(boxes.messages().size(), shown);
    EXPECT_EQ(reloads, 1);
    EXPECT_FLOAT_EQ(modValue.Ku(1), 2.5f);
}

TEST_F(ConfigWindow, DeleteAndRename)
{
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/first"), "[Config]\nx=1\n");
    writeFile(folder + QStringLiteral("/second"), "[Config]\nx=2\n");
    frmConfig *w = open();
    // Nothing selected: Delete names the first entry.
    boxes.expectMessage(QStringLiteral("Удалить конфигурацию: first"), dialogs::vbCancel);
    w->cmdDelete_Click();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/first")));
    boxes.expectMessage(QStringLiteral("Удалить конфигурацию: first"), dialogs::vbOK);
    w->cmdDelete_Click();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/first")));
    // Delete renews the list itself, and one of the two entries remains.
    ASSERT_EQ(w->lstConfig->count(), 1);

    // Rename without a selection does nothing; to the same or an empty name neither.
    w->cmdRename_Click();
    select(w, QStringLiteral("second"));
    // The name typed is the entry's own. No question about replacing is queued, since the file
    // must not be treated as a clash with itself.
    boxes.expectInput(QStringLiteral("Введите новое название конфигурации:"), QStringLiteral("second"));
    w->cmdRename_Click();
    select(w, QStringLiteral("second"));
    // Without a value the input box counts as cancelled, and the file keeps its name.
    boxes.expectInput(QString(), std::nullopt);
    w->cmdRename_Click();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/second")));

    select(w, QStringLiteral("second"));
    boxes.expectInput(QString(), QStringLiteral("third"));
    w->cmdRename_Click();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/second")));
    // The content moves along unchanged: x=2 came from "second".
    EXPECT_EQ(readFile(folder + QStringLiteral("/third")), QByteArray("[Config]\nx=2\n"));
    ASSERT_EQ(w->lstConfig->count(), 1);
    EXPECT_EQ(w->lstConfig->item(0)->text(), QStringLiteral("third"));

    // Onto a taken name: asked first.
    writeFile(folder + QStringLiteral("/fourth"), "[Config]\nx=4\n");
    // "fourth" was written behind the window's back, so the list is read again before the next
    // rename.
    w->ConfigData();
    select(w, QStringLiteral("third"));
    boxes.expectInput(QString(), QStringLiteral("fourth"));
    boxes.expectMessage(QStringLiteral("заменить её?"), dialogs::vbCancel);
    w->cmdRename_Click();
    // After Cancel both files are still there, the target with its own content and the source
    // under its old name.
    EXPECT_EQ(readFile(folder + QStringLiteral("/fourth")), QByteArray("[Config]\nx=4\n"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/third")));
}
