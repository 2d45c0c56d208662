// Helpers shared by the spectral kernels (transform, windows, spectra, bands, filters, peaks).
// Internal to the library: nothing here is exported.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace spectral {

// The library's value of pi (twelve digits, not the full-precision one).
inline constexpr double kPi = 3.14159265358;

// Transforms (FFT) from this many points on are spread over the library's threads.
inline constexpr std::ptrdiff_t kFftPointsWorthThreads = std::ptrdiff_t(1) << 17;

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

// Whether a channel of `type` has its constant component taken: not a tachometer (3) nor a
// pressure channel (6), and the filter of the constant component on (constFlag).
inline bool constantTaken(int32_t type, int32_t constFlag)
{
    return type != 3 && type != 6 && lowByteSet(constFlag);
}

// The constant component of a channel of `type` whose `rows` codes sum to `sum`: their mean,
// truncated toward zero, where it is taken (constantTaken), else 0.
inline int32_t constantComponent(int32_t type, int32_t constFlag, int64_t sum, int64_t rows)
{
    return constantTaken(type, constFlag) && rows > 0 ? static_cast<int32_t>(sum / rows) : 0;
}

// The analysed range chosen from the window, the selection and the tachometer marks: 1-based
// sample numbers of its first and last sample and the number of whole revolutions between them.
struct RevolutionRange {
    int32_t start;
    int32_t stop;
    int32_t revolutions;
    bool byMarks = false; // the range runs from one tachometer mark to another
};

RevolutionRange SelectRevolutionRange(int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                                      int32_t markCount, const int32_t *marks);

// The analysed range of the window or selection, inside the `rows` rows that exist (the spectrum's).
RevolutionRange analysedRange(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int64_t rows,
                              int32_t markCount, const int32_t *marks);

// Points onto which the spectrum of a range of v samples is stretched: the power of two at or above
// v (found through the logarithm, as the spectrum always has), at most half the matrix's capacity
// in rows; 0 for a range too short for a spectrum (16 samples or fewer).
inline int64_t spectrumPoints(int64_t v, int64_t capacity)
{
    if (v <= 16)
        return 0;
    const int k = static_cast<int>(std::log(static_cast<double>(v)) / std::log(2.0));
    int64_t u = int64_t(1) << k;
    if (u < v)
        u *= 2;
    if (u > capacity / 2)
        u = capacity / 2;
    return u < 2 ? 0 : u;
}

// The largest power of two at or below x (x >= 1); 0 for x < 1.
inline int64_t powerOfTwoBelow(int64_t x)
{
    if (x < 1)
        return 0;
    int64_t p = 1;
    while (p <= x / 2)
        p *= 2;
    return p;
}

// The smallest power of two at or above x (x >= 1).
inline int64_t powerOfTwoAbove(int64_t x)
{
    int64_t p = 1;
    while (p < x)
        p *= 2;
    return p;
}

// The lines of the spectrum of a range of v samples stretched onto u points (spectrumPoints) and
// transformed over the first blockSize of them (the FFT takes the largest power of two at or below,
// at most u: m points). Those m points lie v / u samples apart, so line k lies at
// k x rate x u / (v x m) Hz: rate / v apart when the whole stretch is transformed. The lines
// counted are those below half the record's rate, (m x v / u) div 2: above it the stretched points
// hold only images of the repeated samples.
struct SpectrumLines {
    double step;   // Hz between neighbouring lines
    int32_t lines; // lines 0 .. lines - 1
};
inline SpectrumLines spectrumLines(int32_t rate, int64_t v, int64_t u, int32_t blockSize)
{
    const int64_t m = powerOfTwoBelow(blockSize < u ? int64_t(blockSize) : u);
    if (m <= 0 || m >= u)
        return {static_cast<double>(rate) / static_cast<double>(v), static_cast<int32_t>(v / 2)};
    // u / m is a power of two: rate times it is exact, so a range that is a power of two itself
    // gives rate / m bit for bit.
    return {static_cast<double>(rate) * static_cast<double>(u / m) / static_cast<double>(v),
            static_cast<int32_t>(v * m / u / 2)};
}

// The discrete Fourier transform of any number of points n >= 2, unscaled, e^(-2 pi i kt / n)
// forward (sign +1) and e^(+2 pi i kt / n) inverse (sign -1), made with the power-of-two FFT over
// M >= 2n - 1 points on buffers of its own (80 to 144 bytes a point). prepare() sets it up for n
// points and is false when that memory cannot be had, or when n is above 2^29 (M would not fit the
// FFT's 32-bit length); run() then transforms re[0..n), im[0..n) in place, as often as needed.
class AnyLengthTransform {
public:
    bool prepare(int64_t n);
    void run(double *re, double *im, int sign);

private:
    int64_t n_ = 0;
    int64_t m_ = 0;
    // One block, written before it is read: the chirp (n points), the chirp's transform and the
    // work sequence (M points each), real and imaginary parts apart.
    struct Free {
        void operator()(double *p) const;
    };
    std::unique_ptr<double[], Free> memory_;
    double *chirpRe_ = nullptr, *chirpIm_ = nullptr;
    double *kernelRe_ = nullptr, *kernelIm_ = nullptr;
    double *workRe_ = nullptr, *workIm_ = nullptr;
};

} // namespace spectral
