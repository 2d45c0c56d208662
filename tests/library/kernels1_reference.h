// Test support for the spectral kernels: the transform exactly as its algorithm is written (j outer,
// k inner), and a small sample matrix.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kernels1 {

// Transforms re and im in place, unscaled, over the smaller of n and limit points, which must be a
// power of two; a limit of 0 leaves them untouched. Halving passes of butterflies leave the lines
// in bit-reversed order, and a closing swap pass sorts them. Matrix supplies zeroed test samples
// separately.
inline void ReferenceFFT(double *re, double *im, int32_t n, int32_t sign, int32_t limit)
{
    if (limit == 0)
        return;
    const int32_t N = limit < n ? limit : n;
    const double pi = 3.14159265358;
    for (int32_t m = N; m >= 2; m /= 2) {
        const int32_t h = m / 2;
        const double theta = pi / h;
        const double c = std::cos(theta);
        const double s = -static_cast<double>(sign) * std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t k = j; k < N; k += m) {
                const int32_t a = k;
                const int32_t b = k + h;
                const double tr = re[a] - re[b];
                const double ti = im[a] - im[b];
                re[a] = re[a] + re[b];
                im[a] = im[a] + im[b];
                re[b] = tr * wr - ti * wi;
                im[b] = ti * wr + tr * wi;
            }
            // Each factor is turned from the last, so rounding builds up with j; computing cosines
            // afresh would change the low bits.
            const double nr = c * wr - s * wi;
            const double ni = s * wr + c * wi;
            wr = nr;
            wi = ni;
        }
    }
    int32_t j = 0;
    // For N = 8, j runs 0, 4, 2, 6, 1, 5, 3. Going on to i = N - 1 would bring q to 0 and never
    // leave the inner loop.
    for (int32_t i = 0; i <= N - 2; ++i) {
        if (j < i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int32_t q = N / 2;
        while (q <= j) {
            j -= q;
            q /= 2;
        }
        j += q;
    }
}

// Rows of 32 codes, channel fastest; samples and channels count from 1.
struct Matrix {
    explicit Matrix(int64_t rows) : rows(rows), codes(static_cast<std::size_t>(rows) * 32, 0) {}
    // Sample 2 of channel 5 is element 32 + 4 = 36.
    int16_t &at(int64_t s, int ch) { return codes[static_cast<std::size_t>((s - 1) * 32 + (ch - 1))]; }
    int16_t *data() { return codes.data(); }
    int64_t rows;
    std::vector<int16_t> codes;
};

inline constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

} // namespace kernels1
