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

// One channel's codes by row number (from 1): a column of the sample matrix (32 codes a row) or the
// channel's codes side by side, rows `first` to `last`.
struct ChannelRows {
    const int16_t *codes = nullptr; // the code of row `first`
    std::ptrdiff_t stride = 1;
    int64_t first = 1;
    int64_t last = std::numeric_limits<int64_t>::max();
    int16_t operator[](int64_t row) const { return codes[(row - first) * stride]; }
};

// Channel ch's column of the sample matrix.
ChannelRows matrixColumn(const int16_t *samples, int32_t ch)
{
    return {samples + sampleIndex(1, ch), 32, 1};
}

// Smallest and largest code over rows first..last (first <= last).
CodeRange codeRange(const ChannelRows &codes, int64_t first, int64_t last)
{
    int16_t lo = codes[first];
    int16_t hi = lo;
    if (codes.stride == 1) {
        const int16_t *c = codes.codes + (first - codes.first);
        for (int64_t s = 1; s <= last - first; ++s) {
            lo = std::min(lo, c[s]);
            hi = std::max(hi, c[s]);
        }
        return {lo, hi};
    }
    for (int64_t s = first + 1; s <= last; ++s) {
        const int16_t c = codes[s];
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    return {lo, hi};
}

// Largest minus smallest code over rows first..last; a long stretch in stripes side by side (the
// extremes of the stripes are those of the whole).
int64_t sampleSwing(const ChannelRows &codes, int64_t first, int64_t last)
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
            ranges[static_cast<std::size_t>(k)] = codeRange(codes, first + from, first + to - 1);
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

// The lines of a transform's turns are turned from their neighbours in runs of this many.
constexpr int64_t kTurnRun = 64;

// Ranges of fewer rows are too short to fit waves to.
constexpr int64_t kFewestRowsForWaves = 64;
// The most waves fitted, and the peaks tried for them.
constexpr std::size_t kMostWaves = 8;
constexpr int kMostPeaksTried = 16;
// A wave lying within this share of a band edge's frequency is left to its lines.
constexpr double kEdgeShare = 0.02;
// A wave up to 1 Hz with a whole period in the range, weaker than this share of the strongest such
// wave, is left to its lines.
constexpr double kWeakestSlowWave = 0.03;
// A wave with less than this share of a period in the range, swinging over it less than
// kWeakestDriftShare of the strongest wave's swing, is left to its lines.
constexpr double kLeastPeriodShare = 0.1;
constexpr double kWeakestDriftShare = 0.1;

// How far a wave swings over rows 0 .. v-1: its amplitude times the span of cos(theta r - phase)
// there, whose turns lie where theta r - phase is a whole number of half turns.
double swingOverRows(const Wave &w, int64_t v)
{
    const double phase = std::atan2(w.b, w.a), last = w.theta * static_cast<double>(v - 1);
    double lo = std::min(std::cos(phase), std::cos(last - phase));
    double hi = std::max(std::cos(phase), std::cos(last - phase));
    for (double k = std::ceil(-phase / std::numbers::pi); k * std::numbers::pi + phase <= last; k += 1.0) {
        lo = std::min(lo, std::cos(k * std::numbers::pi));
        hi = std::max(hi, std::cos(k * std::numbers::pi));
    }
    return std::hypot(w.a, w.b) * (hi - lo);
}

// The frequencies (radians a row) a line spans whose frequency moves over the range.
struct LineSpan {
    double lo, hi;
};

// A line sweeping through `span` about the band edge `edge` (radians a row of the range).
struct SweepingLine {
    LineSpan span;
    double edge;
};

// The last line of a cosine transform of `points` points of the range below `edge` (radians a row
// of the range): line j lies at j pi / points.
int64_t lastLineBelow(double edge, int64_t points)
{
    return static_cast<int64_t>(std::ceil(edge * static_cast<double>(points) / std::numbers::pi)) - 1;
}

// The weight of x in a taper from 1 up to `pass` to 0 from `stop`, a raised cosine between.
double taperWeight(double x, double pass, double stop)
{
    if (x <= pass)
        return 1.0;
    if (x >= stop)
        return 0.0;
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (x - pass) / (stop - pass));
}

// The signals of the bands of the analysed range, each band kept whole in its lines of a cosine
// transform. The range's v rows are carried on to P rows, P the power of two at or above v, by their
// own mirror image (row v + i repeats row v - 1 - i), and the cosine transform of those P rows is
// the discrete Fourier transform of them followed by their mirror image (rows 0 .. P-1, then
// P-1 .. 0): a sequence of 2P points that repeats without a jump. Line j lies at j x rate / (2P) Hz.
// It is made over P points: the rows reordered (the even rows ascending, then the odd rows
// descending), one complex FFT of them and a turn of each line by e^(-i pi j / 2P); back the same
// way, with two bands in one inverse transform, one in its real part, the other in its imaginary
// part (both signals being real). The transforms run in the work arrays re and im over P points;
// only lines 0 .. top are kept, with their turns, in a buffer of their own. A transform short
// enough to run on one thread has real points only: the rows are packed two to a point, one complex
// FFT of P/2 points made, and each line parted out of two of its points; so is a band back alone.
//
// The mirror image still bends every wave whose slope does not vanish at an end of the range, and
// the bend reaches every line: a band of the transform holds, besides the waves that lie in it, a
// ringing of the waves about it that the band of a long record would not hold. So the strong waves
// are fitted to the lines first (findWaves), taken out of the rows before the transform, and each
// is added back whole, row by row, to the band its frequency lies in (signals): only what is left
// of the range rings at its ends. What is left rings less still where the range is carried on by
// prediction rather than by its mirror image (carriedStretch): the same class then transforms the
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
        // e^(i pi j / 2P), turned from line to line and set afresh every kTurnRun lines (the same
        // runs whatever the parts), so that rounding does not gather.
        const double angle = std::numbers::pi / (2.0 * static_cast<double>(p_));
        const double stepRe = std::cos(angle), stepIm = std::sin(angle);
        const int parts = vnx::partsFor(top + 1, kRowsWorthThreads);
        vnx::runParts(parts, [&](int part) {
            const auto [from, to] = vnx::partBounds(top + 1, parts, part, kTurnRun);
            double zr = 0.0, zi = 0.0;
            for (int64_t j = from; j < to; ++j) {
                if (j % kTurnRun == 0) {
                    zr = std::cos(angle * static_cast<double>(j));
                    zi = std::sin(angle * static_cast<double>(j));
                }
                turnRe_[j] = zr;
                turnIm_[j] = zi;
                const double next = zr * stepRe - zi * stepIm;
                zi = zr * stepIm + zi * stepRe;
                zr = next;
            }
        });
        return true;
    }

    // Lines 0..top of the codes of rows start .. start + v - 1, less the waves taken whole, carried
    // on to P rows, each over P, so that the inverse transform gives the band back in codes.
    void transform(const ChannelRows &codes, int64_t start)
    {
        // Rows past the range repeat it backwards from its last row, down to row 2v - P > 0.
        double *const rows = loadRows([&](int64_t row) { return codes[start + (row < v_ ? row : 2 * v_ - 1 - row)]; });
        addWaves(rows, -1, nullptr, -1, -1.0, true, packedTransform());
        linesOfRows(packedTransform());
    }

    // Lines 0..top of the points() rows `rows` (the range from row `offset` on and what carries it
    // on), each over the points, less nothing: the waves taken whole are already out of them.
    void transformRows(const double *rows)
    {
        loadRows([&](int64_t row) { return rows[row]; });
        linesOfRows(packedTransform());
    }

    // The last line kept.
    int64_t top() const { return top_; }

    // The energy of the strongest line about frequency theta (within `width`, both in radians a
    // row) that the waves taken whole leave standing (findWaves), over that of the strongest of lines
    // 1..top; 0 where it stands level with the lines left beyond (up to twice `width` further on
    // either side, the stronger side), within half its energy again either way: what a range that
    // does not end as it began leaks there is a floor, not a line.
    double unexplainedNear(double theta, double width) const
    {
        const double line = std::numbers::pi / static_cast<double>(p_);
        const double *rest = rest_.empty() ? lines_ : rest_.data();
        const double strongest = strongestEnergy();
        auto strongestLeft = [&](double from, double to) {
            const double lo = std::max(1.0, std::ceil(from / line));
            const double hi = std::min(static_cast<double>(top_), std::floor(to / line));
            double energy = 0.0;
            for (auto j = static_cast<int64_t>(lo); static_cast<double>(j) <= hi; ++j)
                energy = std::max(energy, rest[j] * rest[j]);
            return energy;
        };
        const double near = strongestLeft(theta - width, theta + width);
        const double beyond = std::max(strongestLeft(theta - 3.0 * width, theta - width),
                                       strongestLeft(theta + width, theta + 3.0 * width));
        if (!(strongest > 0.0) || (near <= 1.5 * beyond && beyond <= 1.5 * near))
            return 0.0;
        return near / strongest;
    }

    // Whether a line within `share` of an edge (radians a row) holds `least` of the strongest
    // line's energy or more.
    bool lineNear(double edge, double share, double least) const
    {
        const auto [first, last] = linesAbout(edge, share);
        double near = 0.0;
        for (int64_t j = first; j <= last; ++j)
            near = std::max(near, lines_[j] * lines_[j]);
        return near > 0.0 && near >= least * strongestEnergy();
    }

    // The span of a line whose frequency moves over the range and that reaches an edge (radians a
    // row) or comes close to it: the strongest line within `share` of the edge, at least `least` of
    // the strongest line's energy, and the lines on either side of it that hold `level` of its
    // energy or more, each line's energy taken as the mean over the lines of a line of the range's
    // spectrum about it (a line that moves rings from line to line). It moves when it spans two lines
    // of that spectrum beyond those a steady line spreads over, and it reaches the edge when it lies
    // nearer than the square root of 2 pi times its span over the range's rows: about the time a
    // brick-wall band takes to let a line sweeping at that pace through. Nothing otherwise.
    std::optional<LineSpan> movingLineAt(double edge, double share, double least, double level) const
    {
        const double line = std::numbers::pi / static_cast<double>(p_);
        const int64_t half = std::max<int64_t>(1, (2 * p_ + v_ - 1) / v_);
        const auto [first, last] = linesAbout(edge, share);
        if (first > last)
            return std::nullopt;
        const double strongest = strongestEnergy();
        std::vector<double> energy(static_cast<std::size_t>(last - first + 1));
        for (int64_t j = first; j <= last; ++j) {
            const int64_t from = std::max<int64_t>(1, j - half), to = std::min(top_, j + half);
            double sum = 0.0;
            for (int64_t i = from; i <= to; ++i)
                sum += lines_[i] * lines_[i];
            energy[static_cast<std::size_t>(j - first)] = sum / static_cast<double>(to - from + 1);
        }
        const auto peak = std::max_element(energy.begin(), energy.end());
        if (!(*peak >= least * strongest))
            return std::nullopt;
        auto lo = peak, hi = peak;
        while (lo != energy.begin() && *(lo - 1) >= level * *peak)
            --lo;
        while (hi + 1 != energy.end() && *(hi + 1) >= level * *peak)
            ++hi;
        const double a = line * static_cast<double>(first + (lo - energy.begin()));
        const double b = line * static_cast<double>(first + (hi - energy.begin()));
        const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v_);
        const double width = b - a - 2.0 * rangeLine;
        const double gap = edge < a ? a - edge : edge > b ? edge - b : 0.0;
        if (width < 2.0 * rangeLine || gap > std::sqrt(2.0 * std::numbers::pi * width / static_cast<double>(v_)))
            return std::nullopt;
        return LineSpan{a, b};
    }

    // Lines 0..top (top <= this one's top) from another's, line j weighted by 1 up to line `pass`,
    // 0 from line `stop` and a raised cosine between; lines past the other's top are 0.
    void copyLines(const CosineBands &other, int64_t top, double pass, double stop)
    {
        for (int64_t j = 0; j <= top_; ++j) {
            const double weight = taperWeight(static_cast<double>(j), pass, stop);
            lines_[j] = j <= top && j <= other.top_ ? other.lines_[j] * weight : 0.0;
        }
    }

    // Row r of the range (any of the points, counted from the range's first row) of band a's
    // signal (real part) or band b's.
    double at(bool a, int64_t r) const { return (a ? re_ : im_)[position(r + o_)]; }
    void addAt(bool a, int64_t r, double value) { (a ? re_ : im_)[position(r + o_)] += value; }

    // The smallest and largest value over rows [from, to) of the range of band a's signal or b's,
    // and their rows (from < to).
    struct Extremes {
        double lo, hi;
        int64_t loAt, hiAt;
    };
    Extremes extremes(bool a, int64_t from, int64_t to) const
    {
        Extremes e{at(a, from), at(a, from), from, from};
        for (int64_t r = from + 1; r < to; ++r) {
            const double x = at(a, r);
            if (x < e.lo) {
                e.lo = x;
                e.loAt = r;
            }
            if (x > e.hi) {
                e.hi = x;
                e.hiAt = r;
            }
        }
        return e;
    }

    // The waves taken whole, and another's to put back whole in this one's bands.
    const std::vector<Wave> &waves() const { return waves_; }
    void setWaves(const std::vector<Wave> &waves) { waves_ = waves; }

    // The signals of band a (the real part) and band b (the imaginary part), both inside lines
    // 0..top, each with the waves taken whole that lie in its band: bandA (1..3), bandB (-1: none).
    // Band a alone (b empty, bandB -1) leaves the imaginary part holding no signal.
    void signals(Lines a, Lines b, int bandA, int bandB)
    {
        auto line = [&](const Lines &band, int64_t j) { return j >= band.lo && j <= band.hi ? lines_[j] : 0.0; };
        if (bandB < 0 && b.lo > b.hi && packedTransform()) {
            signalOfRows([&](int64_t j) { return line(a, j); });
            addWaves(re_, bandA, nullptr, -1, 1.0, false, false);
            return;
        }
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
        addWaves(re_, bandA, im_, bandB, 1.0, false, false);
    }

    // Fits the strong waves of the range to its lines (WaveFit: peaks first, then each again with
    // the others taken out) and keeps those that are to be taken whole, with the band each lies in
    // (edges: 1, 30 and 200 Hz in radians a row), and what they leave of the lines; anything else
    // (noise, a shape that is no wave) stays in the lines. Ranges of fewer than 64 rows, or with
    // fewer than 8 lines kept, are not fitted. True when a wave is taken.
    bool findWaves(const double (&edges)[3])
    {
        waves_.clear();
        rest_.clear();
        if (v_ < kFewestRowsForWaves || top_ < 8)
            return false;
        WaveFit fit(*this);
        fit.seekPeaks();
        fit.fitAgain();
        waves_ = fit.wavesTakenWhole(edges);
        rest_ = fit.takeRest();
        return !waves_.empty();
    }

    // The smallest and largest value over rows [from, to) of the range of band a's signal (real
    // part) or band b's (from < to).
    std::pair<double, double> span(bool a, int64_t from, int64_t to) const
    {
        const double *x = a ? re_ : im_;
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
        return {lo, hi};
    }

