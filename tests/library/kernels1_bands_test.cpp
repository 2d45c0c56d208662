#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// On a long record the swings of the samples are taken in stripes side by side and the
// revolutions' swings many at a time; with 2, 3 and 8 threads the band values (and the work arrays
// the inverse transforms leave) must be those of one thread, for a vibration and a runout channel.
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
    for (int32_t type : {1, 0}) {
        auto run = [&](int32_t threads) {
            Bands b(n);
            b.types[kCh - 1] = type;
            const int32_t before = KernelThreads(threads);
            b.run(m, 20000, 169.0, marks);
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
