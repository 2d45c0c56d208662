// One acquisition tick as the main window runs it during a live measurement: the copy of the
// stream's window into the sample matrix (CopySignalData) and the recompute step (RecountAll) with
// the oscillogram, the spectrum and the orbit open and drawing.
//
//   bench_recount_tick [rounds for the large cases] [turns] [refresh time, s] [tick period, s]
//     rounds default 100 (the small case runs 10 times as many); turns default 1: how many times
//     each pair of cases (the runout probe current, then the vibration sensor) runs, one after the
//     other. With a refresh time the benchmark runs only the paced case below, `turns` times, a
//     tick every refresh time unless a tick period is given (the program's timer: 0.001).
//
// Cases, each with a runout probe (input 3) and with a vibration sensor (input 7) as the current
// channel, one right after the other:
//  - tick on the simulated module's running stream, 4 x 32,768 and 32 x 1,048,576 (the window fills
//    at the module's pace: the small one is filled before its ticks are timed, most of a large one
//    still holds the first block's mean); of the small case's four inputs the fourth is input 7 when
//    it is the current one;
//  - RecountAll alone on a 32 x 1,048,576 matrix filled whole with signals like the module's
//    (tachometer, pole coil, runout pairs, vibration): the worst case of the analysis and drawing;
// With a vibration sensor current the band values of the parameter bar are computed beside the
// tick: after each tick (not timed) the benchmark takes those that have arrived, as the event loop
// does between ticks, and prints how many ticks old the values shown were; then it times from the
// end of a tick to the arrival of its values, the worker idle before (best and median of 20).
// Then:
//  - the copy step of a continuous record's tick, 8 channels and a display ring of 1,048,576 frames
//    past its first page: the whole ring as it stands (CopySignalDataDllRDTF's unpack) and the
//    latest 1,048,576 rows in the record's order (CopyLatestRDTF's), into the sample matrix.
// The paced case (a refresh time given): the vibration sensor current, the window of 32 x 1,048,576
// rows, that refresh time set and one tick started once a tick period, the thread sleeping the rest
// of it; besides the figures above (the time from the end of a tick to the arrival of its values
// apart) it prints the time and the ticks from the start of the first tick to the first one after
// which the read-outs show values, and the share of the ticks after that which show values.
// Each case starts with three passes that are not counted. Printed first: the rounds, the cores the
// process may use, the load average (/proc/loadavg) and the yardstick of the machine's memory, a
// copy of 64 MiB (memcpy, best and median of 20, taken before the cases and again after them).
// Per case: best and median of the whole tick (and the best over the copy's best), the process's
// CPU time over the ticks (all its threads: the band-values worker's too), and each step's median and
// share of the time (its summed time over the summed ticks); a step runs from the moment the
// recompute step announces it (its step observer) to the next one. After the turns, per case, the
// median over the turns of their best and median ticks with each current channel and the ratio of
// the vibration sensor's to the probe's: one turn's figures swing with how the machine runs the
// process then (whole turns run a third slower at times, with either channel current).
#include "core/libraryBinding.h"
#include "library/recordRing.h"
#include "tests/bench/benchSupport.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "shell/bandValues.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "shell/recountWiring.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewTraectoria.h"

#include <QApplication>
#include <QMdiArea>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

QMdiArea *g_area = nullptr;
double g_copyBest = 0; // the yardstick's best, ms

