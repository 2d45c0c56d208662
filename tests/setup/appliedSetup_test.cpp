// One set-up in use: what the recording setup shows, what a measurement uses and what the settings
// store holds agree, driven as a user drives the program (the recording setup edited, a measurement
// started and stopped, Cancel; records made, files of every kind opened in turn, then a start) on
// simulated units set unlike the program's defaults. What a measurement used is read from what it
// left: the values in force while it runs and the header of the file it wrote.
#include "core/modConfig.h"
#include "core/modValue.h"
#include "datafiles/header.h"
#include "platform/settings/settings.h"
#include "setup/acquisitionSetup.h"
#include "setup/frmConfig.h"
#include "setup/frmSetupRec.h"
#include "shell/frmMain.h"
#include "tests/datafiles/fixtures.h"
#include "tests/library/device_sim.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A machine: poles on a grid of `mains` Hz turn at mains x 120 / poles rpm.
struct Unit {
    const char *name;
    int poles, mains;
    double rpm() const { return mains * 120.0 / poles; }
};
const Unit kUnits[] = {{"428.6 rpm, 14 poles", 14, 50}, {"150 rpm, 48 poles", 48, 60}, {"62.5 rpm, 96 poles", 96, 50}};

// The per-channel rate of a cycle of `rows` rows over `revolutions` revolutions of the unit, worked
// out here from the machine alone.
int32_t cycleRate(const Unit &u, int revolutions, int rows)
{
    return static_cast<int32_t>(std::nearbyint(rows / (revolutions * 60.0 / u.rpm())));
}

// The largest power of two not above the frames of a quarter-second refresh.
int32_t quarterSecondBlock(int32_t rate)
{
    int32_t b = 1;
    while (b * 2 <= rate / 4.0)
        b *= 2;
    return b;
}

vnx::HeaderRecord headerOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(vnx::headerSize(12));
    if (bytes.size() < vnx::headerSize(12))
        return {};
    return vnx::decodeHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), 12);
}

class AppliedSetupRun : public MainWindowFixture {
protected:
    QTemporaryDir root;
    QDir dir; // a folder of its own for each start
    int starts = 0;
    std::unique_ptr<TempSettingsStore> ownStore;
    std::unique_ptr<ScriptedDialogs> boxes;
    std::unique_ptr<SimulatedModule> module;

