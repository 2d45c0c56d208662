// Band values and filters on records of any row count (a live stop before the window is full, a
// data file of 40,000 rows), checked against values written out apart from the kernels: the
// swing a sine must give, the wave a filter must leave, and the filtered record made through a
// plain discrete Fourier transform of its rows.
#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

using namespace kernels1;

namespace {

constexpr int kCh = 5;
constexpr int32_t kRate = 2560;
// The program's sample matrix, whose half bounds the points of a spectrum.
constexpr int32_t kProgramRows = 1048576;

double wave(double amplitude, double hertz, int64_t t)
{
    return amplitude * std::sin(kTwoPi * hertz * static_cast<double>(t) / kRate);
}

void fill(Matrix &m, int ch, const std::function<double(int64_t)> &x)
{
    for (int64_t t = 0; t < m.rows; ++t)
        m.at(t + 1, ch) = static_cast<int16_t>(std::lround(x(t)));
}

// The spectrum and the band values of one vibration channel as the program makes them: its matrix
// of 1048576 rows, the whole record as the window. The values are read from the spectrum of the
// whole range, whatever the FFT block size the user chose (which the band values are given too).
struct ProgramBands {
    ProgramBands(Matrix &m, int32_t blockSize, double rpm, const std::vector<int32_t> &marks)
    {
        const int32_t n = static_cast<int32_t>(m.rows);
        const std::size_t size = static_cast<std::size_t>(2 * n);
        std::vector<double> re(size), im(size), saveRe(size), saveIm(size), amp(size);
        int32_t zeroCode[32] = {}, types[32];
        float ku[32];
        std::fill(std::begin(types), std::end(types), 1);
        std::fill(std::begin(ku), std::end(ku), 10.0f);
        const int32_t mc = static_cast<int32_t>(marks.size());
        double step = 0;
        int32_t lines = 0, max = 0;
        AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), 0, 0, 1, n, kProgramRows, n,
                          m.data(), kCh, zeroCode, types, -1, kProgramRows, &step, kRate, &lines, &max, ku, mc,
                          marks.data(), -1);
        AccountVolumeField(kCh, ku, types, 1, n, 0, 0, m.data(), volMax, volMean, n, re.data(), im.data(),
                           saveRe.data(), saveIm.data(), step, lines, rpm, blockSize, mc, marks.data());
        // The work arrays hold the saved lines again, zeros above the rows.
        arraysRestored = std::equal(re.begin(), re.begin() + n, saveRe.begin()) &&
                         std::equal(im.begin(), im.begin() + n, saveIm.begin()) &&
                         std::all_of(re.begin() + n, re.end(), [](double v) { return v == 0.0; });
    }
    int32_t volMax[4] = {-5, -5, -5, -5};
    int32_t volMean[4] = {-5, -5, -5, -5};
    bool arraysRestored = false;
};

// Within 6 % of the expected value, or one unit.
void expectBand(int32_t got, double want, const char *what)
{
    EXPECT_LE(std::fabs(got - want), std::max(0.06 * want, 1.0)) << what << ": " << got << " for " << want;
}

} // namespace

