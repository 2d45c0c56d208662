#include "core/modValue.h"
#include "core/oledate.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "tests/library/device_sim.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WaitUntil.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using modMeasurement::MeasurementSeam;

namespace {

// The main window's side of the command, with a real 1 ms timer driving the ticks.
class FakeMain final : public MeasurementSeam {
public:
    FakeMain()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { modMeasurement::Timer1_Timer(*this); });
        modRecount::setMenuCheckedQuery([this](const char *item) { return QLatin1String(item) == "mnuFileRecord" && checked; });
    }
    ~FakeMain() override
    {
        modRecount::setMenuCheckedQuery(nullptr);
        if (timer.isActive())
            click();
        waitUntil([this] { return !timer.isActive(); });
    }

    void click() { modMeasurement::mnuFileRecord_Click(*this); }

    bool recordChecked() const override { return checked; }
    void setRecordChecked(bool c) override { checked = c; }
    void setRecordEnabled(bool e) override { enabled = e; }
    void setRecordButtonPressed(bool p) override { pressed = p; }
    void RefreshToolbarMainMenu() override { ++menuRefreshes; }
    void RefreshStatusBar() override { ++statusRefreshes; }
    void ActivateElements(bool idle) override
    {
        caption = idle ? "Пуск измерений" : "Останов измерений";
        pressed = !idle;
    }
    void setTimersRunning(bool running) override
    {
        if (running)
            timer.start(1);
        else
            timer.stop();
    }
    void RestoreIconToTask() override { ++iconRestores; }
    void setWaitCursor(bool w) override { waitCursor = w; }
    void setDataFilePath(const QString &path) override { dataFile = path; }

    bool checked = false, enabled = true, pressed = false, waitCursor = false;
    QString caption = "Пуск измерений";
    QString dataFile = "<unchanged>";
    int menuRefreshes = 0, statusRefreshes = 0, iconRestores = 0;
    QTimer timer;
};

class Measurement : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        MeasurementState &s = modValue;
        s.SignalDataN = 4096;
        s.SignalBegin = 1;
        s.SignalEnd = 4096;
        for (long c = 1; c <= 4; ++c) {
            s.ChannelOn(c) = 1;
            s.ChannelType(c) = 1;
            s.Ku(c) = 10;
        }
        s.ChannelOnCount = 4;
        s.FreqDescR = 2677;
        s.TimeRefresh = 0.05f;
        modMeasurement::AccountRefreshBlock();
        s.BlockSizeFFTa = 4096;
        s.BlockSizeFFTr = 1024;
        s.BlockSizeFFT = 4096;
        s.SelectBegin = 10;
        s.SelectEnd = 20;
        modRecount::setStepObserver([this](modRecount::Step step, int32_t) {
            if (step == modRecount::Step::NoticeShow || step == modRecount::Step::NoticeClose)
                ++noticeSteps;
        });
    }
    void TearDown() override { modRecount::setStepObserver(nullptr); }

    int noticeSteps = 0;
};

bool samplesChanged(const std::vector<int16_t> &before)
{
    return !std::equal(before.begin(), before.end(), modValue.SignalData.data());
}

} // namespace

TEST(MeasurementRefreshBlock, LargestPowerOfTwoOfOnePeriod)
{
    struct {
        float time;
        int32_t rate, block;
    } cases[] = {
        {0.25f, 2677, 512}, {0.25f, 4096, 1024}, {0.05f, 100000, 4096}, {10.0f, 100000, 524288},
        {0.5f, 1, 1},       {0.0f, 2677, 1},     {-1.0f, 2677, 1},
    };
    for (const auto &c : cases) {
        modValue.TimeRefresh = c.time;
        modValue.FreqDescR = c.rate;
        modMeasurement::AccountRefreshBlock();
        EXPECT_EQ(modValue.RefreshBlock, c.block) << c.time << " s at " << c.rate << " Hz";
    }
}

