#include "core/libraryBinding.h"
#include "core/modValue.h"
#include "reports/notice.h"
#include "shell/bandValues.h"
#include "shell/modRecount.h"
#include "views/signal/parameterBar.h"
#include "views/signal/readoutModel.h"
#include "views/signal/signalKernels.h"
#include "tests/support/RotorRecord.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using modRecount::Step;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int32_t kRows = 4096;

const std::vector<Step> kWindowSteps = {
    Step::SpectrBuild,        Step::SpectrOutStatusBarParameter, Step::SpectrumBuild,
    Step::SignalSetMaxValueMas, Step::SignalAccountChannelY0,    Step::SignalBuild,
    Step::SignalOutStatusBarParameter, Step::TraectoriaBuild,    Step::FormaRotorInitData,
    Step::FormaRotorDiagramInitData, Step::FormaRotorSpectrInitData, Step::FilePropertyOutData,
    Step::PlayerBuildWaveFile, Step::SetupProbeReload,           Step::SetupFilterReload,
    Step::ColorPropertyOutInfoColor, Step::ParametersOutData,   Step::MarkerRecordRows,
};

void fill(int32_t ch, const std::function<double(int32_t)> &f)
{
    for (int32_t s = 1; s <= modValue.SignalDataN; ++s)
        modValue.SignalData(ch, s) = static_cast<int16_t>(std::lround(f(s)));
}

double sine(int32_t s, double hz, double amplitude)
{
    return amplitude * std::sin(2 * kPi * hz * (s - 1) / modValue.FreqDesc);
}

// A record of n rows, its window the whole of it and the FFT block as long.
void wholeRecordOf(int32_t n)
{
    modValue.SignalDataN = n;
    modValue.SignalEnd = n;
    modValue.BlockSizeFFT = n;
}

class Recount : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        bandValues::forget();
        steps.clear();
        windowCalls.clear();
        checked.clear();
        MeasurementState &s = modValue;
        s.SignalDataN = kRows;
        s.SignalBegin = 1;
        s.SignalEnd = kRows;
        s.FreqDesc = 4096;
        s.FreqDescR = 4096;
        s.BlockSizeFFT = kRows;
        s.FirstChannelActive = 1;
        s.ChannelDifferential = 0;
        for (long c = 1; c <= 32; ++c) {
            s.ChannelOn(c) = c <= 4 ? 1 : 0;
            s.ChannelType(c) = 1;
            s.Ku(c) = 10;
            for (long k = 1; k <= 7; ++k)
                s.ProbeFreq(k, c) = -1;
        }
        modRecount::setMenuCheckedQuery([this](const char *item) { return checked.contains(QString::fromLatin1(item)); });
        modRecount::setStepObserver([this](Step step, int32_t arg) {
            QString name = modRecount::stepName(step);
            if (step == Step::ChannelSpectr || step == Step::Probe || step == Step::VolumeField
                || step == Step::FormaRotorAccount)
                name += QStringLiteral("(%1)").arg(arg);
            steps << name;
        });
        for (Step w : kWindowSteps)
            modRecount::setWindowCall(w, [this, w] { windowCalls << modRecount::stepName(w); });
    }
    void TearDown() override
    {
        modRecount::setMenuCheckedQuery(nullptr);
        modRecount::setStepObserver(nullptr);
        for (Step w : kWindowSteps)
            modRecount::setWindowCall(w, nullptr);
    }

    QSet<QString> checked;
    QStringList steps;
    QStringList windowCalls;
};

// Which open flags a case sets.
enum Open : unsigned {
    Signal = 1u << 0,
    Spectr = 1u << 1,
    Spectrum = 1u << 2,
    Traectoria = 1u << 3,
    FormaAll = 1u << 4,
    Tools = 1u << 5, // file properties, player, probe and filter tables, legend, read-out window
    Notice = 1u << 6,
};

void open(unsigned windows)
{
    MeasurementState &s = modValue;
    s.SignalViewShown = windows & Signal;
    s.SpectrViewShown = windows & Spectr;
    s.SpectrumViewShown = windows & Spectrum;
    s.TraectoriaViewShown = windows & Traectoria;
    s.FormaRotorViewShown = s.FormaRotorDiagramShown = s.FormaRotorSpectrShown = windows & FormaAll;
    s.FilePropertyShown = s.PlayerShown = s.SetupProbeShown = s.SetupFilterShown = s.ColorPropertyShown =
        s.ParametersViewShown = windows & Tools;
    s.NoticeShown = windows & Notice;
}

} // namespace

TEST_F(Recount, StepsFollowTheOpenWindowsAndOptions)
{
    struct Case {
        const char *what;
        void (*procedure)();
        unsigned windows;
        QStringList menus;
        std::function<void()> setup;
        QStringList expected;
    };
    const QString signalDraw = "SignalSetMaxValueMas SignalAccountChannelY0 SignalBuild";
    auto split = [](const QString &text) { return text.split(' ', Qt::SkipEmptyParts); };
    const std::vector<Case> cases = {
        {"nothing open: the marks of the record all the same", modRecount::RecountAll, 0, {}, {},
         split("NoticeShow Marks NoticeClose")},
        {"nothing open while measuring: no search", modRecount::RecountAll, 0, {"mnuFileRecord"}, {}, {}},
        {"oscillogram", modRecount::RecountAll, Signal, {}, {},
         split("NoticeShow Marks ChannelSpectr(1) SignalMax " + signalDraw + " NoticeClose")},
        {"oscillogram with its parameter bar", modRecount::RecountAll, Signal, {"mnuSignalStatusBarParameter"}, {},
         split("NoticeShow Marks ChannelSpectr(1) Probe(1) SignalMax VolumeField(1) " + signalDraw
               + " SignalOutStatusBarParameter NoticeClose")},
        {"a parameter bar's option with no view open: the peaks read this pass's spectrum", modRecount::RecountAll,
         FormaAll, {"mnuSignalStatusBarParameter"}, {},
         split("NoticeShow Marks ChannelSpectr(1) Probe(1) FormaRotorAccount(1) FormaRotorInitData "
               "FormaRotorDiagramInitData FormaRotorSpectrInitData NoticeClose")},
        {"spectrum with its parameter bar", modRecount::RecountAll, Spectr, {"mnuSpectrStatusBarParameter"}, {},
         split("NoticeShow Marks ChannelSpectr(1) Probe(1) SpectrBuild SpectrOutStatusBarParameter NoticeClose")},
        {"spectral views and orbit while measuring: the pair's partner before the current channel",
         modRecount::RecountAll, Spectr | Spectrum | Traectoria, {"mnuFileRecord"},
         [] { modValue.FirstChannelActive = 3; },
         split("Marks ChannelSpectr(4) ChannelSpectr(3) SignalMax SpectrBuild SpectrumBuild TraectoriaBuild")},
        {"everything in the oscillogram and the orbit", modRecount::RecountAll, Signal | Spectr | Spectrum | Traectoria,
         {"mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"}, {},
         split("NoticeShow Marks ChannelSpectr(2) ChannelSpectr(1) Probe(1) SignalMax VolumeField(1) SpectrBuild "
               "SpectrOutStatusBarParameter SpectrumBuild "
               + signalDraw + " SignalOutStatusBarParameter TraectoriaBuild NoticeClose")},
        {"orbit of the last of 16 inputs: no partner", modRecount::RecountAll, Traectoria, {},
         [] {
             modValue.ChannelDifferential = 1;
             modValue.FirstChannelActive = 16;
         },
         split("NoticeShow Marks ChannelSpectr(16) SignalMax TraectoriaBuild NoticeClose")},
        {"orbit of input 15 of 16", modRecount::RecountAll, Traectoria, {},
         [] {
             modValue.ChannelDifferential = 1;
             modValue.FirstChannelActive = 15;
         },
         split("NoticeShow Marks ChannelSpectr(16) ChannelSpectr(15) SignalMax TraectoriaBuild NoticeClose")},
        {"rotor views, no coil channel: they say why", modRecount::RecountAll, FormaAll, {}, {},
         split("NoticeShow Marks FormaRotorAccount(1) FormaRotorInitData FormaRotorDiagramInitData "
               "FormaRotorSpectrInitData NoticeClose")},
        {"rotor views, a rotor record", modRecount::RecountAll, FormaAll, {}, rotorRecord,
         split("NoticeShow Marks FormaRotorAccount(0) FormaRotorInitData FormaRotorDiagramInitData "
               "FormaRotorSpectrInitData NoticeClose")},
        {"tool windows: the read-out's constant component", modRecount::RecountAll, Tools, {}, {},
         split("NoticeShow Marks ChannelSpectr(1) VolumeField(1) FilePropertyOutData PlayerBuildWaveFile "
               "SetupProbeReload SetupFilterReload ColorPropertyOutInfoColor ParametersOutData NoticeClose")},
        {"tool windows while measuring: no tables rebuilt, no notice", modRecount::RecountAll, Tools, {"mnuFileRecord"},
         {},
         split("Marks ChannelSpectr(1) VolumeField(1) FilePropertyOutData PlayerBuildWaveFile "
               "ColorPropertyOutInfoColor ParametersOutData")},
        {"notice already open: closed at the end", modRecount::RecountAll, Notice, {}, {}, split("Marks NoticeClose")},
        {"notice open while measuring: left alone", modRecount::RecountAll, Notice, {"mnuFileRecord"}, {}, {}},
        {"lighter pass", modRecount::RecountSpectr, Signal | Spectr | Spectrum | Traectoria,
         {"mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"}, {},
         split("ChannelSpectr(1) Probe(1) SpectrBuild SpectrOutStatusBarParameter SignalOutStatusBarParameter "
               "SpectrumBuild TraectoriaBuild")},
        {"lighter pass on a tachometer channel", modRecount::RecountSpectr, Signal | Spectr | Traectoria,
         {"mnuSignalStatusBarParameter"}, [] { modValue.ChannelType(1) = 3; }, {}},
        {"orbit spectra", modRecount::AccountOrbitSpectra, 0, {}, {}, split("ChannelSpectr(2) ChannelSpectr(1)")},
        {"channel parameters", [] { modRecount::RecountChannelParameters(2); }, 0, {}, {},
         split("ChannelSpectr(2) VolumeField(2) Probe(2)")},
        {"channel probe values for the orbit's ellipse: no band values", [] { modRecount::RecountChannelProbe(2); },
         0, {}, {}, split("ChannelSpectr(2) Probe(2)")},
        {"cut to revolutions", modRecount::CutToRevolutions, 0, {}, {}, split("Marks CutSignal Marks")},
    };
    for (const Case &c : cases) {
        SetUp();
        open(c.windows);
        checked = QSet<QString>(c.menus.begin(), c.menus.end());
        if (c.setup)
            c.setup();
        c.procedure();
        EXPECT_EQ(steps, c.expected) << c.what;
        QStringList windowSteps;
        for (const QString &name : steps)
            if (name != "NoticeShow" && name != "NoticeClose" && !name.contains('(') && name != "SignalMax"
                && name != "Marks" && name != "CutSignal")
                windowSteps << name;
        EXPECT_EQ(windowCalls, windowSteps) << c.what << ": each window step runs the window's own call";
        if (!checked.contains("mnuFileRecord")) {
            EXPECT_FALSE(modValue.NoticeShown) << c.what;
        }
        TearDown();
    }
}