TEST(Kernels1AnyRows, BandValuesOfAStationarySignalWhateverTheRowCount)
{
    // 100 codes at 50 Hz and 40 codes at 10 Hz, ku 10 mV/um (0.125 um a code): 25 um peak-to-peak
    // between 30 and 200 Hz, 10 um between 1 and 30 Hz, nothing below 1 Hz.
    struct Case {
        int32_t rows, blockSize;
        int32_t markEvery;        // rows a revolution, from row `firstMark`; 0: no marks
        int32_t firstMark = 100;
        bool offScaleAround = false; // the rows before the first mark and after the last at full scale
    };
    const Case cases[] = {
        {2048, 1048576, 0},       {1536, 1048576, 0}, {3000, 1048576, 0}, {40000, 1048576, 0},
        {40000, 1048576, kRate},  // 15 revolutions of a second
        {4096, 1024, 0},          // an FFT block shorter than the record: the same values
        {1048576, 1048576, 0},    // the longest record: its spectrum has half as many points
        // Marks at rows 1000 and 3048: a range of 2049 rows, one more than a power of two. A band
        // that took any row from outside the range would swing by thousands.
        {4096, kProgramRows, 2048, 1000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, block " << c.blockSize << ", marks every " << c.markEvery
                                        << " from " << c.firstMark);
        std::vector<int32_t> marks;
        for (int32_t r = c.firstMark; c.markEvery > 0 && r < c.rows; r += c.markEvery)
            marks.push_back(r);
        const int64_t first = marks.empty() ? 1 : marks.front();
        const int64_t last = marks.empty() ? c.rows : marks.back();
        Matrix m(c.rows);
        fill(m, kCh, [&](int64_t t) {
            const bool outside = t + 1 < first || t + 1 > last;
            return c.offScaleAround && outside ? 32000.0 : wave(100, 50, t) + wave(40, 10, t);
        });
        const ProgramBands b(m, c.blockSize, 60.0, marks);

        // The raw swing over the analysed range, written out.
        int lo = 32767, hi = -32768;
        for (int64_t s = first; s <= last; ++s) {
            lo = std::min<int>(lo, m.at(s, kCh));
            hi = std::max<int>(hi, m.at(s, kCh));
        }
        EXPECT_EQ(b.volMax[0], static_cast<int32_t>((hi - lo) * 0.125));
        expectBand(b.volMean[0], (hi - lo) * 0.125, "overall, mean per revolution");
        EXPECT_LE(b.volMax[1], 1);
        EXPECT_LE(b.volMean[1], 1);
        expectBand(b.volMax[2], 10, "1-30 Hz");
        expectBand(b.volMean[2], 10, "1-30 Hz, mean per revolution");
        expectBand(b.volMax[3], 25, "30-200 Hz");
        expectBand(b.volMean[3], 25, "30-200 Hz, mean per revolution");
        EXPECT_TRUE(b.arraysRestored);
    }
}

namespace {

// Runout: 100 codes at 300 Hz and 100 codes at 5 Hz about a gap of 500 codes; the 20 Hz low-pass
// leaves the gap and the 5 Hz wave. Vibration: 100 codes at 50 Hz and 40 codes at 10 Hz; a 30 Hz
// low-pass leaves the 10 Hz wave.
struct FilterCase {
    const char *name;
    std::function<double(int64_t)> signal, kept;
    std::function<int32_t(Matrix &)> filter;
};

std::vector<FilterCase> lowPasses()
{
    return {
        {"runout channels below 20 Hz", [](int64_t t) { return 500 + wave(100, 300, t) + wave(100, 5, t); },
         [](int64_t t) { return 500 + wave(100, 5, t); },
         [](Matrix &m) {
             int32_t on[32] = {}, types[32];
             std::fill(std::begin(types), std::end(types), 1);
             on[kCh - 1] = 1;
             types[kCh - 1] = 0;
             std::vector<double> re(static_cast<std::size_t>(m.rows)), im(re.size());
             return FilterSensorBienie(on, types, static_cast<int32_t>(m.rows), re.data(), im.data(), m.data(), kRate);
         }},
        {"filter table: low-pass at 30 Hz", [](int64_t t) { return wave(100, 50, t) + wave(40, 10, t); },
         [](int64_t t) { return wave(40, 10, t); },
         [](Matrix &m) {
             int32_t on[32] = {};
             on[kCh - 1] = 1;
             float filters[32 * 4];
             std::fill(std::begin(filters), std::end(filters), -1.0f);
             filters[(kCh - 1) * 4 + 1] = 30.0f;
             std::vector<double> re(static_cast<std::size_t>(m.rows)), im(re.size());
             return AccountFilter(on, filters, re.data(), im.data(), m.data(), static_cast<int32_t>(m.rows), kRate,
                                  1048576);
         }},
    };
}

} // namespace

