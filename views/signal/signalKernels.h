// The library kernels the oscillogram calls, as one table of entry points with the exports' C
// signatures. The program's table points at the library binding; tests put their own in.
#pragma once

#include <cstdint>

namespace signalview {

struct SignalKernels {
    using OtmetchickFn = int32_t (*)(int16_t *samples, int32_t n, int32_t *on, int32_t *types, int32_t *markCount,
                                     int32_t *marks, int32_t rate, double rpmNominal, double *rpmStart,
                                     double *rpmEnd, int32_t *pctStart, int32_t *pctEnd, int32_t autoMode,
                                     int32_t *level, int32_t *direct, int32_t begin, int32_t end, int32_t selBegin,
                                     int32_t selEnd, int32_t deadTime, int32_t noise);
    using AccountDataBuildSignalFn = int32_t (*)(int32_t width, int32_t y0, double xStep, double yScale,
                                                 int32_t index, int16_t *samples, int32_t n, int32_t first,
                                                 int32_t last, float *ku, int32_t *zero, int32_t *range,
                                                 int32_t *zeroCode, int32_t *envelope);
    using AccountVolumeFieldFn = int32_t (*)(int32_t ch, float *ku, int32_t *types, int32_t begin, int32_t end,
                                             int32_t selBegin, int32_t selEnd, int16_t *samples, int32_t *volMax,
                                             int32_t *volMean, int32_t n, double *re, double *im, double *saveRe,
                                             double *saveIm, double step, int32_t lines, double rpm,
                                             int32_t blockSize, int32_t markCount, int32_t *marks);

    OtmetchickFn Otmetchick = nullptr;
    AccountDataBuildSignalFn AccountDataBuildSignal = nullptr;
    AccountVolumeFieldFn AccountVolumeField = nullptr;
};

// The table the oscillogram uses; an entry left empty is not called (its results stay as they were).
SignalKernels &signalKernels();
// The library's own entry points.
SignalKernels libraryKernels();

} // namespace signalview
