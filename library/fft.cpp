// The radix-2 transform and the data windows that all spectral work rests on.
//
// FFT is a decimation-in-frequency transform, in place, natural order in and out, without scaling.
// Its arithmetic is fixed: for the stage of span m (half h) the twiddle starts at 1 + 0i and is
// advanced after each position j by w := w * (cos(pi/h) - i*sign*sin(pi/h)), never recomputed from
// j, and every butterfly does t = x[a] - x[b]; x[a] += x[b]; x[b] = t * w. The results therefore
// depend on nothing but these operations, and this file only chooses the order in which the
// (independent) butterflies of one stage are visited:
//   - stages of spans larger than kBlockPoints go through memory in passes that each take up to
//     four stages at once (radix-16 groups), over runs of kChunk neighbouring positions; the
//     twiddles of a run come from several cursors on the one recurrence chain of the stage, each
//     cursor having reached its start by running the chain itself (from a value the chain reached
//     before, kept once per process for the directions +1 and -1);
//   - below that, every block of kBlockPoints points runs its remaining stages while it stays in
//     cache; the twiddles of those small spans come from a table the recurrence fills once per
//     process for each of the directions +1 and -1 (for any other factor the call fills one);
//   - the bit-reversal reordering makes the same permutation as the plain swapping loop, tile by
//     tile;
//   - the butterfly loops take four neighbouring positions at a time, eight on processors with
//     512-bit vectors (a build chosen at run time);
//   - long transforms are spread over the library's threads: the first pass by positions, then
//     each run of the first pass's smallest span with all its remaining stages, then the
//     reordering by tiles; the cut never changes an operation, only which thread makes it.
// The shared tables are made on first use and kept (64 KB per direction for the small spans, one
// value in kChunk of every longer span's chain); the other twiddles and the gather buffers live on
// the stack (at most 64 KB at a time).
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

using spectral::kPi;

constexpr int kBlockLog = 12;
constexpr std::ptrdiff_t kBlockPoints = std::ptrdiff_t(1) << kBlockLog;
constexpr int kMaxFused = 4;
constexpr int kMaxGroup = 1 << kMaxFused;
constexpr std::ptrdiff_t kChunk = 128;
// Transforms spread over the library's threads (from spectral::kFftPointsWorthThreads points) are
// cut into a few parts a thread, taken in turn (so that a thread held up elsewhere delays the whole
// less).
constexpr int kPartsPerThread = 2;
// The reordering writes transposed tiles up to this length.
constexpr int kTransposedLog = 12;

// The heavy loops get a second build for processors with 256-bit vectors; the arithmetic is the
// same element by element (no fused multiply-add), so the results do not change. A build that
// cannot run the clones' resolvers (ThreadSanitizer) sets VARNETRIX_NO_CLONES.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VARNETRIX_NO_CLONES)
#define VNX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VNX_VECTOR_CLONES
#endif

// Processors with 512-bit vectors also get builds of the butterfly loops eight doubles wide (the
// same operations element by element), chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VARNETRIX_NO_CLONES)
#define VNX_HAVE_WIDE8 1
#define VNX_TARGET_WIDE8 __attribute__((target("avx512f")))
bool wide8()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#else
#define VNX_HAVE_WIDE8 0
#endif

// The twiddle recurrence of one stage: w := w * (c + i*s).
struct Rotor {
    double c = 1.0;
    double s = 0.0;
    double wr = 1.0;
    double wi = 0.0;

    Rotor() = default;
    Rotor(std::ptrdiff_t h, int32_t sign)
    {
        const double theta = kPi / static_cast<double>(h);
        c = std::cos(theta);
        s = -static_cast<double>(sign) * std::sin(theta);
    }
    void advance()
    {
        const double r = c * wr - s * wi;
        const double i = s * wr + c * wi;
        wr = r;
        wi = i;
    }
};

typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec8 __attribute__((vector_size(64)));

// Doubles in a vector of type V.
template <class V>
constexpr std::ptrdiff_t kLanes = static_cast<std::ptrdiff_t>(sizeof(V) / sizeof(double));

// The vector helpers are always built into their (cloned) callers, so that each clone gets them
// compiled for its own processor.
#if defined(__GNUC__)
#define VNX_INLINE inline __attribute__((always_inline))
#else
#define VNX_INLINE inline
#endif

