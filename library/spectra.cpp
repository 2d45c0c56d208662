// Amplitude spectra: the spectrum of one channel over whole revolutions, amplitudes from a
// transformed sequence, integration, the copy of one channel into doubles, and the reduction of a
// spectrum to one bar per pixel column of the decade frequency axis.
#include "library/Varnetrix.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <system_error>
#include <thread>
#include <vector>

namespace spectral {

namespace {
// The program's mark table holds 10001 entries.
constexpr int32_t kMarkCapacity = 10001;
} // namespace

RevolutionRange SelectRevolutionRange(int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                                      int32_t markCount, const int32_t *marks)
{
    RevolutionRange r{begin, end, 1};
    // The selection narrows the window; it never widens it.
    if (selBegin > 0 && selBegin > begin)
        r.start = selBegin;
    if (selEnd > 0 && selEnd < end)
        r.stop = selEnd;
    if (!marks || markCount <= 0)
        return r;
    const int32_t count = std::min(markCount, kMarkCapacity);

    // Marks are row indexes from 0, compared with the sample numbers as they are.
    int32_t first = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (r.start <= marks[i] && marks[i] < r.stop) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return r;
    int32_t last = -1;
    for (int32_t j = count - 1; j >= 0; --j) {
        if (r.start < marks[j] && marks[j] <= r.stop) {
            last = j;
            break;
        }
    }
    if (last < 0 || last - first < 1 || marks[first] >= marks[last])
        return r;
    r.start = marks[first];
    r.stop = marks[last];
    r.revolutions = last - first;
    return r;
}

} // namespace spectral

using namespace spectral;

namespace {

// The constant component of the channels of `mask` (bit ch-1 for channel ch) over the rows of
// `range`, truncated toward zero; 0 for tachometer and pressure channels and when the filter of the
// constant component is off. One walk over the rows serves all of them (integer sums, so the order
// does not matter).
void zeroCodes(const RevolutionRange &range, const int16_t *samples, uint32_t mask, int32_t *zeroCode,
               const int32_t *types, int32_t constFlag)
{
    const int64_t v = int64_t(range.stop) - range.start + 1;
    int32_t summed[32];
    int count = 0;
    for (int32_t ch = 1; ch <= 32; ++ch) {
        if (!(mask & (uint32_t(1) << (ch - 1))))
            continue;
        const int32_t type = types[ch - 1];
        if (type == 3 || type == 6 || !lowByteSet(constFlag) || v < 1)
            zeroCode[ch - 1] = 0;
        else
            summed[count++] = ch;
    }
    if (count == 0)
        return;
    int64_t sums[32] = {};
    for (int64_t s = range.start; s <= range.stop; ++s)
        for (int k = 0; k < count; ++k)
            sums[k] += samples[sampleIndex(s, summed[k])];
    for (int k = 0; k < count; ++k)
        zeroCode[summed[k] - 1] = static_cast<int32_t>(sums[k] / v);
}

// Sets count doubles to +0.0. A live tick clears the same long stretches pass after pass, and most
// of them are still clear: a run is written only when one of its values is not +0.0 bit for bit,
// so that memory that already holds zeros is only read.
void clearDoubles(double *a, int64_t count)
{
    constexpr int64_t kRun = 64; // eight cache lines
    int64_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        uint64_t bits = 0;
        for (int64_t k = 0; k < kRun; ++k) {
            uint64_t b;
            std::memcpy(&b, a + i + k, sizeof b);
            bits |= b;
        }
        if (bits != 0)
            std::fill(a + i, a + i + kRun, 0.0);
    }
    std::fill(a + i, a + count, 0.0);
}

// Whether no two of the memory stretches (start, bytes) share a byte.
bool disjoint(std::initializer_list<std::pair<const void *, std::size_t>> stretches)
{
    for (auto a = stretches.begin(); a != stretches.end(); ++a)
        for (auto b = a + 1; b != stretches.end(); ++b) {
            const auto a0 = reinterpret_cast<std::uintptr_t>(a->first);
            const auto b0 = reinterpret_cast<std::uintptr_t>(b->first);
            if (a0 < b0 + b->second && b0 < a0 + a->second)
                return false;
        }
    return true;
}

