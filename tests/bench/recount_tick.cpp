// One acquisition tick as the main window runs it during a live measurement: the copy of the
// stream's window into the sample matrix (CopySignalData) and the recompute step (RecountAll) with
// the oscillogram, the spectrum and the orbit open and drawing, for 4 channels x 32,768 samples and
// for 32 channels x 1,048,576 samples.
//
//  - BM_Tick: copy + RecountAll on the simulated module's running stream (the window fills at the
//    module's pace, so most of a large window still holds the first block's mean);
//  - BM_RecountFull: RecountAll alone on a matrix filled whole with signals like the module's
//    (tachometer, pole coil, runout pairs, vibration), the worst case of the analysis and drawing;
//  - BM_Copy: the copy alone.
#include "core/libraryBinding.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "shell/recountWiring.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewTraectoria.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979;

QMdiArea *g_area = nullptr;

// A channel table of a tachometer mark, a coil, probe pairs, vibration sensors and steady signals,
// the first `channels` inputs on.
void prepare(int32_t channels, int32_t rows)
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    const int32_t types[10] = {3, 4, 0, 0, 0, 0, 1, 1, 1, 1};
    for (long c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c <= channels ? 1 : 0;
        s.Active(c) = s.ChannelOn(c);
        s.ChannelType(c) = c <= 10 ? types[c - 1] : 1;
        s.Ku(c) = 8.0f;
        s.KS(c) = 1600;
        s.ChannelColor(c) = 0x0000FF;
        s.ChannelY(c) = 1000000;
        s.ChannelYm(c) = -1;
        for (long k = 1; k <= 7; ++k)
            s.ProbeFreq(k, c) = -1;
    }
    s.ChannelOnCount = channels;
    s.ChannelDifferential = 0;
    s.FirstChannelActive = 3; // a runout probe: the orbit pairs it with input 4
    s.SignalDataN = rows;
    s.SignalBegin = 1;
    s.SignalEnd = rows;
    s.SignalStep = rows > 32768 ? rows / 32768 : 1;
    s.FreqDescR = 100000 / channels;
    s.FreqDesc = s.FreqDescR;
    s.FreqRotorN = 150;
    s.FreqOneGarmonic = 2.5;
    s.TimeRefresh = 0.25f;
    s.BlockSizeFFTa = s.BlockSizeFFTr = s.BlockSizeFFT = 1048576;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.OtmetchickNoise = 100;
    s.Clearance = 1000;
    s.ValueClearenceMin = 200;
    s.ValueClearenceMax = 1800;
    modMeasurement::AccountRefreshBlock();
    int32_t n = rows;
    modRecount::AccountStepDesc(n);
}

// Signals of such a set of sensors at 150 rpm with 40 poles.
void fillLikeTheModule()
{
    MeasurementState &s = modValue;
    uint32_t seed = 1;
    for (int32_t i = 1; i <= s.SignalDataN; ++i) {
        const double turn = 2.5 * (i - 1) / s.FreqDesc;
        const double theta = 2 * kPi * turn;
        const double frac = turn - std::floor(turn);
        auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>(seed >> 28) - 8;
        };
        const double row[10] = {frac < 0.02 ? 4000.0 : 0.0,
                                1600 * std::sin(20 * theta),
                                1600 + 800 * std::cos(theta),
                                1600 + 480 * std::sin(theta),
                                1600 + 400 * std::cos(theta),
                                1600 + 240 * std::sin(theta),
                                400 * std::sin(theta) + 160 * std::sin(40 * theta),
                                400 * std::cos(theta) + 160 * std::cos(40 * theta),
                                200 * std::sin(theta) + 80 * std::sin(40 * theta),
                                200 * std::cos(theta) + 80 * std::cos(40 * theta)};
        for (long c = 1; c <= 32; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(std::lround(c <= 10 ? row[c - 1] : 0) + noise());
    }
}

// The views of a live run, shown offscreen side by side as the three-window layout places them:
// the oscillogram with its read-out bar, the spectrum with its probe bar, the orbit.
void openViews()
{
    signalview::signalViewHost().optionOn = [](const QString &item) {
        return item == QLatin1String("mnuSignalStatusBarParameter") || item == QLatin1String("mnuSignalStatusBar")
               || item == QLatin1String("mnuSignalControl") || item == QLatin1String("mnuSignalLineZero");
    };
    frmViewSignal::showIn(g_area)->parentWidget()->setGeometry(0, 0, 1600, 500);
    frmViewSpectr::showIn(g_area)->parentWidget()->setGeometry(0, 500, 800, 500);
    frmViewTraectoria::showIn(g_area)->parentWidget()->setGeometry(800, 500, 800, 500);
    modRecount::setMenuCheckedQuery([](const char *item) {
        const QLatin1String name(item);
        return name == QLatin1String("mnuFileRecord") || name == QLatin1String("mnuSignalStatusBarParameter")
               || name == QLatin1String("mnuSpectrStatusBarParameter");
    });
    QApplication::processEvents();
}

void closeViews()
{
    g_area->closeAllSubWindows();
    QApplication::processEvents();
    modRecount::setMenuCheckedQuery(nullptr);
}

struct Stream {
    explicit Stream(int32_t channels)
    {
        MeasurementState &s = modValue;
        char serial[17] = {};
        status = dll::StartPotok(channels, s.ChannelOn.data(), s.ChannelVolume.data(), s.SignalDataN, &s.FreqDescR,
                                 std::min(s.RefreshBlock, s.SignalDataN), 0, 0, 0, 0, 0, serial, 0);
    }
    ~Stream() { dll::StopPotok(); }
    int32_t status = -1;
};

void BM_Tick(benchmark::State &state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto rows = static_cast<int32_t>(state.range(1));
    prepare(channels, rows);
    Stream stream(channels);
    if (stream.status != 0) {
        state.SkipWithError("the stream did not start");
        return;
    }
    openViews();
    for (auto _ : state) {
        const int32_t copied = dll::CopySignalData(modValue.SignalData.data());
        benchmark::DoNotOptimize(copied);
        modRecount::RecountAll();
    }
    closeViews();
}

void BM_RecountFull(benchmark::State &state)
{
    prepare(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    fillLikeTheModule();
    openViews();
    const int before = frmViewTraectoria::instance()->drawingsCompleted();
    for (auto _ : state)
        modRecount::RecountAll();
    state.counters["marks"] = modValue.MarkCount;
    // Every pass draws the orbit to its end (a window too small to draw in would make this 0).
    state.counters["orbits"] = benchmark::Counter(frmViewTraectoria::instance()->drawingsCompleted() - before,
                                                  benchmark::Counter::kAvgIterations);
    closeViews();
}

void BM_Copy(benchmark::State &state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    prepare(channels, static_cast<int32_t>(state.range(1)));
    Stream stream(channels);
    if (stream.status != 0) {
        state.SkipWithError("the stream did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dll::CopySignalData(modValue.SignalData.data()));
}

} // namespace

BENCHMARK(BM_Tick)->Args({4, 32768})->Args({32, 1048576})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecountFull)->Args({4, 32768})->Args({32, 1048576})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Copy)->Args({4, 32768})->Args({32, 1048576})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    unsetenv("VARNETRIX_FAULTS");
    QApplication app(argc, argv);
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    g_area = &area;
    modRecount::connectRecountToWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
