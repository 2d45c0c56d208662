#include "views/spectral/orbitModel.h"

#include "core/axisLabels.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/rounding.h"
#include "views/spectral/orbitHost.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orbit {

namespace {

using rounding::roundToInt;

bool validChannel(int32_t ch) { return ch >= 1 && ch <= 32; }

QString u(const char *text) { return QString::fromUtf8(text); }

// The whole number below v as text; empty for a value that is not a number.
QString floorText(double v)
{
    if (!std::isfinite(v))
        return QString();
    return numberText(std::floor(v));
}

} // namespace

// ---- Time-window bars ----

int32_t barStep(int32_t signalStep) { return std::max<int32_t>(1, signalStep); }

WindowBars windowBarsAtOpen(int32_t signalEnd, int32_t signalStep)
{
    const double step = barStep(signalStep);
    WindowBars b;
    b.minimum = 1;
    b.maximum = std::max(b.minimum, roundToInt(signalEnd / step - 1.0));
    b.left = b.minimum;
    b.right = b.maximum;
    return b;
}

int32_t beginFromBar(int position, int32_t signalStep)
{
    const int64_t v = (static_cast<int64_t>(position) - 1) * barStep(signalStep) + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 1, std::numeric_limits<int32_t>::max()));
}

int32_t endFromBar(int position, int32_t signalStep)
{
    const int64_t v = static_cast<int64_t>(position) * barStep(signalStep);
    return static_cast<int32_t>(std::clamp<int64_t>(v, 1, std::numeric_limits<int32_t>::max()));
}

RecordExtent recordExtent(const MeasurementState &s)
{
    return RecordExtent{s.SignalDataN, barStep(s.SignalStep), s.RecordSerial};
}

TimeWindow windowAtOpen(const MeasurementState &s)
{
    TimeWindow t;
    t.begin = s.SignalBegin;
    t.end = s.SignalEnd;
    t.bars = windowBarsAtOpen(s.SignalEnd, s.SignalStep);
    t.record = recordExtent(s);
    return t;
}

std::optional<TimeWindow> windowForRecord(const RecordExtent &takenFrom, const MeasurementState &s)
{
    if (takenFrom == recordExtent(s))
        return std::nullopt;
    return windowAtOpen(s);
}

// ---- Layout ----

Layout orbitLayout(const LayoutInput &in)
{
    Layout l;
    l.DrawWidth = std::max(0, in.innerWidth - in.scrollVWidth - in.sliderWidth);
    l.DrawHeight = std::max(0, in.innerHeight - in.scrollHHeight - in.barHeight);
    if (in.statusVisible)
        l.DrawHeight = std::max(0, l.DrawHeight - in.statusHeight);
    l.OriginX = roundToInt(l.DrawWidth / 2.0);
    l.OriginY = roundToInt(l.DrawHeight / 2.0);
    l.picture = QRect(0, 0, l.DrawWidth, l.DrawHeight);
    l.scrollH = QRect(0, l.DrawHeight, l.DrawWidth, in.scrollHHeight);
    const int barTop = l.DrawHeight + in.scrollHHeight;
    l.barL = QRect(0, barTop, l.OriginX, in.barHeight);
    l.barR = QRect(l.OriginX, barTop, l.OriginX, in.barHeight);
    l.progress = QRect(0, barTop, l.DrawWidth, in.barHeight);
    l.scrollV = QRect(l.DrawWidth, 0, in.scrollVWidth, l.DrawHeight);
    l.slider = QRect(l.DrawWidth + in.scrollVWidth, 0, in.sliderWidth, l.DrawHeight);
    if (in.statusVisible)
        l.status = QRect(0, std::max(in.innerHeight - in.statusHeight, barTop + in.barHeight),
                         std::max(in.innerWidth, 0), in.statusHeight);
    return l;
}

// ---- Scale ----

int32_t orbitAmplitude(float ks, int32_t signalPeak, float ku, bool accountOffset, int32_t range)
{
    if (ku == 0.0f || !std::isfinite(ku))
        return 0;
    // In codes of the channel's range: the calibration level was read at ±10 V.
    const double value =
        accountOffset ? std::fabs(static_cast<double>(ks) * inputRangeGain(range) + signalPeak) : signalPeak;
    return roundToInt(value * milliVoltsPerCode(range) / ku);
}

