// Values read straight from the sample matrix: window peaks and means, the per-column display
// envelope of one channel, and the gap check of the runout sensors.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/kernelmath.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace kernelmath;

namespace {

constexpr int32_t TypeRunout = 0;
constexpr int32_t OverloadPeak = 8191;
constexpr int32_t EmptyColumn = 65536;
// Constant components are held within this bound so that |code - z| stays a 32-bit value.
constexpr int32_t ZeroCodeBound = 1 << 30;
// Rows summed in 32 bits before the sum moves to 64 bits: 65536 x 32768 still fits.
constexpr int32_t SumBlock = 65536;
// Rows from which the window values are taken in stripes side by side.
constexpr int64_t RowsWorthThreads = int64_t(1) << 16;

// All 32 columns of rows [begin, end) in one pass: each row is one cache line, read once.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VARNETRIX_NO_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void windowColumns(const int16_t *samples, int64_t begin, int64_t end, const int32_t *z, int32_t *peak,
                   int64_t *sum)
{
    int32_t pk[MatrixColumns];
    int64_t total[MatrixColumns];
    int32_t zc[MatrixColumns];
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        pk[c] = 0;
        total[c] = 0;
        zc[c] = z[c];
    }
    for (int64_t b = begin; b < end; b += SumBlock) {
        const int64_t e = std::min<int64_t>(end, b + SumBlock);
        int32_t part[MatrixColumns] = {};
        for (int64_t r = b; r < e; ++r) {
            const int16_t *row = samples + r * MatrixColumns;
            for (int32_t c = 0; c < MatrixColumns; ++c) {
                const int32_t v = row[c];
                int32_t d = v - zc[c];
                d = d < 0 ? -d : d;
                pk[c] = pk[c] > d ? pk[c] : d;
                part[c] += v;
            }
        }
        for (int32_t c = 0; c < MatrixColumns; ++c)
            total[c] += part[c];
    }
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        peak[c] = pk[c];
        sum[c] = total[c];
    }
}

int32_t saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

} // namespace

VARNETRIX_API int32_t AccountSignalMax(const int16_t *samples, int32_t first, int32_t last, int32_t *peak,
                                       const int32_t *on, const int32_t *zeroCode, int32_t *mean,
                                       int32_t *lastValue)
{
    if (first < 1)
        first = 1;
    if (last > MatrixRows)
        last = MatrixRows;
    if (last < first)
        return 0;

    int32_t z[MatrixColumns];
    for (int32_t c = 0; c < MatrixColumns; ++c)
        z[c] = std::clamp(zeroCode[c], -ZeroCodeBound, ZeroCodeBound);
    // A long window is walked in stripes of rows side by side; the largest distances and the sums
    // (integers) of the stripes give those of the whole.
    const int64_t rows = static_cast<int64_t>(last) - first + 1;
    const int parts = rows >= RowsWorthThreads ? vnx::kernelThreads() : 1;
    std::vector<std::array<int32_t, MatrixColumns>> partPeaks(static_cast<std::size_t>(parts));
    std::vector<std::array<int64_t, MatrixColumns>> partSums(static_cast<std::size_t>(parts));
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(rows, parts, k);
        windowColumns(samples, first - 1 + from, first - 1 + to, z, partPeaks[static_cast<std::size_t>(k)].data(),
                      partSums[static_cast<std::size_t>(k)].data());
    });
    int32_t pk[MatrixColumns] = {};
    int64_t sum[MatrixColumns] = {};
    for (int k = 0; k < parts; ++k)
        for (int32_t c = 0; c < MatrixColumns; ++c) {
            pk[c] = std::max(pk[c], partPeaks[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)]);
            sum[c] += partSums[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
        }

    const int64_t count = static_cast<int64_t>(last) - first + 1;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] != 1)
            continue;
        peak[c] = pk[c];
        mean[c] = static_cast<int32_t>(sum[c] / count);
        lastValue[c] = saturate(static_cast<int64_t>(code(samples, last - 1, c)) - zeroCode[c]);
    }
    return 0;
}

VARNETRIX_API int32_t AccountDataBuildSignal(int32_t width, int32_t y0, double xStep, double yScale, int32_t index,
                                             const int16_t *samples, int32_t n, int32_t first, int32_t last,
                                             const float *ku, const int32_t *zero, const int32_t *range,
                                             const int32_t *zeroCode, int32_t *envelope)
{
    if (width < 1)
        return 0;
    std::fill(envelope, envelope + 2 * static_cast<std::size_t>(width), EmptyColumn);
    if (index < 0 || index >= MatrixColumns)
        return 0;

    static constexpr double Gain[4] = {1, 4, 16, 64};
    const int32_t rangeCode = range[index];
    const double zg = zero[index] * (rangeCode >= 0 && rangeCode <= 3 ? Gain[rangeCode] : 1.0);
    const double k = ku[index];
    const double a = y0 + yScale * zeroCode[index] * 1.25 / k;
    const double b = yScale / k;
    // An uncalibrated channel (ku 0) or a scale without a value has no screen rows.
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0;

    // Samples before the first row or beyond the record are not read; columns stay on the picture.
    // The column is (s - first) x xStep with the fraction dropped: a product, not a running sum,
    // so that ten samples of step 0.1 fill exactly one column.
    const int64_t endSample = std::min<int64_t>(last, clampRows(n));
    const double lastColumn = width - 1;
    for (int64_t s = std::max<int64_t>(first, 1); s <= endSample; ++s) {
        const double v = a - b * (code(samples, static_cast<int32_t>(s - 1), index) * 1.25 - zg);
        const int32_t y = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        const double p = static_cast<double>(s - first) * xStep;
        const int32_t x = p >= lastColumn ? width - 1 : (p >= 0 ? static_cast<int32_t>(p) : 0);
        int32_t &maxRow = envelope[2 * static_cast<std::size_t>(x)];
        int32_t &minRow = envelope[2 * static_cast<std::size_t>(x) + 1];
        if (y > maxRow) {
            maxRow = y;
        } else if (y < minRow) {
            minRow = y;
            if (maxRow == EmptyColumn)
                maxRow = y;
        }
    }
    return 0;
}

VARNETRIX_API int32_t ControlClearance(int32_t n, const int16_t *samples, const int32_t *on, const int32_t *types,
                                       const float *ks, const float *ku, int32_t clearance, int32_t *low,
                                       int32_t *high, const int32_t *peak, int32_t minGap, int32_t maxGap)
{
    const int32_t rows = clampRows(n);
    int32_t result = 0;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] != 1)
            continue;
        if (types[c] == TypeRunout) {
            if (ku[c] == 0 || rows == 0) {
                // No calibration or no samples: no gap to judge.
                low[c] = 0;
                high[c] = 0;
            } else {
                int32_t hi = code(samples, 0, c);
                int32_t lo = hi;
                for (int32_t r = 1; r < rows; ++r) {
                    const int32_t x = code(samples, r, c);
                    hi = x > hi ? x : hi;
                    lo = x < lo ? x : lo;
                }
                const int32_t smallest = truncToInt(clearance - (hi - static_cast<double>(ks[c])) * 1.25 / ku[c]);
                const int32_t largest = truncToInt(clearance - (lo - static_cast<double>(ks[c])) * 1.25 / ku[c]);
                low[c] = smallest < minGap ? 1 : 0;
                high[c] = largest > maxGap ? 1 : 0;
            }
        }
        if (peak[c] >= OverloadPeak)
            result = 1;
    }
    return result;
}
