#include "views/signal/signalLayout.h"

#include "core/modFormat.h"
#include "core/rounding.h"

#include <algorithm>
#include <cmath>

namespace signalview {

namespace {

using rounding::roundToInt;

double pow2(int k)
{
    return std::ldexp(1.0, k);
}

} // namespace

int channelLimit(const MeasurementState &s)
{
    return s.ChannelDifferential == 1 ? 16 : 32;
}

int countChannelsActive(const MeasurementState &s)
{
    int n = 0;
    for (int ch = 1; ch <= channelLimit(s); ++ch)
        if (s.ChannelOn(ch) == 1 && s.Active(ch) != 0)
            ++n;
    return n;
}

int32_t signalStepFor(int32_t n)
{
    return n > 32768 ? roundToInt(n / 32768.0) : 1;
}

ZoomSetting zoomSetting(int32_t n, int k, int32_t centerSample, int barMin)
{
    ZoomSetting z;
    z.signalStep = signalStepFor(n);
    const double window = n / pow2(k);
    int m = roundToInt(n - window);
    m = roundToInt(static_cast<double>(m) / z.signalStep);
    m = std::max(m, 1);
    z.barMax = m;
    if (m == 1) {
        z.barValue = 1;
        z.pageStep = 1;
    } else {
        z.pageStep = std::max(roundToInt(m / pow2(k)), 1);
        const double p = std::nearbyint((centerSample - window / 2 + 1) / z.signalStep);
        if (p < barMin)
            z.barValue = barMin;
        else if (p > z.barMax)
            z.barValue = z.barMax;
        else
            z.barValue = static_cast<int>(p);
    }
    const SampleWindow w = windowFromBar(n, k, z.barValue, z.signalStep);
    z.signalBegin = w.begin;
    z.signalEnd = w.end;
    return z;
}

SampleWindow windowFromBar(int32_t n, int k, int barValue, int32_t signalStep)
{
    SampleWindow w;
    const int64_t begin = barValue == 1 ? 1 : static_cast<int64_t>(barValue) * signalStep;
    w.begin = static_cast<int32_t>(std::clamp<int64_t>(begin, 1, INT32_MAX));
    w.end = roundToInt(n / pow2(k) + w.begin - 1);
    return w;
}

int zoomMaximum(int32_t n)
{
    if (n < 2)
        return 0;
    return std::max(roundToInt(std::log2(static_cast<double>(n)) - 1), 0);
}

QString zoomCaption(int k)
{
    return QStringLiteral("Масштаб: ") + QString::number(static_cast<qint64>(pow2(k))) + QStringLiteral(":1");
}

int32_t initialCenterSample(int32_t n, int k, int barValue, int32_t signalStep)
{
    return roundToInt(n / pow2(k) / 2 + static_cast<double>(barValue) * signalStep - 1);
}

int32_t autoAmplitudeScale(int32_t peak, float ku, int32_t range, int shownCount, const std::vector<int32_t> &steps)
{
    if (steps.empty())
        return 0;
    // Kept in floating point: a channel without a sensitivity gives an infinite or undefined
    // value, which no step exceeds, so it keeps the first step.
    const double v = std::nearbyint(peak * milliVoltsPerCode(range) / static_cast<double>(ku));
    const int n = std::max(shownCount, 1);
    for (int32_t step : steps)
        if (v < step)
            return n * step;
    return steps.front();
}

void accountChannelY0(MeasurementState &s, int H, bool scaleSliderAuto)
{
    if (!s.AutoY0)
        return;
    const int n = countChannelsActive(s);
    int j = 0;
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        if (s.ChannelOn(ch) != 1 || s.Active(ch) != 1)
            continue;
        s.ChannelY(ch) = roundToInt(static_cast<double>(H) * j / n + static_cast<double>(H) / n / 2);
        ++j;
    }
    if (!scaleSliderAuto)
        return;
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        if (s.ChannelOn(ch) != 1 || s.Active(ch) != 1)
            continue;
        s.ChannelYm(ch) = autoAmplitudeScale(s.SignalPeak(ch), s.Ku(ch), s.ChannelVolume(ch), n, s.ScaleSteps);
    }
}