    // The program started on a unit, with `channels` inputs on: a tachometer on input 1, the
    // pole-passage coil on input 2, vibration sensors on the others.
    void start(const Unit &u, int channels)
    {
        // A store of its own: each start is a fresh home.
        ownStore.reset();
        ownStore = std::make_unique<TempSettingsStore>();
        mainwindowstate::start();
        dir = QDir(root.filePath(QString::number(++starts)));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        for (int i = 1; i <= 32; ++i) {
            store("Channel", QStringLiteral("Channel%1").arg(i), i <= channels ? "1" : "0");
            store("Channel", QStringLiteral("Type%1").arg(i), i == 1 ? "3" : i == 2 ? "4" : "1");
        }
        store("Config", "InitDirSave", dir.path());
        store("Config", "InitDirOpen", dir.path() + QLatin1Char('/'));
        module = std::make_unique<SimulatedModule>("rpm = " + std::to_string(u.rpm()) + "\npoles = "
                                                   + std::to_string(u.poles) + "\ninput1 = tacho\ninput2 = coil\n");
        boxes = std::make_unique<ScriptedDialogs>();
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        main_->mnuWindowClose_Click(); // no view to redraw on every tick
    }
    void TearDown() override
    {
        if (main_ && main_->Timer1.isActive()) {
            record()->trigger();
            waitUntil([this] { return !main_->Timer1.isActive(); });
        }
        frmSetupRec::Unload();
        frmConfig::Unload();
        configs::setFolder(QString());
        boxes.reset();
        MainWindowFixture::TearDown();
        ownStore.reset();
    }
    static void store(const char *section, const QString &key, const QString &text)
    {
        settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), key, text);
    }
    static void store(const char *section, const char *key, const QString &text)
    {
        store(section, QString::fromLatin1(key), text);
    }
    // What the store answers for a key of the set-up (a key at the program's default is not written,
    // so the default is given as the program gives it).
    static QString stored(const char *key, const QString &byDefault = QString())
    {
        return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), byDefault);
    }
    QAction *record() { return m().menuItem(QStringLiteral("mnuFileRecord")); }

    // F4.
    frmSetupRec *f4()
    {
        m().runCommand(QStringLiteral("mnuSetupRecord"));
        return frmSetupRec::instance();
    }
    // Text typed over a field's text, then Tab.
    static void type(QComboBox *field, const QString &text)
    {
        field->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    }
    static void setMachine(frmSetupRec *w, const Unit &u, int revolutions)
    {
        type(w->cmbData[0], QString::number(u.poles));
        type(w->cmbData[1], QString::number(u.mains));
        type(w->cmbData[2], QString::number(revolutions));
    }
    static void chooseRows(frmSetupRec *w, int rows)
    {
        w->cmbSignalDataN->setCurrentIndex(w->cmbSignalDataN->findText(QString::number(rows)));
        w->cmbSignalDataN_Click();
    }
    // F9, then the ticks of `ms` milliseconds (at least two).
    void measure(int ms)
    {
        record()->trigger();
        ASSERT_TRUE(m().Timer1.isActive()) << "the measurement runs";
        QElapsedTimer t;
        t.start();
        waitUntil([&] { return t.elapsed() >= ms; }, ms + 5000);
    }
    void stop()
    {
        record()->trigger();
        ASSERT_TRUE(waitUntil([this] { return !m().Timer1.isActive(); }));
    }
    void openFile(const QString &path, bool unsaved)
    {
        if (unsaved)
            boxes->expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
        boxes->expectFile(path);
        m().runCommand(QStringLiteral("mnuFileOpen"));
        ASSERT_TRUE(boxes->allUsed());
        ASSERT_EQ(modValue.DataFileInMemory, path);
    }
};

// What the recording setup shows, what the store holds and what the next measurement is made with,
// for an applied set-up `a` over `channels` channels.
void expectShownAndStored(const AcquisitionSetup &a, int channels)
{
    SCOPED_TRACE(testing::Message() << a.Polus << " poles, " << a.CycleRows << " rows, mode "
                                    << (a.SolidMode ? "continuous" : "cyclic") << ", " << a.FreqADC << " Hz");
    ASSERT_TRUE(modValue.Applied);
    const int32_t rows = a.SolidMode ? 1048576 : a.CycleRows;
    const int32_t rate = a.SolidMode ? static_cast<int32_t>(std::nearbyint(double(a.FreqADC) / channels)) : a.CycleRate;
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("Polus")),
              QString::number(a.Polus));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SignalDataN")),
              QString::number(rows));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FreqDescR")),
              QString::number(rate));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FreqDesc")),
              QString::number(rate));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SolidMode")),
              a.SolidMode ? QStringLiteral("True") : QStringLiteral("False"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FreqADC")),
              QString::number(a.FreqADC));
}

} // namespace

