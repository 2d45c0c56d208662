// The program's main job end to end: the main window loaded with its settings, the views open, the
// Record command pressed, the simulated module's signals live in the views, and the stop.
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "shell/statusbar.h"
#include "shell/toolbars.h"
#include "tests/library/device_sim.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/WaitUntil.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/frmViewTraectoria.h"

#include <QAction>
#include <QEventLoop>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class LiveMeasurement : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        modRecount::setStepObserver([this](modRecount::Step step, int32_t) {
            if (step == modRecount::Step::TraectoriaBuild)
                ++orbitDrawings;
            if (step == modRecount::Step::SignalBuild)
                ++signalDrawings;
            if (step == modRecount::Step::SignalOutStatusBarParameter)
                ++readOuts;
            if (step == modRecount::Step::SpectrBuild)
                ++spectrDrawings;
            if (step == modRecount::Step::SpectrumBuild)
                ++cascadeDrawings;
            if (step == modRecount::Step::SignalMax)
                ++passes;
        });
    }
    void TearDown() override
    {
        if (main && main->Timer1.isActive()) {
            record()->trigger();
            waitUntil([this] { return !main->Timer1.isActive(); });
        }
        main.reset();
        modRecount::setStepObserver(nullptr);
        mainwindowstate::leave();
    }
    // A runout pair wired to inputs 3 and 4, the current channel 3.
    static void storeProbePair()
    {
        const QString channel = QStringLiteral("Channel");
        for (int i : {3, 4}) {
            settings::SaveSetting(kSettingsApp, channel, QStringLiteral("Type%1").arg(i), QStringLiteral("0"));
            settings::SaveSetting(kSettingsApp, channel, QStringLiteral("Ku%1").arg(i), QStringLiteral("8"));
        }
        settings::SaveSetting(kSettingsApp, channel, QStringLiteral("Direct3"), QStringLiteral("ЛБ"));
        settings::SaveSetting(kSettingsApp, channel, QStringLiteral("Direct4"), QStringLiteral("ВБ"));
        settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FirstChannelActive"),
                              QStringLiteral("3"));
    }
    frmMain &load()
    {
        main = std::make_unique<frmMain>();
        main->MDIForm_Load();
        return *main;
    }
    QAction *record() const { return main->menuItem(QStringLiteral("mnuFileRecord")); }
    QAction *recordButton() const { return static_cast<MainToolbar *>(main->ToolbarMain)->button(QStringLiteral("Record")); }

    TempSettingsStore temp;
    std::unique_ptr<frmMain> main;
    int orbitDrawings = 0, signalDrawings = 0, readOuts = 0, spectrDrawings = 0, cascadeDrawings = 0, passes = 0;
};

std::vector<int16_t> samples(int32_t rows)
{
    return {modValue.SignalData.data(), modValue.SignalData.data() + static_cast<std::size_t>(rows) * 32};
}

// Rows 1..n of channel ch up to the last one that differs from row n: while the stream's window is
// not yet full, the rows it has not reached hold one value (the first block's mean).
int32_t rowsBeforeFlatTail(int ch, int32_t n)
{
    const MeasurementState &s = modValue;
    for (int32_t r = n; r >= 1; --r)
        if (s.SignalData(ch, r) != s.SignalData(ch, n))
            return r;
    return 0;
}

// Distinct values of channel ch over rows first..last.
int distinctValues(int ch, int32_t first, int32_t last)
{
    std::vector<int16_t> v;
    for (int32_t r = first; r <= last; ++r)
        v.push_back(modValue.SignalData(ch, r));
    std::sort(v.begin(), v.end());
    return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}

} // namespace

