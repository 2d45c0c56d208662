// Band values (peak-to-peak overall and in the bands up to 1 Hz, 1-30 Hz and 30-200 Hz) and the
// frequency-domain filters that rewrite the sample matrix in place.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <numbers>
#include <utility>
#include <vector>

using namespace spectral;

namespace {

// Rows from which a walk over one channel is cut into stripes walked side by side.
constexpr int64_t kRowsWorthThreads = int64_t(1) << 16;

// AccountVolumeField's results when there was no memory (or no worker) for the bands' transform,
// the swings of the samples written, and when there was none for anything, nothing written.
constexpr int32_t kBandsWithoutMemory = 3;
constexpr int32_t kNothingComputed = 4;

// The most points the FFT's 32-bit length holds as a power of two.
constexpr int64_t kMostPoints = int64_t(1) << 30;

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
    const int parts = std::min(vnx::partsFor(count, kRowsWorthThreads), vnx::kMaxThreads);
    std::array<CodeRange, vnx::kMaxThreads> ranges;
    ranges.fill(CodeRange{0, 0});
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(count, parts, k);
        if (from < to)
            ranges[static_cast<std::size_t>(k)] = codeRange(samples, ch, first + from, first + to - 1);
    });
    CodeRange all = ranges[0];
    for (int k = 1; k < parts; ++k) {
        all.lo = std::min(all.lo, ranges[static_cast<std::size_t>(k)].lo);
        all.hi = std::max(all.hi, ranges[static_cast<std::size_t>(k)].hi);
    }
    return int64_t(all.hi) - all.lo;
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

// Work over [0, count) rows or lines, in parts side by side when count is large.
template <class Work>
void inParts(int64_t count, const Work &work)
{
    vnx::inParts(count, kRowsWorthThreads, work);
}

// Lines lo..hi of a band (none when lo > hi).
struct Lines {
    int64_t lo, hi;
};

// A wave a cos(theta r) + b sin(theta r) over the range's rows r = 0 .. v-1 (theta in radians a
// row), and the band it lies in: 1 up to 1 Hz, 2 1-30 Hz, 3 30-200 Hz, 0 none of them.
struct Wave {
    double theta = 0.0, a = 0.0, b = 0.0;
    int band = 0;
};

// Ranges of fewer rows are too short to fit waves to.
constexpr int64_t kFewestRowsForWaves = 64;
// The most waves fitted, and the peaks tried for them.
constexpr std::size_t kMostWaves = 8;
constexpr int kMostPeaksTried = 16;
// A wave lying within this share of a band edge's frequency is left to its lines.
constexpr double kEdgeShare = 0.02;

// The signals of the bands of the analysed range, each band kept whole in its lines of a cosine
// transform. The range's v rows are carried on to P rows, P the power of two at or above v, by their
// own mirror image (row v + i repeats row v - 1 - i), and the cosine transform of those P rows is
// the discrete Fourier transform of them followed by their mirror image (rows 0 .. P-1, then
// P-1 .. 0): a sequence of 2P points that repeats without a jump. Line j lies at j x rate / (2P) Hz.
// It is made over P points: the rows reordered (the even rows ascending, then the odd rows
// descending), one complex FFT of them and a turn of each line by e^(-i pi j / 2P); back the same
// way, with two bands in one inverse transform, one in its real part, the other in its imaginary
// part (both signals being real). The transforms run in the work arrays re and im over P points;
// only lines 0 .. top are kept, with their turns, in a buffer of their own.
//
// The mirror image still bends every wave whose slope does not vanish at an end of the range, and
// the bend reaches every line: a band of the transform holds, besides the waves that lie in it, a
// ringing of the waves about it that the band of a long record would not hold. So the strong waves
// are fitted to the lines first (findWaves), taken out of the rows before the transform, and each
// is added back whole, row by row, to the band its frequency lies in (signals): only what is left
// of the range rings at its ends. What is left rings less still where the range is carried on by
// prediction rather than by its mirror image (carryStretch): the same class then transforms the
// rows it is given, the range lying among them from a row of its own (offset).
class CosineBands {
public:
    CosineBands(double *re, double *im, int64_t v) : re_(re), im_(im), v_(v), p_(powerOfTwoAbove(v)) {}
    // The range's v rows lying from row `offset` of `points` rows (a power of two) that transformRows
    // is given: the range carried on beyond both its ends by other rows than its mirror image.
    CosineBands(double *re, double *im, int64_t v, int64_t points, int64_t offset)
        : re_(re), im_(im), v_(v), p_(points), o_(offset)
    {
    }

    // Points of the transform.
    int64_t points() const { return p_; }

    // The buffer for lines 0..top (top < points()); false when the memory cannot be had.
    bool prepare(int64_t top)
    {
        top_ = top;
        if (p_ > kMostPoints)
            return false;
        const std::size_t count = static_cast<std::size_t>(top + 1);
        table_.reset(new (std::nothrow) double[3 * count]);
        if (!table_)
            return false;
        lines_ = table_.get();
        turnRe_ = lines_ + count;
        turnIm_ = turnRe_ + count;
        const double angle = std::numbers::pi / (2.0 * static_cast<double>(p_));
        inParts(top + 1, [&](int64_t from, int64_t to) {
            for (int64_t j = from; j < to; ++j) {
                turnRe_[j] = std::cos(angle * static_cast<double>(j));
                turnIm_[j] = std::sin(angle * static_cast<double>(j));
            }
        });
        return true;
    }

    // Lines 0..top of channel ch over samples start .. start + v - 1, less the waves taken whole,
    // carried on to P rows, each over P, so that the inverse transform gives the band back in codes.
    void transform(const int16_t *samples, int32_t ch, int64_t start)
    {
        inParts(p_, [&](int64_t from, int64_t to) {
            for (int64_t row = from; row < to; ++row) {
                // Rows past the range repeat it backwards from its last row, down to row 2v - P > 0.
                const int64_t source = row < v_ ? row : 2 * v_ - 1 - row;
                re_[position(row)] = samples[sampleIndex(start + source, ch)];
                im_[row] = 0.0;
            }
        });
        addWaves(re_, -1, nullptr, -1, -1.0, true);
        FFT(re_, im_, static_cast<int32_t>(p_), 1, static_cast<int32_t>(p_));
        const double scale = 1.0 / static_cast<double>(p_);
        inParts(top_ + 1, [&](int64_t from, int64_t to) {
            for (int64_t j = from; j < to; ++j)
                lines_[j] = (re_[j] * turnRe_[j] + im_[j] * turnIm_[j]) * scale;
        });
    }