// A channel table of a tachometer mark, a coil, probe pairs, vibration sensors and steady signals,
// the first `channels` inputs on.
void prepare(int32_t channels, int32_t rows, int32_t current, float refreshSeconds = 0.25f)
{
    resetMeasurementState();
    bandValues::forget();
    InitLookupTables();
    MeasurementState &s = modValue;
    const int32_t types[10] = {3, 4, 0, 0, 0, 0, 1, 1, 1, 1};
    for (long c = 1; c <= 32; ++c) {
        // The current channel is one of those on: in place of the last one when it lies beyond.
        s.ChannelOn(c) = (c <= channels && !(c == channels && current > channels)) || c == current ? 1 : 0;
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
    // Input 3 a runout probe (the orbit pairs it with input 4), input 7 a vibration sensor.
    s.FirstChannelActive = current;
    s.SignalDataN = rows;
    s.SignalBegin = 1;
    s.SignalEnd = rows;
    s.SignalStep = rows > 32768 ? rows / 32768 : 1;
    s.FreqDescR = 100000 / channels;
    s.FreqDesc = s.FreqDescR;
    s.FreqRotorN = 150;
    s.FreqOneGarmonic = 2.5;
    s.TimeRefresh = refreshSeconds;
    s.BlockSizeFFTa = s.BlockSizeFFTr = s.BlockSizeFFT = 1048576;
    s.OtmetchickAuto = 1;
    s.OtmetchickDrebezg = 10;
    s.OtmetchickNoise = 100;
    s.Clearance = 1000;
    // The program's default: the zero lines and the automatic scales follow the channels shown, so
    // that every trace is drawn.
    s.AutoY0 = true;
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
    // The menu as a running measurement has it before the views show: shown with nothing running,
    // a view would ask the band-values worker for values of the samples in memory before any pass
    // over them, which the program, whose views are open before the start, does not do once a
    // measurement has started; the worker would still be computing those at the first ticks.
    modRecount::setMenuCheckedQuery([](const char *item) {
        const QLatin1String name(item);
        return name == QLatin1String("mnuFileRecord") || name == QLatin1String("mnuSignalStatusBarParameter")
               || name == QLatin1String("mnuSpectrStatusBarParameter");
    });
    frmViewSignal::showIn(g_area)->parentWidget()->setGeometry(0, 0, 1600, 500);
    frmViewSpectr::showIn(g_area)->parentWidget()->setGeometry(0, 500, 800, 500);
    frmViewTraectoria::showIn(g_area)->parentWidget()->setGeometry(800, 500, 800, 500);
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
        // The run's frames are another record than the one in memory before, as the program's
        // start has it: nothing computed from those stands in for values of these.
        ++s.RecordSerial;
        char serial[17] = {};
        status = dll::StartPotok(channels, s.ChannelOn.data(), s.ChannelVolume.data(), s.SignalDataN, &s.FreqDescR,
                                 std::min(s.RefreshBlock, s.SignalDataN), 0, 0, 0, 0, 0, serial, 0);
    }
    ~Stream() { dll::StopPotok(); }
    int32_t status = -1;
};

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The steps of the passes, timed through the step observer.
class StepClock {
public:
    StepClock()
    {
        modRecount::setStepObserver([this](modRecount::Step step, int32_t arg) {
            std::string name = modRecount::stepName(step).toStdString();
            if (step == modRecount::Step::ChannelSpectr || step == modRecount::Step::Probe)
                name += " " + std::to_string(arg);
            mark(name);
        });
    }
    ~StepClock() { modRecount::setStepObserver(nullptr); }

    // A named stretch of the tick starts now; the one before it ends.
    void mark(const std::string &name)
    {
        const auto now = Clock::now();
        close(now);
        current_ = name;
        since_ = now;
        if (std::find(order_.begin(), order_.end(), name) == order_.end())
            order_.push_back(name);
    }
    void startTick() { tickStart_ = Clock::now(); }
    void endTick(bool counted)
    {
        const auto now = Clock::now();
        close(now);
        current_.clear();
        if (!counted) {
            pending_.clear();
            return;
        }
        for (auto &[name, t] : pending_)
            steps_[name].push_back(t);
        pending_.clear();
        ticks_.push_back(ms(now - tickStart_));
    }

    void print(const char *title) const
    {
        double total = 0;
        for (double t : ticks_)
            total += t;
        const double best = *std::min_element(ticks_.begin(), ticks_.end());
        std::printf("%s: %zu ticks, best %.2f ms, median %.2f ms (best %.1f x the copy of 64 MiB)\n", title,
                    ticks_.size(), best, median(ticks_), g_copyBest > 0 ? best / g_copyBest : 0.0);
        for (const auto &name : order_) {
            const auto it = steps_.find(name);
            if (it == steps_.end())
                continue;
            double sum = 0;
            for (double t : it->second)
                sum += t;
            std::printf("    %-30s median %8.3f ms  share %5.1f %%\n", name.c_str(), median(it->second),
                        100.0 * sum / total);
        }
        std::fflush(stdout);
    }

    double best() const { return ticks_.empty() ? 0.0 : *std::min_element(ticks_.begin(), ticks_.end()); }
    double medianTick() const { return median(ticks_); }

private:
    void close(Clock::time_point now)
    {
        if (!current_.empty())
            pending_[current_] += ms(now - since_);
    }
    std::string current_;
    Clock::time_point since_{};
    Clock::time_point tickStart_{};
    std::map<std::string, double> pending_;
    std::map<std::string, std::vector<double>> steps_;
    std::vector<std::string> order_;
    std::vector<double> ticks_;
};

