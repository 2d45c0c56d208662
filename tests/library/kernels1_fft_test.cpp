#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

using namespace kernels1;

namespace {

struct Seq {
    std::vector<double> re, im;
    explicit Seq(std::size_t n) : re(n, 0.0), im(n, 0.0) {}
};

Seq randomSeq(std::size_t n, std::mt19937_64 &gen)
{
    std::uniform_real_distribution<double> d(-32768.0, 32767.0);
    Seq s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.re[i] = d(gen);
        s.im[i] = d(gen);
    }
    return s;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

TEST(Kernels1Fft, BitIdenticalToTheWrittenAlgorithmForEveryPowerOfTwo)
{
    std::mt19937_64 gen(20240611);
    for (int log2n = 1; log2n <= 20; ++log2n) {
        const int32_t n = 1 << log2n;
        for (int32_t sign : {1, -1}) {
            Seq ours = randomSeq(n, gen);
            Seq ref = ours;
            FFT(ours.re.data(), ours.im.data(), n, sign, n);
            ReferenceFFT(ref.re.data(), ref.im.data(), n, sign, n);
            ASSERT_TRUE(sameBits(ours.re, ref.re) && sameBits(ours.im, ref.im)) << "n = " << n << " sign " << sign;
        }
    }
}

TEST(Kernels1Fft, DirectionFactorsOtherThanPlusMinusOneFollowTheWrittenAlgorithm)
{
    // +1 and -1 take their twiddles from a table made once; any other factor makes its own.
    std::mt19937_64 gen(11);
    for (int32_t sign : {2, 0, -3}) {
        for (int32_t n : {2, 4, 8, 16, 1024, 8192}) {
            Seq ours = randomSeq(n, gen);
            Seq ref = ours;
            FFT(ours.re.data(), ours.im.data(), n, sign, n);
            ReferenceFFT(ref.re.data(), ref.im.data(), n, sign, n);
            EXPECT_TRUE(sameBits(ours.re, ref.re) && sameBits(ours.im, ref.im)) << "n = " << n << " sign " << sign;
        }
    }
}

// Long transforms are cut into parts spread over the library's threads, two parts per thread: 1, 2,
// 3 and 8 threads cut them differently (3 into parts of unequal length), and every cut must give
// the written algorithm's bits. 2^17 is the shortest length that is cut and takes its four large
// stages in one pass, 2^20 takes them in two; the factor 3 runs its chains without the values kept
// per process.
TEST(Kernels1Fft, TransformSpreadOverThreadsGivesTheSameBits)
{
    std::mt19937_64 gen(4411);
    const int32_t before = KernelThreads(0);
    for (auto [n, sign] : {std::pair{1 << 17, 1}, std::pair{1 << 18, -1}, std::pair{1 << 20, 1}, std::pair{1 << 17, 3}}) {
        const Seq input = randomSeq(static_cast<std::size_t>(n), gen);
        Seq ref = input;
        ReferenceFFT(ref.re.data(), ref.im.data(), n, sign, n);
        for (int32_t threads : {1, 2, 3, 8}) {
            Seq ours = input;
            KernelThreads(threads);
            FFT(ours.re.data(), ours.im.data(), n, sign, n);
            EXPECT_TRUE(sameBits(ours.re, ref.re) && sameBits(ours.im, ref.im))
                << "n = " << n << " sign " << sign << ", " << threads << " threads";
        }
    }
    KernelThreads(before);
}

// Two callers spreading their transforms at the same time share the threads; neither waits for
// the other's parts, and both get the written algorithm's bits.
TEST(Kernels1Fft, TransformsSpreadFromTwoThreadsAtOnce)
{
    std::mt19937_64 gen(90);
    const int32_t before = KernelThreads(8);
    const int32_t n = 1 << 17;
    std::vector<Seq> inputs, refs;
    for (int k = 0; k < 2; ++k) {
        inputs.push_back(randomSeq(static_cast<std::size_t>(n), gen));
        refs.push_back(inputs.back());
        ReferenceFFT(refs.back().re.data(), refs.back().im.data(), n, k == 0 ? 1 : -1, n);
    }
    std::vector<Seq> outs = inputs;
    std::thread other([&] {
        for (int round = 0; round < 4; ++round) {
            outs[1] = inputs[1];
            FFT(outs[1].re.data(), outs[1].im.data(), n, -1, n);
        }
    });
    for (int round = 0; round < 4; ++round) {
        outs[0] = inputs[0];
        FFT(outs[0].re.data(), outs[0].im.data(), n, 1, n);
    }
    other.join();
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(sameBits(outs[k].re, refs[k].re) && sameBits(outs[k].im, refs[k].im)) << "caller " << k;
    KernelThreads(before);
}

TEST(Kernels1Fft, LimitTransformsOnlyThePrefix)
{
    std::mt19937_64 gen(7);
    // n = 4096 with limit 1024, and n = 8 with limit 4: the rest stays as it was.
    for (auto [n, limit] : {std::pair{4096, 1024}, std::pair{8, 4}}) {
        Seq ours = randomSeq(n, gen);
        Seq ref = ours;
        FFT(ours.re.data(), ours.im.data(), n, 1, limit);
        ReferenceFFT(ref.re.data(), ref.im.data(), n, 1, limit);
        EXPECT_TRUE(sameBits(ours.re, ref.re) && sameBits(ours.im, ref.im)) << n;
        Seq untouched = randomSeq(n, gen);
        Seq copy = untouched;
        FFT(copy.re.data(), copy.im.data(), n, 1, 0);
        EXPECT_TRUE(sameBits(copy.re, untouched.re) && sameBits(copy.im, untouched.im));
    }
}

TEST(Kernels1Fft, LengthThatIsNoPowerOfTwoStaysInsideTheArrays)
{
    // 12 points given: the 8-point prefix is transformed, the last four points are not touched.
    std::mt19937_64 gen(3);
    Seq ours = randomSeq(12, gen);
    Seq ref = ours;
    FFT(ours.re.data(), ours.im.data(), 12, 1, 12);
    ReferenceFFT(ref.re.data(), ref.im.data(), 8, 1, 8);
    EXPECT_TRUE(sameBits(ours.re, ref.re) && sameBits(ours.im, ref.im));
}

TEST(Kernels1Fft, TransformIdentities)
{
    const int32_t N = 64;
    const int k0 = 5;
    const double A = 300.0;
    struct Case {
        const char *name;
        std::function<std::pair<double, double>(int)> input; // (re, im) of point t
        std::function<std::pair<double, double>(int)> line;  // expected (re, im) of line k
    };
    const Case cases[] = {
        {"impulse", [](int t) { return std::pair{t == 0 ? 1.0 : 0.0, 0.0}; },
         [](int) { return std::pair{1.0, 0.0}; }},
        {"constant", [](int) { return std::pair{1.0, 0.0}; },
         [&](int k) { return std::pair{k == 0 ? double(N) : 0.0, 0.0}; }},
        {"cosine", [&](int t) { return std::pair{A * std::cos(kTwoPi * k0 * t / N), 0.0}; },
         [&](int k) { return std::pair{k == k0 || k == N - k0 ? A * N / 2 : 0.0, 0.0}; }},
        {"exponential",
         [&](int t) { return std::pair{std::cos(kTwoPi * k0 * t / N), std::sin(kTwoPi * k0 * t / N)}; },
         [&](int k) { return std::pair{k == k0 ? double(N) : 0.0, 0.0}; }},
    };
    for (const Case &c : cases) {
        Seq s(N);
        for (int t = 0; t < N; ++t)
            std::tie(s.re[t], s.im[t]) = c.input(t);
        FFT(s.re.data(), s.im.data(), N, 1, N);
        for (int k = 0; k < N; ++k) {
            const auto [er, ei] = c.line(k);
            EXPECT_NEAR(s.re[k], er, 1e-6) << c.name << " line " << k;
            EXPECT_NEAR(s.im[k], ei, 1e-6) << c.name << " line " << k;
        }
    }

    // Forward then inverse gives the input times N.
    std::mt19937_64 gen(11);
    const Seq input = randomSeq(1024, gen);
    Seq s = input;
    FFT(s.re.data(), s.im.data(), 1024, 1, 1024);
    FFT(s.re.data(), s.im.data(), 1024, -1, 1024);
    for (int t = 0; t < 1024; ++t) {
        EXPECT_NEAR(s.re[t], 1024 * input.re[t], 1e-4);
        EXPECT_NEAR(s.im[t], 1024 * input.im[t], 1e-4);
    }
}

TEST(Kernels1Window, WeightsPerRowOnEveryChannel)
{
    struct Case {
        int32_t type;
        int32_t rows;
        int16_t value;
        std::vector<std::pair<int, int16_t>> expect; // (row from 0, code on every channel)
    };
    const Case cases[] = {
        // Bartlett, N = 8: 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25.
        {4, 8, 1000, {{0, 0}, {1, 250}, {2, 500}, {3, 750}, {4, 1000}, {5, 750}, {6, 500}, {7, 250}}},
        // Truncation toward zero: -3 * 0.5 = -1.5 gives -1.
        {4, 8, -3, {{2, -1}, {4, -3}}},
        // Varnetrix fades, N = 100: rows 0..9 and 99..90, the middle unchanged.
        {9, 100, 1000, {{0, 0}, {99, 0}, {1, 100}, {98, 100}, {9, 900}, {90, 900}, {10, 1000}, {89, 1000}}},
        // Varnetrix with fewer than ten rows: nothing changes.
        {9, 9, 1000, {{0, 1000}, {8, 1000}}},
        // Hanning: row 0 becomes 0, row N/2 stays.
        {1, 64, 1000, {{0, 0}, {32, 1000}, {16, 499}}},
        // Hamming starts at 0.07672.
        {2, 64, 10000, {{0, 767}, {32, 10000}}},
        // Flat top peaks at 4.64 in the centre: the products saturate instead of wrapping.
        {6, 64, 30000, {{32, 32767}}},
        {6, 64, -30000, {{32, -32768}}},
        // Unknown codes change nothing.
        {0, 8, 1000, {{0, 1000}, {4, 1000}}},
        {10, 8, 1000, {{0, 1000}, {4, 1000}}},
    };
    for (const Case &c : cases) {
        Matrix m(c.rows);
        std::fill(m.codes.begin(), m.codes.end(), c.value);
        FillBpfWindow(m.data(), c.rows, c.type);
        for (auto [row, code] : c.expect)
            for (int ch = 1; ch <= 32; ++ch)
                ASSERT_EQ(m.at(row + 1, ch), code) << "type " << c.type << " row " << row << " ch " << ch;
    }

    Matrix m(8);
    std::fill(m.codes.begin(), m.codes.end(), int16_t(7));
    FillBpfWindow(m.data(), 0, 1);
    FillBpfWindow(m.data(), -5, 1);
    EXPECT_EQ(m.at(1, 1), 7);
}