// Runs before() on this thread, then stretch(from, to) over [0, u), in a few parts side by side
// when the gather is long enough to outweigh starting threads (before() then runs beside the
// other parts: it must not touch what they do). The parts give the serial loop's positions bit for bit: u is a power
// of two, so the increment v / u is exact and every running position start + i * v / u is a
// multiple of 1 / u below 2^32, held exactly while u <= 2^21; each part starts from that exact
// value. Longer transforms (larger matrices) keep the single loop.
template <class Stretch, class Before>
void stretchInParts(const Stretch &stretch, int64_t u, const Before &before)
{
    constexpr int64_t kPointsWorthThreads = int64_t(1) << 17;
    constexpr int64_t kExactPoints = int64_t(1) << 21;
    constexpr int64_t kParts = 4;
    if (u < kPointsWorthThreads || u > kExactPoints) {
        before();
        stretch(0, u);
        return;
    }
    const int64_t part = u / kParts; // u is a power of two of at least 2^17
    std::vector<std::thread> helpers;
    int64_t done = kParts; // parts from here on are this thread's
    try {
        for (int64_t k = 1; k < kParts; ++k) {
            helpers.emplace_back(stretch, k * part, (k + 1) * part);
            done = k + 1;
        }
    } catch (const std::system_error &) {
        // No more threads to be had: this thread takes the parts not started.
    }
    before();
    stretch(0, part);
    if (done < kParts)
        stretch(done * part, u);
    for (std::thread &t : helpers)
        t.join();
}

// The analysed range of the window or selection, inside the rows that exist.
RevolutionRange analysedRange(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int64_t rows,
                              int32_t markCount, const int32_t *marks)
{
    const int32_t first = std::max<int32_t>(begin, 1);
    const int32_t lastRow = static_cast<int32_t>(std::min<int64_t>(end, rows));
    return SelectRevolutionRange(first, lastRow, selBegin, selEnd, markCount, marks);
}

} // namespace

VARNETRIX_API int32_t AccountSpectr(const double *re, const double *im, double *amp, int32_t count, float ku,
                                    int32_t *max, int32_t b)
{
    const int32_t m = std::min(count, b);
    const int32_t h = m / 2;
    if (h < 1 || b < 1) {
        // No line to measure (a block of fewer than two points): nothing but a zero maximum.
        if (max)
            *max = 0;
        return 0;
    }
    const double f = static_cast<double>(b / h) * 2.5 / b / ku;
    double best = 0.0;
    for (int32_t k = 1; k < h; ++k) {
        const double a = std::sqrt(re[k] * re[k] + im[k] * im[k]) * f;
        amp[k - 1] = a;
        if (a > best)
            best = a;
    }
    if (max)
        *max = truncToInt(best);
    return 0;
}

VARNETRIX_API int32_t IntegralSpectr(double *amp, int32_t count, double step, int32_t *max)
{
    int32_t best = 0;
    for (int32_t i = 1; i <= count; ++i) {
        amp[i - 1] = amp[i - 1] * 1000.0 / (2.0 * kPi * i * step);
        if (amp[i - 1] > best)
            best = truncToInt(amp[i - 1]);
    }
    if (max)
        *max = best;
    return 0;
}

VARNETRIX_API int32_t CopyData(double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch)
{
    if (first > last || first < 1 || ch < 1 || ch > 32 || !out || !samples)
        return 0;
    for (int64_t s = first; s <= last; ++s)
        out[s - first] = samples[sampleIndex(s, ch)];
    return 0;
}