void setDefaultZeroLines(MeasurementState &s, int H)
{
    for (int ch = 1; ch <= channelLimit(s); ++ch)
        if (s.ChannelY(ch) == kZeroLineUnset)
            s.ChannelY(ch) = roundToInt(H / 2.0);
}

ZeroBar zeroBarFor(int32_t channelY, int H, ZeroBar current)
{
    if (channelY == kZeroLineUnset)
        return {0, H, roundToInt(H / 2.0)};
    current.min = std::min(current.min, static_cast<int>(channelY));
    current.max = std::max(current.max, static_cast<int>(channelY));
    current.value = channelY;
    return current;
}

std::optional<int> scaleSliderPosition(int32_t ym, const std::vector<int32_t> &steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == ym)
            return static_cast<int>(i);
    return std::nullopt;
}

QString scaleSliderCaption(int32_t ym, int32_t unitDivisor, const QString &unitName)
{
    const double v = unitDivisor != 0 ? static_cast<double>(ym) / unitDivisor : static_cast<double>(ym);
    return numberText(v) + QLatin1Char(' ') + unitName;
}

SignalLayout signalLayout(const SignalLayoutInput &in)
{
    SignalLayout out;
    const int W0 = std::max(in.innerWidth, 0);
    const int H0 = std::max(in.innerHeight, 0);
    // Across: the controls' column right of the picture and of the parameter bar.
    const int column = in.controls ? std::min(std::max(in.vscrollWidth, 0), W0) : 0;
    const int W = W0 - column;
    // Down: the parameter bar over the picture's width, the bottom row, the information bar. A bar
    // takes its room only while the window holds all its rows, in that order; one it cannot hold
    // whole is left out (0 high) rather than cut by the window's edge.
    const int barHeight = !in.parameterBar          ? 0
                          : in.parameterBarHeightAt ? std::max(in.parameterBarHeightAt(W), 0)
                                                    : std::max(in.parameterBarHeight, 0);
    const bool barShown = in.parameterBar && barHeight <= H0;
    if (barShown)
        out.pictureTop = std::min(barHeight + kTwipsPerPixel, H0);
    const int below = H0 - out.pictureTop;
    const int rowWanted = in.controls ? std::max(in.hscrollHeight, 0) : 0;
    const int row = rowWanted <= below ? rowWanted : 0;
    const int infoWanted = in.statusBar ? std::max(in.statusBarHeight, 0) : 0;
    const int info = infoWanted <= below - row ? infoWanted : 0;
    const int H = std::max(below - row - info, 0);

    out.picture = {0, out.pictureTop, W, H};
    // A hidden parameter bar keeps the picture's width too: its panels share that width.
    out.parameterBar = {0, 0, W, barShown ? barHeight : 0};
    const int t = out.pictureTop + H;
    if (in.controls) {
        // The scale slider keeps its own height while the column has it; the zero-line bar takes
        // the rest of the picture's height below it.
        const int hv = std::min(std::max(in.sliderVHeight, 0), t);
        out.sliderV = {W, 0, column, hv};
        out.vscroll = {W, hv, column, std::max(H - hv, 0)};
        const int wv = std::min(std::max(in.sliderHWidth, 0), W);
        out.sliderH = {0, t, wv, row};
        out.hscroll = {wv, t, W - wv, row};
    }
    // At the window's bottom, under the rows over it.
    if (in.statusBar)
        out.statusBar = {0, H0 - info, W0, info};

    out.sized = W > 10 && H > 10;
    if (out.sized) {
        out.pictureWidthPx = roundToInt(static_cast<double>(W) / kTwipsPerPixel);
        out.pictureHeightPx = roundToInt(static_cast<double>(H) / kTwipsPerPixel);
    }
    out.drawable = out.pictureWidthPx > 10 && out.pictureHeightPx > 10;
    return out;
}

} // namespace signalview
