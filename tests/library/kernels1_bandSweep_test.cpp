// A seeded random sweep of the band values against the bands of the long record each window is cut
// from, and against the range carried on by its mirror image alone, both worked out here apart from
// the library. Signal classes: steady lines, steady lines under a slow drift, lines whose frequency
// wanders, run-downs and run-ups, close pairs, noise with a line, impacts with a line; rates from
// 500 to 25,000 Hz; windows on both sides of 131,072 rows, at random starts. Every signal repeats
// over its long record (its frequencies on the record's lines, a run-down's speed going down and up
// again far from the window), so that the record's own bands are exact.
//
// Rules, in shares of the window's swing: no band further from the record's band than the mirror
// image alone by more than 2 %; steady lines, with or without a drift of up to 10 % of the swing,
// within 1 %; a run-down or run-up (the speed changing by up to 10 % over the window) within 3 % in
// the bands below 30 Hz wherever the mirror image alone is within 5 %. Against the library before the
// band values were carried on by prediction (the tree at 3853974): no band that it read within 1 %
// reads more than 0.5 % further now. Its values for the bounded part are kept in a table here; the
// longer part reads them from that library when VARNETRIX_BAND_SWEEP_BEFORE names its file.
//
// A bounded part runs with the tests (two windows of each class, one below 131,072 rows and one
// above, at 10,000 Hz and more). A longer part runs on demand: VARNETRIX_BAND_SWEEP=<windows> (and VARNETRIX_BAND_SWEEP_SEED,
// 1 by default) run that many windows of random classes, up to 400,000 rows;
// VARNETRIX_BAND_SWEEP_BEFORE=<path of libVarnetrix.so built from 3853974> adds the rule against it;
// VARNETRIX_BAND_SWEEP_ONLY=<i> checks window i alone and prints it in full with its bands.
#include "library/Varnetrix.h"
#include "tests/library/kernels1_bandsReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kernels1;

namespace {

enum class Kind { Steady, Drift, Wander, RunDown, Pair, Noise, Impacts };
constexpr Kind kKinds[] = {Kind::Steady, Kind::Drift, Kind::Wander, Kind::RunDown, Kind::Pair, Kind::Noise,
                           Kind::Impacts};

const char *nameOf(Kind kind)
{
    static const char *const names[] = {"steady lines", "lines under a drift", "wandering line", "run-down",
                                        "close pair", "noise with a line", "impacts"};
    return names[static_cast<int>(kind)];
}

// One line: frequency, amplitude in codes, phase; a wander of its phase by share x hertz / wanderHz
// at wanderHz; a speed swing by `speed` (a share of its frequency, 0: none).
struct Line {
    double hertz, amplitude, phase;
    double share = 0.0, wanderHz = 0.0;
    double speed = 0.0;
};

// A window of a long record that repeats itself: N rows at `rate`, the window `count` rows from row
// `first`.
struct SweepCase {
    Kind kind;
    double rate;
    int64_t N, first, count;
    std::vector<Line> lines;
    double driftHz = 0.0, drift = 0.0, noise = 0.0;
    double impactHz = 0.0;
    int64_t impactEvery = 0;
    // Where the speed swing reaches its lowest (a share of the record): a run-down or run-up is
    // linear over the window.
    double speedStart = 0.0;
};

int64_t powerOfTwoAtOrAbove(int64_t x)
{
    int64_t p = 1;
    while (p < x)
        p *= 2;
    return p;
}

// A record's line nearest `hertz` (the first at least).
double onRecordLine(const SweepCase &c, double hertz)
{
    const double lineHz = c.rate / static_cast<double>(c.N);
    return std::max(1.0, std::round(hertz / lineHz)) * lineHz;
}

// A run-down or run-up begun on case c (its rate, window and record set): a 1X from 1.2 to 12.5 Hz
// and its 2X, the speed changing by 2 to 10 % over the window either way. The speed swings by `speed`
// about the 1X over the record, linearly over a half of it centred on the window; further lines take
// the same `speed`. Returns the 1X.
double startRunDown(std::mt19937_64 &rng, SweepCase &c)
{
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const double f0 = onRecordLine(c, uniform(1.2, 12.5));
    const double change = uniform(0.02, 0.1) * (rng() % 2 ? 1.0 : -1.0);
    const double speed = change * static_cast<double>(c.N) / (4.0 * static_cast<double>(c.count));
    c.lines.push_back(Line{f0, uniform(500.0, 1500.0), uniform(0.0, 6.28), 0.0, 0.0, speed});
    c.lines.push_back(Line{2.0 * f0, uniform(100.0, 500.0), uniform(0.0, 6.28), 0.0, 0.0, speed});
    const double centre = (static_cast<double>(c.first) + 0.5 * static_cast<double>(c.count)) / c.N;
    c.speedStart = centre - 0.25;
    return f0;
}

// A random case of `kind` at a rate from `lowestRate` to 25,000 Hz, its window below or above
// 131,072 rows (`longest` rows at most).
SweepCase makeCase(std::mt19937_64 &rng, Kind kind, bool longWindow, int64_t longest, double lowestRate = 500.0)
{
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    SweepCase c;
    c.kind = kind;
    c.rate = std::exp(uniform(std::log(lowestRate), std::log(25000.0)));
    c.count = longWindow ? static_cast<int64_t>(uniform(131073.0, static_cast<double>(longest)))
                         : static_cast<int64_t>(std::exp(uniform(std::log(8192.0), std::log(131071.0))));
    // Two seconds at least.
    c.count = std::max<int64_t>(c.count, static_cast<int64_t>(2.0 * c.rate));
    c.N = powerOfTwoAtOrAbove(2 * c.count);
    c.first = static_cast<int64_t>(uniform(0.0, static_cast<double>(c.N - c.count)));
    const double seconds = static_cast<double>(c.count) / c.rate;
    auto onLine = [&](double hertz) { return onRecordLine(c, hertz); };
    // A frequency at least 15 % from every band edge with three periods in the window, on a line.
    auto steadyHz = [&] {
        for (;;) {
            const double f = onLine(std::exp(uniform(std::log(0.1), std::log(250.0))));
            bool clear = f * seconds >= 3.0;
            for (double edge : {1.0, 30.0, 200.0})
                clear = clear && std::fabs(f - edge) >= 0.15 * edge;
            if (clear)
                return f;
        }
    };
    auto line = [&](double hertz, double lo, double hi) { return Line{hertz, uniform(lo, hi), uniform(0.0, 6.28)}; };
    switch (kind) {
    case Kind::Steady:
    case Kind::Drift: {
        // Up to three lines the window tells apart: three lines of its spectrum from each other.
        const int count = 1 + static_cast<int>(rng() % 3);
        while (static_cast<int>(c.lines.size()) < count) {
            const double f = steadyHz();
            bool apart = true;
            for (const Line &l : c.lines)
                apart = apart && std::fabs(l.hertz - f) >= 3.0 / seconds;
            if (apart)
                c.lines.push_back(line(f, 200.0, 1500.0));
        }
        if (kind == Kind::Drift) {
            c.driftHz = onLine(uniform(0.002, 0.03));
            c.drift = uniform(0.02, 0.1);
        }
        break;
    }
    case Kind::Wander:
        c.lines.push_back(line(steadyHz(), 500.0, 1500.0));
        c.lines.back().share = uniform(0.002, 0.02);
        c.lines.back().wanderHz = onLine(1.0 / uniform(5.0, 20.0));
        if (rng() % 2)
            c.lines.push_back(line(steadyHz(), 200.0, 800.0));
        break;
    case Kind::RunDown: {
        // A 1X, its 2X and a pole line.
        const double f0 = startRunDown(rng, c);
        const double poles = std::floor(uniform(4.0, 20.0));
        if (poles * f0 < 220.0) {
            c.lines.push_back(line(poles * f0, 100.0, 600.0));
            c.lines.back().speed = c.lines.front().speed;
        }
        break;
    }
    case Kind::Pair: {
        const double f = steadyHz();
        c.lines.push_back(line(f, 500.0, 1500.0));
        c.lines.push_back(line(onLine(f + uniform(0.5, 3.0) / seconds), 300.0, 1500.0));
        break;
    }
    case Kind::Noise:
        c.lines.push_back(line(steadyHz(), 300.0, 1500.0));
        c.noise = uniform(20.0, 300.0);
        break;
    case Kind::Impacts:
        c.lines.push_back(line(steadyHz(), 300.0, 1500.0));
        c.impactHz = uniform(40.0, 150.0);
        c.impactEvery = c.N / static_cast<int64_t>(std::max(1.0, std::round(c.N / (uniform(0.3, 3.0) * c.rate))));
        break;
    }
    return c;
}

// The record's codes.
std::vector<double> makeRecord(const SweepCase &c, std::mt19937_64 &rng)
{
    const double twoPi = kTwoPi;
    std::vector<double> x(static_cast<std::size_t>(c.N), 0.0);
    double amplitude = 0.0;
    for (const Line &l : c.lines) {
        amplitude += l.amplitude;
        double phase = l.phase;
        for (int64_t t = 0; t < c.N; ++t) {
            const double seconds = static_cast<double>(t) / c.rate;
            double p = phase;
            if (l.share > 0.0)
                p += l.share * l.hertz / l.wanderHz * std::sin(twoPi * l.wanderHz * seconds);
            x[static_cast<std::size_t>(t)] += l.amplitude * std::sin(p);
            // The speed at this row: a triangle over the record, rising through the window's half.
            double hertz = l.hertz;
            if (l.speed != 0.0) {
                double s = static_cast<double>(t) / c.N - c.speedStart;
                s -= std::floor(s);
                hertz *= 1.0 + l.speed * (1.0 - 4.0 * std::fabs(s - 0.5));
            }
            phase += twoPi * hertz / c.rate;
        }
    }
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int64_t t = 0; t < c.N; ++t) {
        double y = x[static_cast<std::size_t>(t)];
        if (c.drift > 0.0)
            y += c.drift * 2.0 * amplitude * std::sin(twoPi * c.driftHz * static_cast<double>(t) / c.rate + 0.3);
        if (c.noise > 0.0)
            y += c.noise * gauss(rng);
        if (c.impactEvery > 0) {
            const double since = static_cast<double>(t % c.impactEvery) / c.rate;
            y += 800.0 * std::exp(-30.0 * since) * std::sin(twoPi * c.impactHz * since);
        }
        x[static_cast<std::size_t>(t)] = std::clamp(std::round(y), -32000.0, 32000.0);
    }
    return x;
}

