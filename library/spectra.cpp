// Amplitude spectra: the spectrum of one channel over whole revolutions, amplitudes from a
// transformed sequence, integration, the copy of one channel into doubles, and the reduction of a
// spectrum to one bar per pixel column of the decade frequency axis.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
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
    r.byMarks = true;
    return r;
}

RevolutionRange analysedRange(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int64_t rows,
                              int32_t markCount, const int32_t *marks)
{
    const int32_t first = std::max<int32_t>(begin, 1);
    const int32_t lastRow = static_cast<int32_t>(std::min<int64_t>(end, rows));
    return SelectRevolutionRange(first, lastRow, selBegin, selEnd, markCount, marks);
}

} // namespace spectral

using namespace spectral;

namespace {

// Rows from which a walk over the sample matrix is cut into stripes walked side by side.
constexpr int64_t kRowsWorthThreads = int64_t(1) << 16;

using vnx::partsFor;

// The constant components of the channels of `mask` (bit ch-1 for channel ch) over the rows of
// `range`, truncated toward zero; 0 for tachometer and pressure channels and when the filter of the
// constant component is off. One walk over the rows serves all of them; it may be cut into stripes
// of rows summed side by side (integer sums, so neither the order nor the cut matters): sum(k)
// sums stripe k of the `parts` given, finish() sets the components.
class ConstantComponents {
public:
    ConstantComponents(const RevolutionRange &range, const int16_t *samples, uint32_t mask, int32_t *zeroCode,
                       const int32_t *types, int32_t constFlag, int parts)
        : range_(range), samples_(samples), zeroCode_(zeroCode), rows_(int64_t(range.stop) - range.start + 1),
          parts_(parts)
    {
        for (int32_t ch = 1; ch <= 32; ++ch) {
            if (!(mask & (uint32_t(1) << (ch - 1))))
                continue;
            if (!constantTaken(types[ch - 1], constFlag) || rows_ < 1)
                zeroCode[ch - 1] = 0;
            else
                summed_[count_++] = ch;
        }
    }
    void sum(int k)
    {
        if (count_ > 0)
            sum(k, [](int64_t, const int16_t *) {});
    }
    // The same, handing each row of the stripe (its index from 0 in the range, and its codes) to
    // eachRow after summing it.
    template <class EachRow>
    void sum(int k, const EachRow &eachRow)
    {
        const auto [from, to] = vnx::partBounds(rows_, parts_, k);
        std::array<int64_t, 32> *sums = count_ > 0 ? &sums_[static_cast<std::size_t>(k)] : nullptr;
        for (int64_t r = from; r < to; ++r) {
            const int16_t *row = samples_ + sampleIndex(range_.start + r, 1);
            for (int j = 0; j < count_; ++j)
                (*sums)[static_cast<std::size_t>(j)] += row[summed_[j] - 1];
            eachRow(r, row);
        }
    }
    void finish()
    {
        for (int j = 0; j < count_; ++j) {
            int64_t total = 0;
            for (int k = 0; k < parts_; ++k)
                total += sums_[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
            zeroCode_[summed_[j] - 1] = static_cast<int32_t>(total / rows_);
        }
    }

private:
    RevolutionRange range_;
    const int16_t *samples_;
    int32_t *zeroCode_;
    int64_t rows_;
    int parts_;
    int32_t summed_[32] = {};
    int count_ = 0;
    std::array<std::array<int64_t, 32>, vnx::kMaxThreads> sums_{}; // per part, no memory of their own
};

void zeroCodes(const RevolutionRange &range, const int16_t *samples, uint32_t mask, int32_t *zeroCode,
               const int32_t *types, int32_t constFlag)
{
    const int parts = partsFor(int64_t(range.stop) - range.start + 1, kRowsWorthThreads);
    ConstantComponents constants(range, samples, mask, zeroCode, types, constFlag, parts);
    vnx::runParts(parts, [&constants](int k) { constants.sum(k); });
    constants.finish();
}

// Lines from which the amplitudes and the copy of the lines are cut into parts side by side.
constexpr int64_t kLinesWorthThreads = int64_t(1) << 16;

// The amplitudes of lines 1 .. min(count, b)/2 - 1 into amp[k - 1] and their largest, truncated.
// They may be taken in parts side by side (part(k) for k < parts, then finish()); the largest of
// the parts' largest values is the largest of all (a value that is no number never counts, in a
// part as in the whole).
class Amplitudes {
public:
    Amplitudes(const double *re, const double *im, double *amp, int32_t count, float ku, int32_t b, int parts)
        : re_(re), im_(im), amp_(amp), parts_(parts)
    {
        const int32_t m = std::min(count, b);
        h_ = m / 2;
        none_ = h_ < 1 || b < 1;
        if (!none_)
            f_ = static_cast<double>(b / h_) * 2.5 / b / ku;
    }
    int32_t lines() const { return none_ ? 0 : h_; }
    void part(int k)
    {
        if (none_)
            return;
        const auto [from, to] = vnx::partBounds(h_ - 1, parts_, k);
        double best = 0.0;
        for (int64_t line = from + 1; line < to + 1; ++line) {
            const double a = std::sqrt(re_[line] * re_[line] + im_[line] * im_[line]) * f_;
            amp_[line - 1] = a;
            if (a > best)
                best = a;
        }
        bests_[static_cast<std::size_t>(k)] = best;
    }
    // No line to measure (a block of fewer than two points) gives nothing but a zero maximum.
    void finish(int32_t *max) const
    {
        double best = 0.0;
        for (int k = 0; k < parts_; ++k)
            if (bests_[static_cast<std::size_t>(k)] > best)
                best = bests_[static_cast<std::size_t>(k)];
        if (max)
            *max = truncToInt(best);
    }

private:
    const double *re_;
    const double *im_;
    double *amp_;
    int parts_;
    int32_t h_ = 0;
    bool none_ = true;
    double f_ = 0.0;
    std::array<double, vnx::kMaxThreads> bests_{}; // per part, no memory of their own
};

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

} // namespace

VARNETRIX_API int32_t AccountSpectr(const double *re, const double *im, double *amp, int32_t count, float ku,
                                    int32_t *max, int32_t b)
{
    const int parts = partsFor(std::min(count, b) / 2, kLinesWorthThreads);
    Amplitudes amplitudes(re, im, amp, count, ku, b, parts);
    vnx::runParts(parts, [&amplitudes](int k) { amplitudes.part(k); });
    amplitudes.finish(max);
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

namespace {

// AccountSpectrFull; where `codes` is given, it holds channel ch's codes of the analysed range side by
// side (codeCount of them), which are read instead of the matrix's rows when they are the range's.
int32_t spectrFull(double *re, double *im, double *saveRe, double *saveIm, double *amp, int32_t selBegin,
                   int32_t selEnd, int32_t begin, int32_t end, int32_t capacity, int32_t n, const int16_t *samples,
                   int32_t ch, int32_t *zeroCode, const int32_t *types, int32_t constFlag, int32_t blockSize,
                   double *step, int32_t rate, int32_t *lines, int32_t *max, const float *ku, int32_t markCount,
                   const int32_t *marks, int32_t ampFlag, const int16_t *codes, int32_t codeCount)
{
    if (!re || !im || !saveRe || !saveIm || !amp || !samples || !zeroCode || !types || !step || !lines || !max
        || !ku || ch < 1 || ch > 32 || capacity <= 0)
        return 0;
    // The sample matrix has capacity rows; the work arrays hold as many elements.
    const int64_t rows = std::clamp<int64_t>(n, 0, capacity);

    // The analysed range, inside the samples that exist.
    const RevolutionRange range = analysedRange(selBegin, selEnd, begin, end, rows, markCount, marks);
    const int64_t v = int64_t(range.stop) - range.start + 1;

    // The transform's length: the power of two at or above the range, at most half the matrix (when
    // there is to be a spectrum at all).
    const int64_t u = blockSize > 0 ? spectrumPoints(v, capacity) : 0;
    const bool transform = u > 0 && lowByteSet(ampFlag);
    const SpectrumLines grid = spectrumLines(rate, v, u, blockSize);

    // The work arrays end cleared over the samples in use and over the transform's own length (which
    // reads up to u points), except what this call writes: elements that a later step writes anyway
    // are left to that step, so the arrays end as if cleared first (re[0, u) by the resampling,
    // saveRe and saveIm [0, lines) by the copy of the lines, amp [0, h - 1) by the amplitudes).
    const int64_t clearTo = std::max(rows, u);
    int64_t reWritten = 0, savedWritten = 0, ampWritten = 0;
    if (u > 0) {
        reWritten = u;
        if (transform) {
            savedWritten = std::min<int64_t>(grid.lines, clearTo);
            const int64_t h = std::min<int64_t>(blockSize, u) / 2;
            ampWritten = h >= 2 ? h - 1 : 0;
        }
    }
    const struct {
        double *array;
        int64_t from, to;
    } clears[] = {{re, std::min(reWritten, clearTo), clearTo},
                  {im, 0, clearTo},
                  {saveRe, std::min(savedWritten, clearTo), clearTo},
                  {saveIm, std::min(savedWritten, clearTo), clearTo},
                  {amp, std::min(ampWritten, clearTo / 2), clearTo / 2}};
    auto clearPart = [&clears](int k, int parts) {
        for (const auto &c : clears) {
            if (c.to <= c.from)
                continue;
            const auto [from, to] = vnx::partBounds(c.to - c.from, parts, k);
            if (to > from)
                clearDoubles(c.array + c.from + from, to - from);
        }
    };
    // The clears may run beside the resampling only when the arrays and the samples are apart (the
    // resampling writes re[0, u), which no clear touches, and reads the samples).
    const auto bytes = [](int64_t count, std::size_t size) { return static_cast<std::size_t>(count) * size; };
    const bool apart = disjoint({{re, bytes(clearTo, sizeof(double))},
                                 {im, bytes(clearTo, sizeof(double))},
                                 {saveRe, bytes(clearTo, sizeof(double))},
                                 {saveIm, bytes(clearTo, sizeof(double))},
                                 {amp, bytes(clearTo / 2, sizeof(double))},
                                 {samples, bytes(rows * 32, sizeof(int16_t))}});
    if (!apart)
        clearPart(0, 1);

    // The range stretched onto u points with one running position. Cut into parts, they give the
    // single loop's positions bit for bit: u is a power of two, so the increment v / u is exact and
    // every running position start + i * v / u is a multiple of 1 / u below 2^32, held exactly
    // while u <= 2^21; each part starts from that exact value. Longer transforms (larger matrices)
    // keep the single loop.
    const double increment = u > 0 ? static_cast<double>(v) / static_cast<double>(u) : 0.0;
    auto stretch = [&](int64_t from, int64_t to) {
        double p = range.start + static_cast<double>(from) * increment;
        for (int64_t i = from; i < to; ++i) {
            const int64_t s = std::min<int64_t>(static_cast<int64_t>(p), range.stop);
            re[i] = samples[sampleIndex(s, ch)];
            p += increment;
        }
    };
    constexpr int64_t kPointsWorthThreads = int64_t(1) << 17;
    constexpr int64_t kExactPoints = int64_t(1) << 21;

    // The constant component (refreshed even when no spectrum is made), the resampling and the
    // clearing, side by side in parts when they are long. Up to 2^21 points the running position
    // of point i is exactly start + i * v / u, whose whole part is start + (i * v >> log2 u): each
    // stripe of rows, walked once for the sums, hands its rows to the points that fall on them.
    const int parts = std::max(partsFor(v, kRowsWorthThreads), partsFor(u, kPointsWorthThreads));
    ConstantComponents constants(range, samples, uint32_t(1) << (ch - 1), zeroCode, types, constFlag, parts);
    int uLog = 0;
    while ((int64_t(1) << uLog) < u)
        ++uLog;
    // The range's codes side by side, where given: the same sums and points, without the walk over
    // the matrix's rows (each of which holds every channel).
    const bool fromCodes = codes && codeCount == v && v >= 1 && u <= kExactPoints;
    std::array<int64_t, vnx::kMaxThreads> codeSums{};
    vnx::runParts(parts, [&](int k) {
        if (fromCodes) {
            const auto [a, b] = vnx::partBounds(v, parts, k);
            int64_t i = (a * u + v - 1) / v;
            const int64_t iTo = (b * u + v - 1) / v;
            int64_t sum = 0;
            for (int64_t r = a; r < b; ++r) {
                const int16_t x = codes[r];
                sum += x;
                for (; i < iTo && (i * v) >> uLog == r; ++i)
                    re[i] = x;
            }
            codeSums[static_cast<std::size_t>(k)] = sum;
        } else if (u > kExactPoints) {
            constants.sum(k);
            if (k == 0)
                stretch(0, u);
        } else if (u > 0) {
            const auto [a, b] = vnx::partBounds(v, parts, k);
            int64_t i = (a * u + v - 1) / v;
            const int64_t iTo = (b * u + v - 1) / v;
            constants.sum(k, [&](int64_t r, const int16_t *row) {
                const double x = row[ch - 1];
                for (; i < iTo && (i * v) >> uLog == r; ++i)
                    re[i] = x;
            });
        } else {
            constants.sum(k);
        }
        if (apart)
            clearPart(k, parts);
    });
    if (fromCodes) {
        // The constant component as ConstantComponents gives it.
        int64_t total = 0;
        for (int k = 0; k < parts; ++k)
            total += codeSums[static_cast<std::size_t>(k)];
        zeroCode[ch - 1] = constantComponent(types[ch - 1], constFlag, total, v);
    } else {
        constants.finish();
    }
    if (u == 0)
        return 0;

    *step = grid.step;
    const int32_t lineCount = grid.lines;
    *lines = lineCount;

    // Amplitudes only when asked for: the transform of the block, then its lines kept as they are
    // and their amplitudes, side by side in parts when they are many.
    if (!transform)
        return 0;
    FFT(re, im, static_cast<int32_t>(u), 1, blockSize);
    const int64_t saved = std::min<int64_t>(lineCount, clearTo);
    const int lineParts = partsFor(std::max<int64_t>(saved, std::min<int64_t>(blockSize, u) / 2), kLinesWorthThreads);
    Amplitudes amplitudes(re, im, amp, blockSize, ku[ch - 1], static_cast<int32_t>(u), lineParts);
    vnx::runParts(lineParts, [&](int k) {
        const auto [from, to] = vnx::partBounds(saved, lineParts, k);
        std::memcpy(saveRe + from, re + from, static_cast<std::size_t>(to - from) * sizeof(double));
        std::memcpy(saveIm + from, im + from, static_cast<std::size_t>(to - from) * sizeof(double));
        amplitudes.part(k);
    });
    amplitudes.finish(max);
    return 0;
}

} // namespace

VARNETRIX_API int32_t AccountSpectrFull(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                        int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                        int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                        int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                        int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                        int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                        int32_t ampFlag)
{
    return spectrFull(re, im, saveRe, saveIm, amp, selBegin, selEnd, begin, end, capacity, n, samples, ch, zeroCode,
                      types, constFlag, blockSize, step, rate, lines, max, ku, markCount, marks, ampFlag, nullptr, 0);
}

VARNETRIX_API int32_t AccountSpectrFullCodes(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                             int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                             int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                             int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                             int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                             int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                             int32_t ampFlag, const int16_t *codes, int32_t codeCount)
{
    return spectrFull(re, im, saveRe, saveIm, amp, selBegin, selEnd, begin, end, capacity, n, samples, ch, zeroCode,
                      types, constFlag, blockSize, step, rate, lines, max, ku, markCount, marks, ampFlag, codes,
                      codeCount);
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

VARNETRIX_API int32_t AccountSpectrRange(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                         int32_t capacity, int32_t n, int32_t markCount, const int32_t *marks,
                                         int32_t *start, int32_t *stop, int32_t *revolutions, int32_t *points)
{
    if (capacity <= 0)
        return 0;
    const int64_t rows = std::clamp<int64_t>(n, 0, capacity);
    const RevolutionRange range = analysedRange(selBegin, selEnd, begin, end, rows, markCount, marks);
    if (start)
        *start = range.start;
    if (stop)
        *stop = range.stop;
    if (revolutions)
        *revolutions = range.revolutions;
    if (points)
        *points = static_cast<int32_t>(spectrumPoints(int64_t(range.stop) - range.start + 1, capacity));
    return 0;
}

VARNETRIX_API int32_t AccountSpectrLines(int32_t rate, int32_t v, int32_t capacity, int32_t blockSize, double *step,
                                         int32_t *lines)
{
    if (v <= 0 || capacity <= 0 || !step || !lines)
        return 0;
    const SpectrumLines grid =
        spectrumLines(rate, v, blockSize > 0 ? spectrumPoints(v, capacity) : 0, std::max(blockSize, 0));
    *step = grid.step;
    *lines = grid.lines;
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