    // Lines 0..top of the points() rows `rows` (the range from row `offset` on and what carries it
    // on), each over the points, less nothing: the waves taken whole are already out of them.
    void transformRows(const double *rows)
    {
        inParts(p_, [&](int64_t from, int64_t to) {
            for (int64_t row = from; row < to; ++row) {
                re_[position(row)] = rows[row];
                im_[row] = 0.0;
            }
        });
        FFT(re_, im_, static_cast<int32_t>(p_), 1, static_cast<int32_t>(p_));
        const double scale = 1.0 / static_cast<double>(p_);
        inParts(top_ + 1, [&](int64_t from, int64_t to) {
            for (int64_t j = from; j < to; ++j)
                lines_[j] = (re_[j] * turnRe_[j] + im_[j] * turnIm_[j]) * scale;
        });
    }

    // The energy of the strongest line about frequency theta (within `width`, both in radians a
    // row) that the waves taken whole leave standing (findWaves), over that of the strongest of lines
    // 1..top.
    double unexplainedNear(double theta, double width) const
    {
        const double line = std::numbers::pi / static_cast<double>(p_);
        const double *rest = rest_.empty() ? lines_ : rest_.data();
        double strongest = 0.0, near = 0.0;
        for (int64_t j = 1; j <= top_; ++j)
            strongest = std::max(strongest, lines_[j] * lines_[j]);
        const double lo = std::max(1.0, std::ceil((theta - width) / line));
        const double hi = std::min(static_cast<double>(top_), std::floor((theta + width) / line));
        for (auto j = static_cast<int64_t>(lo); static_cast<double>(j) <= hi; ++j)
            near = std::max(near, rest[j] * rest[j]);
        return strongest > 0.0 ? near / strongest : 0.0;
    }

    // Rows first .. first + count - 1 of the two bands' signals from rows from .. from + count - 1 of
    // another's (signals made in both).
    void patchRows(const CosineBands &other, int64_t first, int64_t count, int64_t from)
    {
        inParts(count, [&](int64_t p, int64_t q) {
            for (int64_t r = p; r < q; ++r) {
                const int64_t to = position(first + r + o_), source = other.position(from + r + other.o_);
                re_[to] = other.re_[source];
                im_[to] = other.im_[source];
            }
        });
    }

    // The waves taken whole, and another's to put back whole in this one's bands.
    const std::vector<Wave> &waves() const { return waves_; }
    void setWaves(const std::vector<Wave> &waves) { waves_ = waves; }

    // The signals of band a (the real part) and band b (the imaginary part), both inside lines
    // 0..top, each with the waves taken whole that lie in its band: bandA (1..3), bandB (-1: none).
    void signals(Lines a, Lines b, int bandA, int bandB)
    {
        auto line = [&](const Lines &band, int64_t j) { return j >= band.lo && j <= band.hi ? lines_[j] : 0.0; };
        inParts(p_, [&](int64_t from, int64_t to) {
            for (int64_t k = from; k < to; ++k) {
                const int64_t mirror = p_ - k;
                if (k == 0) {
                    re_[0] = line(a, 0);
                    im_[0] = line(b, 0);
                    continue;
                }
                if (k > top_ && mirror > top_) {
                    re_[k] = 0.0;
                    im_[k] = 0.0;
                    continue;
                }
                // e^(i pi k / 2P), from the turn of k or, above the lines kept, i times the
                // conjugate turn of P - k.
                const double tr = k <= top_ ? turnRe_[k] : turnIm_[mirror];
                const double ti = k <= top_ ? turnIm_[k] : turnRe_[mirror];
                const double p = line(a, k) + line(b, mirror);
                const double q = line(b, k) - line(a, mirror);
                re_[k] = tr * p - ti * q;
                im_[k] = tr * q + ti * p;
            }
        });
        FFT(re_, im_, static_cast<int32_t>(p_), -1, static_cast<int32_t>(p_));
        addWaves(re_, bandA, im_, bandB, 1.0, false);
    }