TEST_F(LiveMeasurement, RecordRunsTheViewsLiveAndStops)
{
    SimulatedModule module("input3 = runout 0\ninput4 = runout 90\n");
    ScriptedDialogs boxes;
    storeProbePair();
    frmMain &m = load();
    ASSERT_EQ(modValue.FirstChannelActive, 3);
    m.runCommand(QStringLiteral("mnuViewSignal"));
    ASSERT_TRUE(modValue.SignalViewShown);
    frmViewSignal *signal = frmViewSignal::instance();
    ASSERT_NE(signal, nullptr);
    signal->parentWidget()->resize(800, 500);
    if (!viewopt::viewOptions().isOn(u"mnuSignalStatusBarParameter"))
        m.runCommand(QStringLiteral("mnuSignalStatusBarParameter")); // the read-out bar on
    ASSERT_TRUE(viewopt::viewOptions().isOn(u"mnuSignalStatusBarParameter"));
    m.runCommand(QStringLiteral("mnuViewSpectr"));
    m.runCommand(QStringLiteral("mnuViewSpectrum"));
    ASSERT_TRUE(modValue.SpectrViewShown && modValue.SpectrumViewShown);
    frmViewSpectr *spectr = frmViewSpectr::instance();
    frmViewSpectrum *cascade = frmViewSpectrum::instance();
    ASSERT_TRUE(spectr && cascade);
    spectr->parentWidget()->resize(700, 450);
    cascade->parentWidget()->resize(700, 450);
    m.runCommand(QStringLiteral("mnuViewTraectoia"));
    ASSERT_TRUE(modValue.TraectoriaViewShown);
    frmViewTraectoria *orbit = frmViewTraectoria::instance();
    ASSERT_NE(orbit, nullptr);
    orbit->parentWidget()->resize(640, 480); // the user sizes the new window
    ASSERT_TRUE(QTest::qWaitForWindowExposed(orbit));
    const int32_t rows = modValue.SignalDataN;
    const std::vector<int16_t> before = samples(rows);
    orbitDrawings = signalDrawings = readOuts = spectrDrawings = cascadeDrawings = passes = 0;
    const QImage signalBefore = signal->pctSignal->image();
    const QImage spectrBefore = spectr->pctSpectr->image();

    record()->trigger();
    EXPECT_TRUE(record()->isChecked());
    EXPECT_EQ(record()->text(), QStringLiteral("Останов измерений"));
    EXPECT_TRUE(m.Timer1.isActive());
    EXPECT_EQ(m.Timer1.interval(), 1);
    EXPECT_EQ(m.TimerIcon.interval(), 100);
    EXPECT_EQ(modValue.E140SerialNumber, QStringLiteral("3T140SIM00000001"));
    EXPECT_TRUE(m.measurementRunning());
    EXPECT_TRUE(recordButton()->isChecked()) << "the button shown pressed";
    EXPECT_EQ(recordButton()->toolTip(), QStringLiteral("Останов измерений"));

    // A few hundred milliseconds of live data: the samples change and every tick redraws the orbit.
    // An event posted in the middle of the run is served before the next tick or the one after.
    int postedAt = -1, servedAt = -1;
    QTimer::singleShot(100, [&] {
        postedAt = passes;
        QTimer::singleShot(0, [&] { servedAt = passes; });
    });
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(300);
    ASSERT_TRUE(waitUntil([&] { return !settle.isActive() && samples(rows) != before && orbitDrawings >= 3; }));
    ASSERT_GE(postedAt, 1) << "posted while the ticks run";
    EXPECT_LE(servedAt - postedAt, 1) << "other events are served between the ticks";
    EXPECT_EQ(orbitDrawings, passes) << "each pass redraws the open orbit";
    EXPECT_EQ(signalDrawings, passes) << "and the oscillogram";
    EXPECT_EQ(readOuts, passes) << "with its read-outs";
    EXPECT_EQ(spectrDrawings, passes) << "the spectrum";
    EXPECT_EQ(cascadeDrawings, passes) << "the cascade";
    EXPECT_NE(spectr->pctSpectr->image(), spectrBefore) << "the live spectrum is drawn";
    EXPECT_GT(modValue.SpectrLines, 0);
    EXPECT_TRUE(signal->StatusBarParameter->text(1).startsWith(QStringLiteral("ОУ (0-20Гц): ")))
        << signal->StatusBarParameter->text(1).toStdString();
    EXPECT_NE(signal->pctSignal->image(), signalBefore) << "the live curves are drawn";
    EXPECT_FALSE(modValue.NoticeShown) << "no processing notice while measuring";
    const int drawnWhileRunning = orbit->drawingsCompleted();
    EXPECT_EQ(orbit->windowTitle(), QStringLiteral("Траектория движения вала (ЛБ-ВБ)"));
    EXPECT_GT(modValue.SignalPeak(3), 0) << "window values of the live samples";
    EXPECT_GE(drawnWhileRunning, 3);

    recordButton()->trigger(); // the stop from the toolbar
    EXPECT_FALSE(record()->isChecked());
    EXPECT_FALSE(record()->isEnabled()) << "the stop is made by the next tick";
    EXPECT_FALSE(recordButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    EXPECT_TRUE(record()->isEnabled());
    EXPECT_EQ(record()->text(), QStringLiteral("Пуск измерений"));
    EXPECT_TRUE(recordButton()->isEnabled());
    EXPECT_FALSE(recordButton()->isChecked());
    EXPECT_FALSE(m.TimerIcon.isActive());
    EXPECT_FALSE(m.measurementRunning());
    EXPECT_FALSE(modValue.DataSaved) << "live data are not saved";
    EXPECT_FALSE(modValue.NoticeShown);
    EXPECT_GT(orbit->drawingsCompleted(), drawnWhileRunning) << "the stopping tick recomputes too";
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(LiveMeasurement, RefusedStartShowsTheStatusAndStaysIdle)
{
    SimulatedModule module("", "OpenLDevice");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Error #3\nНевозможно обнаружить модуль E14-140 в виртуальных слотах!"));
    frmMain &m = load();
    recordButton()->trigger();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_FALSE(recordButton()->isChecked()) << "the button shown released";
    EXPECT_FALSE(record()->isChecked());
    EXPECT_TRUE(record()->isEnabled());
    EXPECT_EQ(record()->text(), QStringLiteral("Пуск измерений"));
    EXPECT_FALSE(m.Timer1.isActive());
    EXPECT_FALSE(m.measurementRunning());
    EXPECT_TRUE(m.menuItem(QStringLiteral("mnuFileOpen"))->isEnabled()) << "the commands of an idle program";
}

TEST_F(LiveMeasurement, FirstStartReadsTheSimulatedFirstHarmonic)
{
    // Nothing stored but a clean exit: the program's own defaults and the module's.
    SimulatedModule module;
    ScriptedDialogs boxes;
    frmMain &m = load();
    ASSERT_EQ(modValue.FirstChannelActive, 1);
    ASSERT_EQ(modValue.ChannelType(1), 1) << "a vibration channel";
    if (!modValue.SignalViewShown)
        m.runCommand(QStringLiteral("mnuViewSignal"));
    if (!viewopt::viewOptions().isOn(u"mnuSignalStatusBarParameter"))
        m.runCommand(QStringLiteral("mnuSignalStatusBarParameter"));

    record()->trigger();
    ASSERT_TRUE(m.Timer1.isActive());
    // Until the window is full the rows past the blocks received hold the first block's mean; wait
    // for the module's own samples in the last rows, then for a pass over them.
    auto full = [] {
        const MeasurementState &s = modValue;
        const int32_t n = s.SignalDataN;
        return !(s.SignalData(1, n) == s.SignalData(1, n - 1) && s.SignalData(1, n - 1) == s.SignalData(1, n - 2) &&
                 s.SignalData(1, n - 2) == s.SignalData(1, n - 3));
    };
    ASSERT_TRUE(waitUntil(full, 120000));
    passes = 0;
    ASSERT_TRUE(waitUntil([this] { return passes >= 2; }));
    // The module turns at the program's 83.33 rpm with a 1X of 0.5 V on every input: 400 codes at
    // 800 codes per volt, read as 2 x 1.25 mV x 400 / (10 mV per um) = 100 um peak-to-peak.
    EXPECT_NEAR(modValue.ProbeAmpl(0), 100, 5);
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(LiveMeasurement, CopyIsOffAtEveryDoorWhileMeasuring)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    frmMain &m = load();
    QAction *button = static_cast<MainToolbar *>(m.ToolbarMain)->button(QStringLiteral("Copy"));
    ASSERT_NE(button, nullptr);
    // File > Копировать (with its Ctrl+C), the toolbar button and the views' pop-up items.
    std::vector<std::pair<QString, QAction *>> doors = {{QStringLiteral("mnuFileCopy"), m.menuItem(QStringLiteral("mnuFileCopy"))},
                                                        {QStringLiteral("button Copy"), button}};
    for (const char *item : {"mnuSignalCopy", "mnuSpectrCopy", "mnuSpectrumCopy", "mnuTraectoriaCopy", "mnuFormaCopy",
                             "mnuDiagramaCopy", "mnuSpectrFormsCopy"})
        doors.emplace_back(QString::fromLatin1(item), m.menuItem(QString::fromLatin1(item)));
    auto expectAll = [&](bool enabled, const char *when) {
        for (const auto &[name, action] : doors) {
            ASSERT_NE(action, nullptr) << name.toStdString();
            EXPECT_EQ(action->isEnabled(), enabled) << name.toStdString() << " " << when;
        }
    };
    expectAll(true, "idle");
    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    expectAll(false, "while measuring");
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    expectAll(true, "after the stop");
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(LiveMeasurement, StatusBarNamesNoFileOnceLiveDataReplaceIt)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.vnx"));
    const QString second = dir.filePath(QStringLiteral("second.vnx"));
    frmMain &m = load();
    auto *bar = qobject_cast<MainStatusBar *>(m.StatusBar);
    ASSERT_NE(bar, nullptr);
    StatusPanel *path = bar->panel(QStringLiteral("FileData"));
    ASSERT_NE(path, nullptr);

    boxes.expectFile(first);
    m.runCommand(QStringLiteral("mnuFileSave"));
    ASSERT_EQ(modValue.PathFileData, first);
    EXPECT_FALSE(path->isHidden());
    EXPECT_TRUE(path->text().contains(QStringLiteral("first.vnx"))) << path->text().toStdString();

    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    EXPECT_TRUE(modValue.PathFileData.isEmpty()) << "the live frames are in no file";
    EXPECT_TRUE(m.dataFilePath().isEmpty());
    EXPECT_TRUE(path->isHidden());
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    EXPECT_TRUE(modValue.PathFileData.isEmpty());
    EXPECT_TRUE(path->isHidden());

    // Saved, they are in that file.
    boxes.expectFile(second);
    m.runCommand(QStringLiteral("mnuFileSave"));
    EXPECT_EQ(modValue.PathFileData, second);
    EXPECT_FALSE(path->isHidden());
    EXPECT_TRUE(path->text().contains(QStringLiteral("second.vnx"))) << path->text().toStdString();
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(LiveMeasurement, StopBeforeTheWindowIsFullKeepsTheRowsAcquired)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("short.vnx"));
    frmMain &m = load();
    ASSERT_EQ(modValue.FirstChannelActive, 1);
    m.runCommand(QStringLiteral("mnuViewSignal"));
    if (!viewopt::viewOptions().isOn(u"mnuSignalStatusBarParameter"))
        m.runCommand(QStringLiteral("mnuSignalStatusBarParameter"));
    frmViewSignal *signal = frmViewSignal::instance();
    ASSERT_NE(signal, nullptr);
    const int32_t window = modValue.SignalDataN;
    const int32_t F = modValue.RefreshBlock;
    ASSERT_EQ(window, 32768);
    ASSERT_EQ(F, 512);

    // A few blocks into a window of 64, the stop.
    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    ASSERT_TRUE(waitUntil([&] { return rowsBeforeFlatTail(1, window) >= 3 * F; }));
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));

    // The record is the rows acquired: whole blocks, the last of them measured, none of the rows
    // the stream had not reached.
    const int32_t n = modValue.SignalDataN;
    EXPECT_GE(n, 3 * F);
    EXPECT_LT(n, window);
    EXPECT_EQ(n % F, 0);
    EXPECT_GT(distinctValues(1, n - F + 1, n), 10) << "the record's last block holds measured values";
    EXPECT_EQ(modValue.SignalBegin, 1);
    EXPECT_EQ(modValue.SignalEnd, n);
    EXPECT_DOUBLE_EQ(modValue.StepDesc, static_cast<double>(modValue.FreqDescR) / n);
    EXPECT_DOUBLE_EQ(modValue.RecordDuration, static_cast<double>(n) / modValue.FreqDescR);
    EXPECT_EQ(signal->StatusBar1->text(signal->StatusBar1->indexOf(QStringLiteral("SignalDataN"))),
              QStringLiteral("N: %1 ").arg(n));
    // The zoom centre is the middle of these rows, not of the window the run was started with.
    EXPECT_EQ(signal->CenterSample, n / 2);
    // The stored settings keep the window, not the rows this stop kept: a setup applied now (which
    // stores the settings) and the next start of the program measure the whole window again.
    SaveConfig();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SignalDataN"),
                                   QString::number(window)),
              QString::number(window))
        << "the window as read, stored again or not";

    // The read-outs are those the same rows give when saved and opened again.
    std::vector<QString> shown;
    for (int i = 1; i <= signal->StatusBarParameter->count(); ++i)
        shown.push_back(signal->StatusBarParameter->text(i));
    const double amplitude = modValue.ProbeAmpl(0);
    boxes.expectFile(file);
    m.runCommand(QStringLiteral("mnuFileSave"));
    boxes.expectFile(file);
    m.runCommand(QStringLiteral("mnuFileOpen"));
    ASSERT_EQ(modValue.PathFileData, file);
    EXPECT_EQ(modValue.SignalDataN, n);
    for (int i = 1; i <= signal->StatusBarParameter->count(); ++i)
        EXPECT_EQ(signal->StatusBarParameter->text(i), shown[static_cast<std::size_t>(i - 1)]) << "panel " << i;
    EXPECT_EQ(modValue.ProbeAmpl(0), amplitude);

    // The next measurement has its whole window again.
    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    EXPECT_EQ(modValue.SignalDataN, window);
    EXPECT_EQ(modValue.SignalEnd, window);
    EXPECT_DOUBLE_EQ(modValue.StepDesc, static_cast<double>(modValue.FreqDescR) / window);
    EXPECT_DOUBLE_EQ(modValue.RecordDuration, static_cast<double>(window) / modValue.FreqDescR);
    ASSERT_TRUE(waitUntil([&] { return rowsBeforeFlatTail(1, window) >= 2 * F; }));
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    EXPECT_LT(modValue.SignalDataN, window);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(LiveMeasurement, OrbitWindowFollowsTheRecordAcrossAShortStop)
{
    SimulatedModule module("input3 = runout 0\ninput4 = runout 90\n");
    ScriptedDialogs boxes;
    storeProbePair();
    frmMain &m = load();
    m.runCommand(QStringLiteral("mnuViewSignal"));
    m.runCommand(QStringLiteral("mnuViewTraectoia"));
    frmViewTraectoria *orbit = frmViewTraectoria::instance();
    ASSERT_NE(orbit, nullptr);
    orbit->parentWidget()->resize(640, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(orbit));
    const int32_t window = modValue.SignalDataN;
    const int32_t F = modValue.RefreshBlock;
    ASSERT_EQ(window, 32768);
    auto windowText = [](int32_t begin, int32_t end) {
        return QStringLiteral("W: ") + FormatSampleTime(begin) + QStringLiteral(" - ") + FormatSampleTime(end)
               + QStringLiteral(" ");
    };

    // During the run the user narrows the orbit's window: the ticks of the run keep it.
    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    passes = 0;
    ASSERT_TRUE(waitUntil([&] { return passes >= 1; }));
    orbit->HScrollL->setValue(100);
    orbit->HScrollR->setValue(3000);
    passes = 0;
    ASSERT_TRUE(waitUntil([&] { return passes >= 3 && rowsBeforeFlatTail(3, window) >= 3 * F; }));
    EXPECT_EQ(orbit->w.TraectoriaBegin, 100);
    EXPECT_EQ(orbit->w.TraectoriaEnd, 3000);
    EXPECT_EQ(orbit->HScrollL->value(), 100);
    EXPECT_EQ(orbit->HScrollR->value(), 3000);

    // Stopped before the window is full, the record is the rows acquired; the orbit shows that
    // record from its start to its end, with bars over its steps.
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    const int32_t n = modValue.SignalDataN;
    ASSERT_LT(n, window);
    EXPECT_EQ(orbit->w.TraectoriaBegin, 1);
    EXPECT_EQ(orbit->w.TraectoriaEnd, n);
    EXPECT_EQ(orbit->panelText(QStringLiteral("Window")), windowText(1, n));
    const int barMaximum = orbit::windowBarsAtOpen(n, modValue.SignalStep).maximum;
    for (QScrollBar *bar : {orbit->HScrollL, orbit->HScrollR}) {
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), barMaximum);
    }
    EXPECT_EQ(orbit->HScrollL->value(), 1);
    EXPECT_EQ(orbit->HScrollR->value(), barMaximum);

    // The next run has the whole window again, and so has the orbit.
    boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
    record()->trigger();
    ASSERT_TRUE(m.measurementRunning());
    passes = 0;
    ASSERT_TRUE(waitUntil([&] { return passes >= 1; }));
    EXPECT_EQ(orbit->w.TraectoriaEnd, window);
    EXPECT_EQ(orbit->HScrollR->maximum(), orbit::windowBarsAtOpen(window, modValue.SignalStep).maximum);
    EXPECT_EQ(orbit->panelText(QStringLiteral("Window")), windowText(1, window));
    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.isActive(); }));
    EXPECT_TRUE(boxes.allUsed());
}