// A live run on the simulated module: the samples change on the ticks, the recompute step runs on
// every tick, and the stop asked for by the command is made by the next tick.
TEST_F(Measurement, LiveRunStartsTicksAndStops)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    MeasurementState &s = modValue;
    const std::vector<int16_t> before(s.SignalData.data(), s.SignalData.data() + 4096 * 32);
    s.FileDateTime = 40000.5; // the date of the record in memory before the start
    FakeMain main;
    const double clickedAt = oledate::now();
    main.click();
    const double startedAt = oledate::now();
    ASSERT_TRUE(main.timer.isActive());
    EXPECT_GE(s.FileDateTime, clickedAt) << "the live frames carry their start's date, not the old record's";
    EXPECT_LE(s.FileDateTime, startedAt);
    EXPECT_TRUE(main.checked);
    EXPECT_EQ(main.caption, "Останов измерений");
    EXPECT_TRUE(main.pressed);
    EXPECT_EQ(s.BlockSizeFFT, 1024);
    EXPECT_EQ(s.SelectBegin, 0);
    EXPECT_EQ(s.SelectEnd, 0);
    EXPECT_EQ(s.E140SerialNumber, "3T140SIM00000001");
    EXPECT_EQ(s.FreqDesc, s.FreqDescR);
    EXPECT_DOUBLE_EQ(s.StepDesc, s.FreqDescR / 4096.0);
    EXPECT_EQ(main.dataFile, "") << "the live frames are in no file";

    ASSERT_TRUE(waitUntil([&] { return samplesChanged(before); })) << "the stream's frames reach the matrix";
    EXPECT_EQ(noticeSteps, 0) << "the recompute step leaves the notice alone while measuring";

    main.click();
    EXPECT_FALSE(main.checked);
    EXPECT_FALSE(main.enabled) << "disabled until the stop is made";
    ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
    EXPECT_TRUE(main.enabled);
    EXPECT_EQ(main.caption, "Пуск измерений");
    EXPECT_FALSE(main.pressed);
    EXPECT_FALSE(main.waitCursor);
    EXPECT_EQ(main.iconRestores, 1);
    EXPECT_FALSE(s.DataSaved);
    EXPECT_GE(s.FileDateTime, startedAt) << "the stop dates the record";
    EXPECT_EQ(s.BlockSizeFFT, 4096);
    EXPECT_EQ(noticeSteps, 2) << "the stopping tick's recompute shows and closes its notice";
}

TEST_F(Measurement, RefusedStartsLeaveTheProgramIdle)
{
    struct Case {
        const char *what;
        const char *faults;
        std::function<void(ScriptedDialogs &)> boxes;
    };
    const Case cases[] = {
        {"module not found", "OpenLDevice",
         [](ScriptedDialogs &b) {
             b.expectMessage("Error #3\nНевозможно обнаружить модуль E14-140 в виртуальных слотах!\nOpenLDevice");
         }},
        {"unsaved data kept", "",
         [](ScriptedDialogs &b) {
             modValue.DataSaved = false;
             modValue.ReminderFileSave = true;
             b.expectMessage("Данные не сохранены, продолжить?", dialogs::vbNo);
         }},
        {"continuous record without the recording module", "", [](ScriptedDialogs &) { modValue.SolidMode = true; }},
        // The record's ring would replace the unsaved samples as the live window would.
        {"unsaved data kept from a continuous record", "",
         [](ScriptedDialogs &b) {
             modValue.SolidMode = true;
             modValue.DataSaved = false;
             modValue.ReminderFileSave = true;
             b.expectMessage("Данные не сохранены, продолжить?", dialogs::vbNo);
         }},
    };
    for (const Case &c : cases) {
        SetUp();
        SimulatedModule module("", c.faults);
        ScriptedDialogs boxes;
        c.boxes(boxes);
        FakeMain main;
        main.click();
        EXPECT_TRUE(boxes.allUsed()) << c.what;
        EXPECT_FALSE(main.timer.isActive()) << c.what;
        EXPECT_FALSE(main.checked) << c.what;
        EXPECT_FALSE(main.pressed) << c.what;
        EXPECT_TRUE(main.enabled) << c.what;
        EXPECT_EQ(main.caption, "Пуск измерений") << c.what;
        EXPECT_EQ(modValue.BlockSizeFFT, 4096) << c.what;
        EXPECT_TRUE(modValue.E140SerialNumber.isEmpty()) << c.what;
        for (const auto &box : boxes.messages()) {
            if (box.text.startsWith("Error")) {
                EXPECT_EQ(box.style, dialogs::vbCritical) << c.what;
            }
        }
    }
}