TEST_F(Recount, NoticeTextAndOwnershipDuringMeasurement)
{
    QStringList shown;
    int closed = 0;
    const NoticeHooks previous = setNoticeHooks(
        {{}, [&](const QString &a, const QString &b, const QString &c) { shown << a + "|" + b + "|" + c; },
         [&] { ++closed; }, {}});
    modRecount::RecountAll();
    EXPECT_EQ(shown, QStringList{"Подождите, идет обработка данных ...||"});
    EXPECT_EQ(closed, 1);

    checked = {"mnuFileRecord"};
    ShowNotice("ПЕРЕГРУЗКА !!!");
    modRecount::RecountAll();
    EXPECT_TRUE(modValue.NoticeShown) << "during a measurement the overload check owns the notice";
    EXPECT_EQ(closed, 1);
    setNoticeHooks(previous);
    CloseNotice();
}

// The orbit's partner channel must not leave its spectrum where the spectrum view, the probe values
// and the parameter bars read the current channel's.
TEST_F(Recount, OrbitLeavesTheCurrentChannelsSpectrum)
{
    MeasurementState &s = modValue;
    s.StatusFilterConst = true;
    fill(1, [](int32_t i) { return sine(i, 100, 1000); });
    fill(2, [](int32_t i) { return 300 + sine(i, 700, 3000); });
    s.FreqOneGarmonic = 100;
    checked = {"mnuSpectrStatusBarParameter"};
    open(Spectr);
    modRecount::RecountAll();
    const std::vector<double> alone(s.SpectrAmp.data(), s.SpectrAmp.data() + s.SpectrLines);
    const int32_t maxAlone = s.SpectrMax;
    const int32_t probeAlone = s.ProbeAmpl(0);
    ASSERT_GT(probeAlone, 0);
    ASSERT_EQ(s.ChannelZeroCode(2), 0);

    open(Spectr | Traectoria);
    modRecount::RecountAll();
    EXPECT_EQ(std::vector<double>(s.SpectrAmp.data(), s.SpectrAmp.data() + s.SpectrLines), alone);
    EXPECT_EQ(s.SpectrMax, maxAlone);
    EXPECT_EQ(s.ProbeAmpl(0), probeAlone);
    EXPECT_EQ(s.ChannelZeroCode(2), 300) << "the partner's constant component is refreshed";

    s.ChannelZeroCode(2) = 0;
    modRecount::AccountOrbitSpectra();
    EXPECT_EQ(std::vector<double>(s.SpectrAmp.data(), s.SpectrAmp.data() + s.SpectrLines), alone);
    EXPECT_EQ(s.ChannelZeroCode(2), 300);
}

// The parameter bars' first harmonic comes from the spectrum of the samples in memory whatever
// views are open: two records in turn (a 1X of 400, then of 1000 codes), each read with the
// oscillogram open and with no view open at all, give the same values.
TEST_F(Recount, PeaksAreThoseOfTheRecordWhateverViewsAreOpen)
{
    MeasurementState &s = modValue;
    s.FreqOneGarmonic = 16; // a whole number of periods in the window
    checked = {"mnuSignalStatusBarParameter"};
    std::vector<int32_t> peaks;
    for (const double amplitude : {400.0, 1000.0}) {
        fill(1, [amplitude](int32_t i) { return sine(i, 16, amplitude); });
        open(0);
        modRecount::RecountAll();
        const int32_t alone = s.ProbeAmpl(0);
        open(Signal);
        modRecount::RecountAll();
        EXPECT_GT(s.ProbeAmpl(0), 0);
        EXPECT_EQ(alone, s.ProbeAmpl(0)) << amplitude;
        peaks.push_back(alone);
    }
    // The peaks follow the waves written: 1000 codes read 2.5 times 400 (within the rounding of two
    // whole numbers), so neither record's value is one left by an earlier pass.
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[1], 2.5 * peaks[0], 2.0) << peaks[0] << " and " << peaks[1];
}

// Reports and the read-out window take the band values with every view closed.
TEST_F(Recount, ChannelParametersComputeTheBandsWithTheViewsClosed)
{
    MeasurementState &s = modValue;
    fill(2, [](int32_t i) { return sine(i, 0.5, 400) + sine(i, 10, 1000) + sine(i, 100, 500); });
    modRecount::RecountChannelParameters(2);
    EXPECT_GT(s.VolumeFieldMax(0), 0);
    for (long band = 1; band <= 3; ++band)
        EXPECT_GT(s.VolumeFieldMax(band), 0) << "band " << band;
    EXPECT_GT(s.VolumeFieldMax(2), s.VolumeFieldMax(3)) << "10 Hz at 1000 codes against 100 Hz at 500";
}

