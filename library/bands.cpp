// Band values (peak-to-peak overall and in the bands up to 1 Hz, 1-30 Hz and 30-200 Hz) and the
// frequency-domain filters that rewrite the sample matrix in place.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace spectral;

namespace {

// Rows from which a walk over one channel is cut into stripes walked side by side.
constexpr int64_t kRowsWorthThreads = int64_t(1) << 16;

struct CodeRange {
    int16_t lo;
    int16_t hi;
};

// Smallest and largest code of channel ch over samples first..last (first <= last).
CodeRange codeRange(const int16_t *samples, int32_t ch, int64_t first, int64_t last)
{
    int16_t lo = samples[sampleIndex(first, ch)];
    int16_t hi = lo;
    for (int64_t s = first + 1; s <= last; ++s) {
        const int16_t c = samples[sampleIndex(s, ch)];
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    return {lo, hi};
}

// Largest minus smallest code of channel ch over samples first..last; a long stretch in stripes
// side by side (the extremes of the stripes are those of the whole).
int64_t sampleSwing(const int16_t *samples, int32_t ch, int64_t first, int64_t last)
{
    if (first > last)
        return 0;
    const int64_t count = last - first + 1;
    const int parts = count >= kRowsWorthThreads ? vnx::kernelThreads() : 1;
    std::vector<CodeRange> ranges(static_cast<std::size_t>(parts), CodeRange{0, 0});
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(count, parts, k);
        if (from < to)
            ranges[static_cast<std::size_t>(k)] = codeRange(samples, ch, first + from, first + to - 1);
    });
    CodeRange all = ranges[0];
    for (const CodeRange &r : ranges) {
        all.lo = std::min(all.lo, r.lo);
        all.hi = std::max(all.hi, r.hi);
    }
    return int64_t(all.hi) - all.lo;
}

// Largest minus smallest of x[first .. first + count - 1].
double valueSwing(const double *x, int64_t first, int64_t count)
{
    if (count <= 0)
        return 0.0;
    double lo = x[first];
    double hi = lo;
    for (int64_t i = first + 1; i < first + count; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    return std::fabs(hi - lo);
}

// Mean swing of `blocks` consecutive blocks of n div blocks elements.
double meanBlockSwing(const double *x, int64_t n, int64_t blocks)
{
    blocks = std::clamp<int64_t>(blocks, 1, n);
    const int64_t size = n / blocks;
    double sum = 0.0;
    for (int64_t b = 0; b < blocks; ++b)
        sum += valueSwing(x, b * size, size);
    return sum / static_cast<double>(blocks);
}

// Clears lines from..to (inclusive) of both arrays, within 0..n-1.
void clearLines(double *re, double *im, int64_t from, int64_t to, int64_t n)
{
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, n - 1);
    if (from > to)
        return;
    std::fill(re + from, re + to + 1, 0.0);
    std::fill(im + from, im + to + 1, 0.0);
}

// Channel c's samples into re, zeros into im.
void loadChannel(const int16_t *samples, int32_t c, int32_t n, double *re, double *im)
{
    for (int64_t i = 0; i < n; ++i) {
        re[i] = samples[sampleIndex(i + 1, c)];
        im[i] = 0.0;
    }
}

// Back from the one-sided spectrum: constant component halved, inverse transform, divided by h.
void storeChannel(int16_t *samples, int32_t c, int32_t n, double *re, double *im)
{
    const int32_t h = n / 2;
    re[0] = re[0] * 0.5;
    FFT(re, im, n, -1, n);
    for (int64_t i = 0; i < n; ++i)
        samples[sampleIndex(i + 1, c)] = truncToCode(re[i] / h);
}

} // namespace