double referenceCode(const MeasurementState &s, int32_t ch)
{
    if (!validChannel(ch))
        return 0;
    if (s.AccountOffset)
        return roundToInt(calibrationCode(s, ch));
    return s.StatusFilterConst ? s.ChannelZeroCode(ch) : 0;
}

namespace {

struct CodeRange {
    int lo = std::numeric_limits<int>::max();
    int hi = std::numeric_limits<int>::min();
};

// The smallest and largest code of two channels over the rows first..last of the record, in one walk
// over the rows (a row's channels share its cache line, so the second channel costs no more reads).
std::pair<CodeRange, CodeRange> codeRanges(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first, int32_t last)
{
    CodeRange a, b;
    first = std::max<int32_t>(first, 1);
    last = std::min(last, rowsHeld(s));
    if (last < first)
        return {a, b};
    constexpr std::size_t stride = decltype(s.SignalData)::rows;
    const int16_t *row = &s.SignalData(1, first);
    const std::size_t ia = static_cast<std::size_t>(chA - 1), ib = static_cast<std::size_t>(chB - 1);
    for (int32_t i = first; i <= last; ++i, row += stride) {
        a.lo = std::min<int>(a.lo, row[ia]);
        a.hi = std::max<int>(a.hi, row[ia]);
        b.lo = std::min<int>(b.lo, row[ib]);
        b.hi = std::max<int>(b.hi, row[ib]);
    }
    return {a, b};
}

// How far the drawn path of a channel reaches from its reference, in the scale's units: the farthest
// of its codes (`farthest` codes from the reference; none when no row was walked) and the begin
// point when shown.
int32_t extentOf(const MeasurementState &s, int32_t ch, std::optional<double> farthest, bool beginPoint)
{
    if (!validChannel(ch))
        return 0;
    const double ku = s.Ku(ch);
    if (ku == 0.0 || !std::isfinite(ku))
        return 0;
    const double ref = referenceCode(s, ch);
    double widest = beginPoint ? std::fabs(calibrationCode(s, ch) - ref) : 0.0;
    if (farthest)
        widest = std::max(widest, *farthest);
    const double v = widest * milliVoltsPerCode(s, ch) / std::fabs(ku);
    return v < 2147483647.0 ? roundToInt(v) : std::numeric_limits<int32_t>::max();
}

// The farthest of a channel's extreme codes from its reference.
std::optional<double> farthestOf(const MeasurementState &s, int32_t ch, const CodeRange &codes)
{
    if (codes.lo > codes.hi)
        return std::nullopt;
    const double ref = referenceCode(s, ch);
    return std::max(std::fabs(codes.lo - ref), std::fabs(codes.hi - ref));
}

} // namespace

int32_t drawnExtent(const MeasurementState &s, int32_t ch, int32_t first, int32_t last, bool beginPoint)
{
    if (!validChannel(ch))
        return 0;
    return extentOf(s, ch, farthestOf(s, ch, codeRanges(s, ch, ch, first, last).first), beginPoint);
}

std::pair<int32_t, int32_t> drawnExtents(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first, int32_t last,
                                         bool beginPoint)
{
    if (!validChannel(chA) || !validChannel(chB))
        return {drawnExtent(s, chA, first, last, beginPoint), drawnExtent(s, chB, first, last, beginPoint)};
    first = std::max<int32_t>(first, 1);
    last = std::min(last, rowsHeld(s));
    const double refA = referenceCode(s, chA), refB = referenceCode(s, chB);
    constexpr double refBound = 1 << 30;
    const auto &kernel = orbitViewHost().farthestCodes;
    if (kernel && first <= last && std::fabs(refA) <= refBound && std::fabs(refB) <= refBound) {
        // The library's kernel walks a long window in stripes over the cores.
        const auto [a, b] = kernel(s, chA, chB, first, last, static_cast<int32_t>(refA), static_cast<int32_t>(refB));
        return {extentOf(s, chA, a, beginPoint), extentOf(s, chB, b, beginPoint)};
    }
    const auto [a, b] = codeRanges(s, chA, chB, first, last);
    return {extentOf(s, chA, farthestOf(s, chA, a), beginPoint), extentOf(s, chB, farthestOf(s, chB, b), beginPoint)};
}