// The line spacing and count of a record of n rows at the block size in use. The spectrum stretches
// the rows onto the power of two at or above them (at most 524288 points) and transforms the block's
// first points of that stretch, which lie n / points rows apart; the lines counted are those the
// spectrum writes, the whole ones below half the rate.
TEST_F(Recount, StepDescIsTheSpacingOfTheBlocksLines)
{
    struct {
        int32_t block, n;
        double step;
        int32_t lines;
    } cases[] = {
        {4096, 32768, 32000.0 / 4096, 2048},
        {1048576, 32768, 32000.0 / 32768, 16384},
        {8192, 45056, 32000.0 * 65536 / (45056.0 * 8192), 2816}, // below half the rate: 45056 x 8192 / 65536 / 2
        {512, 901, 32000.0 * 1024 / (901.0 * 512), 225},          // 225.25
        {1024, 901, 32000.0 / 901, 450},                          // the block holds the stretch: 450.5
        {512, 1003, 32000.0 * 1024 / (1003.0 * 512), 250},        // 250.75: the spectrum writes 250 lines
        {524288, 1048576, 32000.0 / 1048576, 524288},             // the stretch is 524288 points: all of them
        {8, 5, 32000.0 / 5, 2},  // 2.5
        {8, 7, 32000.0 / 7, 3},  // 3.5
        {0, 32768, 32000.0 / 32768, 16384}, // no spectrum: the record's own spacing, never the one before
        {4096, 0, -1, -1},       // no samples: unchanged
    };
    for (const auto &c : cases) {
        MeasurementState &s = modValue;
        s.FreqDesc = 32000;
        s.BlockSizeFFT = c.block;
        s.StepDesc = -1;
        s.SpectrLines = -1;
        int32_t n = c.n;
        modRecount::AccountStepDesc(n);
        EXPECT_DOUBLE_EQ(s.StepDesc, c.step) << c.block << " " << c.n;
        EXPECT_EQ(s.SpectrLines, c.lines) << c.block << " " << c.n;
        EXPECT_EQ(n, c.n);
    }
}

// The lines counted for a record are those its spectrum writes, at odd row counts too: no view
// draws a line the spectrum never wrote.
TEST_F(Recount, StepDescCountsTheLinesTheSpectrumWrites)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 2677;
    fill(1, [](int32_t r) { return 300 * std::sin(0.37 * r); });
    for (const int32_t n : {1003, 1001, 901, 4095, 17, 33}) {
        for (const int32_t block : {512, 1024, 256, 4096}) {
            s.SignalDataN = n;
            s.SignalBegin = 1;
            s.SignalEnd = n;
            s.BlockSizeFFT = block;
            int32_t rows = n;
            modRecount::AccountStepDesc(rows);
            const double step = s.StepDesc;
            const int32_t lines = s.SpectrLines;
            s.StepDesc = -1;
            s.SpectrLines = -1;
            s.SpectrViewShown = true;
            modRecount::AccountChannelSpectr(1);
            EXPECT_EQ(s.SpectrLines, lines) << n << " " << block;
            EXPECT_DOUBLE_EQ(s.StepDesc, step) << n << " " << block;
        }
    }
}

TEST_F(Recount, ChannelScansStopAtTheLastInput)
{
    MeasurementState &s = modValue;
    for (long c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 0;
        s.Active(c) = 0;
    }
    EXPECT_EQ(modRecount::FindOtmetchickChannel(), 0);
    EXPECT_EQ(modRecount::CountChannelsActive(), 0);

    s.ChannelType(20) = 3;
    s.ChannelOn(20) = 2; // on in any other sense than 1 still counts for the tachometer search
    s.ChannelType(25) = 3;
    s.ChannelOn(25) = 1;
    for (long c : {2, 5, 16, 17, 30}) {
        s.ChannelOn(c) = 1;
        s.Active(c) = 1;
    }
    s.Active(20) = 1;
    EXPECT_EQ(modRecount::FindOtmetchickChannel(), 20);
    EXPECT_EQ(modRecount::CountChannelsActive(), 5);
    s.ChannelDifferential = 1;
    EXPECT_EQ(modRecount::FindOtmetchickChannel(), 0);
    EXPECT_EQ(modRecount::CountChannelsActive(), 3);
}

// A window that asks for a full pass while one runs gets one more pass afterwards, never a pass
// inside the running one.
TEST_F(Recount, PassIsNeverNested)
{
    open(Signal);
    int builds = 0;
    modRecount::setWindowCall(Step::SignalBuild, [&] {
        ++builds;
        modRecount::RecountAll();
        modRecount::RecountAll();
    });
    modRecount::RecountAll();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(steps.count("NoticeShow"), 2);
    EXPECT_EQ(steps.count("NoticeClose"), 2);
    EXPECT_EQ(steps.indexOf("NoticeClose"), steps.lastIndexOf("NoticeShow") - 1) << steps.join(' ').toStdString();
}

// While no measurement runs, every pass finds the marks of the record and the rotation speed they
// give, whatever window is open, and the speed panel follows; during a measurement a pass searches
// only for the views that need the marks, so a live tick costs no search more.
TEST_F(Recount, SpeedOfTheRecordFollowsEveryPassWhileNothingRuns)
{
    MeasurementState &s = modValue;
    // Input 3 a tachometer: a pulse every 1024 rows at 4096 rows a second turns at 240 rpm, 120 % of
    // the nominal 200 rpm.
    s.ChannelType(3) = 3;
    s.FreqRotorN = 200;
    s.OtmetchickAuto = 0;
    s.OtmetchickLevel = 1000;
    s.OtmetchickDirect = 1;
    s.OtmetchickDrebezg = 10;
    fill(3, [](int32_t r) { return (r - 1) % 1024 < 4 ? 2000.0 : 0.0; });
    int panels = 0;
    modRecount::setSpeedPanelCall([&] { ++panels; });
    modRecount::RecountAll();
    EXPECT_EQ(s.MarkCount, kRows / 1024);
    EXPECT_EQ(s.RotorSpeedText, QString::fromUtf8("240,00 об/мин (120%) "));
    EXPECT_EQ(panels, 1);
    // The tachometer switched off: no marks, no speed.
    s.ChannelOn(3) = 0;
    modRecount::RecountAll();
    EXPECT_EQ(s.MarkCount, 0);
    EXPECT_TRUE(s.RotorSpeedText.isEmpty());
    EXPECT_EQ(panels, 2);
    // Measuring with nothing open: no search, and the panel is left alone.
    s.ChannelOn(3) = 1;
    checked = {QStringLiteral("mnuFileRecord")};
    steps.clear();
    modRecount::RecountAll();
    EXPECT_FALSE(steps.contains("Marks"));
    EXPECT_EQ(panels, 2);
    modRecount::setSpeedPanelCall(nullptr);
}

TEST_F(Recount, WindowStepsRunOnlyForOpenWindowsAndRegisteredCalls)
{
    open(Spectr);
    modRecount::setWindowCall(Step::SpectrBuild, nullptr);
    modRecount::RecountAll();
    EXPECT_TRUE(steps.contains("SpectrBuild")) << "observed";
    EXPECT_TRUE(windowCalls.isEmpty());
    modValue.FirstChannelActive = 0; // no current channel yet: nothing to analyse, nothing out of range
    steps.clear();
    modRecount::RecountAll();
    modRecount::RecountSpectr();
    EXPECT_EQ(steps, QStringList({"NoticeShow", "Marks", "SpectrBuild", "NoticeClose"}));
}

