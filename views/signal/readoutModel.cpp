/*
 * Computes what two windows show. In the readout part, OutDataText first runs the computations
 * held in Calls, which can update the shared state, then formats the result for the current
 * channel's type. In the legend part, layout and channelAt both build on listedChannels and a row
 * pitch of 1.5 h, so a change to one needs the same change in the other. anchorIn and placeInArea
 * are a pair: one records a place, the other restores it in an area of another size.
 */
#include "views/signal/readoutModel.h"

#include "core/libraryBinding.h"
#include "core/modFormat.h"
#include "core/modValue.h"
#include "core/windowPlace.h"
#include "views/spectral/orbitHost.h"

#include <algorithm>
#include <cmath>

namespace readout {

namespace {

bool validChannel(int32_t ch)
{
    return ch >= 1 && ch <= 32;
}

void libraryMarks(MeasurementState &s)
{
    dll::Otmetchick(s.SignalData.data(), rowsHeld(s), s.ChannelOn.data(), s.ChannelType.data(), &s.MarkCount,
                    s.Marks.data(), s.FreqDesc, s.FreqRotorN, &s.RpmStart, &s.RpmEnd, &s.RpmStartPct, &s.RpmEndPct,
                    s.OtmetchickAuto, &s.OtmetchickLevel, &s.OtmetchickDirect, s.SignalBegin,
                    windowEndHeld(s), s.SelectBegin, s.SelectEnd, s.OtmetchickDrebezg,
                    s.OtmetchickNoise);
}

QString speedText(const MeasurementState &s)
{
    if (s.RpmStart == s.RpmEnd)
        return formatStandard(s.RpmStart) + QStringLiteral(" об/мин (") + QString::number(s.RpmStartPct) +
               QStringLiteral("%) ");
    return formatStandard(s.RpmStart) + QLatin1Char('-') + formatStandard(s.RpmEnd) + QStringLiteral(" об/мин (") +
           QString::number(s.RpmStartPct) + QLatin1Char('-') + QString::number(s.RpmEndPct) + QStringLiteral("%) ");
}

} // namespace

Calls &readoutCalls()
{
    static Calls calls{{}, orbit::librarySignalMax, libraryMarks};
    return calls;
}

bool presentValue(const MeasurementState &s, int32_t ch, double &value)
{
    // The channel is checked before it indexes the state. On false, value may be untouched or not
    // finite, so use it only after true.
    if (!validChannel(ch) || s.Ku(ch) == 0)
        return false;
    value = (s.SignalLast(ch) * milliVoltsPerCode(s, ch) - s.Zero(ch)) / s.Ku(ch);
    return std::isfinite(value);
}

QString OutDataText(MeasurementState &s, const Calls &calls)
{
    const int32_t ch = s.FirstChannelActive;
    if (!validChannel(ch))
        return QString();
    QString text;
    switch (s.ChannelType(ch)) {
    case 0:
    case 1: {
        const ShownBands b = calls.bandValues ? calls.bandValues() : ShownBands{};
        // The samples' swing: a runout channel's overall level, a vibration channel's mean one.
        const int32_t type = s.ChannelType(ch);
        // k must name the band whose value is printed below: max[1] for type 0, mean[0] for type
        // 1.
        const int k = type == 0 ? 1 : 0;
        if (nothingMeasured(s))
            text = kNothingMeasured;
        else if (b.pending)
            text = kValuePending;
        else if (!bandComputed(b.result, type, k))
            text = QStringLiteral("?");
        else
            text = QString::number(type == 0 ? b.max[1] : b.mean[0]) + QStringLiteral(" мкм");
        break;
    }
    case 3:
        if (calls.otmetchick)
            calls.otmetchick(s);
        // Negative speeds are raised to 0 in the state itself before the text is built, so -5 and
        // 0 count as equal and read as one speed.
        if (s.RpmStart < 0)
            s.RpmStart = 0;
        if (s.RpmEnd < 0)
            s.RpmEnd = 0;
        text = speedText(s);
        // Stored before the nothing-measured marker replaces the text, so the state keeps the
        // speed; parameterBarTexts makes that test for itself.
        s.RotorSpeedText = text;
        if (nothingMeasured(s))
            text = kNothingMeasured;
        break;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
        // Has to run before presentValue, which reads the SignalLast it sets.
        if (calls.accountSignalMax)
            calls.accountSignalMax(s);
        double v = 0;
        if (nothingMeasured(s)) {
            text = kNothingMeasured;
            break;
        }
        if (!presentValue(s, ch, v)) {
            text = QStringLiteral("?");
            break;
        }
        const int32_t divisor = s.UnitDivisor == 0 ? 1 : s.UnitDivisor;
        text = formatStandard(v / divisor) + QLatin1Char(' ') + s.UnitName;
        break;
    }
    default: break;
    }
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

int fitPointSize(const std::function<QSizeF(int pointSize)> &measure, QSizeF picture)
{
    const auto fits = [&](int pt) {
        const QSizeF t = measure(pt);
        return t.width() < picture.width() && t.height() < picture.height();
    };
    if (!fits(kSmallestPoint))
        return kSmallestPoint;
    // The largest fitting size: lo fits, hi + 1 is the first that does not (or past the top).
    int lo = kSmallestPoint, hi = kLargestPoint;
    while (lo < hi) {
        // Rounded up so the search ends: with lo 8 and hi 9 it tries 9, where rounding down would
        // try 8 and leave lo unchanged for ever.
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    // A measure that is not strictly growing (rounding of a font's metrics) may let a larger size
    // fit again; the size counted down from the top is the one to use.
    while (lo < kLargestPoint && fits(lo + 1))
        ++lo;
    return lo;
}

} // namespace readout

namespace legend {

namespace {

// Each colour comes as a pair, translucent then opaque. shownStep counts on 4 and 5 being white
// and 6 and 7 black.
constexpr StepLook kSteps[8] = {
    {128, 0x836F67}, {255, 0x836F67}, {128, 0x808080}, {255, 0x808080},
    {128, 0xFFFFFF}, {255, 0xFFFFFF}, {128, 0x000000}, {255, 0x000000},
};

int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

StepLook stepLook(int step)
{
    return kSteps[std::clamp(step, 0, 7)];
}

int shownStep(const MeasurementState &s, int stored)
{
    int step = stored;
    if (step > 7 || step < 0)
        step = 0;
    bool white = false, black = false;
    for (int ch = 1; ch <= 32; ++ch) {
        if (s.Active(ch) == 0)
            continue;
        white = white || (s.ChannelColor(ch) & 0xFFFFFF) == 0xFFFFFF;
        black = black || s.ChannelColor(ch) == 0;
    }
    // White is tested before black since its replacement is a black step: stored 5 becomes 6, and
    // with a black channel shown too the next test makes that 0.
    if (white && (step == 4 || step == 5))
        step = 6;
    if (black && (step == 6 || step == 7))
        step = 0;
    return step;
}

std::vector<int32_t> listedChannels(const MeasurementState &s)
{
    std::vector<int32_t> list;
    const int last = s.ChannelDifferential == 1 ? 16 : 32;
    for (int ch = 1; ch <= last; ++ch)
        if (s.ChannelOn(ch) == 1 && s.Active(ch) == 1)
            list.push_back(ch);
    return list;
}

QString rowText(const MeasurementState &s, int32_t ch)
{
    const int type = s.ChannelType(ch);
    QString text = QStringLiteral("Канал №") + QString::number(ch) + QLatin1Char(' ') +
                   (type >= 0 && type < s.TypeNames.size() ? s.TypeNames.at(type) : QString());
    if (!s.Place(ch).isEmpty())
        text += QLatin1Char(' ') + s.Place(ch);
    if (!s.Direct(ch).isEmpty())
        text += QLatin1Char(' ') + s.Direct(ch);
    return text;
}

Layout layout(const MeasurementState &s, int h, bool boundCursor, const std::function<double(const QString &)> &width)
{
    Layout l;
    l.h = h;
    double w1 = 0, w2 = 0;
    int y = 2 * h;
    for (int32_t ch : listedChannels(s)) {
        Row r;
        r.channel = ch;
        r.text = rowText(s, ch);
        r.current = ch == s.FirstChannelActive;
        r.lineY = y;
        w1 = std::max(w1, width(r.text));
        if (boundCursor) {
            r.legendText = s.LegendText(ch);
            w2 = std::max(w2, width(r.legendText));
        }
        l.rows.push_back(std::move(r));
        y = roundHalfEven(y + 1.5 * h);
    }
    l.w1 = roundHalfEven(w1);
    l.w2 = roundHalfEven(w2);
    // y is now where a further row would stand: two rows at h = 10 have lines at 20 and 35, and
    // the height is 51.
    l.heightPx = y + 1;
    l.widthPx = 5 * h + 100 + l.w1 + l.w2;
    l.textLeft = 2 * h + 100;
    l.legendLeft = 3 * h + 100 + l.w1;
    // The cursor values end a character's width before the close image at the least (a small font
    // left the two touching).
    if (l.w2 > 0)
        l.widthPx = std::max(l.widthPx, l.legendLeft + l.w2 + roundHalfEven(width(QStringLiteral("0"))) + 23);
    // Taken after any widening. With h = 10, w1 = 80, w2 = 40 and a "0" 6 pixels wide, the cursor
    // values run from 210 to 250; the plain width of 270 would put the image at 247, so the width
    // becomes 279 and the image stands at 256.
    l.closeLeft = l.widthPx - 23;
    return l;
}

int32_t channelAt(const MeasurementState &s, int h, double y)
{
    if (h <= 0)
        return 0;
    // Inverts the row lines of layout: with h = 10 the lines at 20 and 35 give 1 and 2, and the
    // change between them lies between y = 27 and 28.
    const int k = roundHalfEven((y - h / 2.0) / (1.5 * h));
    const std::vector<int32_t> list = listedChannels(s);
    if (k < 1 || k > static_cast<int>(list.size()))
        return 0;
    return list[static_cast<size_t>(k - 1)];
}

bool positionUsable(int x, int y, int screenWidthTwips, int screenHeightTwips)
{
    // At 15 twips to the pixel the margin is 40 pixels; on a width of 28800, x = 28199 passes and
    // 28200 does not.
    return x >= 0 && x < screenWidthTwips - 600 && y >= 0 && y < screenHeightTwips - 600;
}

AreaAnchor anchorIn(const QRect &legend, const QRect &area)
{
    AreaAnchor a;
    // Centres are compared doubled to avoid halving. In an area from 0 to 999, a legend from 700
    // to 899 has 2 * 799 > 999, so it is held 100 from the right edge.
    a.fromRight = 2 * legend.center().x() > area.left() + area.right();
    a.dx = a.fromRight ? area.right() - legend.right() : legend.left() - area.left();
    a.dy = legend.top() - area.top();
    return a;
}

QRect placeInArea(QSize size, const QRect &area, const AreaAnchor &anchor)
{
    // The moves below shift the rectangle without resizing it. right() is the last pixel inside,
    // here as in anchorIn, so the distance needs no correction of one.
    QRect r(QPoint(0, 0), size);
    if (anchor.fromRight)
        r.moveRight(area.right() - anchor.dx);
    else
        r.moveLeft(area.left() + anchor.dx);
    r.moveTop(area.top() + anchor.dy);
    // Moved inside, never shrunk (its own size is the least it takes).
    return windowplace::fitInside(r, area, size);
}

bool roomInArea(QSize size, const QRect &area)
{
    return area.isValid() && size.width() <= area.width() && size.height() <= area.height();
}

} // namespace legend