int32_t largestStep(const std::vector<int32_t> &steps, int32_t stepsMax)
{
    const int32_t n = std::min<int32_t>(stepsMax, static_cast<int32_t>(steps.size()) - 1);
    return n >= 0 ? steps[static_cast<std::size_t>(n)] : 5000000;
}

int32_t orbitAutoScale(int32_t a1, int32_t a2, const std::vector<int32_t> &steps, int32_t stepsMax, int32_t current)
{
    const int32_t n = std::min<int32_t>(stepsMax, static_cast<int32_t>(steps.size()) - 1);
    for (int32_t i = 0; i <= n; ++i) {
        if (steps[static_cast<std::size_t>(i)] > a1 && steps[static_cast<std::size_t>(i)] > a2)
            return steps[static_cast<std::size_t>(i)];
    }
    return current > 0 ? current : largestStep(steps, stepsMax);
}

QString scaleText(int32_t scale)
{
    SelectUnitScale(scale);
    const int32_t divisor = modValue.UnitDivisor > 0 ? modValue.UnitDivisor : 1;
    return numberText(static_cast<double>(scale) / divisor) + QLatin1Char(' ') + modValue.UnitName;
}

SliderChoice sliderChoice(int position)
{
    const MeasurementState &s = modValue;
    SliderChoice c;
    if (position < 0 || position > s.ScaleStepsMax || position >= static_cast<int>(s.ScaleSteps.size())) {
        c.scale = -1;
        c.text = u("Авто");
        return c;
    }
    c.scale = s.ScaleSteps[static_cast<std::size_t>(position)];
    c.text = scaleText(c.scale);
    return c;
}

// ---- Channel pair and axes ----

int32_t lastChannel(int32_t channelDifferential) { return channelDifferential == 1 ? 16 : 32; }

bool pairUsable(const MeasurementState &s, int32_t ch)
{
    if (ch < 1 || ch >= 32 || ch == lastChannel(s.ChannelDifferential))
        return false;
    return s.ChannelType(ch) == s.ChannelType(ch + 1);
}

Axes orbitAxes(const QString &d1, const QString &d2, int32_t ch, int32_t prevAxisX, int32_t prevAxisY)
{
    static const QString up = u("ВБ"), down = u("НБ"), left = u("ЛБ"), right = u("ПБ");
    Axes a;
    a.axisX = prevAxisX;
    a.axisY = prevAxisY;
    const bool d1Vertical = d1 == up || d1 == down;
    const bool d1Horizontal = d1 == left || d1 == right;
    if (d1Vertical) {
        // The current channel on the vertical axis, the next one on the horizontal.
        a.axisX = ch + 1;
        a.axisY = ch;
        a.sY = d1 == up ? -1 : +1;
        if (d2 == left)
            a.sX = +1;
        else if (d2 == right)
            a.sX = -1;
    } else if (d1Horizontal) {
        a.axisX = ch;
        a.axisY = ch + 1;
        a.sX = d1 == left ? +1 : -1;
        if (d2 == up)
            a.sY = -1;
        else if (d2 == down)
            a.sY = +1;
    }
    a.perpendicular = a.sX != 0 && a.sY != 0;
    return a;
}

// ---- Grid ----