// The recording setup's clearing leaves an empty record: nothing to lose, nothing asked at the start.
TEST_F(Measurement, ARecordClearedBySetupStartsWithoutAQuestion)
{
    SimulatedModule module;
    ScriptedDialogs boxes; // no box at all
    modValue.ReminderFileSave = true;
    modValue.DataSaved = false;
    ClearRecordInMemory();
    FakeMain main;
    main.click();
    EXPECT_TRUE(main.timer.isActive());
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// A WAVE file shown with the table made up for it: the measurement starts with the user's set-up
// held apart (its channels, ranges and rows); a start that does not go ahead leaves the WAVE
// file's own table in force and the user's held.
TEST_F(Measurement, AStartOverAWaveFileMeasuresWithTheUsersTable)
{
    MeasurementState &s = modValue;
    for (long c = 1; c <= 4; ++c)
        s.ChannelVolume(c) = 1;
    s.UserSetupHeld = userSetupOf(s); // 4 vibration channels, 4096 rows
    for (long c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c == 1 ? 1 : 0;
        s.ChannelType(c) = 5;
        s.Ku(c) = 1;
        s.ChannelVolume(c) = 0;
    }
    s.ChannelOnCount = 1;
    s.SignalDataN = 65536;
    s.SignalEnd = 65536;
    s.DataSaved = true;
    s.RecordEmpty = false;

    {
        SimulatedModule module("", "OpenLDevice");
        ScriptedDialogs boxes;
        boxes.expectMessage("Error #3");
        FakeMain main;
        main.click();
        EXPECT_FALSE(main.timer.isActive());
        EXPECT_EQ(s.ChannelOnCount, 1) << "the WAVE file's table stays in force";
        EXPECT_EQ(s.SignalDataN, 65536);
        EXPECT_EQ(s.SignalEnd, 65536);
        EXPECT_EQ(s.ChannelType(1), 5);
        ASSERT_TRUE(s.UserSetupHeld);
        EXPECT_EQ(s.UserSetupHeld->ChannelOnCount, 4);
    }

    SimulatedModule module;
    ScriptedDialogs boxes;
    FakeMain main;
    main.click();
    ASSERT_TRUE(main.timer.isActive());
    EXPECT_FALSE(s.UserSetupHeld);
    EXPECT_EQ(s.ChannelOnCount, 4);
    EXPECT_EQ(s.ChannelType(2), 1);
    EXPECT_FLOAT_EQ(s.Ku(3), 10.0f);
    EXPECT_EQ(s.ChannelVolume(4), 1);
    EXPECT_EQ(s.SignalDataN, 4096);
    EXPECT_EQ(s.SignalEnd, 4096);
    main.click();
    ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
    EXPECT_EQ(s.ChannelOnCount, 4);
}

// The windows' one signal: at a start that goes ahead (the measurement then counts as running) and
// once its stop has been made (no longer running); a start that is refused, and a stop that is only
// asked for, say nothing.
TEST_F(Measurement, StartAndStopAreAnnouncedOnce)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    std::vector<std::pair<bool, bool>> told; // what was announced, and measurementRunning() then
    QObject window;
    QObject::connect(&modMeasurement::MeasurementControl::instance(),
                     &modMeasurement::MeasurementControl::runningChanged, &window,
                     [&told](bool running) { told.emplace_back(running, modRecount::measurementRunning()); });
    int followed = 0;
    modMeasurement::followRunning(&window, [&followed] { ++followed; });
    FakeMain main;
    main.click();
    ASSERT_TRUE(main.timer.isActive());
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{true, true}}));
    main.click();
    EXPECT_EQ(told.size(), 1u) << "the stop is made by the next tick";
    ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    EXPECT_EQ(followed, 2);

    modValue.DataSaved = false;
    modValue.ReminderFileSave = true;
    boxes.expectMessage("Данные не сохранены, продолжить?", dialogs::vbNo);
    main.click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(told.size(), 2u) << "a refused start";
}

// A stream thread that ends with an error stops the measurement with a message.
TEST_F(Measurement, FailedStreamStopsWithAMessage)
{
    SimulatedModule module("", "ReadData#3");
    ScriptedDialogs boxes;
    boxes.expectMessage("Error #29\nОшибка выполнения потока сбора данных\nReadData");
    FakeMain main;
    main.click();
    ASSERT_TRUE(main.timer.isActive());
    ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_FALSE(main.checked);
    EXPECT_TRUE(main.enabled);
    EXPECT_EQ(main.caption, "Пуск измерений");
    EXPECT_EQ(modValue.BlockSizeFFT, 4096);
}

// The recording module's steps take the place of the stream's; a record that ends by itself stops
// on the next tick.
TEST_F(Measurement, ContinuousRecordRunsThroughTheRecordingModule)
{
    QStringList calls;
    bool ended = false;
    modMeasurement::RecordMode mode;
    mode.prepare = [&](MeasurementSeam &) {
        calls << "prepare";
        return true;
    };
    mode.start = [&](MeasurementSeam &, char *serial) {
        calls << "start";
        std::memcpy(serial, "ABCD\0\0\0\0\0\0\0\0\0\0\0\0", 16);
        return 0;
    };
    mode.copy = [&](MeasurementSeam &) {
        if (!calls.endsWith("copy"))
            calls << "copy";
        return ended;
    };
    mode.stop = [&](MeasurementSeam &) {
        calls << "stop";
        return 27 + 3;
    };
    const modMeasurement::RecordMode previous = modMeasurement::setRecordMode(mode);
    modValue.SolidMode = true;
    modValue.DataSaved = true;
    ScriptedDialogs boxes;
    boxes.expectMessage("Error: 30");
    {
        FakeMain main;
        main.click();
        EXPECT_EQ(modValue.E140SerialNumber, "ABCD");
        EXPECT_EQ(main.dataFile, "<unchanged>") << "a record names its own file";
        ASSERT_TRUE(waitUntil([&] { return calls.contains("copy"); }));
        ended = true;
        ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
        EXPECT_FALSE(main.checked);
        EXPECT_EQ(main.caption, "Пуск измерений");
    }
    EXPECT_EQ(calls, QStringList({"prepare", "start", "copy", "stop"}));
    EXPECT_TRUE(modValue.DataSaved) << "a continuous record is saved as it runs";
    EXPECT_TRUE(boxes.allUsed());
    modMeasurement::setRecordMode(previous);
}

