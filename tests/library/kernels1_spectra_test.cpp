#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace kernels1;

namespace {

constexpr int kCh = 5;

// The program's spectral arrays, at a smaller capacity.
struct Spectrum {
    explicit Spectrum(int32_t capacity = 1 << 16)
        : capacity(capacity), re(capacity), im(capacity), saveRe(capacity), saveIm(capacity), amp(capacity / 2)
    {
        std::fill(std::begin(ku), std::end(ku), 10.0f);
        std::fill(std::begin(types), std::end(types), 1);
    }
    void fill(double v)
    {
        for (auto *a : {&re, &im, &saveRe, &saveIm, &amp})
            std::fill(a->begin(), a->end(), v);
    }
    void run(Matrix &m, int32_t n, int32_t begin, int32_t end, int32_t blockSize, int32_t rate,
             const std::vector<int32_t> &marks = {}, int32_t selBegin = 0, int32_t selEnd = 0,
             int32_t constFlag = -1, int32_t ampFlag = -1)
    {
        AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), selBegin, selEnd, begin,
                          end, capacity, n, m.data(), kCh, zeroCode, types, constFlag, blockSize, &step, rate,
                          &lines, &max, ku, static_cast<int32_t>(marks.size()), marks.data(), ampFlag);
    }
    // The same from the channel's codes of the analysed range, copied beforehand.
    void runFromCodes(Matrix &m, int32_t n, int32_t begin, int32_t end, int32_t blockSize, int32_t rate,
                      const std::vector<int32_t> &marks = {}, int32_t selBegin = 0, int32_t selEnd = 0,
                      int32_t constFlag = -1, int32_t ampFlag = -1)
    {
        const auto markCount = static_cast<int32_t>(marks.size());
        int32_t first = 0, last = 0;
        AccountSpectrRange(selBegin, selEnd, begin, end, capacity, n, markCount, marks.data(), &first, &last, nullptr,
                           nullptr);
        std::vector<int16_t> codes;
        for (int32_t r = first; r <= last; ++r)
            codes.push_back(m.at(r, kCh));
        AccountSpectrFullCodes(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), selBegin, selEnd,
                               begin, end, capacity, n, m.data(), kCh, zeroCode, types, constFlag, blockSize, &step,
                               rate, &lines, &max, ku, markCount, marks.data(), ampFlag, codes.data(),
                               static_cast<int32_t>(codes.size()));
    }
    int32_t capacity;
    std::vector<double> re, im, saveRe, saveIm, amp;
    int32_t zeroCode[33] = {};
    int32_t types[32];
    float ku[32];
    double step = -1.0;
    int32_t lines = -1;
    int32_t max = -1;
};

void sine(Matrix &m, int ch, double amplitude, double cycles, int64_t period, double offset = 0.0)
{
    for (int64_t s = 1; s <= m.rows; ++s)
        m.at(s, ch) = static_cast<int16_t>(std::lround(offset + amplitude * std::sin(kTwoPi * cycles * (s - 1) / period)));
}

} // namespace

TEST(Kernels1Spectra, RangeFollowsTheMarksInsideWindowAndSelection)
{
    // 100 on samples 1000..5000, -1000 elsewhere: the constant component tells the range.
    Matrix m(8192);
    for (int64_t s = 1; s <= 8192; ++s)
        m.at(s, kCh) = (s >= 1000 && s <= 5000) ? 100 : -1000;
    struct Case {
        int32_t begin, end, selBegin, selEnd;
        std::vector<int32_t> marks;
        int32_t samples; // v
        int32_t zeroCode;
    };
    const Case cases[] = {
        {1, 8000, 0, 0, {1000, 3000, 5000}, 4001, 100}, // two revolutions
        {1, 8000, 2000, 0, {1000, 3000, 5000}, 2001, 100}, // the selection narrows: 3000..5000
        {1, 8000, 0, 0, {3000}, 8000, -449},               // one mark: the window stands
        {1, 8000, 0, 0, {}, 8000, -449},
        {1000, 8000, 500, 5000, {}, 4001, 100}, // a selection start before the window is ignored
    };
    for (const Case &c : cases) {
        Spectrum sp;
        sp.run(m, 8192, c.begin, c.end, 1048576, 8000, c.marks, c.selBegin, c.selEnd);
        EXPECT_DOUBLE_EQ(sp.step, 8000.0 / c.samples) << c.samples;
        EXPECT_EQ(sp.lines, c.samples / 2);
        EXPECT_EQ(sp.zeroCode[kCh - 1], c.zeroCode);
    }
}

