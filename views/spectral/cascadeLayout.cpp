/*
 * Computes the geometry, labels and block spectra of a cascade: N spectra, each shifted left and
 * down from the one before. An origin from cascadeOrigin goes into cascadeGeometry, whose result
 * feeds the frames, ticks, labels, depth edges and traces. On the data side cascadeRows and
 * cascadeBlockLength set the block size, computeBlock transforms one block and cascadeBlockTrace
 * turns it into picture points. A CascadeBlockSpectrum holds only the block computed last, so each
 * block has to be traced before the next is computed.
 */
#include "views/spectral/cascadeLayout.h"

#include "core/modFormat.h"

#include <algorithm>
#include <cmath>

namespace spectrview {

CascadeWindowLayout cascadeWindowLayout(const CascadeWindowInput &in)
{
    CascadeWindowLayout l;
    const int inner = std::max(in.innerHeight, 0);
    const int status = in.statusBar ? std::max(in.statusBarHeight, 0) : 0;
    l.pictureTop = std::max(in.toolbarHeight, 0);
    l.pictureWidth = std::max(in.innerWidth, 0);
    l.pictureHeight = std::max(inner - l.pictureTop - status, 0);
    // In a window too short for both, the bar is pushed below the bottom edge: inner height 300,
    // toolbar 400 and bar 200 give a top of 400, not 100.
    l.statusBarTop = std::max(inner - status, l.pictureTop + l.pictureHeight);
    return l;
}

QPoint clampOrigin(QPoint origin, int W, int H)
{
    // The inner max keeps the upper bound at 1 or more for a picture under 2 pixels, since
    // std::clamp is undefined when its bounds cross.
    return QPoint(std::clamp(origin.x(), 1, std::max(1, W - 1)), std::clamp(origin.y(), 1, std::max(1, H - 1)));
}

QPoint cascadeOrigin(int W, int H, std::optional<double> xc, std::optional<double> yc)
{
    // The test for > 0 also rejects NaN. With the defaults a 700 x 380 picture gets the origin
    // (500, 200).
    const double rx = xc && *xc > 0 && std::isfinite(*xc) ? *xc : kDefaultCascadeXc;
    const double ry = yc && *yc > 0 && std::isfinite(*yc) ? *yc : kDefaultCascadeYc;
    return clampOrigin(QPoint(pixel(W / rx), pixel(H / ry)), W, H);
}

OriginRatios originRatios(int W, int H, QPoint origin)
{
    const QPoint o = clampOrigin(origin, W, H);
    return {static_cast<double>(W) / o.x(), static_cast<double>(H) / o.y()};
}

bool originDragInside(double x, double y, int W, int H)
{
    return x > kCascadeMargin && x < W - kCascadeMargin && y > kCascadeMargin && y < H - kCascadeMargin;
}

CascadeGeometry cascadeGeometry(int W, int H, int N, QPoint origin)
{
    CascadeGeometry g;
    g.W = W;
    g.H = H;
    g.N = N;
    g.X0 = origin.x();
    g.Y0 = origin.y();
    g.Lx = g.X0 - kCascadeMargin;
    g.Ly = H - g.Y0 - kCascadeMargin;
    // N spectra have N - 1 gaps. W = 700, H = 380, N = 5 and origin (500, 200) give Lx = 470, Ly =
    // 150 and dx = dy = 42.5. A single spectrum keeps both shifts at 0 instead of dividing by
    // zero.
    if (N > 1) {
        g.dx = static_cast<double>(W - kCascadeMargin - g.X0) / (N - 1);
        g.dy = static_cast<double>(g.Y0 - kCascadeMargin) / (N - 1);
    }
    return g;
}

FrameRect CascadeGeometry::frame(int i) const
{
    // Spectrum 0 is the back one, at the top right; the last is the front one, with its top right
    // corner on the origin. In the example above, frame(4) runs from (30, 200) to (500, 350).
    const double right = W - kCascadeMargin - i * dx;
    const double top = kCascadeMargin + i * dy;
    return {pixel(right - Lx), pixel(top), pixel(right), pixel(top + Ly)};
}

int CascadeGeometry::left(int i) const
{
    return pixel(W - kCascadeMargin - i * dx - Lx);
}

int CascadeGeometry::base(int i) const
{
    // The 1 is taken off because the frame's bottom row is not part of it: spectrum 4 of the
    // example has its base at 349, its frame's bottom at 350.
    return pixel(i * dy + kCascadeMargin - 1) + Ly;
}

std::vector<GridLine> cascadeFrequencyTicks(const CascadeGeometry &g, int G)
{
    std::vector<GridLine> ticks;
    // A zero or negative length would give a step that never carries x past the limit, so the loop
    // would not end.
    if (g.Lx < 1 || G < 1)
        return ticks;
    const double d = static_cast<double>(g.Lx) / G;
    int32_t value = 0;
    // The sum of G steps should land on X0; the extra pixel keeps the last tick when rounding
    // errors in x push it slightly beyond.
    for (double x = kCascadeMargin; x <= g.X0 + 1; x += d) {
        ticks.push_back({x, value});
        value = nextFrequencyLabel(value);
    }
    return ticks;
}

std::vector<GridLine> cascadeAmplitudeTicks(const CascadeGeometry &g, int32_t fullScale)
{
    std::vector<GridLine> ticks;
    if (g.Ly < 1)
        return ticks;
    const double d = g.Ly / 10.0;
    double v = fullScale;
    for (double y = g.Y0; y <= g.H - kCascadeMargin; y += d) {
        ticks.push_back({y, static_cast<int32_t>(v)});
        // The value is rounded before the next tenth is taken off, so a full scale of 25 runs 25,
        // 22, 20 and so on.
        v = std::nearbyint(v - fullScale / 10.0);
    }
    return ticks;
}

std::vector<axislabels::Label> cascadeLabels(const CascadeGeometry &g, int G, int32_t fullScale, double divisor,
                                             const axislabels::TextWidth &width, int textHeight)
{
    using axislabels::label;
    const auto w = [&width](const QString &t) { return width ? width(t) : 0; };
    std::vector<axislabels::Label> all;
    for (const GridLine &t : cascadeFrequencyTicks(g, G)) {
        const QString tx = QString::number(t.value);
        all.push_back(label(QPoint(pixel(t.pos - w(tx) / 2.0), g.H - textHeight), tx, width, textHeight));
    }
    const double d = divisor != 0 ? divisor : 1;
    for (const GridLine &t : cascadeAmplitudeTicks(g, fullScale)) {
        const QString tx = numberText(t.value / d);
        all.push_back(label(QPoint(pixel((kCascadeMargin - w(tx)) / 2.0), pixel(t.pos)), tx, width, textHeight));
    }
    // The base line gets its "0" here because accumulated error in y can end the amplitude loop
    // just before the base. It comes last, so it yields to labels already placed.
    const QString zero = QStringLiteral("0");
    all.push_back(label(QPoint(pixel((kCascadeMargin - w(zero)) / 2.0), g.H - kCascadeMargin), zero, width, textHeight));
    return axislabels::keepApart(std::move(all), axislabels::roomFor(QRect(0, 0, g.W, g.H), width));
}

std::array<QLine, 4> cascadeDepthEdges(const CascadeGeometry &g)
{
    // Each edge runs from a front corner to the same corner of the back frame: bottom right, top
    // left, bottom left, top right.
    const int W = g.W, H = g.H, X0 = g.X0, Y0 = g.Y0, m = kCascadeMargin;
    return {QLine(X0, H - m, W - m, H - Y0), QLine(m, Y0, W - X0, m), QLine(m, H - m, W - X0, H - Y0),
            QLine(X0, Y0, W - m, m)};
}

int32_t cascadeBlockLength(int32_t signalDataN, int32_t N)
{
    if (N < 1 || signalDataN < 1)
        return 0;
    // Rounding up can carry the last blocks past the data: 11 samples in 4 blocks give length 3,
    // and the last block wants sample 12. computeBlock pads such a block, or refuses it if it
    // starts beyond the data.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(signalDataN) / N));
}

int32_t cascadeTransformLength(int32_t blockLength, int32_t blockSizeFFT)
{
    const int32_t m = std::min(blockLength, blockSizeFFT);
    if (m < 2)
        return 0;
    int32_t p = 1;
    // Comparing with half of m stops at the largest power that fits, without doubling beyond it: m
    // = 1000 gives 512, m = 1024 gives 1024.
    while (p <= m / 2)
        p *= 2;
    return p;
}

namespace {

int32_t samplesInUse(const MeasurementState &s)
{
    return std::clamp(s.SignalDataN, 0, static_cast<int32_t>(decltype(s.SignalData)::cols));
}

} // namespace

bool CascadeBlockSpectrum::computeBlock(const MeasurementState &s, const SpectrKernels &kernels, int ch, int i,
                                        int32_t blockLength)
{
    // Cleared before any check, so after a failure lines() is 0 and cascadeBlockTrace draws
    // nothing from the old amplitudes.
    lines_ = 0;
    max_ = 0;
    step_ = 0;
    if (ch < 1 || ch > 32 || !kernels.FFT || !kernels.AccountSpectr || !kernels.CopyData)
        return false;
    // The rows that hold samples: a continuous record still filling its page holds its first rows
    // only, and a block past them has no spectrum.
    const int32_t n = cascadeRows(s);
    const int32_t B = blockLength;
    const int32_t M = cascadeTransformLength(B, s.BlockSizeFFT);
    // Samples count from 1, so block i starts at i * B + 1; the product is taken in 64 bits
    // because it can exceed 32.
    if (M < 2 || i < 0 || static_cast<int64_t>(i) * B + 1 > n)
        return false;
    // Zeroing the buffers on every call is what pads a short block: samples not copied below stay
    // 0 instead of keeping the previous block's values.
    re_.assign(static_cast<std::size_t>(M), 0.0);
    im_.assign(static_cast<std::size_t>(M), 0.0);
    amp_.assign(static_cast<std::size_t>(M / 2), 0.0);
    // The transform takes the first M samples of the block; a block that runs past the samples in
    // use is filled up with zeros.
    const int64_t first = static_cast<int64_t>(i) * B + 1;
    const int64_t last = std::min<int64_t>(first + M - 1, n);
    if (last >= first)
        kernels.CopyData(re_.data(), s.SignalData.data(), static_cast<int32_t>(first),
                         static_cast<int32_t>(last), ch);
    kernels.FFT(re_.data(), im_.data(), M, 1, M);
    int32_t max = 0;
    kernels.AccountSpectr(re_.data(), im_.data(), amp_.data(), M, kernelKu(s)[static_cast<std::size_t>(ch - 1)], &max,
                          M);
    max_ = max;
    lines_ = M / 2;
    // Divided by the transform length M, not the block length: a block of 600 samples may be
    // transformed over its first 512 only.
    step_ = static_cast<double>(s.FreqDesc) / M;
    return true;
}

int32_t cascadeRows(const MeasurementState &s)
{
    return std::min(samplesInUse(s), rowsHeld(s));
}

int32_t cascadeMaximum(const MeasurementState &s, const SpectrKernels &kernels, int ch, int N,
                       CascadeBlockSpectrum &work)
{
    const int32_t B = cascadeBlockLength(cascadeRows(s), N);
    int32_t best = 0;
    // Blocks without a spectrum are skipped. Afterwards `work` holds the last block tried, not the
    // one with the maximum.
    for (int i = 0; i < N; ++i)
        if (work.computeBlock(s, kernels, ch, i, B))
            best = std::max(best, work.max());
    return best;
}

SpectrTrace cascadeBlockTrace(const CascadeGeometry &g, int i, int G, const CascadeBlockSpectrum &block,
                              double amplitudePerPixel, bool graph)
{
    SpectrTrace t;
    t.graph = graph;
    // Written as !(x > 0) so that NaN is refused along with zero, which would divide by zero
    // below.
    if (!g.drawable() || G < 1 || !(amplitudePerPixel > 0) || block.lines() < 1)
        return t;
    const int xl = g.left(i);
    const int yb = g.base(i);
    const double P = amplitudePerPixel;
    // The axis labels need 10 steps to reach 10, 19 to reach 100 and 28 to reach 1000, hence these
    // thresholds.
    const int decades = G >= 28 ? 3 : G >= 19 ? 2 : 1;
    TraceCollector out(t);
    if (graph)
        out.point({xl, yb});
    // The first decade spans ten grid steps and each later one nine: Lx = 470 and G = 28 give
    // about 167.9 and 151.1, and 167.9 + 2 * 151.1 fills the axis. The products are 64-bit so they
    // cannot overflow.
    const double d1 = static_cast<double>(static_cast<int64_t>(g.Lx) * 10) / G;
    const double d = static_cast<double>(static_cast<int64_t>(g.Lx) * 9) / G;
    t.pitches = placeLines(d1, d, block.step(), block.lines(), decades, [&](int32_t k, double o) {
        const int x = pixel(xl + o);
        const int y = pixel(yb - block.amp(k) / P);
        if (graph)
            out.point({x, y});
        else
            out.bar(x, yb, y);
    });
    out.finish();
    return t;
}

} // namespace spectrview