// Butterflies over a run of neighbouring positions, a vector V of them at a time: a[j] with b[j]
// for j < count, count a multiple of the lanes of V.
template <class V>
VNX_INLINE void butterflyVectors(double *__restrict ar, double *__restrict ai, double *__restrict br,
                                 double *__restrict bi, const double *__restrict wr, const double *__restrict wi,
                                 std::ptrdiff_t count)
{
    for (std::ptrdiff_t j = 0; j < count; j += kLanes<V>) {
        V xr, xi, yr, yi, cr, ci;
        std::memcpy(&xr, ar + j, sizeof xr);
        std::memcpy(&xi, ai + j, sizeof xi);
        std::memcpy(&yr, br + j, sizeof yr);
        std::memcpy(&yi, bi + j, sizeof yi);
        std::memcpy(&cr, wr + j, sizeof cr);
        std::memcpy(&ci, wi + j, sizeof ci);
        const V tr = xr - yr;
        const V ti = xi - yi;
        const V sr = xr + yr;
        const V si = xi + yi;
        const V pr = tr * cr - ti * ci;
        const V pi = ti * cr + tr * ci;
        std::memcpy(ar + j, &sr, sizeof sr);
        std::memcpy(ai + j, &si, sizeof si);
        std::memcpy(br + j, &pr, sizeof pr);
        std::memcpy(bi + j, &pi, sizeof pi);
    }
}

// The same for any count.
template <class V>
VNX_INLINE void butterflyRun(double *__restrict ar, double *__restrict ai, double *__restrict br,
                             double *__restrict bi, const double *__restrict wr, const double *__restrict wi,
                             std::ptrdiff_t count)
{
    const std::ptrdiff_t vectors = count & ~(kLanes<V> - 1);
    butterflyVectors<V>(ar, ai, br, bi, wr, wi, vectors);
    for (std::ptrdiff_t j = vectors; j < count; ++j) {
        const double tr = ar[j] - br[j];
        const double ti = ai[j] - bi[j];
        ar[j] = ar[j] + br[j];
        ai[j] = ai[j] + bi[j];
        br[j] = tr * wr[j] - ti * wi[j];
        bi[j] = ti * wr[j] + tr * wi[j];
    }
}

VNX_INLINE void butterfly(double *re, double *im, std::ptrdiff_t a, std::ptrdiff_t b, double wr, double wi)
{
    const double tr = re[a] - re[b];
    const double ti = im[a] - im[b];
    re[a] = re[a] + re[b];
    im[a] = im[a] + im[b];
    re[b] = tr * wr - ti * wi;
    im[b] = ti * wr + tr * wi;
}

// Two neighbouring stages in one visit of memory on the points j, j+q, j+2q, j+3q (j < len, len a
// multiple of the lanes of V): the larger span pairs (0, 2) with twiddles w1a[j] and (1, 3) with
// w1b[j], the smaller one (0, 1) and (2, 3), both with w2[j].
template <class V>
VNX_INLINE void quadRun(double *r, double *i, std::ptrdiff_t q, const double *w1ar, const double *w1ai,
                        const double *w1br, const double *w1bi, const double *w2r, const double *w2i,
                        std::ptrdiff_t len)
{
    for (std::ptrdiff_t j = 0; j < len; j += kLanes<V>) {
        V x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i;
        std::memcpy(&x0r, r + j, sizeof x0r);
        std::memcpy(&x1r, r + j + q, sizeof x1r);
        std::memcpy(&x2r, r + j + 2 * q, sizeof x2r);
        std::memcpy(&x3r, r + j + 3 * q, sizeof x3r);
        std::memcpy(&x0i, i + j, sizeof x0i);
        std::memcpy(&x1i, i + j + q, sizeof x1i);
        std::memcpy(&x2i, i + j + 2 * q, sizeof x2i);
        std::memcpy(&x3i, i + j + 3 * q, sizeof x3i);
        V ar, ai, br, bi;
        std::memcpy(&ar, w1ar + j, sizeof ar);
        std::memcpy(&ai, w1ai + j, sizeof ai);
        std::memcpy(&br, w1br + j, sizeof br);
        std::memcpy(&bi, w1bi + j, sizeof bi);
        V tr = x0r - x2r, ti = x0i - x2i;
        x0r = x0r + x2r;
        x0i = x0i + x2i;
        x2r = tr * ar - ti * ai;
        x2i = ti * ar + tr * ai;
        tr = x1r - x3r;
        ti = x1i - x3i;
        x1r = x1r + x3r;
        x1i = x1i + x3i;
        x3r = tr * br - ti * bi;
        x3i = ti * br + tr * bi;
        std::memcpy(&ar, w2r + j, sizeof ar);
        std::memcpy(&ai, w2i + j, sizeof ai);
        tr = x0r - x1r;
        ti = x0i - x1i;
        x0r = x0r + x1r;
        x0i = x0i + x1i;
        x1r = tr * ar - ti * ai;
        x1i = ti * ar + tr * ai;
        tr = x2r - x3r;
        ti = x2i - x3i;
        x2r = x2r + x3r;
        x2i = x2i + x3i;
        x3r = tr * ar - ti * ai;
        x3i = ti * ar + tr * ai;
        std::memcpy(r + j, &x0r, sizeof x0r);
        std::memcpy(r + j + q, &x1r, sizeof x1r);
        std::memcpy(r + j + 2 * q, &x2r, sizeof x2r);
        std::memcpy(r + j + 3 * q, &x3r, sizeof x3r);
        std::memcpy(i + j, &x0i, sizeof x0i);
        std::memcpy(i + j + q, &x1i, sizeof x1i);
        std::memcpy(i + j + 2 * q, &x2i, sizeof x2i);
        std::memcpy(i + j + 3 * q, &x3i, sizeof x3i);
    }
}