TEST(Kernels1Spectra, SineOnALineGivesItsPeakToPeakInUnits)
{
    // 100 codes peak, ku 10 mV per unit: 2 * 1.25 * 100 / 10 = 25.
    Matrix m(4096);
    sine(m, kCh, 100.0, 50, 4096);
    Spectrum sp;
    sp.run(m, 4096, 1, 4096, 1048576, 2560);
    EXPECT_DOUBLE_EQ(sp.step, 2560.0 / 4096);
    EXPECT_EQ(sp.lines, 2048);
    EXPECT_NEAR(sp.amp[49], 25.0, 0.02);
    EXPECT_LT(sp.amp[48], 0.05);
    EXPECT_EQ(sp.max, static_cast<int32_t>(sp.amp[49]));
    // The complex lines stay for the peaks and bands.
    EXPECT_NEAR(std::hypot(sp.saveRe[50], sp.saveIm[50]), 100.0 * 4096 / 2, 200.0);
    EXPECT_EQ(sp.saveRe[2048], 0.0);

    // A block of 1024 points: the transform uses the first 1024, and the scale is 5 / (1024 ku).
    Matrix b(4096);
    sine(b, kCh, 100.0, 8, 1024);
    Spectrum blk;
    blk.run(b, 4096, 1, 4096, 1024, 2560);
    EXPECT_DOUBLE_EQ(blk.step, 2.5);
    EXPECT_EQ(blk.lines, 512);
    EXPECT_NEAR(blk.amp[7], 25.0, 0.02);
}

// The lines lie where their frequencies are, whether the range is a power of two or is stretched
// onto one, and whether the FFT block holds the whole stretch or only its start: a sine's largest
// line lies within half a line of its frequency, and the lines counted end below half the rate.
TEST(Kernels1Spectra, LinesLieAtTheirTrueFrequenciesWhateverTheBlock)
{
    struct Case {
        int32_t rate, end;          // samples per second, window 1..end
        std::vector<int32_t> marks; // the range runs from the first to the last
        double hz;                  // the sine's frequency
        int32_t blockSize;
    };
    const std::vector<int32_t> fourMarks = {20, 320, 620, 920}; // 901 samples, stretched onto 1024
    const Case cases[] = {
        {2677, 1000, fourMarks, 25.0, 512},    {2677, 1000, fourMarks, 25.0, 256},
        {2677, 1000, fourMarks, 25.0, 1024},   {2677, 1000, fourMarks, 300.0, 1048576},
        {2677, 1000, fourMarks, 700.0, 128},   {8000, 3001, {}, 123.4, 1024},
        {8000, 3001, {}, 1234.5, 2048},        {8000, 3001, {}, 123.4, 4096},
        {8000, 1024, {}, 333.3, 512},          {8000, 1024, {}, 333.3, 2048},
        {8000, 4096, {}, 45.6, 1024},          {8000, 40000, {}, 77.7, 8192},
    };
    for (const Case &c : cases) {
        Matrix m(c.end);
        for (int64_t s = 1; s <= c.end; ++s)
            m.at(s, kCh) = static_cast<int16_t>(std::lround(40.0 + 0.01 * s + 2000.0 * std::sin(kTwoPi * c.hz * (s - 1) / c.rate)));
        Spectrum sp(1 << 17);
        sp.run(m, c.end, 1, c.end, c.blockSize, c.rate, c.marks);
        const auto where = [&c] { return testing::Message() << c.hz << " Hz, block " << c.blockSize << ", rows " << c.end; };
        ASSERT_GT(sp.lines, 2) << where();
        // The largest line of those counted (line k at amp[k - 1]).
        const auto largest = std::max_element(sp.amp.begin(), sp.amp.begin() + (sp.lines - 1));
        const double line = static_cast<double>(largest - sp.amp.begin() + 1);
        EXPECT_LE(std::fabs(line * sp.step - c.hz), sp.step / 2) << where() << ": line " << line << " of " << sp.step << " Hz";
        EXPECT_LE(sp.lines * sp.step, c.rate / 2.0 + 1e-9) << where();
        EXPECT_GT((sp.lines + 1) * sp.step, c.rate / 2.0) << where();
    }
}