// With one unit's set-up applied, another unit's poles typed into the recording setup and left
// without Apply: the measurements started and stopped meanwhile run with the applied set-up, every
// derived value worked out; the edits stay in the dialog until Cancel, which leaves the applied
// set-up in the dialog, the state and the store. The same for the continuous tab's converter rate.
TEST_F(AppliedSetupRun, EditsNotAppliedNeverReachAMeasurement)
{
    for (std::size_t k = 0; k < std::size(kUnits); ++k) {
        const Unit &u = kUnits[k];
        const Unit &other = kUnits[(k + 1) % std::size(kUnits)];
        SCOPED_TRACE(u.name);
        start(u, 4);
        const MeasurementState &s = modValue;
        const int32_t rate = cycleRate(u, 17, 32768);

        frmSetupRec *w = f4();
        ASSERT_NE(w, nullptr);
        w->SSTab1->setCurrentIndex(0);
        setMachine(w, u, 17);
        w->cmdOK->click();
        ASSERT_EQ(frmSetupRec::instance(), nullptr) << "applied";

        // Another unit typed in, Tab, no Apply.
        w = f4();
        type(w->cmbData[0], QString::number(other.poles));
        type(w->cmbData[1], QString::number(other.mains));
        ASSERT_EQ(w->lblFreqDesc->text().remove(QLatin1Char(' ')), QString::number(cycleRate(other, 17, 32768)));
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            if (run == 1)
                boxes->expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
            measure(400);
            EXPECT_EQ(s.Polus, u.poles);
            EXPECT_EQ(s.FreqSety, u.mains);
            EXPECT_DOUBLE_EQ(s.FreqRotorN, u.rpm());
            EXPECT_DOUBLE_EQ(s.FreqOneGarmonic, u.rpm() / 60.0) << "the first harmonic's frequency of the unit";
            EXPECT_EQ(s.SignalDataN, 32768);
            EXPECT_NEAR(s.FreqDescR, rate, rate * 0.01) << "the module's rate, as near as it gives it";
            EXPECT_EQ(s.RefreshBlock, quarterSecondBlock(s.FreqDescR));
            EXPECT_FALSE(w->cmbData[0]->isEnabled());
            stop();
            EXPECT_EQ(w->cmbData[0]->currentText(), QString::number(other.poles)) << "the edit stays in the dialog";
        }
        // The record the last run left, saved: its header says how it was made.
        const QString saved = dir.filePath(QStringLiteral("live%1.vnx").arg(k));
        boxes->expectFile(saved);
        m().runCommand(QStringLiteral("mnuFileSave"));
        ASSERT_TRUE(boxes->allUsed());
        const vnx::HeaderRecord h = headerOf(saved);
        EXPECT_EQ(h.Polus, u.poles);
        EXPECT_EQ(h.FreqSety, u.mains);
        EXPECT_NEAR(h.FreqDesc, rate, rate * 0.01);
        EXPECT_DOUBLE_EQ(h.FreqOneGarmonic, u.rpm() / 60.0);

        w->cmdCancel->click();
        EXPECT_EQ(s.Polus, u.poles);
        EXPECT_EQ(stored("Polus"), QString::number(u.poles));
        EXPECT_EQ(stored("FreqSety", QStringLiteral("50")), QString::number(u.mains));
        EXPECT_EQ(stored("FreqDescR"), QString::number(rate));
        w = f4();
        EXPECT_EQ(w->cmbData[0]->currentText(), QString::number(u.poles)) << "F4 shows the applied set-up again";
        EXPECT_EQ(w->lblFreqDesc->text().remove(QLatin1Char(' ')), QString::number(rate));

        // The continuous tab: 32 000 Hz applied, the slider moved to 25 000 Hz and left.
        w->SSTab1->setCurrentIndex(1);
        w->sldFreq->setValue(6); // 32 000 Hz
        w->txtSolidFileName->setText(QStringLiteral("run%1").arg(k));
        w->cmdOK->click();
        ASSERT_EQ(frmSetupRec::instance(), nullptr);
        w = f4();
        EXPECT_EQ(w->SSTab1->currentIndex(), 1);
        w->sldFreq->setValue(7); // 25 000 Hz
        ASSERT_EQ(w->lblFreqADC->text(), QStringLiteral("25 000 Гц"));
        measure(300);
        EXPECT_TRUE(s.SolidRecordLoaded);
        stop();
        const vnx::HeaderRecord c = headerOf(dir.filePath(QStringLiteral("run%1.vnx").arg(k)));
        EXPECT_EQ(c.FreqADC, 32000) << "the record was made at the applied rate";
        EXPECT_EQ(c.Polus, u.poles);
        EXPECT_EQ(s.FreqADC, 32000);
        w->cmdCancel->click();
        EXPECT_EQ(stored("FreqADC", QStringLiteral("32000")), QStringLiteral("32000"));
        EXPECT_EQ(stored("SolidMode"), QStringLiteral("True"));
        w = f4();
        EXPECT_EQ(w->lblFreqADC->text(), QStringLiteral("32 000 Гц"));
        w->cmdCancel->click();
        ASSERT_TRUE(boxes->allUsed());
        TearDown();
    }
}