// The next len twiddles of each cursor. The cursors are independent chains: with their number
// known here they stay in registers and advance side by side.
template <int Count>
inline void runCursors(Rotor *cursors, double (*twr)[kChunk], double (*twi)[kChunk], std::ptrdiff_t len)
{
    Rotor local[Count];
    for (int c = 0; c < Count; ++c)
        local[c] = cursors[c];
    for (std::ptrdiff_t j = 0; j < len; ++j) {
#pragma GCC unroll 16
        for (int c = 0; c < Count; ++c) {
            twr[c][j] = local[c].wr;
            twi[c][j] = local[c].wi;
            local[c].advance();
        }
    }
    for (int c = 0; c < Count; ++c)
        cursors[c] = local[c];
}

// Every kCheckpointStride-th value of a stage's twiddle chain, for the directions +1 and -1: a
// cursor that is to start at position p takes the value stored for the multiple of the stride at
// or below p and runs the recurrence the rest of the way, so it holds exactly what running the
// chain from its start gives, without running it all. Made once per process, span and direction,
// on first use; a span whose table cannot be had runs the chain from its start.
constexpr std::ptrdiff_t kCheckpointStride = kChunk;
constexpr int kMaxCheckpointLog = 24;

struct Checkpoints {
    std::unique_ptr<double[]> re;
    std::unique_ptr<double[]> im;
};

const Checkpoints *chainCheckpoints(std::ptrdiff_t h, int32_t sign)
{
    if ((sign != 1 && sign != -1) || h < kCheckpointStride)
        return nullptr;
    int lg = 0;
    while ((std::ptrdiff_t(1) << lg) < h)
        ++lg;
    if (lg > kMaxCheckpointLog || (std::ptrdiff_t(1) << lg) != h)
        return nullptr;
    static std::once_flag made[2][kMaxCheckpointLog + 1];
    static Checkpoints tables[2][kMaxCheckpointLog + 1];
    const int d = sign == 1 ? 0 : 1;
    Checkpoints &t = tables[d][lg];
    std::call_once(made[d][lg], [&t, h, sign] {
        const std::ptrdiff_t count = h / kCheckpointStride;
        std::unique_ptr<double[]> re(new (std::nothrow) double[static_cast<std::size_t>(count)]);
        std::unique_ptr<double[]> im(new (std::nothrow) double[static_cast<std::size_t>(count)]);
        if (!re || !im)
            return;
        Rotor chain(h, sign);
        for (std::ptrdiff_t k = 0; k < count; ++k) {
            re[k] = chain.wr;
            im[k] = chain.wi;
            for (std::ptrdiff_t step = 0; step < kCheckpointStride; ++step)
                chain.advance();
        }
        t.re = std::move(re);
        t.im = std::move(im);
    });
    return t.re ? &t : nullptr;
}

// Walks one stage's chain forward to the positions asked for, in increasing order.
class ChainWalker {
public:
    ChainWalker(std::ptrdiff_t h, int32_t sign) : rotor_(h, sign), checkpoints_(chainCheckpoints(h, sign)) {}

    const Rotor &at(std::ptrdiff_t p)
    {
        if (checkpoints_ && p - position_ >= kCheckpointStride) {
            const std::ptrdiff_t k = p / kCheckpointStride;
            rotor_.wr = checkpoints_->re[k];
            rotor_.wi = checkpoints_->im[k];
            position_ = k * kCheckpointStride;
        }
        for (; position_ < p; ++position_)
            rotor_.advance();
        return rotor_;
    }

private:
    Rotor rotor_;
    const Checkpoints *checkpoints_;
    std::ptrdiff_t position_ = 0;
};