private:
    // Whether the P real rows go through a transform of P/2 points (packed): where the transform
    // runs on one thread. A transform spread over the threads gains less than its passes over the
    // rows cost beside the parts running then.
    bool packedTransform() const { return p_ >= 2 && p_ < spectral::kFftPointsWorthThreads; }

    // Where point n of the P rows lies: in place, or packed for the transform of P/2 points, the
    // even points in the first half of the array and the odd ones in the second.
    int64_t slot(int64_t n, bool packed) const { return packed ? (n >> 1) + (n & 1) * (p_ >> 1) : n; }

    // e^(i pi k / 2P) for a line kept (k <= top) or one whose mirror line P - k is kept, and its
    // fourth power e^(2 pi i k / P).
    struct Turn {
        double re, im;
        Turn fourth() const
        {
            const double twiceRe = re * re - im * im, twiceIm = 2.0 * re * im;
            return {twiceRe * twiceRe - twiceIm * twiceIm, 2.0 * twiceRe * twiceIm};
        }
    };
    Turn turn(int64_t k) const
    {
        if (k <= top_)
            return {turnRe_[k], turnIm_[k]};
        return {turnIm_[p_ - k], turnRe_[p_ - k]};
    }

    // Rows 0..P-1 (value(row)) into the work arrays in the order position() gives: into re_ with
    // zeros in im_, or packed into im_ (slot). Returns the array that holds them.
    template <class Value>
    double *loadRows(const Value &value)
    {
        const bool packed = packedTransform();
        double *const into = packed ? im_ : re_;
        inParts(p_, [&](int64_t from, int64_t to) {
            for (int64_t row = from; row < to; ++row) {
                into[slot(position(row), packed)] = value(row);
                if (!packed)
                    im_[row] = 0.0;
            }
        });
        return into;
    }

    // Lines 0..top of the P rows (in the order position() gives), each over P: from re_ with zeros
    // in im_, or packed into im_. The rows are real, so packed their transform is made over P/2
    // points: the even points the real parts and the odd ones the imaginary parts. Point k of the P
    // points' transform is then E + e^(-2 pi i k / P) O, E and O the transforms of the even and the
    // odd points, parted out of points k and P/2 - k of the half transform (both taken k modulo P/2).
    void linesOfRows(bool packed)
    {
        const double scale = 1.0 / static_cast<double>(p_);
        const int64_t half = p_ / 2;
        if (!packed) {
            FFT(re_, im_, static_cast<int32_t>(p_), 1, static_cast<int32_t>(p_));
            inParts(top_ + 1, [&](int64_t from, int64_t to) {
                for (int64_t j = from; j < to; ++j)
                    lines_[j] = (re_[j] * turnRe_[j] + im_[j] * turnIm_[j]) * scale;
            });
            return;
        }
        double *const zr = im_;
        double *const zi = im_ + half;
        FFT(zr, zi, static_cast<int32_t>(half), 1, static_cast<int32_t>(half));
        inParts(top_ + 1, [&](int64_t from, int64_t to) {
            for (int64_t j = from; j < to; ++j) {
                const int64_t k = j < half ? j : j - half, c = k == 0 ? 0 : half - k;
                // E = (Z(k) + conj Z(c)) / 2, O = (Z(k) - conj Z(c)) / 2i.
                const double evenRe = 0.5 * (zr[k] + zr[c]), evenIm = 0.5 * (zi[k] - zi[c]);
                const double oddRe = 0.5 * (zi[k] + zi[c]), oddIm = -0.5 * (zr[k] - zr[c]);
                const Turn t = turn(j), w = t.fourth();
                // X = E + conj(w) O.
                const double xRe = evenRe + w.re * oddRe + w.im * oddIm;
                const double xIm = evenIm + w.re * oddIm - w.im * oddRe;
                lines_[j] = (xRe * t.re + xIm * t.im) * scale;
            }
        });
    }

    // The real signal of the lines line(j) (j = 0..top, 0 beyond) into re_ in the order position()
    // gives: point k of the P points to transform back is (line(k) - i line(P - k)) e^(i pi k / 2P),
    // and the P rows are made over P/2 points, the even rows coming back as the real parts and the
    // odd rows as the imaginary parts, in the two halves of im_. Point k of that transform is
    // X(k) + X(k + P/2) + i e^(2 pi i k / P) (X(k) - X(k + P/2)).
    template <class Line>
    void signalOfRows(const Line &line)
    {
        const int64_t half = p_ / 2;
        double *const zr = im_;
        double *const zi = im_ + half;
        auto kept = [&](int64_t k) { return k <= top_ || p_ - k <= top_; };
        // X(k) into (re, im).
        auto point = [&](int64_t k, double &re, double &im) {
            if (k == 0) {
                re = line(0);
                im = 0.0;
                return;
            }
            const Turn t = turn(k);
            const double p = line(k), q = -line(p_ - k);
            re = t.re * p - t.im * q;
            im = t.re * q + t.im * p;
        };
        inParts(half, [&](int64_t from, int64_t to) {
            for (int64_t k = from; k < to; ++k) {
                const bool low = kept(k), high = kept(k + half);
                double aRe = 0.0, aIm = 0.0, bRe = 0.0, bIm = 0.0;
                if (low)
                    point(k, aRe, aIm);
                if (high)
                    point(k + half, bRe, bIm);
                if (!low && !high) {
                    zr[k] = 0.0;
                    zi[k] = 0.0;
                    continue;
                }
                Turn w = low ? turn(k).fourth() : turn(k + half).fourth();
                if (!low) {
                    w.re = -w.re;
                    w.im = -w.im;
                }
                // i w (a - b).
                const double dRe = aRe - bRe, dIm = aIm - bIm;
                zr[k] = aRe + bRe - (w.re * dIm + w.im * dRe);
                zi[k] = aIm + bIm + (w.re * dRe - w.im * dIm);
            }
        });
        FFT(zr, zi, static_cast<int32_t>(half), -1, static_cast<int32_t>(half));
        inParts(half, [&](int64_t from, int64_t to) {
            for (int64_t m = from; m < to; ++m) {
                re_[2 * m] = zr[m];
                re_[2 * m + 1] = zi[m];
            }
        });
    }

    // The energy of the strongest of lines 1..top.
    double strongestEnergy() const
    {
        double strongest = 0.0;
        for (int64_t j = 1; j <= top_; ++j)
            strongest = std::max(strongest, lines_[j] * lines_[j]);
        return strongest;
    }

    // The first and last of lines 1..top within `share` of an edge (radians a row); none (first past
    // last) where no line lies there.
    std::pair<int64_t, int64_t> linesAbout(double edge, double share) const
    {
        const double line = std::numbers::pi / static_cast<double>(p_);
        return {std::max<int64_t>(1, static_cast<int64_t>(std::ceil(edge * (1.0 - share) / line))),
                std::min(top_, static_cast<int64_t>(std::floor(edge * (1.0 + share) / line)))};
    }

    // The fit of waves to lines 0..top of a transform (findWaves): what the waves fitted so far
    // leave of the lines (the rest; line 0, which holds the constant component too, is not fitted),
    // the peaks tried, and each wave's lines taken from the rest. Neighbourhoods in lines: `half`
    // each side of a peak are fitted, `lobe` each side a peak spans, `reach` each side a wave's
    // lines are taken from.
    class WaveFit {
    public:
        explicit WaveFit(const CosineBands &bands)
            : b_(bands), top_(bands.top_), line_(std::numbers::pi / static_cast<double>(bands.p_)),
              ratio_(static_cast<double>(bands.p_) / static_cast<double>(bands.v_)),
              half_(static_cast<int64_t>(std::ceil(3.0 * ratio_)) + 2),
              lobe_(static_cast<int64_t>(std::ceil(2.0 * ratio_)) + 1),
              reach_(std::max(half_, static_cast<int64_t>(std::ceil(64.0 * ratio_)))), lowest_(0.05 * line_),
              rest_(bands.lines_, bands.lines_ + bands.top_ + 1), tried_(rest_.size(), 0)
        {
            rest_[0] = 0.0;
        }

        // Up to eight peaks (sixteen tried), the highest line first, each down to a fiftieth of the
        // first, fitted in frequency, amplitude and phase to the lines about them, the lines the
        // wave gives taken from those of the next. A peak is not tried twice, but among the lowest
        // lines, where a slow wave and a drift share their lines and the second shows once the
        // first is taken out.
        void seekPeaks()
        {
            double first = 0.0;
            for (int tries = 0; tries < kMostPeaksTried && waves_.size() < kMostWaves; ++tries) {
                int64_t peak = -1;
                double best = 0.0;
                for (int64_t j = 1; j <= top_; ++j) {
                    const double height = std::fabs(at(j));
                    if (!tried_[static_cast<std::size_t>(j)] && height > best) {
                        best = height;
                        peak = j;
                    }
                }
                if (peak < 0 || best < 0.02 * first)
                    break;
                first = std::max(first, best);
                Wave w;
                const double spread = ratio_ + 0.5;
                const bool fitted = fitBetween(std::max(lowest_, (static_cast<double>(peak) - spread) * line_),
                                               (static_cast<double>(peak) + spread) * line_, 1e-2, w, true);
                if (!fitted || peak > 2 * lobe_)
                    for (int64_t j = std::max<int64_t>(1, peak - lobe_); j <= std::min(top_, peak + lobe_); ++j)
                        tried_[static_cast<std::size_t>(j)] = 1;
                if (!fitted)
                    continue;
                waves_.push_back(w);
                taken_.emplace_back();
                take(w, taken_.back());
            }
            holds_.assign(waves_.size(), 1);
        }

        // Each wave fitted again with the others taken out, four times over, so that waves closer
        // than their lines' spread (1.40 and 1.55 Hz over 12 s) are told apart: within the peak's
        // spread at first, then about the frequency found; to a hundredth of a line, and at last to
        // a ten-thousandth, where a wave holds only if its fit holds at least half of what its lines
        // hold and it keeps at least half of its own energy in them.
        void fitAgain()
        {
            for (int sweep = 0; sweep < 4; ++sweep) {
                for (std::size_t i = 0; i < waves_.size(); ++i) {
                    if (!holds_[i])
                        continue;
                    giveBack(taken_[i]);
                    const double spread = sweep < 2 ? ratio_ + 0.5 : 0.5;
                    Wave w;
                    const double x0 = std::max(lowest_, waves_[i].theta - spread * line_);
                    holds_[i] =
                        fitBetween(x0, waves_[i].theta + spread * line_, sweep < 3 ? 1e-2 : 1e-4, w, sweep < 3);
                    if (holds_[i]) {
                        waves_[i] = w;
                        take(w, taken_[i]);
                    }
                }
            }
        }

        // The waves that hold and that the range can put in a band for sure (edges: 1, 30 and
        // 200 Hz in radians a row), each with its band: clear of every edge by 2 % of it, and told
        // from it by the range (at least one line of the range's own spectrum, 2 pi / v, away, or a
        // whole period of the wave in the range). A wave up to 1 Hz with a whole period in the
        // range must also reach 3 % of the strongest such wave: lines that are not on the range's
        // own spectrum leave a weak peak below 1 Hz in the rest, which fits as a wave (20 codes at
        // 0.95 Hz beside lines of 693 and 804 codes at 2.6 and 5.9 Hz over 6.6 s) and, taken whole,
        // reads as swing in that band, where the lines left to the rest carry on as they are. A
        // drift of less than a period is no such peak and is kept, but one of less than a tenth of
        // a period that swings over the range less than a tenth as much as the strongest wave
        // (kLeastPeriodShare, kWeakestDriftShare): what the lowest lines hold fits as such a wave
        // whatever made it, and lines that do not end as they began leave it there (a run-down at
        // 7.5 kHz over 2 s left one at 0.011 Hz swinging 137 codes over the range beside an 8 Hz
        // line swinging 1815, and read the band up to 1 Hz 4.6 % of the swing off, 0.3 % without
        // it). A true drift swings more (one of 279 codes over 2.6 s beside a 2.6 Hz line swinging
        // 2336 read its band 1.3 % off when left to the lines). Any other wave gives its lines back
        // to the rest.
        std::vector<Wave> wavesTakenWhole(const double (&edges)[3])
        {
            std::vector<Wave> whole;
            const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(b_.v_);
            double strongest = 0.0;
            for (std::size_t i = 0; i < waves_.size(); ++i)
                if (holds_[i] && waves_[i].theta >= rangeLine)
                    strongest = std::max(strongest, std::hypot(waves_[i].a, waves_[i].b));
            for (std::size_t i = 0; i < waves_.size(); ++i) {
                Wave w = waves_[i];
                if (!holds_[i])
                    continue;
                const bool slowPeak = w.theta >= rangeLine && w.theta <= edges[0];
                if (slowPeak && std::hypot(w.a, w.b) < kWeakestSlowWave * strongest) {
                    giveBack(taken_[i]);
                    continue;
                }
                if (w.theta < kLeastPeriodShare * rangeLine &&
                    swingOverRows(w, b_.v_) < kWeakestDriftShare * 2.0 * strongest) {
                    giveBack(taken_[i]);
                    continue;
                }
                bool clear = w.theta > 0.0;
                double gap = std::numeric_limits<double>::infinity();
                for (double e : edges) {
                    clear = clear && std::fabs(w.theta - e) >= kEdgeShare * e;
                    gap = std::min(gap, std::fabs(w.theta - e));
                }
                if (!clear || (gap < rangeLine && w.theta < rangeLine)) {
                    giveBack(taken_[i]);
                    continue;
                }
                w.band = w.theta <= edges[0] ? 1 : w.theta < edges[1] ? 2 : w.theta < edges[2] ? 3 : 0;
                whole.push_back(w);
            }
            return whole;
        }

        // What the waves taken whole leave of the lines.
        std::vector<double> takeRest() { return std::move(rest_); }

    private:
        // A wave's lines about it (from line `first`), taken from the rest.
        struct Taken {
            int64_t first = 0;
            std::vector<double> lines;
        };

        double &at(int64_t j) { return rest_[static_cast<std::size_t>(j)]; }
        double model(const Wave &w, int64_t j) const
        {
            const std::complex<double> t = b_.waveLine(w.theta, j);
            return w.a * t.real() + w.b * t.imag();
        }
        int64_t nearest(double theta) const { return static_cast<int64_t>(std::floor(theta / line_ + 0.5)); }

        void take(const Wave &w, Taken &t)
        {
            const int64_t peak = nearest(w.theta);
            t.first = std::max<int64_t>(1, peak - reach_);
            t.lines.clear();
            LineWalk lines(b_, w.theta, t.first);
            for (int64_t j = t.first; j <= std::min(top_, peak + reach_); ++j) {
                const std::complex<double> line = lines.next();
                t.lines.push_back(w.a * line.real() + w.b * line.imag());
                at(j) -= t.lines.back();
            }
        }
        void giveBack(const Taken &t)
        {
            for (std::size_t i = 0; i < t.lines.size(); ++i)
                at(t.first + static_cast<int64_t>(i)) += t.lines[i];
        }

        // Least squares of lines lo..hi of the rest on the wave's cosine and sine lines at theta:
        // the share of the lines' energy the fit holds.
        double fit(double theta, int64_t lo, int64_t hi, Wave &w)
        {
            double cc = 0.0, cs = 0.0, ss = 0.0, rc = 0.0, rs = 0.0;
            LineWalk lines(b_, theta, lo);
            for (int64_t j = lo; j <= hi; ++j) {
                const std::complex<double> t = lines.next();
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
        }

        // The frequency between x0 and x3 that the lines about it hold best (golden section), the
        // wave there, and whether it passes as a wave: true when its fit holds at least half of what
        // the lines hold and it keeps at least half of its own energy in them (else the fit is one
        // of waves too close to tell apart); with `loose`, when the fit holds at least a third of
        // what the lines hold, whatever its own energy there (a wave beside another one, fitted
        // again once the other is taken out).
        bool fitBetween(double x0, double x3, double tolerance, Wave &w, bool loose)
        {
            const int64_t peak = nearest((x0 + x3) / 2.0);
            const int64_t lo = std::max<int64_t>(1, peak - half_), hi = std::min(top_, peak + half_);
            const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
            double x1 = x3 - golden * (x3 - x0), x2 = x0 + golden * (x3 - x0);
            double f1 = fit(x1, lo, hi, w), f2 = fit(x2, lo, hi, w);
            for (int i = 0; i < 48 && x3 - x0 > tolerance * line_; ++i) {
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
            LineWalk lines(b_, w.theta, lo);
            for (int64_t j = lo; j <= hi; ++j) {
                energy += at(j) * at(j);
                const std::complex<double> line = lines.next();
                const double m = w.a * line.real() + w.b * line.imag();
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
        }

        const CosineBands &b_;
        int64_t top_;
        double line_, ratio_;
        int64_t half_, lobe_, reach_;
        double lowest_;
        std::vector<double> rest_;
        std::vector<char> tried_;
        std::vector<Wave> waves_;
        std::vector<Taken> taken_;
        std::vector<char> holds_;
    };

    // Adds sign times the waves taken whole that lie in band bandX (-1: all of them) to the rows of x,
    // and those in band bandY to the rows of y (none: y null), both reordered as the transform holds
    // them (packed: as its transform of P/2 points does); with mirror also to the rows past the range
    // that repeat them.
    void addWaves(double *x, int bandX, double *y, int bandY, double sign, bool mirror, bool packed) const
    {
        constexpr int kLanes = 8;
        // A wave's amplitudes, its turn over eight rows and its phasors at the first eight rows of
        // a run from row 0 (turned to a run's first row by that row's own).
        struct Turning {
            double theta, a, b, tr, ti;
            double laneRe[kLanes], laneIm[kLanes];
        };
        std::vector<Turning> chosen[2];
        for (const Wave &w : waves_) {
            const bool inX = bandX < 0 || w.band == bandX, inY = y && w.band == bandY;
            if (!inX && !inY)
                continue;
            Turning turning{w.theta, sign * w.a, sign * w.b, std::cos(kLanes * w.theta), std::sin(kLanes * w.theta),
                            {}, {}};
            for (int k = 0; k < kLanes; ++k) {
                turning.laneRe[k] = std::cos(w.theta * static_cast<double>(k));
                turning.laneIm[k] = std::sin(w.theta * static_cast<double>(k));
            }
            if (inX)
                chosen[0].push_back(turning);
            if (inY)
                chosen[1].push_back(turning);
        }
        if (chosen[0].empty() && chosen[1].empty())
            return;
        double *const into[2] = {x, y};
        // Rows in runs of 512 from the range's first row (the same runs whatever the parts, so that
        // the values do not depend on the threads): the waves summed into a run of their own, each
        // by eight turning phasors a row apart, each turning eight rows at a time, set afresh at the
        // run's first row (so that rounding does not gather), then added to the rows.
        constexpr int64_t kRun = 512;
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
                    for (const Turning &w : chosen[t]) {
                        const double cr = std::cos(w.theta * static_cast<double>(s0));
                        const double ci = std::sin(w.theta * static_cast<double>(s0));
                        Lanes zr, zi;
                        for (int k = 0; k < kLanes; ++k) {
                            zr[k] = cr * w.laneRe[k] - ci * w.laneIm[k];
                            zi[k] = cr * w.laneIm[k] + ci * w.laneRe[k];
                        }
                        const double tr = w.tr, ti = w.ti, a = w.a, b = w.b;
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
                        rows[slot(position(s + o_), packed)] += value;
                        if (mirror && s >= 2 * v_ - p_)
                            rows[slot(position(2 * v_ - 1 - s), packed)] += value;
                    }
                }
            }
        });
    }

    // Line j (as transform() leaves it) of the wave cos(theta r) (real part) and sin(theta r)
    // (imaginary part) over the range's rows r = 0 .. v-1 carried on to P rows by their mirror image:
    // (1/P) times the sum over the P rows of the wave times cos(pi j (2r + 1) / 2P), each part of it
    // a geometric sum turned by a phase of its own.
    std::complex<double> waveLine(double theta, int64_t j) const
    {
        const double phi = std::numbers::pi * static_cast<double>(j) / (2.0 * static_cast<double>(p_));
        // Rows 0 .. v-1, then rows v .. P-1, which hold rows 2v-P .. v-1 backwards.
        const Ratio up(theta + 2.0 * phi), down(theta - 2.0 * phi);
        std::complex<double> sum = up.sum(0, v_, phi) + down.sum(0, v_, -phi);
        const double m = phi * static_cast<double>(4 * v_ - 1);
        sum += down.sum(2 * v_ - p_, p_ - v_, m) + up.sum(2 * v_ - p_, p_ - v_, -m);
        return sum / (2.0 * static_cast<double>(p_));
    }

    // Sums of e^(i a s) over runs of s for one a: the ratio a is taken as, within one turn of 0.
    struct Ratio {
        explicit Ratio(double a)
            : r(std::fabs(a) < std::numbers::pi ? a : std::remainder(a, 2.0 * std::numbers::pi)),
              half(std::sin(r / 2.0))
        {
        }

        // e^(i turn) times the sum of e^(i a s) over s = s0 .. s0 + count - 1.
        std::complex<double> sum(int64_t s0, int64_t count, double turn) const
        {
            if (count <= 0)
                return 0.0;
            const double n = static_cast<double>(count);
            const double size = std::fabs(r) < 1e-12 ? n : std::sin(r * n / 2.0) / half;
            const double phase = turn + r * (static_cast<double>(s0) + (n - 1.0) / 2.0);
            return {size * std::cos(phase), size * std::sin(phase)};
        }

        double r, half;
    };

    // waveLine(theta, j) for j = first, first + 1, ...: every sine and phase in it moves by a fixed
    // angle from a line to the next, so each is turned on from the line before (the first set
    // afresh); where the sine of half a ratio comes within a few turns of zero (the line about the
    // wave, where the quotient would lose its digits), the line is made afresh instead.
    class LineWalk {
    public:
        LineWalk(const CosineBands &bands, double theta, int64_t first) : b_(bands), theta_(theta), j_(first)
        {
            const double p = static_cast<double>(bands.p_), v = static_cast<double>(bands.v_);
            const double delta = std::numbers::pi / (2.0 * p);
            const double phi = delta * static_cast<double>(first);
            const double up = theta + 2.0 * phi, down = theta - 2.0 * phi;
            const double n2 = p - v, mid2 = (2.0 * v - p) + (n2 - 1.0) / 2.0, m = phi * (4.0 * v - 1.0);
            nearZero_ = 4.0 * delta;
            second_ = bands.p_ > bands.v_;
            // Half ratios (up, down), then for each sum: e^(i a n / 2) and its phase.
            set(half_[0], halfStep_[0], up / 2.0, delta);
            set(half_[1], halfStep_[1], down / 2.0, -delta);
            set(size_[0], sizeStep_[0], up * v / 2.0, delta * v);
            set(phase_[0], phaseStep_[0], phi + up * (v - 1.0) / 2.0, delta * v);
            set(size_[1], sizeStep_[1], down * v / 2.0, -delta * v);
            set(phase_[1], phaseStep_[1], -phi + down * (v - 1.0) / 2.0, -delta * v);
            set(size_[2], sizeStep_[2], down * n2 / 2.0, -delta * n2);
            set(phase_[2], phaseStep_[2], m + down * mid2, delta * (4.0 * v - 1.0) - 2.0 * delta * mid2);
            set(size_[3], sizeStep_[3], up * n2 / 2.0, delta * n2);
            set(phase_[3], phaseStep_[3], -m + up * mid2, -delta * (4.0 * v - 1.0) + 2.0 * delta * mid2);
            scale_ = 1.0 / (2.0 * p);
        }

        // The line at j, then on to the next.
        std::complex<double> next()
        {
            std::complex<double> line;
            if (std::fabs(half_[0].imag()) < nearZero_ || std::fabs(half_[1].imag()) < nearZero_) {
                line = b_.waveLine(theta_, j_);
            } else {
                const int sums = second_ ? 4 : 2;
                // Sums 0 and 3 have the ratio up, 1 and 2 the ratio down.
                for (int k = 0; k < sums; ++k) {
                    const double half = half_[k == 0 || k == 3 ? 0 : 1].imag();
                    line += phase_[k] * (size_[k].imag() / half);
                }
                line *= scale_;
            }
            ++j_;
            for (int k = 0; k < 2; ++k)
                half_[k] = turn(half_[k], halfStep_[k]);
            for (int k = 0; k < 4; ++k) {
                size_[k] = turn(size_[k], sizeStep_[k]);
                phase_[k] = turn(phase_[k], phaseStep_[k]);
            }
            return line;
        }

    private:
        static void set(std::complex<double> &z, std::complex<double> &step, double angle, double by)
        {
            z = {std::cos(angle), std::sin(angle)};
            step = {std::cos(by), std::sin(by)};
        }
        static std::complex<double> turn(std::complex<double> z, std::complex<double> by)
        {
            return {z.real() * by.real() - z.imag() * by.imag(), z.real() * by.imag() + z.imag() * by.real()};
        }

        const CosineBands &b_;
        double theta_;
        int64_t j_;
        double nearZero_ = 0.0, scale_ = 0.0;
        bool second_ = false;
        std::complex<double> half_[2], halfStep_[2], size_[4], sizeStep_[4], phase_[4], phaseStep_[4];
    };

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