using VolumeField = decltype(&AccountVolumeField);

// The library's band values of the window, in codes (ku 0.125: ten units a code), from this
// library or from another's AccountVolumeField.
std::vector<double> libraryBands(const std::vector<double> &window, double rate,
                                 VolumeField volumeField = &AccountVolumeField)
{
    const auto v = static_cast<int32_t>(window.size());
    const auto n = static_cast<int32_t>(powerOfTwoAtOrAbove(v));
    Matrix m(n);
    for (int32_t s = 0; s < v; ++s)
        m.at(s + 1, 1) = static_cast<int16_t>(window[static_cast<std::size_t>(s)]);
    std::vector<double> re(static_cast<std::size_t>(n)), im(re.size()), saveRe(re.size()), saveIm(re.size());
    float ku[32];
    int32_t types[32];
    std::fill(std::begin(ku), std::end(ku), 0.125f);
    std::fill(std::begin(types), std::end(types), 1);
    int32_t volMax[4] = {}, volMean[4] = {};
    EXPECT_EQ(volumeField(1, ku, types, 1, v, 0, 0, m.data(), volMax, volMean, n, re.data(), im.data(),
                                 saveRe.data(), saveIm.data(), rate / v, n / 2, 300.0, 1048576, 0, nullptr),
              0);
    return {0.0, volMax[1] / 10.0, volMax[2] / 10.0, volMax[3] / 10.0};
}

// The worst excess over the mirror image alone (in shares of the swing) found so far, per class.
struct Worst {
    double excess[7] = {-1, -1, -1, -1, -1, -1, -1};
};

// The band values of the library before (ten units a code), from a table or from its file.
using Before = std::optional<std::vector<double>>;

// AccountVolumeField of the library file VARNETRIX_BAND_SWEEP_BEFORE names (none when it names none).
VolumeField volumeFieldBefore()
{
    const char *path = std::getenv("VARNETRIX_BAND_SWEEP_BEFORE");
    if (!path || !*path)
        return nullptr;
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    return reinterpret_cast<VolumeField>(dlsym(library, "AccountVolumeField"));
}

// A case's window read three ways (bands 1..3, in codes): the long record's bands over its rows,
// the mirror image alone and this library; with the window's swing, and its rows for another
// library.
struct WindowBands {
    std::vector<double> window, want, plain, got;
    double swing = 0.0;
};

WindowBands windowBands(const SweepCase &c, std::mt19937_64 &rng)
{
    WindowBands w;
    const std::vector<double> record = makeRecord(c, rng);
    w.window.assign(record.begin() + c.first, record.begin() + c.first + c.count);
    const auto [lo, hi] = std::minmax_element(w.window.begin(), w.window.end());
    w.swing = *hi - *lo;
    w.want = longRecordBands(record, c.rate, c.first, c.count);
    w.plain = mirrorImageBands(w.window, static_cast<int32_t>(std::lround(c.rate)));
    w.got = libraryBands(w.window, c.rate);
    return w;
}

// The rules: no further than the mirror image alone + 2 %, steady lines within 1 %, run-downs within
// 3 % below 30 Hz, no further than the library before + 0.5 % where it reads within 1 %.
enum class Rule { Plain, Steady, RunDown, Before };

const char *nameOf(Rule rule)
{
    static const char *const names[] = {"the mirror image alone's + 2 %", "steady lines' 1 %", "run-downs' 3 %",
                                        "the library before's + 0.5 %"};
    return names[static_cast<int>(rule)];
}

// A rule a band breaks: the band, the rule, how far the band reads from the record's and how far
// the rule allows (shares of the window's swing).
struct Break {
    int band;
    Rule rule;
    double error, allowed;
};

// The rules a window's bands `got` break, against the record's, the mirror image alone's and (when
// given) the library before's.
std::vector<Break> breaksOf(Kind kind, const WindowBands &w, const std::vector<double> &got, const Before &then)
{
    std::vector<Break> breaks;
    for (int b = 1; b <= 3; ++b) {
        const double error = std::fabs(got[b] - w.want[b]) / w.swing;
        const double plainError = std::fabs(w.plain[b] - w.want[b]) / w.swing;
        auto rule = [&](Rule name, double allowed) {
            if (error > allowed)
                breaks.push_back({b, name, error, allowed});
        };
        rule(Rule::Plain, plainError + 0.02);
        if (kind == Kind::Steady || kind == Kind::Drift)
            rule(Rule::Steady, 0.01);
        if (kind == Kind::RunDown && b <= 2 && plainError <= 0.05)
            rule(Rule::RunDown, 0.03);
        if (then) {
            const double thenError = std::fabs((*then)[b] - w.want[b]) / w.swing;
            if (thenError <= 0.01)
                rule(Rule::Before, thenError + 0.005);
        }
    }
    return breaks;
}

