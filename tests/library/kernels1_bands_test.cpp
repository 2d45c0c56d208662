#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

using namespace kernels1;

namespace {

constexpr int kCh = 4;

struct Bands {
    explicit Bands(int32_t n) : n(n), re(2 * n), im(2 * n), saveRe(2 * n), saveIm(2 * n), amp(n)
    {
        std::fill(std::begin(ku), std::end(ku), 10.0f);
        std::fill(std::begin(types), std::end(types), 1);
    }
    // The spectrum first, then the band values over the same range, as the program calls them.
    void run(Matrix &m, int32_t rate, double rpm, const std::vector<int32_t> &marks = {})
    {
        const int32_t mc = static_cast<int32_t>(marks.size());
        AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), 0, 0, 1, n, 2 * n, n,
                          m.data(), kCh, zeroCode, types, -1, 1048576, &step, rate, &lines, &max, ku, mc,
                          marks.data(), -1);
        AccountVolumeField(kCh, ku, types, 1, n, 0, 0, m.data(), volMax, volMean, n, re.data(), im.data(),
                           saveRe.data(), saveIm.data(), step, lines, rpm, 1048576, mc, marks.data());
    }
    int32_t n;
    std::vector<double> re, im, saveRe, saveIm, amp;
    int32_t zeroCode[33] = {};
    int32_t types[32];
    float ku[32];
    double step = 0.0;
    int32_t lines = 0;
    int32_t max = 0;
    int32_t volMax[4] = {-5, -5, -5, -5};
    int32_t volMean[4] = {-5, -5, -5, -5};
};

void addCosine(std::vector<double> &x, double amplitude, int line)
{
    const double n = static_cast<double>(x.size());
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] += amplitude * std::cos(kTwoPi * line * t / n);
}

void put(Matrix &m, int ch, const std::vector<double> &x)
{
    for (std::size_t t = 0; t < x.size(); ++t)
        m.at(static_cast<int64_t>(t) + 1, ch) = static_cast<int16_t>(std::lround(x[t]));
}

std::vector<double> take(Matrix &m, int ch)
{
    std::vector<double> x(static_cast<std::size_t>(m.rows));
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] = m.at(static_cast<int64_t>(t) + 1, ch);
    return x;
}

void expectClose(const std::vector<double> &got, const std::vector<double> &want, double tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < got.size(); ++t)
        ASSERT_NEAR(got[t], want[t], tolerance) << "sample " << t + 1;
}

} // namespace

TEST(Kernels1Bands, FiftyHertzVibrationFallsIntoTheUpperBand)
{
    // 100 codes peak at 50 Hz, ku 10 mV/um: 25 um peak-to-peak, all of it between 30 and 200 Hz.
    Matrix m(4096);
    std::vector<double> x(4096, 0.0);
    addCosine(x, 100.0, 50);
    put(m, kCh, x);
    Bands b(4096);
    b.run(m, 4096, 83.3);
    EXPECT_EQ(b.volMax[0], 25);
    EXPECT_EQ(b.volMean[0], 25);
    EXPECT_GE(b.volMax[3], 24);
    EXPECT_LE(b.volMax[3], 25);
    EXPECT_EQ(b.volMean[3], b.volMax[3]); // no marks: one block of n
    EXPECT_LE(b.volMax[1], 1);
    EXPECT_LE(b.volMax[2], 1);
    EXPECT_GE(b.volMean[1], 0);
    // The work arrays hold the spectrum again.
    EXPECT_TRUE(std::equal(b.re.begin(), b.re.begin() + 4096, b.saveRe.begin()));
    EXPECT_TRUE(std::equal(b.im.begin(), b.im.begin() + 4096, b.saveIm.begin()));

    // Without a rotation speed there is no mean over 2-second stretches.
    Bands still(4096);
    still.run(m, 4096, 0.0);
    EXPECT_EQ(still.volMean[1], 0);
    EXPECT_EQ(still.volMax[0], 25);
}

