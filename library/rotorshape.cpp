// Rotor shape from a pole-passage coil and the tachometer: pole RMS values per revolution, their
// deviations from the revolution's mean, the distortion and the harmonics of the shape.
#include "library/Varnetrix.h"
#include "library/kernelmath.h"

#include <cmath>

using namespace kernelmath;

namespace {

constexpr int32_t TypeTachometer = 3;
constexpr int32_t TypeCoil = 4;
constexpr int32_t MaxMarks = 100;
constexpr int32_t MaxRevolutions = 99;
constexpr int32_t MaxPoles = 199;
// Rows that must follow a tachometer pulse for it to start a revolution.
constexpr int32_t TailRows = 100;
constexpr int32_t ShapePoints = 1024;
constexpr int32_t Harmonics = 9;
// Rows per partial sum of the coil.
constexpr int32_t SumBlock = 4096;

// Two-dimensional outputs: the revolution index runs fastest, 100 revolutions per column.
inline std::size_t at(int32_t r, int32_t k)
{
    return static_cast<std::size_t>(k) * 100 + static_cast<std::size_t>(r);
}

// arccos as arctan(-c / sqrt(1 - c^2)) + 2 arctan(1), with the two ends given their limits.
double arccos(double c)
{
    if (c >= 1)
        return 0.0;
    if (c <= -1)
        return 4 * std::atan(1.0);
    return std::atan(-c / std::sqrt(1 - c * c)) + 2 * std::atan(1.0);
}

// Whole degrees 0..359 of the complex angle of (re, im); 0 for a zero value.
int32_t phaseDegrees(double re, double im)
{
    const double magnitude = std::sqrt(re * re + im * im);
    if (magnitude == 0)
        return 0;
    const int32_t a = truncToInt(arccos(re / magnitude) * 180 / Pi);
    const int32_t phase = im >= 0 ? a : 360 - a;
    return phase == 360 ? 0 : phase;
}

} // namespace