// The longest predictor the range is carried on by (endStretchOrder).
constexpr int kLongestPredictor = 64;

// Two lanes of doubles (the width every x86-64 core has); loadLanes fills them from any address.
typedef double Lanes2 __attribute__((vector_size(2 * sizeof(double))));

inline void loadLanes(Lanes2 &v, const double *p)
{
    std::memcpy(&v, p, sizeof v);
}

// The sums of f[i] g[i] and of f[i]^2 + g[i]^2 over i = 0 .. n-1, four rows at a time in two
// pairs of lanes each.
std::pair<double, double> pairSums(const double *f, const double *g, int64_t n)
{
    Lanes2 cross[2] = {}, energy[2] = {};
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int h = 0; h < 2; ++h) {
            Lanes2 x, y;
            loadLanes(x, f + i + 2 * h);
            loadLanes(y, g + i + 2 * h);
            cross[h] += x * y;
            energy[h] += x * x + y * y;
        }
    const Lanes2 c2 = cross[0] + cross[1], e2 = energy[0] + energy[1];
    double c = c2[0] + c2[1], e = e2[0] + e2[1];
    for (; i < n; ++i) {
        c += f[i] * g[i];
        e += f[i] * f[i] + g[i] * g[i];
    }
    return {c, e};
}

// The coefficients a[1..order] (a[0] = 1) of the predictor x[n] = -(a[1] x[n-1] + ... + a[order]
// x[n-order]) fitted to x[0..count) by Burg's method: each order's reflection is the one that makes
// the forward and backward errors of the rows smallest together, which keeps the predictor stable.
// f[t] holds the forward error of row t, and b[t - m] the backward error of row t at order m: each
// order pairs f[t] with b[t - 1] of the order before, both at the same place of their arrays, so
// that the rows update side by side.
std::vector<double> burgPredictor(const double *x, int64_t count, int order)
{
    std::vector<double> f(x, x + count), b(x, x + count), a(static_cast<std::size_t>(order) + 1, 0.0),
        prev(a.size());
    a[0] = 1.0;
    for (int m = 1; m <= order && m < count; ++m) {
        // Rows t = m .. count-1: f[t] and b[t - m] (the backward error of row t - 1).
        double *const ft = f.data() + m;
        double *const bt = b.data();
        const int64_t n = count - m;
        const auto [num, den] = pairSums(ft, bt, n);
        if (!(den > 0.0))
            break;
        const double k = -2.0 * num / den;
        std::copy(a.begin(), a.begin() + m + 1, prev.begin());
        for (int i = 1; i <= m; ++i)
            a[static_cast<std::size_t>(i)] = prev[static_cast<std::size_t>(i)] + k * prev[static_cast<std::size_t>(m - i)];
        for (int64_t i = 0; i < n; ++i) {
            const double fo = ft[i], bo = bt[i];
            ft[i] = fo + k * bo;
            bt[i] = bo + k * fo;
        }
    }
    return a;
}

// Rows of zeros the rows a predictor carries on are led by (carry).
constexpr int64_t kLeadingZeros = (kLongestPredictor + 7) / 8 * 8;

// The rows a predictor of `order` (coefficients a) carries on past rows 0..count-1 of y (which
// lead them with kLeadingZeros zeros: row t at y[kLeadingZeros + t]) into the rows after them,
// their mean added back into out; false where a row leaves `reach` of the mean (or is no number).
// Each row is the dot product of the coefficients, reversed and led by zeros to a multiple of
// eight, with the rows before it, in four pairs of lanes.
bool carry(std::vector<double> &y, int64_t count, const std::vector<double> &a, int order, double mean, double reach,
           double *out, int64_t more)
{
    const int lanes = (order + 7) / 8 * 8;
    std::array<double, kLeadingZeros> c{};
    for (int i = 1; i <= order; ++i)
        c[static_cast<std::size_t>(lanes - i)] = -a[static_cast<std::size_t>(i)];
    double *const rows = y.data() + kLeadingZeros;
    for (int64_t t = count; t < count + more; ++t) {
        const double *const past = rows + t - lanes;
        Lanes2 sums[4] = {};
        for (int j = 0; j < lanes; j += 8)
            for (int h = 0; h < 4; ++h) {
                Lanes2 x, z;
                loadLanes(x, c.data() + j + 2 * h);
                loadLanes(z, past + j + 2 * h);
                sums[h] += x * z;
            }
        const Lanes2 all = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        const double sum = all[0] + all[1];
        if (!(std::abs(sum) <= reach))
            return false;
        rows[t] = sum;
        out[t - count] = sum + mean;
    }
    return true;
}

// Rows `more` rows on past x[0..count) (count rows in time order, the nearest last) into out, as
// the predictor fitted to them (their mean taken out first and added back) carries them on. Fitted
// to rows whose energy dies away (the ringing a step leaves in a band, rows near zero), the
// predictor can hold a pole just outside the unit circle through rounding, and carried on over
// thousands of rows the rows grow without bound: where they leave four times `reach` (the farthest
// the range's own rows lie from their mean), they are carried on again with the poles drawn in
// (coefficient i scaled by 0.999^i, so that they die away within some thousand rows), and where
// even those leave it, the mean stands for them.
void predictOn(const double *x, int64_t count, int order, double *out, int64_t more, double reach)
{
    double mean = 0.0;
    for (int64_t t = 0; t < count; ++t)
        mean += x[t];
    mean /= static_cast<double>(count);
    std::vector<double> y(static_cast<std::size_t>(kLeadingZeros + count + more));
    for (int64_t t = 0; t < count; ++t)
        y[static_cast<std::size_t>(kLeadingZeros + t)] = x[t] - mean;
    order = static_cast<int>(std::min<int64_t>(order, count / 4));
    std::vector<double> a = burgPredictor(y.data() + kLeadingZeros, count, order);
    const double bound = 4.0 * reach;
    if (carry(y, count, a, order, mean, bound, out, more))
        return;
    double scale = 1.0;
    for (int i = 1; i <= order; ++i) {
        scale *= 0.999;
        a[static_cast<std::size_t>(i)] *= scale;
    }
    if (carry(y, count, a, order, mean, bound, out, more))
        return;
    std::fill(out, out + more, mean);
}

} // namespace

namespace {

// What the bands are read from: the range's rows, its rate (Hz), the line spacing of its spectrum
// (rate / rows), its revolutions and the nominal speed (rpm).
struct RangeShape {
    int64_t rows;
    double rate;
    double step;
    int64_t revolutions;
    double rpm;
};

// The swings of the three bands (up to 1 Hz, 1-30 Hz, 30-200 Hz) in codes, and their means.
struct BandValues {
    double max[3] = {0.0, 0.0, 0.0};
    double mean[3] = {0.0, 0.0, 0.0};
};

// The lines of each band in a transform of `points` points of a range of v rows whose spectrum has
// lines L1, L30 and L200 at 1, 30 and 200 Hz: line j of the cosine transform of the v rows lies at
// j x step / 2 Hz, and a band that holds the spectrum's lines up to L holds that transform's lines
// up to 2L. A transform of more points gives each of its lines to the band of the nearest line of
// the v rows' own transform (the last line below 2L + 1/2), so that a range too short to tell a
// wave just above 1 Hz from one below reads it where its spectrum shows it.
struct BandEdges {
    int64_t v, L1, L30, L200;
    double oneHertz; // radians a row

