#include "library/Varnetrix.h"
#include "tests/library/kernels1_bandsReference.h"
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

// The band values read from the channel's codes side by side are those read from the sample
// matrix's column, bit for bit (the work arrays they leave too): a runout and a vibration channel,
// the window, a selection, revolutions between marks, a range too short for waves and one longer than
// 131,072 rows over 1 and 8 threads, with the codes of exactly the analysed range and of a span
// beyond it. Codes that do not hold the whole range give nothing.
TEST(Kernels1Bands, CodesSideBySideReadAsTheMatrixsColumn)
{
    struct Case {
        int32_t n, type, selBegin, selEnd, threads;
        bool marks;
    };
    const Case cases[] = {
        {4096, 1, 0, 0, 1, false},      {4096, 0, 0, 0, 1, false},     {4096, 1, 700, 3100, 1, false},
        {4096, 1, 0, 0, 1, true},       {50, 1, 0, 0, 1, false},       {(1 << 18) + 77, 1, 0, 0, 8, false},
        {(1 << 18) + 77, 1, 0, 0, 1, true}, {(1 << 18) + 77, 0, 9000, 250000, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " rows, type " << c.type << ", selection " << c.selBegin << ".."
                                        << c.selEnd << ", marks " << c.marks << ", " << c.threads << " threads");
        Matrix m(c.n);
        std::vector<double> x(static_cast<std::size_t>(c.n), 0.0);
        for (std::size_t t = 0; t < x.size(); ++t) {
            const double s = static_cast<double>(t) / 20000.0;
            // A line running down, a steady one, a drift and a little noise: nothing ends as it began.
            x[t] = 700 * std::sin(kTwoPi * (31.0 * s - 1.5 * s * s)) + 300 * std::cos(kTwoPi * 3.3 * s) + 40 * s +
                   static_cast<double>((t * 7919) % 61) - 30;
        }
        put(m, kCh, x);
        std::vector<int32_t> marks;
        if (c.marks)
            for (int32_t r = 411; r < c.n; r += c.n / 7)
                marks.push_back(r);
        const int32_t mc = static_cast<int32_t>(marks.size());
        const int32_t before = KernelThreads(c.threads);
        Bands want(c.n);
        want.types[kCh - 1] = c.type;
        want.run(m, 20000, 169.0, marks);
        int32_t start = 0, stop = -1;
        AccountSpectrRange(c.selBegin, c.selEnd, 1, c.n, 1048576, c.n, mc, marks.data(), &start, &stop, nullptr, nullptr);
        if (c.selBegin > 0) {
            // The selection's values, with the spectrum of the window before them as the program leaves it.
            AccountVolumeField(kCh, want.ku, want.types, 1, c.n, c.selBegin, c.selEnd, m.data(), want.volMax,
                               want.volMean, c.n, want.re.data(), want.im.data(), want.saveRe.data(),
                               want.saveIm.data(), want.step, want.lines, 169.0, 1048576, mc, marks.data());
        }
        ASSERT_GT(stop, start);
        for (const auto &[first, last] : {std::pair{start, stop}, {std::max(1, start - 100), std::min(c.n, stop + 50)}}) {
            std::vector<int16_t> codes;
            for (int32_t r = first; r <= last; ++r)
                codes.push_back(m.at(r, kCh));
            Bands got(c.n);
            got.types[kCh - 1] = c.type;
            got.step = want.step;
            got.lines = want.lines;
            got.saveRe = want.saveRe;
            got.saveIm = want.saveIm;
            // A runout channel's values leave the work arrays as they were; a vibration channel's
            // leave the spectrum in them.
            if (c.type == 0) {
                got.re = want.re;
                got.im = want.im;
            } else {
                std::fill(got.re.begin(), got.re.end(), 7.0);
                std::fill(got.im.begin(), got.im.end(), 7.0);
            }
            const int32_t result = AccountVolumeFieldRows(
                kCh, got.ku, got.types, 1, c.n, c.selBegin, c.selEnd, codes.data(), first,
                static_cast<int32_t>(codes.size()), got.volMax, got.volMean, c.n, got.re.data(), got.im.data(),
                got.saveRe.data(), got.saveIm.data(), got.step, got.lines, 169.0, 1048576, mc, marks.data());
            EXPECT_EQ(result, 0) << "rows " << first << ".." << last;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(got.volMax[k], want.volMax[k]) << "band " << k << ", rows " << first << ".." << last;
                EXPECT_EQ(got.volMean[k], want.volMean[k]) << "band " << k << ", rows " << first << ".." << last;
            }
            EXPECT_TRUE(std::equal(got.re.begin(), got.re.begin() + c.n, want.re.begin()));
            EXPECT_TRUE(std::equal(got.im.begin(), got.im.begin() + c.n, want.im.begin()));
        }
        KernelThreads(before);
        if (c.type == 1) {
            EXPECT_GT(want.volMax[0], 0);
        }

        // Codes short of the range at either end: nothing computed, nothing written.
        for (const auto &[first, last] : {std::pair{start + 1, stop}, {start, stop - 1}}) {
            std::vector<int16_t> codes(static_cast<std::size_t>(last - first + 1), 5);
            Bands none(c.n);
            none.types[kCh - 1] = c.type;
            EXPECT_EQ(AccountVolumeFieldRows(kCh, none.ku, none.types, 1, c.n, c.selBegin, c.selEnd, codes.data(), first,
                                             static_cast<int32_t>(codes.size()), none.volMax, none.volMean, c.n,
                                             none.re.data(), none.im.data(), want.saveRe.data(), want.saveIm.data(),
                                             want.step, want.lines, 169.0, 1048576, mc, marks.data()),
                      4);
            EXPECT_EQ(none.volMax[0], -5);
            EXPECT_EQ(none.volMax[1], -5);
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
        Errors upper, upperMean, middle, middleMean, low, lowMean;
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
                    if (v >= 3 * MachineRecord::kRate) {
                        // Every 2-second stretch at the nominal speed: blocks of rows div K rows.
                        const int64_t K = std::max<int64_t>(static_cast<int64_t>(30.0 * static_cast<double>(revolutions) / c.rpm), 1);
                        double sum = 0.0;
                        for (int64_t r = 0; r < K; ++r)
                            sum += rec.swing(1, first + r * (v / K), v / K);
                        low.add(b.volMax[1], rec.swing(1, first, v));
                        lowMean.add(b.volMean[1], sum / static_cast<double>(K));
                    }
                    middleMean.add(b.volMean[2], perRevolution(2));
                }
            }
        }
        for (const Errors *e : {&upper, &upperMean}) {
            EXPECT_GE(e->share(6.0), 0.95);
            EXPECT_LE(e->largest(), 10.0);
        }
        // A range of three seconds or more tells the 1X from the band up to 1 Hz: that band holds
        // the drift alone, within 10 % in 95 % of the windows and never beyond 25 % (the mirror image's
        // bend of the 1X alone swung it by up to 130 %).
        for (const Errors *e : {&low, &lowMean}) {
            ASSERT_GE(e->e.size(), 40u);
            EXPECT_GE(e->share(10.0), 0.95);
            EXPECT_LE(e->largest(), 25.0);
        }
        for (const auto &[e, bounds] : {std::pair<const Errors &, Bounds>{middle, c.middle}, {middleMean, c.middleMean}}) {
            EXPECT_GE(e.share(6.0), bounds.share);
            EXPECT_LE(e.percentile(0.95), bounds.percentile95);
            EXPECT_LE(e.largest(), bounds.largest);
        }
    }
}