VARNETRIX_API int32_t FormaRotorAccount(int32_t window, const int16_t *samples, int32_t n, const int32_t *on,
                                        const int32_t *types, int32_t rate, int32_t *poles, int32_t *revolutions,
                                        double *rpm, double *rms, double *percent, double *rmsMean,
                                        double *distortion, double *percentMin, double *percentMax,
                                        double *harmAmpl, double *harmPhase, double *harmMax)
{
    int32_t coil = -1;
    int32_t tach = -1;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] != 1)
            continue;
        if (types[c] == TypeCoil && coil < 0)
            coil = c;
        if (types[c] == TypeTachometer && tach < 0)
            tach = c;
    }
    if (coil < 0)
        return 1;
    if (tach < 0)
        return 2;

    const int32_t rows = clampRows(n);
    if (rows == 0)
        return 3;
    auto t = [&](int32_t r) { return code(samples, r, tach); };
    auto x = [&](int32_t r) { return code(samples, r, coil); };

    // Statistics of both channels in one pass over the rows they share. The coil's sums per block
    // of rows give its sum over any stretch (the whole revolutions, once the marks are known)
    // without walking the rows again but for the two partial blocks at its ends.
    int32_t hi = t(0);
    int32_t lo = hi;
    int64_t sum = 0;
    int32_t coilHi = x(0);
    int32_t coilLo = coilHi;
    int64_t coilBlockSums[MatrixRows / SumBlock + 1] = {};
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t v = t(r);
        hi = v > hi ? v : hi;
        lo = v < lo ? v : lo;
        sum += v;
        const int32_t w = x(r);
        coilHi = w > coilHi ? w : coilHi;
        coilLo = w < coilLo ? w : coilLo;
        coilBlockSums[r / SumBlock] += w;
    }
    // The coil's sum over rows a .. b - 1.
    auto coilSum = [&](int32_t a, int32_t b) {
        int64_t total = 0;
        int32_t r = a;
        for (; r < b && r % SumBlock != 0; ++r)
            total += x(r);
        for (; r + SumBlock <= b; r += SumBlock)
            total += coilBlockSums[r / SumBlock];
        for (; r < b; ++r)
            total += x(r);
        return total;
    };

    // Tachometer level: 0.9 of the extreme farther from the mean.
    const double tachMean = static_cast<double>(sum) / rows;
    const int32_t extreme = truncToInt(tachMean - lo) > truncToInt(hi - tachMean) ? lo : hi;
    const int32_t level = truncToInt(0.9 * extreme);
    const bool up = level > tachMean;

    int32_t k = 0;
    while (k < rows && !(up ? t(k) > level : t(k) < level))
        ++k;
    if (k >= rows)
        return 3;
    const bool coilUp = x(k) > 0;
    auto keepsSign = [&](int32_t r) { return coilUp ? x(r) > 0 : x(r) < 0; };
    *revolutions = 0;

    // Revolution marks: the first zero crossing of the coil after each tachometer pulse.
    int32_t marks[MaxMarks];
    int32_t count = 0;
    for (;;) {
        while (k < rows && !(t(k) > level))
            ++k;
        if (k >= rows || rows - k < TailRows)
            break;
        while (k < rows && keepsSign(k))
            ++k;
        if (k >= rows)
            return 4;
        if (count == MaxMarks)
            return 6;
        marks[count++] = k;
        *revolutions = count;
        while (k < rows && !(t(k) < level))
            ++k;
        if (k >= rows)
            break;
    }
    const int32_t revs = count - 1;
    if (revs < 1)
        return 5;
    if (revs > MaxRevolutions)
        return 6;
    *revolutions = revs;

    // The coil's mean over the whole revolutions, from the first mark up to the row before the last:
    // a record that ends (or starts) inside a pole would otherwise pull it by that pole's part-wave,
    // and every pole value below is measured from it.
    const double coilMean =
        static_cast<double>(coilSum(marks[0], marks[count - 1])) / (marks[count - 1] - marks[0]);

    // Pole count of the first revolution: every departure from the coil's mean beyond a quarter of
    // its range on that side, alternating in sign, is one pole.
    const int32_t m0 = truncToInt(coilMean);
    const int32_t quarterHi = (coilHi - m0) / 4;
    const int32_t quarterLo = (coilLo - m0) / 4;
    int32_t polesFound = 0;
    int32_t d = coilUp ? -1 : 1;
    for (int32_t r = marks[0]; r < marks[1]; ++r) {
        const double v = x(r) - coilMean;
        if (d == 1 && v > quarterHi) {
            ++polesFound;
            d = -1;
        } else if (d == -1 && v < quarterLo) {
            ++polesFound;
            d = 1;
        }
    }
    // Without a pole there is no shape; the pole setting keeps its value.
    if (polesFound == 0)
        return 8;
    *poles = polesFound;
    if (polesFound > MaxPoles)
        return 7;
    const int32_t P = polesFound;

    double rpmSum = 0;
    for (int32_t r = 1; r <= revs; ++r) {
        rpm[r] = rate * 60.0 / (marks[r] - marks[r - 1]);
        rpmSum += rpm[r];
    }
    rpm[0] = rpmSum / revs;

    // Pole RMS values; the first section in time is the highest pole number. A revolution of N rows
    // rarely holds a whole number of rows per pole, so pole m starts at row ((m - 1) x N) div P of
    // the revolution: every row belongs to exactly one pole and no section drifts away from its
    // pole along the revolution. Each section's mean square is taken over the pole's true length
    // N / P, so that sections one row longer or shorter weigh alike; where P divides N this is the
    // section's own row count.
    for (int32_t r = 1; r <= revs; ++r) {
        const int32_t first = marks[r - 1];
        const int64_t N = marks[r] - first;
        const double poleRows = static_cast<double>(N) / P;
        double meanSum = 0;
        for (int32_t m = 1; m <= P; ++m) {
            const int32_t a = first + static_cast<int32_t>((m - 1) * N / P);
            const int32_t b = first + static_cast<int32_t>(m * N / P);
            double squares = 0;
            for (int32_t i = a; i < b; ++i) {
                const double v = x(i) - coilMean;
                squares += v * v;
            }
            const double value = b > a ? std::sqrt(squares / poleRows) : 0.0;
            rms[at(r, P - m + 1)] = value;
            meanSum += value;
        }
        rmsMean[r] = meanSum / P;
    }

    for (int32_t p = 1; p <= P; ++p) {
        double total = 0;
        for (int32_t r = 1; r <= revs; ++r) {
            const double mean = rmsMean[r];
            const double value = mean != 0 ? (rms[at(r, p)] - mean) / mean * 100 : 0.0;
            percent[at(r, p)] = value;
            total += value;
        }
        percent[at(0, p)] = total / revs;
    }

    for (int32_t r = 0; r <= revs; ++r) {
        double smallest = percent[at(r, 1)];
        double largest = smallest;
        for (int32_t p = 2; p <= P; ++p) {
            smallest = std::fmin(smallest, percent[at(r, p)]);
            largest = std::fmax(largest, percent[at(r, p)]);
        }
        distortion[r] = std::fmax(std::fabs(smallest), std::fabs(largest));
        if (r == 0) {
            percentMin[0] = smallest;
            percentMax[0] = largest;
        }
    }
    for (int32_t p = 1; p <= P; ++p) {
        double smallest = percent[at(1, p)];
        double largest = smallest;
        for (int32_t r = 2; r <= revs; ++r) {
            smallest = std::fmin(smallest, percent[at(r, p)]);
            largest = std::fmax(largest, percent[at(r, p)]);
        }
        percentMin[p] = smallest;
        percentMax[p] = largest;
    }

    // Harmonics of the shape around the circumference: each pole held over its share of 1024 points.
    double re[ShapePoints];
    double im[ShapePoints];
    const double poleStep = P * 0.0009765625;
    for (int32_t r = 1; r <= revs; ++r) {
        for (int32_t i = 0; i < ShapePoints; ++i) {
            re[i] = percent[at(r, truncToInt(i * poleStep + 1))];
            im[i] = 0;
        }
        FFT(re, im, ShapePoints, 1, ShapePoints);
        for (int32_t h = 1; h <= Harmonics; ++h) {
            harmAmpl[at(r, h)] = std::sqrt(re[h] * re[h] + im[h] * im[h]) * 0.001953125;
            harmPhase[at(r, h)] = phaseDegrees(re[h], im[h]);
        }
    }
    double largestHarmonic = 0;
    for (int32_t h = 0; h <= Harmonics; ++h) {
        double ampl = 0;
        double phase = 0;
        for (int32_t r = 1; r <= revs; ++r) {
            ampl += harmAmpl[at(r, h)];
            phase += harmPhase[at(r, h)];
            largestHarmonic = std::fmax(largestHarmonic, harmAmpl[at(r, h)]);
        }
        harmAmpl[at(0, h)] = ampl / revs;
        harmPhase[at(0, h)] = phase / revs;
    }
    *harmMax = largestHarmonic;
    return 0;
}