Grid orbitGrid(int W, int H, int originX, int originY, int32_t orbitScale, int sX, int sY, int32_t unitDivisor,
               const TextMetrics &tm)
{
    Grid g;
    const double divisor = unitDivisor > 0 ? unitDivisor : 1;
    const int m = std::min(W, H);
    const double s = m / 10.0;
    if (!(s > 0))
        return g;
    const double fifth = orbitScale / 5.0;
    const int64_t q = roundToInt(fifth);
    const int hs = tm.height;
    auto label = [&](int sense, int64_t v) { return numberText(static_cast<double>(sense * v) / divisor); };

    // Each label stands beside its line on the side away from the origin, as the direction codes
    // stand beside the axes: the rows' above their lines above the origin and under them below it,
    // the columns' left of their lines left of the origin and right of them right of it. The cells
    // next to the axes are the codes', and the labels of the lines at the same distance either side
    // of the origin stand alike. The rows' labels keep the frame's column and a pixel of air free
    // at the left, as "ПБ" does, and two at the right, as "ЛБ" does. A row's label that the
    // picture's edge would cut by a pixel moves that pixel toward its line, its box's edge row on
    // the line's row (the text's ink stands clear of both): the outermost rows either side of the
    // origin keep their labels alike although the origin lies half a pixel off the middle.
    int64_t v = q;
    int line = 1;
    for (double d = s; d <= H + std::abs(static_cast<double>(originY)); d += s, ++line) {
        const int above = pixel(originY - d);
        if (above > 0 && above <= H) {
            g.rows.push_back(above);
            if (sY != 0 && above >= hs - 1) {
                const QString L = label(-sY, v);
                const int y = std::max(above - hs, 0);
                g.labels.push_back({L, 1, y, line, false});
                g.labels.push_back({L, W - tm.width(L) - 2, y, line, false});
            }
        }
        const int below = pixel(originY + d);
        if (below > 0 && below <= H) {
            g.rows.push_back(below);
            if (sY != 0 && below <= H - hs) {
                const QString L = label(sY, v);
                const int y = std::min(below + 1, H - hs);
                g.labels.push_back({L, 1, y, line, false});
                g.labels.push_back({L, W - tm.width(L) - 2, y, line, false});
            }
        }
        v = static_cast<int64_t>(std::nearbyint(fifth + static_cast<double>(v)));
    }

    v = q;
    line = 1;
    for (double d = s; d <= W + std::abs(static_cast<double>(originX)); d += s, ++line) {
        const int leftX = pixel(originX - d);
        if (leftX > 0 && leftX <= W) {
            g.columns.push_back(leftX);
            const QString L = label(-sX, v);
            const int x = leftX - 1 - tm.width(L);
            if (sX != 0 && x > 0) {
                g.labels.push_back({L, x, 0, line, true});
                g.labels.push_back({L, x, H - tm.height, line, true});
            }
        }
        const int rightX = pixel(originX + d);
        if (rightX > 0 && rightX <= W) {
            g.columns.push_back(rightX);
            const QString L = label(sX, v);
            const int x = rightX + 2;
            if (sX != 0 && x + tm.width(L) < W) {
                g.labels.push_back({L, x, 0, line, true});
                g.labels.push_back({L, x, H - tm.height, line, true});
            }
        }
        v = static_cast<int64_t>(std::nearbyint(fifth + static_cast<double>(v)));
    }
    return g;
}