VARNETRIX_API int32_t AccountSpectrFull(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                        int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                        int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                        int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                        int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                        int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                        int32_t ampFlag)
{
    if (!re || !im || !saveRe || !saveIm || !amp || !samples || !zeroCode || !types || !step || !lines || !max
        || !ku || ch < 1 || ch > 32 || capacity <= 0)
        return 0;
    // The sample matrix has capacity rows; the work arrays hold as many elements.
    const int64_t rows = std::clamp<int64_t>(n, 0, capacity);

    // 1. The work arrays are cleared over the samples in use (and, below, over the transform's own
    // length). Elements that a later step of this call writes anyway are left to that step, so the
    // arrays end as if cleared first: re[0, u) by the resampling, saveRe and saveIm [0, lines) by
    // the copy of the lines, amp [0, h - 1) by the amplitudes.
    int64_t cleared = rows;
    int64_t reWritten = 0, savedWritten = 0, ampWritten = 0;

    // 2. The analysed range, inside the samples that exist.
    const RevolutionRange range = analysedRange(selBegin, selEnd, begin, end, rows, markCount, marks);
    const int64_t v = int64_t(range.stop) - range.start + 1;

    // 3. Constant component, refreshed even when no spectrum is made.
    zeroCodes(range, samples, uint32_t(1) << (ch - 1), zeroCode, types, constFlag);

    // 6. Power-of-two length, at most half the matrix (when there is to be a spectrum at all).
    int64_t u = 0;
    if (blockSize > 0 && v > 16) {
        const int k = static_cast<int>(std::log(static_cast<double>(v)) / std::log(2.0));
        u = int64_t(1) << k;
        if (u < v)
            u *= 2;
        if (u > capacity / 2)
            u = capacity / 2;
        if (u < 2)
            u = 0;
    }
    const bool transform = u > 0 && lowByteSet(ampFlag);
    if (u > 0) {
        reWritten = u;
        if (transform) {
            const int64_t L = blockSize < v ? int64_t(blockSize) : v;
            savedWritten = std::min<int64_t>(L / 2, std::max(cleared, u));
            const int64_t h = std::min<int64_t>(blockSize, u) / 2;
            ampWritten = h >= 2 ? h - 1 : 0;
        }
    }
    // The transform reads up to u points: those beyond the samples in use are cleared too.
    const int64_t clearTo = std::max(cleared, u);
    auto clear = [](double *a, int64_t from, int64_t to) {
        if (to > from)
            clearDoubles(a + from, to - from);
    };
    auto clearAll = [&] {
        clear(re, std::min(reWritten, clearTo), clearTo);
        clear(im, 0, clearTo);
        clear(saveRe, std::min(savedWritten, clearTo), clearTo);
        clear(saveIm, std::min(savedWritten, clearTo), clearTo);
        clear(amp, std::min(ampWritten, clearTo / 2), clearTo / 2);
    };
    if (u == 0) {
        clearAll();
        return 0;
    }
    cleared = clearTo;
    // The clears may run beside the stretch below only when the arrays and the samples are apart
    // (the stretch writes re[0, u), which no clear touches, and reads the samples).
    const auto bytes = [](int64_t count, std::size_t size) { return static_cast<std::size_t>(count) * size; };
    const bool apart = disjoint({{re, bytes(clearTo, sizeof(double))},
                                 {im, bytes(clearTo, sizeof(double))},
                                 {saveRe, bytes(clearTo, sizeof(double))},
                                 {saveIm, bytes(clearTo, sizeof(double))},
                                 {amp, bytes(clearTo / 2, sizeof(double))},
                                 {samples, bytes(rows * 32, sizeof(int16_t))}});
    if (!apart)
        clearAll();

    // 7. Stretch the range onto u points with one running position.
    const double increment = static_cast<double>(v) / static_cast<double>(u);
    auto stretch = [&](int64_t from, int64_t to) {
        double p = range.start + static_cast<double>(from) * increment;
        for (int64_t i = from; i < to; ++i) {
            const int64_t s = std::min<int64_t>(static_cast<int64_t>(p), range.stop);
            re[i] = samples[sampleIndex(s, ch)];
            p += increment;
        }
    };
    if (apart)
        stretchInParts(stretch, u, clearAll);
    else
        stretchInParts(stretch, u, [] {});

    // 8. Line spacing and count.
    int64_t L;
    if (blockSize < v) {
        *step = static_cast<double>(rate) / blockSize;
        L = blockSize;
    } else {
        *step = static_cast<double>(rate) / static_cast<double>(v);
        L = v;
    }
    const int32_t lineCount = static_cast<int32_t>(L / 2);
    *lines = lineCount;

    // 9. Amplitudes only when asked for.
    if (!transform)
        return 0;

    // 10.-12.
    FFT(re, im, static_cast<int32_t>(u), 1, blockSize);
    const int64_t saved = std::min<int64_t>(lineCount, cleared);
    std::memcpy(saveRe, re, saved * sizeof(double));
    std::memcpy(saveIm, im, saved * sizeof(double));
    AccountSpectr(re, im, amp, blockSize, ku[ch - 1], max, static_cast<int32_t>(u));
    return 0;
}