    // Fits the strong waves of the range to its lines, and keeps those that are to be taken whole,
    // with the band each lies in (edges: 1, 30 and 200 Hz in radians a row). Up to eight peaks
    // (sixteen tried), the highest line first, each down to a fiftieth of the first, are fitted in
    // frequency, amplitude and phase to the lines about them, the lines the wave gives taken from
    // those of the next; a peak is not tried twice, but among the lowest lines, where a slow wave and
    // a drift share their lines. Then each wave is fitted again with the others taken out, four times
    // over, so that waves closer than their lines' spread (1.40 and 1.55 Hz over 12 s) are told
    // apart. A wave is kept only where its last fit holds at least half of what its lines hold and
    // it keeps at least half of its own energy in them (else the fit is one of waves too close to
    // tell apart); anything else (noise, a shape that is no wave) stays in the lines, as does a wave
    // that the range cannot put in a band for sure: within 2 % of an edge's frequency, or less than a
    // line of the range's own spectrum from an edge with less than a whole period in the range. True
    // when a wave is taken.
    bool findWaves(const double (&edges)[3])
    {
        waves_.clear();
        const int64_t top = top_;
        if (v_ < kFewestRowsForWaves || top < 8)
            return false;
        const double line = std::numbers::pi / static_cast<double>(p_);
        const double ratio = static_cast<double>(p_) / static_cast<double>(v_);
        const int64_t half = static_cast<int64_t>(std::ceil(3.0 * ratio)) + 2; // lines fitted each side
        const int64_t lobe = static_cast<int64_t>(std::ceil(2.0 * ratio)) + 1; // lines a peak spans each side
        const int64_t reach = std::max(half, static_cast<int64_t>(std::ceil(64.0 * ratio)));
        // Line 0 holds the constant component too: it is not fitted.
        std::vector<double> rest(lines_, lines_ + top + 1);
        rest[0] = 0.0;
        std::vector<char> tried(rest.size(), 0);
        auto at = [&](int64_t j) -> double & { return rest[static_cast<std::size_t>(j)]; };
        auto model = [&](const Wave &w, int64_t j) {
            const std::complex<double> t = waveLine(w.theta, j);
            return w.a * t.real() + w.b * t.imag();
        };
        auto nearest = [&](double theta) { return static_cast<int64_t>(std::floor(theta / line + 0.5)); };
        // A wave's lines about it (from line `first`), taken from the rest and given back to it.
        struct Taken {
            int64_t first = 0;
            std::vector<double> lines;
        };
        auto take = [&](const Wave &w, Taken &t) {
            const int64_t peak = nearest(w.theta);
            t.first = std::max<int64_t>(1, peak - reach);
            t.lines.clear();
            for (int64_t j = t.first; j <= std::min(top, peak + reach); ++j) {
                t.lines.push_back(model(w, j));
                at(j) -= t.lines.back();
            }
        };
        auto giveBack = [&](const Taken &t) {
            for (std::size_t i = 0; i < t.lines.size(); ++i)
                at(t.first + static_cast<int64_t>(i)) += t.lines[i];
        };
        // Least squares of lines lo..hi of the rest on the wave's cosine and sine lines at theta:
        // the share of the lines' energy the fit holds.
        auto fit = [&](double theta, int64_t lo, int64_t hi, Wave &w) {
            double cc = 0.0, cs = 0.0, ss = 0.0, rc = 0.0, rs = 0.0;
            for (int64_t j = lo; j <= hi; ++j) {
                const std::complex<double> t = waveLine(theta, j);
                const double r = at(j);
                cc += t.real() * t.real();
                cs += t.real() * t.imag();
                ss += t.imag() * t.imag();
                rc += r * t.real();
                rs += r * t.imag();
            }
            const double det = cc * ss - cs * cs;
            w = Wave{theta, 0.0, 0.0, 0};
            if (!(det > 0.0))
                return 0.0;
            w.a = (rc * ss - rs * cs) / det;
            w.b = (rs * cc - rc * cs) / det;
            return w.a * rc + w.b * rs;
        };
        // The frequency between x0 and x3 that the lines about it hold best (golden section), the
        // wave there, and whether it passes as a wave: true when it does; with `loose`, also when
        // the fit holds at least a third of what the lines hold, whatever its own energy there (a
        // wave beside another one, fitted again once the other is taken out).
        auto fitBetween = [&](double x0, double x3, double tolerance, Wave &w, bool loose) {
            const int64_t peak = nearest((x0 + x3) / 2.0);
            const int64_t lo = std::max<int64_t>(1, peak - half), hi = std::min(top, peak + half);
            const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
            double x1 = x3 - golden * (x3 - x0), x2 = x0 + golden * (x3 - x0);
            double f1 = fit(x1, lo, hi, w), f2 = fit(x2, lo, hi, w);
            for (int i = 0; i < 48 && x3 - x0 > tolerance * line; ++i) {
                if (f1 > f2) {
                    x3 = x2;
                    x2 = x1;
                    f2 = f1;
                    x1 = x3 - golden * (x3 - x0);
                    f1 = fit(x1, lo, hi, w);
                } else {
                    x0 = x1;
                    x1 = x2;
                    f1 = f2;
                    x2 = x0 + golden * (x3 - x0);
                    f2 = fit(x2, lo, hi, w);
                }
            }
            const double explained = fit((x1 + x2) / 2.0, lo, hi, w);
            double energy = 0.0, own = 0.0;
            for (int64_t j = lo; j <= hi; ++j) {
                energy += at(j) * at(j);
                const double m = model(w, j);
                own += m * m;
            }
            // A slow wave's own energy counts line 0 too, which is not fitted.
            if (lo == 1) {
                const double m = model(w, 0);
                own += m * m;
            }
            // The wave's energy over all its lines is a quarter of its amplitude squared.
            const double amplitude2 = w.a * w.a + w.b * w.b;
            if (!(energy > 0.0))
                return false;
            if (loose)
                return explained >= energy / 3.0;
            return explained >= 0.5 * energy && 4.0 * own >= 0.5 * amplitude2;
        };
        const double lowest = 0.05 * line;

        std::vector<Wave> waves;
        std::vector<Taken> taken;
        double first = 0.0;
        for (int tries = 0; tries < kMostPeaksTried && waves.size() < kMostWaves; ++tries) {
            int64_t peak = -1;
            double best = 0.0;
            for (int64_t j = 1; j <= top; ++j) {
                const double height = std::fabs(at(j));
                if (!tried[static_cast<std::size_t>(j)] && height > best) {
                    best = height;
                    peak = j;
                }
            }
            if (peak < 0 || best < 0.02 * first)
                break;
            first = std::max(first, best);
            Wave w;
            const double spread = ratio + 0.5;
            const bool fitted = fitBetween(std::max(lowest, (static_cast<double>(peak) - spread) * line),
                                           (static_cast<double>(peak) + spread) * line, 1e-2, w, true);
            // A peak is not tried again, but for a wave among the lowest lines: there a slow wave and
            // a drift share their lines, and the second shows once the first is taken out.
            if (!fitted || peak > 2 * lobe)
                for (int64_t j = std::max<int64_t>(1, peak - lobe); j <= std::min(top, peak + lobe); ++j)
                    tried[static_cast<std::size_t>(j)] = 1;
            if (!fitted)
                continue;
            waves.push_back(w);
            taken.emplace_back();
            take(w, taken.back());
        }
        // Each wave again with the others taken out.
        std::vector<char> holds(waves.size(), 1);
        for (int sweep = 0; sweep < 4; ++sweep) {
            for (std::size_t i = 0; i < waves.size(); ++i) {
                if (!holds[i])
                    continue;
                giveBack(taken[i]);
                // Within the peak's spread at first, then about the frequency found; to a hundredth
                // of a line, and at last to a ten-thousandth.
                const double spread = sweep < 2 ? ratio + 0.5 : 0.5;
                Wave w;
                const double x0 = std::max(lowest, waves[i].theta - spread * line);
                holds[i] = fitBetween(x0, waves[i].theta + spread * line, sweep < 3 ? 1e-2 : 1e-4, w, sweep < 3);
                if (holds[i]) {
                    waves[i] = w;
                    take(w, taken[i]);
                }
            }
        }
        for (std::size_t i = 0; i < waves.size(); ++i) {
            Wave w = waves[i];
            if (!holds[i])
                continue;
            // A wave not taken whole leaves its lines standing.
            if (!(w.theta > 0.0)) {
                giveBack(taken[i]);
                continue;
            }
            // Clear of every edge by 2 % of it, and told from it by the range: at least one line of
            // the range's own spectrum (2 pi / v) away, or a whole period of the wave in the range.
            bool clear = true;
            double gap = std::numeric_limits<double>::infinity();
            for (double e : edges) {
                clear = clear && std::fabs(w.theta - e) >= kEdgeShare * e;
                gap = std::min(gap, std::fabs(w.theta - e));
            }
            const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v_);
            if (!clear || (gap < rangeLine && w.theta < rangeLine)) {
                giveBack(taken[i]);
                continue;
            }
            w.band = w.theta <= edges[0] ? 1 : w.theta < edges[1] ? 2 : w.theta < edges[2] ? 3 : 0;
            waves_.push_back(w);
        }
        rest_ = std::move(rest);
        return !waves_.empty();
    }

    // Largest minus smallest value over rows [from, to) of the range (to <= v) of band a's signal
    // (real part) or band b's.
    double swing(bool a, int64_t from, int64_t to) const
    {
        const double *x = a ? re_ : im_;
        if (from >= to)
            return 0.0;
        from += o_;
        to += o_;
        // The even rows lie ascending from the start, the odd rows descending from the end.
        double lo = x[position(from)];
        double hi = lo;
        auto extremes = [&](int64_t p, int64_t q) {
            for (int64_t i = p; i < q; ++i) {
                lo = std::min(lo, x[i]);
                hi = std::max(hi, x[i]);
            }
        };
        extremes((from + 1) / 2, (to + 1) / 2);
        extremes(p_ - to / 2, p_ - from / 2);
        return hi - lo;
    }