namespace {

// The band values of an analysed range written out term by term from what the bands are: its rows
// carried on to P rows (P the power of two at or above their count v) by their mirror image, the
// cosine transform of those P rows, each line j (at j x rate / 2P Hz) in the band of the nearest line
// of the v rows' own cosine transform (j x v / P, a half rounded up) whose spectrum line (its
// half, rounded up) the band holds, each band summed back row by row. The bands above 1 Hz are read
// one period of the first line above 30 Hz in from each end (every row when the range holds less
// than three such periods); their means over the revolutions that lie there at least half, or over
// every revolution whole when none does.
struct CosineBandsReference {
    CosineBandsReference(const std::vector<double> &x, int32_t rate, int64_t revolutions, double rpm)
    {
        const auto v = static_cast<int64_t>(x.size());
        int64_t P = 1;
        while (P < v)
            P *= 2;
        std::vector<double> y(static_cast<std::size_t>(P));
        for (int64_t i = 0; i < P; ++i)
            y[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i < v ? i : 2 * v - 1 - i)];
        auto bandOf = [&](int64_t j) { return cosineLineBand(j, v, P, rate); };
        const double pi = 3.14159265358979323846;
        for (auto &b : bands)
            b.assign(static_cast<std::size_t>(v), 0.0);
        int64_t edge = P;
        for (int64_t j = 0; j < P; ++j) {
            const int band = bandOf(j);
            if (band == 3 && edge == P)
                edge = j;
            if (band == 0)
                continue;
            double X = 0.0;
            for (int64_t t = 0; t < P; ++t)
                X += y[static_cast<std::size_t>(t)] * std::cos(pi * j * (2 * t + 1) / (2.0 * P));
            const double weight = (j == 0 ? 1.0 : 2.0) / static_cast<double>(P);
            for (int64_t t = 0; t < v; ++t)
                bands[band][static_cast<std::size_t>(t)] += weight * X * std::cos(pi * j * (2 * t + 1) / (2.0 * P));
        }
        auto swing = [&](int band, int64_t from, int64_t to) { return swingOf(bands[band], from, to); };
        // Mean swing of `blocks` blocks of v div blocks rows, each over its part in [from, to) when
        // that holds at least half of it, all of them whole when none does.
        auto meanSwing = [&](int band, int64_t blocks, int64_t from, int64_t to) {
            return meanSwingOf(bands[band], blocks, from, to);
        };
        const auto period = static_cast<int64_t>(std::ceil(2.0 * static_cast<double>(P) / static_cast<double>(edge)));
        margin = period > v / 3 ? 0 : period;
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        max[0] = *hi - *lo;
        max[1] = swing(1, 0, v);
        // The band up to 1 Hz over every row, its mean over 2-second stretches at the speed rpm.
        if (rpm > 0)
            mean[1] = meanSwing(1, std::max<int64_t>(static_cast<int64_t>(30.0 * revolutions / rpm), 1), 0, v);
        for (int band : {2, 3}) {
            max[band] = swing(band, margin, v - margin);
            mean[band] = meanSwing(band, revolutions, margin, v - margin);
        }
    }
    static double swingOf(const std::vector<double> &x, int64_t from, int64_t to)
    {
        const auto [lo, hi] = std::minmax_element(x.begin() + from, x.begin() + to);
        return *hi - *lo;
    }
    // Mean swing of `blocks` blocks of rows div blocks rows of x, each over its part in [from, to)
    // when that holds at least half of it, all of them whole when none does.
    static double meanSwingOf(const std::vector<double> &x, int64_t blocks, int64_t from, int64_t to)
    {
        const int64_t size = static_cast<int64_t>(x.size()) / blocks;
        double sum = 0.0;
        int64_t counted = 0;
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t p = std::max(from, b * size), q = std::min(to, (b + 1) * size);
            if (2 * (q - p) >= size) {
                sum += swingOf(x, p, q);
                ++counted;
            }
        }
        if (counted > 0)
            return sum / static_cast<double>(counted);
        for (int64_t b = 0; b < blocks; ++b)
            sum += swingOf(x, b * size, (b + 1) * size);
        return sum / static_cast<double>(blocks);
    }

    std::vector<double> bands[4]; // row by row
    int64_t margin = 0;           // rows left out at each end for the bands above 1 Hz
    double max[4] = {}, mean[4] = {};
};

} // namespace

