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

// ---- Kernels: tachometer marks, resampling, rotor shape, window values, display envelopes -----

// Tachometer marks of the record (row indexes from 0, at most 9999) and the rotation speeds at the
// start and the end of the window or selection. Result: 0 found; 1 no tachometer channel on; 2 more
// than one; 3 more than 9999 marks; 4 no mark; 5 one mark; 6 start speed above 10000 rpm; 7 start
// speed above 10 x nominal; 8 end speed above 10 x nominal; 9 automatic mode: swing below noise.
// On every code but 0 the mark count, speeds and percentages are 0.
VARNETRIX_API int32_t Otmetchick(const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types,
                                 int32_t *markCount, int32_t *marks, int32_t rate, double rpmNominal,
                                 double *rpmStart, double *rpmEnd, int32_t *pctStart, int32_t *pctEnd,
                                 int32_t autoMode, int32_t *level, int32_t *direct, int32_t begin, int32_t end,
                                 int32_t selBegin, int32_t selEnd, int32_t deadTime, int32_t noise);

// Resamples every channel that is on to the whole revolutions between the first and the last mark
// and adjusts rate, line step, first harmonic and duration. Result: 0 resampled, 1 fewer than two
// usable marks (only the rate-derived values are reset).
VARNETRIX_API int32_t CutSignal(int16_t *samples, int32_t n, const int32_t *on, int32_t markCount,
                                const int32_t *marks, int32_t *revolutions, int32_t *rate, int32_t rateAcq,
                                double *step, double *f1, double rpmNominal, double *duration);

// Rotates channel ch (from 1) circularly by an angle of rotation in degrees. Writes 0 into
// cleared[0]: pass a scratch variable there, not the marks. Result: 0.
VARNETRIX_API int32_t ShiftSignal(int16_t *samples, int32_t n, int32_t ch, int32_t angle, int32_t markCount,
                                  int32_t *cleared);

// Rotor shape from the coil (type 4) and tachometer (type 3) channels. Two-dimensional outputs have
// the revolution index fastest: (r, pole) at pole * 100 + r, (r, harmonic) at harmonic * 100 + r.
// Result: 0 computed; 1 no coil channel; 2 no tachometer channel; 3 the tachometer never passes
// its level; 4 the coil keeps its sign to the end after a pulse; 5 less than one revolution;
// 6 more than 99 revolutions; 7 more than 199 poles; 8 no pole in the first revolution (nothing
// written beyond the revolution count).
VARNETRIX_API int32_t FormaRotorAccount(int32_t window, const int16_t *samples, int32_t n, const int32_t *on,
                                        const int32_t *types, int32_t rate, int32_t *poles, int32_t *revolutions,
                                        double *rpm, double *rms, double *percent, double *rmsMean,
                                        double *distortion, double *percentMin, double *percentMax,
                                        double *harmAmpl, double *harmPhase, double *harmMax);

// Per channel that is on, over samples first..last (from 1): the largest |code - zeroCode|, the mean
// code and the last code minus zeroCode. Result: 0.
VARNETRIX_API int32_t AccountSignalMax(const int16_t *samples, int32_t first, int32_t last, int32_t *peak,
                                       const int32_t *on, const int32_t *zeroCode, int32_t *mean,
                                       int32_t *lastValue);

// Envelope of channel index (from 0) over samples first..last: per pixel column the pair
// {largest, smallest} screen row; 65536 in both marks a column without samples. Samples beyond n
// are not read; columns are held to 0..width-1. Result: 0.
VARNETRIX_API int32_t AccountDataBuildSignal(int32_t width, int32_t y0, double xStep, double yScale, int32_t index,
                                             const int16_t *samples, int32_t n, int32_t first, int32_t last,
                                             const float *ku, const int32_t *zero, const int32_t *range,
                                             const int32_t *zeroCode, int32_t *envelope);

// Gap check of the runout channels (type 0) that are on: low/high flags per channel against minGap
// and maxGap (µm). Result: 1 when a channel that is on has peak >= 8191, else 0.
VARNETRIX_API int32_t ControlClearance(int32_t n, const int16_t *samples, const int32_t *on, const int32_t *types,
                                       const float *ks, const float *ku, int32_t clearance, int32_t *low,
                                       int32_t *high, const int32_t *peak, int32_t minGap, int32_t maxGap);