private:
    // Adds sign times the waves taken whole that lie in band bandX (-1: all of them) to the rows of x,
    // and those in band bandY to the rows of y (none: y null), both reordered as the transform holds
    // them; with mirror also to the rows past the range that repeat them.
    void addWaves(double *x, int bandX, double *y, int bandY, double sign, bool mirror) const
    {
        std::vector<const Wave *> chosen[2];
        for (const Wave &w : waves_) {
            if (bandX < 0 || w.band == bandX)
                chosen[0].push_back(&w);
            if (y && w.band == bandY)
                chosen[1].push_back(&w);
        }
        if (chosen[0].empty() && chosen[1].empty())
            return;
        double *const into[2] = {x, y};
        // Rows in runs of 512 from the range's first row (the same runs whatever the parts, so that
        // the values do not depend on the threads): the waves summed into a run of their own, each
        // by eight turning phasors a row apart, each turning eight rows at a time, set afresh at the
        // run's first row (so that rounding does not gather), then added to the rows.
        constexpr int64_t kRun = 512;
        constexpr int kLanes = 8;
        typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
        const int parts = vnx::partsFor(v_, kRowsWorthThreads);
        vnx::runParts(parts, [&](int part) {
            const auto [from, to] = vnx::partBounds(v_, parts, part, kRun);
            Lanes sum[kRun / kLanes];
            for (int64_t s0 = from; s0 < to; s0 += kRun) {
                const int64_t count = std::min(kRun, to - s0);
                const int64_t runs = (count + kLanes - 1) / kLanes;
                for (int t = 0; t < 2; ++t) {
                    if (chosen[t].empty())
                        continue;
                    for (int64_t i = 0; i < runs; ++i)
                        sum[i] = Lanes{};
                    for (const Wave *w : chosen[t]) {
                        const double tr = std::cos(kLanes * w->theta), ti = std::sin(kLanes * w->theta);
                        Lanes zr, zi;
                        for (int k = 0; k < kLanes; ++k) {
                            zr[k] = std::cos(w->theta * static_cast<double>(s0 + k));
                            zi[k] = std::sin(w->theta * static_cast<double>(s0 + k));
                        }
                        const double a = sign * w->a, b = sign * w->b;
                        for (int64_t i = 0; i < runs; ++i) {
                            sum[i] += a * zr + b * zi;
                            const Lanes nr = zr * tr - zi * ti;
                            zi = zr * ti + zi * tr;
                            zr = nr;
                        }
                    }
                    double *const rows = into[t];
                    for (int64_t i = 0; i < count; ++i) {
                        const int64_t s = s0 + i;
                        const double value = sum[i / kLanes][i % kLanes];
                        rows[position(s + o_)] += value;
                        if (mirror && s >= 2 * v_ - p_)
                            rows[position(2 * v_ - 1 - s)] += value;
                    }
                }
            }
        });
    }

    // Line j (as transform() leaves it) of the wave cos(theta r) (real part) and sin(theta r)
    // (imaginary part) over the range's rows r = 0 .. v-1 carried on to P rows by their mirror image:
    // (1/P) times the sum over the P rows of the wave times cos(pi j (2r + 1) / 2P), each part of it
    // a geometric sum.
    std::complex<double> waveLine(double theta, int64_t j) const
    {
        const double phi = std::numbers::pi * static_cast<double>(j) / (2.0 * static_cast<double>(p_));
        // Rows 0 .. v-1, then rows v .. P-1, which hold rows 2v-P .. v-1 backwards.
        std::complex<double> sum = std::polar(1.0, phi) * geometricSum(theta + 2.0 * phi, 0, v_)
                                   + std::polar(1.0, -phi) * geometricSum(theta - 2.0 * phi, 0, v_);
        const double m = phi * static_cast<double>(4 * v_ - 1);
        sum += std::polar(1.0, m) * geometricSum(theta - 2.0 * phi, 2 * v_ - p_, p_ - v_)
               + std::polar(1.0, -m) * geometricSum(theta + 2.0 * phi, 2 * v_ - p_, p_ - v_);
        return sum / (2.0 * static_cast<double>(p_));
    }

    // The sum of e^(i a s) over s = s0 .. s0 + count - 1.
    static std::complex<double> geometricSum(double a, int64_t s0, int64_t count)
    {
        if (count <= 0)
            return 0.0;
        const double r = std::remainder(a, 2.0 * std::numbers::pi);
        const double n = static_cast<double>(count);
        const double size = std::fabs(r) < 1e-12 ? n : std::sin(r * n / 2.0) / std::sin(r / 2.0);
        const double turn = r * (static_cast<double>(s0) + (n - 1.0) / 2.0);
        return {size * std::cos(turn), size * std::sin(turn)};
    }

    // Where row r of the P rows lies among the reordered points.
    int64_t position(int64_t r) const { return r % 2 == 0 ? r / 2 : p_ - 1 - r / 2; }

    double *re_;
    double *im_;
    int64_t v_;
    int64_t p_;
    int64_t o_ = 0;
    int64_t top_ = 0;
    std::unique_ptr<double[]> table_;
    double *lines_ = nullptr, *turnRe_ = nullptr, *turnIm_ = nullptr;
    // The waves taken whole, and the lines they leave (findWaves).
    std::vector<Wave> waves_;
    std::vector<double> rest_;
};