TEST(Kernels1Spectra, ConstantComponentByTypeAndFlag)
{
    Matrix m(1024);
    for (int64_t s = 1; s <= 1024; ++s)
        m.at(s, kCh) = 100;
    struct Case {
        int32_t type;
        int32_t constFlag;
        int32_t zeroCode;
    };
    const Case cases[] = {{1, -1, 100}, {0, 1, 100}, {3, -1, 0}, {6, -1, 0}, {1, 0, 0}, {1, 0x100, 0}};
    for (const Case &c : cases) {
        Spectrum sp;
        sp.types[kCh - 1] = c.type;
        sp.zeroCode[kCh - 1] = 77;
        sp.run(m, 1024, 1, 1024, 1048576, 1000, {}, 0, 0, c.constFlag);
        EXPECT_EQ(sp.zeroCode[kCh - 1], c.zeroCode) << c.type << " " << c.constFlag;
        EXPECT_EQ(sp.max, 0); // the constant line is never stored
        sp.zeroCode[kCh - 1] = 77;
        sp.runFromCodes(m, 1024, 1, 1024, 1048576, 1000, {}, 0, 0, c.constFlag);
        EXPECT_EQ(sp.zeroCode[kCh - 1], c.zeroCode) << c.type << " " << c.constFlag << ", from the codes";
    }
}

TEST(Kernels1Spectra, WithoutAmplitudesOrBlockTheArraysStayCleared)
{
    Matrix m(4096);
    sine(m, kCh, 100.0, 50, 4096, 10.0);

    Spectrum noAmp;
    noAmp.fill(9.0);
    noAmp.run(m, 4096, 1, 4096, 1048576, 4096, {}, 0, 0, -1, 0);
    EXPECT_EQ(noAmp.step, 1.0);
    EXPECT_EQ(noAmp.lines, 2048);
    EXPECT_EQ(noAmp.zeroCode[kCh - 1], 10);
    EXPECT_EQ(std::count(noAmp.amp.begin(), noAmp.amp.begin() + 2048, 0.0), 2048);
    EXPECT_EQ(std::count(noAmp.saveRe.begin(), noAmp.saveRe.begin() + 4096, 0.0), 4096);
    EXPECT_EQ(std::count(noAmp.saveIm.begin(), noAmp.saveIm.begin() + 4096, 0.0), 4096);

    Spectrum noBlock;
    noBlock.fill(9.0);
    noBlock.run(m, 4096, 1, 4096, 0, 4096);
    EXPECT_EQ(noBlock.step, -1.0);
    EXPECT_EQ(noBlock.lines, -1);
    EXPECT_EQ(noBlock.zeroCode[kCh - 1], 10);
    EXPECT_EQ(std::count(noBlock.re.begin(), noBlock.re.begin() + 4096, 0.0), 4096);
}

TEST(Kernels1Spectra, StretchedRangeIsNotDisturbedByOldArrayContents)
{
    // 3000 samples stretch onto 4096 points, past the samples in use: what the arrays held there
    // before must not reach the transform.
    Matrix m(3000);
    sine(m, kCh, 1000.0, 30, 3000);
    Spectrum clean;
    clean.run(m, 3000, 1, 3000, 1048576, 3000);
    Spectrum dirty;
    dirty.fill(1.0e6);
    dirty.run(m, 3000, 1, 3000, 1048576, 3000);
    EXPECT_EQ(dirty.max, clean.max);
    for (int k = 0; k < 2047; ++k)
        ASSERT_EQ(dirty.amp[k], clean.amp[k]) << k;
    EXPECT_EQ(dirty.lines, 1500);
    EXPECT_NEAR(clean.amp[29], 2.5 * 1000 / 10, 2.5);
}

