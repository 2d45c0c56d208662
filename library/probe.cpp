// Spectral peaks with phase: the first harmonic and up to seven probe frequencies of one channel,
// found in the amplitude spectrum that the spectrum kernel left.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

using namespace spectral;

namespace {

struct Peak {
    int32_t amplitude; // whole units of the spectrum
    int64_t line;      // the line the amplitude belongs to (amp[line - 1])
};

// Where a frequency is searched for: x = frequency / step lines up, the half-width w lines either
// side. The candidates are the lines from w below the line under x (its whole part) to w above the
// nearest line to x, so that the nearest line is never missed, even where x lies just under a whole
// number and w is small; w is at least one line. Nothing to search (centre 0) for a frequency
// nearer line 0 than line 1.
struct Search {
    int64_t first;  // lowest candidate line
    int64_t last;   // highest candidate line
    int64_t centre; // the nearest line
};

Search searchLines(double frequency, double step, int64_t halfWidth)
{
    const double x = frequency / step;
    const int64_t below = truncToInt(x);
    const int64_t nearest = truncToInt(x + 0.5);
    const int64_t w = std::max<int64_t>(halfWidth, 1);
    return {below - w, nearest + w, nearest};
}

// Candidates amp[max(0, first - 1)] .. amp[min(last, lines) - 1] (amp[i] holds line i + 1), in
// ascending order. Each is compared with the whole part of the best so far, so a later value just
// above that whole part takes over.
Peak searchPeak(const double *amp, const Search &search, int32_t lines)
{
    const int64_t from = std::max<int64_t>(0, search.first - 1);
    const int64_t to = std::min<int64_t>(search.last, lines);
    int32_t best = 0;
    int64_t index = search.centre;
    for (int64_t i = from; i < to; ++i) {
        if (amp[i] > best) {
            best = truncToInt(amp[i]);
            index = i;
        }
    }
    return {best, index + 1};
}

// The negative of the complex angle of x + iy in whole degrees 0..359; 0 for a zero magnitude.
int32_t negativeAngle(double x, double y)
{
    const double magnitude = std::sqrt(x * x + y * y);
    if (!(magnitude > 0.0))
        return 0;
    const double c = x / magnitude;
    // arccos as arctan(-c / sqrt(1 - c^2)) + 2 arctan(1); at c = +-1 that is 0 or pi.
    const double d = std::sqrt(1.0 - c * c);
    const double arc = d > 0.0 ? std::atan(-c / d) + 2.0 * std::atan(1.0) : (c > 0.0 ? 0.0 : 4.0 * std::atan(1.0));
    int32_t a = truncToInt(arc * 180.0 / kPi);
    if (y >= 0.0)
        a = 360 - a;
    if (a == 360)
        a = 0;
    return a;
}

// The phase of a line: the negative of its complex angle. A line past the saved ones has no complex
// value, and a line of zero magnitude no angle: both read 0.
int32_t linePhase(const double *saveRe, const double *saveIm, int64_t line, int32_t lines)
{
    if (line < 0 || line >= lines)
        return 0;
    return negativeAngle(saveRe[line], saveIm[line]);
}

// A least-squares fit of c + a cos(2 pi f t) + b sin(2 pi f t) to values at equally spaced times t;
// `explained` is the part of the values' energy about their mean that the wave takes (what the fit
// makes largest over frequency), and `ok` is false where the wave cannot be told from the constant.
struct SineFit {
    double a = 0.0, b = 0.0, explained = 0.0;
    bool ok = false;
};

// The sums a fit of a wave at angular speed omega takes, over the points from .. to - 1 at times
// t0 + i x dt, of values value(i). The wave is carried on by rotation, its exact value taken again
// at the first point and every 512th, so that the rounding of the rotation does not add up over a
// long range and a range cut at multiples of 512 points sums as the whole does. A whole stretch of
// 512 points goes as four runs of 128 side by side, each from its own exact value, so that the four
// rotations do not wait on one another.
struct SineSums {
    double sx = 0.0, sc = 0.0, ss = 0.0, scc = 0.0, sss = 0.0, scs = 0.0, sxc = 0.0, sxs = 0.0;
    void add(const SineSums &o)
    {
        sx += o.sx, sc += o.sc, ss += o.ss, scc += o.scc, sss += o.sss, scs += o.scs, sxc += o.sxc, sxs += o.sxs;
    }
};

constexpr int64_t kExactEvery = 512;
constexpr int64_t kRunsSideBySide = 4;
constexpr int64_t kRunPoints = kExactEvery / kRunsSideBySide;

typedef double Four __attribute__((vector_size(kRunsSideBySide * sizeof(double))));

double laneSum(Four v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

template <class Value>
SineSums sineSums(int64_t from, int64_t to, double t0, double dt, double omega, const Value &value)
{
    SineSums m;
    const double cr = std::cos(omega * dt), sr = std::sin(omega * dt);
    auto exactAt = [&](int64_t i, double &c, double &s) {
        const double angle = omega * (t0 + static_cast<double>(i) * dt);
        c = std::cos(angle);
        s = std::sin(angle);
    };
    // Points one by one, from the exact value at the first.
    auto alone = [&](int64_t a, int64_t b) {
        double c = 0.0, s = 0.0;
        exactAt(a, c, s);
        for (int64_t i = a; i < b; ++i) {
            const double x = value(i);
            m.sx += x;
            m.sc += c;
            m.ss += s;
            m.scc += c * c;
            m.sss += s * s;
            m.scs += c * s;
            m.sxc += x * c;
            m.sxs += x * s;
            const double next = c * cr - s * sr;
            s = s * cr + c * sr;
            c = next;
        }
    };
    const Four none = {0.0, 0.0, 0.0, 0.0};
    Four sx = none, sc = none, ss = none, scc = none, sss = none, scs = none, sxc = none, sxs = none;
    const Four fcr = none + cr, fsr = none + sr;
    int64_t i = from;
    while (i < to) {
        const int64_t end = std::min(to, (i / kExactEvery + 1) * kExactEvery);
        if (i % kExactEvery != 0 || end - i < kExactEvery) {
            alone(i, end);
            i = end;
            continue;
        }
        double c0[kRunsSideBySide], s0[kRunsSideBySide];
        for (int64_t k = 0; k < kRunsSideBySide; ++k)
            exactAt(i + k * kRunPoints, c0[k], s0[k]);
        Four c = {c0[0], c0[1], c0[2], c0[3]}, s = {s0[0], s0[1], s0[2], s0[3]};
        for (int64_t j = 0; j < kRunPoints; ++j) {
            const Four x = {value(i + j), value(i + kRunPoints + j), value(i + 2 * kRunPoints + j),
                            value(i + 3 * kRunPoints + j)};
            sx += x;
            sc += c;
            ss += s;
            scc += c * c;
            sss += s * s;
            scs += c * s;
            sxc += x * c;
            sxs += x * s;
            const Four next = c * fcr - s * fsr;
            s = s * fcr + c * fsr;
            c = next;
        }
        i = end;
    }
    m.sx += laneSum(sx);
    m.sc += laneSum(sc);
    m.ss += laneSum(ss);
    m.scc += laneSum(scc);
    m.sss += laneSum(sss);
    m.scs += laneSum(scs);
    m.sxc += laneSum(sxc);
    m.sxs += laneSum(sxs);
    return m;
}

// The fit from the sums over `count` points.
SineFit solveSine(const SineSums &m, int64_t count)
{
    SineFit fit;
    // The constant taken out first: the wave's two terms about their means.
    const double n = static_cast<double>(count);
    const double mc = m.sc / n, ms = m.ss / n, mx = m.sx / n;
    const double pcc = m.scc - n * mc * mc, pss = m.sss - n * ms * ms, pcs = m.scs - n * mc * ms;
    const double pxc = m.sxc - n * mx * mc, pxs = m.sxs - n * mx * ms;
    const double det = pcc * pss - pcs * pcs;
    if (!(det > 1e-9 * pcc * pss) || !std::isfinite(det))
        return fit;
    fit.a = (pxc * pss - pxs * pcs) / det;
    fit.b = (pxs * pcc - pxc * pcs) / det;
    fit.explained = fit.a * pxc + fit.b * pxs;
    fit.ok = true;
    return fit;
}

// Points worth spreading a walk over the rows over the library's threads.
constexpr int64_t kRowsWorthThreads = int64_t(1) << 16;

// The fit at `cycles` cycles per unit of time over `count` points at times t0 + i x dt, of values
// value(i); a long range is summed in runs of whole 512-point stretches side by side.
template <class Value>
SineFit fitSine(int64_t count, double t0, double dt, double cycles, const Value &value)
{
    if (count < 3)
        return SineFit{};
    const double omega = 2.0 * kPi * cycles;
    const int parts = vnx::partsFor(count, kRowsWorthThreads);
    if (parts <= 1)
        return solveSine(sineSums(0, count, t0, dt, omega, value), count);
    std::array<SineSums, vnx::kMaxThreads> partSums{};
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(count, parts, k, kExactEvery);
        if (from < to)
            partSums[static_cast<std::size_t>(k)] = sineSums(from, to, t0, dt, omega, value);
    });
    SineSums all;
    for (int k = 0; k < parts; ++k)
        all.add(partSums[static_cast<std::size_t>(k)]);
    return solveSine(all, count);
}

