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
