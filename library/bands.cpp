// Band values (peak-to-peak overall and in the bands up to 1 Hz, 1-30 Hz and 30-200 Hz) and the
// frequency-domain filters that rewrite the sample matrix in place.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/kernelmath.h"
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

    // The spectrum is that of the range stretched onto u points (the power of two at or above it, at
    // most half the program's matrix), transformed over the first blockSize of them. A line holds
    // half the amplitude times the points transformed, whatever the row count: that length, not the
    // row count, scales the bands back to codes.
    const int64_t v = std::max<int64_t>(stop - start + 1, 1);
    const int64_t u = spectrumPoints(v, kernelmath::MatrixRows);
    const int64_t forward = powerOfTwoBelow(std::min<int64_t>(u, blockSize));
    const double g = forward > 0 ? k * 2.0 / static_cast<double>(forward) : 0.0;
    const int64_t L1 = truncToInt(1.0 / step);
    const int64_t L30 = truncToInt(30.0 / step);
    const int64_t L200 = truncToInt(200.0 / step);

    // The inverse transforms run over the rows, or over the power of two above them when their count
    // is none (at most blockSize points either way); their points span the analysed range as the
    // forward transform's did, whatever their number, so each band's swing and its blocks per
    // revolution are taken over all of them.
    const int64_t points = powerOfTwoAbove(n);
    const int64_t inverse = powerOfTwoBelow(std::min<int64_t>(points, blockSize));

    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    auto restore = [&] {
        std::memcpy(re, saveRe, bytes);
        std::memcpy(im, saveIm, bytes);
        std::fill(re + n, re + points, 0.0);
        std::fill(im + n, im + points, 0.0);
    };
    // One band: the lines kept, back to the time domain, its largest swing and its mean swing over
    // `blocks` consecutive blocks of the points.
    auto band = [&](auto clear, int64_t blocks, int32_t &largest, int32_t &mean) {
        restore();
        clear();
        FFT(re, im, static_cast<int32_t>(points), -1, blockSize);
        if (inverse < 1) {
            largest = 0;
            mean = 0;
            return;
        }
        largest = truncToInt(valueSwing(re, 0, inverse) * g);
        mean = blocks > 0 ? truncToInt(meanBlockSwing(re, inverse, blocks) * g) : 0;
    };

    // Band up to 1 Hz, with its mean over 2-second stretches at the nominal speed (without a rotation
    // speed there are no stretches to average over).
    const int64_t K = rpm > 0.0 ? std::max<int64_t>(truncToInt(30.0 * static_cast<double>(R) / rpm), 1) : 0;
    band([&] { clearLines(re, im, L1 + 1, int64_t(lines) - 1, points); }, K, volMax[1], volMean[1]);

    // Band 1-30 Hz.
    band(
        [&] {
            clearLines(re, im, 0, L1, points);
            clearLines(re, im, L30, int64_t(lines) - 1, points);
        },
        R, volMax[2], volMean[2]);

    // Band 30-200 Hz.
    band(
        [&] {
            clearLines(re, im, 0, std::min<int64_t>(L30, int64_t(lines) - 1), points);
            if (L200 <= lines)
                clearLines(re, im, L200, int64_t(lines) - 1, points);
        },
        R, volMax[3], volMean[3]);

    // The shared work arrays hold the channel's spectrum again.
    restore();
    return 0;
}