// The frequency of the first harmonic is looked for over means of blocks of rows: blocks short
// against the highest frequency searched (at least kMeansPerWave of them to its wave), and no more
// than kSearchPoints means, nor fewer than kFewestPoints where the range has them. A block's mean
// weakens waves near the first harmonic alike (by under 1 %), so that the frequency where the fit
// is largest stays where it was, and a wave folding onto it from above is at a zero of the block's
// response. The fit itself takes every row.
constexpr int64_t kSearchPoints = 65536;
constexpr int64_t kFewestPoints = 64;
constexpr double kMeansPerWave = 16.0;

// The part of the energy of `points` (block means of `block` rows, `rate` rows a second) that the
// fit at f Hz takes; -1 where there is no fit.
double explainedAt(const std::vector<double> &points, int64_t block, double rate, double f)
{
    const double t0 = (static_cast<double>(block) - 1.0) / 2.0 / rate;
    const double dt = static_cast<double>(block) / rate;
    const SineFit fit = fitSine(static_cast<int64_t>(points.size()), t0, dt, f,
                                [&](int64_t i) { return points[static_cast<std::size_t>(i)]; });
    return fit.ok ? fit.explained : -1.0;
}

// The frequency in Hz between lo and hi where the fit to `points` takes the most: the best of a
// grid a quarter of `spacing` apart (at most 33 points), then narrowed about it by golden sections
// to a 500th of `spacing`.
double bestFrequency(const std::vector<double> &points, int64_t block, double rate, double lo, double hi,
                     double spacing)
{
    auto explained = [&](double f) { return explainedAt(points, block, rate, f); };
    const int grid = static_cast<int>(std::clamp(std::ceil((hi - lo) / (0.25 * spacing)), 2.0, 32.0));
    const double pitch = (hi - lo) / grid;
    int best = 0;
    double bestValue = -1.0;
    for (int g = 0; g <= grid; ++g) {
        const double value = explained(lo + g * pitch);
        if (value > bestValue) {
            bestValue = value;
            best = g;
        }
    }
    double a = lo + std::max(best - 1, 0) * pitch;
    double b = lo + std::min(best + 1, grid) * pitch;
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = b - golden * (b - a), x2 = a + golden * (b - a);
    double e1 = explained(x1), e2 = explained(x2);
    while (b - a > spacing / 500.0) {
        if (e1 < e2) {
            a = x1;
            x1 = x2;
            e1 = e2;
            x2 = a + golden * (b - a);
            e2 = explained(x2);
        } else {
            b = x2;
            x2 = x1;
            e2 = e1;
            x1 = b - golden * (b - a);
            e1 = explained(x1);
        }
    }
    const double f = (a + b) / 2.0;
    return explained(f) >= bestValue ? f : lo + best * pitch;
}