// On a long record the constant components, the window values and the current channel's codes of
// the analysed range come from one walk over the rows, the spectrum from those codes, and the
// parameter bar's band values beside the spectral views. Every value must be the one of the steps
// taken one after another, as the library calls below make them; the work arrays start with
// leftovers, so that any element the kernels would clear and do not shows.
TEST_F(Recount, OneWalkThenTheSpectrumGiveTheValuesOfTheStepsInOrder)
{
    MeasurementState &s = modValue;
    const int32_t n = 1 << 17;
    s.SignalDataN = n;
    s.SignalEnd = n;
    s.BlockSizeFFT = 65536;
    s.StatusFilterConst = true;
    s.FreqOneGarmonic = 1;
    s.FreqRotorN = 60;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.ProbeFreq(1, 1) = 50;
    s.ChannelType(3) = 3; // the tachometer: one pulse a second
    // The record from `shift` rows on of one long run of the signals.
    auto fillRecord = [](int32_t shift) {
        fill(1, [shift](int32_t r) {
            const int32_t i = r + shift;
            return 300 + sine(i, 1, 900) + sine(i, 50, 400) + int(int64_t(i) * 7919 % 61) - 30;
        });
        fill(2, [shift](int32_t r) {
            const int32_t i = r + shift;
            return -500 + sine(i, 1, 700) + int(int64_t(i) * 104729 % 41) - 20;
        });
        fill(3, [shift](int32_t r) { return (r + shift - 1) % 4096 < 40 ? 3000.0 : 0.0; });
        fill(4, [shift](int32_t r) { return sine(r + shift, 3, 2000); });
    };
    fillRecord(0);
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"};
    open(Signal | Spectr | Traectoria);

    auto leftovers = [&s] {
        std::fill(s.SpectrRe.data(), s.SpectrRe.data() + s.SpectrRe.size(), 7.5);
        std::fill(s.SpectrIm.data(), s.SpectrIm.data() + s.SpectrIm.size(), -7.5);
        std::fill(s.SpectrSaveRe.data(), s.SpectrSaveRe.data() + s.SpectrSaveRe.size(), 3.25);
        std::fill(s.SpectrSaveIm.data(), s.SpectrSaveIm.data() + s.SpectrSaveIm.size(), -3.25);
        std::fill(s.SpectrAmp.data(), s.SpectrAmp.data() + s.SpectrAmp.size(), 1.5);
        std::fill(s.SpectrWholeSaveRe.data(), s.SpectrWholeSaveRe.data() + s.SpectrWholeSaveRe.size(), 2.75);
        std::fill(s.SpectrWholeSaveIm.data(), s.SpectrWholeSaveIm.data() + s.SpectrWholeSaveIm.size(), -2.75);
        std::fill(s.SpectrWholeAmp.data(), s.SpectrWholeAmp.data() + s.SpectrWholeAmp.size(), 0.5);
    };
    struct Inputs {
        int32_t markCount, level, direct;
        std::vector<int32_t> marks, zero;
    };
    auto inputs = [&s] {
        return Inputs{s.MarkCount, s.OtmetchickLevel, s.OtmetchickDirect,
                      std::vector<int32_t>(s.Marks.data(), s.Marks.data() + s.Marks.size()),
                      std::vector<int32_t>(s.ChannelZeroCode.data(), s.ChannelZeroCode.data() + 32)};
    };
    auto restore = [&s](const Inputs &in) {
        s.MarkCount = in.markCount;
        s.OtmetchickLevel = in.level;
        s.OtmetchickDirect = in.direct;
        std::copy(in.marks.begin(), in.marks.end(), s.Marks.data());
        std::copy(in.zero.begin(), in.zero.end(), s.ChannelZeroCode.data());
    };
    // Everything the steps write, as raw bytes.
    auto results = [&s] {
        std::vector<std::vector<char>> r;
        auto add = [&r](const void *p, std::size_t bytes) {
            const char *c = static_cast<const char *>(p);
            r.emplace_back(c, c + bytes);
        };
        add(s.SpectrRe.data(), s.SpectrRe.size() * sizeof(double));
        add(s.SpectrIm.data(), s.SpectrIm.size() * sizeof(double));
        add(s.SpectrSaveRe.data(), s.SpectrSaveRe.size() * sizeof(double));
        add(s.SpectrSaveIm.data(), s.SpectrSaveIm.size() * sizeof(double));
        add(s.SpectrAmp.data(), s.SpectrAmp.size() * sizeof(double));
        add(s.SpectrWholeSaveRe.data(), s.SpectrWholeSaveRe.size() * sizeof(double));
        add(s.SpectrWholeSaveIm.data(), s.SpectrWholeSaveIm.size() * sizeof(double));
        add(s.SpectrWholeAmp.data(), s.SpectrWholeAmp.size() * sizeof(double));
        add(s.ChannelZeroCode.data(), 32 * sizeof(int32_t));
        add(s.ProbeAmpl.data(), s.ProbeAmpl.size() * sizeof(int32_t));
        add(s.ProbePhase.data(), s.ProbePhase.size() * sizeof(int32_t));
        add(s.ProbeFreqFound.data(), s.ProbeFreqFound.size() * sizeof(float));
        add(s.SignalPeak.data(), 32 * sizeof(int32_t));
        add(s.SignalMean.data(), 32 * sizeof(int32_t));
        add(s.SignalLast.data(), 32 * sizeof(int32_t));
        add(s.Marks.data(), s.Marks.size() * sizeof(int32_t));
        const double scalars[] = {s.StepDesc, double(s.SpectrLines), double(s.SpectrMax), s.StepDescWhole,
                                  double(s.SpectrLinesWhole), double(s.SpectrWholeApart), double(s.MarkCount),
                                  s.RpmStart, s.RpmEnd, double(s.RpmStartPct), double(s.RpmEndPct),
                                  double(s.OtmetchickLevel), double(s.OtmetchickDirect)};
        add(scalars, sizeof scalars);
        return r;
    };
    // The steps of the pass one after another: the marks, the partner's spectrum without
    // amplitudes, the current channel's (the block of 65536 points leaves the most of the range
    // out, so the whole range's spectrum is made first, apart, for the values), its probe values,
    // the window values; and the band values, in work arrays of their own (the shared ones are the
    // spectrum's), which the pass asks of the band-values worker.
    std::array<int32_t, 4> bandMax{}, bandMean{};
    auto inOrder = [&s, &bandMax, &bandMean] {
        dll::Otmetchick(s.SignalData.data(), s.SignalDataN, s.ChannelOn.data(), s.ChannelType.data(), &s.MarkCount,
                        s.Marks.data(), s.FreqDesc, s.FreqRotorN, &s.RpmStart, &s.RpmEnd, &s.RpmStartPct,
                        &s.RpmEndPct, s.OtmetchickAuto, &s.OtmetchickLevel, &s.OtmetchickDirect, s.SignalBegin,
                        s.SignalEnd, s.SelectBegin, s.SelectEnd, s.OtmetchickDrebezg, s.OtmetchickNoise);
        dll::AccountSpectrFull(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(),
                               s.SpectrAmp.data(), s.SelectBegin, s.SelectEnd, s.SignalBegin, s.SignalEnd, 1048576,
                               s.SignalDataN, s.SignalData.data(), 2, s.ChannelZeroCode.data(), s.ChannelType.data(),
                               -1, s.BlockSizeFFT, &s.StepDesc, s.FreqDesc, &s.SpectrLines, &s.SpectrMax, s.Ku.data(),
                               s.MarkCount, s.Marks.data(), 0);
        dll::AccountSpectrFull(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrWholeSaveRe.data(),
                               s.SpectrWholeSaveIm.data(), s.SpectrWholeAmp.data(), s.SelectBegin, s.SelectEnd,
                               s.SignalBegin, s.SignalEnd, 1048576, s.SignalDataN, s.SignalData.data(), 1,
                               s.ChannelZeroCode.data(), s.ChannelType.data(), -1, 1048576, &s.StepDescWhole,
                               s.FreqDesc, &s.SpectrLinesWhole, &s.SpectrMaxWhole, s.Ku.data(), s.MarkCount,
                               s.Marks.data(), -1);
        dll::AccountSpectrFull(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(),
                               s.SpectrAmp.data(), s.SelectBegin, s.SelectEnd, s.SignalBegin, s.SignalEnd, 1048576,
                               s.SignalDataN, s.SignalData.data(), 1, s.ChannelZeroCode.data(), s.ChannelType.data(),
                               -1, s.BlockSizeFFT, &s.StepDesc, s.FreqDesc, &s.SpectrLines, &s.SpectrMax, s.Ku.data(),
                               s.MarkCount, s.Marks.data(), -1);
        s.SpectrWholeApart = true;
        dll::AccountProbe(1, s.SpectrLinesWhole, s.ProbeAmpl.data(), s.ProbePhase.data(), s.ProbeFreq.data(),
                          s.ProbeFreqFound.data(), s.ChannelType.data(), s.FreqOneGarmonic, s.StepDescWhole,
                          s.SpectrWholeAmp.data(), s.SpectrWholeSaveRe.data(), s.SpectrWholeSaveIm.data());
        dll::AccountSignalMax(s.SignalData.data(), s.SignalBegin, s.SignalEnd, s.SignalPeak.data(), s.ChannelOn.data(),
                              s.ChannelZeroCode.data(), s.SignalMean.data(), s.SignalLast.data());
        std::vector<double> re(s.SignalDataN), im(s.SignalDataN);
        dll::AccountVolumeField(1, s.Ku.data(), s.ChannelType.data(), s.SignalBegin, s.SignalEnd, s.SelectBegin,
                                s.SelectEnd, s.SignalData.data(), bandMax.data(), bandMean.data(), s.SignalDataN,
                                re.data(), im.data(), s.SpectrWholeSaveRe.data(), s.SpectrWholeSaveIm.data(),
                                s.StepDescWhole, s.SpectrLinesWhole, s.FreqRotorN, 1048576, s.MarkCount,
                                s.Marks.data());
    };

    // The first pass starts without marks; before the second the record moves on by a block and a
    // half-second (as a live tick's copy moves it), so the marks it finds differ from the first's.
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2)
            fillRecord(6144);
        const Inputs before = inputs();
        leftovers();
        inOrder();
        const auto expected = results();
        restore(before);
        leftovers();
        steps.clear();
        modRecount::RecountAll();
        EXPECT_EQ(steps.mid(0, 5), QStringList({"Marks", "ChannelSpectr(2)", "ChannelSpectr(1)", "Probe(1)", "SignalMax"}))
            << "pass " << pass;
        const auto got = results();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == expected[i]) << "pass " << pass << ", result " << i;
        if (pass == 1) {
            ASSERT_GT(s.MarkCount, 20) << "the tachometer's pulses are found";
        }
        EXPECT_NEAR(s.ChannelZeroCode(2), -500, 2) << "the partner's constant component, pass " << pass;
        EXPECT_GT(s.ProbeAmpl(0), 0) << "the first harmonic's peak";
        // The band values, once they have arrived, are those of these samples, marks and inputs.
        bandValues::waitForAsked();
        EXPECT_TRUE(s.CurrentBands.known && s.CurrentBands.key == bandValues::keyOf(s, 1)) << "pass " << pass;
        EXPECT_EQ(s.CurrentBands.result, 0) << "pass " << pass;
        EXPECT_EQ(s.CurrentBands.max, bandMax) << "pass " << pass;
        EXPECT_EQ(s.CurrentBands.mean, bandMean) << "pass " << pass;
        EXPECT_GT(s.CurrentBands.max[3], 0) << "the 50 Hz band";
    }
}

