// Stand-in kernels for the spectrum and cascade views: they keep the library's calling contracts
// (which arguments, which elements are written) but compute something a test can read back.
//  - CopyData copies codes as the library does;
//  - FFT leaves the values as they are and notes its point count;
//  - AccountSpectr makes line k's amplitude the real value at k (so line k of a block shows
//    sample k of the block) and its maximum the largest of them, truncated;
//  - AccountDataBuildSpectr notes its arguments and puts the programmed column tops in.
#pragma once

#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/spectrKernels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace spectrtest {

struct BuildSpectrCall {
    int32_t width = 0, height = 0, lines = 0, gridCount = 0;
    double scale = 0, step = 0;
    int32_t divs[4] = {};
};
struct CopyCall {
    int32_t first = 0, last = 0, ch = 0;
};

inline std::vector<BuildSpectrCall> buildCalls;
inline std::map<int, int32_t> columnTops;             // column -> top the reduction gives
inline double fakePitches[4] = {0.5, 0.25, 0.125, 0.0625};
inline std::vector<CopyCall> copyCalls;
inline std::vector<int32_t> fftCounts;
inline std::vector<int32_t> spectrLengths;

inline void reset()
{
    buildCalls.clear();
    columnTops.clear();
    copyCalls.clear();
    fftCounts.clear();
    spectrLengths.clear();
}

// The small spectrum the view tests start from, in a fresh state with nothing noted yet: channel ch
// current (a vibration channel, red, thin lines), 20 lines 1 Hz apart on a 4096-point block, the
// only peak 5 at line 3 and the whole scale, 37 grid divisions.
inline void smallSpectrum(int ch)
{
    resetMeasurementState();
    InitLookupTables();
    reset();
    MeasurementState &s = modValue;
    s.BlockSizeFFTa = s.BlockSizeFFT = 4096;
    s.FirstChannelActive = ch;
    s.ChannelType(ch) = 1;
    s.ChannelColor(ch) = 0x0000FF;
    s.ChannelLineWidthSpectr(ch) = 1;
    s.SpectrGridCount = 37;
    s.StepDesc = 1;
    s.SpectrLines = 20;
    s.SpectrAmp(3) = 5;
    s.SpectrMax = 5;
}

inline int32_t fakeBuildSpectr(int32_t, int32_t width, int32_t height, double scale, int32_t, const double *,
                               int32_t lines, int32_t, int32_t, double step, int32_t *columns, double *p1, double *p2,
                               double *p3, double *p4, const int32_t *d1, const int32_t *d2, const int32_t *d3,
                               const int32_t *d4, const int32_t *grid)
{
    buildCalls.push_back({width, height, lines, *grid, scale, step, {*d1, *d2, *d3, *d4}});
    for (int32_t x = 0; x <= width; ++x) // every element the library writes
        columns[x] = height;
    for (const auto &[x, top] : columnTops)
        if (x >= 0 && x <= width)
            columns[x] = top;
    *p1 = fakePitches[0];
    if (*grid > 10)
        *p2 = fakePitches[1];
    if (*grid > 19)
        *p3 = fakePitches[2];
    if (*grid > 28)
        *p4 = fakePitches[3];
    return 0;
}

inline int32_t fakeCopyData(double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch)
{
    copyCalls.push_back({first, last, ch});
    for (int32_t s = first; s <= last; ++s)
        out[s - first] = samples[static_cast<std::size_t>(ch - 1) + static_cast<std::size_t>(s - 1) * 32];
    return 0;
}

inline int32_t fakeFFT(double *, double *, int32_t n, int32_t, int32_t limit)
{
    fftCounts.push_back(std::min(n, limit));
    return 0;
}

inline int32_t fakeAccountSpectr(const double *re, const double *, double *amp, int32_t count, float, int32_t *max,
                                 int32_t length)
{
    spectrLengths.push_back(length);
    const int32_t n = std::min(count, length) / 2;
    double best = 0;
    for (int32_t k = 1; k < n; ++k) {
        amp[k - 1] = re[k];
        best = std::max(best, re[k]);
    }
    *max = n < 2 ? 0 : static_cast<int32_t>(best);
    return 0;
}

inline spectrview::SpectrKernels fakeKernels()
{
    spectrview::SpectrKernels k;
    k.AccountDataBuildSpectr = &fakeBuildSpectr;
    k.CopyData = &fakeCopyData;
    k.FFT = &fakeFFT;
    k.AccountSpectr = &fakeAccountSpectr;
    return k;
}

} // namespace spectrtest