namespace {

// Why a filter left the samples as they were (the filters' results).
constexpr int32_t kFiltered = 0;
constexpr int32_t kFewerThanTwoRows = 1;
constexpr int32_t kRateBelowOneHertz = 2;
constexpr int32_t kNoMemory = 3;
constexpr int32_t kNoArrays = 4;

// One channel at a time through its spectrum and back: the power-of-two FFT where the row count is
// one, otherwise the transform of exactly that many points. The spectrum's lines are k x rate / n
// Hz either way; lines 0 .. positive() - 1 are the constant component and the positive
// frequencies below half the rate.
class ChannelSpectrum {
public:
    ChannelSpectrum(int32_t n, double *re, double *im) : n_(n), re_(re), im_(im) {}
    // False when a row count that is no power of two finds no memory for its transform.
    bool prepare() { return isPowerOfTwo(n_) || any_.prepare(n_); }
    int64_t positive() const { return (int64_t(n_) + 1) / 2; }
    // Channel c's samples into its spectrum, of which only the constant component and the positive
    // frequencies are kept.
    void load(const int16_t *samples, int32_t c)
    {
        loadChannel(samples, c, n_, re_, im_);
        transform(1);
        clearLines(re_, im_, positive(), n_ - 1, n_);
    }
    // Back from the one-sided spectrum: the constant component halved, the inverse transform, its
    // real part over half the row count.
    void store(int16_t *samples, int32_t c)
    {
        re_[0] = re_[0] * 0.5;
        transform(-1);
        const double half = n_ / 2.0;
        for (int64_t i = 0; i < n_; ++i)
            samples[sampleIndex(i + 1, c)] = truncToCode(re_[i] / half);
    }

private:
    void transform(int sign)
    {
        if (isPowerOfTwo(n_))
            FFT(re_, im_, n_, sign, n_);
        else
            any_.run(re_, im_, sign);
    }
    int32_t n_;
    double *re_;
    double *im_;
    AnyLengthTransform any_;
};

// Whether channel c (from 1) has a filter value set (-1 is off).
bool filterSet(const float *filters, int32_t c)
{
    const float *f = filters + (c - 1) * 4;
    return f[0] != -1.0f || f[1] != -1.0f || f[2] != -1.0f || f[3] != -1.0f;
}

// Filters every channel c (from 1) that selected(c) names: its spectrum, clear(c, df, h) on the
// lines (one line is df Hz; lines 0 .. h - 1 are the constant component and the positive
// frequencies below half the rate), and back into the samples. kFiltered also when no channel is
// named. Channels that are to be filtered but cannot be leave every sample as it was, and the
// result says why: fewer than two rows, a rate below 1 Hz (no line has a frequency then), or no
// memory for the transform.
template <class Selected, class Clear>
int32_t filterChannels(int32_t n, int32_t rate, double *re, double *im, int16_t *samples, const Selected &selected,
                       const Clear &clear)
{
    bool any = false;
    for (int32_t c = 1; c <= 32 && !any; ++c)
        any = selected(c);
    if (!any)
        return kFiltered;
    if (n < 2)
        return kFewerThanTwoRows;
    if (rate < 1)
        return kRateBelowOneHertz;
    ChannelSpectrum spectrum(n, re, im);
    if (!spectrum.prepare())
        return kNoMemory;

    const double df = static_cast<double>(rate) / n;
    for (int32_t c = 1; c <= 32; ++c) {
        if (!selected(c))
            continue;
        spectrum.load(samples, c);
        clear(c, df, spectrum.positive());
        spectrum.store(samples, c);
    }
    return kFiltered;
}

} // namespace

VARNETRIX_API int32_t AccountFilter(const int32_t *on, const float *filters, double *re, double *im,
                                    int16_t *samples, int32_t n, int32_t rate, int32_t /*blockSize*/)
{
    // Every filtered channel is transformed over all n samples that are rewritten, whatever the
    // analysis block size.
    if (!on || !filters || !re || !im || !samples)
        return kNoArrays;
    auto selected = [&](int32_t c) { return on[c - 1] == 1 && filterSet(filters, c); };
    return filterChannels(n, rate, re, im, samples, selected, [&](int32_t c, double df, int64_t h) {
        const float *f = filters + (c - 1) * 4;
        auto inside = [h](int64_t line) { return line > 0 && line < h; };
        if (f[3] != -1.0f) {
            // Single line: only the constant component and the line nearest the frequency remain.
            const int64_t L = truncToInt(std::floor(f[3] / df + 0.5));
            if (inside(L)) {
                clearLines(re, im, 1, L - 1, n);
                clearLines(re, im, L + 1, h - 1, n);
            }
            return;
        }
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
    });
}

VARNETRIX_API int32_t FilterSensorBienie(const int32_t *on, const int32_t *types, int32_t n, double *re,
                                         double *im, int16_t *samples, int32_t rate)
{
    if (!on || !types || !re || !im || !samples)
        return kNoArrays;
    auto runout = [&](int32_t c) { return on[c - 1] == 1 && types[c - 1] == 0; };
    return filterChannels(n, rate, re, im, samples, runout, [&](int32_t, double df, int64_t h) {
        // From the 20 Hz line up; the constant component stays. At rates up to 40 Hz every line lies
        // below 20 Hz and the channel passes whole.
        clearLines(re, im, std::clamp<int64_t>(truncToInt(20.0 / df), 1, h), n - 1, n);
    });
}