TEST(Kernels1AnyRows, LowPassesLeaveTheSlowWaveWhateverTheRowCount)
{
    for (const FilterCase &f : lowPasses()) {
        for (int32_t rows : {1536, 3000, 40000, 2048}) {
            SCOPED_TRACE(testing::Message() << f.name << ", " << rows << " rows");
            Matrix m(rows);
            fill(m, kCh, f.signal);
            fill(m, 2, f.signal); // another channel, not filtered
            const std::vector<int16_t> before = m.codes;
            ASSERT_EQ(f.filter(m), 0);
            // Every sample of the middle 80 % within 12 codes of the kept wave.
            const int64_t edge = rows / 10;
            for (int64_t t = edge; t < rows - edge; ++t)
                ASSERT_NEAR(m.at(t + 1, kCh), f.kept(t), 12.0) << "sample " << t + 1;
            for (int64_t t = 0; t < rows; ++t)
                ASSERT_EQ(m.at(t + 1, 2), before[static_cast<std::size_t>(t * 32 + 1)]);
        }
    }
}

namespace {

// The filtered channel written out: the record's plain discrete transform, the lines that
// `kept(line)` keeps among the constant component and the positive frequencies below half the
// rate, and back: x(t) = (X0 + 2 Re sum X_k e^(2 pi i k t / n)) / n.
std::vector<double> plainlyFiltered(const std::vector<double> &x, const std::function<bool(int64_t)> &kept)
{
    const int64_t n = static_cast<int64_t>(x.size());
    const long double twoPi = 2.0L * 3.141592653589793238462643383279L;
    std::vector<std::complex<long double>> X(static_cast<std::size_t>(n));
    for (int64_t k = 0; 2 * k < n; ++k) {
        std::complex<long double> sum = 0;
        for (int64_t t = 0; t < n; ++t) {
            const long double a = -twoPi * static_cast<long double>((k * t) % n) / n;
            sum += static_cast<long double>(x[static_cast<std::size_t>(t)]) * std::complex<long double>(std::cos(a), std::sin(a));
        }
        X[static_cast<std::size_t>(k)] = sum;
    }
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int64_t t = 0; t < n; ++t) {
        long double v = X[0].real();
        for (int64_t k = 1; 2 * k < n; ++k) {
            if (!kept(k))
                continue;
            const long double a = twoPi * static_cast<long double>((k * t) % n) / n;
            v += 2 * (X[static_cast<std::size_t>(k)] * std::complex<long double>(std::cos(a), std::sin(a))).real();
        }
        y[static_cast<std::size_t>(t)] = static_cast<double>(v / n);
    }
    return y;
}

} // namespace