VARNETRIX_API int32_t AccountVolumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                         int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *samples,
                                         int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                                         const double *saveRe, const double *saveIm, double step, int32_t lines,
                                         double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks)
{
    if (ch < 1 || ch > 32 || !ku || !types || !samples || !volMax || !volMean || !re || !im || !saveRe || !saveIm)
        return 0;
    const int32_t type = types[ch - 1];
    if ((type != 0 && type != 1) || n <= 0)
        return 0;

    const int32_t first = std::max<int32_t>(begin, 1);
    const int32_t last = std::min<int32_t>(end, n);
    const RevolutionRange range = SelectRevolutionRange(first, last, selBegin, selEnd, markCount, marks);
    const int64_t start = range.start;
    const int64_t stop = range.stop;
    const int64_t R = range.revolutions;
    const double k = kMilliVoltPerCode / ku[ch - 1];

    if (type == 0) {
        volMax[1] = truncToInt(static_cast<double>(sampleSwing(samples, ch, start, stop)) * k);
        return 0;
    }

    // Vibration channel: the raw swing and its mean per revolution.
    volMax[0] = truncToInt(static_cast<double>(sampleSwing(samples, ch, start, stop)) * k);
    // The revolutions' swings, many revolutions side by side (integer sums).
    const int64_t B = (stop - start + 1) / R;
    const int parts = stop - start + 1 >= kRowsWorthThreads ? std::min<int64_t>(vnx::kernelThreads(), R) : 1;
    std::vector<int64_t> sums(static_cast<std::size_t>(parts), 0);
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(R, parts, k);
        for (int64_t r = from; r < to; ++r) {
            const int64_t r0 = start + r * B;
            const int64_t r1 = std::min(r0 + B, stop);
            if (r0 <= r1) {
                const CodeRange c = codeRange(samples, ch, r0, r1);
                sums[static_cast<std::size_t>(k)] += int64_t(c.hi) - c.lo;
            }
        }
    });
    int64_t sum = 0;
    for (int64_t part : sums)
        sum += part;
    volMean[0] = truncToInt(static_cast<double>(sum) / static_cast<double>(R) * k);

    // Band scale and line limits.
    const int64_t v = std::max<int64_t>(stop - start + 1, 1);
    const int p = static_cast<int>(std::log(static_cast<double>(v)) / std::log(2.0)) + 1;
    int64_t D = int64_t(n) >> std::min(p, 62);
    if (D == 0)
        D = 1;
    const double g = k * 2.0 / n * static_cast<double>(D);
    const int64_t L1 = truncToInt(1.0 / step);
    const int64_t L30 = truncToInt(30.0 / step);
    const int64_t L200 = truncToInt(200.0 / step);

    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    auto restore = [&] {
        std::memcpy(re, saveRe, bytes);
        std::memcpy(im, saveIm, bytes);
    };

    // Band up to 1 Hz, with its mean over 2-second stretches at the nominal speed.
    restore();
    clearLines(re, im, L1 + 1, int64_t(lines) - 1, n);
    FFT(re, im, n, -1, blockSize);
    volMax[1] = truncToInt(valueSwing(re, 0, n) * g);
    if (rpm > 0.0) {
        const int64_t K = std::max<int64_t>(truncToInt(30.0 * static_cast<double>(R) / rpm), 1);
        volMean[1] = truncToInt(meanBlockSwing(re, n, K) * g);
    } else {
        // Without a rotation speed there are no stretches to average over.
        volMean[1] = 0;
    }

    // Band 1-30 Hz.
    restore();
    clearLines(re, im, 0, L1, n);
    clearLines(re, im, L30, int64_t(lines) - 1, n);
    FFT(re, im, n, -1, blockSize);
    volMax[2] = truncToInt(valueSwing(re, 0, n) * g);
    volMean[2] = truncToInt(meanBlockSwing(re, n, R) * g);

    // Band 30-200 Hz.
    restore();
    clearLines(re, im, 0, std::min<int64_t>(L30, int64_t(lines) - 1), n);
    if (L200 <= lines)
        clearLines(re, im, L200, int64_t(lines) - 1, n);
    FFT(re, im, n, -1, blockSize);
    volMax[3] = truncToInt(valueSwing(re, 0, n) * g);
    volMean[3] = truncToInt(meanBlockSwing(re, n, R) * g);

    // The shared work arrays hold the channel's spectrum again.
    restore();
    return 0;
}

VARNETRIX_API int32_t AccountFilter(const int32_t *on, const float *filters, double *re, double *im,
                                    int16_t *samples, int32_t n, int32_t rate, int32_t /*blockSize*/)
{
    // Every filtered channel is transformed over all n samples that are rewritten, whatever the
    // analysis block size; a count that is no power of two cannot be transformed whole and leaves
    // the samples as they are.
    if (!on || !filters || !re || !im || !samples || n < 2 || !isPowerOfTwo(n))
        return 0;
    const int64_t h = n / 2;
    const double df = static_cast<double>(rate) / n;
    auto inside = [h](int64_t line) { return line > 0 && line < h; };

    for (int32_t c = 1; c <= 32; ++c) {
        if (on[c - 1] != 1)
            continue;
        const float *f = filters + (c - 1) * 4;
        if (f[0] == -1.0f && f[1] == -1.0f && f[2] == -1.0f && f[3] == -1.0f)
            continue;

        loadChannel(samples, c, n, re, im);
        FFT(re, im, n, 1, n);
        clearLines(re, im, h, n - 1, n);

        if (f[3] != -1.0f) {
            // Single line: only the constant component and that line remain.
            const int64_t L = truncToInt(f[3] / df);
            if (inside(L)) {
                clearLines(re, im, 1, L - 1, n);
                clearLines(re, im, L + 1, h - 1, n);
            }
        } else {
            if (f[0] != -1.0f) {
                const int64_t L = truncToInt(f[0] / df + 1.0);
                if (inside(L))
                    clearLines(re, im, 1, L, n);
            }
            if (f[1] != -1.0f) {
                const int64_t L = truncToInt(f[1] / df);
                if (inside(L))
                    clearLines(re, im, L, h - 1, n);
            }
            if (f[2] != -1.0f) {
                const int64_t S = truncToInt(0.95 * f[2] / df);
                const int64_t E = truncToInt(1.05 * f[2] / df);
                if (inside(S) && inside(E))
                    clearLines(re, im, S, E - 1, n);
            }
        }
        storeChannel(samples, c, n, re, im);
    }
    return 0;
}

VARNETRIX_API int32_t FilterSensorBienie(const int32_t *on, const int32_t *types, int32_t n, double *re,
                                         double *im, int16_t *samples, int32_t rate)
{
    if (!on || !types || !re || !im || !samples || n < 2 || !isPowerOfTwo(n))
        return 0;
    const int64_t h = n / 2;
    const double df = static_cast<double>(rate) / n;
    // From the 20 Hz line up, and the whole upper half in any case; the constant component stays.
    const int64_t L = std::clamp<int64_t>(truncToInt(20.0 / df), 1, h);

    for (int32_t c = 1; c <= 32; ++c) {
        if (on[c - 1] != 1 || types[c - 1] != 0)
            continue;
        loadChannel(samples, c, n, re, im);
        FFT(re, im, n, 1, n);
        clearLines(re, im, L, n - 1, n);
        storeChannel(samples, c, n, re, im);
    }
    return 0;
}