    int64_t below(int64_t L, int64_t points) const { return std::min(((4 * L + 1) * points - 1) / (2 * v), points - 1); }
    std::array<Lines, 3> lines(int64_t points) const
    {
        const int64_t b1 = below(L1, points), b30 = below(L30, points), b200 = below(L200, points);
        return {Lines{0, b1}, Lines{b1 + 1, b30}, Lines{b30 + 1, b200}};
    }
    // The lines of the range carried on by prediction to `points` points: as lines() gives them, but
    // with the bands up to 1 Hz and 1-30 Hz meeting at 1 Hz itself. The prediction tells lines apart
    // more finely than the range's spectrum, whose line nearest 1 Hz lies up to three quarters of a
    // line off it (0.98 Hz on a range of 18.6 s): a line there that the range's mirror image spreads
    // over both bands the prediction keeps on its own side of that line, so that a line moving from
    // 0.98 to 1.02 Hz, below 1 Hz for half the range, read the band up to 1 Hz 20 % of the swing short.
    std::array<Lines, 3> carriedLines(int64_t points) const
    {
        std::array<Lines, 3> l = lines(points);
        const int64_t last = std::clamp<int64_t>(lastLineBelow(oneHertz, points), -1, l[1].hi);
        l[0].hi = last;
        l[1].lo = last + 1;
        return l;
    }
};

// A range is resampled down by a power of two D to a coarse rate from `lowest` Hz up to twice it,
// and its band signals read on a grid of U times that rate (U a power of two, at most D), so that a
// wave at the band's top has some 32 points a period there; with U = D the grid is the rows. A range
// is resampled down to `fewest` rows at least, and the prediction carries it on over kTrimmedRows
// rows at each end, or over `leastTrimmed` where it strays from them (carriedOn).
struct Resampling {
    int64_t D = 1;
    int64_t U = 1;
    int64_t fewest = 64;
    int64_t leastTrimmed = 8;
};

Resampling resamplingFor(double rate, double lowest, double gridRate, int64_t fewest, int64_t leastTrimmed)
{
    Resampling r;
    r.fewest = fewest;
    r.leastTrimmed = leastTrimmed;
    while (rate / static_cast<double>(2 * r.D) >= lowest)
        r.D *= 2;
    while (r.U < r.D && rate / static_cast<double>(r.D) * static_cast<double>(r.U) < gridRate)
        r.U *= 2;
    return r;
}

// The rows at each end of a range resampled down that the prediction carries on over rather than
// from: the resampling blurs them with the range's mirror image, and a line that moves (a run-down)
// goes astray carried on from rows nearer the end. For the band 1-30 Hz, where the prediction from the
// rows within misses the trimmed rows beyond the outermost four by more than a tenth of the rows'
// reach, those four alone are carried on over: an impact begins or ends there, and what it leaves
// below 30 Hz no prediction from the rows before it brings back (bursts of 47 Hz every 2.8 s beside a
// 43.5 Hz line at 1793 Hz, one beginning 31 rows into the range, read 0.8 % of the swing over in that
// band with 8 of its 224 rows a second carried over, 0.01 % with 4; a run-down's prediction misses
// those rows by a few thousandths of the reach).
constexpr int64_t kTrimmedRows = 8;
constexpr int64_t kSlowLeastTrimmedRows = 8, kMiddleLeastTrimmedRows = 4;
constexpr double kStrayShare = 0.1;
// A line left standing about the 1 Hz edge with this share of the strongest line's energy or more
// leaves the bands up to 1 Hz and 1-30 Hz to the cosine transform alone.
constexpr double kUnexplainedNearEdge = 0.005;
// The predictor's order and the rows nearest an end of the resampled rows it is fitted to.
constexpr int kPredictorOrder = 32;
constexpr int64_t kRowsPredictedFrom = 2048;
// The end stretches of the band 30-200 Hz (endStretchRows, endStretchOrder).
constexpr int64_t kFewestEndStretchRows = 8192, kNearEdgeEndStretchRows = 65536;
// The rows nearest each end of a stretch carried on at the full rate (carriedStretch) that its
// predictor is fitted to. Fitted to 2048, less than a second at 2-9 kHz, the predictor carried a
// run-down's slow lines on astray, and the band 30-200 Hz of a pole line near 30 Hz read their
// ringing: a 28.8 Hz line in a run-down over 71 s at 4354 Hz read 7.0 % of the swing there for
// nothing, 0.05 % so.
constexpr int64_t kEndStretchRowsPredictedFrom = 8192;
// A line within this share of 30 or 200 Hz with kSweepLeast of the strongest line's energy or more
// calls for the longer end stretches (a line wandering about 38.7 Hz over 10 s at 10.1 kHz read
// 0.9 % of the swing off in the band 30-200 Hz from the shorter ones, 0.2 % from the longer; one
// about 19.7 Hz over 18.6 s at 8.2 kHz 0.72 % and 0.06 %, one about 40.8 Hz over 6.2 s at 14 kHz
// 0.60 % and 0.25 %). Held to half of the edge instead, a run-down whose 2X stood at 15.7 Hz read
// that band 0.46 % of the swing further from the longer ones.
constexpr double kLongStretchEdgeShare = 0.4;
constexpr int kLongPredictorOrder = kLongestPredictor;
constexpr int64_t kMostRowsWithShortPredictor = int64_t(1) << 17;
// The band up to 1 Hz goes by the range resampled down to 16-32 rows a second and read on a grid of
// 64 a second and more; the band 1-30 Hz by 170-340 rows a second, read on a grid of 500 a second
// and more (on a grid coarser than the rows, at least 16 points a period of 30 Hz).
constexpr double kSlowCoarseRate = 16.0, kSlowGridRate = 64.0;
constexpr double kMiddleCoarseRate = 170.0, kMiddleGridRate = 500.0;
// The fewest rows each is resampled down to: a range of a few seconds keeps 2048 rows for the band
// 1-30 Hz (as many as the predictor is fitted to), where 170 a second would leave it a few hundred
// and the prediction of a moving line short of rows; the band up to 1 Hz keeps its rate, since a
// predictor over more rows a second spans too short a time for its slow lines.
constexpr int64_t kSlowFewestRows = 64, kMiddleFewestRows = kRowsPredictedFrom;
// A line within 15 % of the 30 Hz edge with 0.3 % of the strongest line's energy or more, spanning
// the lines about it that hold a fifth of its energy, is looked at for a sweep (movingLineAt).
constexpr double kSweepEdgeShare = 0.15, kSweepLeast = 0.003, kSweepLevel = 0.2;
// The resampling keeps the lines below 40 % of the coarse rate's half whole and none above 90 % of
// it, a raised cosine between.
constexpr double kPassShare = 0.4, kStopShare = 0.9;
// Where the resampling keeps half of a line: the highest a wave refitted as a sweep may lie.
constexpr double kHalfKeptShare = 0.5 * (kPassShare + kStopShare);

// The share of a wave of theta radians a row that the range resampled down by D keeps
// (resampledRows tapers its lines so).
double resampledGain(double theta, int64_t D)
{
    if (D <= 1)
        return 1.0;
    return taperWeight(theta * static_cast<double>(D) / std::numbers::pi, kPassShare, kStopShare);
}

// Memory of its own for a cosine transform of `points` points over v rows lying from row offset.
struct OwnBands {
    OwnBands(int64_t v, int64_t points, int64_t offset)
        : memory(new double[static_cast<std::size_t>(2 * points)]),
          bands(memory.get(), memory.get() + points, v, points, offset)
    {
    }
    std::unique_ptr<double[]> memory;
    CosineBands bands;
};

// The range (the remainder that `range` holds the lines of) resampled down by D: its values at the
// centres of blocks of D rows, for the `count` blocks that lie wholly in it. They come from the
// range's lines below the coarse rate's half, tapered, summed back over P / D points: the cosine
// transform of P / D points has its rows at those centres.
std::vector<double> resampledRows(const CosineBands &range, int64_t D, int64_t count)
{
    const int64_t points = range.points() / D;
    const int64_t top = std::min(points - 1, range.top());
    OwnBands coarse(points, points, 0);
    coarse.bands.prepare(top);
    // Resampled down, the lines are tapered toward the coarse rate's half; the rows themselves keep
    // every line.
    const double pass = D > 1 ? kPassShare * static_cast<double>(points) : static_cast<double>(points);
    const double stop = D > 1 ? kStopShare * static_cast<double>(points) : static_cast<double>(points);
    coarse.bands.copyLines(range, top, pass, stop);
    coarse.bands.signals(Lines{0, top}, Lines{1, 0}, -1, -1);
    std::vector<double> rows(static_cast<std::size_t>(count));
    for (int64_t m = 0; m < count; ++m)
        rows[static_cast<std::size_t>(m)] = coarse.bands.at(true, m);
    return rows;
}

// The rows carried on beyond both ends by linear prediction into `points` rows, the rows themselves
// from row `before`: at each end a predictor of `order` fitted by Burg's method to the rows nearest it,
// `trim` rows in from it, carries them on from there (over the trimmed rows too: the resampling blurs
// the range's last rows with its mirror image). Where that prediction misses the trimmed rows beyond
// the `fewest` outermost by more than kStrayShare of the rows' reach, it is made again from `fewest`
// rows in (kTrimmedRows). The predictor is fitted to `fittedMost` rows at most.
std::vector<double> carriedOn(const std::vector<double> &rows, int order, int64_t points, int64_t before, int64_t trim,
                              int64_t fewest, int64_t fittedMost = kRowsPredictedFrom)
{
    const auto count = static_cast<int64_t>(rows.size());
    trim = std::min(trim, count / 8);
    fewest = std::min(fewest, trim);
    const int64_t fitted = std::min(count - 2 * trim, fittedMost);
    // How far the range's rows lie from their mean: a continuation that leaves it far behind has
    // gone astray (predictOn).
    double mean = 0.0;
    for (const double r : rows)
        mean += r;
    mean /= static_cast<double>(count);
    double reach = 0.0;
    for (const double r : rows)
        reach = std::max(reach, std::abs(r - mean));
    // One end: x holds the rows in time order toward it; out[-t] on receives the rows from t rows in
    // from it (t the rows carried over there) and the `more` past it.
    auto carryEnd = [&](const double *x, double *out, int64_t more) {
        std::vector<double> ahead(static_cast<std::size_t>(trim + more));
        predictOn(x + count - trim - fitted, fitted, order, ahead.data(), trim + more, reach);
        double miss = 0.0;
        for (int64_t k = 0; k < trim - fewest; ++k)
            miss = std::max(miss, std::abs(ahead[static_cast<std::size_t>(k)] - x[count - trim + k]));
        int64_t t = trim;
        if (miss > kStrayShare * reach) {
            t = fewest;
            ahead.resize(static_cast<std::size_t>(t + more));
            predictOn(x + count - t - fitted, fitted, order, ahead.data(), t + more, reach);
        }
        std::copy(ahead.begin(), ahead.begin() + t + more, out - t);
    };
    std::vector<double> all(static_cast<std::size_t>(points));
    // Backwards from the first rows: the rows reversed, carried on, and turned back.
    std::vector<double> reversed(static_cast<std::size_t>(before + count));
    std::reverse_copy(rows.begin(), rows.end(), reversed.begin());
    carryEnd(reversed.data(), reversed.data() + count, before);
    std::reverse_copy(reversed.begin(), reversed.end(), all.begin());
    carryEnd(rows.data(), all.data() + before + count, points - before - count);
    return all;
}

// Band signals of the range read on a grid of G rows: point i of the grid lies at row
// G i + (G - 1) / 2 of the range (the rows themselves for G = 1).
struct GridBands {
    std::unique_ptr<OwnBands> own; // none when the signals lie in another's transform
    const CosineBands *signals = nullptr;
    int64_t G = 1;

    // The smallest and largest value of band a (real part) or b over the grid points among rows
    // [from, to); on a grid coarser than the rows each extreme is taken from the parabola through
    // it and its two neighbours. Nothing (lo above hi) where no point lies there.
    std::pair<double, double> extremes(bool a, int64_t from, int64_t to) const
    {
        const int64_t first = pointsBefore(from), last = pointsBefore(to);
        if (first >= last)
            return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        const CosineBands &b = *signals;
        if (G == 1)
            return b.span(a, first, last);
        const CosineBands::Extremes e = b.extremes(a, first, last);
        auto vertex = [&](int64_t i) {
            const double y0 = b.at(a, i - 1), y1 = b.at(a, i), y2 = b.at(a, i + 1);
            const double bend = y0 - 2.0 * y1 + y2;
            if (i <= first || i >= last - 1 || bend == 0.0)
                return y1;
            const double shift = std::clamp((y0 - y2) / (2.0 * bend), -0.5, 0.5);
            return y1 - 0.25 * (y0 - y2) * shift;
        };
        return {vertex(e.loAt), vertex(e.hiAt)};
    }

    // The grid points that lie before row r (r >= 0): those with 2 G i + G - 1 < 2 r.
    int64_t pointsBefore(int64_t r) const
    {
        const int64_t twice = 2 * r - G + 1;
        return twice > 0 ? (twice + 2 * G - 1) / (2 * G) : 0;
    }
};

// The waves taken whole as a grid of G rows from row `first` counts them: point i at row
// first + G i + (G - 1) / 2.
std::vector<Wave> wavesOnGrid(const std::vector<Wave> &waves, int64_t G, int64_t first = 0)
{
    std::vector<Wave> grid = waves;
    for (Wave &w : grid) {
        const double phase = w.theta * (static_cast<double>(first) + static_cast<double>(G - 1) / 2.0);
        const double a = w.a * std::cos(phase) + w.b * std::sin(phase);
        w.b = w.b * std::cos(phase) - w.a * std::sin(phase);
        w.a = a;
        w.theta *= static_cast<double>(G);
    }
    return grid;
}

// The waves taken whole split into those within two lines of the spectrum of a range of v rows of a
// line sweeping through `span` (first) and the others: steady waves fitted to a line that moves
// stand for it only in part.
std::pair<std::vector<Wave>, std::vector<Wave>> wavesNearAndApart(const std::vector<Wave> &waves, LineSpan span,
                                                                  int64_t v)
{
    const double apart = 2.0 * 2.0 * std::numbers::pi / static_cast<double>(v);
    std::pair<std::vector<Wave>, std::vector<Wave>> split;
    for (const Wave &w : waves)
        (w.theta < span.lo - apart || w.theta > span.hi + apart ? split.second : split.first).push_back(w);
    return split;
}

// Adds the waves to rows 0 .. count-1.
void addWavesTo(std::vector<double> &rows, const std::vector<Wave> &waves)
{
    for (const Wave &w : waves)
        for (std::size_t m = 0; m < rows.size(); ++m) {
            const double p = w.theta * static_cast<double>(m);
            rows[m] += w.a * std::cos(p) + w.b * std::sin(p);
        }
}

// A wave whose frequency moves at a steady pace, a cos(phi(m)) + b sin(phi(m)) over rows m, with
// phi(m) = theta (m - centre) + kappa (m - centre)^2 / 2: theta its frequency at row `centre` and
// kappa its change a row, both in radians a row. A run-down or run-up moves a line so.
struct Sweep {
    double theta = 0.0, kappa = 0.0, centre = 0.0, a = 0.0, b = 0.0;

