// The Varnetrix library: every export, with its C signature. Arrays pass as the address of their
// first element and are owned by the caller; integers are signed 32-bit; text results go into
// caller-owned byte buffers. Status results: 0 for success, otherwise the code of the failed step.
#pragma once

#include <cstdint>

#if defined(VARNETRIX_LIBRARY_BUILD)
#define VARNETRIX_API extern "C" __attribute__((visibility("default")))
#else
#define VARNETRIX_API extern "C"
#endif

// ---- Converter access, acquisition stream, recording, device services -------------------------

// Version of this library: 1.9.12.
VARNETRIX_API int32_t VarnetrixVersionDLL(int32_t *major, int32_t *minor, int32_t *revision);

// ---- Kernels: FFT, data windows, spectra, band values, filters, spectral peaks ----------------
// Sample matrices are rows of 32 signed 16-bit codes, channel fastest (sample s of channel ch at
// (s - 1) * 32 + (ch - 1)). Per-channel tables pass the address of channel 1's entry. A program
// Boolean crosses as a 32-bit value of which only the low byte is tested. All return 0.

// In-place radix-2 transform of (re[k], im[k]) over min(n, limit) points, a power of two; sign +1
// forward, -1 inverse; no scaling. limit 0 does nothing.
VARNETRIX_API int32_t FFT(double *re, double *im, int32_t n, int32_t sign, int32_t limit);
// Multiplies rows 0..rows-1 of all 32 channels by data window 1..9 (other codes: no change).
VARNETRIX_API int32_t FillBpfWindow(int16_t *samples, int32_t rows, int32_t type);

// Amplitudes of lines 1 .. min(count, b)/2 - 1 of a transform over b points into amp[k - 1].
VARNETRIX_API int32_t AccountSpectr(const double *re, const double *im, double *amp, int32_t count, float ku,
                                    int32_t *max, int32_t b);
// Divides line i (amp[i - 1], i = 1..count) by 2*pi*i*step and multiplies it by 1000.
VARNETRIX_API int32_t IntegralSpectr(double *amp, int32_t count, double step, int32_t *max);
// Codes of channel ch, samples first..last, into out[0..last-first].
VARNETRIX_API int32_t CopyData(double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch);
// Spectrum of channel ch over whole revolutions of the window or selection.
VARNETRIX_API int32_t AccountSpectrFull(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                        int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                        int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                        int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                        int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                        int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                        int32_t ampFlag);
// One bar top per pixel column 0..width on the decade frequency axis.
VARNETRIX_API int32_t AccountDataBuildSpectr(int32_t rate, int32_t width, int32_t height, double scale, int32_t n,
                                             const double *amp, int32_t lines, int32_t begin, int32_t end,
                                             double step, int32_t *columns, double *pixPerLine1,
                                             double *pixPerLine2, double *pixPerLine3, double *pixPerLine4,
                                             const int32_t *units1, const int32_t *units2, const int32_t *units3,
                                             const int32_t *units4, const int32_t *gridCount);

// Peak-to-peak values overall and in the bands up to 1 Hz, 1-30 Hz and 30-200 Hz.
VARNETRIX_API int32_t AccountVolumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                         int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *samples,
                                         int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                                         const double *saveRe, const double *saveIm, double step, int32_t lines,
                                         double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks);
// Frequency-domain filter of every enabled channel with a filter set (four values per channel).
VARNETRIX_API int32_t AccountFilter(const int32_t *on, const float *filters, double *re, double *im,
                                    int16_t *samples, int32_t n, int32_t rate, int32_t blockSize);
// Low-passes every enabled runout channel (type 0) below 20 Hz.
VARNETRIX_API int32_t FilterSensorBienie(const int32_t *on, const int32_t *types, int32_t n, double *re,
                                         double *im, int16_t *samples, int32_t rate);

// First-harmonic and probe-frequency peaks of channel ch with their phases.
VARNETRIX_API int32_t AccountProbe(int32_t ch, int32_t lines, int32_t *ampl, int32_t *phase, const float *probeFreq,
                                   float *found, const int32_t *types, double f1, double step, const double *amp,
                                   const double *saveRe, const double *saveIm);

// ---- Kernels: tachometer marks, resampling, rotor shape, window values, display envelopes -----