// Rows of the range where the signals of the bands that meet at 30 Hz are read: one period of that
// edge in from each end, or every row when that would leave less than one such period. The mirror
// image the range is carried on by continues each wave reversed, so a wave whose slope does not
// vanish at an end bends there; that bend rings in the band below 30 Hz when the wave lies above it
// and about the edge when the wave lies inside, and the ringing dies within about a period of the
// edge. v: the range's rows; edge: the line the band above 30 Hz begins with in a transform of
// `points` points (the edge lies at edge / (2 x points) of the rate).
std::pair<int64_t, int64_t> settledRows(int64_t v, int64_t points, int64_t edge)
{
    if (edge <= 0)
        return {0, v};
    const double period = std::ceil(2.0 * static_cast<double>(points) / static_cast<double>(edge));
    if (period > static_cast<double>(v / 3))
        return {0, v};
    const int64_t margin = static_cast<int64_t>(period);
    return {margin, v - margin};
}

// The mean swing of `blocks` consecutive blocks of v div blocks rows: each over its part among the
// rows [from, to), when that part holds at least half of it; every block whole when none does. The
// blocks' swings are taken side by side when the range is long, and summed in order.
double meanBlockSwing(const CosineBands &bands, bool a, int64_t v, int64_t blocks, int64_t from, int64_t to)
{
    blocks = std::clamp<int64_t>(blocks, 1, v);
    const int64_t size = v / blocks;
    std::vector<double> swings(static_cast<std::size_t>(blocks), -1.0);
    const int parts = v >= kRowsWorthThreads ? static_cast<int>(std::min<int64_t>(vnx::kernelThreads(), blocks)) : 1;
    auto take = [&](bool clipped) {
        vnx::runParts(parts, [&](int k) {
            const auto [first, last] = vnx::partBounds(blocks, parts, k);
            for (int64_t b = first; b < last; ++b) {
                const int64_t p = clipped ? std::max(from, b * size) : b * size;
                const int64_t q = clipped ? std::min(to, (b + 1) * size) : (b + 1) * size;
                swings[static_cast<std::size_t>(b)] = 2 * (q - p) >= size ? bands.swing(a, p, q) : -1.0;
            }
        });
    };
    take(true);
    if (std::none_of(swings.begin(), swings.end(), [](double s) { return s >= 0.0; }))
        take(false);
    double sum = 0.0;
    int64_t counted = 0;
    for (double s : swings) {
        if (s >= 0.0) {
            sum += s;
            ++counted;
        }
    }
    return sum / static_cast<double>(counted);
}

// The coefficients a[1..order] (a[0] = 1) of the predictor x[n] = -(a[1] x[n-1] + ... + a[order]
// x[n-order]) fitted to x[0..count) by Burg's method: each order's reflection is the one that makes
// the forward and backward errors of the rows smallest together, which keeps the predictor stable.
std::vector<double> burgPredictor(const double *x, int64_t count, int order)
{
    std::vector<double> f(x, x + count), b(x, x + count), a(static_cast<std::size_t>(order) + 1, 0.0), prev;
    a[0] = 1.0;
    for (int m = 1; m <= order && m < count; ++m) {
        double num = 0.0, den = 0.0;
        for (int64_t t = m; t < count; ++t) {
            num += f[t] * b[t - 1];
            den += f[t] * f[t] + b[t - 1] * b[t - 1];
        }
        if (!(den > 0.0))
            break;
        const double k = -2.0 * num / den;
        prev = a;
        for (int i = 1; i <= m; ++i)
            a[i] = prev[i] + k * prev[m - i];
        // Downwards, so that b[t - 1] is still the error of the order before.
        for (int64_t t = count - 1; t >= m; --t) {
            const double ft = f[t] + k * b[t - 1];
            b[t] = b[t - 1] + k * f[t];
            f[t] = ft;
        }
    }
    return a;
}

// Rows `more` rows on past x[0..count) (count rows in time order, the nearest last) into out, as
// the predictor fitted to them (their mean taken out first and added back) carries them on.
void predictOn(const double *x, int64_t count, int order, double *out, int64_t more)
{
    double mean = 0.0;
    for (int64_t t = 0; t < count; ++t)
        mean += x[t];
    mean /= static_cast<double>(count);
    std::vector<double> y(static_cast<std::size_t>(count + more));
    for (int64_t t = 0; t < count; ++t)
        y[static_cast<std::size_t>(t)] = x[t] - mean;
    order = static_cast<int>(std::min<int64_t>(order, count / 4));
    const std::vector<double> a = burgPredictor(y.data(), count, order);
    for (int64_t t = count; t < count + more; ++t) {
        double sum = 0.0;
        for (int i = 1; i <= order; ++i)
            sum -= a[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(t - i)];
        y[static_cast<std::size_t>(t)] = sum;
        out[t - count] = sum + mean;
    }
}

// Takes the waves a cos(theta s) + b sin(theta s) out of rows s = 0 .. count-1 (turning phasors, set
// afresh every 1024 rows).
void subtractWaves(double *rows, int64_t count, const std::vector<Wave> &waves)
{
    for (const Wave &w : waves) {
        const std::complex<double> turn = std::polar(1.0, w.theta);
        std::complex<double> z;
        for (int64_t s = 0; s < count; ++s) {
            if (s % 1024 == 0)
                z = std::polar(1.0, w.theta * static_cast<double>(s));
            rows[s] -= w.a * z.real() + w.b * z.imag();
            z *= turn;
        }
    }
}

} // namespace