std::vector<GridText> labelsApart(const std::vector<GridText> &labels, int W, int H,
                                  const std::vector<DirectionCode> &codes, const TextMetrics &tm)
{
    const auto box = [&tm](const QString &text, int x, int y) {
        return axislabels::textBox(QPoint(x, y), text, tm.width, tm.height);
    };
    axislabels::Room room = axislabels::roomFor(QRect(0, 0, W, H), tm.width);
    for (const DirectionCode &c : codes)
        room.texts.push_back(box(c.text, c.x, c.y));
    // Every k-th line keeps its labels, rows and columns each with their own k, found on one copy
    // of each line's labels (the left one of a row, the top one of a column) with the codes beside
    // it ("ПБ" at the left edge, "ВБ" at the top), which stand whatever k is: the first labels out
    // from the origin stand clear of the codes on both sides alike.
    int step[2] = {1, 1};
    for (const bool column : {false, true}) {
        std::vector<QRect> boxes;
        std::vector<int> lines;
        const QString beside = column ? u("ВБ") : u("ПБ");
        for (const DirectionCode &c : codes)
            if (c.text == beside && room.area.intersects(box(c.text, c.x, c.y))) {
                boxes.push_back(box(c.text, c.x, c.y));
                lines.push_back(0);
            }
        for (std::size_t i = 0; i < labels.size(); i += 2)
            if (labels[i].column == column) {
                boxes.push_back(box(labels[i].text, labels[i].x, labels[i].y));
                lines.push_back(labels[i].line);
            }
        step[column] = axislabels::evenStep(boxes, lines, room.gap);
    }
    // The grid writes each line's labels in pairs (left and right of a row, top and bottom of a
    // column): the two scales show the same lines. The lines at the same distance either side of
    // the origin keep or lose their labels together too, so that the scales read alike both ways
    // (a "1600" at the top without its "-1600" at the bottom).
    std::vector<GridText> chosen;
    std::vector<QRect> boxes;
    std::vector<int> groups;
    for (const GridText &l : labels) {
        if (l.line % step[l.column] != 0)
            continue;
        chosen.push_back(l);
        boxes.push_back(box(l.text, l.x, l.y));
        groups.push_back(2 * std::max(l.line, 0) + (l.column ? 1 : 0));
    }
    const std::vector<bool> keep = axislabels::apart(boxes, room, groups);
    std::vector<GridText> out;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (keep[i])
            out.push_back(chosen[i]);
    return out;
}

// ---- Ellipse ----

std::vector<QPoint> orbitEllipse(int originX, int originY, double ax, double px, double ay, double py, int sX, int sY,
                                 double unitsPerPixel)
{
    std::vector<QPoint> points;
    points.reserve(1003);
    const double phaseX = (px + 90) * kPi / 180;
    const double phaseY = (py + 90) * kPi / 180;
    auto at = [&](double t) {
        return QPoint(pixel(originX + ax * std::cos(phaseX + t) * sX / unitsPerPixel / 2),
                      pixel(originY + ay * std::cos(phaseY + t) * sY / unitsPerPixel / 2));
    };
    const double delta = kTwoPi / 1000;
    points.push_back(at(0));
    for (double t = delta; t <= kTwoPi + delta; t += delta)
        points.push_back(at(t));
    return points;
}

// ---- Samples to pixels ----

int pixel(double v)
{
    return rounding::clampedPixel(v, 16777216.0);
}

Mapping orbitMapping(const MeasurementState &s, int32_t axisX, int32_t axisY, int sX, int sY, double unitsPerPixel,
                     int originX, int originY)
{
    Mapping m;
    if (!validChannel(axisX) || !validChannel(axisY))
        return m;
    m.axisX = axisX;
    m.axisY = axisY;
    m.kX = sX * milliVoltsPerCode(s, axisX) / s.Ku(axisX) / unitsPerPixel;
    m.kY = sY * milliVoltsPerCode(s, axisY) / s.Ku(axisY) / unitsPerPixel;
    m.refX = referenceCode(s, axisX);
    m.refY = referenceCode(s, axisY);
    m.originX = originX;
    m.originY = originY;
    m.valid = std::isfinite(m.kX) && std::isfinite(m.kY);
    return m;
}

QPoint samplePoint(const MeasurementState &s, const Mapping &m, int32_t sample)
{
    return mapCodes(m, s.SignalData(m.axisX, sample), s.SignalData(m.axisY, sample));
}

// ---- The drawing's plan ----

namespace {

// The message of a plan in its lines; the direction codes and grid labels that would stand on one
// of them are left out (the message says why there is no orbit, which matters more).
void placeMessage(Plan &p, const TextMetrics &tm)
{
    p.messageLines = messageLines(p.W, p.H, p.message, tm);
    const int gap = axislabels::characterGap(tm.width);
    auto onMessage = [&](const QString &text, int x, int y) {
        const QRect box = axislabels::textBox(QPoint(x, y), text, tm.width, tm.height);
        return std::any_of(p.messageLines.begin(), p.messageLines.end(), [&](const GridText &l) {
            return axislabels::tooClose(box, axislabels::textBox(QPoint(l.x, l.y), l.text, tm.width, tm.height), gap)
                   || box.intersects(axislabels::textBox(QPoint(l.x, l.y - 1), l.text, tm.width, tm.height + 2));
        });
    };
    std::erase_if(p.codes, [&](const DirectionCode &c) { return onMessage(c.text, c.x, c.y); });
    // A grid line's two labels go together, so that both scales keep showing the same lines.
    std::vector<std::pair<int, bool>> covered;
    for (const GridText &l : p.grid.labels)
        if (onMessage(l.text, l.x, l.y))
            covered.emplace_back(l.line, l.column);
    std::erase_if(p.grid.labels, [&](const GridText &l) {
        return std::find(covered.begin(), covered.end(), std::pair(l.line, l.column)) != covered.end();
    });
}

} // namespace