// One pass over the whole sequence doing the stages of spans m0, m0/2, ... (levels of them), for
// the positions j in [jBegin, jEnd) (multiples of kChunk, or q). The points base + j + t*q
// (t < 2^levels) form a closed group for these stages; runs of neighbouring j are gathered into a
// small buffer, taken through the stages there and written back. Positions of different calls
// share no point, so calls over disjoint ranges may run side by side.
template <class V>
VNX_INLINE void fusedPassOf(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t m0, int levels, int32_t sign,
                            std::ptrdiff_t jBegin, std::ptrdiff_t jEnd)
{
    const int group = 1 << levels;
    const std::ptrdiff_t q = m0 >> levels;

    // Level l (span m0 >> l) needs 2^(levels-1-l) cursors, cursor t standing at position
    // t*q + jBegin of that span's chain.
    constexpr int kCursors = kMaxGroup - 1;
    Rotor cursors[kCursors];
    int cursorStart[kMaxFused + 1];
    int k = 0;
    for (int l = 0; l < levels; ++l) {
        cursorStart[l] = k;
        ChainWalker chain((m0 >> l) / 2, sign);
        const int count = 1 << (levels - 1 - l);
        for (int t = 0; t < count; ++t)
            cursors[k++] = chain.at(t * q + jBegin);
    }
    const int cursorCount = k;

    double twr[kCursors][kChunk];
    double twi[kCursors][kChunk];
    double bufr[kMaxGroup][kChunk];
    double bufi[kMaxGroup][kChunk];

    for (std::ptrdiff_t j0 = jBegin; j0 < jEnd; j0 += kChunk) {
        const std::ptrdiff_t len = std::min(kChunk, jEnd - j0);
        switch (cursorCount) {
        case 1: runCursors<1>(cursors, twr, twi, len); break;
        case 3: runCursors<3>(cursors, twr, twi, len); break;
        case 7: runCursors<7>(cursors, twr, twi, len); break;
        default: runCursors<15>(cursors, twr, twi, len); break;
        }
        // One or two stages need no gathering: four rows at a time stream through the cache.
        if (levels == 1) {
            for (std::ptrdiff_t base = j0; base < n; base += m0)
                butterflyRun<V>(re + base, im + base, re + base + q, im + base + q, twr[0], twi[0], len);
            continue;
        }
        if (levels == 2 && len % kLanes<V> == 0) {
            for (std::ptrdiff_t base = j0; base < n; base += m0)
                quadRun<V>(re + base, im + base, q, twr[0], twi[0], twr[1], twi[1], twr[2], twi[2], len);
            continue;
        }
        for (std::ptrdiff_t base = 0; base < n; base += m0) {
            for (int t = 0; t < group; ++t) {
                std::memcpy(bufr[t], re + base + t * q + j0, len * sizeof(double));
                std::memcpy(bufi[t], im + base + t * q + j0, len * sizeof(double));
            }
            for (int l = 0; l < levels; ++l) {
                const int span = group >> l; // in members of the group
                const int half = span / 2;
                for (int sub = 0; sub < group; sub += span) {
                    for (int t = 0; t < half; ++t) {
                        const int a = sub + t;
                        const int c = cursorStart[l] + t;
                        butterflyRun<V>(bufr[a], bufi[a], bufr[a + half], bufi[a + half], twr[c], twi[c], len);
                    }
                }
            }
            for (int t = 0; t < group; ++t) {
                std::memcpy(re + base + t * q + j0, bufr[t], len * sizeof(double));
                std::memcpy(im + base + t * q + j0, bufi[t], len * sizeof(double));
            }
        }
    }
}

VNX_VECTOR_CLONES
void fusedPassWide4(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t m0, int levels, int32_t sign,
                    std::ptrdiff_t jBegin, std::ptrdiff_t jEnd)
{
    fusedPassOf<Vec4>(re, im, n, m0, levels, sign, jBegin, jEnd);
}

#if VNX_HAVE_WIDE8
VNX_TARGET_WIDE8
void fusedPassWide8(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t m0, int levels, int32_t sign,
                    std::ptrdiff_t jBegin, std::ptrdiff_t jEnd)
{
    fusedPassOf<Vec8>(re, im, n, m0, levels, sign, jBegin, jEnd);
}
#endif

// One pass over the stages of spans m0, m0/2, ... (see fusedPassOf), with the widest vectors the
// processor has.
void fusedPass(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t m0, int levels, int32_t sign,
               std::ptrdiff_t jBegin, std::ptrdiff_t jEnd)
{
#if VNX_HAVE_WIDE8
    if (wide8())
        return fusedPassWide8(re, im, n, m0, levels, sign, jBegin, jEnd);
#endif
    fusedPassWide4(re, im, n, m0, levels, sign, jBegin, jEnd);
}

// The stages of spans 8 (when asked), 4 and 2 on eight points at a time, in registers: the four-point groups are
// rearranged so that the same butterflies run lane by lane.
#if defined(__clang__)
#define VNX_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#else
typedef long long Lanes4 __attribute__((vector_size(32)));
#define VNX_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shuffle(a, b, Lanes4{i0, i1, i2, i3})
#endif

