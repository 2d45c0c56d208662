// Helpers shared by the spectral kernels (transform, windows, spectra, bands, filters, peaks).
// Internal to the library: nothing here is exported.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace spectral {

// The library's value of pi (twelve digits, not the full-precision one).
inline constexpr double kPi = 3.14159265358;

// One converter code is 1.25 mV at gain 1.
inline constexpr double kMilliVoltPerCode = 1.25;

// Conversion of a floating-point value to a whole number, truncating toward zero. Values beyond
// the 32-bit range saturate and NaN gives 0, so a division by zero upstream never turns into an
// undefined conversion.
inline int32_t truncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// The same, stored as a 16-bit converter code: saturates to -32768..32767 instead of keeping the
// low 16 bits.
inline int16_t truncToCode(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 32767.0)
        return 32767;
    if (x <= -32768.0)
        return -32768;
    return static_cast<int16_t>(x);
}

// Sample s (from 1) of channel ch (from 1) in the sample matrix: 32 codes per row, channel fastest.
inline std::ptrdiff_t sampleIndex(int64_t s, int32_t ch)
{
    return static_cast<std::ptrdiff_t>((s - 1) * 32 + (ch - 1));
}

inline bool isPowerOfTwo(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// A Boolean of the program crosses as a 32-bit slot of which only the low byte is meaningful.
inline bool lowByteSet(int32_t flag) { return (static_cast<uint32_t>(flag) & 0xFFu) != 0; }

// The analysed range chosen from the window, the selection and the tachometer marks: 1-based
// sample numbers of its first and last sample and the number of whole revolutions between them.
struct RevolutionRange {
    int32_t start;
    int32_t stop;
    int32_t revolutions;
};

RevolutionRange SelectRevolutionRange(int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                                      int32_t markCount, const int32_t *marks);

} // namespace spectral