// Long stretches (the live record's 2^17 points and more) follow the written running position
// point for point: shrunk (about two rows a point) and widened (a row repeated), with old values
// in the arrays, as the transform's input (no amplitudes asked for).
TEST(Kernels1Spectra, LongStretchFollowsTheRunningPositionPointForPoint)
{
    struct Case {
        int32_t capacity, n, begin, end;
        int64_t u;
    };
    const Case cases[] = {
        {1 << 18, 1 << 18, 3, (1 << 18) - 7, 1 << 17}, // held to half the matrix
        {1 << 19, 200003, 1, 200003, 1 << 18},         // widened onto the next power of two
    };
    for (const Case &c : cases) {
        Matrix m(c.n);
        for (int64_t s = 1; s <= c.n; ++s)
            m.at(s, kCh) = static_cast<int16_t>((s * 7919) % 65521 - 32760);
        Spectrum sp(c.capacity);
        sp.fill(3.25);
        sp.run(m, c.n, c.begin, c.end, 1048576, 4000, {}, 0, 0, -1, 0);
        const double increment = static_cast<double>(c.end - c.begin + 1) / static_cast<double>(c.u);
        double p = c.begin;
        for (int64_t i = 0; i < c.u; ++i) {
            const int64_t s = std::min<int64_t>(static_cast<int64_t>(p), c.end);
            ASSERT_EQ(sp.re[static_cast<std::size_t>(i)], m.at(s, kCh)) << "n " << c.n << " point " << i;
            p += increment;
        }
        const int64_t cleared = std::max<int64_t>(c.n, c.u);
        for (int64_t i = 0; i < c.capacity; ++i)
            ASSERT_EQ(sp.im[static_cast<std::size_t>(i)], i < cleared ? 0.0 : 3.25) << "n " << c.n << " element " << i;
    }
}

// What AccountSpectrFull leaves in its arrays, element by element, when the arrays held other
// values before: the first n elements of re, im, saveRe and saveIm and the first n/2 of amp are
// cleared (and up to the transform's length), then filled by the resampling, the transform, the
// copy of the lines and the amplitudes; everything beyond stays as it was.
TEST(Kernels1Spectra, ArraysHoldTheResultsOrZerosOverTheClearedLength)
{
    struct Case {
        int32_t n, end, blockSize;
        int64_t u, points, lines; // resampled length, transformed points, lines copied
    };
    const Case cases[] = {
        {4096, 3000, 1048576, 4096, 4096, 1500}, // stretched onto 4096 points, all rows in use
        {8192, 3000, 1048576, 4096, 4096, 1500}, // rows beyond the transform
        {4096, 4096, 1024, 4096, 1024, 512},     // a block shorter than the range
    };
    constexpr double kOld = 5.5e5;
    for (const Case &c : cases) {
        Matrix m(c.n);
        sine(m, kCh, 1000.0, 30, 3000, 7.0);
        Spectrum sp;
        sp.fill(kOld);
        sp.run(m, c.n, 1, c.end, c.blockSize, 4000);
        const int64_t cleared = std::max<int64_t>(c.n, c.u);
        auto where = [&c](int64_t i) {
            return testing::Message() << "n " << c.n << " block " << c.blockSize << " element " << i;
        };
        auto at = [&](const std::vector<double> &a, int64_t i) { return a[static_cast<std::size_t>(i)]; };
        for (int64_t i = 0; i < sp.capacity; ++i) {
            if (i < c.points) {
                ASSERT_NE(at(sp.re, i), kOld) << where(i);
                ASSERT_NE(at(sp.im, i), kOld) << where(i);
            } else if (i < c.u) {
                ASSERT_EQ(at(sp.re, i), m.at(1 + i * c.end / c.u, kCh)) << "resampled, not transformed" << where(i);
                ASSERT_EQ(at(sp.im, i), 0.0) << where(i);
            } else if (i < cleared) {
                ASSERT_EQ(at(sp.re, i), 0.0) << where(i);
                ASSERT_EQ(at(sp.im, i), 0.0) << where(i);
            } else {
                ASSERT_EQ(at(sp.re, i), kOld) << where(i);
                ASSERT_EQ(at(sp.im, i), kOld) << where(i);
            }
            const double saved = i < c.lines ? at(sp.re, i) : i < cleared ? 0.0 : kOld;
            const double savedIm = i < c.lines ? at(sp.im, i) : i < cleared ? 0.0 : kOld;
            ASSERT_EQ(at(sp.saveRe, i), saved) << where(i);
            ASSERT_EQ(at(sp.saveIm, i), savedIm) << where(i);
            if (i < sp.capacity / 2) {
                const int64_t amplitudes = c.points / 2 - 1;
                if (i < amplitudes)
                    ASSERT_NE(at(sp.amp, i), kOld) << where(i);
                else
                    ASSERT_EQ(at(sp.amp, i), i < cleared / 2 ? 0.0 : kOld) << where(i);
            }
        }
    }

    // A negative zero left behind is cleared too: the zeros are +0.0 bit for bit.
    Matrix m(4096);
    Spectrum sp;
    sp.fill(-0.0);
    sp.run(m, 4096, 1, 4096, 1048576, 4000, {}, 0, 0, -1, 0);
    for (const auto *a : {&sp.re, &sp.im, &sp.saveRe, &sp.saveIm})
        EXPECT_EQ(std::count_if(a->begin(), a->begin() + 4096, [](double v) { return std::signbit(v); }), 0);
    EXPECT_EQ(std::count_if(sp.amp.begin(), sp.amp.begin() + 2048, [](double v) { return std::signbit(v); }), 0);
}