std::vector<GridText> messageLines(int W, int H, const QString &text, const TextMetrics &tm)
{
    const int gap = axislabels::characterGap(tm.width);
    const std::vector<QString> lines =
        axislabels::wrappedLines(text, W - 2 * gap, std::max(0, H / std::max(1, tm.height)), tm.width);
    const int n = static_cast<int>(lines.size());
    const int top = std::max(0, roundToInt((H - n * tm.height) / 3.0));
    std::vector<GridText> out;
    for (int i = 0; i < n; ++i)
        out.push_back({lines[static_cast<std::size_t>(i)], roundToInt((W - tm.width(lines[static_cast<std::size_t>(i)])) / 2.0),
                       top + i * tm.height});
    return out;
}

std::vector<DirectionCode> directionCodes(int W, int H, int originX, int originY, const TextMetrics &tm)
{
    const QString right = u("ЛБ");
    return {{u("ВБ"), originX + 2, 0},
            {u("ПБ"), 1, originY - tm.height},
            {right, W - tm.width(right) - 2, originY - tm.height},
            {u("НБ"), originX + 2, H - tm.height - 5}};
}

Plan planTraectoria(OrbitWindowState &w, MeasurementState &s, const OrbitOptions &o, const TextMetrics &tm)
{
    Plan p;
    const int W = w.DrawWidth, H = w.DrawHeight;
    if (W < 50 || H < 50)
        return p;
    // A full drawing wipes the cursor cross.
    w.CrossX = w.CrossY = -1;
    w.GridShown = w.AxesShown = w.OrbitShown = false;
    p.W = W;
    p.H = H;
    p.originX = w.OriginX;
    p.originY = w.OriginY;
    p.caption = u("Траектория движения вала");
    p.codes = directionCodes(W, H, w.OriginX, w.OriginY, tm);

    const int32_t ch = s.FirstChannelActive;
    p.channel = ch;
    if (!pairUsable(s, ch)) {
        p.outcome = Outcome::PairUnusable;
        p.controlsEnabled = false;
        p.message = u("Построение траектории невозможно");
        placeMessage(p, tm);
        return p;
    }

    const QString d1 = s.Direct(ch), d2 = s.Direct(ch + 1);
    p.caption = u("Траектория движения вала (") + d1 + QLatin1Char('-') + d2 + QLatin1Char(')');

    if (w.SliderPosition == -1 && !w.ScaleChanging) {
        int32_t a1 = orbitAmplitude(s.KS(ch), s.SignalPeak(ch), s.Ku(ch), s.AccountOffset, s.ChannelVolume(ch));
        int32_t a2 =
            orbitAmplitude(s.KS(ch + 1), s.SignalPeak(ch + 1), s.Ku(ch + 1), s.AccountOffset, s.ChannelVolume(ch + 1));
        if (!o.firstGarmonic) {
            // The raw path lies where its codes put it, a static offset included: the scale also
            // covers the farthest sample of the orbit's window (and the begin point when shown).
            const auto [e1, e2] = drawnExtents(s, ch, ch + 1, w.TraectoriaBegin, w.TraectoriaEnd, o.beginPoint);
            a1 = std::max(a1, e1);
            a2 = std::max(a2, e2);
        }
        w.OrbitScale = orbitAutoScale(a1, a2, s.ScaleSteps, s.ScaleStepsMax, w.OrbitScale);
    }
    if (w.OrbitScale <= 0) // a stored scale that is no scale at all
        w.OrbitScale = largestStep(s.ScaleSteps, s.ScaleStepsMax);

    SelectUnitScale(w.OrbitScale);
    w.GridShown = true;

    const Axes axes = orbitAxes(d1, d2, ch, w.ChannelAxisX, w.ChannelAxisY);
    w.ChannelAxisX = axes.axisX;
    w.ChannelAxisY = axes.axisY;

    const int m = std::min(W, H);
    w.UnitsPerPixel = 2.0 * w.OrbitScale / m;

    p.grid = orbitGrid(W, H, w.OriginX, w.OriginY, w.OrbitScale, axes.sX, axes.sY, s.UnitDivisor, tm);
    p.grid.labels = labelsApart(p.grid.labels, W, H, p.codes, tm);

    if (!axes.perpendicular) {
        p.outcome = Outcome::NotPerpendicular;
        p.message = u("Траекторию невозможно построить по направлениям: ") + d1 + QLatin1Char('-') + d2;
        placeMessage(p, tm);
        return p;
    }

    w.AxesShown = true;
    if (o.firstGarmonic) {
        p.outcome = Outcome::Ellipse;
        w.OrbitShown = true;
        w.OrbitCentreX = w.OriginX;
        w.OrbitCentreY = w.OriginY;
        auto &recount = orbitViewHost().RecountChannelProbe;
        if (recount)
            recount(axes.axisX);
        const double ax = s.ProbeAmpl(0), px = s.ProbePhase(0);
        if (recount)
            recount(axes.axisY);
        const double ay = s.ProbeAmpl(0), py = s.ProbePhase(0);
        if (recount && axes.axisY != ch)
            recount(ch);
        p.ellipse = orbitEllipse(w.OriginX, w.OriginY, ax, px, ay, py, axes.sX, axes.sY, w.UnitsPerPixel);
        return p;
    }

    p.outcome = Outcome::Raw;
    const int32_t step = barStep(s.SignalStep);
    if (w.ProgressShown && w.TraectoriaBegin < w.TraectoriaEnd) {
        p.progressRange = true;
        p.progressMaximum = roundToInt(static_cast<float>(w.TraectoriaEnd) / static_cast<float>(step));
        p.progressMinimum = roundToInt(static_cast<float>(w.TraectoriaBegin) / static_cast<float>(step));
    }
    p.mapping = orbitMapping(s, axes.axisX, axes.axisY, axes.sX, axes.sY, w.UnitsPerPixel, w.OriginX, w.OriginY);
    if (!p.mapping.valid) {
        // A probe without sensitivity: no path and nothing to point at.
        w.OrbitCentreX = w.OriginX;
        w.OrbitCentreY = w.OriginY;
        return p;
    }
    const Mapping &mp = p.mapping;
    const QPoint centre = mapCodes(mp, s.SignalMean(axes.axisX), s.SignalMean(axes.axisY));
    w.OrbitCentreX = centre.x();
    w.OrbitCentreY = centre.y();
    p.centre = centre;
    p.beginPoint = mapCodes(mp, calibrationCode(s, axes.axisX), calibrationCode(s, axes.axisY));
    p.showCentre = o.centerRotor;
    p.showBeginPoint = o.beginPoint;

    // Only samples that the record holds: a continuous record still filling its page holds its
    // first rows only (the rest, zeros, would join the path to the origin).
    p.first = std::max<int32_t>(1, w.TraectoriaBegin);
    p.last = std::min(w.TraectoriaEnd, rowsHeld(s));
    if (p.last < p.first) {
        // No row of the window holds samples: no path, and no centre of one to mark or point at.
        p.first = 0;
        p.last = -1;
        p.showCentre = false;
        w.OrbitCentreX = w.OriginX;
        w.OrbitCentreY = w.OriginY;
        return p;
    }
    w.OrbitShown = true;
    p.showMarks = s.TraectoriaOtmetchick;
    if (p.showMarks && p.last >= p.first) {
        const int32_t count = std::clamp<int32_t>(s.MarkCount, 0, 10001);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t mark = s.Marks(i);
            if (mark >= p.first && mark <= p.last)
                p.marks.push_back(mark);
        }
    }
    return p;
}