    double phase(double m) const
    {
        const double t = m - centre;
        return theta * t + 0.5 * kappa * t * t;
    }
    double at(double m) const
    {
        const double p = phase(m);
        return a * std::cos(p) + b * std::sin(p);
    }
    // Whether its frequency passes `edge` (radians a row) between rows 0 and rows - 1.
    bool crosses(double edge, int64_t rows) const
    {
        const double first = theta - kappa * centre, last = theta + kappa * (static_cast<double>(rows - 1) - centre);
        return (first - edge) * (last - edge) < 0.0;
    }
};

// Fits a and b of `sweep` (its theta, kappa and centre set) by least squares to the second
// differences d of rows (d[m] = x[m+1] - 2 x[m] + x[m-1], d[0] and the last unused): a slow wave
// or a drift of the rows, which would leak into a line fitted to them, leaves next to nothing
// there, while the line at frequency theta(m) comes out times -4 sin^2(theta(m) / 2). Returns the
// energy the fit explains.
double fitSweepAmplitudes(const std::vector<double> &d, Sweep &sweep)
{
    // The phasors e^(i phi(m)) and e^(i theta(m)) (theta(m) the frequency at row m) go from row to
    // row by turns: phi(m + 1) = phi(m) + theta(m) + kappa / 2, theta(m + 1) = theta(m) + kappa. They
    // are taken afresh from a sine and cosine every kRowsPerTurnRun rows, before the turns' rounding
    // adds up.
    constexpr std::size_t kRowsPerTurnRun = 64;
    const double halfRe = std::cos(0.5 * sweep.kappa), halfIm = std::sin(0.5 * sweep.kappa);
    const double turnRe = halfRe * halfRe - halfIm * halfIm, turnIm = 2.0 * halfRe * halfIm;
    double atRe = 1.0, atIm = 0.0, freqRe = 1.0, freqIm = 0.0;
    double cc = 0.0, ss = 0.0, cs = 0.0, dc = 0.0, ds = 0.0;
    for (std::size_t m = 1; m + 1 < d.size(); ++m) {
        if ((m - 1) % kRowsPerTurnRun == 0) {
            const auto r = static_cast<double>(m);
            const double p = sweep.phase(r), f = sweep.theta + sweep.kappa * (r - sweep.centre);
            atRe = std::cos(p);
            atIm = std::sin(p);
            freqRe = std::cos(f);
            freqIm = std::sin(f);
        }
        // -4 sin^2(theta(m) / 2)
        const double gain = 2.0 * (freqRe - 1.0);
        const double c = gain * atRe, s = gain * atIm;
        const double stepRe = freqRe * halfRe - freqIm * halfIm, stepIm = freqRe * halfIm + freqIm * halfRe;
        const double nextRe = atRe * stepRe - atIm * stepIm;
        atIm = atRe * stepIm + atIm * stepRe;
        atRe = nextRe;
        const double nextFreqRe = freqRe * turnRe - freqIm * turnIm;
        freqIm = freqRe * turnIm + freqIm * turnRe;
        freqRe = nextFreqRe;
        cc += c * c;
        ss += s * s;
        cs += c * s;
        dc += d[m] * c;
        ds += d[m] * s;
    }
    const double det = cc * ss - cs * cs;
    if (!(det > 0.0)) {
        sweep.a = sweep.b = 0.0;
        return 0.0;
    }
    sweep.a = (dc * ss - ds * cs) / det;
    sweep.b = (ds * cc - dc * cs) / det;
    return sweep.a * dc + sweep.b * ds;
}

// The line sweeping through `span` (radians a row of `rows`) fitted to the rows: its frequency at
// their middle row and its pace (either way, as fast as the span over the rows or within 40 % of
// it) tried on a grid, then on finer grids about the best, each 2.5 times finer than the last,
// down to a phase at the ends of the rows within a few hundredths of a turn, the one that explains
// the most energy kept.
Sweep fitSweep(const std::vector<double> &rows, LineSpan span)
{
    std::vector<double> d(rows.size(), 0.0);
    for (std::size_t m = 1; m + 1 < rows.size(); ++m)
        d[m] = rows[m + 1] - 2.0 * rows[m] + rows[m - 1];
    const auto n = static_cast<double>(rows.size());
    const double width = span.hi - span.lo, middle = 0.5 * (span.lo + span.hi), pace = width / n;
    Sweep best;
    best.centre = 0.5 * (n - 1.0);
    double most = -1.0;
    auto tryOne = [&](double theta, double kappa) {
        Sweep sweep;
        sweep.centre = best.centre;
        sweep.theta = theta;
        sweep.kappa = kappa;
        const double energy = fitSweepAmplitudes(d, sweep);
        if (energy > most) {
            most = energy;
            best = sweep;
        }
    };
    for (double sign : {-1.0, 1.0})
        for (int i = -3; i <= 3; ++i)
            for (int j = 0; j <= 4; ++j)
                tryOne(middle + 0.1 * width * i, sign * pace * (0.6 + 0.2 * j));
    for (double finer : {1.0, 0.4, 0.16, 0.064, 0.0256}) {
        const double theta = best.theta, kappa = best.kappa;
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                tryOne(theta + 0.05 * finer * width * i, kappa + 0.1 * finer * pace * j);
    }
    return best;
}

std::vector<Sweep> wavesAsSweeps(std::vector<double> &coarse, std::vector<Wave> &waves, int64_t D, int64_t v,
                                 const BandEdges &edges);
void addSweepsTo(CosineBands &fine, int64_t points, int64_t G, int64_t D, const std::vector<Sweep> &sweeps);

// Bands `low` (real part) and `high` (imaginary part, -1: none) of the range whose remainder `range`
// holds the lines of, each with the waves taken whole that lie in it, from the range resampled down
// as r says and carried on beyond both ends by prediction at that rate, to four times its rows, so
// that a line whose frequency moves goes on past the ends as it went before them (a predictor at the
// full rate spans too short a time to follow a slow line). They are read on the grid r gives.
// Each line sweeping near a band edge (`sweeping`) is fitted and taken out of the rows resampled down
// first, one after the other, and added back over all the rows carried on as it sweeps on: a
// predictor blurs such a line and carries it on as a mixture of steady lines, whose share on either
// side of the edge is not the line's. Where a line passes the 30 Hz edge within the range, the band
// `low` ends at the last line below the edge itself rather than at the line of the range's spectrum
// nearest it: a sweep crosses into a band where its frequency passes the edge, and that line may lie
// up to three quarters of a line below it, 0.37 Hz on a range of 2 s, which a line sweeping 1.4 Hz
// a second takes a quarter of a second to cross (a 31 Hz pole line falling by 2.9 Hz over 2 s read
// the band 1-30 Hz 11 % of the swing short so). Where it passes the edge only beyond the ends, what
// the band holds depends on where the line goes after them, which the range cannot tell, and the
// edge stays where it was. The bands carried on meet at 1 Hz itself already. With `movingAsSweeps`,
// the waves of the band 1-30 Hz that move are fitted again as sweeps (wavesAsSweeps) and carried on
// as such, those the resampling keeps half of or more: for the band 1-30 Hz itself, and for the band
// up to 1 Hz, into which what a steady wave leaves of a moving 1X went on by prediction (a 1X rising
// from 1.50 to 1.58 Hz over 6.7 s at 15 kHz read 15.8 codes there for 1.1, 0.46 % of the swing).
GridBands predictedBands(const CosineBands &range, const BandEdges &edges, Resampling r, int low, int high,
                         int64_t reach, const std::vector<SweepingLine> &sweeping = {}, bool movingAsSweeps = false)
{
    const int64_t v = edges.v;
    // At least r.fewest rows resampled down.
    while (r.D > 1 && v / r.D < r.fewest) {
        r.D /= 2;
        r.U = std::max<int64_t>(r.U / 2, 1);
    }
    const int64_t D = r.D, U = r.U, count = v / D;
    std::vector<double> coarse = resampledRows(range, D, count);
    const int64_t points = powerOfTwoAbove(reach * count);
    const int64_t before = (points - count) / 2;
    std::vector<Sweep> sweeps;
    std::vector<Wave> waves = range.waves();
    std::array<Lines, 3> coarseLines = edges.carriedLines(points * D);
    for (const SweepingLine &line : sweeping) {
        // The waves taken whole about the sweeping line go back into the rows, and the line is
        // fitted whole there instead.
        auto [near, apart] = wavesNearAndApart(waves, line.span, v);
        addWavesTo(coarse, wavesOnGrid(near, D));
        waves = std::move(apart);
        const auto scale = static_cast<double>(D);
        const Sweep sweep = fitSweep(coarse, LineSpan{line.span.lo * scale, line.span.hi * scale});
        for (int64_t m = 0; m < count; ++m)
            coarse[static_cast<std::size_t>(m)] -= sweep.at(static_cast<double>(m));
        if (line.edge > 2.0 * edges.oneHertz && sweep.crosses(line.edge * scale, count))
            coarseLines[static_cast<std::size_t>(low - 1)].hi = lastLineBelow(line.edge, points * D);
        sweeps.push_back(sweep);
    }
    // The moving waves as sweeps: added to the band's signal over the range itself rather than
    // carried on with the rows, where the jump at which the rows carried on wrap round would ring at
    // the 1 Hz edge into the range (20-30 codes for a 1.6 Hz 1X of 912 falling by 3 % over 2.3 s at
    // 13.3 kHz).
    std::vector<Sweep> moving;
    if (movingAsSweeps)
        moving = wavesAsSweeps(coarse, waves, D, v, edges);
    int64_t top = 0;
    for (int band : {low, high})
        if (band > 0)
            top = std::max(top, coarseLines[static_cast<std::size_t>(band - 1)].hi);
    OwnBands carried(count, points, before);
    carried.bands.prepare(top);
    std::vector<double> rows = carriedOn(coarse, kPredictorOrder, points, before, kTrimmedRows, r.leastTrimmed);
    for (const Sweep &sweep : sweeps)
        for (int64_t i = 0; i < points; ++i)
            rows[static_cast<std::size_t>(i)] += sweep.at(static_cast<double>(i - before));
    carried.bands.transformRows(rows.data());

    GridBands grid;
    grid.G = D / U;
    // The grid points whose rows lie in the range.
    const int64_t gridRows = grid.pointsBefore(v);
    grid.own = std::make_unique<OwnBands>(gridRows, points * U, before * U);
    grid.signals = &grid.own->bands;
    CosineBands &fine = grid.own->bands;
    fine.prepare(top);
    fine.copyLines(carried.bands, top, static_cast<double>(top + 1), static_cast<double>(top + 1));
    fine.setWaves(wavesOnGrid(waves, grid.G));
    const Lines none{1, 0};
    fine.signals(coarseLines[static_cast<std::size_t>(low - 1)],
                 high > 0 ? coarseLines[static_cast<std::size_t>(high - 1)] : none, low, high);
    // The sweeps lie in the band 1-30 Hz; the band up to 1 Hz is carried on from the rows without them.
    if (low == 2)
        addSweepsTo(fine, gridRows, grid.G, D, moving);
    return grid;
}

// The swings and means of the three bands.
BandValues valuesOf(const std::pair<double, double> (&read)[3])
{
    BandValues values;
    for (int b = 0; b < 3; ++b) {
        values.max[b] = read[b].first;
        values.mean[b] = read[b].second;
    }
    return values;
}

// A band's signal over the range's rows, pieced together from band signals that each hold some
// of them: piece k gives rows [from, to) of the range from its own rows counted from `offset`.
class BandReader {
public:
    void add(const GridBands &bands, bool a, int64_t offset, int64_t from, int64_t to)
    {
        pieces_.push_back(Piece{&bands, a, offset, from, to});
    }

    // Largest minus smallest value over the rows [from, to).
    double swing(int64_t from, int64_t to) const
    {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Piece &piece : pieces_) {
            const int64_t p = std::max(from, piece.from), q = std::min(to, piece.to);
            if (p >= q)
                continue;
            const auto [l, h] = piece.bands->extremes(piece.a, p - piece.offset, q - piece.offset);
            lo = std::min(lo, l);
            hi = std::max(hi, h);
        }
        return hi >= lo ? hi - lo : 0.0;
    }

private:
    struct Piece {
        const GridBands *bands;
        bool a;
        int64_t offset, from, to;
    };
    std::vector<Piece> pieces_;
};

// The mean swing of `blocks` consecutive blocks of v div blocks rows: each over its part among the
// rows [from, to), when that part holds at least half of it; every block whole when none does.
// Summed in order.
double meanBlockSwing(const BandReader &band, int64_t v, int64_t blocks, int64_t from, int64_t to)
{
    blocks = std::clamp<int64_t>(blocks, 1, v);
    const int64_t size = v / blocks;
    auto mean = [&](bool clipped) -> std::optional<double> {
        double sum = 0.0;
        int64_t counted = 0;
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t p = clipped ? std::max(from, b * size) : b * size;
            const int64_t q = clipped ? std::min(to, (b + 1) * size) : (b + 1) * size;
            if (2 * (q - p) >= size) {
                sum += band.swing(p, q);
                ++counted;
            }
        }
        if (counted == 0)
            return std::nullopt;
        return sum / static_cast<double>(counted);
    };
    const std::optional<double> clipped = mean(true);
    return clipped ? *clipped : *mean(false);
}

// The band up to 1 Hz over every row, with its mean over 2-second stretches at the nominal speed
// (none without a speed).
std::pair<double, double> slowBand(const BandReader &band, const RangeShape &range)
{
    const double swing = band.swing(0, range.rows);
    if (!(range.rpm > 0.0))
        return {swing, 0.0};
    const int64_t K = std::max<int64_t>(truncToInt(30.0 * static_cast<double>(range.revolutions) / range.rpm), 1);
    return {swing, meanBlockSwing(band, range.rows, K, 0, range.rows)};
}

// A band over the rows [from, to), with its mean over the revolutions.
std::pair<double, double> settledBand(const BandReader &band, const RangeShape &range, int64_t from, int64_t to)
{
    return {band.swing(from, to), meanBlockSwing(band, range.rows, range.revolutions, from, to)};
}

// The rows of a stretch of the range carried on by prediction at the full rate for the band
// 30-200 Hz: about a second, from 4096 to 32,768 rows.
int64_t stretchRows(double rate)
{
    return std::clamp<int64_t>(powerOfTwoAbove(static_cast<int64_t>(rate)), 4096, 32768);
}

// The rows of the stretch carried on at each end of a range longer than two stretches of S rows:
// S, and at rates up to 4096 Hz 8192 (or half the range where that is less); where a line stands
// near an edge it reads (`nearEdge`), 65,536 or half the range. A stretch of 4096 rows is a second
// or less, and where a line below 30 Hz wanders, what the waves taken whole leave of it bends where
// the carried stretch meets the mirror image, and leaks into the band 30-200 Hz (an 18 Hz line over
// 4.6 s at 3885 Hz read 0.7 % of the swing there for nothing). The stretch's own transform tells a
// line near an edge apart from it by the stretch's length: a 26.4 Hz pole line in a run-up over
// 38 s at 4243 Hz read 0.9 % of the swing in the band 30-200 Hz for nothing from stretches of 8192
// rows, 0.1 % so. A longer stretch costs a transform of twice its rows and the prediction of as
// many, so it is taken only there.
int64_t endStretchRows(int64_t S, int64_t v, bool nearEdge)
{
    return std::max(S, std::min(nearEdge ? kNearEdgeEndStretchRows : kFewestEndStretchRows, v / 2));
}

// The order of the predictor that carries the end stretches on: on a range longer than 131,072 rows
// 64, since at 10 kHz and more a run-down's lines move faster than 32 lags follow, and the stretches
// cost little there beside the range's own transforms.
int endStretchOrder(int64_t v)
{
    return v > kMostRowsWithShortPredictor ? kLongPredictorOrder : kPredictorOrder;
}

// Takes the waves a cos(theta s) + b sin(theta s) out of rows s = 0 .. count-1 (turning phasors, set
// afresh every 1024 rows).
void subtractWaves(double *rows, int64_t count, const std::vector<Wave> &waves)
{
    for (const Wave &w : waves) {
        const double tr = std::cos(w.theta), ti = std::sin(w.theta);
        double zr = 0.0, zi = 0.0;
        for (int64_t s = 0; s < count; ++s) {
            if (s % 1024 == 0) {
                zr = std::cos(w.theta * static_cast<double>(s));
                zi = std::sin(w.theta * static_cast<double>(s));
            }
            rows[s] -= w.a * zr + w.b * zi;
            const double next = zr * tr - zi * ti;
            zi = zr * ti + zi * tr;
            zr = next;
        }
    }
}

// Band `band` (30-200 Hz unless told) of the `count` rows of the range from its row `first`, less
// the waves taken whole, carried on beyond both ends by a predictor of `order` at the full rate to
// twice as many rows and over, with its waves added back.
GridBands carriedStretch(const CosineBands &range, const BandEdges &edges, const ChannelRows &codes, int64_t start,
                         int64_t first, int64_t count, int order, int band = 3)
{
    const std::vector<Wave> waves = wavesOnGrid(range.waves(), 1, first);
    std::vector<double> rows(static_cast<std::size_t>(count));
    for (int64_t s = 0; s < count; ++s)
        rows[static_cast<std::size_t>(s)] = codes[start + first + s];
    subtractWaves(rows.data(), count, waves);
    const int64_t points = powerOfTwoAbove(2 * count);
    const int64_t before = (points - count) / 2;
    GridBands stretch;
    stretch.own = std::make_unique<OwnBands>(count, points, before);
    stretch.signals = &stretch.own->bands;
    CosineBands &bands = stretch.own->bands;
    const std::array<Lines, 3> lines = edges.lines(points);
    const Lines &own = lines[static_cast<std::size_t>(band - 1)];
    bands.prepare(own.hi);
    bands.transformRows(carriedOn(rows, order, points, before, 0, 0, kEndStretchRowsPredictedFrom).data());
    bands.setWaves(waves);
    bands.signals(own, Lines{1, 0}, band, -1);
    return stretch;
}

// The three bands of a range too short to be fitted or carried on, from the cosine transform alone
// (`bands` transformed, lines the bands' lines): the band up to 1 Hz over every row, the bands above
// over the rows [from, to).
BandValues mirrorBandValues(CosineBands &bands, const std::array<Lines, 3> &lines, const RangeShape &range,
                            int64_t from, int64_t to)
{
    const GridBands mirror{nullptr, &bands, 1};
    BandReader slow, middle, upper;
    slow.add(mirror, true, 0, 0, range.rows);
    middle.add(mirror, false, 0, 0, range.rows);
    upper.add(mirror, true, 0, 0, range.rows);
    std::pair<double, double> read[3];
    bands.signals(lines[0], lines[1], 1, 2);
    read[0] = slowBand(slow, range);
    read[1] = settledBand(middle, range, from, to);
    bands.signals(lines[2], Lines{1, 0}, 3, -1);
    read[2] = settledBand(upper, range, from, to);
    return valuesOf(read);
}

// Whether the range tells its waves apart about the 1 Hz edge (edge, in radians a row): not where a
// line within two lines of the range's spectrum of it, and within half a hertz, is left standing by
// the waves taken whole (two waves closer than its lines), since a prediction of them goes astray.
// (On a range of a few seconds two lines reach down to a slow drift, which is told from the edge
// well enough.)
bool toldApartAboutOneHertz(const CosineBands &bands, int64_t v, double edge)
{
    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
    return bands.unexplainedNear(edge, std::min(2.0 * rangeLine, 0.5 * edge)) < kUnexplainedNearEdge;
}

// Reads a range of v rows from the stretch of E rows carried on at each end (ends, the band in their
// real part) over its first and last three quarters of a stretch, and from its mirror image (the band
// in its real part if `real`, else in the imaginary) between.
void addEndsAndMirror(BandReader &reader, const GridBands (&ends)[2], const GridBands &mirror, bool real, int64_t v,
                      int64_t E)
{
    const int64_t held = 3 * E / 4;
    reader.add(ends[0], true, 0, 0, held);
    reader.add(mirror, real, 0, held, v - held);
    reader.add(ends[1], true, v - E, v - held, v);
}

// The band 1-30 Hz of the cosine transform (`bands` transformed, lines the bands' lines): of a range
// longer than kMostRowsWithShortPredictor rows with the stretch of E rows at each end carried on at
// the full rate (ends, made here) standing for its first and last three quarters of a stretch, as the
// band 30-200 Hz has them (upperBand); of a shorter one alone. Where the range does not end as it
// began, the mirror image rings into the band from the ends: a run-down over 13 s at 10.3 kHz whose
// slowest line hovers about 1 Hz read the band 10.9 % of the swing off by the mirror image alone,
// 1.8 % so. On a shorter range the stretches are a larger part of it, and a prediction of waves
// that it does not tell apart goes astray there (a pair at 1.36 and 1.58 Hz over 3.7 s read 6.9 %
// off where the mirror image alone reads 1.4 %).
std::pair<double, double> mirroredMiddleBand(CosineBands &bands, const std::array<Lines, 3> &lines,
                                             const BandEdges &edges, const ChannelRows &codes,
                                             int64_t start, int64_t E, const RangeShape &range, int64_t from,
                                             int64_t to)
{
    const int64_t v = range.rows;
    const GridBands mirror{nullptr, &bands, 1};
    GridBands ends[2];
    BandReader reader;
    if (v > kMostRowsWithShortPredictor) {
        vnx::runParts(2, [&](int part) {
            ends[part] =
                carriedStretch(bands, edges, codes, start, part == 0 ? 0 : v - E, E, endStretchOrder(v), 2);
        });
        addEndsAndMirror(reader, ends, mirror, false, v, E);
    } else {
        reader.add(mirror, false, 0, 0, v);
    }
    bands.signals(lines[0], lines[1], 1, 2);
    return settledBand(reader, range, from, to);
}