// With `withEight`, the stage of span 8 goes first, in the same registers: it pairs the two
// halves of each group of eight.
VNX_INLINE void lastStages(double *re, double *im, std::ptrdiff_t block, const double *twr, const double *twi,
                           bool withEight)
{
    Vec4 w8r, w8i;
    std::memcpy(&w8r, twr + 4, sizeof w8r);
    std::memcpy(&w8i, twi + 4, sizeof w8i);
    const Vec4 w4r = {twr[2], twr[3], twr[2], twr[3]};
    const Vec4 w4i = {twi[2], twi[3], twi[2], twi[3]};
    const Vec4 w2r = {twr[1], twr[1], twr[1], twr[1]};
    const Vec4 w2i = {twi[1], twi[1], twi[1], twi[1]};
    for (std::ptrdiff_t base = 0; base < block; base += 8) {
        Vec4 xr, yr, xi, yi;
        std::memcpy(&xr, re + base, sizeof xr);
        std::memcpy(&yr, re + base + 4, sizeof yr);
        std::memcpy(&xi, im + base, sizeof xi);
        std::memcpy(&yi, im + base + 4, sizeof yi);
        if (withEight) {
            const Vec4 tr = xr - yr;
            const Vec4 ti = xi - yi;
            xr = xr + yr;
            xi = xi + yi;
            yr = tr * w8r - ti * w8i;
            yi = ti * w8r + tr * w8i;
        }
        // Span 4: (0, 2) and (1, 3) of each group of four.
        Vec4 ar = VNX_SHUFFLE(xr, yr, 0, 1, 4, 5), br = VNX_SHUFFLE(xr, yr, 2, 3, 6, 7);
        Vec4 ai = VNX_SHUFFLE(xi, yi, 0, 1, 4, 5), bi = VNX_SHUFFLE(xi, yi, 2, 3, 6, 7);
        Vec4 tr = ar - br, ti = ai - bi;
        Vec4 sr = ar + br, si = ai + bi;
        Vec4 pr = tr * w4r - ti * w4i, pi = ti * w4r + tr * w4i;
        // Now the groups read s0 s1 p0 p1; span 2 pairs (s0, s1) and (p0, p1).
        ar = VNX_SHUFFLE(sr, pr, 0, 4, 2, 6);
        br = VNX_SHUFFLE(sr, pr, 1, 5, 3, 7);
        ai = VNX_SHUFFLE(si, pi, 0, 4, 2, 6);
        bi = VNX_SHUFFLE(si, pi, 1, 5, 3, 7);
        tr = ar - br;
        ti = ai - bi;
        sr = ar + br;
        si = ai + bi;
        pr = tr * w2r - ti * w2i;
        pi = ti * w2r + tr * w2i;
        // Lanes hold (group 0 first pair, group 0 second pair, group 1 ..., group 1 ...).
        xr = VNX_SHUFFLE(sr, pr, 0, 4, 1, 5);
        yr = VNX_SHUFFLE(sr, pr, 2, 6, 3, 7);
        xi = VNX_SHUFFLE(si, pi, 0, 4, 1, 5);
        yi = VNX_SHUFFLE(si, pi, 2, 6, 3, 7);
        std::memcpy(re + base, &xr, sizeof xr);
        std::memcpy(re + base + 4, &yr, sizeof yr);
        std::memcpy(im + base, &xi, sizeof xi);
        std::memcpy(im + base + 4, &yi, sizeof yi);
    }
}

// Spans m and m/2 of a block (h = m/2, q = h/2): the twiddles of span m are at [h, m) of the
// table, those of span m/2 at [q, h).
template <class V>
VNX_INLINE void twoStages(double *re, double *im, std::ptrdiff_t block, std::ptrdiff_t m, const double *twr,
                          const double *twi)
{
    const std::ptrdiff_t h = m / 2;
    const std::ptrdiff_t q = h / 2;
    for (std::ptrdiff_t base = 0; base < block; base += m)
        quadRun<V>(re + base, im + base, q, twr + h, twi + h, twr + h + q, twi + h + q, twr + q, twi + q, q);
}

// The stages of spans `top` .. 16 of one block, two at a time where they pair up (the pairs from
// span 32 down, whose quarter spans hold eight points or more).
template <class V>
VNX_INLINE void middleStages(double *r, double *i, std::ptrdiff_t block, std::ptrdiff_t top, const double *twr,
                             const double *twi)
{
    std::ptrdiff_t m = top;
    int count = 0;
    for (std::ptrdiff_t s = m; s >= 16; s /= 2)
        ++count;
    if (count % 2) {
        const std::ptrdiff_t h = m / 2;
        for (std::ptrdiff_t base = 0; base < block; base += m)
            butterflyRun<V>(r + base, i + base, r + base + h, i + base + h, twr + h, twi + h, h);
        m /= 2;
    }
    for (; m >= 32; m /= 4)
        twoStages<V>(r, i, block, m, twr, twi);
}

// The twiddles of the spans below `points`, span m at [m/2, m) of the table: each span's chain
// starts at 1 + 0i and runs the recurrence.
void fillTwiddles(double *twr, double *twi, std::ptrdiff_t points, int32_t sign)
{
    twr[0] = 1.0;
    twi[0] = 0.0;
    for (std::ptrdiff_t h = 1; h < points; h *= 2) {
        Rotor chain(h, sign);
        for (std::ptrdiff_t j = 0; j < h; ++j) {
            twr[h + j] = chain.wr;
            twi[h + j] = chain.wi;
            chain.advance();
        }
    }
}