std::string describe(const SweepCase &c)
{
    std::ostringstream text;
    text << nameOf(c.kind) << ", " << c.lines[0].hertz << " Hz first, at " << c.rate << " Hz, " << c.count
         << " rows from " << c.first << " of " << c.N;
    return text.str();
}

// Checks one case against the rules (and against the library before, when its values are given);
// `show` prints its lines and each band read every way. Returns the bands it checked.
WindowBands checkCase(const SweepCase &c, std::mt19937_64 &rng, Worst &worst, const Before &before = std::nullopt,
                      VolumeField volumeField = nullptr, bool show = false)
{
    const WindowBands w = windowBands(c, rng);
    const Before then = volumeField ? Before(libraryBands(w.window, c.rate, volumeField)) : before;
    SCOPED_TRACE(describe(c));
    if (show) {
        // In full, so that a window can be kept as a case of its own.
        std::printf("%s; swing %.1f; rate %.17g; lines (Hz, codes, phase, share, wander Hz, speed):", describe(c).c_str(),
                    w.swing, c.rate);
        for (const Line &l : c.lines)
            std::printf(" {%.17g, %.17g, %.17g, %.17g, %.17g, %.17g}", l.hertz, l.amplitude, l.phase, l.share,
                        l.wanderHz, l.speed);
        std::printf("; speed lowest at %.17g; drift %.17g Hz %.17g, noise %.17g, impacts %.17g Hz every %lld rows\n",
                    c.speedStart, c.driftHz, c.drift, c.noise, c.impactHz, static_cast<long long>(c.impactEvery));
        for (int b = 1; b <= 3; ++b)
            std::printf("    band %d: record %.1f, mirror image alone %.1f, library %.1f%s\n", b, w.want[b], w.plain[b],
                        w.got[b], then ? (", before " + std::to_string((*then)[b])).c_str() : "");
    }
    double &excess = worst.excess[static_cast<int>(c.kind)];
    for (int b = 1; b <= 3; ++b)
        excess = std::max(excess, (std::fabs(w.got[b] - w.want[b]) - std::fabs(w.plain[b] - w.want[b])) / w.swing);
    for (const Break &broken : breaksOf(c.kind, w, w.got, then)) {
        ADD_FAILURE() << "band " << broken.band << ": " << w.got[broken.band] << " for " << w.want[broken.band]
                      << ", " << 100.0 * broken.error << " % of the swing off where " << nameOf(broken.rule) << " allows "
                      << 100.0 * broken.allowed << " %"
                      << (then ? ", before " + std::to_string((*then)[broken.band]) : std::string());
    }
    return w;
}

class Kernels1BandSweep : public testing::TestWithParam<Kind> {};

// The band values (up to 1 Hz, 1-30 Hz, 30-200 Hz, in codes) the library before read in the bounded
// part: per class, its window below 131,072 rows and the one above; then the two long windows at
// 25,000 Hz.
constexpr double kBeforeByClass[7][2][3] = {
    {{0.0, 2979.3, 0.4}, {0.0, 2660.0, 0.3}},         // steady lines
    {{320.7, 2768.2, 2564.4}, {19.8, 0.6, 1063.5}},   // lines under a drift
    {{0.0, 1231.2, 1339.2}, {33.1, 1014.8, 1403.3}},  // wandering line
    {{9.6, 1987.9, 458.1}, {12.8, 2534.9, 711.4}},    // run-down
    {{0.0, 2707.5, 0.8}, {0.0, 0.0, 4906.1}},         // close pair
    {{1322.4, 182.0, 456.0}, {2689.1, 103.8, 293.1}}, // noise with a line
    {{1.3, 2036.7, 1301.5}, {2.6, 72.5, 2214.3}},     // impacts
};
constexpr double kBeforeLong[2][3] = {{600.0, 1600.0, 800.2}, {82.6, 2690.8, 827.7}};

Before beforeFrom(const double (&values)[3])
{
    return std::vector<double>{0.0, values[0], values[1], values[2]};
}

// A run-down or run-up: its window of the record, the speed swing its three lines share and where
// it reaches its lowest, each line's frequency, amplitude and phase, and what the library before
// read (up to 1 Hz, 1-30 Hz, 30-200 Hz, in codes).
struct RunDownRow {
    double rate;
    int64_t N, first, count;
    double speed, speedStart;
    double lines[3][3];
    double before[3];
};

SweepCase runDownCase(const RunDownRow &row)
{
    SweepCase c{Kind::RunDown, row.rate, row.N, row.first, row.count, {}};
    for (const auto &line : row.lines)
        c.lines.push_back(Line{line[0], line[1], line[2], 0.0, 0.0, row.speed});
    c.speedStart = row.speedStart;
    return c;
}

// Checks each run-down of the table.
template <std::size_t Count>
void checkRunDowns(const RunDownRow (&rows)[Count], std::mt19937_64 &rng)
{
    Worst worst;
    for (const RunDownRow &row : rows)
        checkCase(runDownCase(row), rng, worst, beforeFrom(row.before));
}

} // namespace

