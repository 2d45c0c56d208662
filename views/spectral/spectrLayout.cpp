/*
 * Turns window sizes and measurement values into bar positions, grid lines, marker frequencies and
 * a drawable spectrum trace. The frequency axis is linear within a decade, and grid, zones and
 * trace rely on the same split of cells between decades. For the trace, spectrumTrace either lets
 * the library reduce lines to pixel columns or places them one by one; both ways feed a
 * TraceCollector, which merges what falls in one column and needs finish() after the last point.
 */
#include "views/spectral/spectrLayout.h"

#include "core/rounding.h"
#include "views/spectral/norms.h"

#include <algorithm>

namespace spectrview {

QColor bgrColor(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

SpectrWindowLayout spectrWindowLayout(const SpectrWindowInput &in)
{
    SpectrWindowLayout l;
    l.width = std::max(in.innerWidth, 0);
    const int inner = std::max(in.innerHeight, 0);
    if (in.probeBar)
        l.pictureTop = std::max(in.probeBarHeight, 0) + kTwipsPerPixel;
    const int info = in.infoBar ? std::max(in.infoBarHeight, 0) : 0;
    l.pictureHeight = std::max(inner - l.pictureTop - info, 0);
    // In a window too short for both bars the picture shrinks to zero and the info bar stays below
    // the probe bar: inner 300, pictureTop 400 and info 200 give 400, not 100.
    l.infoBarTop = std::max(inner - info, l.pictureTop + l.pictureHeight);
    return l;
}

int probePanelWidth(int pictureWidth)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(pictureWidth * kTwipsPerPixel) / 7));
}

int probePanelWidthAfterLayout(int pictureWidth, int shown)
{
    // Keeps zero out of the division below; seven or more panels get the plain one-seventh width.
    if (shown <= 0 || shown >= 7)
        return probePanelWidth(pictureWidth);
    return static_cast<int>(std::nearbyint(static_cast<double>(pictureWidth) / shown * kTwipsPerPixel));
}

int pixel(double v)
{
    return rounding::clampedPixel(v, 1 << 24);
}

// Takes the first step strictly above the value, so the steps must ascend for it to be the
// tightest. With 10, 20, 50 a value of 20 gives 50, and 50 gives nothing.
std::optional<int32_t> scaleAbove(int32_t value, const std::vector<int32_t> &steps)
{
    for (int32_t step : steps)
        if (value < step)
            return step;
    return std::nullopt;
}

std::optional<int32_t> spectrFullScale(int32_t spectrMax, const std::vector<int32_t> &steps)
{
    return scaleAbove(spectrMax, steps);
}

FreqAxis freqAxis(int W, int G)
{
    FreqAxis a;
    a.W = W;
    a.G = G;
    if (G > 0) {
        // The first decade takes 10 grid cells and each later one 9: W = 370 and G = 37 give D1 =
        // 100 and D = 90, and 100 + 3 * 90 fills the width. The 64-bit product cannot overflow.
        a.D1 = static_cast<double>(static_cast<int64_t>(W) * 10) / G;
        a.D = static_cast<double>(static_cast<int64_t>(W) * 9) / G;
    }
    return a;
}

// Each branch starts where the one before ends. With D1 = 100 and D = 90, f = 55 lands at 100 + 45
// = 145 and f = 550 at 190 + 45 = 235. Above 10000 the last slope simply continues.
double FreqAxis::x(double f) const
{
    if (f <= 10)
        return D1 * f / 10;
    if (f <= 100)
        return D1 + (f - 10) * D / 90;
    if (f <= 1000)
        return D1 + D + (f - 100) * D / 900;
    return D1 + 2 * D + (f - 1000) * D / 9000;
}

int32_t nextFrequencyLabel(int32_t value)
{
    // Gives 0, 1 ... 10, 20 ... 100, 200: ten steps, then nine per decade, which is what keeps
    // evenly spaced grid lines in agreement with freqAxis.
    const int32_t step = value >= 1000 ? 1000 : value >= 100 ? 100 : value >= 10 ? 10 : 1;
    return value + step;
}

std::vector<GridLine> frequencyGrid(int W, int G)
{
    std::vector<GridLine> lines;
    if (W < 1 || G < 1)
        return lines;
    const double d = static_cast<double>(W) / G;
    int32_t value = 0;
    for (double x = 0; x <= W; x += d) {
        lines.push_back({x, value});
        value = nextFrequencyLabel(value);
    }
    return lines;
}