// The tick and the stop go by the kind of measurement that was started: a record whose state has
// lost SolidMode on the way (a file of other settings put into it) still ends as a record.
TEST_F(Measurement, TheStopGoesByTheKindOfMeasurementStarted)
{
    QStringList calls;
    modMeasurement::RecordMode mode;
    mode.prepare = [&](MeasurementSeam &) { return true; };
    mode.start = [&](MeasurementSeam &, char *) {
        calls << "start";
        return 0;
    };
    mode.copy = [&](MeasurementSeam &) {
        if (!calls.endsWith("copy"))
            calls << "copy";
        return false;
    };
    mode.stop = [&](MeasurementSeam &) {
        calls << "stop";
        return 0;
    };
    const modMeasurement::RecordMode previous = modMeasurement::setRecordMode(mode);
    modValue.SolidMode = true;
    modValue.DataSaved = true;
    {
        ScriptedDialogs none;
        FakeMain main;
        main.click();
        ASSERT_TRUE(waitUntil([&] { return calls.contains("copy"); }));
        modValue.SolidMode = false;
        calls.clear();
        main.click();
        ASSERT_TRUE(waitUntil([&] { return !main.timer.isActive(); }));
    }
    EXPECT_EQ(calls, QStringList({"copy", "stop"})) << "the last tick copies the record's ring, then stops the record";
    EXPECT_TRUE(modValue.DataSaved) << "a record is saved as it runs";
    modMeasurement::setRecordMode(previous);
}

// A refresh period longer than the window: the stream gets blocks of the whole window.
TEST_F(Measurement, RefreshBlockLargerThanTheWindowStillStarts)
{
    SimulatedModule module;
    ScriptedDialogs boxes;
    modValue.FreqDescR = 16384;
    modValue.TimeRefresh = 0.5f;
    modMeasurement::AccountRefreshBlock();
    ASSERT_EQ(modValue.RefreshBlock, 8192);
    FakeMain main;
    main.click();
    EXPECT_TRUE(main.timer.isActive());
    EXPECT_EQ(modValue.RefreshBlock, 8192) << "the setting itself is kept";
}

// The runout channels' 20 Hz low-pass of the stop: a record of any row count is filtered; one the
// library cannot filter is left as it was and a box says why.
TEST_F(Measurement, RunoutFilterOfTheStopFiltersAnyRowCountOrSaysWhyNot)
{
    ScriptedDialogs boxes;
    MeasurementState &s = modValue;
    s.ChannelType(1) = 0; // runout; channels 2 to 4 are vibration channels and stay as they are
    s.SignalDataN = 3000;
    s.FreqDesc = 2560;
    auto at = [](int i) { return (i - 1) / 2560.0; };
    for (int i = 1; i <= 3000; ++i)
        for (long c = 1; c <= 2; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(std::lround(
                500 + 100 * std::sin(2 * M_PI * 300 * at(i)) + 100 * std::sin(2 * M_PI * 5 * at(i))));
    const std::vector<int16_t> before(s.SignalData.data(), s.SignalData.data() + 3000 * 32);
    EXPECT_EQ(modMeasurement::FilterRunoutSensors(), 0);
    EXPECT_TRUE(boxes.messages().isEmpty());
    for (int i = 301; i <= 2700; ++i) {
        ASSERT_NEAR(s.SignalData(1, i), 500 + 100 * std::sin(2 * M_PI * 5 * at(i)), 12.0) << i;
        ASSERT_EQ(s.SignalData(2, i), before[static_cast<std::size_t>((i - 1) * 32 + 1)]) << i;
    }

    s.SignalDataN = 1;
    const int16_t first = s.SignalData(1, 1);
    boxes.expectMessage("Сигналы датчиков биения не отфильтрованы: в записи меньше двух отсчётов.");
    EXPECT_EQ(modMeasurement::FilterRunoutSensors(), 1);
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.messages().last().title, "Varnetrix");
    EXPECT_EQ(s.SignalData(1, 1), first);
}
