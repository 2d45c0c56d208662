// The discrete Fourier transform of any number of points, through the library's power-of-two FFT.
//
// With jk = (j^2 + k^2 - (k - j)^2) / 2 the transform X_k = sum_j x_j e^(-2 pi i jk / n) becomes
// X_k = conj(c_k) sum_j (x_j conj(c_j)) c_(k-j) with the chirp c_m = e^(i pi m^2 / n): a
// convolution of two sequences of n points, made circular over M >= 2n - 1 points (a power of two)
// and computed with two M-point transforms and the transform of the chirp, which is made once per
// length. The inverse is the conjugate of the forward transform of the conjugate.
#include "library/Varnetrix.h"
#include "library/hugePages.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <cstdint>
#include <cstdlib>
#include <numbers>

namespace spectral {

namespace {

// Points from which the pointwise work is cut into parts side by side.
constexpr int64_t kPointsWorthThreads = int64_t(1) << 17;

// Pointwise work over [0, count), in parts side by side when count is large.
template <class Work>
void inParts(int64_t count, const Work &work)
{
    vnx::inParts(count, kPointsWorthThreads, work);
}

// Memory of `count` doubles, or none: a long block is touched once whole, and a page fault for every
// 4 KiB of it costs more than the transforms.
double *allocate(int64_t count)
{
    return static_cast<double *>(vnx::hugePageMemory(static_cast<std::size_t>(count) * sizeof(double)));
}

} // namespace

void AnyLengthTransform::Free::operator()(double *p) const
{
    std::free(p);
}

bool AnyLengthTransform::prepare(int64_t n)
{
    // M, at most 2^30 points, is a length the FFT takes (a 32-bit count).
    if (n < 2 || n > (int64_t(1) << 29))
        return false;
    int64_t m = 1;
    while (m < 2 * n - 1)
        m *= 2;
    // Left unset: every element is written (in parts side by side, which also spreads the first
    // touch of the pages) before it is read.
    memory_.reset(allocate(2 * n + 4 * m));
    if (!memory_)
        return false;
    n_ = n;
    m_ = m;
    chirpRe_ = memory_.get();
    chirpIm_ = chirpRe_ + n;
    kernelRe_ = chirpIm_ + n;
    kernelIm_ = kernelRe_ + m;
    workRe_ = kernelIm_ + m;
    workIm_ = workRe_ + m;
    // c_j = e^(i pi j^2 / n); j^2 is taken modulo 2n first, so the angle stays exact for long
    // sequences.
    inParts(n, [&](int64_t from, int64_t to) {
        for (int64_t j = from; j < to; ++j) {
            const int64_t r = (j * j) % (2 * n);
            const double angle = std::numbers::pi * static_cast<double>(r) / static_cast<double>(n);
            chirpRe_[j] = std::cos(angle);
            chirpIm_[j] = std::sin(angle);
        }
    });
    // The chirp over -(n-1) .. n-1, wrapped round M points, and its transform.
    inParts(m, [&](int64_t from, int64_t to) {
        for (int64_t j = from; j < to; ++j) {
            const int64_t k = j < n ? j : (j > m - n ? m - j : -1);
            kernelRe_[j] = k >= 0 ? chirpRe_[k] : 0.0;
            kernelIm_[j] = k >= 0 ? chirpIm_[k] : 0.0;
        }
    });
    FFT(kernelRe_, kernelIm_, static_cast<int32_t>(m), 1, static_cast<int32_t>(m));
    return true;
}

void AnyLengthTransform::run(double *re, double *im, int sign)
{
    const int64_t n = n_;
    const int64_t m = m_;
    if (n < 2)
        return;
    // The inverse runs the forward transform on the conjugate and conjugates the result.
    const double in = sign < 0 ? -1.0 : 1.0;
    double *wr = workRe_;
    double *wi = workIm_;
    const double *cr = chirpRe_;
    const double *ci = chirpIm_;
    // a_j = x_j conj(c_j), zero beyond n.
    inParts(m, [&](int64_t from, int64_t to) {
        for (int64_t j = from; j < to; ++j) {
            if (j < n) {
                const double xr = re[j];
                const double xi = in * im[j];
                wr[j] = xr * cr[j] + xi * ci[j];
                wi[j] = xi * cr[j] - xr * ci[j];
            } else {
                wr[j] = 0.0;
                wi[j] = 0.0;
            }
        }
    });
    FFT(wr, wi, static_cast<int32_t>(m), 1, static_cast<int32_t>(m));
    const double *br = kernelRe_;
    const double *bi = kernelIm_;
    inParts(m, [&](int64_t from, int64_t to) {
        for (int64_t j = from; j < to; ++j) {
            const double pr = wr[j] * br[j] - wi[j] * bi[j];
            const double pi = wr[j] * bi[j] + wi[j] * br[j];
            wr[j] = pr;
            wi[j] = pi;
        }
    });
    FFT(wr, wi, static_cast<int32_t>(m), -1, static_cast<int32_t>(m));
    // X_k = conj(c_k) conv_k / M (the inverse transform above is not scaled).
    const double scale = 1.0 / static_cast<double>(m);
    inParts(n, [&](int64_t from, int64_t to) {
        for (int64_t k = from; k < to; ++k) {
            const double vr = wr[k] * scale;
            const double vi = wi[k] * scale;
            re[k] = vr * cr[k] + vi * ci[k];
            im[k] = in * (vi * cr[k] - vr * ci[k]);
        }
    });
}

} // namespace spectral