// ---- Arrow toward a centre outside the picture ----

std::optional<Dart> directionDart(int W, int H, int centreX, int centreY, const TextMetrics &tm)
{
    if (centreX >= 0 && centreX <= W && centreY >= 0 && centreY <= H)
        return std::nullopt;
    const double cx = W / 2.0, cy = H / 2.0;
    double radius = 0, bearing = 0;
    PolarFromXY(cx - centreX, cy - centreY, radius, bearing);
    Dart d;
    d.angle = roundToInt(bearing);
    auto S = [&](int k) { return std::sin((d.angle + k) * kPi / 180); };
    auto K = [&](int k) { return std::cos((d.angle + k) * kPi / 180); };
    auto step = [&](QPoint from, double length, int k) {
        return QPoint(pixel(from.x() + length * S(k)), pixel(from.y() + length * K(k)));
    };
    d.A = QPoint(pixel(cx - 30 * S(-180)), pixel(cy - 30 * K(-180)));
    d.P1 = step(d.A, 10, -90);
    d.P2 = step(d.P1, 40, -180);
    d.P3 = step(d.P2, 10, -90);
    d.T = step(d.A, 60, -180);
    d.Q1 = step(d.A, 10, -270);
    d.Q2 = step(d.Q1, 40, -180);
    d.Q3 = step(d.Q2, 10, -270);
    const QString label = QString::fromUtf8(kDartLabel);
    d.label = QPoint(roundToInt(W / 2.0 - tm.width(label) / 2.0), roundToInt(H / 2.0 - tm.height / 2.0));
    return d;
}