// Ranges of a few rows, of one row more than a power of two and of a power of two, from a window, a
// selection or marks (rows outside the range far off scale), on waves in every band with a slope
// that keeps the range from ending as it began. A range under 64 rows, too short to fit waves to,
// reads each band value as the cosine transform above gives it, to one unit of a hundred a code.
// A longer one reads the waves of each band over the same rows, never further from them than that
// transform. The table reaches a range whose upper band runs past half the rate, one read over
// fewer rows than the whole, a revolution read over half its rows and one too short to be read there.
TEST(Kernels1Bands, BandValuesAreThoseOfTheCosineTransformOfTheRange)
{
    struct Case {
        int32_t rate, rows, begin, end, selBegin, selEnd;
        std::vector<int32_t> marks;
        int64_t start, stop, revolutions; // the analysed range, written out
        double rpm;
    };
    std::vector<int32_t> everyTwenty;
    for (int32_t r = 100; r <= 1100; r += 20)
        everyTwenty.push_back(r);
    const Case cases[] = {
        {256, 17, 1, 17, 0, 0, {}, 1, 17, 1, 60.0},                       // 17 rows: P 32, 200 Hz past half the rate
        {256, 40, 5, 22, 0, 0, {}, 5, 22, 1, 60.0},                       // 18 rows of a window
        {640, 60, 1, 60, 10, 42, {}, 10, 42, 1, 0.0},                     // 33 rows of a selection: P 64
        {640, 100, 1, 100, 0, 0, {}, 1, 100, 1, 60.0},                    // read over half its rows
        {640, 90, 11, 80, 0, 0, {}, 11, 80, 1, 60.0},                     // its one block too long to read there
        {512, 1200, 1, 1200, 0, 0, {100, 612, 1124}, 100, 1124, 2, 60.0}, // 1025 rows between marks
        {512, 1200, 1, 1200, 50, 1073, {}, 50, 1073, 1, 30.0},            // a power of two: P is the range
        {300, 1200, 1, 1200, 0, 0, everyTwenty, 100, 1100, 50, 900.0},    // 50 revolutions, each end's half read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.start << ".." << c.stop << " at " << c.rate << " Hz");
        Matrix m(c.rows);
        std::vector<double> x, own[4]; // the samples of the range, and each band's waves (1: with the slope)
        for (int64_t s = 1; s <= c.rows; ++s) {
            const double t = static_cast<double>(s - 1) / c.rate;
            double value = 300.0 + 3.0 * static_cast<double>(s), in[4] = {0.0, value, 0.0, 0.0};
            for (const auto &[hertz, amplitude] : {std::pair{0.4, 500.0}, {3.3, 700.0}, {17.0, 400.0}, {29.0, 600.0},
                                                   {31.5, 650.0}, {77.0, 550.0}, {190.0, 450.0}, {260.0, 350.0}})
                if (hertz < c.rate / 2.0) {
                    value += amplitude * std::sin(kTwoPi * hertz * t + hertz);
                    in[hertz <= 1.0 ? 1 : hertz < 30.0 ? 2 : hertz < 200.0 ? 3 : 0] +=
                        amplitude * std::sin(kTwoPi * hertz * t + hertz);
                }
            const bool inRange = s >= c.start && s <= c.stop;
            m.at(s, kCh) = static_cast<int16_t>(inRange ? std::lround(value) : -30000);
            if (inRange) {
                x.push_back(m.at(s, kCh));
                for (int band = 1; band <= 3; ++band)
                    own[band].push_back(in[band]);
            }
        }
        const CosineBandsReference want(x, c.rate, c.revolutions, c.rpm);
        const auto v = static_cast<int64_t>(x.size());

        Bands b(c.rows);
        const float ku = 0.0125f; // a hundred units a code
        std::fill(std::begin(b.ku), std::end(b.ku), ku);
        const double k = 1.25 / static_cast<double>(ku);
        const int32_t mc = static_cast<int32_t>(c.marks.size());
        AccountSpectrFull(b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(), b.amp.data(), c.selBegin,
                          c.selEnd, c.begin, c.end, 1048576, c.rows, m.data(), kCh, b.zeroCode, b.types, -1, 1048576,
                          &b.step, c.rate, &b.lines, &b.max, b.ku, mc, c.marks.data(), -1);
        ASSERT_EQ(b.step, static_cast<double>(c.rate) / static_cast<double>(x.size()));
        EXPECT_EQ(AccountVolumeField(kCh, b.ku, b.types, c.begin, c.end, c.selBegin, c.selEnd, m.data(), b.volMax,
                                     b.volMean, c.rows, b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(),
                                     b.step, b.lines, c.rpm, 1048576, mc, c.marks.data()),
                  0);
        EXPECT_EQ(b.volMax[0], static_cast<int32_t>(want.max[0] * k));
        if (v < 64) {
            for (int band = 1; band <= 3; ++band) {
                EXPECT_NEAR(b.volMax[band], want.max[band] * k, 1.0) << "band " << band;
                EXPECT_NEAR(b.volMean[band], want.mean[band] * k, 1.0) << "band " << band << ", mean";
            }
            continue;
        }
        // Longer ranges: the waves are taken whole, so each band reads its own waves over the same
        // rows (the slope with the band up to 1 Hz), never further from them than the cosine
        // transform of the range alone (to 5 % of the band's swing), and the band 30-200 Hz to 2 %
        // where the range holds a second or more (in a shorter one 29 and 31.5 Hz are one wave).
        const int64_t from = want.margin, to = v - want.margin;
        const int64_t K = c.rpm > 0 ? std::max<int64_t>(static_cast<int64_t>(30.0 * c.revolutions / c.rpm), 1) : 0;
        for (int band = 1; band <= 3; ++band) {
            const int64_t p = band == 1 ? 0 : from, q = band == 1 ? v : to;
            const double swing = CosineBandsReference::swingOf(own[band], p, q) * k;
            const double blocks = band == 1 ? static_cast<double>(K) : static_cast<double>(c.revolutions);
            const double mean =
                blocks > 0 ? CosineBandsReference::meanSwingOf(own[band], static_cast<int64_t>(blocks), p, q) * k : 0.0;
            EXPECT_LE(std::fabs(b.volMax[band] - swing), std::fabs(want.max[band] * k - swing) + 0.05 * swing + 1.0)
                << "band " << band;
            EXPECT_LE(std::fabs(b.volMean[band] - mean), std::fabs(want.mean[band] * k - mean) + 0.05 * mean + 1.0)
                << "band " << band << ", mean";
            if (band == 3 && v >= c.rate) {
                EXPECT_NEAR(b.volMax[3], swing, 0.02 * swing);
                EXPECT_NEAR(b.volMean[3], mean, 0.02 * mean);
            }
        }
    }
}