TEST(Kernels1AnyRows, FilteredAsThePlainTransformOfTheRowsGives)
{
    // Row counts that are no power of two, odd and even; one line is rate / n Hz and the lines 1 ..
    // h - 1, h = (n + 1) div 2, are the positive frequencies below half the rate. A filter whose line
    // lies outside them removes nothing; otherwise high-pass F1 removes lines 1 .. trunc(F1 / df + 1),
    // low-pass F2 the lines from trunc(F2 / df) up, the notch trunc(0.95 F3 / df) ..
    // trunc(1.05 F3 / df) - 1, and the single line keeps only the line nearest F4 (which overrides
    // the other three). The constant component always stays.
    struct Filter {
        const char *name;
        float f[4];
        std::function<bool(int64_t line, double df, int64_t h)> kept;
    };
    auto inside = [](int64_t line, int64_t h) { return line > 0 && line < h; };
    const Filter filters[] = {
        {"high-pass 40 Hz", {40, -1, -1, -1}, [&](int64_t k, double df, int64_t h) {
             const int64_t L = static_cast<int64_t>(40 / df + 1);
             return !inside(L, h) || k > L;
         }},
        {"low-pass 75 Hz", {-1, 75, -1, -1}, [&](int64_t k, double df, int64_t h) {
             const int64_t L = static_cast<int64_t>(75 / df);
             return !inside(L, h) || k < L;
         }},
        {"notch 200 Hz", {-1, -1, 200, -1}, [&](int64_t k, double df, int64_t h) {
             const int64_t S = static_cast<int64_t>(0.95 * 200 / df), E = static_cast<int64_t>(1.05 * 200 / df);
             return !(inside(S, h) && inside(E, h)) || k < S || k >= E;
         }},
        {"single line 130 Hz", {40, 75, -1, 130}, [&](int64_t k, double df, int64_t h) {
             const int64_t L = std::lround(130 / df);
             return !inside(L, h) || k == L;
         }},
    };
    for (int32_t n : {3, 12, 999, 1000, 1535}) {
        const int32_t rate = 1000;
        const double df = static_cast<double>(rate) / n;
        std::vector<double> x(static_cast<std::size_t>(n));
        uint32_t seed = 12345;
        for (int32_t t = 0; t < n; ++t) {
            seed = seed * 1103515245u + 12345u;
            x[static_cast<std::size_t>(t)] = std::lround(300 + 900 * std::sin(0.37 * t) + 400 * std::cos(2.9 * t) +
                                                         static_cast<double>((seed >> 16) % 401) - 200);
        }
        for (const Filter &f : filters) {
            SCOPED_TRACE(testing::Message() << n << " rows, " << f.name);
            Matrix m(n);
            fill(m, kCh, [&](int64_t t) { return x[static_cast<std::size_t>(t)]; });
            int32_t on[32] = {};
            on[kCh - 1] = 1;
            float table[32 * 4];
            std::fill(std::begin(table), std::end(table), -1.0f);
            std::copy(std::begin(f.f), std::end(f.f), table + (kCh - 1) * 4);
            std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
            ASSERT_EQ(AccountFilter(on, table, re.data(), im.data(), m.data(), n, rate, 0), 0);
            const int64_t h = (int64_t(n) + 1) / 2;
            const std::vector<double> want = plainlyFiltered(x, [&](int64_t k) { return f.kept(k, df, h); });
            for (int32_t t = 0; t < n; ++t)
                ASSERT_NEAR(m.at(t + 1, kCh), std::trunc(want[static_cast<std::size_t>(t)]), 1.0) << "sample " << t + 1;
        }
        // The runout filter: lines from trunc(20 / df) up removed.
        SCOPED_TRACE(testing::Message() << n << " rows, runout");
        Matrix m(n);
        fill(m, kCh, [&](int64_t t) { return x[static_cast<std::size_t>(t)]; });
        int32_t on[32] = {}, types[32] = {};
        on[kCh - 1] = 1;
        std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
        ASSERT_EQ(FilterSensorBienie(on, types, n, re.data(), im.data(), m.data(), rate), 0);
        const std::vector<double> want =
            plainlyFiltered(x, [&](int64_t k) { return k < std::max<int64_t>(static_cast<int64_t>(20 / df), 1); });
        for (int32_t t = 0; t < n; ++t)
            ASSERT_NEAR(m.at(t + 1, kCh), std::trunc(want[static_cast<std::size_t>(t)]), 1.0) << "sample " << t + 1;
    }
}

TEST(Kernels1AnyRows, SingleLineIsTheOneNearestTheFrequency)
{
    // A 1X of 1000 codes near line 17, asked for at 16.99, 17.0 and 17.4 lines: line 17 is kept and
    // the wave keeps its amplitude; asked for at 17.6 lines, line 18 is kept and next to nothing
    // remains. The same on a record of 3000 rows.
    struct Case {
        double sineLine, askedLine;
        bool keeps;
    };
    const Case cases[] = {
        {17.0, 16.99, true}, {17.0, 17.0, true}, {17.0, 17.4, true}, {16.99, 16.99, true}, {17.0, 17.6, false},
    };
    for (int32_t n : {4096, 3000}) {
        const int32_t rate = n; // one line is 1 Hz
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << n << " rows, sine at " << c.sineLine << " lines, asked " << c.askedLine);
            Matrix m(n);
            fill(m, kCh, [&](int64_t t) { return 1000 * std::sin(kTwoPi * c.sineLine * static_cast<double>(t) / n); });
            int32_t on[32] = {};
            on[kCh - 1] = 1;
            float table[32 * 4];
            std::fill(std::begin(table), std::end(table), -1.0f);
            table[(kCh - 1) * 4 + 3] = static_cast<float>(c.askedLine);
            std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
            ASSERT_EQ(AccountFilter(on, table, re.data(), im.data(), m.data(), n, rate, n), 0);
            int lo = 32767, hi = -32768;
            for (int64_t t = 1; t <= n; ++t) {
                lo = std::min<int>(lo, m.at(t, kCh));
                hi = std::max<int>(hi, m.at(t, kCh));
            }
            const double amplitude = (hi - lo) / 2.0;
            if (c.keeps)
                EXPECT_NEAR(amplitude, 1000, 20);
            else
                EXPECT_LT(amplitude, 20);
        }
    }
}