constexpr int32_t kNoMemory = 3;

// The first harmonic of the v codes `rows` (one channel's over the analysed range, side by side) by
// a fit, as AccountFirstHarmonic states.
int32_t fitFirstHarmonic(const int16_t *rows, int64_t v, double rate, double ku, double f1, double peak,
                         double lineStep, int32_t *ampl, int32_t *phase)
{
    auto code = [&](int64_t i) { return static_cast<double>(rows[i]); };
    // Within three quarters of a line of the peak's line, above half a wave over the range and
    // below half the rate.
    const double spacing = rate / static_cast<double>(v); // one wave over the range
    const double lo = std::max(peak - 0.75 * lineStep, 0.5 * spacing);
    const double hi = std::min(peak + 0.75 * lineStep, 0.45 * rate);
    if (!(hi > lo))
        return 0;
    const double shortBlock = std::floor(rate / (kMeansPerWave * hi));
    const int64_t block = std::max((v + kSearchPoints - 1) / kSearchPoints,
                                   std::min(std::max<int64_t>(1, v / kFewestPoints),
                                            std::max<int64_t>(1, static_cast<int64_t>(std::min(shortBlock, 1e9)))));
    std::vector<double> points;
    try {
        points.resize(static_cast<std::size_t>(v / block));
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    }
    // The block means, about the range's mean, which the whole walk gives too; a long range in
    // runs of blocks side by side.
    const auto count = static_cast<int64_t>(points.size());
    const int parts = vnx::partsFor(count * block, kRowsWorthThreads);
    std::array<double, vnx::kMaxThreads> partTotals{};
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(count, parts, k);
        double partTotal = 0.0;
        for (int64_t i = from; i < to; ++i) {
            double sum = 0.0;
            for (int64_t r = i * block; r < (i + 1) * block; ++r)
                sum += code(r);
            points[static_cast<std::size_t>(i)] = sum / static_cast<double>(block);
            partTotal += sum;
        }
        partTotals[static_cast<std::size_t>(k)] = partTotal;
    });
    double total = 0.0;
    for (int k = 0; k < parts; ++k)
        total += partTotals[static_cast<std::size_t>(k)];
    for (int64_t r = count * block; r < v; ++r)
        total += code(r);
    const double mean = total / static_cast<double>(v);
    for (double &p : points)
        p -= mean;

    // The first harmonic's own frequency, unless the wave lies elsewhere: where the fit there takes
    // less than 98 % of what it takes at its best (its amplitude some 1 % less), the unit turns at
    // another speed than the one set. Waves beside the first harmonic move the best frequency a
    // little even where the first harmonic lies exactly at its own, and that would turn its phase.
    const double best = bestFrequency(points, block, rate, lo, hi, spacing);
    const double atF1 = f1 >= 0.5 * spacing ? explainedAt(points, block, rate, f1) : -1.0;
    const double f = atF1 >= 0.98 * explainedAt(points, block, rate, best) ? f1 : best;
    const SineFit fit = fitSine(v, 0.0, 1.0 / rate, f, [&](int64_t i) { return code(i) - mean; });
    if (!fit.ok)
        return 0;
    // Peak-to-peak in the channel's units, as the spectrum's lines; the phase that of the line the
    // wave would make, (a, -b), from the range's first row.
    const int32_t amplitude = truncToInt(2.0 * kMilliVoltPerCode * std::hypot(fit.a, fit.b) / ku);
    ampl[0] = amplitude;
    phase[0] = amplitude > 1 ? negativeAngle(fit.a, -fit.b) : 0;
    return 0;
}

