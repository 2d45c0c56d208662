// Number conversions shared by the tachometer, rotor-shape and window-value kernels.
// The library converts floating point to whole numbers by truncation toward zero; values outside
// the 32-bit range saturate and NaN gives 0, so a degenerate input never reaches an undefined
// conversion.
#pragma once

#include "library/spectral_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kernelmath {

// The library's value of pi.
inline constexpr double Pi = spectral::kPi;

// Rows of the sample matrix and its row width in codes.
inline constexpr int32_t MatrixRows = 1048576;
inline constexpr int32_t MatrixColumns = 32;

using spectral::truncToInt;

// Half up: 99.5 -> 100, -0.5 -> 0.
inline int32_t roundHalfUp(double v)
{
    return truncToInt(std::floor(v + 0.5));
}

// Rows the kernels may touch: never below 0 nor beyond the matrix.
inline int32_t clampRows(int32_t n)
{
    return n < 0 ? 0 : (n > MatrixRows ? MatrixRows : n);
}

// Sample of 0-based row r, 0-based channel c.
inline int32_t code(const int16_t *samples, int32_t r, int32_t c)
{
    return samples[static_cast<std::size_t>(r) * MatrixColumns + static_cast<std::size_t>(c)];
}

} // namespace kernelmath