// Without a tachometer the first harmonic of a long window is fitted over the range's codes, which
// the pass copies in its walk over the rows: the values are those of the fit over the samples.
TEST_F(Recount, FirstHarmonicOfALongWindowIsTheFitOverTheSamples)
{
    MeasurementState &s = modValue;
    const int32_t n = 1 << 17;
    wholeRecordOf(n);
    s.BlockSizeFFT = 65536; // an FFT block shorter than the range
    s.StatusFilterConst = true;
    s.FreqOneGarmonic = 1.1;
    fill(1, [](int32_t r) { return 300 + sine(r, 1.13, 900) + sine(r, 50, 400) + int(int64_t(r) * 7919 % 61) - 30; });
    fill(2, [](int32_t r) { return sine(r, 3, 700); });
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"};
    open(Signal | Spectr | Traectoria);
    for (int32_t shift : {0, 3000}) {
        if (shift)
            fill(1, [shift, n](int32_t r) { return (0.5 + double(r) / n) * sine(r + shift, 1.07, 1200) - 800; });
        modRecount::RecountAll();
        ASSERT_EQ(s.MarkCount, 0);
        std::array<int32_t, 8> ampl{}, phase{};
        dll::AccountFirstHarmonic(1, s.Ku.data(), s.ChannelType.data(), s.SignalData.data(), s.SignalDataN, 1048576,
                                  s.SignalBegin, s.SignalEnd, s.SelectBegin, s.SelectEnd, 0, s.Marks.data(),
                                  s.FreqDesc, s.FreqOneGarmonic, s.StepDescWhole, s.SpectrLinesWhole,
                                  s.SpectrWholeAmp.data(), ampl.data(), phase.data());
        EXPECT_GT(ampl[0], 0) << shift;
        EXPECT_EQ(s.ProbeAmpl(0), ampl[0]) << shift;
        EXPECT_EQ(s.ProbePhase(0), phase[0]) << shift;
    }
}

// The read-out window subtracts the current channel's constant component: with only the read-out
// open the pass must take it from the samples in memory, as it does when the oscillogram is open.
// Two records in turn (a voltage at 1000 +- 5 codes, then at 2000 +- 5, as a live tick brings
// them): each reads the same whatever else is open.
TEST_F(Recount, ReadOutShowsTheSameValueWhateverIsOpen)
{
    MeasurementState &s = modValue;
    s.StatusFilterConst = true;
    s.ChannelType(1) = 5; // voltage
    s.Ku(1) = 1;
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мВ");
    QStringList shown;
    modRecount::setWindowCall(Step::ParametersOutData,
                              [&shown] { shown << readout::OutDataText(modValue, readout::readoutCalls()); });
    for (int32_t level : {1000, 2000}) {
        fill(1, [level](int32_t i) { return level + (i * 7 % 11) - 5; });
        shown.clear();
        s.ParametersViewShown = true;
        s.SignalViewShown = false;
        modRecount::RecountAll();
        s.SignalViewShown = true;
        modRecount::RecountAll();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].toStdString(), shown[1].toStdString())
            << "level " << level << ": the read-out alone, then with the oscillogram";
        EXPECT_NEAR(s.ChannelZeroCode(1), level, 1);
    }
}

// The first harmonic's phase is measured against the tachometer marks of the samples the pass
// analyses. A live tick brings samples moved on by a block; a pass over them must give the phase
// that the same samples give once their own marks are known (a second pass over them), never the
// one of the marks found in the samples before, nor a phase measured with no marks while the
// record has them.
TEST_F(Recount, FirstHarmonicPhaseIsMeasuredAgainstTheMarksOfThePass)
{
    MeasurementState &s = modValue;
    const int32_t n = 32768;
    const int32_t turn = 4096; // rows per revolution: 1 Hz at 4096 Hz
    s.SignalDataN = n;
    s.SignalEnd = n;
    s.BlockSizeFFT = n;
    s.FreqRotorN = 60;
    s.FreqOneGarmonic = 1;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.ChannelType(1) = 0; // runout probe
    s.ChannelType(3) = 3; // tachometer
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter"};
    open(Signal);
    // The record from `shift` rows on: one mark per revolution, a 1X of 800 codes 181 degrees after it.
    auto fillFrom = [turn](int32_t shift) {
        fill(1, [=](int32_t r) { return 1000 + 800 * std::cos(2 * kPi * ((r + shift - 1) % turn) / turn - 181 * kPi / 180); });
        fill(3, [=](int32_t r) { return (r + shift - 1) % turn < 40 ? 3000.0 : 0.0; });
    };
    auto phaseOfSettledPass = [] {
        modRecount::RecountAll();
        modRecount::RecountAll();
        return modValue.ProbePhase(0);
    };
    fillFrom(0);
    const int32_t settled = phaseOfSettledPass();
    ASSERT_EQ(s.ProbeAmpl(0), 200) << "800 codes at 10 mV per unit";
    ASSERT_GE(s.MarkCount, 7);

    struct Case {
        const char *what;
        int32_t shift;
        bool marksForgotten;
    } cases[] = {
        {"a block of a quarter turn later", turn / 4, false},
        {"a block of three quarters of a turn later", 3 * turn / 4, false},
        {"a third of a turn later, the marks of before cleared", turn / 3, true},
    };
    for (const Case &c : cases) {
        fillFrom(0);
        modRecount::RecountAll();
        fillFrom(c.shift);
        const int32_t expected = phaseOfSettledPass();
        fillFrom(0);
        modRecount::RecountAll();
        fillFrom(c.shift);
        if (c.marksForgotten)
            s.MarkCount = 0;
        modRecount::RecountAll();
        EXPECT_EQ(s.ProbePhase(0), expected) << c.what;
        EXPECT_NEAR(s.ProbePhase(0), settled, 2) << c.what;
        EXPECT_EQ(s.ProbeAmpl(0), 200) << c.what;
    }
}