constexpr int kWarmUp = 3;

const char *currentName(int32_t current)
{
    return current == 7 ? "vibration sensor (input 7) current" : "runout probe (input 3) current";
}

// The band values the read-outs show after a tick, once those that have arrived are taken (as the
// event loop does between ticks): none yet, or those of the samples of how many ticks before, and
// how long before (from the end of the tick whose samples they are). The first tick after which
// values show is counted from the start of the first tick.
class BandAges {
public:
    void afterTick()
    {
        bandValues::takeArrived();
        const MeasurementState &s = modValue;
        const auto now = Clock::now();
        tickEnds_[s.SamplesGeneration] = now;
        ++ticks_;
        const ShownBands shown = bandValues::shown(s, true);
        if (firstShown_ > 0)
            ++ticksAfterFirst_;
        if (shown.pending) {
            ++pending_;
            return;
        }
        if (firstShown_ == 0) {
            firstShown_ = ticks_;
            firstShownMs_ = ms(now - firstTickStart_);
        } else {
            ++shownAfterFirst_;
        }
        ages_.push_back(static_cast<double>(s.SamplesGeneration - s.CurrentBands.key.samples));
        if (const auto it = tickEnds_.find(s.CurrentBands.key.samples); it != tickEnds_.end())
            agesMs_.push_back(ms(now - it->second));
    }
    void print() const
    {
        std::printf("    band values shown after the ticks: %d pending, %zu known, of the samples of %.0f ticks "
                    "before (median), %.0f at most; %.1f ms before (median), %.1f at most\n",
                    pending_, ages_.size(), median(ages_),
                    ages_.empty() ? 0.0 : *std::max_element(ages_.begin(), ages_.end()), median(agesMs_),
                    agesMs_.empty() ? 0.0 : *std::max_element(agesMs_.begin(), agesMs_.end()));
    }
    void startFirstTick() { firstTickStart_ = Clock::now(); }
    void printFirst() const
    {
        if (firstShown_ == 0) {
            std::printf("    first values: none after %d ticks\n", ticks_);
        } else {
            std::printf("    first values after tick %d, %.0f ms from the start of the first; values shown after %d of "
                        "the %d ticks after it\n",
                        firstShown_, firstShownMs_, shownAfterFirst_, ticksAfterFirst_);
        }
        std::fflush(stdout);
    }

private:
    int pending_ = 0;
    int ticks_ = 0, firstShown_ = 0, shownAfterFirst_ = 0, ticksAfterFirst_ = 0;
    double firstShownMs_ = 0;
    Clock::time_point firstTickStart_{};
    std::vector<double> ages_, agesMs_;
    std::map<uint64_t, Clock::time_point> tickEnds_;
};

// From the end of a tick (the pass has asked for the band values) to their arrival, the worker idle
// before: `tick` runs one.
void bandArrival(const std::function<void()> &tick)
{
    if (modValue.ChannelType(modValue.FirstChannelActive) != 1)
        return;
    std::vector<double> times;
    for (int r = 0; r < 20; ++r) {
        bandValues::waitForAsked();
        tick();
        const auto t0 = Clock::now();
        bandValues::waitForAsked();
        times.push_back(ms(Clock::now() - t0));
    }
    std::printf("    band values, from the end of the tick to their arrival: best %.2f ms, median %.2f ms\n",
                *std::min_element(times.begin(), times.end()), median(times));
    std::fflush(stdout);
}

// The process's CPU time (every thread: the window's, the library's, the band-values worker's).
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Best and median tick of every turn of every case, for the summary after the turns: one turn's
// figures swing with how the machine runs the process then, so the cases are compared over turns.
std::map<std::string, std::map<int32_t, std::vector<std::pair<double, double>>>> g_turns;
std::vector<std::string> g_caseOrder;

void keepTurn(const std::string &name, int32_t current, const StepClock &clock)
{
    if (std::find(g_caseOrder.begin(), g_caseOrder.end(), name) == g_caseOrder.end())
        g_caseOrder.push_back(name);
    g_turns[name][current].push_back({clock.best(), clock.medianTick()});
}