// The band 30-200 Hz: a range of up to two stretches of S rows carried on whole (ends[0]); a longer
// one by its mirror image (`bands`, whose real part holds the band's signal then) with the stretch of
// E rows carried on at each end (ends[0], ends[1]) standing for its first and last three quarters of
// a stretch, or by its mirror image alone where that swings less.
std::pair<double, double> upperBand(const CosineBands &bands, const GridBands (&ends)[2], int64_t S, int64_t E,
                                    const RangeShape &range, int64_t from, int64_t to)
{
    const int64_t v = range.rows;
    BandReader upper;
    const GridBands mirror{nullptr, &bands, 1};
    if (v <= 2 * S) {
        upper.add(ends[0], true, 0, 0, v);
    } else {
        addEndsAndMirror(upper, ends, mirror, true, v, E);
        // Each way of carrying the range on adds swing where it goes astray: the mirror image where
        // a wave bends at an end, the prediction where a line moves faster than its lags follow
        // (the pole line of a run-down at 20-25 kHz). The smaller swing is the one kept.
        BandReader alone;
        alone.add(mirror, true, 0, 0, v);
        const std::pair<double, double> carried = settledBand(upper, range, from, to);
        const std::pair<double, double> mirrored = settledBand(alone, range, from, to);
        return mirrored.first < carried.first ? mirrored : carried;
    }
    return settledBand(upper, range, from, to);
}

// A drift taken whole that swings over the range less than this share of the strongest wave's swing
// leaves the band up to 1 Hz to the prediction (driftTakenWhole).
constexpr double kMirroredDriftShare = 0.05;

// Whether a drift is taken whole: a wave up to 1 Hz with a tenth of a period to a whole period in
// the range's v rows. What the fit leaves of such a drift is smooth and slow, and the few rows a
// second the band up to 1 Hz is predicted from can carry it on astray, bending the drift back at
// an end, where the range's mirror image continues it as it is; the mirror image bends it where the
// rest is not flat at an end. Either way the band's swing comes out short, so both are read and the
// larger kept (mirroredSlowBand): a drift at 0.065 Hz over 6.1 s at 8557 Hz beside lines at 8.6 and
// 10.7 Hz, fitted as a wave of 0.83 of a period, read that band 0.71 % of the swing short carried on
// by prediction and 0.25 % by the mirror image; one at 0.1 Hz over 2.6 s beside lines at 14, 132 and
// 249 Hz 1.19 % and 0.52 %. A fit of less than a tenth of a period stands for its drift only roughly
// (an amplitude many times the drift's), and the mirror image reads what it leaves over (a drift at
// 0.15 Hz over 2 s at 19 kHz: 0.24 % by the prediction, 0.70 % over by the mirror image). A drift
// that swings over the range less than kMirroredDriftShare as much as the strongest wave is left to
// the prediction too: moving lines leave such a slow wave (one of 23 codes beside a 0.96 Hz line of
// 326 in a run-down over 2 s at 20.8 kHz), and the prediction follows them.
bool driftTakenWhole(const std::vector<Wave> &waves, int64_t v)
{
    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
    double strongest = 0.0;
    for (const Wave &w : waves)
        strongest = std::max(strongest, std::hypot(w.a, w.b));
    return std::any_of(waves.begin(), waves.end(), [&](const Wave &w) {
        return w.band == 1 && w.theta >= kLeastPeriodShare * rangeLine && w.theta < rangeLine &&
               swingOverRows(w, v) >= kMirroredDriftShare * 2.0 * strongest;
    });
}

// The band up to 1 Hz of the cosine transform (`bands` transformed, lines the bands' lines), with
// its waves, over every row.
std::pair<double, double> mirroredSlowBand(CosineBands &bands, const std::array<Lines, 3> &lines,
                                           const RangeShape &range)
{
    const GridBands mirror{nullptr, &bands, 1};
    BandReader reader;
    reader.add(mirror, true, 0, 0, range.rows);
    bands.signals(lines[0], Lines{1, 0}, 1, -1);
    return slowBand(reader, range);
}

// Whether a wave of the band up to 1 Hz with a whole period or more in a range of v rows is taken
// whole (a line, not a drift).
bool slowLineTakenWhole(const std::vector<Wave> &waves, int64_t v)
{
    return std::any_of(waves.begin(), waves.end(), [&](const Wave &w) {
        return w.band == 1 && w.theta * static_cast<double>(v) >= 2.0 * std::numbers::pi;
    });
}

// Whether a wave taken whole lies within kSweepEdgeShare of the 30 Hz edge (edge, in radians a row).
bool waveNearEdge(const std::vector<Wave> &waves, double edge)
{
    return std::any_of(waves.begin(), waves.end(),
                       [&](const Wave &w) { return std::fabs(w.theta - edge) < kSweepEdgeShare * edge; });
}

// Whether two waves taken whole in the band 30-200 Hz lie within two lines of the range's spectrum
// (v rows) of each other, both clear of the 30 Hz edge (edge, in radians a row) by kSweepEdgeShare:
// a line moving there, fitted as steady waves side by side. What they leave of it grows toward the
// ends, and the range carried on either way reads the band over: a run-down's line falling from
// 38.7 to 35.8 Hz over 2.6 s at 14.9 kHz, fitted as waves at 36.9 and 37.5 Hz, read that band 5.1 %
// of the swing over, carried on by prediction, and 2.4 % by its mirror image alone.
bool pairedWavesAbove(const std::vector<Wave> &waves, int64_t v, double edge)
{
    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
    auto clear = [&](const Wave &w) { return w.band == 3 && w.theta > (1.0 + kSweepEdgeShare) * edge; };
    for (std::size_t i = 0; i < waves.size(); ++i)
        for (std::size_t j = i + 1; j < waves.size(); ++j)
            if (clear(waves[i]) && clear(waves[j]) && std::fabs(waves[i].theta - waves[j].theta) < 2.0 * rangeLine)
                return true;
    return false;
}

// The band 30-200 Hz of the range carried on by its mirror image alone, nothing taken whole (`bands`
// transformed again without its waves, lines the bands' lines).
std::pair<double, double> mirrorAloneUpperBand(CosineBands &bands, const std::array<Lines, 3> &lines,
                                               const ChannelRows &codes, int64_t start,
                                               const RangeShape &range, int64_t from, int64_t to)
{
    bands.setWaves({});
    bands.transform(codes, start);
    const GridBands mirror{nullptr, &bands, 1};
    BandReader reader;
    reader.add(mirror, true, 0, 0, range.rows);
    bands.signals(lines[2], Lines{1, 0}, 3, -1);
    return settledBand(reader, range, from, to);
}

// A line moving through or up to a band edge (radians a row) on a range long enough to fit waves to,
// looked at for a sweep (movingLineAt).
std::optional<SweepingLine> sweepingLineAt(const CosineBands &bands, int64_t v, double edge)
{
    if (v < kFewestRowsForWaves)
        return std::nullopt;
    const std::optional<LineSpan> span = bands.movingLineAt(edge, kSweepEdgeShare, kSweepLeast, kSweepLevel);
    if (!span)
        return std::nullopt;
    return SweepingLine{*span, edge};
}

// The slow waves are fitted again to at most this many block means of the range, each block at
// most a sixteenth of a second long, over at most this many damped Gauss-Newton steps.
constexpr int64_t kMostRefiningBlocks = 2048;
constexpr double kRefiningBlocksASecond = 16.0;
constexpr int kMostRefiningSteps = 30;
// The steps end once one lowers the remainder's sum of squares by less than this share of it.
constexpr double kRefitSettled = 1e-3;
// The trend fitted beside the slow waves: a polynomial of the row of this many terms.
constexpr std::size_t kTrendTerms = 3;
// A refit swinging its waves more than this many times as hard as before is not kept, nor one that
// leaves of the block means more than this share of its waves' root mean square.
constexpr double kMostRefitSwing = 1.5;
constexpr double kMostRefitRemainder = 0.05;
// Waves of the band 1-30 Hz up to this many times 1 Hz are fitted again beside those up to 1 Hz.
constexpr double kRefitReach = 2.0;

// The mean of cos(theta s - phase) over a block of `length` rows is its value at the block's middle
// row times this; and the derivative of that over theta.
double blockGain(double theta, double length)
{
    const double s = std::sin(0.5 * theta);
    return s == 0.0 ? 1.0 : std::sin(0.5 * length * theta) / (length * s);
}
double blockGainSlope(double theta, double length)
{
    const double half = 0.5 * theta, s = std::sin(half);
    if (s == 0.0)
        return 0.0;
    return (length * std::cos(length * half) * s - std::sin(length * half) * std::cos(half)) / (2.0 * length * s * s);
}

// Solves a x = y (n unknowns, a row by row) by elimination with the largest pivot; false where a is
// singular.
bool solveSmall(std::vector<double> a, std::vector<double> y, std::size_t n, std::vector<double> &x)
{
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k]))
                pivot = i;
        if (!(std::fabs(a[pivot * n + k]) > 0.0))
            return false;
        if (pivot != k) {
            for (std::size_t j = 0; j < n; ++j)
                std::swap(a[k * n + j], a[pivot * n + j]);
            std::swap(y[k], y[pivot]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / a[k * n + k];
            for (std::size_t j = k; j < n; ++j)
                a[i * n + j] -= f * a[k * n + j];
            y[i] -= f * y[k];
        }
    }
    x.assign(n, 0.0);
    for (std::size_t k = n; k-- > 0;) {
        double sum = y[k];
        for (std::size_t j = k + 1; j < n; ++j)
            sum -= a[k * n + j] * x[j];
        x[k] = sum / a[k * n + k];
    }
    return std::all_of(x.begin(), x.end(), [](double d) { return std::isfinite(d); });
}

// The range's rows in blocks of `length` rows, each block's mean less the waves held (their means
// over it), rows left over at the end not counted.
struct BlockMeans {
    double length = 1.0;
    std::vector<double> mean;
    double middle(std::size_t k) const { return (static_cast<double>(k) + 0.5) * length - 0.5; }
};

// Calls at(k, c, s) for each block k with c and s the cosine and sine of theta at the block's
// middle row: the phasor turns by theta times the block's length from block to block, set afresh
// every 64 blocks.
template <class At>
void turnOverBlocks(const BlockMeans &blocks, double theta, At &&at)
{
    const double turnRe = std::cos(theta * blocks.length), turnIm = std::sin(theta * blocks.length);
    double c = 0.0, s = 0.0;
    for (std::size_t k = 0; k < blocks.mean.size(); ++k) {
        if (k % 64 == 0) {
            c = std::cos(theta * blocks.middle(k));
            s = std::sin(theta * blocks.middle(k));
        }
        at(k, c, s);
        const double next = c * turnRe - s * turnIm;
        s = c * turnIm + s * turnRe;
        c = next;
    }
}

BlockMeans blockMeans(const ChannelRows &codes, int64_t start, int64_t v, int64_t length,
                      const std::vector<Wave> &held)
{
    BlockMeans blocks;
    blocks.length = static_cast<double>(length);
    blocks.mean.resize(static_cast<std::size_t>(v / length));
    const int64_t count = static_cast<int64_t>(blocks.mean.size());
    vnx::inParts(count, std::max<int64_t>(1, kRowsWorthThreads / length), [&](int64_t from, int64_t to) {
        for (int64_t k = from; k < to; ++k) {
            int64_t sum = 0;
            for (int64_t s = k * length; s < (k + 1) * length; ++s)
                sum += codes[start + s];
            blocks.mean[static_cast<std::size_t>(k)] = static_cast<double>(sum) / blocks.length;
        }
    });
    for (const Wave &w : held) {
        const double g = blockGain(w.theta, blocks.length);
        turnOverBlocks(blocks, w.theta,
                       [&](std::size_t k, double c, double s) { blocks.mean[k] -= g * (w.a * c + w.b * s); });
    }
    return blocks;
}

// What the trend and the slow waves of the unknowns q (kTrendTerms polynomial terms in the block's
// place from -1 to 1, then a, b and theta of each wave) leave of the block means; with `jacobian`,
// also the derivatives of the model over the unknowns, block by block.
std::vector<double> refitRemainder(const BlockMeans &blocks, const std::vector<double> &q, std::size_t waves,
                                   std::vector<double> *jacobian)
{
    const std::size_t count = blocks.mean.size(), n = q.size();
    std::vector<double> r(blocks.mean);
    if (jacobian)
        jacobian->assign(count * n, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = 2.0 * (static_cast<double>(k) + 0.5) / static_cast<double>(count) - 1.0;
        double power = 1.0;
        for (std::size_t t = 0; t < kTrendTerms; ++t) {
            r[k] -= q[t] * power;
            if (jacobian)
                (*jacobian)[k * n + t] = power;
            power *= x;
        }
    }
    for (std::size_t i = 0; i < waves; ++i) {
        const std::size_t at = kTrendTerms + 3 * i;
        const double a = q[at], b = q[at + 1], theta = q[at + 2];
        const double g = blockGain(theta, blocks.length), slope = blockGainSlope(theta, blocks.length);
        turnOverBlocks(blocks, theta, [&](std::size_t k, double c, double s) {
            r[k] -= g * (a * c + b * s);
            if (jacobian) {
                double *row = jacobian->data() + k * n;
                row[at] = g * c;
                row[at + 1] = g * s;
                row[at + 2] = slope * (a * c + b * s) + g * blocks.middle(k) * (b * c - a * s);
            }
        });
    }
    return r;
}

// The normal equations J'J delta = J'r of damped Gauss-Newton steps, added to a row of J at a time.
struct NormalEquations {
    explicit NormalEquations(std::size_t unknowns) : n(unknowns), normal(n * n, 0.0), toward(n, 0.0) {}

    void add(const double *row, double r)
    {
        for (std::size_t i = 0; i < n; ++i) {
            toward[i] += row[i] * r;
            for (std::size_t j = 0; j <= i; ++j)
                normal[i * n + j] += row[i] * row[j];
        }
    }

    // The step with the diagonal raised by the damping, which then grows tenfold; none where the
    // damped equations cannot be solved.
    std::optional<std::vector<double>> step(double &damping) const
    {
        std::vector<double> damped = normal, delta;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                damped[i * n + j] = damped[j * n + i];
        for (std::size_t i = 0; i < n; ++i)
            damped[i * n + i] *= 1.0 + damping;
        damping *= 10.0;
        if (!solveSmall(damped, toward, n, delta))
            return std::nullopt;
        return delta;
    }

    std::size_t n;
    std::vector<double> normal, toward;
};

// Damped Gauss-Newton steps: `equations()` gives the normal equations where the fit stands, `tryStep`
// takes a step if it lowers the sum of squares (and says so), `after()` gives that sum now. They stop
// after kMostRefiningSteps, where no damping finds a lower sum, or where a step takes less than
// kRefitSettled of it.
template <class Equations, class TryStep, class After>
void dampedSteps(Equations &&equations, TryStep &&tryStep, After &&after)
{
    double damping = 1e-3;
    for (int step = 0; step < kMostRefiningSteps; ++step) {
        const NormalEquations normal = equations();
        const double last = after();
        bool stepped = false;
        for (int tries = 0; tries < 8 && !stepped; ++tries) {
            const std::optional<std::vector<double>> delta = normal.step(damping);
            if (delta && tryStep(*delta)) {
                damping = std::max(1e-9, damping / 30.0);
                stepped = true;
            }
        }
        if (!stepped || last - after() <= kRefitSettled * last)
            break;
    }
}

double sumOfSquares(const std::vector<double> &r)
{
    return std::inner_product(r.begin(), r.end(), r.begin(), 0.0);
}

// The unknowns q (the trend's terms, then a, b and theta of each wave, the waves' bands in `bands`)
// fitted to the block means by damped Gauss-Newton steps from where they stand, each wave kept in its
// band: up to 1 Hz within (0, edge] radians a row, above it clear of the edge by kEdgeShare and up to
// kRefitReach times it; with the remainder's sum of squares before and after.
struct Refit {
    std::vector<double> q;
    double before = 0.0, after = 0.0;
};