// The table of the spans up to the block length for the two usual directions, made once per
// process: the values a call would make itself, only their reading is shared between calls and
// threads.
struct SmallTwiddles {
    double re[kBlockPoints];
    double im[kBlockPoints];

    explicit SmallTwiddles(int32_t sign) { fillTwiddles(re, im, kBlockPoints, sign); }
};

const SmallTwiddles *smallTwiddles(int32_t sign)
{
    if (sign == 1) {
        static const SmallTwiddles forward(1);
        return &forward;
    }
    if (sign == -1) {
        static const SmallTwiddles inverse(-1);
        return &inverse;
    }
    return nullptr;
}

// All stages of spans up to the block length, block after block, with the twiddle table at hand.
template <class V>
VNX_INLINE void blockStagesOf(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t block, const double *twr,
                              const double *twi)
{
    const std::ptrdiff_t H = block / 2;
    for (std::ptrdiff_t o = 0; o < n; o += block) {
        double *r = re + o;
        double *i = im + o;
        if (block >= 16) {
            middleStages<V>(r, i, block, block, twr, twi);
            lastStages(r, i, block, twr, twi, true);
            continue;
        }
        butterflyRun<Vec4>(r, i, r + H, i + H, twr + H, twi + H, H);
        if (block == 8)
            lastStages(r, i, block, twr, twi, false);
        else if (block == 4)
            for (std::ptrdiff_t base = 0; base < 4; base += 2)
                butterfly(r, i, base, base + 1, twr[1], twi[1]);
    }
}

VNX_VECTOR_CLONES
void blockStagesWide4(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t block, const double *twr,
                      const double *twi)
{
    blockStagesOf<Vec4>(re, im, n, block, twr, twi);
}

#if VNX_HAVE_WIDE8
VNX_TARGET_WIDE8
void blockStagesWide8(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t block, const double *twr,
                      const double *twi)
{
    blockStagesOf<Vec8>(re, im, n, block, twr, twi);
}
#endif

void blockStages(double *re, double *im, std::ptrdiff_t n, std::ptrdiff_t block, const double *twr,
                 const double *twi)
{
#if VNX_HAVE_WIDE8
    if (wide8())
        return blockStagesWide8(re, im, n, block, twr, twi);
#endif
    blockStagesWide4(re, im, n, block, twr, twi);
}

inline void swapPoints(double *re, double *im, std::ptrdiff_t a, std::ptrdiff_t b)
{
    std::swap(re[a], re[b]);
    std::swap(im[a], im[b]);
}

// The plain reordering loop: j runs through the bit-reversed counterparts of i.
void bitReverseSimple(double *re, double *im, std::ptrdiff_t n)
{
    std::ptrdiff_t j = 0;
    for (std::ptrdiff_t i = 0; i < n - 1; ++i) {
        if (j < i)
            swapPoints(re, im, i, j);
        std::ptrdiff_t q = n / 2;
        while (q <= j) {
            j -= q;
            q /= 2;
        }
        j += q;
    }
}

inline std::ptrdiff_t reverseBits(std::ptrdiff_t x, int bits)
{
    std::ptrdiff_t r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | (x & 1);
        x >>= 1;
    }
    return r;
}

// The same permutation (point i receives point reverse(i)), by tiles: an index is split into its
// top, middle and bottom T bits; the tile of a middle value and the tile of its reversal are read
// row by row into buffers and written back exchanged, so memory is only visited in short rows.
// Written back, row a of a tile takes column reverse(a) of the other tile's buffer, its columns b
// from the buffer's rows reverse(b): with a = 4*a1 + a0, reverse(a) = 4*r(a0) + r(a1) (r reverses
// two bits), so four buffer rows, transposed four by four, give four of the rows written back.
constexpr int kTileBits = 4;
constexpr int kTile = 1 << kTileBits;