VARNETRIX_API int32_t AccountZeroCodes(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                       int32_t capacity, int32_t n, const int16_t *samples, uint32_t channels,
                                       int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                       int32_t markCount, const int32_t *marks)
{
    if (!samples || !zeroCode || !types || capacity <= 0)
        return 0;
    const int64_t rows = std::clamp<int64_t>(n, 0, capacity);
    const RevolutionRange range = analysedRange(selBegin, selEnd, begin, end, rows, markCount, marks);
    zeroCodes(range, samples, channels, zeroCode, types, constFlag);
    return 0;
}

VARNETRIX_API int32_t AccountDataBuildSpectr(int32_t /*rate*/, int32_t width, int32_t height, double scale,
                                             int32_t /*n*/, const double *amp, int32_t lines, int32_t /*begin*/,
                                             int32_t /*end*/, double step, int32_t *columns, double *pixPerLine1,
                                             double *pixPerLine2, double *pixPerLine3, double *pixPerLine4,
                                             const int32_t *units1, const int32_t *units2, const int32_t *units3,
                                             const int32_t *units4, const int32_t *gridCount)
{
    if (!columns)
        return 0;
    for (int32_t x = 0; x <= width; ++x)
        columns[x] = height;
    if (width < 1 || height < 1)
        return 0;
    const int32_t grid = gridCount ? *gridCount : 0;
    if (grid <= 0 || !amp || !units1 || !units2 || !units3 || !units4)
        return 0;

    auto lesser = [](double a, double b) { return a < b ? a : b; };
    auto pixels = [&](int32_t units) { return static_cast<double>(int64_t(width) * units / grid); };

    // Lines go, in order, to the columns of a running position; each column keeps its highest
    // point. A section whose spacing is not positive places nothing, and a position outside the
    // columns 0..width is passed over.
    int64_t i = 0;
    double w = 0.0;
    auto place = [&](double limit, double pitch) {
        for (; i < limit; ++i, w += pitch) {
            if (!(pitch > 0.0) || !(w > -1.0 && w < width + 1.0))
                continue;
            const int32_t col = static_cast<int32_t>(w);
            const int32_t y = truncToInt(height - amp[i] / scale);
            if (y < columns[col])
                columns[col] = y;
        }
    };

    // Section 1: 0 .. units1 Hz.
    double T = lesser(*units1 / step, lines);
    if (T == 0.0)
        T = 1.0;
    const double pitch1 = pixels(*units1) / T;
    w = pitch1;
    place(T, pitch1);
    if (pixPerLine1)
        *pixPerLine1 = pitch1;

    // Section 2: up to the last line below 10 * (units2 + 1) Hz.
    if (grid <= 10)
        return 0;
    double E2 = (10.0 * *units2 + 10.0) / step - 1.0;
    const double pitch2 = pixels(*units2) / (E2 - T);
    E2 = lesser(E2, lines);
    place(E2, pitch2);
    if (pixPerLine2)
        *pixPerLine2 = pitch2;

    // Section 3: up to 100 * (units3 + 1) Hz.
    if (grid < 20)
        return 0;
    double E3 = (100.0 * *units3 + 100.0) / step;
    const double pitch3 = pixels(*units3) / (E3 - E2);
    E3 = lesser(E3, lines);
    place(E3, pitch3);
    if (pixPerLine3)
        *pixPerLine3 = pitch3;

    // Section 4: up to 1000 * (units4 + 1) Hz.
    if (grid <= 28)
        return 0;
    const double E4 = (1000.0 * *units4 + 1000.0) / step;
    const double pitch4 = pixels(*units4) / (E4 - E3);
    place(lesser(E4, lines), pitch4);
    if (pixPerLine4)
        *pixPerLine4 = pitch4;
    return 0;
}