Refit refitByDampedSteps(const BlockMeans &blocks, std::vector<double> q, const std::vector<int> &bands,
                          double edge)
{
    const std::size_t n = q.size(), waves = bands.size();
    std::vector<double> jacobian;
    std::vector<double> r = refitRemainder(blocks, q, waves, &jacobian);
    Refit fit{q, sumOfSquares(r), sumOfSquares(r)};
    bool stands = true;
    auto equations = [&] {
        if (!stands)
            r = refitRemainder(blocks, fit.q, waves, &jacobian);
        stands = false;
        NormalEquations normal(n);
        for (std::size_t k = 0; k < r.size(); ++k)
            normal.add(jacobian.data() + k * n, r[k]);
        return normal;
    };
    auto tryStep = [&](const std::vector<double> &delta) {
        std::vector<double> next = fit.q;
        for (std::size_t i = 0; i < n; ++i)
            next[i] += delta[i];
        for (std::size_t i = 0; i < waves; ++i) {
            const double theta = next[kTrendTerms + 3 * i + 2];
            if (!(bands[i] == 1 ? theta > 0.0 && theta <= edge
                                : theta >= (1.0 + kEdgeShare) * edge && theta <= kRefitReach * edge))
                return false;
        }
        const double tried = sumOfSquares(refitRemainder(blocks, next, waves, nullptr));
        if (!(tried < fit.after))
            return false;
        fit.q = std::move(next);
        fit.after = tried;
        return true;
    };
    dampedSteps(equations, tryStep, [&] { return fit.after; });
    return fit;
}

// The waves up to 2 Hz (kRefitReach) with a whole period or more in the range fitted again together,
// in frequency, amplitude and phase, to the range's rows themselves (v rows of codes from `start`, rate rows a
// second), a trend beside them, every other wave held as it is. Each wave was fitted to the lines
// about its own peak with the others taken out, and waves up to 1 Hz share their lines: a line of
// three periods beside a drift of part of one lies in the lowest few lines with it, and fitted so it
// read 0.626 Hz for 0.630 and left a slow remainder of a tenth of itself (a 0.63 Hz line beside a
// 0.09 Hz drift over 4.8 s), which the prediction then carried on astray into the band 1-30 Hz. The
// rows are averaged in blocks, whose means hold each wave times a gain known from its frequency. The
// trend takes what is slow and no wave (a drift given back to the lines, or what a drift taken whole
// leaves); without it, the waves bent to follow that. A drift of less than a period is held: beside
// a trend nothing tells the two apart, and what moved from the drift into the trend went to the
// prediction, which read the band up to 1 Hz 1.4 % of the swing further off (a 0.1 Hz drift over
// 2 s beside a 7.3 Hz line). The refit is kept only where it leaves of the block means less than a
// twentieth of its waves' root mean square: steady waves leave rounding (a three-thousandth of it
// beside that drift), while a line moving under them, as in a run-down near 1 Hz, or noise leave a
// tenth or more, and there a refit, its waves steady, moved the bands either way. The waves come
// back as they were there, where the fit does not lower the remainder or swings the waves much
// harder than before, and where the range is longer than the blocks allow (its waves have periods
// enough to be fitted well from their lines). Waves just above 1 Hz share their lines too: a close
// pair at 1.26 and 1.41 Hz over 6.8 s, a little more than a line of the range's spectrum apart, left
// what the prediction carried into the band up to 1 Hz as 2 % of the swing. Beside a stronger wave
// above 1 Hz, a weak one up to 1 Hz (a line moving near 1 Hz under a run-down's 1X at 2 Hz) is what
// the refit must leave well, so where the waves up to 1 Hz are refitted with others, the remainder
// is held to their root mean square alone: to all the waves', such a run-down's refit was kept and
// read that band 3.3 % of the swing off where it had read 0.08 %.
std::vector<Wave> refineSlowWaves(const ChannelRows &codes, int64_t start, int64_t v, double rate,
                                  const std::vector<Wave> &waves, double edge)
{
    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
    auto refined = [&](const Wave &w) {
        return w.theta >= rangeLine && (w.band == 1 || (w.band == 2 && w.theta <= kRefitReach * edge));
    };
    std::vector<Wave> slow, held;
    for (const Wave &w : waves)
        (refined(w) ? slow : held).push_back(w);
    const int64_t length = std::max<int64_t>(1, v / kMostRefiningBlocks);
    if (slow.empty() || v < kFewestRowsForWaves || static_cast<double>(length) > rate / kRefiningBlocksASecond)
        return waves;
    const BlockMeans blocks = blockMeans(codes, start, v, length, held);
    std::vector<double> q(kTrendTerms + 3 * slow.size(), 0.0);
    for (std::size_t i = 0; i < slow.size(); ++i) {
        q[kTrendTerms + 3 * i] = slow[i].a;
        q[kTrendTerms + 3 * i + 1] = slow[i].b;
        q[kTrendTerms + 3 * i + 2] = slow[i].theta;
    }
    // The trend's constant first, the waves as they stand.
    const std::vector<double> r = refitRemainder(blocks, q, slow.size(), nullptr);
    q[0] = std::accumulate(r.begin(), r.end(), 0.0) / static_cast<double>(r.size());
    std::vector<int> slowBands;
    for (const Wave &w : slow)
        slowBands.push_back(w.band);
    const Refit fit = refitByDampedSteps(blocks, std::move(q), slowBands, edge);
    double swingBefore = 0.0, swingAfter = 0.0, meanSquare = 0.0, slowMeanSquare = 0.0;
    for (std::size_t i = 0; i < slow.size(); ++i) {
        swingBefore += std::hypot(slow[i].a, slow[i].b);
        slow[i].a = fit.q[kTrendTerms + 3 * i];
        slow[i].b = fit.q[kTrendTerms + 3 * i + 1];
        slow[i].theta = fit.q[kTrendTerms + 3 * i + 2];
        swingAfter += std::hypot(slow[i].a, slow[i].b);
        const double square = 0.5 * (slow[i].a * slow[i].a + slow[i].b * slow[i].b);
        meanSquare += square;
        if (slow[i].band == 1)
            slowMeanSquare += square;
    }
    if (slowMeanSquare > 0.0)
        meanSquare = slowMeanSquare;
    const double left = fit.after / static_cast<double>(blocks.mean.size());
    if (!(fit.after < fit.before) || swingAfter > kMostRefitSwing * swingBefore ||
        !(left <= kMostRefitRemainder * kMostRefitRemainder * meanSquare))
        return waves;
    std::vector<Wave> out = waves;
    for (std::size_t i = 0, j = 0; i < out.size(); ++i)
        if (refined(waves[i]))
            out[i] = slow[j++];
    return out;
}

// The waves of the band 1-30 Hz that a run-down or run-up moves, fitted again as sweeps (a steady
// change of pace, Sweep) to the range resampled down, where that takes kSweepRefitShare or more of
// their energy beyond what the steady waves leave.
constexpr double kSweepRefitShare = 0.01;
// The most waves refitted so (the strongest), each with its neighbours within two lines of the
// range's spectrum folded into it.
constexpr std::size_t kMostSweepRefits = 4;

// cos and sin of Sweep::phase (theta, kappa, about `centre`) over rows 0 .. count - 1, by phasors
// turned from row to row and taken afresh every kTurnRun rows.
void sweepPhasors(double theta, double kappa, double centre, int64_t count, double *co, double *si)
{
    const std::complex<double> turn = std::polar(1.0, kappa);
    std::complex<double> at, step;
    for (int64_t m = 0; m < count; ++m) {
        if (m % kTurnRun == 0) {
            const double t = static_cast<double>(m) - centre;
            at = std::polar(1.0, theta * t + 0.5 * kappa * t * t);
            step = std::polar(1.0, theta + kappa * (t + 0.5));
        }
        co[m] = at.real();
        si[m] = at.imag();
        at *= step;
        step *= turn;
    }
}

// Sweeps fitted to rows y beside a trend: the unknowns q (the trend's kTrendTerms terms, a parabola
// over the rows, then a, b, theta and kappa of each sweep about the rows' middle), each sweep's cos
// and sin over the rows, and what the trend and sweeps leave of y with its sum of squares. The rows
// the band 1-30 Hz is predicted from hold what is slow too (what a drift taken whole leaves, which
// may be large where a drift of part of a period is fitted as a stronger slower wave), and a sweep
// fitted without the trend bent to take some of it.
struct SweepRefit {
    std::vector<double> q;
    std::size_t rows = 0;
    std::vector<double> co, si, remainder;
    double after = 0.0;

    double centre() const { return 0.5 * static_cast<double>(rows - 1); }
    std::size_t sweeps() const { return (q.size() - kTrendTerms) / 4; }
    const double *sweep(std::size_t k) const { return q.data() + kTrendTerms + 4 * k; }
    double across(std::size_t m) const { return (static_cast<double>(m) - centre()) / std::max(centre(), 1.0); }
    double trend(std::size_t m) const
    {
        const double u = across(m);
        return q[0] + u * (q[1] + u * q[2]);
    }

    void leave(const std::vector<double> &y)
    {
        const std::size_t K = sweeps();
        co.resize(rows * K);
        si.resize(rows * K);
        for (std::size_t k = 0; k < K; ++k)
            sweepPhasors(sweep(k)[2], sweep(k)[3], centre(), static_cast<int64_t>(rows), co.data() + k * rows,
                         si.data() + k * rows);
        remainder = y;
        for (std::size_t m = 0; m < rows; ++m)
            remainder[m] -= trend(m);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t m = 0; m < rows; ++m)
                remainder[m] -= sweep(k)[0] * co[k * rows + m] + sweep(k)[1] * si[k * rows + m];
        after = sumOfSquares(remainder);
    }
};

// The sweeps q fitted to y by damped Gauss-Newton steps from where they stand: their amplitudes and
// frequencies, and their paces where `paced` (held as they are otherwise).
SweepRefit fitSweepsByDampedSteps(const std::vector<double> &y, std::vector<double> q, bool paced)
{
    SweepRefit fit{std::move(q), y.size(), {}, {}, {}, 0.0};
    fit.leave(y);
    const std::size_t K = fit.sweeps(), N = fit.rows, each = paced ? 4 : 3, n = kTrendTerms + K * each;
    auto equations = [&] {
        NormalEquations normal(n);
        std::vector<double> row(n);
        for (std::size_t m = 0; m < N; ++m) {
            const double t = static_cast<double>(m) - fit.centre(), u = fit.across(m);
            row[0] = 1.0;
            row[1] = u;
            row[2] = u * u;
            for (std::size_t k = 0; k < K; ++k) {
                const double c = fit.co[k * N + m], s = fit.si[k * N + m];
                const double turn = fit.sweep(k)[1] * c - fit.sweep(k)[0] * s;
                const double d[4] = {c, s, t * turn, 0.5 * t * t * turn};
                std::copy(d, d + each, row.begin() + static_cast<std::ptrdiff_t>(kTrendTerms + k * each));
            }
            normal.add(row.data(), fit.remainder[m]);
        }
        return normal;
    };
    auto tryStep = [&](const std::vector<double> &delta) {
        SweepRefit next{fit.q, N, {}, {}, {}, 0.0};
        for (std::size_t i = 0; i < kTrendTerms; ++i)
            next.q[i] += delta[i];
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t j = 0; j < each; ++j)
                next.q[kTrendTerms + 4 * k + j] += delta[kTrendTerms + k * each + j];
        next.leave(y);
        if (!(next.after < fit.after))
            return false;
        fit = std::move(next);
        return true;
    };
    dampedSteps(equations, tryStep, [&] { return fit.after; });
    return fit;
}

// How much of `rest` (what the steady waves q leave of the rows) a change of pace of each wave
// alone would take, to first order: (r . d)^2 / (d . d), d the rows' change with kappa.
double paceGain(const std::vector<double> &rest, const SweepRefit &steady)
{
    double gain = 0.0;
    const std::size_t N = steady.rows;
    for (std::size_t k = 0; k < steady.sweeps(); ++k) {
        double toward = 0.0, norm = 0.0;
        for (std::size_t m = 0; m < N; ++m) {
            const double t = static_cast<double>(m) - steady.centre();
            const double d = 0.5 * t * t *
                             (steady.sweep(k)[1] * steady.co[k * N + m] - steady.sweep(k)[0] * steady.si[k * N + m]);
            toward += rest[m] * d;
            norm += d * d;
        }
        if (norm > 0.0)
            gain += toward * toward / norm;
    }
    return gain;
}

// The waves of the band 1-30 Hz below `below` (radians a row) to refit as sweeps, strongest first
// (kMostSweepRefits of them), and those within two lines of the spectrum of a range of v rows of a
// stronger one, folded into it.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> wavesToRefit(const std::vector<Wave> &waves,
                                                                           int64_t v, double below)
{
    const double rangeLine = 2.0 * std::numbers::pi / static_cast<double>(v);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < waves.size(); ++i)
        if (waves[i].band == 2 && waves[i].theta < below)
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        return std::hypot(waves[i].a, waves[i].b) > std::hypot(waves[j].a, waves[j].b);
    });
    std::vector<std::size_t> chosen, folded;
    for (std::size_t i : order) {
        const bool near = std::any_of(chosen.begin(), chosen.end(), [&](std::size_t j) {
            return std::fabs(waves[i].theta - waves[j].theta) < 2.0 * rangeLine;
        });
        if (near)
            folded.push_back(i);
        else if (chosen.size() < kMostSweepRefits)
            chosen.push_back(i);
    }
    return {chosen, folded};
}

// The sweeps of `fit` (over rows resampled down by D), none where one comes within kSweepEdgeShare
// of 1 or 30 Hz over the rows, or reaches `below` (radians a row of the range).
std::vector<Sweep> sweepsClearOfEdges(const SweepRefit &fit, int64_t D, const BandEdges &edges, double below)
{
    const double lo = (1.0 + kSweepEdgeShare) * edges.oneHertz,
                 hi = std::min((1.0 - kSweepEdgeShare) * 30.0 * edges.oneHertz, below);
    std::vector<Sweep> sweeps;
    for (std::size_t k = 0; k < fit.sweeps(); ++k) {
        const double *q = fit.sweep(k);
        Sweep s{q[2], q[3], fit.centre(), q[0], q[1]};
        for (double m : {0.0, static_cast<double>(fit.rows - 1)}) {
            const double pace = (s.theta + s.kappa * (m - s.centre)) / static_cast<double>(D);
            if (!(pace > lo && pace < hi))
                return {};
        }
        sweeps.push_back(s);
    }
    return sweeps;
}

// The waves of the band 1-30 Hz that move, of those the resampling down by D keeps half of or more,
// fitted again as sweeps to `coarse` (the range's remainder resampled down by D, its v rows in blocks
// of D, each wave at the share of it that the resampling keeps), with what they leave put back into
// `coarse` and the waves refitted so taken out of `waves`; none where that does not take
// kSweepRefitShare of the waves' energy beyond what the steady waves leave fitted again to the same
// rows, or where a sweep's frequency comes within kSweepEdgeShare of 1 or 30 Hz over the range or
// where the resampling keeps less than half of it.
// (Held to the steady waves as fitted from the range's lines, steady lines at 1.6, 7.5 and 25 Hz
// under a drift were refitted as sweeps, for the frequencies a little off, and read the band 1-30 Hz
// 0.56 % of the swing off where they had read 0.01 %.) A steady wave fitted to a line that moves
// leaves of it what grows toward the ends, and the prediction carries that on astray:
// the band 1-30 Hz of a 6.7 Hz 1X rising by 7.6 % over 2 s at 8.2 kHz, with its 2X, read 41.5 codes
// over (2.1 % of the swing), most of it a slow swell within half a second of the range's first row;
// refitted as sweeps, 0.3 codes. Waves within two lines of a stronger one are folded into its sweep
// (wavesToRefit): a line moving by a line or more is fitted as two steady waves. A close pair that
// stands leaves next to nothing to the two steady waves refitted, and takes no sweep.
std::vector<Sweep> wavesAsSweeps(std::vector<double> &coarse, std::vector<Wave> &waves, int64_t D, int64_t v,
                                 const BandEdges &edges)
{
    const double below = D > 1 ? kHalfKeptShare * std::numbers::pi / static_cast<double>(D) : std::numbers::pi;
    const auto [chosen, folded] = wavesToRefit(waves, v, below);
    if (chosen.empty())
        return {};
    // The waves as sweeps of no change of pace about the middle of the coarse rows, the chosen ones
    // first, and the rows with them put back.
    SweepRefit steady{std::vector<double>(kTrendTerms, 0.0), coarse.size(), {}, {}, {}, 0.0};
    double energy = 0.0;
    std::vector<double> y = coarse;
    std::vector<bool> refitted(waves.size(), false);
    std::vector<Wave> back;
    for (const std::vector<std::size_t> *which : {&chosen, &folded})
        for (std::size_t i : *which) {
            Wave scaled = waves[i];
            const double g = resampledGain(scaled.theta, D);
            scaled.a *= g;
            scaled.b *= g;
            const Wave w = wavesOnGrid({scaled}, D)[0];
            const double turn = w.theta * steady.centre();
            steady.q.insert(steady.q.end(), {w.a * std::cos(turn) + w.b * std::sin(turn),
                                             w.b * std::cos(turn) - w.a * std::sin(turn), w.theta, 0.0});
            if (which == &chosen)
                energy += 0.5 * (w.a * w.a + w.b * w.b) * static_cast<double>(coarse.size());
            back.push_back(scaled);
            refitted[i] = true;
        }
    addWavesTo(y, wavesOnGrid(back, D));
    // Nothing is fitted where a change of pace of the waves as they stand promises less than half
    // of kSweepRefitShare of their energy: steady lines promise next to nothing, and spare the fits
    // below.
    steady.leave(y);
    if (paceGain(steady.remainder, steady) < 0.5 * kSweepRefitShare * energy)
        return {};
    // All of them steady, fitted again to these rows: the sweeps are held to what a change of pace
    // takes beyond that. A wave fitted from the range's lines a little off leaves what a refit of its
    // frequency takes, paced or not, and a close pair that stands is two steady waves, not a sweep.
    steady = fitSweepsByDampedSteps(y, steady.q, false);
    if (paceGain(steady.remainder, steady) < 0.5 * kSweepRefitShare * energy)
        return {};
    const auto paced = static_cast<std::ptrdiff_t>(kTrendTerms + 4 * chosen.size());
    const SweepRefit fit =
        fitSweepsByDampedSteps(y, std::vector<double>(steady.q.begin(), steady.q.begin() + paced), true);
    if (!(steady.after - fit.after >= kSweepRefitShare * energy))
        return {};
    std::vector<Sweep> sweeps = sweepsClearOfEdges(fit, D, edges, below);
    if (sweeps.empty())
        return {};
    // What the sweeps leave, the trend with it.
    for (std::size_t m = 0; m < coarse.size(); ++m)
        coarse[m] = fit.remainder[m] + fit.trend(m);
    std::vector<Wave> kept;
    for (std::size_t i = 0; i < waves.size(); ++i)
        if (!refitted[i])
            kept.push_back(waves[i]);
    waves = std::move(kept);
    return sweeps;
}