namespace {

// The band values of channel ch computed here from the state as it stands, as the kernel gives them
// with the inputs the read-outs' values are tagged with.
BandValuesHeld bandValuesHere(int32_t ch)
{
    MeasurementState &s = modValue;
    BandValuesHeld v;
    v.key = bandValues::keyOf(s, ch);
    std::vector<double> re(1048576), im(1048576), zeros(1048576);
    const std::array<float, 32> ku = kernelKu(s);
    v.result = dll::AccountVolumeField(ch, ku.data(), s.ChannelType.data(), s.SignalBegin, s.SignalEnd, s.SelectBegin,
                                       s.SelectEnd, s.SignalData.data(), v.max.data(), v.mean.data(), s.SignalDataN,
                                       re.data(), im.data(), zeros.data(), zeros.data(), v.key.step, 0, s.FreqRotorN,
                                       1048576, s.MarkCount, s.Marks.data());
    v.known = true;
    return v;
}

} // namespace

// While a measurement runs, a vibration channel's band values are asked of the band-values worker
// and arrive after the pass: the pass never waits for them. What the read-outs show meanwhile is
// never of another record, channel, range or selection: values of the same channel, record and
// range from an earlier tick stand in while a measurement runs, none (pending) otherwise. Values
// that arrive for inputs no longer current are dropped; those of the current inputs are the ones the
// kernel gives for them, computed from the samples the tick copied (the matrix written over
// afterwards), and the shared work arrays are the spectrum's.
TEST_F(Recount, BandValuesArriveBesideTheTickAndNeverOfOtherInputs)
{
    MeasurementState &s = modValue;
    const int32_t n = 1 << 17;
    wholeRecordOf(n);
    s.FreqRotorN = 60;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.ChannelType(3) = 3;
    auto fillRecord = [](int32_t shift) {
        fill(1, [shift](int32_t r) {
            const int32_t i = r + shift;
            return 300 + sine(i, 0.5, 300) + sine(i, 1, 900) + sine(i, 50, 400) + int(int64_t(i) * 7919 % 61) - 30;
        });
        fill(2, [shift](int32_t r) { return sine(r + shift, 7, 1500); });
        fill(3, [shift](int32_t r) { return (r + shift - 1) % 4096 < 40 ? 3000.0 : 0.0; });
    };
    fillRecord(0);
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter"};
    open(Signal | Spectr);

    // A tick: the values are asked for, not there yet.
    modRecount::RecountAll();
    EXPECT_TRUE(bandValues::shown(s, true).pending) << "nothing earlier of this channel to show";
    const std::vector<double> spectrRe(s.SpectrRe.data(), s.SpectrRe.data() + n);
    const BandValuesHeld first = bandValuesHere(1);
    bandValues::waitForAsked();
    EXPECT_EQ(s.CurrentBands.key, first.key);
    EXPECT_EQ(s.CurrentBands.result, 0);
    EXPECT_EQ(s.CurrentBands.max, first.max);
    EXPECT_EQ(s.CurrentBands.mean, first.mean);
    EXPECT_GT(first.max[3], 0) << "the 50 Hz band";
    EXPECT_TRUE(std::equal(spectrRe.begin(), spectrRe.end(), s.SpectrRe.data())) << "the work arrays untouched";
    ShownBands b = bandValues::shown(s, true);
    EXPECT_FALSE(b.pending);
    EXPECT_EQ(b.max, first.max);

    // The next tick's samples: while they are computed, the values of the tick before stand in as
    // long as the measurement runs; the newest, once there, are those of the new samples, though
    // the matrix was written over after the tick.
    fillRecord(1000);
    modRecount::RecountAll();
    const BandValuesHeld second = bandValuesHere(1);
    ASSERT_NE(second.max, first.max);
    b = bandValues::shown(s, true);
    EXPECT_FALSE(b.pending);
    EXPECT_EQ(b.max, first.max) << "the tick before's, while the newest are computed";
    EXPECT_TRUE(bandValues::shown(s, false).pending) << "not once nothing runs";
    fillRecord(2000);
    bandValues::waitForAsked();
    EXPECT_EQ(s.CurrentBands.max, second.max);
    EXPECT_EQ(s.CurrentBands.mean, second.mean);
    fillRecord(1000);

    // Another channel, selection, window or record: nothing of before is shown, and values asked
    // for before the change are dropped when they arrive.
    struct Change {
        const char *what;
        std::function<void()> make, undo;
    };
    const Change changes[] = {
        {"another channel", [&s] { s.FirstChannelActive = 2; }, [&s] { s.FirstChannelActive = 1; }},
        {"a selection", [&s] { s.SelectBegin = 1000, s.SelectEnd = 60000; },
         [&s] { s.SelectBegin = s.SelectEnd = 0; }},
        {"a shorter window", [&s, n] { s.SignalEnd = n - 5000; }, [&s, n] { s.SignalEnd = n; }},
        {"another record", [&s] { ++s.RecordSerial; }, [] {}},
        {"another input range", [&s] { s.ChannelVolume(1) = 1; }, [&s] { s.ChannelVolume(1) = 0; }},
    };
    for (const Change &c : changes) {
        modRecount::RecountAll();
        bandValues::waitForAsked();
        ASSERT_FALSE(bandValues::shown(s, true).pending) << c.what;
        c.make();
        EXPECT_TRUE(bandValues::shown(s, true).pending) << c.what;
        c.undo();
        // Asked for, then changed before they arrive.
        fillRecord(3000);
        modRecount::RecountAll();
        c.make();
        QCoreApplication::processEvents();
        bandValues::waitForAsked();
        EXPECT_FALSE(bandValues::takeArrived()) << c.what;
        EXPECT_TRUE(bandValues::shown(s, true).pending) << c.what << ": the values asked for before are dropped";
        // Asked for anew, they arrive for the new inputs.
        modRecount::RecountAll();
        bandValues::waitForAsked();
        b = bandValues::shown(s, true);
        EXPECT_FALSE(b.pending) << c.what;
        const BandValuesHeld now = bandValuesHere(s.FirstChannelActive);
        EXPECT_EQ(s.CurrentBands.key, now.key) << c.what;
        EXPECT_EQ(b.max, now.max) << c.what;
        c.undo();
        fillRecord(1000);
    }
}