// A 1X just above 1 Hz alone (83.3 rpm at 2677 Hz), over ranges of three seconds and more at
// several phases, none a whole number of its periods: the band up to 1 Hz holds nothing of it and
// the band 1-30 Hz its whole swing, 2 x 800 codes.
TEST(Kernels1Bands, OneXJustAboveOneHertzStaysOutOfTheBandBelow)
{
    for (int32_t rows : {8192, 10000, 32768}) {
        for (double phase : {0.1, 0.9, 1.7, 2.6}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, phase " << phase);
            Matrix m(rows);
            std::vector<double> x(static_cast<std::size_t>(rows));
            for (int32_t r = 0; r < rows; ++r)
                x[static_cast<std::size_t>(r)] = 800.0 * std::sin(kTwoPi * 1.3889 * r / 2677.0 + phase);
            put(m, kCh, x);
            Bands b(rows);
            std::fill(std::begin(b.ku), std::end(b.ku), 1.25f); // one unit a code
            b.run(m, 2677, 83.33);
            EXPECT_LE(b.volMax[1], 8);
            EXPECT_NEAR(b.volMax[2], 1600, 8);
            EXPECT_NEAR(b.volMean[2], 1600, 16);
        }
    }
}

namespace {

// A long record made of waves, each on a line of its transform (a whole number of periods in it),
// and the brick-wall bands of that record: its transform with every line outside the band cleared
// and back, row by row. A window cut from it reads, in each band, the swing of that band over the
// window's rows.
struct PeriodicRecord {
    PeriodicRecord(int32_t rate, int64_t rows, std::vector<Wave> waves) : rate(rate), matrix(rows)
    {
        std::vector<double> x(static_cast<std::size_t>(rows), 0.0);
        for (Wave &w : waves) {
            w.hertz = onLine(w.hertz);
            for (int64_t t = 0; t < rows; ++t)
                x[static_cast<std::size_t>(t)] +=
                    w.amplitude * std::sin(kTwoPi * w.hertz * static_cast<double>(t) / rate + w.phase);
        }
        makeBands(x);
    }
    // Any signal of the time in seconds, whose frequencies the caller puts on lines (onLine).
    template <class Signal>
    PeriodicRecord(int32_t rate, int64_t rows, const Signal &signal) : rate(rate), matrix(rows)
    {
        std::vector<double> x(static_cast<std::size_t>(rows));
        for (int64_t t = 0; t < rows; ++t)
            x[static_cast<std::size_t>(t)] = signal(static_cast<double>(t) / rate);
        makeBands(x);
    }
    // The frequency of the record's line nearest hertz: a whole number of periods in the record.
    double onLine(double hertz) const
    {
        const auto rows = static_cast<double>(matrix.rows);
        return std::round(hertz * rows / rate) * rate / rows;
    }
    void makeBands(const std::vector<double> &x)
    {
        put(matrix, kCh, x);
        const std::vector<std::vector<double>> bands = longRecordBandSignals(take(matrix, kCh), rate);
        for (int b = 1; b <= 3; ++b)
            band[b] = bands[static_cast<std::size_t>(b)];
    }
    // Swing of band b over rows first .. first + count - 1 (from 1).
    double swing(int b, int64_t first, int64_t count) const
    {
        const auto from = band[b].begin() + (first - 1);
        const auto [lo, hi] = std::minmax_element(from, from + count);
        return *hi - *lo;
    }
    // The band values of the window first .. first + count - 1, in codes (ku 0.125: ten units a code).
    std::vector<double> read(int64_t first, int64_t count, double rpm)
    {
        const auto n = static_cast<int32_t>(matrix.rows);
        Bands b(n);
        std::fill(std::begin(b.ku), std::end(b.ku), 0.125f);
        const auto begin = static_cast<int32_t>(first), end = static_cast<int32_t>(first + count - 1);
        AccountSpectrFull(b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(), b.amp.data(), 0, 0, begin, end,
                          1048576, n, matrix.data(), kCh, b.zeroCode, b.types, -1, 1048576, &b.step, rate, &b.lines,
                          &b.max, b.ku, 0, nullptr, -1);
        EXPECT_EQ(AccountVolumeField(kCh, b.ku, b.types, begin, end, 0, 0, matrix.data(), b.volMax, b.volMean, n,
                                     b.re.data(), b.im.data(), b.saveRe.data(), b.saveIm.data(), b.step, b.lines, rpm,
                                     1048576, 0, nullptr),
                  0);
        return {0.0, b.volMax[1] / 10.0, b.volMax[2] / 10.0, b.volMax[3] / 10.0};
    }
    int32_t rate;
    Matrix matrix;
    std::vector<double> band[4]; // 1: up to 1 Hz, 2: 1-30 Hz, 3: 30-200 Hz
};

} // namespace