namespace {

// Ranges carried on beyond their ends by prediction: up to this many rows (from kFewestRowsForWaves).
constexpr int64_t kMostRowsCarriedOn = int64_t(1) << 17;
// The rows at each end of a longer range that are carried on by prediction.
constexpr int64_t kEndRows = int64_t(1) << 16;
// A line left standing about the 1 Hz edge with this share of the strongest line's energy or more
// leaves the bands up to 1 Hz and 1-30 Hz to the mirror image.
constexpr double kUnexplainedNearEdge = 0.005;
// The predictor's order, and the rows nearest an end it is fitted to.
constexpr int kPredictorOrder = 32;
constexpr int64_t kRowsPredictedFrom = 8192;
// The order of the predictor of a range averaged down to about kSlowRate rows a second.
constexpr int kSlowPredictorOrder = 8;
constexpr double kSlowRate = 64.0;
// The share of the range's swing within which the band up to 1 Hz of the range carried on with its
// slow part averaged down must agree with the one carried on at the full rate to stand for it.
constexpr double kSlowAgreement = 0.03;

// The slow part of rows carried on past x[0..count) (time order, the nearest last) into ext[0..more),
// taken from a prediction of the rows averaged down by `step` rows to about 64 a second: each block
// mean the order-32 prediction gives there is moved to the one an order-8 predictor fitted to the
// range's own block means gives (the difference drawn between block centres, none at the range's
// end). A line of about 1 Hz spans a few of the order-32 predictor's lags at the full rate and goes
// astray when its frequency wanders; averaged down it spans many.
void carrySlowPartOn(const double *x, int64_t count, double *ext, int64_t more, int64_t step)
{
    const int64_t blocks = std::min<int64_t>(count / step, kRowsPredictedFrom);
    const int64_t ahead = more / step;
    if (blocks < 32 || ahead < 1)
        return;
    std::vector<double> means(static_cast<std::size_t>(blocks)), carried(static_cast<std::size_t>(ahead));
    for (int64_t i = 0; i < blocks; ++i) {
        const double *block = x + count - (blocks - i) * step;
        means[static_cast<std::size_t>(i)] = std::accumulate(block, block + step, 0.0) / static_cast<double>(step);
    }
    predictOn(means.data(), blocks, kSlowPredictorOrder, carried.data(), ahead);
    // The moves at the block centres j x step + (step - 1) / 2 past the end; none at the last block's.
    std::vector<double> move(static_cast<std::size_t>(ahead) + 1, 0.0);
    for (int64_t j = 0; j < ahead; ++j) {
        const double *block = ext + j * step;
        move[static_cast<std::size_t>(j) + 1] =
            carried[static_cast<std::size_t>(j)] - std::accumulate(block, block + step, 0.0) / static_cast<double>(step);
    }
    const double centre = static_cast<double>(step - 1) / 2.0;
    for (int64_t t = 0; t < more; ++t) {
        // Position among the centres, the last block's at 0.
        const double u = (static_cast<double>(t) + static_cast<double>(step) - centre) / static_cast<double>(step);
        const auto j = static_cast<int64_t>(std::floor(u));
        if (j >= ahead) {
            ext[t] += move[static_cast<std::size_t>(ahead)];
            continue;
        }
        const double w = u - static_cast<double>(j);
        ext[t] += (1.0 - w) * move[static_cast<std::size_t>(j)] + w * move[static_cast<std::size_t>(j) + 1];
    }
}


// The bands of the range (`bands` holding its waves taken whole) from its rows, less those waves,
// carried on beyond each end by linear prediction to twice the points P of its own transform; read
// is called with the transform made and its band lines. False (nothing read) for a range too short
// or too long to be carried on, or without memory for it.
// A stretch of the range's rows, less the waves taken whole, carried on beyond both its ends by
// linear prediction to `points` rows (the stretch in their middle) and transformed, in memory of its
// own.
struct CarriedStretch {
    std::unique_ptr<double[]> memory;
    std::unique_ptr<CosineBands> bands;
};

// Rows first .. first + count - 1 of the range from sample `start` (count >= kFewestRowsForWaves)
// carried on to `points` rows, its lines up to `top` kept; no bands when there is no memory.
CarriedStretch carryStretch(const std::vector<Wave> &waves, const int16_t *samples, int32_t ch, int64_t start,
                            int64_t first, int64_t count, int64_t points, int64_t top, int64_t slowStep = 0)
{
    CarriedStretch c;
    c.memory.reset(new (std::nothrow) double[static_cast<std::size_t>(3 * points)]);
    if (!c.memory)
        return c;
    // The waves as the stretch's own rows count them: turned by their phase at its first row.
    std::vector<Wave> own = waves;
    for (Wave &w : own) {
        const double phase = w.theta * static_cast<double>(first);
        const double a = w.a * std::cos(phase) + w.b * std::sin(phase);
        w.b = w.b * std::cos(phase) - w.a * std::sin(phase);
        w.a = a;
    }
    double *const rows = c.memory.get() + 2 * points;
    const int64_t before = (points - count) / 2, after = points - count - before;
    double *const stretch = rows + before;
    for (int64_t s = 0; s < count; ++s)
        stretch[s] = samples[sampleIndex(start + first + s, ch)];
    subtractWaves(stretch, count, own);
    const int64_t fitted = std::min(count, kRowsPredictedFrom);
    predictOn(stretch + count - fitted, fitted, kPredictorOrder, stretch + count, after);
    // Backwards from the first row: the rows reversed, carried on, and turned back.
    std::vector<double> reversed(stretch, stretch + fitted), ahead(static_cast<std::size_t>(before));
    std::reverse(reversed.begin(), reversed.end());
    predictOn(reversed.data(), fitted, kPredictorOrder, ahead.data(), before);
    if (slowStep > 1) {
        carrySlowPartOn(stretch, count, stretch + count, after, slowStep);
        std::vector<double> all(stretch, stretch + count);
        std::reverse(all.begin(), all.end());
        carrySlowPartOn(all.data(), count, ahead.data(), before, slowStep);
    }
    for (int64_t i = 0; i < before; ++i)
        rows[before - 1 - i] = ahead[static_cast<std::size_t>(i)];
    auto bands = std::make_unique<CosineBands>(c.memory.get(), c.memory.get() + points, count, points, before);
    if (!bands->prepare(top))
        return c;
    bands->setWaves(own);
    bands->transformRows(rows);
    c.bands = std::move(bands);
    return c;
}

// Whether AccountVolumeField has the arrays it needs and a channel whose values it writes.
bool volumeFieldWrites(int32_t ch, const float *ku, const int32_t *types, const int16_t *samples, const int32_t *volMax,
                       const int32_t *volMean, int32_t n, const double *re, const double *im, const double *saveRe,
                       const double *saveIm)
{
    if (ch < 1 || ch > 32 || !ku || !types || !samples || !volMax || !volMean || !re || !im || !saveRe || !saveIm)
        return false;
    const int32_t type = types[ch - 1];
    return (type == 0 || type == 1) && n > 0;
}

// The shared work arrays hold the channel's spectrum again, zeros above it.
void restoreSpectrum(int32_t n, double *re, double *im, const double *saveRe, const double *saveIm)
{
    const int64_t points = powerOfTwoAbove(n);
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    std::memcpy(re, saveRe, bytes);
    std::memcpy(im, saveIm, bytes);
    std::fill(re + n, re + points, 0.0);
    std::fill(im + n, im + points, 0.0);
}

int32_t volumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end, int32_t selBegin,
                    int32_t selEnd, const int16_t *samples, int32_t *volMax, int32_t *volMean, int32_t n, double *re,
                    double *im, const double *saveRe, const double *saveIm, double step, double rpm,
                    int32_t blockSize, int32_t markCount, const int32_t *marks, bool &swingsWritten)
{
    if (!volumeFieldWrites(ch, ku, types, samples, volMax, volMean, n, re, im, saveRe, saveIm))
        return 0;
    const int32_t type = types[ch - 1];

    const int32_t first = std::max<int32_t>(begin, 1);
    const int32_t last = std::min<int32_t>(end, n);
    const RevolutionRange range = SelectRevolutionRange(first, last, selBegin, selEnd, markCount, marks);
    const int64_t start = range.start;
    const int64_t stop = range.stop;
    const int64_t R = range.revolutions;
    const double k = kMilliVoltPerCode / ku[ch - 1];

    if (type == 0) {
        volMax[1] = truncToInt(static_cast<double>(sampleSwing(samples, ch, start, stop)) * k);
        swingsWritten = true;
        return 0;
    }

    // Vibration channel: the raw swing and its mean per revolution.
    volMax[0] = truncToInt(static_cast<double>(sampleSwing(samples, ch, start, stop)) * k);
    // The revolutions' swings, many revolutions side by side (integer sums).
    const int64_t B = (stop - start + 1) / R;
    const int parts = stop - start + 1 >= kRowsWorthThreads
                          ? static_cast<int>(std::min<int64_t>(std::min(vnx::kernelThreads(), vnx::kMaxThreads), R))
                          : 1;
    std::array<int64_t, vnx::kMaxThreads> sums{};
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
    swingsWritten = true;

    // The bands, from the samples of the range. Line j of the cosine transform of its v rows would lie
    // at j x step / 2 Hz (step being rate / v, the spacing of the range's own spectrum), and each band
    // would hold the lines of it nearest the lines of that spectrum that the band holds: lines up to
    // 2L for the spectrum's lines up to L, so that a range too short to tell a wave just above 1 Hz
    // from one below reads it where its spectrum shows it. The transform is made over P >= v rows,
    // whose line j lies at j x rate / 2P Hz: each of its lines goes where the line of the transform
    // of the v rows nearest it goes.
    const int64_t v = stop - start + 1;
    for (int i = 1; i <= 3; ++i)
        volMax[i] = volMean[i] = 0;
    int32_t result = 0;
    if (blockSize > 0 && v > 16 && step > 0.0 && std::isfinite(step)) {
        const int64_t L1 = truncToInt(1.0 / step);
        const int64_t L30 = truncToInt(30.0 / step);
        const int64_t L200 = truncToInt(200.0 / step);
        CosineBands bands(re, im, v);
        const int64_t P = bands.points();
        // The last line over `points` of a band that takes the lines up to 2L over v: the last j with
        // j x v / points below 2L + 1/2 (2L itself where the points are v).
        auto below = [&](int64_t L, int64_t points) {
            return std::min(((4 * L + 1) * points - 1) / (2 * v), points - 1);
        };
        auto bandLines = [&](int64_t points) {
            return std::array<Lines, 3>{Lines{0, below(L1, points)}, Lines{below(L1, points) + 1, below(L30, points)},
                                        Lines{below(L30, points) + 1, below(L200, points)}};
        };
        const std::array<Lines, 3> lines = bandLines(P);
        // Lines are kept up to 300 Hz, so that waves above the band 30-200 Hz are fitted too.
        const int64_t top = std::max(lines[2].hi, below(truncToInt(300.0 / step), P));
        // Reads the three bands and their means from a transform made (signals before each).
        const auto [from, to] = settledRows(v, P, lines[2].lo);
        auto read = [&](CosineBands &b, const std::array<Lines, 3> &l, const auto &patch) {
            // Band up to 1 Hz (real part) and band 1-30 Hz (imaginary part). The first is read over
            // every row, with its mean over 2-second stretches at the nominal speed (without a
            // rotation speed there are none to average over); the second, as the band above it, where
            // the ringing at the 30 Hz edge has died, with its mean over the revolutions.
            b.signals(l[0], l[1], 1, 2);
            patch(true);
            volMax[1] = truncToInt(b.swing(true, 0, v) * k);
            const int64_t K = rpm > 0.0 ? std::max<int64_t>(truncToInt(30.0 * static_cast<double>(R) / rpm), 1) : 0;
            volMean[1] = K > 0 ? truncToInt(meanBlockSwing(b, true, v, K, 0, v) * k) : 0;
            volMax[2] = truncToInt(b.swing(false, from, to) * k);
            volMean[2] = truncToInt(meanBlockSwing(b, false, v, R, from, to) * k);
            // Band 30-200 Hz.
            b.signals(l[2], Lines{1, 0}, 3, -1);
            patch(false);
            volMax[3] = truncToInt(b.swing(true, from, to) * k);
            volMean[3] = truncToInt(meanBlockSwing(b, true, v, R, from, to) * k);
        };
        if (!bands.prepare(top)) {
            result = kBandsWithoutMemory;
        } else {
            bands.transform(samples, ch, start);
            // The band edges in radians a row, the range's rate being step x v.
            const double radians = 2.0 * std::numbers::pi / (step * static_cast<double>(v));
            const double edges[3] = {radians, 30.0 * radians, 200.0 * radians};
            bool waves = bands.findWaves(edges);
            const auto nothing = [](bool) {};
            bool read2P = false;
            if (v >= kFewestRowsForWaves && v <= kMostRowsCarriedOn) {
                // The whole range carried on by prediction to 2P rows.
                const std::array<Lines, 3> carriedLines = bandLines(2 * P);
                const CarriedStretch whole =
                    carryStretch(bands.waves(), samples, ch, start, 0, v, 2 * P, carriedLines[2].hi);
                if (whole.bands) {
                    read(*whole.bands, carriedLines, nothing);
                    read2P = true;
                    // The band up to 1 Hz from the range carried on with its slow part predicted from
                    // it averaged down to about kSlowRate rows a second: a slow line whose frequency
                    // wanders spans a few of the full-rate predictor's lags and goes astray there.
                    const int32_t fastMax = volMax[1];
                    std::optional<std::pair<int32_t, int32_t>> slow;
                    const auto slowStep = static_cast<int64_t>(step * static_cast<double>(v) / kSlowRate);
                    if (slowStep > 1) {
                        const int32_t others[4] = {volMax[2], volMean[2], volMax[3], volMean[3]};
                        const CarriedStretch low = carryStretch(bands.waves(), samples, ch, start, 0, v, 2 * P,
                                                                carriedLines[2].hi, slowStep);
                        if (low.bands) {
                            read(*low.bands, carriedLines, nothing);
                            slow = std::pair{volMax[1], volMean[1]};
                        }
                        volMax[2] = others[0];
                        volMean[2] = others[1];
                        volMax[3] = others[2];
                        volMean[3] = others[3];
                    }
                    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
                    if (bands.unexplainedNear(edges[0], 2.0 * rangeLine) >= kUnexplainedNearEdge) {
                        // A line about the 1 Hz edge (within two lines of the range's spectrum) that
                        // the waves taken whole leave standing: the range cannot tell its waves apart
                        // there, or a slow line wanders, and a prediction may go astray. The
                        // bands 1-30 Hz, and up to 1 Hz unless the range carried on averaged down
                        // agrees there with the one carried on at the full rate (waves the range
                        // cannot tell apart carry on differently at the two rates), are those of
                        // the mirror image alone.
                        const int32_t upperMax = volMax[3], upperMean = volMean[3];
                        bands.setWaves({});
                        read(bands, lines, nothing);
                        volMax[3] = upperMax;
                        volMean[3] = upperMean;
                        if (slow && std::abs(int64_t(slow->first) - fastMax) <=
                                        static_cast<int64_t>(kSlowAgreement * static_cast<double>(volMax[0]))) {
                            volMax[1] = slow->first;
                            volMean[1] = slow->second;
                        }
                    } else if (slow) {
                        volMax[1] = slow->first;
                        volMean[1] = slow->second;
                    }
                }
            }
            if (!read2P) {
                // A longer range (or one without memory for the 2P rows) goes by its mirror image.
                // Where the waves taken whole leave a strong line standing anywhere (a line whose
                // frequency wanders, waves too close to tell apart), the fit rings more than it
                // saves, and nothing is taken whole.
                if (waves && bands.unexplainedNear(0.0, std::numeric_limits<double>::infinity()) >= kUnexplainedNearEdge) {
                    bands.setWaves({});
                    waves = false;
                }
                if (waves)
                    bands.transform(samples, ch, start);
                // The rows near each end, where the mirror image rings, from stretches of the range
                // carried on by prediction: the first and the last kEndRows rows, each read over its
                // outer half.
                // The two stretches side by side.
                CarriedStretch stretches[2];
                const std::array<Lines, 3> endLines = bandLines(2 * kEndRows);
                if (v > kMostRowsCarriedOn)
                    vnx::runParts(2, [&](int k) {
                        stretches[k] = carryStretch(bands.waves(), samples, ch, start, k == 0 ? 0 : v - kEndRows,
                                                    kEndRows, 2 * kEndRows, endLines[2].hi);
                    });
                const auto ends = [&](bool first) {
                    if (!stretches[0].bands || !stretches[1].bands)
                        return;
                    vnx::runParts(2, [&](int k) {
                        if (first)
                            stretches[k].bands->signals(endLines[0], endLines[1], 1, 2);
                        else
                            stretches[k].bands->signals(endLines[2], Lines{1, 0}, 3, -1);
                    });
                    bands.patchRows(*stretches[0].bands, 0, kEndRows / 2, 0);
                    bands.patchRows(*stretches[1].bands, v - kEndRows / 2, kEndRows / 2, kEndRows / 2);
                };
                read(bands, lines, ends);
            }
        }
    }

    restoreSpectrum(n, re, im, saveRe, saveIm);
    return result;
}

} // namespace