// A spectrum of the full matrix is taken in parts side by side: the constant component by stripes
// of rows, the clearing and the resampling by stretches, the transform, the copy of the lines and
// the amplitudes by parts of the lines. With 2, 3 and 8 threads every array and value must be the
// one the calling thread alone leaves (1 thread), and so when the channel's codes of the range are
// read instead of the matrix's rows. The arrays start with leftovers, stretches of them already
// zero, so that the clearing's skipping of zeros is cut too.
TEST(Kernels1Spectra, SpectrumSpreadOverThreadsGivesTheBytesOfOneThread)
{
    const int32_t capacity = 1 << 20;
    Matrix m(capacity);
    for (int64_t s = 1; s <= capacity; ++s) {
        m.at(s, kCh) = static_cast<int16_t>(std::lround(700 + 900 * std::sin(kTwoPi * s / 9000.0) + (s * 7919) % 61));
        m.at(s, kCh + 1) = static_cast<int16_t>((s * 104729) % 4001 - 1500);
    }
    std::vector<int32_t> marks;
    for (int32_t r = 4000; r < capacity; r += 9000)
        marks.push_back(r);
    struct Outcome {
        std::vector<double> re, im, saveRe, saveIm, amp;
        std::vector<int32_t> zeroCodes;
        double step;
        int32_t lines, max;
    };
    auto sameBytes = [](const Outcome &a, const Outcome &b) {
        auto same = [](const auto &x, const auto &y) {
            return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
        };
        return same(a.re, b.re) && same(a.im, b.im) && same(a.saveRe, b.saveRe) && same(a.saveIm, b.saveIm)
               && same(a.amp, b.amp) && a.zeroCodes == b.zeroCodes
               && std::memcmp(&a.step, &b.step, sizeof a.step) == 0 && a.lines == b.lines && a.max == b.max;
    };
    auto run = [&](int32_t threads, int32_t end, int32_t blockSize, bool fromCodes = false) {
        Spectrum sp(capacity);
        for (auto *a : {&sp.re, &sp.im, &sp.saveRe, &sp.saveIm, &sp.amp})
            for (std::size_t i = 0; i < a->size(); ++i)
                (*a)[i] = (i / 1000) % 3 == 0 ? 0.0 : 4.5 + static_cast<double>(i % 17);
        const int32_t before = KernelThreads(threads);
        if (fromCodes)
            sp.runFromCodes(m, capacity, 2, end, blockSize, 9000, marks);
        else
            sp.run(m, capacity, 2, end, blockSize, 9000, marks);
        AccountZeroCodes(0, 0, 2, end, capacity, capacity, m.data(), (1u << (kCh - 1)) | (1u << kCh), sp.zeroCode + 1,
                         sp.types, -1, static_cast<int32_t>(marks.size()), marks.data());
        KernelThreads(before);
        return Outcome{sp.re, sp.im, sp.saveRe, sp.saveIm, sp.amp,
                       std::vector<int32_t>(std::begin(sp.zeroCode), std::end(sp.zeroCode)), sp.step, sp.lines, sp.max};
    };
    // The whole window (its transform held to half the matrix) and a part of it widened onto the
    // next power of two, with a block shorter than the range.
    for (auto [end, blockSize] : {std::pair{capacity - 5, 1048576}, std::pair{300001, 65536}}) {
        const Outcome one = run(1, end, blockSize);
        ASSERT_GT(one.max, 0);
        for (int32_t threads : {2, 3, 8})
            EXPECT_TRUE(sameBytes(run(threads, end, blockSize), one)) << threads << " threads, window to " << end;
        // Read from the channel's codes of the range instead of the matrix's rows.
        for (int32_t threads : {1, 8})
            EXPECT_TRUE(sameBytes(run(threads, end, blockSize, true), one))
                << threads << " threads, window to " << end << ", from the codes";
    }
}