TEST(Kernels1AnyRows, RecordsThatCannotBeFilteredAreLeftAsTheyWereAndSaySo)
{
    struct Case {
        const char *name;
        int32_t rows, n, rate;
        bool filterSet;
        int32_t result;
    };
    const Case cases[] = {
        {"one row", 1, 1, 2560, true, 1},
        {"no rows", 1, 0, 2560, true, 1},
        {"rate 0, power of two", 4096, 4096, 0, true, 2},
        {"rate 0, other count", 3000, 3000, 0, true, 2},
        {"one row, nothing to filter", 1, 1, 2560, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m(c.rows);
        fill(m, kCh, [](int64_t t) { return 700 + wave(300, 50, t); });
        const std::vector<int16_t> before = m.codes;
        int32_t on[32] = {}, types[32];
        std::fill(std::begin(types), std::end(types), 1);
        on[kCh - 1] = 1;
        float table[32 * 4];
        std::fill(std::begin(table), std::end(table), -1.0f);
        if (c.filterSet) {
            table[(kCh - 1) * 4 + 1] = 10.0f;
            types[kCh - 1] = 0;
        }
        std::vector<double> re(static_cast<std::size_t>(c.rows)), im(re.size());
        EXPECT_EQ(AccountFilter(on, table, re.data(), im.data(), m.data(), c.n, c.rate, 1048576), c.result);
        EXPECT_EQ(m.codes, before);
        EXPECT_EQ(FilterSensorBienie(on, types, c.n, re.data(), im.data(), m.data(), c.rate), c.result);
        EXPECT_EQ(m.codes, before);
    }
    int32_t on[32] = {};
    float table[32 * 4] = {};
    double re[4], im[4];
    EXPECT_EQ(AccountFilter(on, table, re, im, nullptr, 4, 4, 4), 4);
}

TEST(Kernels1AnyRows, LongRecordSpreadOverThreadsGivesTheSamplesOfOneThread)
{
    // 300,000 rows: the transform of that many points runs its long loops in parts side by side.
    const int32_t n = 300000;
    Matrix m(n);
    fill(m, kCh, [](int64_t t) { return 500 + wave(900, 3, t) + wave(400, 170, t) + static_cast<double>((t * 7919) % 201) - 100; });
    int32_t on[32] = {};
    on[kCh - 1] = 1;
    float table[32 * 4];
    std::fill(std::begin(table), std::end(table), -1.0f);
    table[(kCh - 1) * 4 + 0] = 1.0f;
    table[(kCh - 1) * 4 + 1] = 100.0f;
    auto run = [&](int32_t threads) {
        Matrix copy = m;
        std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
        const int32_t before = KernelThreads(threads);
        EXPECT_EQ(AccountFilter(on, table, re.data(), im.data(), copy.data(), n, kRate, 0), 0);
        KernelThreads(before);
        return copy.codes;
    };
    const std::vector<int16_t> one = run(1);
    EXPECT_NE(one, m.codes);
    for (int32_t threads : {2, 3, 8})
        EXPECT_EQ(run(threads), one) << threads << " threads";
}
