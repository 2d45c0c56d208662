// The library kernels the spectrum and cascade views call, as one table of entry points with the
// exports' C signatures. The program's table points at the library binding; tests and benchmarks
// may put their own in.
#pragma once

#include <cstdint>

namespace spectrview {

struct SpectrKernels {
    using AccountDataBuildSpectrFn = int32_t (*)(int32_t rate, int32_t width, int32_t height, double scale,
                                                 int32_t n, const double *amp, int32_t lines, int32_t begin,
                                                 int32_t end, double step, int32_t *columns, double *pitch1,
                                                 double *pitch2, double *pitch3, double *pitch4, const int32_t *div1,
                                                 const int32_t *div2, const int32_t *div3, const int32_t *div4,
                                                 const int32_t *gridCount);
    using CopyDataFn = int32_t (*)(double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch);
    using FFTFn = int32_t (*)(double *re, double *im, int32_t n, int32_t sign, int32_t limit);
    using AccountSpectrFn = int32_t (*)(const double *re, const double *im, double *amp, int32_t count, float ku,
                                        int32_t *max, int32_t length);

    AccountDataBuildSpectrFn AccountDataBuildSpectr = nullptr;
    CopyDataFn CopyData = nullptr;
    FFTFn FFT = nullptr;
    AccountSpectrFn AccountSpectr = nullptr;
};

// The table the views use; an entry left empty is not called (what it would compute stays unset:
// the dense spectrum draws no columns, the cascade no block spectra).
SpectrKernels &spectrKernels();
// The library's own entry points.
SpectrKernels libraryKernels();

} // namespace spectrview