// Windows cut from a long, exactly periodic record read each band as that record's band over the
// window's rows, whatever the window's ends: a lone wave anywhere from 0.1 to 250 Hz, at least 15 %
// from a band edge, over 4 s and more (a drift below 0.3 Hz over 6 s and more), within 3 % of its
// swing in every band; a slow unit without marks (1X at 1.1 and 1.5 Hz with its harmonics, mains
// and noise) over 5 revolutions and more, nothing of the 1X below 1 Hz (at most 10 % of its swing,
// the band holding nothing) and 1-30 Hz within 6 %; two waves at 1.40 and 1.55 Hz over 12.35 s,
// which the range tells apart, nothing below 1 Hz (the mirror image alone left 210 codes of 3000
// there; to 1 %).
TEST(Kernels1Bands, WindowsReadTheBandsOfTheLongPeriodicRecord)
{
    struct Case {
        int32_t rate;
        std::vector<Wave> waves;
        std::vector<double> seconds; // window lengths
        double rpm;                  // 0: a lone wave, within 3 % of 2 x its amplitude in every band
    };
    std::vector<Case> cases;
    for (int32_t rate : {1000, 2677})
        for (double hertz : {0.1, 0.55, 0.8, 1.2, 4.7, 25.0, 35.0, 52.0, 170.0, 250.0})
            cases.push_back({rate, {{hertz, 1000.0, 0.7}}, {4.0, 7.3}, 0.0});
    for (double hertz : {0.05, 0.25})
        cases.push_back({2048, {{hertz, 1000.0, 2.1}}, {6.0, 9.1}, 0.0});
    for (double f1 : {1.1, 1.5}) {
        const double revolution = 1.0 / f1;
        cases.push_back({2677,
                         {{f1, 1500.0, 0.3}, {2 * f1, 400.0, 1.3}, {3 * f1, 150.0, 2.0}, {7.7, 60.0, 0.1},
                          {50.0, 100.0, 0.5}, {133.0, 80.0, 1.0}},
                         {5 * revolution, 6.5 * revolution, 9.3 * revolution},
                         60.0 * f1});
    }
    cases.push_back({1000, {{1.40, 1500.0, 0.2}, {1.55, 1500.0, 1.1}}, {12.35}, 84.0});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.waves[0].hertz << " Hz at " << c.rate << " Hz");
        PeriodicRecord rec(c.rate, int64_t(1) << 17, c.waves);
        for (double seconds : c.seconds) {
            const auto count = static_cast<int64_t>(seconds * c.rate);
            for (int64_t first : {int64_t(1000), int64_t(1000) + 37171 % (rec.matrix.rows - count - 2000)}) {
                SCOPED_TRACE(testing::Message() << count << " rows from " << first);
                const std::vector<double> got = rec.read(first, count, c.rpm);
                if (c.rpm == 0.0) {
                    for (int b = 1; b <= 3; ++b)
                        EXPECT_NEAR(got[b], rec.swing(b, first, count), 0.03 * 2.0 * c.waves[0].amplitude)
                            << "band " << b;
                } else {
                    const double oneX = 2.0 * c.waves[0].amplitude;
                    EXPECT_LE(got[1], (c.waves.size() == 2 ? 0.01 : 0.1) * oneX);
                    const double middle = rec.swing(2, first, count);
                    EXPECT_NEAR(got[2], middle, 0.06 * middle);
                }
            }
        }
    }
}