// The sweeps (over rows resampled down by D) added to the real part of `fine`, a grid of G rows
// from the range's first row, at its `points` points within the range.
void addSweepsTo(CosineBands &fine, int64_t points, int64_t G, int64_t D, const std::vector<Sweep> &sweeps)
{
    if (sweeps.empty())
        return;
    for (int64_t i = 0; i < points; ++i) {
        const double row = static_cast<double>(i * G) + 0.5 * static_cast<double>(G - 1);
        const double m = (row - 0.5 * static_cast<double>(D - 1)) / static_cast<double>(D);
        double sum = 0.0;
        for (const Sweep &sweep : sweeps)
            sum += sweep.at(m);
        fine.addAt(true, i, sum);
    }
}

// The three bands of channel ch over the range's rows from sample `start`, computed in re and im
// (which they leave holding other values); none when there is no memory for the transform.
//
// The strong waves are fitted to the lines of the range's cosine transform first and taken whole
// (findWaves), those up to 2 Hz with a whole period in the range fitted again together to its rows
// (refineSlowWaves): what is left of the range, the remainder, has its lines transformed again. The
// bands below 30 Hz come from the remainder resampled down and carried on by prediction
// (predictedBands): 1-30 Hz at 170-340 rows a second (2048 rows at least), up to 1 Hz at 16-32,
// with their waves added back, the two meeting at 1 Hz itself (BandEdges::carriedLines); where the
// range does not tell its waves apart about 1 Hz, nothing is taken whole and the band 1-30 Hz is
// the cosine transform's (mirroredMiddleBand); where a drift of a tenth of a period to a whole one
// is taken whole, the band up to 1 Hz is read from the cosine transform too and the larger swing
// kept (driftTakenWhole, mirroredSlowBand). A line sweeping through or up to the 30 Hz edge is
// fitted as a sweep for the band 1-30 Hz and carried on as it sweeps (movingLineAt,
// predictedBands); where it passes 30 Hz within the range, that band ends at 30 Hz itself rather
// than at the spectrum's line nearest it. A line sweeping so about 1 Hz is fitted as a sweep for
// the band up to 1 Hz: carried on as steady lines, a line falling through 1 Hz goes on past the
// ends on both sides of the edge. (Fitted for the band 1-30 Hz too it moved that band little, and
// the fit over the many more rows of that band delayed the values of a long range.) The waves of
// the band 1-30 Hz that move (a run-down's 1X and 2X) are fitted again as sweeps for that band and
// added to it over the range, and taken out of the rows the band up to 1 Hz is carried on from where
// no line of that band is taken whole (wavesAsSweeps). The band 30-200 Hz comes from the rows carried on at
// the full rate (upperBand), or from the mirror image alone where a wave taken whole lies within
// 15 % of 30 Hz and no sweep is found, or two close waves lie in that band (a line moving there),
// and that swings less. The bands above 1 Hz are read one period of the 30 Hz edge in from each
// end. The parts are made side by side.
std::optional<BandValues> bandValues(const ChannelRows &codes, int64_t start, const RangeShape &range,
                                     double *re, double *im)
{
    const int64_t v = range.rows;
    const BandEdges edges{v, truncToInt(1.0 / range.step), truncToInt(30.0 / range.step),
                          truncToInt(200.0 / range.step), 2.0 * std::numbers::pi / range.rate};
    CosineBands bands(re, im, v);
    const int64_t P = bands.points();
    const std::array<Lines, 3> lines = edges.lines(P);
    const Resampling slow =
        resamplingFor(range.rate, kSlowCoarseRate, kSlowGridRate, kSlowFewestRows, kSlowLeastTrimmedRows);
    const Resampling middle = resamplingFor(range.rate, kMiddleCoarseRate, kMiddleGridRate, kMiddleFewestRows,
                                             kMiddleLeastTrimmedRows);
    // Lines up to 300 Hz, so that waves above the band 30-200 Hz are fitted too, and up to the
    // coarse rates' half for the resampling.
    const int64_t top = std::max({lines[2].hi, edges.below(truncToInt(300.0 / range.step), P), P / middle.D - 1});
    if (!bands.prepare(top))
        return std::nullopt;
    bands.transform(codes, start);
    const auto [from, to] = settledRows(v, P, lines[2].lo);
    const double radians = 2.0 * std::numbers::pi / range.rate;
    const double waveEdges[3] = {radians, 30.0 * radians, 200.0 * radians};
    // Lines moving near 1 Hz and near 30 Hz, fitted as sweeps for the band below each.
    const std::optional<SweepingLine> sweeping = sweepingLineAt(bands, v, waveEdges[1]);
    std::vector<SweepingLine> slowSweeping, middleSweeping;
    if (const std::optional<SweepingLine> atOneHertz = sweepingLineAt(bands, v, waveEdges[0]))
        slowSweeping.push_back(*atOneHertz);
    if (sweeping)
        middleSweeping.push_back(*sweeping);
    const bool lineNearUpperEdges = bands.lineNear(waveEdges[1], kLongStretchEdgeShare, kSweepLeast) ||
                                    bands.lineNear(waveEdges[2], kLongStretchEdgeShare, kSweepLeast);
    // Where a line stands within kSweepEdgeShare of 30 Hz, the band 1-30 Hz goes by how that line is
    // carried on past the ends, and refitting the other waves as sweeps moved it either way by up to
    // 3 % of the swing (run-downs with a line moving near 30 Hz): they stay steady there.
    const bool lineNearThirtyHertz = bands.lineNear(waveEdges[1], kSweepEdgeShare, kSweepLeast);
    const bool waves = bands.findWaves(waveEdges);
    const bool told = toldApartAboutOneHertz(bands, v, waveEdges[0]);
    if (!told)
        bands.setWaves({});
    else if (waves) {
        bands.setWaves(refineSlowWaves(codes, start, v, range.rate, bands.waves(), waveEdges[0]));
        bands.transform(codes, start);
    }
    const bool slowMirrored = told && driftTakenWhole(bands.waves(), v);
    // Where a line of the band up to 1 Hz is taken whole, that band goes by how the line is carried
    // on past the ends, and taking the waves above it out as sweeps moved it either way (run-downs
    // with a line moving near 1 Hz, by up to 0.6 % of the swing): they stay steady for that band there.
    const bool slowLine = slowLineTakenWhole(bands.waves(), v);

    if (v < kFewestRowsForWaves)
        return mirrorBandValues(bands, lines, range, from, to);

    const int64_t S = stretchRows(range.rate);
    const int64_t E = endStretchRows(S, v, !told || lineNearUpperEdges);
    std::pair<double, double> read[3];
    GridBands ends[2];
    // A range longer than two stretches reads the band 30-200 Hz of its mirror image too: made among
    // the parts unless the band 1-30 Hz needs the transform's arrays for its own signal after them.
    const bool mirrorAmongParts = told && v > 2 * S;
    const int parts = mirrorAmongParts ? 5 : 4;
    // The longest parts first (the end stretches, the band 1-30 Hz): the caller takes the first and
    // then whatever is left, so that it waits for the workers as little as it can.
    vnx::runParts(parts, [&](int part) {
        if (part <= 1) {
            if (v > 2 * S)
                ends[part] =
                    carriedStretch(bands, edges, codes, start, part == 0 ? 0 : v - E, E, endStretchOrder(v));
            else if (part == 0)
                ends[0] = carriedStretch(bands, edges, codes, start, 0, v, kPredictorOrder);
        } else if (part == 2) {
            if (told) {
                const GridBands middleBands =
                    predictedBands(bands, edges, middle, 2, -1, 2, middleSweeping, !lineNearThirtyHertz);
                BandReader reader;
                reader.add(middleBands, true, 0, 0, v);
                read[1] = settledBand(reader, range, from, to);
            }
        } else if (part == parts - 1) {
            const GridBands slowBands = predictedBands(bands, edges, slow, 1, -1, 4, slowSweeping,
                                                       !lineNearThirtyHertz && !slowLine);
            BandReader reader;
            reader.add(slowBands, true, 0, 0, v);
            read[0] = slowBand(reader, range);
        } else {
            bands.signals(lines[2], Lines{1, 0}, 3, -1);
        }
    });
    if (!told)
        read[1] = mirroredMiddleBand(bands, lines, edges, codes, start, E, range, from, to);
    if (v > 2 * S && !mirrorAmongParts)
        bands.signals(lines[2], Lines{1, 0}, 3, -1);
    read[2] = upperBand(bands, ends, S, E, range, from, to);
    if (slowMirrored) {
        const std::pair<double, double> mirrored = mirroredSlowBand(bands, lines, range);
        if (mirrored.first > read[0].first)
            read[0] = mirrored;
    }
    // A line that moves near the 30 Hz edge but is not found sweeping is fitted as steady waves
    // (two close ones about 28 Hz in a run-down), and what they leave of it grows toward the ends and
    // rings into the band above 30 Hz however the range is carried on; so does a line moving within
    // that band, fitted as two close waves (pairedWavesAbove). There the mirror image alone, nothing
    // taken whole, stands beside the value read, and the smaller swing is kept (upperBand).
    if ((!sweeping && waveNearEdge(bands.waves(), waveEdges[1])) || pairedWavesAbove(bands.waves(), v, waveEdges[1])) {
        const std::pair<double, double> alone = mirrorAloneUpperBand(bands, lines, codes, start, range, from, to);
        if (alone.first < read[2].first)
            read[2] = alone;
    }
    return valuesOf(read);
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
                    int32_t selEnd, const ChannelRows &codes, int32_t *volMax, int32_t *volMean, int32_t n, double *re,
                    double *im, const double *saveRe, const double *saveIm, double step, double rpm,
                    int32_t blockSize, int32_t markCount, const int32_t *marks, bool &swingsWritten)
{
    if (!volumeFieldWrites(ch, ku, types, codes.codes, volMax, volMean, n, re, im, saveRe, saveIm))
        return 0;
    const int32_t type = types[ch - 1];

    const int32_t first = std::max<int32_t>(begin, 1);
    const int32_t last = std::min<int32_t>(end, n);
    const RevolutionRange range = SelectRevolutionRange(first, last, selBegin, selEnd, markCount, marks);
    const int64_t start = range.start;
    const int64_t stop = range.stop;
    const int64_t R = range.revolutions;
    const double k = kMilliVoltPerCode / ku[ch - 1];
    // Codes given for rows that do not hold the range: nothing to compute from.
    if (start <= stop && (start < codes.first || stop > codes.last))
        return kNothingComputed;

    if (type == 0) {
        volMax[1] = truncToInt(static_cast<double>(sampleSwing(codes, start, stop)) * k);
        swingsWritten = true;
        return 0;
    }

    // Vibration channel: the raw swing and its mean per revolution.
    volMax[0] = truncToInt(static_cast<double>(sampleSwing(codes, start, stop)) * k);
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
                const CodeRange c = codeRange(codes, r0, r1);
                sums[static_cast<std::size_t>(k)] += int64_t(c.hi) - c.lo;
            }
        }
    });
    int64_t sum = 0;
    for (int64_t part : sums)
        sum += part;
    volMean[0] = truncToInt(static_cast<double>(sum) / static_cast<double>(R) * k);
    swingsWritten = true;

    // The bands, from the samples of the range.
    for (int i = 1; i <= 3; ++i)
        volMax[i] = volMean[i] = 0;
    const RangeShape shape{stop - start + 1, step * static_cast<double>(stop - start + 1), step, R, rpm};
    if (blockSize <= 0 || shape.rows <= 16 || !(step > 0.0) || !std::isfinite(step)) {
        restoreSpectrum(n, re, im, saveRe, saveIm);
        return 0;
    }
    const std::optional<BandValues> values = bandValues(codes, start, shape, re, im);
    int32_t result = kBandsWithoutMemory;
    if (values) {
        for (int i = 1; i <= 3; ++i) {
            volMax[i] = truncToInt(values->max[i - 1] * k);
            volMean[i] = truncToInt(values->mean[i - 1] * k);
        }
        result = 0;
    }
    restoreSpectrum(n, re, im, saveRe, saveIm);
    return result;
}

} // namespace

namespace {

// AccountVolumeField over `codes`, whatever holds them; nothing leaves the call.
int32_t volumeFieldOf(int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end, int32_t selBegin,
                      int32_t selEnd, const ChannelRows &codes, int32_t *volMax, int32_t *volMean, int32_t n,
                      double *re, double *im, const double *saveRe, const double *saveIm, double step, double rpm,
                      int32_t blockSize, int32_t markCount, const int32_t *marks)
{
    bool swingsWritten = false;
    try {
        return volumeField(ch, ku, types, begin, end, selBegin, selEnd, codes, volMax, volMean, n, re, im, saveRe,
                           saveIm, step, rpm, blockSize, markCount, marks, swingsWritten);
    } catch (...) {
        // No memory (or no worker) for a step: nothing leaves the export. A vibration channel's bands
        // read 0 as when there was no memory for their transform, and the work arrays hold the
        // spectrum again. The result says whether the swings of the samples were written before: a
        // value left from an earlier call must not pass for one computed now.
        if (volumeFieldWrites(ch, ku, types, codes.codes, volMax, volMean, n, re, im, saveRe, saveIm)
            && types[ch - 1] == 1) {
            for (int i = 1; i <= 3; ++i)
                volMax[i] = volMean[i] = 0;
            restoreSpectrum(n, re, im, saveRe, saveIm);
        }
        return swingsWritten ? kBandsWithoutMemory : kNothingComputed;
    }
}

} // namespace

VARNETRIX_API int32_t AccountVolumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                         int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *samples,
                                         int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                                         const double *saveRe, const double *saveIm, double step, int32_t /*lines*/,
                                         double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks)
{
    const ChannelRows codes = samples && ch >= 1 && ch <= 32 ? matrixColumn(samples, ch) : ChannelRows{};
    return volumeFieldOf(ch, ku, types, begin, end, selBegin, selEnd, codes, volMax, volMean, n, re, im, saveRe,
                         saveIm, step, rpm, blockSize, markCount, marks);
}

VARNETRIX_API int32_t AccountVolumeFieldRows(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                             int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *codes,
                                             int32_t codesFirst, int32_t codeCount, int32_t *volMax,
                                             int32_t *volMean, int32_t n, double *re, double *im,
                                             const double *saveRe, const double *saveIm, double step,
                                             int32_t /*lines*/, double rpm, int32_t blockSize, int32_t markCount,
                                             const int32_t *marks)
{
    ChannelRows rows;
    if (codes && codesFirst >= 1 && codeCount >= 1)
        rows = ChannelRows{codes, 1, codesFirst, int64_t(codesFirst) + codeCount - 1};
    return volumeFieldOf(ch, ku, types, begin, end, selBegin, selEnd, rows, volMax, volMean, n, re, im, saveRe,
                         saveIm, step, rpm, blockSize, markCount, marks);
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