inline void storeTile(double *out, std::ptrdiff_t midPart, int topShift, const double (*src)[kTile])
{
    constexpr int r2[4] = {0, 2, 1, 3};
    for (int a0 = 0; a0 < 4; ++a0) {
        for (int b1 = 0; b1 < 4; ++b1) {
            const int col = 4 * r2[a0];
            Vec4 v0, v1, v2, v3;
            std::memcpy(&v0, &src[0 + r2[b1]][col], sizeof v0);
            std::memcpy(&v1, &src[8 + r2[b1]][col], sizeof v1);
            std::memcpy(&v2, &src[4 + r2[b1]][col], sizeof v2);
            std::memcpy(&v3, &src[12 + r2[b1]][col], sizeof v3);
            const Vec4 t0 = VNX_SHUFFLE(v0, v1, 0, 4, 2, 6);
            const Vec4 t1 = VNX_SHUFFLE(v0, v1, 1, 5, 3, 7);
            const Vec4 t2 = VNX_SHUFFLE(v2, v3, 0, 4, 2, 6);
            const Vec4 t3 = VNX_SHUFFLE(v2, v3, 1, 5, 3, 7);
            const Vec4 c0 = VNX_SHUFFLE(t0, t2, 0, 1, 4, 5);
            const Vec4 c1 = VNX_SHUFFLE(t1, t3, 0, 1, 4, 5);
            const Vec4 c2 = VNX_SHUFFLE(t0, t2, 2, 3, 6, 7);
            const Vec4 c3 = VNX_SHUFFLE(t1, t3, 2, 3, 6, 7);
            // Lane c of the transposed rows belongs to row a = 4*r(c) + a0.
            double *base = out + midPart + 4 * b1;
            std::memcpy(base + (std::ptrdiff_t(0 + a0) << topShift), &c0, sizeof c0);
            std::memcpy(base + (std::ptrdiff_t(8 + a0) << topShift), &c1, sizeof c1);
            std::memcpy(base + (std::ptrdiff_t(4 + a0) << topShift), &c2, sizeof c2);
            std::memcpy(base + (std::ptrdiff_t(12 + a0) << topShift), &c3, sizeof c3);
        }
    }
}

// The tiles of the middle values in [midFrom, midTo) (log2n >= 2 * kTileBits + 2), each pair of
// tiles by the smaller of its two middle values: calls over disjoint ranges touch disjoint tiles.
VNX_VECTOR_CLONES
void bitReverseTiles(double *re, double *im, int log2n, std::ptrdiff_t midFrom, std::ptrdiff_t midTo)
{
    constexpr int T = kTileBits;
    constexpr int W = kTile;
    const int midBits = log2n - 2 * T;
    const int topShift = log2n - T;
    double ar[W][W], ai[W][W], br[W][W], bi[W][W];
    // Rows of a tile lie 2^topShift apart: up to a few kilobytes the four rows written side by side
    // stay in the cache together; further apart they compete for the same cache sets, and the rows
    // are written one after the other, point by point.
    const bool transposed = log2n <= kTransposedLog;
    int revT[W];
    for (int x = 0; x < W; ++x)
        revT[x] = static_cast<int>(reverseBits(x, T));
    auto store = [&](double *out, std::ptrdiff_t midPart, const double (*src)[W]) {
        if (transposed) {
            storeTile(out, midPart, topShift, src);
            return;
        }
        for (int hi = 0; hi < W; ++hi) {
            double *row = out + ((std::ptrdiff_t(hi) << topShift) | midPart);
            for (int lo = 0; lo < W; ++lo)
                row[lo] = src[revT[lo]][revT[hi]];
        }
    };
    for (std::ptrdiff_t mid = midFrom; mid < midTo; ++mid) {
        const std::ptrdiff_t rmid = reverseBits(mid, midBits);
        if (rmid < mid)
            continue;
        for (int hi = 0; hi < W; ++hi) {
            const std::ptrdiff_t row = (std::ptrdiff_t(hi) << topShift) | (mid << T);
            std::memcpy(ar[hi], re + row, sizeof ar[hi]);
            std::memcpy(ai[hi], im + row, sizeof ai[hi]);
        }
        if (rmid == mid) {
            store(re, mid << T, ar);
            store(im, mid << T, ai);
        } else {
            for (int hi = 0; hi < W; ++hi) {
                const std::ptrdiff_t row = (std::ptrdiff_t(hi) << topShift) | (rmid << T);
                std::memcpy(br[hi], re + row, sizeof br[hi]);
                std::memcpy(bi[hi], im + row, sizeof bi[hi]);
            }
            store(re, mid << T, br);
            store(im, mid << T, bi);
            store(re, rmid << T, ar);
            store(im, rmid << T, ai);
        }
    }
}

// The reordering of 2^log2n points, in `parts` parts side by side (1: on this thread).
void bitReverse(double *re, double *im, int log2n, int parts)
{
    const std::ptrdiff_t n = std::ptrdiff_t(1) << log2n;
    if (log2n < 2 * kTileBits + 2) {
        bitReverseSimple(re, im, n);
        return;
    }
    const std::ptrdiff_t mids = std::ptrdiff_t(1) << (log2n - 2 * kTileBits);
    if (parts <= 1) {
        bitReverseTiles(re, im, log2n, 0, mids);
        return;
    }
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(mids, parts, k);
        bitReverseTiles(re, im, log2n, from, to);
    });
}

// How many of the stages from span m down a pass over memory takes: up to four, none of the block's.
int fusedLevels(std::ptrdiff_t m, std::ptrdiff_t block)
{
    int levels = 0;
    while (levels < kMaxFused && (m >> levels) > block)
        ++levels;
    return levels;
}

} // namespace