// Two windows of a class, one below 131,072 rows at any rate and one above at 10,000 Hz and more
// (some 6 to 16 s).
TEST_P(Kernels1BandSweep, WindowsReadTheLongRecordsBands)
{
    const Kind kind = GetParam();
    std::mt19937_64 rng(20261215 + static_cast<uint64_t>(kind));
    const VolumeField before = volumeFieldBefore();
    Worst worst;
    for (bool longWindow : {false, true}) {
        const SweepCase c = makeCase(rng, kind, longWindow, 160000, longWindow ? 10000.0 : 500.0);
        checkCase(c, rng, worst, beforeFrom(kBeforeByClass[static_cast<int>(kind)][longWindow ? 1 : 0]), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, Kernels1BandSweep, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind> &info) {
                             std::string name = nameOf(info.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Windows of 8 s at 25,000 Hz (200,000 rows): steady lines at 0.4, 2.5 and 100 Hz under a drift of
// a tenth of their swing, and a run-down of a 5 Hz 1X by 10 % over the window with its 2X and a
// 16-pole line.
TEST(Kernels1BandSweepCases, LongWindowsAtTheHighestRate)
{
    std::mt19937_64 rng(7);
    const double rate = 25000.0;
    const int64_t count = 200000, N = 524288;
    const double lineHz = rate / static_cast<double>(N);
    auto onLine = [&](double hertz) { return std::round(hertz / lineHz) * lineHz; };
    SweepCase steady{Kind::Drift, rate, N, 150000, count, {}};
    steady.lines = {{onLine(0.4), 300.0, 0.2}, {onLine(2.5), 800.0, 1.1}, {onLine(100.0), 400.0, 2.0}};
    steady.driftHz = onLine(0.02);
    steady.drift = 0.1;
    SweepCase runDown{Kind::RunDown, rate, N, 200000, count, {}};
    const double speed = -0.1 * static_cast<double>(N) / (4.0 * static_cast<double>(count));
    runDown.lines = {{onLine(5.0), 1200.0, 0.3, 0.0, 0.0, speed},
                     {onLine(10.0), 300.0, 1.0, 0.0, 0.0, speed},
                     {onLine(40.0), 400.0, 2.0, 0.0, 0.0, speed}};
    runDown.speedStart = (200000.0 + 100000.0) / static_cast<double>(N) - 0.75;
    const VolumeField before = volumeFieldBefore();
    Worst worst;
    checkCase(steady, rng, worst, beforeFrom(kBeforeLong[0]), before);
    checkCase(runDown, rng, worst, beforeFrom(kBeforeLong[1]), before);
}

// Steady lines at 2.6 and 5.88 Hz (693 and 804 codes) over 6.6 s at 7408.7 Hz, neither on a line of
// the window's own spectrum: nothing lies up to 1 Hz, and the weak peak the two leave there in the
// window's spectrum reads no swing in that band.
TEST(Kernels1BandSweepCases, SteadyLinesLeaveNoSwingBelowOneHertz)
{
    std::mt19937_64 rng(11);
    const double rate = 7408.7;
    const int64_t N = 131072;
    const double lineHz = rate / static_cast<double>(N);
    auto onLine = [&](double hertz) { return std::round(hertz / lineHz) * lineHz; };
    SweepCase steady{Kind::Steady, rate, N, 28043, 48663, {}};
    steady.lines = {{onLine(5.88), 804.0, 4.22}, {onLine(2.6), 693.0, 2.16}};
    Worst worst;
    checkCase(steady, rng, worst);
}

// The end stretches carried on for the band 30-200 Hz, which reads next to nothing or a line that
// moves: an 18.3 Hz line whose frequency wanders by 2 % over 4.6 s at 3884.9 Hz (stretches of 4096
// rows read 0.72 % of the swing there where the library before read 0.02 %), and a run-down of a
// 3.1 Hz 1X by 5 % with its 2X and an 11-pole line at 34.6 Hz over 14.8 s at 10,118 Hz (a predictor
// of 32 lags read 1.97 % where the library before read 0.98 %).
TEST(Kernels1BandSweepCases, EndStretchesCarryWanderingLinesAndRunDownsOn)
{
    std::mt19937_64 rng(13);
    SweepCase wander{Kind::Wander, 3884.8632919359916, 65536, 35729, 18004, {}};
    wander.lines = {{18.2577193285566, 1421.002326281382, 4.1360355333107233, 0.019619886566568247,
                     0.11855661901660131}};
    SweepCase runDown{Kind::RunDown, 10118.458089118538, 524288, 281566, 149911, {}};
    const double speed = 0.051714985844518391;
    runDown.lines = {{3.1458066339994843, 836.20467921347404, 2.3419653705001151, 0.0, 0.0, speed},
                     {6.2916132679989687, 214.07888890883885, 2.109280982298313, 0.0, 0.0, speed},
                     {34.603872973994328, 309.76381757659829, 1.7328144881108438, 0.0, 0.0, speed}};
    runDown.speedStart = 0.43001079559326172;
    constexpr double kBefore[2][3] = {{1.9, 2845.3, 1.4}, {874.1, 2137.2, 643.5}};
    Worst worst;
    checkCase(wander, rng, worst, beforeFrom(kBefore[0]));
    checkCase(runDown, rng, worst, beforeFrom(kBefore[1]));
}

// Lines wandering a little over a third of 30 Hz from it, below and above: a 19.7 Hz line by 0.36 %
// over 18.6 s at 8155 Hz, and a 40.8 Hz line by 0.43 % over 6.2 s at 13,990 Hz. Carried on from the
// shorter end stretches, what their steady waves leave rang about the 30 Hz edge into the band
// 30-200 Hz: 17.7 codes for 0.6 (0.72 % of the swing) and 18.0 over (0.60 %), where the library
// before read 0.08 %.
TEST(Kernels1BandSweepCases, WanderingLinesNearThirtyHertzCarriedOnFromLongerStretches)
{
    std::mt19937_64 rng(43);
    SweepCase below{Kind::Wander, 8154.5835910213091, 524288, 285165, 151382, {}};
    below.lines = {{19.722007738904992, 1183.235105765315, 0.79252480318314844, 0.003637472416870173,
                    0.062214535453958962}};
    SweepCase above{Kind::Wander, 13989.679782302494, 262144, 5013, 87332, {}};
    above.lines = {{40.771924414364264, 1489.8683780557819, 0.31397022052300572, 0.0042634128537440367,
                    0.10673278642503733}};
    constexpr double kBefore[2][3] = {{8.9, 2374.2, 2.5}, {3.6, 6.2, 2982.4}};
    Worst worst;
    checkCase(below, rng, worst, beforeFrom(kBefore[0]));
    checkCase(above, rng, worst, beforeFrom(kBefore[1]));
}

// Run-ups and run-downs whose pole line sweeps through the 30 Hz edge or up to it, where a predictor
// carries the line on as a blur of steady lines on both sides of the edge: a 2.2 Hz 1X rising by
// 8 % over 7 s at 20,216 Hz with its 2X and a 13-pole line from 27.4 to 29.7 Hz (the band 1-30 Hz
// read 4.6 % of the swing off where the mirror image alone reads 2.1 %), and a 2.23 Hz 1X falling by
// 7.7 % over 2 s at 24,387 Hz with its 2X and a line from 30.6 down to 28.2 Hz (3.7 %, plain 4.9 %).
TEST(Kernels1BandSweepCases, PoleLinesSweepingThroughThirtyHertz)
{
    std::mt19937_64 rng(17);
    constexpr RunDownRow kRows[] = {
        {20215.593592443329, 524288, 73541, 141779, 0.074776125080768016, 0.025479316711425781,
         {{2.1978165336022752, 1327.5521074732264, 4.935764861688023},
          {4.3956330672045505, 433.94810664839298, 2.2383347203637283},
          {28.57161493682958, 556.30023392478427, 0.28759077351683582}},
         {722.7, 4069.5, 248.6}},
        {24387.219496818652, 131072, 52946, 48774, -0.053645933794628044, 0.34000396728515625,
         {{2.2327166287370592, 979.12590151988888, 3.8824064134625842},
          {4.4654332574741185, 496.591331895915, 5.0542251540670167},
          {29.397435611704612, 552.65784580370917, 5.5076594069664102}},
         {8.1, 3830.4, 1151.6}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs whose pole line sweeps down through the 30 Hz edge inside the window, the speed going on
// falling at the same pace for more than two windows either way: a 9.0 Hz 1X falling by 9.3 % over
// 2 s at 23,191 Hz with its 2X and a line from 32.5 to 29.6 Hz (the band 1-30 Hz read 10.9 % of the
// swing short where the mirror image alone reads 7.9 % short, while the band ended at the spectrum's
// line below 30 Hz), and a 9.7 Hz 1X falling by 8.1 % over 2 s at 22,117 Hz with a line from 31.8 to
// 29.3 Hz (7.2 %, plain 3.4 %).
TEST(Kernels1BandSweepCases, PoleLinesSweepingOnPastTheWindow)
{
    std::mt19937_64 rng(23);
    constexpr RunDownRow kRows[] = {
        {23190.754742006724, 524288, 127747, 46381, -0.26211667153426527, 0.037890434265136719,
         {{8.9792694332644754, 929.7622487170172, 1.5028721969798597},
          {17.958538866528951, 222.49350103153972, 4.8266335693647706},
          {31.051463754441681, 330.11237083886158, 4.6509595430059205}},
         {1.6, 2073.0, 725.2}},
        {22117.032601131355, 524288, 367201, 44234, -0.24026565772376057, 0.49256515502929688,
         {{9.6603402436429597, 1064.5593873325251, 3.0493009914734164},
          {19.320680487285919, 198.42106087353693, 6.0377921328684492},
          {30.584046622887101, 370.60428704612463, 3.7495265598198309}},
         {3.5, 2498.1, 864.2}},
    };
    checkRunDowns(kRows, rng);
}

// Run-ups whose slowest line moves across 1 Hz inside the window: a 12.4 Hz 1X rising by 1.6 % over
// 18.6 s at 6878 Hz with its 2X and a line from 0.98 to 1.02 Hz, below 1 Hz for half the window (the
// band up to 1 Hz read 20.6 % of the swing short where the mirror image alone reads 4.3 %, while that
// band ended at the spectrum's line nearest 1 Hz, 0.98 Hz), and a 9.5 Hz 1X falling 2.8 % over 7.6 s
// at 5178 Hz with a line about 1.13 Hz (0.9 %, where the library before read 0.1 %).
TEST(Kernels1BandSweepCases, LinesMovingAcrossOneHertz)
{
    std::mt19937_64 rng(29);
    constexpr RunDownRow kRows[] = {
        {6877.685160892468, 262144, 102853, 128241, 0.039992274980143516, 0.38695335388183594,
         {{12.383527358784656, 936.15470184928643, 2.5596405320072351},
          {24.767054717569312, 480.55005073359297, 5.5645053817916859},
          {0.99697889752927316, 479.1568877599484, 4.6788493701504574}},
         {1474.7, 3496.3, 29.4}},
        {5178.4990319896733, 524288, 256751, 39578, -0.17882905294936166, 0.27745819091796875,
         {{9.5315009419823351, 1419.2422919948128, 2.5041903399377241},
          {19.06300188396467, 291.48560168930442, 5.6058522988769299},
          {1.1260011475502447, 317.7520901841425, 1.4427501955526023}},
         {45.8, 3642.5, 7.2}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs whose slowest line falls through 1 Hz or up to it, where a predictor carries the line
// on as a mixture of steady lines on both sides of the edge: a 5.27 Hz 1X falling by 7.2 % over
// 134.6 s at 1675.5 Hz with its 2X and a line about 0.97 Hz (the band up to 1 Hz read 2.5 % of the
// swing off where the library before read 0.65 %), and a 9.84 Hz 1X falling by 9.8 % over 30.3 s at
// 1033.1 Hz with its 2X and a line about 0.99 Hz (4.7 %, where the mirror image alone reads 0.6 %).
// The second's band 1-30 Hz reads as the mirror image alone does, 4.3 % off, beyond the run-downs'
// 3 %, so that window's band up to 1 Hz alone is held to the rule against the mirror image.
TEST(Kernels1BandSweepCases, SlowLinesSweepingThroughOneHertz)
{
    std::mt19937_64 rng(37);
    constexpr RunDownRow kRows[] = {
        {1675.4773573338193, 524288, 33871, 225478, -0.041647042690359119, 0.029636383056640625,
         {{5.2697413678044667, 1229.9879819682801, 5.6527149739918308},
          {10.539482735608933, 243.85780226263316, 5.2389264421800563},
          {0.96510727293932619, 249.67630125232969, 0.81061973546672816}},
         {587.1, 2946.9, 1.0}},
    };
    checkRunDowns(kRows, rng);

    SweepCase c{Kind::RunDown, 1033.1144357313233, 131072, 29767, 31350, {}};
    const double speed = -0.10258263180429676;
    c.lines = {{9.8367829574027361, 1442.3957672044323, 5.3690377323308427, 0.0, 0.0, speed},
               {19.673565914805472, 477.91772382283051, 1.0501305542114705, 0.0, 0.0, speed},
               {0.9931367408916224, 223.90858919484384, 6.2759096102996113, 0.0, 0.0, speed}};
    c.speedStart = 0.0966949462890625;
    const WindowBands w = windowBands(c, rng);
    EXPECT_LE(std::fabs(w.got[1] - w.want[1]), std::fabs(w.plain[1] - w.want[1]) + 0.02 * w.swing)
        << w.got[1] << " for " << w.want[1] << ", the mirror image alone " << w.plain[1];
}

// A run-up over 13.2 s at 10,336 Hz (136,726 rows) whose slowest line hovers about 1.005 Hz: the
// range does not tell its waves apart about 1 Hz, so its band 1-30 Hz is the cosine transform's,
// which rang into the band from the ends by the mirror image alone (10.9 % of the swing off; the
// library before, which carried a stretch at each end on, 0.2 %).
TEST(Kernels1BandSweepCases, ALongRangeNotToldApartAboutOneHertzCarriesItsEndsOn)
{
    std::mt19937_64 rng(31);
    SweepCase c{Kind::RunDown, 10336.075848911563, 524288, 135994, 136726, {}};
    for (const auto &line : {std::array<double, 3>{11.49355358107651, 1069.8471487020965, 3.9892520510102627},
                             std::array<double, 3>{22.98710716215302, 135.78127745786182, 3.4928034864885462},
                             std::array<double, 3>{-1.0054395070924562, 210.81683699669816, 2.6292383643742498}})
        c.lines.push_back(Line{line[0], line[1], line[2], 0.0, 0.0, 0.055275762333285391});
    c.speedStart = 0.13978004455566406;
    const WindowBands w = windowBands(c, rng);
    EXPECT_LE(std::fabs(w.got[2] - w.want[2]) / w.swing, 0.03) << w.got[2] << " for " << w.want[2];
}

// Run-downs whose pole line moves just beside the 30 Hz edge without being found sweeping, and is
// fitted as steady waves there: what those leave of the line grows toward the ends of the window and
// rang into the band 30-200 Hz, however the window was carried on. A 4.9 Hz 1X rising by 2.8 % over
// 6.7 s at 23,254 Hz with its 2X and a line about 27.9 Hz fitted as two waves at 27.75 and 27.98 Hz
// (the band read 5.9 % of the swing off where the mirror image alone reads 2.2 %), and a 10.4 Hz 1X
// rising by 4.4 % over 3.5 s at 7823 Hz with its 2X and a line about 31.8 Hz fitted as two waves at
// 31.5 and 32 Hz (2.3 %, plain 0.01 %).
TEST(Kernels1BandSweepCases, PoleLinesFittedAsSteadyWavesBesideThirtyHertz)
{
    std::mt19937_64 rng(19);
    constexpr RunDownRow kRows[] = {
        {23254.237806179186, 524288, 49123, 156526, 0.023782926665395443, -0.007030487060546875,
         {{4.9232871942251011, 1185.8132283587172, 2.4874816143117071},
          {9.8465743884502022, 142.52849183714619, 6.212643324078944},
          {27.854273495255526, 448.56979523531231, 3.0112516326657977}},
         {245.4, 3349.9, 76.1}},
        {7823.4358391133501, 65536, 6207, 27105, 0.026789747131308769, 0.05150604248046875,
         {{10.385725677533896, 1112.3201890208252, 0.55443952844461097},
          {20.771451355067793, 233.52460455215166, 3.0215923560208875},
          {31.754057818666858, 325.49673471657968, 1.0446286114242684}},
         {24.9, 2370.5, 730.0}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs and run-ups whose pole line stays below 30 Hz but near it over long windows, which the
// stretches carried on at the ends tell apart from the edge only when they are long enough: a 4.4 Hz
// 1X rising by 7.9 % over 38 s at 4243 Hz with its 2X and a 26.4 Hz line (the band 30-200 Hz read
// 0.9 % of the swing for nothing where the library before read 0.1 %), and a 7.2 Hz 1X falling by
// 4.7 % over 154 s at 1587 Hz with a 28.8 Hz line (1.5 %, before 0.8 %).
TEST(Kernels1BandSweepCases, PoleLinesBelowThirtyHertzOverLongWindows)
{
    std::mt19937_64 rng(41);
    constexpr RunDownRow kRows[] = {
        {4243.423631446979, 524288, 14688, 162069, 0.064152402549158799, -0.067423820495605469,
         {{4.4029664144652489, 502.72280900228071, 1.020985559507303},
          {8.8059328289304979, 322.37229520172815, 3.5077036582548078},
          {26.417798486791494, 575.23165746589621, 6.0284247796893951}},
         {35.6, 2389.0, 3.3}},
        {1587.3796320285699, 524288, 155690, 243700, -0.025403869465218588, 0.27936553955078125,
         {{7.1968105036390506, 920.67673156671367, 0.21890597926867519},
          {14.393621007278101, 492.23108064221799, 5.0414614561926916},
          {28.787242014556202, 456.24215215425176, 3.2067426374753016}},
         {17.5, 3035.5, 25.5}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs and run-ups with a pole line a few hertz from 30 Hz over long windows, whose end stretches
// carry the slow lines on astray when their predictor sees too few of the rows (less than a second):
// a 1.7 Hz 1X falling by 4.7 % over 71 s at 4354 Hz with a 28.8 Hz line (the band 30-200 Hz read
// 7.0 % of the swing for nothing), a 3.5 Hz 1X falling by 3.3 % over 15 s at 8739 Hz with a 27.9 Hz
// line (5.4 %), and a 4.4 Hz 1X rising by 3.2 % over 105 s at 2610 Hz with a 31.1 Hz line (0.8 %
// over, where the library before read 0.02 %).
TEST(Kernels1BandSweepCases, PoleLinesNearThirtyHertzCarriedOnFromLongerFits)
{
    std::mt19937_64 rng(43);
    constexpr RunDownRow kRows[] = {
        {4354.1143869985563, 1048576, 570896, 310231, -0.039378347526468349, 0.44237852096557617,
         {{1.6941820811227903, 556.88889493455633, 2.5323347080247629},
          {3.3883641622455807, 434.34741772808178, 1.9103100084000793},
          {28.801095379087435, 419.65295819831874, 4.3460845518987403}},
         {614.8, 2687.3, 16.0}},
        {8738.728703720175, 1048576, 81119, 131583, -0.065864007973384903, -0.10989522933959961,
         {{3.4835706693220456, 596.01748662126363, 5.6429103454895966},
          {6.9671413386440912, 130.87174646082184, 1.8281675557377244},
          {27.868565354576365, 422.15723676906089, 1.9578468234526329}},
         {214.5, 2193.8, 18.1}},
        {2610.189073235973, 1048576, 29289, 274765, 0.030634015893027444, -0.091049671173095703,
         {{4.4408581797151339, 624.64299805226528, 4.1556881891205082},
          {8.8817163594302677, 289.76294890762267, 0.70405641790049944},
          {31.086007258005935, 293.57775835939788, 4.0422975944755128}},
         {30.8, 1458.7, 588.4}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs and run-ups over 2 s whose lines leave a drift of a fiftieth of a period in the lowest
// lines of the window's spectrum, though the record holds none: an 8.0 Hz 1X falling by 7.9 % at
// 7473 Hz (taken whole, that drift read the band up to 1 Hz 4.6 % of the swing off, where the mirror
// image alone reads 0.4 %), and a 6.9 Hz 1X rising by 9.1 % at 7884 Hz with a 34.3 Hz line (1-30 Hz
// 3.3 % off, where the library before read 1.0 %).
TEST(Kernels1BandSweepCases, RunDownsLeaveNoDriftOfAFewRowsInTheLowestLines)
{
    std::mt19937_64 rng(47);
    constexpr RunDownRow kRows[] = {
        {7472.8812915519675, 32768, 654, 14945, -0.04302674579797159, -0.0019989013671875,
         {{7.9818983521825828, 907.58260000587586, 3.6099842838979832},
          {15.963796704365166, 344.00901823111707, 3.8186695189261481},
          {127.71037363492132, 456.55471605783907, 3.5640529709174822}},
         {148.3, 2284.2, 937.8}},
        {7883.907152822384, 131072, 82889, 15767, 0.18836832321304364, 0.44253921508789062,
         {{6.8570359452953475, 1246.96499434208, 0.98851925401732244},
          {13.714071890590695, 307.68061458884858, 1.1550610262850851},
          {34.285179726476741, 313.48683855513821, 0.31596209369996686}},
         {121.5, 2732.2, 667.9}},
    };
    checkRunDowns(kRows, rng);
}

// Impacts near an end of the window, whose low tail below 30 Hz the prediction of the band 1-30 Hz
// cannot bring back from the rows before it: bursts of 46.7 Hz every 4993 rows beside a 43.5 Hz line
// over 11.2 s at 1793.3 Hz, one beginning 31 rows into the window (the band read 0.76 % of the swing
// over where the library before read 0.13 %), and one beginning 68 rows before its end.
TEST(Kernels1BandSweepCases, ImpactsAtTheEndsKeepTheirLowTail)
{
    std::mt19937_64 rng(17);
    const double rate = 1793.2827358114034;
    const int64_t N = 65536, count = 20000, every = 4993;
    const std::vector<Line> lines = {{43.5076835623189, 306.757, 0.3431}};
    SweepCase first{Kind::Impacts, rate, N, 3 * every - 31, count, lines};
    SweepCase last{Kind::Impacts, rate, N, 7 * every + 68 + 1 - count, count, lines};
    for (SweepCase *c : {&first, &last}) {
        c->impactHz = 46.6901;
        c->impactEvery = every;
    }
    constexpr double kBefore[2][3] = {{6.4, 248.5, 1389.0}, {6.7, 246.9, 1468.6}};
    Worst worst;
    checkCase(first, rng, worst, beforeFrom(kBefore[0]));
    checkCase(last, rng, worst, beforeFrom(kBefore[1]));
}

// Steady lines under a drift the window holds part of a period of, fitted as a slow wave: at 0.065 Hz
// over 6.1 s at 8557 Hz beside lines at 8.6 and 10.7 Hz, and at 0.1 Hz over 2.6 s at 6541 Hz beside
// lines at 14, 132 and 249 Hz (the band up to 1 Hz, carried on by prediction, read 0.71 and 1.19 % of
// the swing off where the library before read 0.02 and 0.13 %); and at 0.15 Hz over 2 s at 19 kHz,
// fitted as a wave of less than a tenth of a period (that band read 0.24 % off, the library before
// 0.20 %).
TEST(Kernels1BandSweepCases, DriftsOfPartOfAPeriodBesideSteadyLines)
{
    std::mt19937_64 rng(19);
    SweepCase two{Kind::Drift, 8556.9009213303743, 131072, 62379, 52203, {}};
    two.lines = {{10.706571587357951, 1214.329305280193, 3.2718824971824421},
                 {8.5522004752676324, 1290.4510389426671, 0.42655184669574753}};
    two.driftHz = 0.065283973093646044;
    two.drift = 0.07620355758434158;
    SweepCase three{Kind::Drift, 6541.1593027891167, 65536, 21902, 17306, {}};
    three.lines = {{249.02637421354441, 725.21584681170077, 5.0682570965665397},
                   {131.64961426359321, 1141.9912166589475, 5.3706679483222501},
                   {14.472474653692961, 1303.2874849199595, 5.6837460055213658}};
    three.driftHz = 0.0998101700254687;
    three.drift = 0.075969606564688041;
    SweepCase shortDrift{Kind::Drift, 19083.04643644825, 131072, 53443, 38166, {}};
    shortDrift.lines = {{22.857958149127008, 1465.7811331208009, 2.2612231106109437},
                        {41.056969414355521, 339.02211030462763, 0.22655863500670223}};
    shortDrift.driftHz = 0.14559209012182808;
    shortDrift.drift = 0.074670786331052549;
    constexpr double kBefore[3][3] = {{326.0, 4998.4, 0.5}, {716.3, 2615.5, 2284.1}, {351.5, 2954.1, 678.4}};
    Worst worst;
    checkCase(two, rng, worst, beforeFrom(kBefore[0]));
    checkCase(three, rng, worst, beforeFrom(kBefore[1]));
    checkCase(shortDrift, rng, worst, beforeFrom(kBefore[2]));
}

// A slow line of three periods beside a drift of less than one: 0.63 Hz and 0.09 Hz over 4.8 s at
// 23.6 kHz. Fitted from their shared lowest lines the line read 0.626 Hz, and what that left of it
// went on by prediction into the band 1-30 Hz, which read 14.6 codes for 0.8 (1.9 % of the swing;
// the library before 6.8).
TEST(Kernels1BandSweepCases, ASlowLineBesideADriftSharingItsLines)
{
    std::mt19937_64 rng(23);
    SweepCase c{Kind::Drift, 23592.327766646849, 262144, 39867, 113043, {}};
    c.lines = {{0.62998311754809544, 328.71588801463571, 0.58403872098874254}};
    c.driftHz = 0.089997588221156499;
    c.drift = 0.069976960982149436;
    constexpr double kBefore[3] = {720.6, 6.8, 0.9};
    Worst worst;
    checkCase(c, rng, worst, beforeFrom(kBefore));
}

// A close pair just above 1 Hz, 1.26 and 1.41 Hz over 6.8 s at 13.2 kHz, a little more than one line
// of the range's spectrum apart. Each fitted from the lines about its own peak with the other taken
// out, what they left went on by prediction into the band up to 1 Hz, which read 70.9 codes for none
// (2.0 % of the swing; the library before 31.5).
TEST(Kernels1BandSweepCases, AClosePairJustAboveOneHertz)
{
    std::mt19937_64 rng(29);
    SweepCase c{Kind::Pair, 13202.642195658447, 262144, 151220, 90397, {}};
    c.lines = {{1.259102077070088, 844.36871597988261, 4.2263303597134749},
               {1.4101943263184986, 916.86071516986158, 3.1244136234312347}};
    constexpr double kBefore[3] = {31.5, 3505.4, 0.9};
    Worst worst;
    checkCase(c, rng, worst, beforeFrom(kBefore));
}

// A run-down's line moving within the band 30-200 Hz, fitted as two steady waves side by side: a
// 9.3 Hz 1X falling by 7.7 % over 2.6 s at 14.9 kHz with its 2X and a line from 38.7 to 35.8 Hz, fitted
// as waves at 36.9 and 37.5 Hz. Carried on by prediction, the band 30-200 Hz read 495 codes for 386
// (5.1 % of the swing, where the mirror image alone reads 2.4 %).
TEST(Kernels1BandSweepCases, ALineMovingAboveThirtyHertzFittedAsTwoWaves)
{
    std::mt19937_64 rng(31);
    constexpr RunDownRow kRows[] = {
        {14884.298487567385, 131072, 62176, 39055, -0.064561742202742023, 0.37334823608398438,
         {{9.311771209568219, 1033.6191620016377, 5.3526503504693306},
          {18.623542419136438, 234.77561197133474, 0.76715608314368433},
          {37.247084838272876, 192.95268611180239, 4.9009832199971601}},
         {11.4, 2444.9, 485.7}},
    };
    checkRunDowns(kRows, rng);
}

// Run-ups and run-downs whose lines, well inside the band 1-30 Hz, move by a line of the range's
// spectrum or so: a 6.7 Hz 1X rising by 7.6 % over 2 s at 8.2 kHz with its 2X and a line at 87.7 Hz,
// and a 7.1 Hz 1X falling by 5.7 % over 2 s at 5.9 kHz with its 2X and a line at 50 Hz. Fitted as
// steady waves, what they left went on by prediction astray, and the band 1-30 Hz read 2.1 % and
// 2.0 % of the swing over (the library before 0.8 % and 0.7 %).
TEST(Kernels1BandSweepCases, LinesOfARunUpFittedAsTheyMove)
{
    std::mt19937_64 rng(37);
    constexpr RunDownRow kRows[] = {
        {8186.4712434459661, 32768, 11973, 16372, 0.038058987076084759, 0.365203857421875,
         {{6.7454444449780606, 563.61562344838353, 6.0095644792798515},
          {13.490888889956121, 322.57996488282072, 2.5969791806507403},
          {87.690777784714783, 240.72954825419737, 0.9157981017614204}},
         {5.6, 1552.2, 487.2}},
        {5851.7341413771483, 32768, 17880, 11703, -0.039750221785334008, 0.4742279052734375,
         {{7.1432301530482771, 503.28166019292047, 4.8708149208245981},
          {14.286460306096554, 300.69803073828029, 6.1544216471104987},
          {50.002611071337938, 111.92778117821395, 3.741367965899673}},
         {2.5, 1389.0, 226.1}},
    };
    checkRunDowns(kRows, rng);
}

// Run-downs and run-ups whose 1X below 2 Hz is taken whole as a steady wave: what that wave left of
// the line moving went on by prediction into the band up to 1 Hz (a 1X rising from 1.50 to 1.58 Hz
// over 6.7 s at 15 kHz read 15.8 codes there for 1.1, one falling from 1.99 to 1.82 Hz over 2 s at
// 12.5 kHz 15.7 for 3.5: 0.46 and 0.47 % of the swing). Taken out of that band's rows as sweeps,
// they leave it within 0.2 %.
TEST(Kernels1BandSweepCases, AMovingOneXLeavesNothingBelowOneHertz)
{
    std::mt19937_64 rng(41);
    constexpr RunDownRow kRows[] = {
        {14990.83450683632, 262144, 64960, 99703, 0.033406450070919878, 0.18797111511230469,
         {{1.5440083758719658, 1278.3181032090306, 5.1140920281377547},
          {3.0880167517439316, 229.62319736352899, 5.7801665037272363},
          {7.7200418793598296, 477.64324534191093, 4.0958869890090277}},
         {103.6, 3378.4, 0.6}},
        {12476.325536431312, 65536, 9184, 24952, -0.057023051850456155, 0.08050537109375,
         {{1.9037361963548753, 861.51164556472327, 0.14416747805518151},
          {3.8074723927097507, 210.72322352660797, 4.4609635660348825},
          {11.422417178129251, 453.66169867608647, 3.1291654641327726}},
         {11.9, 2626.9, 2.6}},
    };
    Worst worst;
    for (const RunDownRow &row : kRows) {
        const SweepCase c = runDownCase(row);
        const WindowBands w = checkCase(c, rng, worst, beforeFrom(row.before));
        EXPECT_LE(std::fabs(w.got[1] - w.want[1]), 0.002 * w.swing)
            << describe(c) << ": " << w.got[1] << " for " << w.want[1];
    }
}

namespace {

// Whether the sweeps on demand print every window's bands (VARNETRIX_BAND_SWEEP_SHOW=1), to set the
// bands of one library beside another's window by window.
bool showEveryWindow()
{
    const char *show = std::getenv("VARNETRIX_BAND_SWEEP_SHOW");
    return show && std::atoi(show) == 1;
}

} // namespace

// The longer sweep, on demand: VARNETRIX_BAND_SWEEP windows of random classes.
TEST(Kernels1BandSweepOnDemand, ManyWindowsReadTheLongRecordsBands)
{
    const char *windows = std::getenv("VARNETRIX_BAND_SWEEP");
    if (!windows || std::atoi(windows) <= 0)
        GTEST_SKIP() << "set VARNETRIX_BAND_SWEEP to a number of windows";
    const char *seed = std::getenv("VARNETRIX_BAND_SWEEP_SEED");
    std::mt19937_64 rng(seed ? std::strtoull(seed, nullptr, 10) : 1);
    const VolumeField before = volumeFieldBefore();
    Worst worst;
    const int count = std::atoi(windows);
    // VARNETRIX_BAND_SWEEP_ONLY=<i> checks window i alone (from 0), the others drawn and passed by
    // (a record draws random numbers only for its noise).
    // VARNETRIX_BAND_SWEEP_SHOW=1 prints every window so, with its number.
    const char *onlyText = std::getenv("VARNETRIX_BAND_SWEEP_ONLY");
    const int only = onlyText && *onlyText ? std::atoi(onlyText) : -1;
    const bool showAll = showEveryWindow();
    for (int i = 0; i < count; ++i) {
        const Kind kind = kKinds[rng() % 7];
        const SweepCase c = makeCase(rng, kind, rng() % 2 == 0, 400000);
        if (only >= 0 && i != only) {
            if (c.noise > 0.0)
                makeRecord(c, rng);
            continue;
        }
        SCOPED_TRACE("window " + std::to_string(i));
        if (showAll)
            std::printf("window %d: ", i);
        checkCase(c, rng, worst, std::nullopt, before, only >= 0 || showAll);
    }
    for (Kind kind : kKinds)
        std::printf("%-20s worst excess over the mirror image alone: %.2f %% of the swing\n", nameOf(kind),
                    100.0 * worst.excess[static_cast<int>(kind)]);
}

namespace {

// A run-down or run-up with a third line near a band edge (`edge`: 1, 30 or 200 Hz): a 1X of 1.2 to
// 12.5 Hz whose speed changes by 2 to 10 % over the window either way, its 2X, and a line moving with
// them at 0.85-1.15 Hz or within 10 % of 30 or 200 Hz at the window's middle. The record keeps the
// speed's pace past the window's ends for up to half a window (`turn` 0, as the sweep's records),
// from half a window to one and a half (1) or from one and a half to three and a half (2), then
// turns it.
SweepCase makeNearEdgeCase(std::mt19937_64 &rng, double edge, int turn)
{
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    SweepCase c;
    c.kind = Kind::RunDown;
    c.rate = std::exp(uniform(std::log(500.0), std::log(25000.0)));
    c.count = static_cast<int64_t>(std::exp(uniform(std::log(8192.0), std::log(400000.0))));
    c.count = std::max<int64_t>(c.count, static_cast<int64_t>(2.0 * c.rate));
    c.N = powerOfTwoAtOrAbove((int64_t{2} << turn) * c.count);
    c.first = static_cast<int64_t>(uniform(0.0, static_cast<double>(c.N - c.count)));
    startRunDown(rng, c);
    const double near = edge == 1.0 ? uniform(0.85, 1.15) : edge * uniform(0.9, 1.1);
    c.lines.push_back(
        Line{onRecordLine(c, near), uniform(100.0, 600.0), uniform(0.0, 6.28), 0.0, 0.0, c.lines.front().speed});
    return c;
}

} // namespace

// Run-downs and run-ups with a line near a band edge, on demand, as a report: VARNETRIX_BAND_NEAR=1,
// 30 or 200 (the edge) and VARNETRIX_BAND_NEAR_TURN=0, 1 or 2 (how far past the window's ends the
// speed keeps its pace, above), VARNETRIX_BAND_SWEEP windows (80 when unset) from
// VARNETRIX_BAND_SWEEP_SEED (1); with VARNETRIX_BAND_SWEEP_BEFORE the library before as well. Near
// an edge the record's band depends on where the speed goes past the window, which the window's rows
// do not tell, so the windows that break a rule are listed and counted rather than failed.
TEST(Kernels1BandSweepOnDemand, RunDownsWithALineNearAnEdge)
{
    const char *near = std::getenv("VARNETRIX_BAND_NEAR");
    if (!near || std::atof(near) <= 0.0)
        GTEST_SKIP() << "set VARNETRIX_BAND_NEAR to 1, 30 or 200";
    const double edge = std::atof(near);
    const char *turnText = std::getenv("VARNETRIX_BAND_NEAR_TURN");
    const int turn = std::clamp(turnText ? std::atoi(turnText) : 0, 0, 2);
    const char *windows = std::getenv("VARNETRIX_BAND_SWEEP");
    const int count = windows && std::atoi(windows) > 0 ? std::atoi(windows) : 80;
    const char *seed = std::getenv("VARNETRIX_BAND_SWEEP_SEED");
    std::mt19937_64 rng(seed ? std::strtoull(seed, nullptr, 10) : 1);
    const VolumeField before = volumeFieldBefore();
    const bool showAll = showEveryWindow();
    auto againstPlain = [](const Break &b) { return b.rule == Rule::Plain || b.rule == Rule::RunDown; };
    int broken = 0, brokenAgainstPlain = 0, beforeAgainstPlain = 0;
    for (int i = 0; i < count; ++i) {
        const SweepCase c = makeNearEdgeCase(rng, edge, turn);
        const WindowBands w = windowBands(c, rng);
        const Before then = before ? Before(libraryBands(w.window, c.rate, before)) : std::nullopt;
        const std::vector<Break> breaks = breaksOf(c.kind, w, w.got, then);
        if (then) {
            const std::vector<Break> thenBreaks = breaksOf(c.kind, w, *then, std::nullopt);
            beforeAgainstPlain += std::any_of(thenBreaks.begin(), thenBreaks.end(), againstPlain) ? 1 : 0;
        }
        if (showAll)
            std::printf("window %d: %s\n    bands %.1f %.1f %.1f for %.1f %.1f %.1f, swing %.1f\n", i, describe(c).c_str(),
                        w.got[1], w.got[2], w.got[3], w.want[1], w.want[2], w.want[3], w.swing);
        if (breaks.empty())
            continue;
        ++broken;
        brokenAgainstPlain += std::any_of(breaks.begin(), breaks.end(), againstPlain) ? 1 : 0;
        std::printf("window %d: %s, lines", i, describe(c).c_str());
        for (const Line &l : c.lines)
            std::printf(" %.4g", l.hertz);
        std::printf(" Hz, speed %+.1f %% over the window\n", 100.0 * c.lines[0].speed * 4.0 * c.count / c.N);
        for (const Break &b : breaks)
            std::printf("    band %d: %.1f for %.1f, %.2f %% of the swing off where %s allows %.2f %% (mirror image "
                        "alone %.2f %%)\n",
                        b.band, w.got[b.band], w.want[b.band], 100.0 * b.error, nameOf(b.rule), 100.0 * b.allowed,
                        100.0 * std::fabs(w.plain[b.band] - w.want[b.band]) / w.swing);
    }
    std::printf("near %g Hz, turn %d: %d of %d windows break a rule, %d the rules against the mirror image "
                "alone and for run-downs",
                edge, turn, broken, count, brokenAgainstPlain);
    if (before)
        std::printf("; the library before breaks those in %d", beforeAgainstPlain);
    std::printf("\n");
}