// On a long record the swings of the samples are taken in stripes side by side, the revolutions'
// swings many at a time and the bands' transforms and swings in parts; with 2, 3 and 8 threads the
// band values (and the work arrays they leave) must be those of one thread, for a vibration and a
// runout channel, over whole revolutions (a row count that is no power of two) and over the window.
TEST(Kernels1Bands, LongRecordSpreadOverThreadsGivesTheValuesOfOneThread)
{
    const int32_t n = 1 << 18;
    Matrix m(2 * n);
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    addCosine(x, 900, 37);
    addCosine(x, 400, 2500);
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] += static_cast<double>((t * 7919) % 201) - 100;
    put(m, kCh, x);
    std::vector<int32_t> marks;
    for (int32_t r = 3000; r < n; r += 7085)
        marks.push_back(r);
    for (const auto &[type, withMarks] : {std::pair{1, true}, {0, true}, {1, false}}) {
        auto run = [&](int32_t threads) {
            Bands b(n);
            b.types[kCh - 1] = type;
            const int32_t before = KernelThreads(threads);
            b.run(m, 20000, 169.0, withMarks ? marks : std::vector<int32_t>{});
            KernelThreads(before);
            return b;
        };
        const Bands one = run(1);
        ASSERT_GT(one.volMax[type == 0 ? 1 : 0], 0);
        for (int32_t threads : {2, 3, 8}) {
            const Bands spread = run(threads);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(spread.volMax[k], one.volMax[k]) << "type " << type << ", " << threads << " threads, band " << k;
                EXPECT_EQ(spread.volMean[k], one.volMean[k]) << "type " << type << ", " << threads << " threads, band " << k;
            }
            EXPECT_TRUE(std::equal(spread.re.begin(), spread.re.end(), one.re.begin())) << threads << " threads";
            EXPECT_TRUE(std::equal(spread.im.begin(), spread.im.end(), one.im.begin())) << threads << " threads";
        }
    }
}

TEST(Kernels1Bands, RevolutionsShareTheirBoundarySample)
{
    // Marks 1000, 2000, 3000: two revolutions 1000..2000 and 2000..3000; the one raised sample 2000
    // belongs to both. Sample 3500 lies outside the analysed range.
    Matrix m(4096);
    m.at(2000, kCh) = 80;
    m.at(3500, kCh) = 1000;
    Bands b(4096);
    std::fill(std::begin(b.ku), std::end(b.ku), 1.25f); // one unit per code
    b.run(m, 4096, 83.3, {1000, 2000, 3000});
    EXPECT_EQ(b.volMax[0], 80);
    EXPECT_EQ(b.volMean[0], 80);
}

namespace {

// One sine wave of a synthetic record: hertz, peak codes, phase at row 0.
struct Wave {
    double hertz, amplitude, phase;
};

// A long record of a vibration channel made only of sine waves, so that each band of the whole
// record is known row by row: the sum of the waves whose frequencies lie in it. A 1X and a 2X locked
// to tachometer marks once a revolution, lines at 49.93 and 100.17 Hz that no revolution divides,
// a slow drift, and noise as 300 small waves at scattered frequencies.
struct MachineRecord {
    static constexpr int32_t kRate = 2677;
    static constexpr int64_t kRows = 1 << 17;

    explicit MachineRecord(double rpm) : matrix(kRows), rpm(rpm)
    {
        const double f1 = rpm / 60.0;
        std::vector<Wave> waves = {{0.013, 500, 0.3}, {0.41, 150, 1.1}, {f1, 600, 0.7},
                                   {2 * f1, 250, 2.1}, {49.93, 120, 0.2}, {100.17, 90, 1.9}};
        uint32_t seed = 12345;
        auto uniform = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0;
        };
        for (int i = 0; i < 300; ++i)
            waves.push_back({0.05 + uniform() * (kRate / 2.0 - 0.1), 2.0, uniform() * kTwoPi});