void printSummary()
{
    std::printf("over the turns (median of the turns' figures; vibration sensor over runout probe):\n");
    for (const std::string &name : g_caseOrder) {
        double best[2] = {}, med[2] = {};
        std::size_t turns = 0;
        for (int k = 0; k < 2; ++k) {
            const auto &v = g_turns[name][k == 0 ? 3 : 7];
            std::vector<double> b, m;
            for (const auto &[tb, tm] : v) {
                b.push_back(tb);
                m.push_back(tm);
            }
            best[k] = median(b);
            med[k] = median(m);
            turns = v.size();
        }
        std::printf("    %s, %zu turns: probe best %.2f ms, median %.2f ms; vibration sensor best %.2f ms, median "
                    "%.2f ms; ratio best %.2f, median %.2f\n",
                    name.c_str(), turns, best[0], med[0], best[1], med[1], best[0] > 0 ? best[1] / best[0] : 0.0,
                    med[0] > 0 ? med[1] / med[0] : 0.0);
    }
    std::fflush(stdout);
}

// `refresh` 0: the ticks follow one another, the refresh time 0.25 s; else that refresh time, and
// one tick starts every `pace` seconds.
void tick(int32_t channels, int32_t rows, int rounds, int32_t current, double refresh = 0, double pace = 0)
{
    prepare(channels, rows, current, refresh > 0 ? static_cast<float>(refresh) : 0.25f);
    Stream stream(channels);
    if (stream.status != 0) {
        std::printf("tick %d x %d: the stream did not start (%d)\n", channels, rows, stream.status);
        return;
    }
    openViews();
    // A window the stream can fill in a few seconds (the small one, 1.3 s) is filled before the
    // ticks are timed: a tick draws and analyses signals, not the first block's mean, and every
    // tick of the case sees the same amount of signal.
    const double fillSeconds = static_cast<double>(rows) / std::max(modValue.FreqDescR, 1);
    if (fillSeconds <= 5) {
        const auto until = Clock::now() + std::chrono::duration<double>(fillSeconds + 2);
        while (dll::FilledRowsPotok() < rows && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    StepClock clock;
    BandAges ages;
    const auto copyAndRecount = [] {
        const int32_t copied = dll::CopySignalData(modValue.SignalData.data());
        if (copied != 0)
            std::printf("CopySignalData gave %d\n", copied);
        modRecount::RecountAll();
    };
    double cpuFrom = 0;
    Clock::time_point wallFrom{};
    ages.startFirstTick();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pace));
    for (int r = 0; r < kWarmUp + rounds; ++r) {
        if (r == kWarmUp) {
            cpuFrom = processCpuMs();
            wallFrom = Clock::now();
        }
        const auto started = Clock::now();
        clock.startTick();
        clock.mark("CopySignalData");
        copyAndRecount();
        clock.endTick(r >= kWarmUp);
        ages.afterTick();
        if (pace > 0)
            std::this_thread::sleep_until(started + period);
    }
    const double cpu = processCpuMs() - cpuFrom, wall = ms(Clock::now() - wallFrom);
    char paced[64] = "";
    if (refresh > 0)
        std::snprintf(paced, sizeof paced, "once every %.3g s, refresh time %.3g s, ", pace, refresh);
    const std::string name =
        "tick, " + std::string(paced) + "stream running, " + std::to_string(channels) + " x " + std::to_string(rows);
    const std::string title =
        name + ", " + currentName(current) + " (load average " + benchsupport::loadAverage() + ")";
    clock.print(title.c_str());
    std::printf("    the process's CPU time over the ticks: %.2f ms a tick, %.2f cores busy on average\n",
                cpu / rounds, wall > 0 ? cpu / wall : 0.0);
    ages.print();
    modRecount::setStepObserver(nullptr);
    if (refresh > 0) {
        ages.printFirst();
    } else {
        keepTurn(name, current, clock);
        bandArrival(copyAndRecount);
    }
    bandValues::waitForAsked();
    closeViews();
}

void recountFull(int rounds, int32_t current)
{
    prepare(32, 1048576, current);
    fillLikeTheModule();
    // Another record in memory, as a file read makes it.
    ++modValue.RecordSerial;
    openViews();
    const int before = frmViewTraectoria::instance()->drawingsCompleted();
    StepClock clock;
    BandAges ages;
    for (int r = 0; r < kWarmUp + rounds; ++r) {
        clock.startTick();
        modRecount::RecountAll();
        clock.endTick(r >= kWarmUp);
        ages.afterTick();
    }
    // Every pass draws the orbit to its end (a window too small to draw in would show fewer).
    const int orbits = frmViewTraectoria::instance()->drawingsCompleted() - before;
    const int32_t marks = modValue.MarkCount;
    const std::string title = std::string("RecountAll alone, full module-like record, 32 x 1048576, ")
                              + currentName(current) + " (load average " + benchsupport::loadAverage() + ")";
    clock.print(title.c_str());
    std::printf("    (%d tachometer marks, %d of %d passes drew the orbit)\n", marks, orbits, kWarmUp + rounds);
    ages.print();
    keepTurn("RecountAll alone, full module-like record, 32 x 1048576", current, clock);
    modRecount::setStepObserver(nullptr);
    bandArrival(modRecount::RecountAll);
    bandValues::waitForAsked();
    closeViews();
}

