// Spectral peaks with phase: the first harmonic and up to seven probe frequencies of one channel,
// found in the amplitude spectrum that the spectrum kernel left.
#include "library/Varnetrix.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// The negative of the line's complex angle in whole degrees 0..359. A line past the saved ones has
// no complex value, and a line of zero magnitude no angle: both read 0.
int32_t linePhase(const double *saveRe, const double *saveIm, int64_t line, int32_t lines)
{
    if (line < 0 || line >= lines)
        return 0;
    const double x = saveRe[line];
    const double y = saveIm[line];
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

} // namespace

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