// A measurement's start makes another record of the samples before its first tick has copied any:
// the matrix still holds the record before, and a read-out filled meanwhile asks for nothing and
// shows none (neither the values of before nor values of the old samples as the new record's). A
// file read is another record too, but the matrix holds it: a read-out filled before the pass has
// the values of the samples in memory.
TEST_F(Recount, NoBandValuesOfTheRecordBeforeTheFirstTick)
{
    MeasurementState &s = modValue;
    fill(1, [](int32_t i) { return sine(i, 3, 800) + sine(i, 60, 200); });
    open(Signal);
    checked = {"mnuSignalStatusBarParameter"};
    modRecount::RecountAll();
    ASSERT_FALSE(bandValues::shown(s, false).pending);

    // Started: nothing asked for until the first tick.
    checked << "mnuFileRecord";
    ++s.RecordSerial;
    const BandValuesKey asked = s.BandsAsked;
    EXPECT_TRUE(bandValues::forReadOut().pending);
    EXPECT_EQ(s.BandsAsked, asked);
    fill(1, [](int32_t i) { return sine(i, 5, 600); });
    modRecount::RecountAll();
    bandValues::waitForAsked();
    const BandValuesHeld tick = bandValuesHere(1);
    ShownBands b = bandValues::shown(s, true);
    ASSERT_FALSE(b.pending);
    EXPECT_EQ(b.max, tick.max);

    // A file read while nothing runs: the values of the samples it put in memory, at once.
    checked.remove("mnuFileRecord");
    fill(1, [](int32_t i) { return sine(i, 2, 1000) + sine(i, 100, 100); });
    ++s.RecordSerial;
    b = bandValues::forReadOut();
    ASSERT_FALSE(b.pending);
    EXPECT_EQ(b.max, bandValuesHere(1).max);
}

// While a continuous record's page fills, every tick holds more of the window's rows: the values of
// an earlier tick, over the rows it held, stand in until those of the newest arrive.
TEST_F(Recount, ValuesOfAnEarlierTickStandInWhileThePageFills)
{
    MeasurementState &s = modValue;
    const int32_t n = 1 << 17;
    wholeRecordOf(n);
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = n / 2;
    fill(1, [](int32_t i) { return sine(i, 3, 800) + sine(i, 60, 200); });
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter"};
    open(Signal);
    modRecount::RecountAll();
    bandValues::waitForAsked();
    const BandValuesHeld half = s.CurrentBands;
    ASSERT_EQ(half.key.end, n / 2);

    s.PageRowsHeld = n * 3 / 4;
    modRecount::RecountAll();
    const ShownBands b = bandValues::shown(s, true);
    EXPECT_FALSE(b.pending);
    EXPECT_EQ(b.max, half.max) << "the tick before's, over the rows it held";
    bandValues::waitForAsked();
    EXPECT_EQ(s.CurrentBands.key, bandValues::keyOf(s, 1));
    EXPECT_EQ(s.CurrentBands.key.end, n * 3 / 4);
    EXPECT_FALSE(bandValues::shown(s, false).pending);
}

// Values asked for while nothing runs, after another record was named and before any pass has found
// its samples (the matrix may still hold the record before), are of no tick of it: once a
// measurement runs they never stand in for a tick's values, for a long range (asked of the worker)
// and a short one (computed at once) alike.
TEST_F(Recount, ValuesOfSamplesNoPassFoundNeverStandInForATicks)
{
    MeasurementState &s = modValue;
    for (const int32_t n : {kRows, int32_t(1) << 17}) {
        SCOPED_TRACE(n);
        wholeRecordOf(n);
        checked = {"mnuSignalStatusBarParameter"};
        open(Signal);
        fill(1, [](int32_t i) { return sine(i, 3, 800) + sine(i, 60, 200); });
        modRecount::RecountAll();
        bandValues::waitForAsked();
        ASSERT_FALSE(bandValues::shown(s, false).pending);

        ++s.RecordSerial;
        bandValues::forReadOut();
        bandValues::waitForAsked();
        const BandValuesHeld before = bandValuesHere(1);
        ASSERT_FALSE(bandValues::shown(s, false).pending) << "the samples in memory, while nothing runs";

        // The measurement's first tick: its samples' values are asked for, nothing stands in.
        checked << "mnuFileRecord";
        fill(1, [](int32_t i) { return sine(i, 5, 300) + sine(i, 90, 50); });
        modRecount::RecountAll();
        const ShownBands b = bandValues::shown(s, true);
        EXPECT_TRUE(b.pending || b.max != before.max) << "values of samples no pass found";
        bandValues::waitForAsked();
        EXPECT_EQ(bandValues::shown(s, true).max, bandValuesHere(1).max);
        bandValues::forget();
    }
}

// While a measurement runs, a request waits for the refresh time only while an earlier tick's values
// of the view are shown: values held of samples no pass found stand in for no tick, the read-outs
// show "…", and the newest are asked for at once.
TEST_F(Recount, RequestsWaitTheirTurnOnlyWhileEarlierValuesAreShown)
{
    MeasurementState &s = modValue;
    wholeRecordOf(int32_t(1) << 17);
    checked = {"mnuSignalStatusBarParameter"};
    open(Signal);
    fill(1, [](int32_t i) { return sine(i, 3, 800) + sine(i, 60, 200); });
    s.TimeRefresh = 0.5f;
    ++s.RecordSerial;
    bandValues::forReadOut();
    bandValues::waitForAsked();
    ASSERT_TRUE(s.CurrentBands.known);
    ASSERT_EQ(s.CurrentBands.key.samples, 0u);

    // The measurement's first samples, as a pass finds them.
    s.SamplesGeneration = 7001;
    s.SamplesRecord = s.RecordSerial;
    ASSERT_TRUE(bandValues::shown(s, true).pending);
    bandValues::Asked first = bandValues::ensure(true);
    EXPECT_EQ(first.paceSeconds(), 0.0) << "nothing shown: the newest at once";
    first.submit();
    bandValues::waitForAsked();
    ASSERT_EQ(s.CurrentBands.key.samples, 7001u);

    // The next tick's samples, with the tick before's values shown meanwhile.
    s.SamplesGeneration = 7002;
    ASSERT_FALSE(bandValues::shown(s, true).pending);
    bandValues::Asked next = bandValues::ensure(true);
    EXPECT_DOUBLE_EQ(next.paceSeconds(), 0.5);
    next.submit();
    bandValues::waitForAsked();
    bandValues::forget();
}

// Values computed beside the window's thread are told on the window's thread, from its event loop and
// never inside a pass, once they are in the state: the windows' refresh then shows them as the
// current ones. Values that arrive while a protocol is made wait until it is done (a protocol reads
// the values of its own channels).
TEST_F(Recount, ArrivedValuesAreToldOnTheWindowsThreadOutsideThePass)
{
    MeasurementState &s = modValue;
    const int32_t n = 1 << 17;
    s.SignalDataN = n;
    s.SignalEnd = n;
    fill(1, [](int32_t i) { return sine(i, 3, 800) + sine(i, 60, 200); });
    checked = {"mnuFileRecord", "mnuSignalStatusBarParameter"};
    open(Signal);
    struct Told {
        int times = 0;
        bool onWindowsThread = true, inPass = false, current = true;
    } told;
    bandValues::setArrivedCall([&told, &s] {
        ++told.times;
        told.onWindowsThread = told.onWindowsThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        told.inPass = told.inPass || modRecount::passRunning();
        const ShownBands b = bandValues::shown(s, true);
        told.current = told.current && !b.pending && s.CurrentBands.key == bandValues::keyOf(s, 1);
    });
    for (const bool report : {false, true}) {
        told = Told{};
        fill(1, [report](int32_t i) { return sine(i, report ? 4 : 3, 800) + sine(i, 60, 200); });
        modRecount::RecountAll();
        EXPECT_NE(s.CurrentBands.key, bandValues::keyOf(s, 1)) << "asked for, not there yet";
        s.ReportRunning = report;
        if (report) {
            // Arrived meanwhile: not taken while the protocol runs.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(told.times, 0);
            EXPECT_NE(s.CurrentBands.key, bandValues::keyOf(s, 1));
            s.ReportRunning = false;
        }
        ASSERT_TRUE(waitUntil([&told] { return told.times > 0; })) << report;
        EXPECT_TRUE(told.onWindowsThread) << report;
        EXPECT_FALSE(told.inPass) << report;
        EXPECT_TRUE(told.current) << report;
    }
    bandValues::setArrivedCall(nullptr);
}