TEST(Kernels1Spectra, SmallExports)
{
    // AccountSpectr without a line to measure leaves the amplitudes and reports 0.
    std::vector<double> re(4, 3.0), im(4, 0.0), amp(4, 7.0);
    int32_t max = -1;
    AccountSpectr(re.data(), im.data(), amp.data(), 1, 10.0f, &max, 8);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(amp[0], 7.0);

    // IntegralSpectr: 62.83 at 10 Hz is about 1000, both as line 1 of step 10 and line 100 of 0.1.
    for (auto [line, step] : {std::pair{1, 10.0}, std::pair{100, 0.1}}) {
        std::vector<double> a(line, 0.0);
        a[line - 1] = 62.83;
        IntegralSpectr(a.data(), line, step, &max);
        EXPECT_NEAR(a[line - 1], 1000.0, 0.05);
        EXPECT_EQ(max, 999);
    }

    // CopyData: one channel as doubles; an empty range copies nothing.
    Matrix m(10);
    for (int s = 1; s <= 10; ++s)
        m.at(s, 7) = static_cast<int16_t>(-s);
    std::vector<double> out(4, 42.0);
    CopyData(out.data(), m.data(), 3, 6, 7);
    EXPECT_EQ(out, (std::vector<double>{-3, -4, -5, -6}));
    CopyData(out.data(), m.data(), 6, 3, 7);
    EXPECT_EQ(out[0], -3);
}

TEST(Kernels1Spectra, BarsPerColumnOnTheDecadeAxis)
{
    const int32_t units[4] = {10, 9, 9, 9};
    double pitch[4] = {0, 0, 0, 0};
    auto build = [&](std::vector<int32_t> &columns, int32_t width, int32_t height, const std::vector<double> &amp,
                     int32_t lines, double step, int32_t grid) {
        AccountDataBuildSpectr(0, width, height, 1.0, 0, amp.data(), lines, 0, 0, step, columns.data(), &pitch[0],
                               &pitch[1], &pitch[2], &pitch[3], &units[0], &units[1], &units[2], &units[3], &grid);
    };

    // One decade over the full width: line i (amplitude i + 1) on column i + 1.
    std::vector<double> amp(500);
    for (int i = 0; i < 500; ++i)
        amp[i] = i + 1;
    std::vector<int32_t> columns(101, -7);
    build(columns, 100, 200, amp, 500, 0.1, 10);
    EXPECT_EQ(pitch[0], 1.0);
    EXPECT_EQ(columns[0], 200);
    for (int x = 1; x <= 100; ++x)
        ASSERT_EQ(columns[x], 200 - x) << x;

    // Few lines far apart push the position past the last column: those lines are not drawn, and
    // nothing is written outside columns 0..width.
    std::vector<int32_t> wide(101, -7);
    build(wide, 100, 50, amp, 8, 89.9, 37);
    EXPECT_GT(pitch[0], 100.0);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), 50), 101);

    // No axis divisions and no width: only the empty bars.
    std::vector<int32_t> none(101, -7);
    build(none, 100, 50, amp, 500, 0.1, 0);
    EXPECT_EQ(std::count(none.begin(), none.end(), 50), 101);
    std::vector<int32_t> one(1, -7);
    build(one, 0, 50, amp, 500, 0.1, 10);
    EXPECT_EQ(one[0], 50);
}