// Records of both kinds made, then a continuous record, a cyclic record, a WAVE file and a named
// configuration opened in turn, each followed by F4 and F9, with the cyclic and with the continuous
// mode applied: each file of the program brings the set-up it was made with (its machine, its
// cycle's rows or its converter rate) whole, a WAVE file brings none, a configuration its own; the
// dialog shows it with OK free, the store holds it and the measurement is made with it.
TEST_F(AppliedSetupRun, WhatFilesBringIsShownStoredAndMeasuredWhole)
{
    const Unit standard{"83.3 rpm, 72 poles", 72, 50};
    const Unit next{"150 rpm, 48 poles", 48, 60};
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "the continuous mode applied" : "the cyclic mode applied");
        start(standard, 8);
        const MeasurementState &s = modValue;
        configs::setFolder(dir.filePath(QStringLiteral("Configs")));

        // An 8-channel continuous record at 100 kHz.
        frmSetupRec *w = f4();
        w->SSTab1->setCurrentIndex(1);
        w->sldFreq->setValue(1);
        w->txtSolidFileName->setText(QStringLiteral("cont"));
        w->cmdOK->click();
        measure(300);
        stop();
        const QString cont = dir.filePath(QStringLiteral("cont.vnx"));
        ASSERT_EQ(headerOf(cont).FreqADC, 100000);

        // A cyclic record of 4096 rows over 2 revolutions (1.44 s), made whole and saved.
        w = f4();
        w->SSTab1->setCurrentIndex(0);
        setMachine(w, standard, 2);
        chooseRows(w, 4096);
        w->cmdOK->click();
        measure(2500);
        stop();
        ASSERT_EQ(s.SignalDataN, 4096) << "the window filled";
        const QString cyc = dir.filePath(QStringLiteral("cyc.vnx"));
        boxes->expectFile(cyc);
        m().runCommand(QStringLiteral("mnuFileSave"));
        // The same record as a WAVE file.
        const QString wave = dir.filePath(QStringLiteral("cyc.wav"));
        boxes->expectFile(wave);
        m().runCommand(QStringLiteral("mnuFileExport"));
        ASSERT_TRUE(boxes->allUsed());

        // The set-up in use from here: another unit, 17 revolutions, 8192 rows (or a continuous
        // record at 32 000 Hz), saved as a configuration as well.
        w = f4();
        setMachine(w, next, 17);
        chooseRows(w, 8192);
        if (continuous) {
            w->SSTab1->setCurrentIndex(1);
            w->sldFreq->setValue(6);
            w->txtSolidFileName->setText(QStringLiteral("next"));
        }
        w->cmdOK->click();
        ASSERT_EQ(frmSetupRec::instance(), nullptr);
        const AcquisitionSetup mine = *s.Applied;
        EXPECT_EQ(mine.CycleRate, cycleRate(next, 17, 8192));
        expectShownAndStored(mine, 8);
        m().runCommand(QStringLiteral("mnuSetupConfigs"));
        frmConfig *configs = frmConfig::instance();
        ASSERT_NE(configs, nullptr);
        boxes->expectInput(QString(), QStringLiteral("Мой блок"));
        configs->cmdSave_Click();
        configs->close();

        // What each file brings: the continuous record its machine and 100 kHz, the cyclic one its
        // machine, 2 revolutions and 4096 rows, the WAVE file nothing, the configuration the set-up
        // saved.
        AcquisitionSetup afterCont = mine;
        afterCont.Polus = 72;
        afterCont.FreqSety = 50;
        afterCont.FreqADC = 100000;
        afterCont = acquisition::workedOut(afterCont);
        AcquisitionSetup afterCyc = afterCont;
        afterCyc.NumberRotorRecord = 2;
        afterCyc.CycleRows = 4096;
        afterCyc = acquisition::workedOut(afterCyc);
        EXPECT_EQ(afterCyc.CycleRate, cycleRate(standard, 2, 4096));
        struct Step {
            const char *what;
            QString path;
            AcquisitionSetup expected;
        };
        // A configuration stored in the continuous mode holds no cycle's rows (the rows stored are the
        // continuous record's): it brings the largest cycle that fits, 65536 rows over 6.8 s at 9638 Hz
        // on 8 channels (131072 rows would give 154 208 Hz).
        AcquisitionSetup fromConfig = mine;
        if (continuous) {
            fromConfig.CycleRows = 65536;
            fromConfig = acquisition::workedOut(fromConfig);
            EXPECT_EQ(fromConfig.CycleRate, cycleRate(next, 17, 65536));
        }
        const Step steps[] = {{"continuous record", cont, afterCont},
                              {"cyclic record", cyc, afterCyc},
                              {"WAVE file", wave, afterCyc},
                              {"configuration", QString(), fromConfig}};
        bool unsaved = false;
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            if (step.path.isEmpty()) {
                m().runCommand(QStringLiteral("mnuSetupConfigs"));
                configs = frmConfig::instance();
                configs->lstConfig->setCurrentRow(0);
                if (unsaved)
                    boxes->expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
                configs->cmdOpen_Click();
                configs->close();
            } else {
                openFile(step.path, unsaved);
            }
            ASSERT_TRUE(boxes->allUsed());
            ASSERT_TRUE(s.Applied);
            EXPECT_EQ(*s.Applied, step.expected);
            expectShownAndStored(step.expected, 8);

            // F4 shows it, on the mode's tab, with its checks passed.
            w = f4();
            EXPECT_EQ(w->SSTab1->currentIndex(), continuous ? 1 : 0);
            EXPECT_EQ(w->cmbData[0]->currentText(), QString::number(step.expected.Polus));
            EXPECT_EQ(w->cmbData[2]->currentText(), QString::number(step.expected.NumberRotorRecord));
            EXPECT_EQ(w->cmbSignalDataN->currentText(), QString::number(step.expected.CycleRows));
            EXPECT_EQ(w->lblFreqDesc->text().remove(QLatin1Char(' ')), QString::number(step.expected.CycleRate));
            EXPECT_EQ(w->lblFreqADC->text().remove(QLatin1Char(' ')),
                      QString::number(step.expected.FreqADC) + QStringLiteral("Гц"));
            EXPECT_FALSE(w->rateOutOfRange());
            EXPECT_TRUE(w->cmdOK->isEnabled());
            w->SSTab1->setCurrentIndex(continuous ? 0 : 1);
            EXPECT_FALSE(w->rateOutOfRange()) << "the other tab as well";
            EXPECT_TRUE(w->cmdOK->isEnabled());
            w->cmdCancel->click();

            // F9: made with it (a record file of the same name replaced).
            const QString nextFile = dir.filePath(QStringLiteral("next.vnx"));
            if (continuous && QFile::exists(nextFile))
                boxes->expectMessage(QStringLiteral("Заменить файл?"), dialogs::vbOK);
            measure(300);
            EXPECT_EQ(s.SolidRecordLoaded, continuous);
            EXPECT_EQ(s.Polus, step.expected.Polus);
            EXPECT_DOUBLE_EQ(s.FreqOneGarmonic, step.expected.FreqOneGarmonic);
            if (continuous) {
                EXPECT_EQ(s.SignalDataN, 1048576);
                EXPECT_EQ(s.FreqADC, step.expected.FreqADC);
            } else {
                EXPECT_EQ(s.SignalDataN, step.expected.CycleRows);
                EXPECT_NEAR(s.FreqDescR, step.expected.CycleRate, step.expected.CycleRate * 0.01);
            }
            stop();
            if (continuous) {
                EXPECT_EQ(headerOf(nextFile).FreqADC, step.expected.FreqADC);
            }
            expectShownAndStored(step.expected, 8);
            unsaved = !continuous;
        }
        TearDown();
    }
}