// The values derived from the spectrum (the first harmonic's and a probe's amplitude and phase, the
// band values and their means) are those of the whole analysed range whatever FFT block the
// spectrum view shows: in the pass that fills the parameter bars and in the recomputation of one
// channel that the reports and the orbit use. The spectrum view still shows the lines of its block,
// at their true frequencies. Records of 4096, 32768 and 65536 rows at 8192 Hz, a turn of 1024 rows
// (8 Hz), with and without tachometer marks; the first harmonic is measured apart from the samples
// written, by the transform of its frequency over the whole turns (or over the record without marks,
// where it completes whole periods), and read within 1 % and 2 degrees at every block size.
TEST_F(Recount, ValuesComeFromTheWholeRangeWhateverTheBlockSize)
{
    MeasurementState &s = modValue;
    constexpr int32_t rate = 8192;
    constexpr int32_t turn = 1024;
    s.FreqDesc = rate;
    s.FreqDescR = rate;
    s.FreqOneGarmonic = 8;
    s.FreqRotorN = 480;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.StatusFilterConst = true;
    s.ChannelType(3) = 3;
    s.ProbeFreq(1, 1) = 16; // the second harmonic
    checked = {"mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"};
    open(Signal | Spectr);

    // A vibration sensor: 1X of 1200 codes (300 units at 10 mV per unit), 2X of 500, a line at
    // 50.3 Hz (no whole number of periods), a strong line at 612.7 Hz, a drift and some noise.
    const auto signal = [](int32_t i) {
        const double t = (i - 1) / double(rate);
        return 300 + 1200 * std::cos(2 * kPi * 8 * t - 0.7) + 500 * std::sin(2 * kPi * 16 * t + 0.3) +
               300 * std::sin(2 * kPi * 50.3 * t) + 800 * std::sin(2 * kPi * 612.7 * t) + 0.004 * i +
               (int64_t(i) * 7919 % 61) - 30;
    };
    struct Values {
        int32_t ampl[2], phase[2];
        int32_t max[4], mean[4];
    };
    // The values the parameter bar shows (`bar`) or those recomputed for a protocol.
    const auto values = [&s](bool bar) {
        Values v{};
        for (int k = 0; k < 2; ++k) {
            v.ampl[k] = s.ProbeAmpl(k);
            v.phase[k] = s.ProbePhase(k);
        }
        const ShownBands shown = bandValues::shown(s, false);
        EXPECT_FALSE(bar && shown.pending) << "a short range's values are there at once";
        for (int b = 0; b < 4; ++b) {
            v.max[b] = bar ? shown.max[static_cast<std::size_t>(b)] : s.VolumeFieldMax(b);
            v.mean[b] = bar ? shown.mean[static_cast<std::size_t>(b)] : s.VolumeFieldMean(b);
        }
        return v;
    };
    const auto turnDegrees = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); };

    for (const int32_t n : {4096, 32768, 65536}) {
        for (const bool withMarks : {false, true}) {
            s.SignalDataN = n;
            s.SignalBegin = 1;
            s.SignalEnd = n;
            s.ChannelOn(3) = withMarks ? 1 : 0;
            fill(1, signal);
            fill(3, [](int32_t r) { return (r - 1) % turn >= 300 && (r - 1) % turn < 340 ? 3000.0 : 0.0; });
            const auto where = [&](int32_t block) {
                return testing::Message() << n << " rows, " << (withMarks ? "marks" : "no marks") << ", block " << block;
            };

            s.BlockSizeFFT = 1048576;
            modRecount::RecountAll();
            const Values whole = values(true);

            // The first harmonic from the samples: its frequency's transform over whole turns.
            int32_t first = 1, count = n;
            if (withMarks) {
                ASSERT_GE(s.MarkCount, 3) << where(0);
                first = s.Marks(0);
                count = s.Marks(s.MarkCount - 1) - s.Marks(0);
                ASSERT_EQ(count % turn, 0) << where(0);
            } else {
                ASSERT_EQ(s.MarkCount, 0) << where(0);
            }
            double re = 0, im = 0;
            for (int32_t k = 0; k < count; ++k) {
                const double x = s.SignalData(1, first + k);
                re += x * std::cos(2 * kPi * k / turn);
                im -= x * std::sin(2 * kPi * k / turn);
            }
            const double amplitude = 2.5 * (2 * std::hypot(re, im) / count) / s.Ku(1);
            const double phase = std::fmod(360 - std::atan2(im, re) * 180 / kPi, 360.0);
            EXPECT_NEAR(whole.ampl[0], amplitude, 0.01 * amplitude) << where(1048576);
            EXPECT_LE(turnDegrees(whole.phase[0], phase), 2.0) << where(1048576) << ": " << whole.phase[0] << " against " << phase;
            EXPECT_NEAR(whole.ampl[1], 125, 3) << where(1048576) << ": the second harmonic";

            for (const int32_t block : {512, 8192, 1048576}) {
                s.BlockSizeFFT = block;
                modRecount::RecountAll();
                const Values bar = values(true);
                // The spectrum view: the lines of the block, the one at 612.7 Hz where it lies.
                ASSERT_GT(s.StepDesc, 0) << where(block);
                EXPECT_LE(s.SpectrLines, block / 2) << where(block);
                EXPECT_LE(s.SpectrLines * s.StepDesc, rate / 2.0 + 1e-9) << where(block);
                int32_t top = 0;
                for (int32_t k = static_cast<int32_t>(300 / s.StepDesc); k < s.SpectrLines; ++k)
                    if (top == 0 || s.SpectrAmp(k) > s.SpectrAmp(top))
                        top = k;
                EXPECT_LE(std::fabs(top * s.StepDesc - 612.7), s.StepDesc / 2) << where(block) << ": line " << top;

                modRecount::RecountChannelParameters(1);
                const Values report = values(false);
                // The orbit's ellipse: the same peaks without the band values.
                modRecount::RecountChannelProbe(1);
                const Values orbit = values(false);
                for (const Values &v : {bar, report, orbit}) {
                    for (int k = 0; k < 2; ++k) {
                        EXPECT_NEAR(v.ampl[k], whole.ampl[k], 0.01 * whole.ampl[k]) << where(block) << ", peak " << k;
                        EXPECT_LE(turnDegrees(v.phase[k], whole.phase[k]), 2.0) << where(block) << ", peak " << k;
                    }
                    for (int b = 0; b < 4; ++b) {
                        EXPECT_NEAR(v.max[b], whole.max[b], std::max(1.0, 0.01 * whole.max[b])) << where(block) << ", band " << b;
                        EXPECT_NEAR(v.mean[b], whole.mean[b], std::max(1.0, 0.01 * whole.mean[b])) << where(block) << ", band " << b;
                    }
                }
            }
        }
    }
}

// The whole range's spectrum is made beside the block's only while something reads the values
// derived from it: with the spectrum view open on a block of 512 points and both parameter bars
// off, the pass and the smaller step transform the block alone; with a bar on, the first harmonic
// is that of the whole range (1200 codes peak of an 8 Hz sine, 2.5 x 1200 / 10 µm at Кпр 10).
TEST_F(Recount, TheWholeRangesSpectrumOnlyWhileAParameterBarShowsItsValues)
{
    MeasurementState &s = modValue;
    s.BlockSizeFFT = 512;
    s.FreqOneGarmonic = 8;
    fill(1, [](int32_t i) { return sine(i, 8, 1200) + sine(i, 50.3, 300) + 0.05 * i; });
    open(Signal | Spectr);
    for (void (*step)() : {modRecount::RecountAll, modRecount::RecountSpectr}) {
        checked.clear();
        step();
        EXPECT_FALSE(s.SpectrWholeApart);
        EXPECT_DOUBLE_EQ(s.StepDesc, 4096.0 / 512);
        checked = {"mnuSpectrStatusBarParameter"};
        step();
        EXPECT_TRUE(s.SpectrWholeApart);
        EXPECT_DOUBLE_EQ(s.StepDesc, 4096.0 / 512) << "the view's lines stay those of the block";
        EXPECT_NEAR(s.ProbeAmpl(0), 2.5 * 1200 / 10, 3);
    }
}