// The copy step of a record's tick on a ring of 8 channels past its first page (blocks of 131072
// words, the last one half into the second page): the whole ring, and the latest rows in order.
void recordCopy(int rounds)
{
    constexpr int32_t kChannels = 8, kFrames = 1048576, kWords = 131072;
    vnx::DisplayRing ring;
    if (!ring.allocate(kChannels, kFrames)) {
        std::printf("record copy: no memory for the ring\n");
        return;
    }
    std::vector<int16_t> block(kWords);
    for (int b = 0; b < 64 + 4; ++b) {
        for (int32_t i = 0; i < kWords; ++i)
            block[static_cast<std::size_t>(i)] = static_cast<int16_t>(b * 7 + i);
        ring.put(block.data(), kWords, false);
    }
    std::array<int32_t, 32> on{};
    for (int32_t c = 0; c < kChannels; ++c)
        on[static_cast<std::size_t>(c)] = 1;
    int16_t *samples = modValue.SignalData.data();
    // The two copies alternate round by round, so that both see the same load.
    const std::function<void()> copies[2] = {
        [&] { ring.unpack(samples, kFrames, on.data()); },
        [&] { ring.unpackSpan(samples, ring.latest(kFrames, false), on.data()); }};
    std::vector<double> times[2];
    for (int r = 0; r < kWarmUp + rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            copies[k]();
            if (r >= kWarmUp)
                times[k].push_back(ms(Clock::now() - t0));
        }
    const char *titles[2] = {"whole ring as it stands", "latest rows in order"};
    for (int k = 0; k < 2; ++k)
        std::printf("record copy, %s, %d x %d: best %.2f ms, median %.2f ms\n", titles[k], kChannels, kFrames,
                    *std::min_element(times[k].begin(), times[k].end()), median(times[k]));
    std::fflush(stdout);
}

// The copy of 64 MiB between two buffers the process has touched before: best and median of 20.
struct CopyYardstick {
    double best = 0;
    double median = 0;
};

CopyYardstick copy64MiB()
{
    const std::size_t bytes = std::size_t(64) << 20;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        times.push_back(ms(Clock::now() - t0));
        from[static_cast<std::size_t>(i)] = to[bytes - 1 - static_cast<std::size_t>(i)];
    }
    return {*std::min_element(times.begin(), times.end()), median(times)};
}



} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    unsetenv("VARNETRIX_FAULTS");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const double refresh = argc > 3 ? std::atof(argv[3]) : 0.0;
    const double period = argc > 4 ? std::atof(argv[4]) : refresh;
    QApplication app(argc, argv);
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    g_area = &area;
    modRecount::connectRecountToWindows();
    const CopyYardstick before = copy64MiB();
    g_copyBest = before.best;
    std::printf("bench_recount_tick: %d rounds (small case %d), %d cores, load average %s\n", rounds, 10 * rounds,
                benchsupport::usableCores(), benchsupport::loadAverage().c_str());
    std::printf("memcpy of 64 MiB: best %.2f ms, median %.2f ms\n", before.best, before.median);
    std::fflush(stdout);
    if (refresh > 0) {
        for (int turn = 0; turn < turns; ++turn)
            tick(32, 1048576, rounds, 7, refresh, period);
    } else {
        for (int turn = 0; turn < turns; ++turn)
            for (int32_t current : {3, 7})
                tick(4, 32768, 10 * rounds, current);
        for (int turn = 0; turn < turns; ++turn)
            for (int32_t current : {3, 7})
                tick(32, 1048576, rounds, current);
        for (int turn = 0; turn < turns; ++turn)
            for (int32_t current : {3, 7})
                recountFull(rounds, current);
        printSummary();
        recordCopy(rounds);
    }
    const CopyYardstick after = copy64MiB();
    std::printf("memcpy of 64 MiB after the cases: best %.2f ms, median %.2f ms; load average %s\n", after.best,
                after.median, benchsupport::loadAverage().c_str());
    return 0;
}