// Channel ch's codes over rows start..stop (from 1) into out, side by side; a long range in stripes
// side by side (each row of the matrix holds every channel, so this is a walk over all of them).
void copyRows(const int16_t *samples, int32_t ch, int64_t start, int64_t stop, int16_t *out)
{
    const int64_t v = stop - start + 1;
    const int parts = vnx::partsFor(v, kRowsWorthThreads);
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(v, parts, k);
        for (int64_t i = from; i < to; ++i)
            out[i] = samples[sampleIndex(start + i, ch)];
    });
}

// The range whose rows the first harmonic is fitted over, none where it is bounded by marks or holds
// 16 rows or fewer.
std::optional<RevolutionRange> fittedRange(int32_t n, int32_t capacity, int32_t begin, int32_t end, int32_t selBegin,
                                           int32_t selEnd, int32_t markCount, const int32_t *marks)
{
    const int64_t rows = std::clamp<int64_t>(n, 0, capacity);
    const RevolutionRange range = analysedRange(selBegin, selEnd, begin, end, rows, markCount, marks);
    if (range.byMarks || int64_t(range.stop) - range.start + 1 <= 16)
        return std::nullopt;
    return range;
}

// The channel's ku and the frequency of the line about which the first harmonic is looked for, as
// AccountFirstHarmonic states; none where it is not fitted.
struct HarmonicSearch {
    double ku;
    double peak;
};

std::optional<HarmonicSearch> harmonicSearch(int32_t ch, const float *ku, const int32_t *types, int32_t rate,
                                             double f1, double step, int32_t lines, const double *amp)
{
    if (ch < 1 || ch > 32 || !ku || !types || !amp || rate <= 0 || lines <= 0 || !(step > 0.0) ||
        !std::isfinite(step) || !(f1 > 0.0) || !std::isfinite(f1))
        return std::nullopt;
    const double k = ku[ch - 1];
    if (types[ch - 1] > 1 || !(k != 0.0) || !std::isfinite(k))
        return std::nullopt;
    // The first harmonic's line: the largest among the lines AccountProbe searches (the nearest one
    // where none is above 0).
    const Search first = searchLines(f1, step, truncToInt(0.5 * f1 / step));
    if (first.centre <= 0)
        return std::nullopt;
    int64_t line = first.centre;
    double largest = 0.0;
    for (int64_t i = std::max<int64_t>(0, first.first - 1); i < std::min<int64_t>(first.last, lines); ++i)
        if (amp[i] > largest) {
            largest = amp[i];
            line = i + 1;
        }
    return HarmonicSearch{k, static_cast<double>(line) * step};
}

} // namespace