// Lines whose frequency wanders (a slow swing of their phase, as a unit's speed wanders) and pairs of
// waves close together, beats among them, in windows at several starts of a long, exactly periodic
// record, at 1000 to 25,000 Hz and over 4 to 60 s: no band reads further from that record's band over
// the window's rows than the mirror image alone reads it (worked out above) by more than 2 % of the
// signal's swing; a line wandering by up to 2 % with its swing taking 5 to 20 s, at least 15 % from a
// band edge, reads every band within 3 % of its swing over 4 s and more.
TEST(Kernels1Bands, WanderingLinesAndClosePairsReadNoWorseThanTheMirrorImage)
{
    constexpr int64_t kRows = int64_t(1) << 18;
    struct Line {
        double hertz, amplitude, share, swingHertz; // the frequency wanders by +-share at swingHertz
    };
    struct Case {
        int32_t rate;
        std::vector<Line> lines;
        std::vector<double> seconds;
        bool wanders; // a wandering line at least 15 % from an edge: within 3 % of its swing
    };
    const std::vector<Case> cases = {
        {2677, {{45.0, 1500.0, 0.005, 0.05}}, {4.0, 8.3}, true},
        {2677, {{28.0, 1500.0, 0.02, 0.2}}, {4.0, 6.0}, false},
        {2677, {{185.0, 1500.0, 0.01, 0.2}}, {4.0, 7.0}, false},
        {2677, {{4.7, 1500.0, 0.02, 0.1}}, {6.0, 12.0}, true},
        {2677, {{12.0, 1500.0, 0.01, 0.2}}, {4.0, 10.0}, true},
        {2677, {{60.0, 1500.0, 0.02, 0.07}}, {5.0, 15.0}, true},
        {1000, {{120.0, 1500.0, 0.015, 0.15}}, {4.0, 9.0}, true},
        {2048, {{250.0, 1500.0, 0.02, 0.05}}, {4.0, 8.0}, true},
        {2048, {{0.6, 1500.0, 0.02, 0.1}}, {8.0, 13.0}, true},
        {2677, {{45.0, 1500.0, 0.005, 0.05}}, {60.0}, true},  // longer than the rows carried on whole
        // A slow line that wanders, with fixed lines above it.
        {1000, {{1.3, 1500.0, 0.02, 0.1}, {7.0, 1500.0, 0.0, 0.0}, {50.0, 1500.0, 0.0, 0.0}}, {6.0, 9.0}, true},
        {2677, {{1.3, 1500.0, 0.02, 0.1}, {7.0, 1500.0, 0.0, 0.0}, {50.0, 1500.0, 0.0, 0.0}}, {6.0, 9.0}, true},
        {25000, {{12.0, 1500.0, 0.02, 0.1}}, {4.5, 6.0}, true},
        {1000, {{1.40, 1500.0, 0.0, 0.0}, {1.55, 1500.0, 0.0, 0.0}}, {12.35}, false},
        {1000, {{1.10, 1500.0, 0.0, 0.0}, {1.25, 800.0, 0.0, 0.0}}, {5.0}, false},
        {1000, {{0.97, 1500.0, 0.0, 0.0}, {1.06, 1500.0, 0.0, 0.0}}, {6.0}, false},
        {2677, {{10.0, 1500.0, 0.0, 0.0}, {10.15, 1500.0, 0.0, 0.0}}, {8.3}, false},
        {2677, {{40.0, 1500.0, 0.0, 0.0}, {40.4, 1000.0, 0.0, 0.0}}, {5.0}, false},
        {2048, {{0.60, 1500.0, 0.0, 0.0}, {0.70, 1500.0, 0.0, 0.0}}, {7.0}, false},
        {2677, {{150.0, 1500.0, 0.0, 0.0}, {150.2, 1500.0, 0.0, 0.0}}, {6.0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines[0].hertz << " Hz and " << c.lines.size() - 1 << " more at " << c.rate
                                        << " Hz");
        std::vector<Line> lines = c.lines;
        double swing = 0.0;
        const double rows = static_cast<double>(kRows);
        auto onLine = [&](double hertz) { return std::round(hertz * rows / c.rate) * c.rate / rows; };
        for (Line &l : lines) {
            l.hertz = onLine(l.hertz);
            l.swingHertz = onLine(l.swingHertz);
            swing += 2.0 * l.amplitude;
        }
        PeriodicRecord rec(c.rate, kRows, [&](double t) {
            double sum = 0.0;
            for (const Line &l : lines) {
                const double wander = l.swingHertz > 0.0
                                          ? l.share * l.hertz / l.swingHertz * std::sin(kTwoPi * l.swingHertz * t + 0.4)
                                          : 0.0;
                sum += l.amplitude * std::sin(kTwoPi * l.hertz * t + wander + l.hertz);
            }
            return sum;
        });
        const std::vector<double> x = take(rec.matrix, kCh);
        for (double seconds : c.seconds) {
            const auto count = static_cast<int64_t>(seconds * c.rate);
            for (int k = 0; k < 4; ++k) {
                const int64_t first = 1000 + (int64_t(k) * 61231) % (kRows - count - 2000);
                SCOPED_TRACE(testing::Message() << count << " rows from " << first);
                const std::vector<double> got = rec.read(first, count, 0.0);
                const std::vector<double> plain = mirrorImageBands(
                    std::vector<double>(x.begin() + (first - 1), x.begin() + (first - 1 + count)), c.rate);
                for (int b = 1; b <= 3; ++b) {
                    const double want = rec.swing(b, first, count);
                    EXPECT_LE(std::fabs(got[b] - want), std::fabs(plain[b] - want) + 0.02 * swing) << "band " << b;
                    if (c.wanders) {
                        EXPECT_NEAR(got[b], want, 0.03 * swing) << "band " << b;
                    }
                }
            }
        }
    }
}

// The documented example: a pure 50 Hz sine of 100 codes, 8192 rows at 2048 Hz from a zero
// crossing, ku 10 mV/um, reads 25 um in 30-200 Hz, as a cosine does, and nothing in the bands below.
// A range that holds a signal and then rows of one level (a measurement's window still filling):
// the ringing the step leaves in a band is carried on beyond the range without growing. Carried on
// over many rows, a predictor fitted to rows that die away once read the band above 30 Hz in
// millions of micrometres. 1.39 Hz (800 codes) and 50 Hz (300 codes: 75 um peak-to-peak) with noise,
// at the rates of a cyclic window and of continuous records, on both sides of 131,072 rows.
TEST(Kernels1Bands, ARangeThatFallsSilentReadsNoBandBeyondItsSamples)
{
    for (const int32_t n : {32768, 65536, 262144})
        for (const int32_t rate : {2677, 12500, 25000})
            for (const double fill : {0.3, 0.5, 0.9}) {
                SCOPED_TRACE(testing::Message() << n << " rows at " << rate << " Hz, " << fill << " of them filled");
                Matrix m(n);
                uint32_t seed = 12345;
                const auto filled = static_cast<int64_t>(fill * n);
                for (int64_t t = 0; t < filled; ++t) {
                    seed = seed * 1664525u + 1013904223u;
                    const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 300.0;
                    const double time = static_cast<double>(t) / rate;
                    m.at(t + 1, kCh) = static_cast<int16_t>(std::lround(
                        200.0 + 800.0 * std::sin(kTwoPi * 1.39 * time) + 300.0 * std::sin(kTwoPi * 50.0 * time + 1.0) + noise));
                }
                Bands b(n);
                b.run(m, rate, 83.33);
                for (int band = 1; band <= 3; ++band) {
                    EXPECT_GE(b.volMax[band], 0) << "band " << band;
                    EXPECT_LE(b.volMax[band], 1.5 * b.volMax[0]) << "band " << band;
                }
                EXPECT_GE(b.volMax[3], 60);
            }
}

TEST(Kernels1Bands, FiftyHertzSineReadsAsACosine)
{
    for (double phase : {0.0, kTwoPi / 4.0}) {
        Matrix m(8192);
        std::vector<double> x(8192);
        for (std::size_t t = 0; t < x.size(); ++t)
            x[t] = 100.0 * std::sin(kTwoPi * 50.0 * static_cast<double>(t) / 2048.0 + phase);
        put(m, kCh, x);
        Bands b(8192);
        b.run(m, 2048, 83.3);
        EXPECT_EQ(b.volMax[3], 25) << "phase " << phase;
        EXPECT_EQ(b.volMean[3], 25) << "phase " << phase;
        EXPECT_LE(b.volMax[1], 0);
        EXPECT_LE(b.volMax[2], 0);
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