VARNETRIX_API int32_t FFT(double *re, double *im, int32_t n, int32_t sign, int32_t limit)
{
    if (limit == 0)
        return 0;
    int64_t points = limit < n ? limit : n;
    if (points < 2 || !re || !im)
        return 0;
    // The stages only pair points inside a power of two: a length that is not one is cut down to
    // the largest power of two below it, so no butterfly reaches past the points given.
    int log2n = 0;
    while ((int64_t(2) << log2n) <= points)
        ++log2n;
    const std::ptrdiff_t N = std::ptrdiff_t(1) << log2n;

    const std::ptrdiff_t block = std::min<std::ptrdiff_t>(N, kBlockPoints);
    const SmallTwiddles *shared = smallTwiddles(sign);
    double ownRe[kBlockPoints];
    double ownIm[kBlockPoints];
    if (!shared)
        fillTwiddles(ownRe, ownIm, block, sign);
    const double *twr = shared ? shared->re : ownRe;
    const double *twi = shared ? shared->im : ownIm;

    // The stages larger than the block (up to four in one pass over memory), then those up to the
    // block's length, block by block, for the points [0, length) of (r, i).
    auto stages = [&](double *r, double *i, std::ptrdiff_t length, std::ptrdiff_t m) {
        while (m > block) {
            const int levels = fusedLevels(m, block);
            fusedPass(r, i, length, m, levels, sign, 0, m >> levels);
            m >>= levels;
        }
        blockStages(r, i, length, block, twr, twi);
    };

    // Long transforms are cut into parts spread over the library's threads, with three waits for
    // all parts: the first pass over the largest spans, cut by positions; then, as every run of
    // the first pass's smallest span is closed under the stages left, those runs with all their
    // remaining stages, run by run; then the reordering, by tiles. A part does the same operations
    // on its points as the whole would, so the values do not depend on the cut.
    const int threads = N >= spectral::kFftPointsWorthThreads ? vnx::kernelThreads() : 1;
    if (threads <= 1) {
        stages(re, im, N, N);
        bitReverse(re, im, log2n, 1);
        return 0;
    }
    int parts = kPartsPerThread * threads;
    std::ptrdiff_t run = N;
    if (N > block) {
        const int levels = fusedLevels(N, block);
        run = N >> levels;
        vnx::runParts(parts, [&](int k) {
            const auto [from, to] = vnx::partBounds(run, parts, k, kChunk);
            if (from < to)
                fusedPass(re, im, N, N, levels, sign, from, to);
        });
    }
    const std::ptrdiff_t runs = N / run;
    const int runParts = static_cast<int>(std::min<std::ptrdiff_t>(parts, runs));
    vnx::runParts(runParts, [&](int k) {
        const auto [from, to] = vnx::partBounds(runs, runParts, k);
        for (std::ptrdiff_t r = from; r < to; ++r)
            stages(re + r * run, im + r * run, run, run);
    });
    bitReverse(re, im, log2n, parts);
    return 0;
}

VARNETRIX_API int32_t FillBpfWindow(int16_t *samples, int32_t rows, int32_t type)
{
    if (rows <= 0 || type < 1 || type > 9 || !samples)
        return 0;
    const double N = rows;
    auto applyRow = [&](int64_t row, double w) {
        int16_t *p = samples + row * 32;
        for (int c = 0; c < 32; ++c)
            p[c] = spectral::truncToCode(p[c] * w);
    };

    if (type == 9) {
        // Linear fades over the first and last tenth, from the outside in.
        const int32_t fade = rows / 10;
        for (int32_t i = 0; i < fade; ++i) {
            const double w = 10.0 * i / N;
            applyRow(i, w);
            applyRow(int64_t(rows) - 1 - i, w);
        }
        return 0;
    }

    const int32_t half = (rows - 1) / 2;
    for (int32_t i = 0; i < rows; ++i) {
        const double x = 2.0 * kPi * i / N;
        double w = 1.0;
        switch (type) {
        case 1: w = 0.5 * (1.0 - std::cos(x)); break;
        case 2: w = 0.53836 - 0.46164 * std::cos(x); break;
        case 3: w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x); break;
        case 4: w = i <= half ? 2.0 * i / N : 2.0 - 2.0 * i / N; break;
        case 5:
            w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
            break;
        case 6:
            w = 1.0 - 1.93 * std::cos(x) + 1.29 * std::cos(2.0 * x) - 0.388 * std::cos(3.0 * x)
                + 0.032 * std::cos(4.0 * x);
            break;
        case 7:
            w = 0.355768 - 0.487396 * std::cos(x) + 0.144232 * std::cos(2.0 * x) - 0.012604 * std::cos(3.0 * x);
            break;
        case 8:
            w = 0.3635819 - 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2.0 * x)
                - 0.0106411 * std::cos(3.0 * x);
            break;
        }
        applyRow(i, w);
    }
    return 0;
}