std::vector<GridLine> amplitudeGrid(int H, int32_t S)
{
    std::vector<GridLine> lines;
    if (H < 1)
        return lines;
    const double d = static_cast<double>(H) / 10;
    double v = S;
    for (double y = 0; y <= H; y += d) {
        lines.push_back({y, static_cast<int32_t>(v)});
        // The rounded value feeds the next subtraction, so rounding carries from row to row: S =
        // 25 starts 25, 22, 20, with halves going to the even number.
        v = std::nearbyint(v - S / 10.0);
    }
    return lines;
}

std::vector<double> harmonicFrequencies(int count, double f1)
{
    std::vector<double> out;
    for (int n = 1; n <= count; ++n) {
        const double f = n * f1;
        // NaN fails both comparisons, so it needs its own test.
        if (f < 0 || f > kTopFrequency || std::isnan(f))
            break;
        out.push_back(f);
    }
    return out;
}

std::vector<double> probeLineFrequencies(const MeasurementState &s, int ch)
{
    std::vector<double> out;
    if (ch < 1 || ch > 32)
        return out;
    for (int k = 1; k <= 7; ++k) {
        const double f = s.ProbeFreq(k, ch);
        // Written as a negation so that NaN is skipped along with zero and negative values.
        if (!(f > 0))
            continue;
        if (f > kTopFrequency)
            break;
        out.push_back(f);
    }
    return out;
}

std::vector<ZoneLine> zoneLines(const FreqAxis &axis, int H, double amplitudePerPixel)
{
    std::vector<ZoneLine> out;
    if (!(amplitudePerPixel > 0))
        return out;
    for (const norms::ZoneStroke &stroke : norms::supportingZoneStrokes()) {
        ZoneLine line;
        line.color = stroke.color;
        for (const norms::ZonePoint &pt : stroke.points) {
            const double x = pt.at == norms::ZonePoint::At::LeftEdge    ? 0.0
                             : pt.at == norms::ZonePoint::At::RightEdge ? static_cast<double>(axis.W)
                                                                        : axis.x(pt.f);
            // Rows count downward, so amplitude is taken off the height: H = 200, a = 50 and 0.5
            // per pixel give row 100.
            line.points.emplace_back(pixel(x), pixel(H - pt.a / amplitudePerPixel));
        }
        out.push_back(std::move(line));
    }
    return out;
}

int32_t firstDecadeLines(double step, int32_t lines)
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    double n = std::nearbyint(10.0 / step);
    // Capping before the cast keeps a tiny step from overflowing int32_t. A step of 0.5 gives 20
    // lines; a step of 25 rounds to 0 and is raised to 1 below.
    n = std::min(n, static_cast<double>(lines));
    return n < 1 ? 1 : static_cast<int32_t>(n);
}

bool denseSpectrum(int W, int G, double step, int32_t lines)
{
    const FreqAxis axis = freqAxis(W, G);
    const int32_t n1 = firstDecadeLines(step, std::clamp(lines, 0, kMaxSpectrLines));
    // Dense means less than one pixel per line in the first decade: at D1 = 100, 200 lines give
    // 0.5 and are dense, while 100 lines give exactly 1 and are not.
    return axis.valid() && n1 > 0 && axis.D1 / n1 < 1;
}

// ---- Trace collection ----

void TraceCollector::bar(int x, int base, int top)
{
    if (!t_.bars.empty()) {
        Bar &b = t_.bars.back();
        // Bars of one column start on the same row: the tallest covers the others.
        if (b.x == x && b.base == base && top <= base && b.top <= b.base) {
            // The smaller row is the higher one. Both bars must rise from the base to be merged,
            // since a bar going down would not be covered. Only the latest bar is compared, so
            // bars of one column must arrive in succession.
            b.top = std::min(b.top, top);
            return;
        }
    }
    t_.bars.push_back({x, base, top});
}

void TraceCollector::point(QPoint p)
{
    // While the column stays the same, only the first, last and two extreme points are kept, with
    // the order in which the extremes came. Strict comparisons keep the earliest of equal
    // extremes.
    if (run_ && p.x() == first_.x()) {
        ++count_;
        if (p.y() < low_.y()) {
            low_ = p;
            lowAt_ = count_;
        }
        if (p.y() > high_.y()) {
            high_ = p;
            highAt_ = count_;
        }
        last_ = p;
        return;
    }
    flushRun();
    run_ = true;
    first_ = last_ = low_ = high_ = p;
    lowAt_ = highAt_ = count_ = 0;
}