// The store an earlier run left with a cycle the recording setup refuses (the rows of a continuous
// record's page at its rate, the cyclic mode): the start takes the largest cycle that fits and
// stores it, so the dialog, the store and the next measurement agree; a fresh store is left as it is.
TEST_F(AppliedSetupRun, AStoredCycleTheChecksRefuseIsMadeWholeAtTheStart)
{
    mainwindowstate::start();
    for (int i = 1; i <= 32; ++i)
        store("Channel", QStringLiteral("Channel%1").arg(i), i <= 8 ? "1" : "0");
    store("Config", "SignalDataN", QStringLiteral("524288"));
    store("Config", "FreqDesc", QStringLiteral("12500"));
    store("Config", "FreqDescR", QStringLiteral("12500"));
    store("Config", "SolidMode", QStringLiteral("False"));
    boxes = std::make_unique<ScriptedDialogs>();
    main_ = std::make_unique<frmMain>();
    main_->MDIForm_Load();
    const MeasurementState &s = modValue;
    // 72 poles, 17 revolutions: 12.24 s a cycle; over 8 channels 131072 rows give 85 668 Hz, 262144 too many.
    ASSERT_TRUE(s.Applied);
    EXPECT_EQ(s.Applied->CycleRows, 131072);
    EXPECT_EQ(s.Applied->CycleRate, 10708);
    EXPECT_EQ(stored("SignalDataN"), QStringLiteral("131072"));
    EXPECT_EQ(stored("FreqDescR"), QStringLiteral("10708"));
    EXPECT_EQ(stored("FreqDesc"), QStringLiteral("10708"));
    EXPECT_EQ(s.SignalDataN, 131072) << "the empty record is of the set-up's rows";
    EXPECT_EQ(s.FreqDesc, 10708);
    frmSetupRec *w = f4();
    EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("131072"));
    EXPECT_FALSE(w->rateOutOfRange());
    EXPECT_TRUE(w->cmdOK->isEnabled());
    w->cmdCancel->click();
    main_.reset();

    // A fresh store: the start writes none of the set-up's keys.
    TempSettingsStore fresh;
    mainwindowstate::start();
    main_ = std::make_unique<frmMain>();
    main_->MDIForm_Load();
    for (const char *key : {"Polus", "SignalDataN", "FreqDesc", "FreqDescR", "FreqADC", "SolidMode"})
        EXPECT_TRUE(stored(key).isEmpty()) << key;
    EXPECT_EQ(modValue.Applied->CycleRows, 32768);
    EXPECT_EQ(modValue.Applied->CycleRate, 2677);
    main_.reset();
}