        std::vector<double> x(kRows, 37.0);
        for (auto &b : band)
            b.assign(kRows, 0.0);
        for (const Wave &w : waves) {
            std::vector<double> *into = w.hertz <= 1 ? &band[1] : w.hertz < 30 ? &band[2] : w.hertz < 200 ? &band[3] : nullptr;
            // Row by row as a turning phasor, set afresh every 1024 rows.
            const std::complex<double> turn = std::polar(1.0, kTwoPi * w.hertz / kRate);
            std::complex<double> z;
            for (int64_t t = 0; t < kRows; ++t) {
                if (t % 1024 == 0)
                    z = std::polar(w.amplitude, kTwoPi * w.hertz * static_cast<double>(t) / kRate + w.phase);
                x[static_cast<std::size_t>(t)] += z.real();
                if (into)
                    (*into)[static_cast<std::size_t>(t)] += z.real();
                z *= turn;
            }
        }
        put(matrix, kCh, x);
        for (double row = 0.37 * kRate / f1; row < kRows; row += kRate / f1)
            marks.push_back(static_cast<int32_t>(std::lround(row)));
    }

    // Swing of band b over rows first..first+count-1 (from 1).
    double swing(int b, int64_t first, int64_t count) const
    {
        const auto from = band[b].begin() + (first - 1);
        const auto [lo, hi] = std::minmax_element(from, from + count);
        return *hi - *lo;
    }

    Matrix matrix;
    double rpm;
    std::vector<int32_t> marks;
    std::vector<double> band[4]; // 1: up to 1 Hz, 2: 1-30 Hz, 3: 30-200 Hz
};

// Relative errors in per cent, and how they spread.
struct Errors {
    std::vector<double> e;
    void add(double got, double want) { e.push_back(100.0 * std::fabs(got - want) / want); }
    double share(double within) const
    {
        return static_cast<double>(std::count_if(e.begin(), e.end(), [&](double x) { return x <= within; }))
               / static_cast<double>(e.size());
    }
    double percentile(double p) const
    {
        std::vector<double> s = e;
        std::sort(s.begin(), s.end());
        return s[static_cast<std::size_t>(std::ceil(p * static_cast<double>(s.size()))) - 1];
    }
    double largest() const { return *std::max_element(e.begin(), e.end()); }
};

} // namespace