void TraceCollector::flushRun()
{
    if (!run_)
        return;
    // The vertical run through a column covers the span of its points; entering at the first and
    // leaving at the last keeps the joins to the neighbouring columns.
    auto add = [this](QPoint p) {
        // Skips repeats, so a column with a single point adds it once, not four times.
        if (t_.points.empty() || t_.points.back() != p)
            t_.points.push_back(p);
    };
    add(first_);
    // Emits the extremes in order of arrival: rows 50, 80, 20, 60 come out unchanged, with 80
    // before 20.
    if (lowAt_ <= highAt_) {
        add(low_);
        add(high_);
    } else {
        add(high_);
        add(low_);
    }
    add(last_);
    run_ = false;
}

void TraceCollector::finish()
{
    // The last column's run has no following column to push it out, so without this call it would
    // be missing from the trace.
    flushRun();
}

// ---- The current channel's spectrum ----

SpectrTrace spectrumTrace(const SpectrTraceInput &in, MeasurementState &s, const SpectrKernels &kernels,
                          std::vector<int32_t> &columnTop)
{
    SpectrTrace t;
    t.graph = in.graph;
    const int G = s.SpectrGridCount;
    const FreqAxis axis = freqAxis(in.W, G);
    const double step = s.StepDesc;
    const int32_t lines = std::clamp(s.SpectrLines, 0, kMaxSpectrLines);
    if (!axis.valid() || in.H < 1 || !(in.amplitudePerPixel > 0) || !(step > 0) || !std::isfinite(step) ||
        lines < 1)
        return t;
    const int B = in.H - 1;
    const double app = in.amplitudePerPixel;
    TraceCollector out(t);

    if (denseSpectrum(in.W, G, step, lines)) {
        // Dense: the library reduces the lines of each pixel column to their highest point.
        t.dense = true;
        // Starting at the baseline means that columns the kernel leaves alone, or all of them
        // without a kernel, draw no bar.
        columnTop.assign(static_cast<std::size_t>(in.W) + 1, B);
        std::array<double, 4> pitch{};
        if (kernels.AccountDataBuildSpectr) {
            int32_t div1 = 10, div2 = 9, div3 = 9, div4 = 9, grid = G;
            // NaN marks a pitch the kernel did not write; the finite test below drops it.
            pitch.fill(std::nan(""));
            kernels.AccountDataBuildSpectr(s.FreqDesc, in.W, B, app, s.SignalDataN, s.SpectrAmp.data(), lines,
                                           s.SignalBegin, s.SignalEnd, step, columnTop.data(), &pitch[0], &pitch[1],
                                           &pitch[2], &pitch[3], &div1, &div2, &div3, &div4, &grid);
            // The decades the reduction covered; a pitch that came out infinite (no line count
            // growth) is not kept.
            for (std::size_t d = 0; d < 4; ++d)
                if (std::isfinite(pitch[d])) {
                    t.pitches.pitch[d] = pitch[d];
                    t.pitches.set[d] = true;
                }
        }
        if (in.graph)
            out.point({0, B});
        for (int x = 0; x < in.W; ++x) {
            const int top = std::clamp(columnTop[static_cast<std::size_t>(x)], -(1 << 24), 1 << 24);
            if (in.graph)
                out.point({x, top});
            else if (top != B)
                out.bar(x, B, top);
        }
        out.finish();
        return t;
    }

    // Follows from 10 cells for the first decade and 9 for each further one: 10, 19, 28, 37.
    const int decades = G >= 37 ? 4 : G >= 28 ? 3 : G >= 19 ? 2 : 1;
    if (in.graph)
        out.point({0, B});
    t.pitches = placeLines(axis.D1, axis.D, step, lines, decades, [&](int32_t n, double p) {
        const double a = s.SpectrAmp(n);
        const int x = pixel(p);
        if (in.graph)
            out.point({x, pixel(B - a / app)});
        else
            out.bar(x, B, pixel(B - a / app - 1));
    });
    out.finish();
    return t;
}

} // namespace spectrview