VARNETRIX_API int32_t AccountFirstHarmonic(int32_t ch, const float *ku, const int32_t *types, const int16_t *samples,
                                           int32_t n, int32_t capacity, int32_t begin, int32_t end, int32_t selBegin,
                                           int32_t selEnd, int32_t markCount, const int32_t *marks, int32_t rate,
                                           double f1, double step, int32_t lines, const double *amp, int32_t *ampl,
                                           int32_t *phase)
{
    if (!samples || !ampl || !phase || capacity <= 0)
        return 0;
    const std::optional<HarmonicSearch> search = harmonicSearch(ch, ku, types, rate, f1, step, lines, amp);
    if (!search)
        return 0;
    const std::optional<RevolutionRange> range = fittedRange(n, capacity, begin, end, selBegin, selEnd, markCount, marks);
    if (!range)
        return 0;
    std::vector<int16_t> rows;
    try {
        rows.resize(static_cast<std::size_t>(int64_t(range->stop) - range->start + 1));
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    }
    copyRows(samples, ch, range->start, range->stop, rows.data());
    return fitFirstHarmonic(rows.data(), static_cast<int64_t>(rows.size()), static_cast<double>(rate), search->ku,
                            f1, search->peak, step, ampl, phase);
}

VARNETRIX_API int32_t CopyFirstHarmonicRows(int32_t ch, const int16_t *samples, int32_t n, int32_t capacity,
                                            int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                                            int32_t markCount, const int32_t *marks, int16_t *out, int32_t room,
                                            int32_t *count)
{
    if (!count)
        return 0;
    *count = 0;
    if (ch < 1 || ch > 32 || !samples || !out || capacity <= 0)
        return 0;
    const std::optional<RevolutionRange> range = fittedRange(n, capacity, begin, end, selBegin, selEnd, markCount, marks);
    if (!range || int64_t(range->stop) - range->start + 1 > room)
        return 0;
    copyRows(samples, ch, range->start, range->stop, out);
    *count = range->stop - range->start + 1;
    return 0;
}

VARNETRIX_API int32_t AccountFirstHarmonicRows(int32_t ch, const float *ku, const int32_t *types, const int16_t *rows,
                                               int32_t count, int32_t rate, double f1, double step, int32_t lines,
                                               const double *amp, int32_t *ampl, int32_t *phase)
{
    if (!rows || count <= 16 || !ampl || !phase)
        return 0;
    const std::optional<HarmonicSearch> search = harmonicSearch(ch, ku, types, rate, f1, step, lines, amp);
    if (!search)
        return 0;
    return fitFirstHarmonic(rows, count, static_cast<double>(rate), search->ku, f1, search->peak, step, ampl, phase);
}

VARNETRIX_API int32_t AccountProbe(int32_t ch, int32_t lines, int32_t *ampl, int32_t *phase, const float *probeFreq,
                                   float *found, const int32_t *types, double f1, double step, const double *amp,
                                   const double *saveRe, const double *saveIm)
{
    if (!ampl || !phase)
        return 0;
    std::fill(ampl, ampl + 8, 0);
    std::fill(phase, phase + 8, 0);
    if (ch < 1 || ch > 32 || !probeFreq || !found || !types)
        return 0;
    const float *nominal = probeFreq + (ch - 1) * 7;
    float *where = found + (ch - 1) * 7;
    std::copy(nominal, nominal + 7, where);

    const int64_t w = truncToInt(0.5 * f1 / step);
    if (types[ch - 1] > 1 || !amp || !saveRe || !saveIm)
        return 0;

    const Search first = searchLines(f1, step, w);
    if (first.centre > 0) {
        const Peak peak = searchPeak(amp, first, lines);
        ampl[0] = peak.amplitude;
        if (peak.amplitude > 1)
            phase[0] = linePhase(saveRe, saveIm, peak.line, lines);
    }
    for (int k = 1; k <= 7; ++k) {
        const float f = nominal[k - 1];
        if (f == -1.0f)
            continue;
        const Search search = searchLines(f, step, w);
        if (search.centre <= 0)
            continue;
        const Peak peak = searchPeak(amp, search, lines);
        ampl[k] = peak.amplitude;
        if (peak.amplitude > 1) {
            where[k - 1] = static_cast<float>(static_cast<double>(peak.line) * step);
            phase[k] = linePhase(saveRe, saveIm, peak.line, lines);
        }
    }
    return 0;
}