// Windows of 1536 to 16384 rows at many starts of a long record, with and without marks: each band
// value against the band of the whole record, written out wave by wave, over the window's analysed
// rows (and per revolution: blocks of rows div revolutions rows). The band 30-200 Hz reads within
// 6 % in 95 % of the windows and never beyond 10 %, its mean per revolution too. A window too short
// to tell a wave just above 1 Hz from one below cannot read the band 1-30 Hz that well: its errors
// must stay within those the transform of the range as one period of itself gave on this table (the
// share within 6 %, the 95th percentile and the largest, kept below as measured with it).
TEST(Kernels1Bands, WindowsOfALongRecordReadTheBandsOfTheWholeRecord)
{
    struct Bounds {
        double share, percentile95, largest;
    };
    struct Case {
        double rpm;
        Bounds middle, middleMean;
    };
    const Case cases[] = {
        {83.333, {0.510, 20.14, 39.19}, {0.521, 20.14, 39.19}},
        {250.0, {0.411, 18.98, 28.21}, {0.635, 18.98, 28.21}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " rpm");
        MachineRecord rec(c.rpm);
        Errors upper, upperMean, middle, middleMean;
        const int32_t n = static_cast<int32_t>(MachineRecord::kRows);
        Bands b(n);
        std::fill(std::begin(b.ku), std::end(b.ku), 1.25f); // one unit a code
        int32_t start = 2000;
        for (int32_t rows : {1536, 2048, 3000, 4096, 5000, 8192, 10000, 16384}) {
            for (int k = 0; k < 12; ++k) {
                start = 2000 + (start + 7919 * 13) % (n - rows - 4000);
                for (bool withMarks : {false, true}) {
                    const int32_t begin = start, end = start + rows - 1;
                    const std::vector<int32_t> marks = withMarks ? rec.marks : std::vector<int32_t>{};
                    const int32_t mc = static_cast<int32_t>(marks.size());
                    AccountSpectrFull(b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(), b.amp.data(), 0, 0,
                                      begin, end, 1048576, n, rec.matrix.data(), kCh, b.zeroCode, b.types, -1, 1048576,
                                      &b.step, MachineRecord::kRate, &b.lines, &b.max, b.ku, mc, marks.data(), -1);
                    AccountVolumeField(kCh, b.ku, b.types, begin, end, 0, 0, rec.matrix.data(), b.volMax, b.volMean,
                                       n, b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(), b.step, b.lines,
                                       c.rpm, 1048576, mc, marks.data());
                    // The analysed range: from the first mark in the window to the last, or the window.
                    int64_t first = begin, last = end, revolutions = 1;
                    const auto in = [&](int32_t m) { return m >= begin && m <= end; };
                    const auto a = std::find_if(marks.begin(), marks.end(), in);
                    const auto z = std::find_if(marks.rbegin(), marks.rend(), in);
                    if (a != marks.end() && *z > *a) {
                        first = *a;
                        last = *z;
                        revolutions = std::count_if(marks.begin(), marks.end(), in) - 1;
                    }
                    const int64_t v = last - first + 1;
                    const int64_t B = v / revolutions;
                    auto perRevolution = [&](int band) {
                        double sum = 0.0;
                        for (int64_t r = 0; r < revolutions; ++r)
                            sum += rec.swing(band, first + r * B, B);
                        return sum / static_cast<double>(revolutions);
                    };
                    upper.add(b.volMax[3], rec.swing(3, first, v));
                    upperMean.add(b.volMean[3], perRevolution(3));
                    middle.add(b.volMax[2], rec.swing(2, first, v));
                    middleMean.add(b.volMean[2], perRevolution(2));
                }
            }
        }
        for (const Errors *e : {&upper, &upperMean}) {
            EXPECT_GE(e->share(6.0), 0.95);
            EXPECT_LE(e->largest(), 10.0);
        }
        for (const auto &[e, bounds] : {std::pair<const Errors &, Bounds>{middle, c.middle}, {middleMean, c.middleMean}}) {
            EXPECT_GE(e.share(6.0), bounds.share);
            EXPECT_LE(e.percentile(0.95), bounds.percentile95);
            EXPECT_LE(e.largest(), bounds.largest);
        }
    }
}

TEST(Kernels1Bands, ChannelTypesOtherThanVibration)
{
    Matrix m(1024);
    m.at(10, kCh) = -40;
    m.at(20, kCh) = 60;
    struct Case {
        int32_t type;
        int32_t volMax[4];
    };
    const Case cases[] = {
        {0, {-5, 12, -5, -5}}, // runout: only the raw swing, 100 codes * 1.25 / 10
        {5, {-5, -5, -5, -5}}, // anything else: nothing
    };
    for (const Case &c : cases) {
        Bands b(1024);
        b.types[kCh - 1] = c.type;
        b.run(m, 1024, 83.3);
        EXPECT_TRUE(std::equal(std::begin(b.volMax), std::end(b.volMax), std::begin(c.volMax))) << c.type;
        EXPECT_EQ(std::count(std::begin(b.volMean), std::end(b.volMean), -5), 4) << c.type;
    }
}

TEST(Kernels1Filter, LowPassClearsFromItsLineUpWhateverTheBlockSize)
{
    // 10 Hz at 2560 Hz over 4096 samples: df = 0.625, lines 16 .. 2047 are cleared.
    const int32_t n = 4096;
    std::vector<double> in(n, 100.0), want(n, 100.0);
    addCosine(in, 1000.0, 15);
    addCosine(in, 1000.0, 16);
    addCosine(want, 1000.0, 15);
    float filters[32 * 4];
    std::fill(std::begin(filters), std::end(filters), -1.0f);
    filters[(kCh - 1) * 4 + 1] = 10.0f;
    filters[(3 - 1) * 4 + 1] = 10.0f; // channel 3 has a filter but is off
    int32_t on[32] = {};
    on[kCh - 1] = 1;
    on[2 - 1] = 1; // channel 2 is on without a filter

    for (int32_t blockSize : {4096, 0, 1024}) {
        Matrix m(n);
        put(m, kCh, in);
        put(m, 2, in);
        put(m, 3, in);
        std::vector<double> re(n), im(n);
        AccountFilter(on, filters, re.data(), im.data(), m.data(), n, 2560, blockSize);
        expectClose(take(m, kCh), want, 2.0);
        EXPECT_EQ(take(m, 2), take(m, 3));
        EXPECT_NEAR(take(m, 2)[0], 2100.0, 0.5);
    }
}