// The rule for what a file brings, case by case: the program's own records of either kind bring
// their machine with their cycle's rows or their converter rate when the recording setup accepts
// the whole set over the file's channels; anything it refuses, and files of other kinds, bring
// nothing of the set-up.
TEST(FileSetup, TakenWholeOrNotAtAll)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    const AcquisitionSetup mine = acquisition::workedOut({.Polus = 72, .FreqSety = 50, .NumberRotorRecord = 17,
                                                          .CycleRows = 32768, .TimeRefresh = 0.25f, .SolidMode = false,
                                                          .FreqADC = 32000, .SolidFileName = QStringLiteral("Varnetrix")});
    ASSERT_TRUE(acquisition::accepted(mine, 4));

    struct Case {
        const char *what;
        acquisition::FileKind kind;
        int polus, mains, revolutions, rows, freqADC, channels;
        bool taken;
        // The record's rate per channel against the one its rows and machine give as a cycle.
        double rateOverCycle = 1.0;
    };
    using K = acquisition::FileKind;
    const Case cases[] = {
        {"a cyclic record of another unit", K::OwnCyclic, 14, 50, 17, 32768, 32000, 4, true},
        {"its rows no count the list offers (a live record stopped short)", K::OwnCyclic, 14, 50, 17, 20000, 32000, 4, false},
        {"a live record stopped short at a count the list offers", K::OwnCyclic, 14, 50, 17, 8192, 32000, 4, false, 4.0},
        {"a cyclic record at the module's rate a hair off the cycle's", K::OwnCyclic, 48, 50, 17, 65536, 32000, 4, true, 1.004},
        {"its rate over its channels above 100 kHz", K::OwnCyclic, 14, 50, 17, 32768, 32000, 8, false},
        {"its rate over its channels just inside", K::OwnCyclic, 72, 50, 17, 262144, 32000, 4, true},
        {"its rate below 122 Hz", K::OwnCyclic, 2, 50, 524288, 512, 32000, 1, false},
        {"no pole count", K::OwnCyclic, 0, 50, 17, 32768, 32000, 4, false},
        {"a continuous record at a rate of the slider", K::OwnContinuous, 96, 50, 17, 524288, 100000, 8, true},
        {"a continuous record at a rate the slider lacks", K::OwnContinuous, 96, 50, 17, 524288, 32768, 8, false},
        {"a continuous record whose machine refuses the cycle", K::OwnContinuous, 2, 50, 17, 524288, 32000, 8, false},
        {"a continuous record without a channel", K::OwnContinuous, 72, 50, 17, 524288, 32000, 0, false},
        {"another system's file", K::Other, 14, 50, 17, 32768, 32000, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.Applied = mine;
        s.Polus = c.polus;
        s.FreqSety = c.mains;
        s.NumberRotorRecord = c.revolutions;
        s.SignalDataN = c.rows;
        s.FreqADC = c.freqADC;
        s.ChannelOnCount = c.channels;
        {
            AcquisitionSetup asRecorded = mine;
            asRecorded.Polus = c.polus;
            asRecorded.FreqSety = c.mains;
            asRecorded.NumberRotorRecord = c.revolutions;
            asRecorded.CycleRows = c.kind == K::OwnCyclic ? c.rows : mine.CycleRows;
            const double cycleRate = acquisition::workedOut(asRecorded).CycleRate;
            s.FreqDescR = s.FreqDesc = static_cast<int32_t>(std::nearbyint(cycleRate * c.rateOverCycle));
        }
        EXPECT_EQ(acquisition::takeFromFile(s, c.kind), c.taken);
        const AcquisitionSetup &a = *s.Applied;
        if (!c.taken) {
            EXPECT_EQ(a, mine);
            continue;
        }
        EXPECT_EQ(a.Polus, c.polus);
        EXPECT_EQ(a.NumberRotorRecord, c.revolutions);
        EXPECT_EQ(a.CycleRows, c.kind == K::OwnCyclic ? c.rows : mine.CycleRows);
        EXPECT_EQ(a.FreqADC, c.kind == K::OwnContinuous ? c.freqADC : mine.FreqADC);
        EXPECT_DOUBLE_EQ(a.FreqRotorN, c.mains * 120.0 / c.polus);
        EXPECT_DOUBLE_EQ(a.FreqOneGarmonic, c.mains * 2.0 / c.polus);
        EXPECT_EQ(a.CycleRate, static_cast<int32_t>(std::nearbyint(a.CycleRows / (c.revolutions * 60.0 / a.FreqRotorN))));
        // The user's own choices stay.
        EXPECT_EQ(a.SolidMode, mine.SolidMode);
        EXPECT_FLOAT_EQ(a.TimeRefresh, mine.TimeRefresh);
        EXPECT_EQ(a.SolidFileName, mine.SolidFileName);
    }
}