// ---- Mouse ----

QString cursorValue(int origin, int pos, double unitsPerPixel) { return floorText((origin - pos) * unitsPerPixel); }

PanBar panBar(double delta, int value, int minimum, int maximum)
{
    PanBar b;
    b.value = static_cast<int>(std::clamp(std::nearbyint(delta + value), -32768.0, 32767.0));
    b.minimum = std::min(minimum, b.value);
    b.maximum = std::max(maximum, b.value);
    return b;
}

// ---- Status bar ----

StatusTexts statusTexts(const OrbitWindowState &w, const MeasurementState &s, bool cursorMode)
{
    StatusTexts t;
    const double divisor = s.UnitDivisor > 0 ? s.UnitDivisor : 1;
    if (w.GridShown)
        t.dimension =
            u("D: ") + numberText(w.OrbitScale / divisor) + QLatin1Char(' ') + s.UnitName + QLatin1Char(' ');
    else
        t.dimension = u("D: - ");
    // The window as far as its rows hold samples, as the oscillogram's.
    const int32_t last = std::min(w.TraectoriaEnd, rowsHeld(s));
    if (last < std::max<int32_t>(w.TraectoriaBegin, 1))
        t.window = u("W: - ");
    else
        t.window = u("W: ") + FormatSampleTime(w.TraectoriaBegin) + u(" - ") + FormatSampleTime(last) + QLatin1Char(' ');
    if (!cursorMode)
        t.cursor = u("C0 ");
    else if (w.GridShown)
        t.cursor = u("C1 = X: ") + w.CursorValueX + u("мкм Y: ") + w.CursorValueY + u("мкм ");
    else
        t.cursor = u("C1 = X: - Y: - ");
    auto level = [&](int32_t ch) {
        if (!validChannel(ch))
            return QString();
        // The calibration level was read at ±10 V, whatever the channel's range now.
        return floorText(s.KS(ch) * kMilliVoltsPerCodeWidest / s.Ku(ch));
    };
    const QString x = level(w.ChannelAxisX), y = level(w.ChannelAxisY);
    if (w.AxesShown && !x.isEmpty() && !y.isEmpty())
        t.beginPoint = u("BP = X: ") + x + u("мкм Y: ") + y + u("мкм ");
    else
        t.beginPoint = u("BP = X: - Y: - ");
    return t;
}

} // namespace orbit