TEST(Kernels1Filter, SingleLineOverridesTheOtherFilters)
{
    // Keep line 100 only; the high-pass at 200 Hz would have removed it, and is ignored.
    const int32_t n = 1024;
    const int32_t rate = 1024; // df = 1
    std::vector<double> in(n, 200.0), want(n, 200.0);
    addCosine(in, 500.0, 50);
    addCosine(in, 500.0, 100);
    addCosine(in, 500.0, 300);
    addCosine(want, 500.0, 100);
    float filters[32 * 4];
    std::fill(std::begin(filters), std::end(filters), -1.0f);
    filters[(kCh - 1) * 4 + 0] = 200.0f;
    filters[(kCh - 1) * 4 + 3] = 100.0f;
    int32_t on[32] = {};
    on[kCh - 1] = 1;
    Matrix m(n);
    put(m, kCh, in);
    std::vector<double> re(n), im(n);
    AccountFilter(on, filters, re.data(), im.data(), m.data(), n, rate, n);
    expectClose(take(m, kCh), want, 2.0);
}

TEST(Kernels1Filter, ResultsBeyondTheCodeRangeSaturate)
{
    // The fundamental of a full-scale square wave peaks at 4/pi of full scale: the kept line must
    // stick at the rails, not wrap round to the other sign.
    const int32_t n = 4096;
    Matrix m(n);
    for (int64_t t = 0; t < n; ++t)
        m.at(t + 1, kCh) = (t % 512) < 256 ? 32767 : -32767;
    float filters[32 * 4];
    std::fill(std::begin(filters), std::end(filters), -1.0f);
    filters[(kCh - 1) * 4 + 3] = 8.0f; // line 8, df = 1
    int32_t on[32] = {};
    on[kCh - 1] = 1;
    std::vector<double> re(n), im(n);
    AccountFilter(on, filters, re.data(), im.data(), m.data(), n, n, n);
    const std::vector<double> out = take(m, kCh);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
    for (int64_t t = 0; t < n; ++t) {
        const double s = std::sin(kTwoPi * (t + 0.5) / 512);
        if (std::fabs(s) > 0.3) {
            ASSERT_EQ(out[t] > 0, s > 0) << "sample " << t + 1;
        }
    }
}

TEST(Kernels1Filter, RunoutChannelsLowPassedBelowTwentyHertz)
{
    struct Case {
        int32_t n, rate;
        int keep, drop; // lines
    };
    const Case cases[] = {
        {32768, 2677, 243, 244}, // 20 Hz is line 244
        {64, 30, 25, -1},        // 20 Hz lies above half the rate: the signal passes whole
    };
    for (const Case &c : cases) {
        std::vector<double> in(c.n, 50.0), want(c.n, 50.0);
        addCosine(in, 700.0, c.keep);
        addCosine(want, 700.0, c.keep);
        addCosine(in, 300.0, 3);
        addCosine(want, 300.0, 3);
        if (c.drop > 0)
            addCosine(in, 700.0, c.drop);
        int32_t on[32] = {}, types[32];
        std::fill(std::begin(types), std::end(types), 0);
        on[kCh - 1] = 1;
        on[2 - 1] = 1;
        types[2 - 1] = 1; // a vibration channel is left alone
        Matrix m(c.n);
        put(m, kCh, in);
        put(m, 2, in);
        put(m, 3, in); // off
        std::vector<double> re(c.n), im(c.n);
        FilterSensorBienie(on, types, c.n, re.data(), im.data(), m.data(), c.rate);
        expectClose(take(m, kCh), want, 2.0);
        EXPECT_EQ(take(m, 2), take(m, 3));
    }
}