VARNETRIX_API int32_t AccountVolumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                         int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *samples,
                                         int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                                         const double *saveRe, const double *saveIm, double step, int32_t /*lines*/,
                                         double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks)
{
    bool swingsWritten = false;
    try {
        return volumeField(ch, ku, types, begin, end, selBegin, selEnd, samples, volMax, volMean, n, re, im, saveRe,
                           saveIm, step, rpm, blockSize, markCount, marks, swingsWritten);
    } catch (...) {
        // No memory (or no worker) for a step: nothing leaves the export. A vibration channel's bands
        // read 0 as when there was no memory for their transform, and the work arrays hold the
        // spectrum again. The result says whether the swings of the samples were written before: a
        // value left from an earlier call must not pass for one computed now.
        if (volumeFieldWrites(ch, ku, types, samples, volMax, volMean, n, re, im, saveRe, saveIm)
            && types[ch - 1] == 1) {
            for (int i = 1; i <= 3; ++i)
                volMax[i] = volMean[i] = 0;
            restoreSpectrum(n, re, im, saveRe, saveIm);
        }
        return swingsWritten ? kBandsWithoutMemory : kNothingComputed;
    }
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

// filterChannels with nothing thrown out of it: kNoMemory when a step found no memory (or no worker).
template <class Selected, class Clear>
int32_t filterNoThrow(int32_t n, int32_t rate, double *re, double *im, int16_t *samples, const Selected &selected,
                      const Clear &clear)
{
    try {
        return filterChannels(n, rate, re, im, samples, selected, clear);
    } catch (...) {
        return kNoMemory;
    }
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
    return filterNoThrow(n, rate, re, im, samples, selected, [&](int32_t c, double df, int64_t h) {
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
    return filterNoThrow(n, rate, re, im, samples, runout, [&](int32_t, double df, int64_t h) {
        // From the 20 Hz line up; the constant component stays. At rates up to 40 Hz every line lies
        // below 20 Hz and the channel passes whole.
        clearLines(re, im, std::clamp<int64_t>(truncToInt(20.0 / df), 1, h), n - 1, n);
    });
}
