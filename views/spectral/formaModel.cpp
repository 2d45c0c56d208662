#include "views/spectral/formaModel.h"

#include "core/axisLabels.h"
#include "core/formaReport.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/rounding.h"

#include <algorithm>
#include <cmath>

namespace forma {

namespace {

constexpr double kPixelLimit = 1048576.0; // 2^20

QString u(const char *t) { return QString::fromUtf8(t); }

int whole(double v) { return static_cast<int>(std::nearbyint(v)); }

// The ring labels stand right of the vertical line through the centre (pole 1's axis, often a
// spoke three pixels wide), with a pixel of air.
constexpr int kRingLabelShift = 3;

// The box lies in the ring between the radii inner and outer round the centre: its four outer
// corners within the outer circle, its nearest point beyond the inner one.
bool insideRing(QRect box, QPoint centre, double inner, double outer)
{
    if (box.isEmpty())
        return false;
    for (const QPoint corner : {box.topLeft(), box.topRight() + QPoint(1, 0), box.bottomLeft() + QPoint(0, 1),
                                box.bottomRight() + QPoint(1, 1)})
        if (std::hypot(corner.x() - centre.x(), corner.y() - centre.y()) > outer)
            return false;
    const int dx = std::max({box.left() - centre.x(), 0, centre.x() - box.right() - 1});
    const int dy = std::max({box.top() - centre.y(), 0, centre.y() - box.bottom() - 1});
    return std::hypot(dx, dy) > inner;
}

} // namespace

int shapeCount(const MeasurementState &s)
{
    return formaRotorShapeCurrent(s) ? std::clamp<int32_t>(s.FormaRotorCount, 0, kMaxShape) : 0;
}

int poleCount(const MeasurementState &s) { return std::clamp<int32_t>(s.Polus, 0, kMaxPole); }

int shapeIndex(int index) { return std::clamp(index, 0, kMaxShape); }

double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

int pixel(double v)
{
    return rounding::clampedPixel(v, kPixelLimit);
}

QRect textBox(const Text &text, const TextMetrics &tm)
{
    return axislabels::textBox(text.at, text.text, tm.width, tm.height);
}

std::vector<QRect> clearCrowded(const std::vector<Text *> &texts, const axislabels::Room &room, const TextMetrics &tm,
                                const std::vector<int> &together)
{
    std::vector<QRect> boxes;
    boxes.reserve(texts.size());
    for (const Text *t : texts)
        boxes.push_back(t->text.isEmpty() ? QRect() : textBox(*t, tm));
    const std::vector<bool> keep = axislabels::apart(boxes, room, together);
    std::vector<QRect> kept;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (keep[i])
            kept.push_back(boxes[i]);
        else
            texts[i]->text.clear();
    }
    return kept;
}

void keepEveryKth(std::vector<Text> &texts, const TextMetrics &tm)
{
    std::vector<QRect> boxes;
    std::vector<int> fromFirst;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        boxes.push_back(textBox(texts[i], tm));
        fromFirst.push_back(static_cast<int>(i));
    }
    boxes = axislabels::evenlySpaced(std::move(boxes), fromFirst, axislabels::characterGap(tm.width));
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (boxes[i].isEmpty())
            texts[i].text.clear();
}

// ---- The frame ----

std::optional<Notice> missingShapeNotice(const MeasurementState &s, int W, int H, const TextMetrics &tm)
{
    if (formaRotorShapeCurrent(s))
        return std::nullopt;
    Notice notice;
    notice.text = formaRotorMissingText(s);
    const int height = std::max(1, tm.height);
    const std::vector<QString> lines = axislabels::wrappedLines(
        notice.text, W - 2 * axislabels::characterGap(tm.width), std::max(0, H / height), tm.width);
    const int top = std::max(0, whole((H - static_cast<int>(lines.size()) * height) / 2.0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Text t;
        t.text = lines[i];
        t.at = QPoint(std::max(0, whole((W - tm.width(t.text)) / 2.0)), top + static_cast<int>(i) * height);
        t.color = s.ColorGrid;
        notice.lines.push_back(t);
    }
    return notice;
}

StatusTexts statusTexts(const MeasurementState &s, int index)
{
    // A record without a shape: no value of another record's.
    if (!formaRotorShapeCurrent(s))
        return {u("Нет формы"), QString(), QString()};
    const int k = shapeIndex(index);
    StatusTexts t;
    t.form = k == 0 ? u("Средняя форма") : u("Форма №") + QString::number(k);
    t.distortion = formatStandard(s.FormaDistortion(k)) + QLatin1Char('%');
    t.speed = formatStandard(s.FormaRotorRpm(k)) + u(" об/мин");
    return t;
}

FrameLayout frameLayout(const FrameInput &in)
{
    const int pw = std::max(in.clientWidth - in.vScrollWidth, 0);
    const int ph = std::max(in.clientHeight - in.hScrollHeight - in.statusHeight, 0);
    FrameLayout L;
    L.picture = QRect(0, 0, pw, ph);
    L.vScroll = QRect(pw, 0, in.vScrollWidth, ph);
    L.hScroll = QRect(0, ph, pw, in.hScrollHeight);
    L.status = QRect(0, std::max(in.clientHeight - in.statusHeight, ph + in.hScrollHeight), std::max(0, in.clientWidth),
                     in.statusHeight);
    return L;
}

// ---- The polar plot ----

double polarRadius(double p, int R5, double R, int V)
{
    const double v = std::max(1, V);
    const double clamped = std::clamp(static_cast<double>(static_cast<float>(finiteOr0(p))), -5 * v, v);
    return R5 + clamped * R / v;
}

double polarRadiusMax(int W, int H, int poles, const TextMetrics &tm)
{
    const int m = whole(tm.width(QStringLiteral("123")));
    const int cx = whole(W / 2.0), cy = whole(H / 2.0);
    const int c = W > H ? cy : cx;
    const double r = c - m;
    // A margin wider than half the picture leaves no plot.
    if (poles <= 0 || r < 0)
        return r;
    // The pole numbers stand round the outer ring at Rmax + d from the centre, shifted left by a
    // digit's width and up by half a line; the largest, the widest, sets the room at the right.
    // Each stays inside the frame with a pixel of air wherever its axis points.
    const int d = whole(tm.width(QStringLiteral("00")));
    const int w0 = tm.width(QStringLiteral("0"));
    const double h0 = tm.height;
    const int widest = tm.width(QString::number(poles));
    const double fit = std::min({static_cast<double>(cx - 1 - d - w0), static_cast<double>(W - 1 - cx - d + w0 - widest),
                                 std::floor(cy - 1 - d - h0 / 2), std::floor(H - 1 - cy - d - h0 / 2)});
    // Not below a text line's height while the picture holds it, where the pole numbers that
    // stand outside the frame then give way.
    return std::max(std::min(r, fit), std::min(h0, static_cast<double>(c - 2)));
}

PolarPlan planFormaRotor(const MeasurementState &s, int W, int H, int N, int V, const PolarOptions &o,
                         const Spokes &sp, const TextMetrics &tm)
{
    PolarPlan plan;
    plan.W = W;
    plan.H = H;
    if (W < 50 || H < 50)
        return plan;
    plan.draw = true;
    plan.erase = true;
    if (const auto notice = missingShapeNotice(s, W, H, tm)) {
        plan.notice = *notice;
        return plan;
    }
    N = shapeIndex(N);
    V = std::clamp(V, 1, 20);
    const int32_t grid = s.ColorGrid;

    const int poles = poleCount(s);
    const int d = whole(tm.width(QStringLiteral("00")));
    const int w0 = tm.width(QStringLiteral("0"));
    const int h0 = tm.height;
    const int cx = whole(W / 2.0), cy = whole(H / 2.0);
    const double Rmax = polarRadiusMax(W, H, poles, tm);
    const double R = Rmax / 6.0;
    const int R5 = whole(Rmax - R);
    plan.cx = cx;
    plan.cy = cy;
    plan.Rmax = Rmax;
    plan.R = R;
    plan.R5 = R5;
    if (R < 0)
        return plan;

    auto at = [&](double r, double theta) {
        return QPoint(pixel(cx + r * std::cos(theta)), pixel(cy + r * std::sin(theta)));
    };

    // Rings, outside in; the 0 ring two pixels wide.
    for (int i = 6; i >= 0; --i) {
        const int label = (i - 5) * V;
        plan.rings.push_back({QPoint(cx, cy), whole(i * R), grid, label == 0 ? 2 : 1});
        plan.ringLabels.push_back({QString::number(label), QPoint(cx + kRingLabelShift, pixel(cy - i * R)), grid});
    }

    auto theta = [poles](int i) { return (i - 1) * kTwoPi / poles - kPi / 2; };

    // Pole axes and numbers.
    for (int i = 1; i <= poles; ++i) {
        const double t = theta(i);
        plan.axes.push_back({QPoint(cx, cy), at(Rmax, t), grid, 1});
        plan.poleNumbers.push_back({QString::number(i),
                                    QPoint(pixel(cx + (Rmax + d) * std::cos(t) - w0),
                                           pixel(cy + (Rmax + d) * std::sin(t) - h0 / 2.0)),
                                    grid});
    }

    // Tolerance rings: the + rings only while they fall inside the outer ring, the - rings while
    // their radius is positive.
    if (o.tolerance) {
        auto ring = [&](double r, int32_t color) { plan.toleranceRings.push_back({QPoint(cx, cy), whole(r), color, 1}); };
        if (V >= 3)
            ring(R5 + 3 * R / V, kYellow);
        if (whole(R5 - 3 * R / V) > 0)
            ring(R5 - 3 * R / V, kYellow);
        if (V >= 8)
            ring(R5 + 8 * R / V, kRed);
        if (whole(R5 - 8 * R / V) > 0)
            ring(R5 - 8 * R / V, kRed);
    }

    // Spokes: spoke 1 on the axis of pole SpicaP, numbered clockwise ("правое") or counter-clockwise.
    if (sp.V != 0 && poles > 0) {
        const int n = std::clamp<int32_t>(sp.N, 0, 360);
        double alpha = (sp.P - 1) * 2 * kPi / poles - kPi / 2;
        const double step = (sp.D == 0 ? -1 : 1) * kTwoPi / std::max(1, n);
        for (int j = 1; j <= n; ++j) {
            plan.spokes.push_back({QPoint(cx, cy), at(Rmax, alpha), kWhite, 3});
            plan.spokeNumbers.push_back({QString::number(j),
                                         QPoint(pixel(cx + (Rmax - d) * std::cos(alpha) - w0),
                                                pixel(cy + (Rmax - d) * std::sin(alpha) - h0 / 2.0)),
                                         kBlack});
            alpha += step;
        }
    }

    // The outline.
    auto p = [&](int i) { return finiteOr0(s.FormaPolusPercent(N, i)); };
    auto colour = [&](double a, double b) { return o.monotone ? kCyan : ToleranceColor(a, b); };
    auto valueLabel = [&](int i, double x, double y) {
        if (!o.values)
            return;
        const QString text = formatStandard(s.FormaPolusPercent(N, i));
        plan.values.push_back({text, QPoint(pixel(x - tm.width(text) / 2.0), pixel(y - tm.height / 2.0)), grid});
    };
    if (poles > 0 && o.stepped) {
        const double half = kPi / poles;
        std::vector<QPoint> first(poles + 1), last(poles + 1);
        for (int i = 1; i <= poles; ++i) {
            const double r = polarRadius(p(i), R5, R, V);
            first[i] = at(r, theta(i) - half);
            last[i] = at(r, theta(i) + half);
        }
        for (int i = 1; i <= poles; ++i) {
            if (i > 1)
                plan.outline.push_back({last[i - 1], first[i], colour(p(i), p(i - 1)), 1});
            plan.outline.push_back({first[i], last[i], colour(p(i), 0), 1});
            const double mx = (first[i].x() + last[i].x()) / 2.0, my = (first[i].y() + last[i].y()) / 2.0;
            plan.polePoints.push_back(QPoint(pixel(mx), pixel(my)));
            valueLabel(i, mx, my);
        }
        plan.outline.push_back({last[poles], first[1], colour(p(poles), p(1)), 1});
    } else if (poles > 0) {
        std::vector<QPoint> P(poles + 1);
        for (int i = 1; i <= poles; ++i)
            P[i] = at(polarRadius(p(i), R5, R, V), theta(i));
        for (int i = 2; i <= poles; ++i)
            plan.outline.push_back({P[i - 1], P[i], colour(p(i), p(i - 1)), 1});
        plan.outline.push_back({P[poles], P[1], colour(p(poles), p(1)), 1});
        for (int i = 1; i <= poles; ++i) {
            plan.dots.push_back({P[i], 2, colour(p(i), 0), 1});
            plan.polePoints.push_back(P[i]);
            valueLabel(i, P[i].x(), P[i].y());
        }
    }

    // First-harmonic marker: L pixels from the centre, above it at phase 0, to its left at 90.
    const double A = static_cast<float>(finiteOr0(s.FormaGarmonicAmpl(N, 1)));
    const double L = A * R / V;
    const double phi = finiteOr0(s.FormaGarmonicPhase(N, 1)) * kPi / 180 + kPi;
    const QPoint mk(pixel(cx + L * std::sin(phi)), pixel(cy + L * std::cos(phi)));
    const int32_t mc = o.monotone ? kCyan : ToleranceColor(A, 0);
    plan.marker = mk;
    plan.markerLines = {{QPoint(mk.x() - 10, mk.y()), QPoint(mk.x() + 10, mk.y()), mc, 1},
                        {QPoint(mk.x(), mk.y() - 10), QPoint(mk.x(), mk.y() + 10), mc, 1}};
    plan.markerText = {formatStandard(A), QPoint(mk.x() + 10, mk.y()), mc};

    // Labels that can be read, inside the frame. The labels within the plot need its room: the
    // mark's value a plot wider than the cross's arm and the value side by side, the pole values
    // a plot four of them across, the ring labels the outer ring's square, the spoke numbers the
    // band between the nominal ring and the outer one, which only a deviation above the nominal
    // reaches (nearer the centre they would stand over the trace, not at their spokes' ends);
    // where the plot is smaller they give way rather than cover it. No label but a pole's own
    // value lies on the outline or its points: written on the picture's ground, it would hide
    // the trace there. A ring label the trace or a spoke meets at its place moves to its ring's
    // other places beside the vertical line through the centre, a spoke number along its spoke,
    // before it gives way. The order is their precedence: the mark's value, the pole values (the
    // first and every k-th after it, apart from one another), the nominal ring's "0", the spoke
    // numbers, the other rings outside in, the pole numbers in their order.
    {
        if (Rmax < 10 + tm.width(plan.markerText.text))
            plan.markerText.text.clear();
        const QRect square(QPoint(cx - pixel(Rmax), cy - pixel(Rmax)), QPoint(cx + pixel(Rmax), cy + pixel(Rmax)));
        axislabels::Room room = axislabels::roomFor(axislabels::insideFrame(W, H), tm.width);
        for (const Line &l : plan.outline)
            room.strokes.push_back({QLine(l.a, l.b), l.width});
        for (const Circle &c : plan.dots) {
            const int reach = c.radius + c.width / 2;
            room.drawn.push_back(QRect(c.centre - QPoint(reach, reach), c.centre + QPoint(reach, reach)));
        }
        std::vector<axislabels::Stroke> lines;
        for (const Line &l : plan.spokes)
            lines.push_back({QLine(l.a, l.b), l.width});
        for (const Line &l : plan.markerLines)
            lines.push_back({QLine(l.a, l.b), l.width});
        const auto keepOf = [&](std::vector<Text *> order, bool offLines) {
            axislabels::Room r = room;
            if (offLines)
                r.strokes.insert(r.strokes.end(), lines.begin(), lines.end());
            for (const QRect &box : clearCrowded(order, r, tm))
                room.texts.push_back(box);
        };
        keepOf({&plan.markerText}, false);
        {
            // The values sit on the outline by design: they keep apart from one another and from
            // the labels before them, not off the trace. A plot less than four of a value across
            // has no room for them: there they would cover the whole trace.
            for (Text &t : plan.values)
                if (Rmax < 2 * tm.width(t.text))
                    t.text.clear();
            keepEveryKth(plan.values, tm);
            axislabels::Room r = room;
            r.strokes.clear();
            r.drawn.clear();
            std::vector<Text *> values;
            for (Text &t : plan.values)
                values.push_back(&t);
            for (const QRect &box : clearCrowded(values, r, tm))
                room.texts.push_back(box);
        }
        // A ring label at the first of its places where it can stand: right of the vertical line
        // through the centre or left of it, above the centre or below it; on each side under its
        // ring's line (inside the ring) or over it, and where the trace or its points lie there,
        // up to three pixels farther from the line.
        const auto placeRing = [&](Text &t) {
            if (t.text.isEmpty())
                return;
            const int w = tm.width(t.text), h = tm.height;
            const int radius = std::max(cy - t.at.y(), 0);
            const int right = t.at.x(), left = cx - kRingLabelShift + 1 - w;
            axislabels::Room r = room;
            r.strokes.insert(r.strokes.end(), lines.begin(), lines.end());
            for (const bool below : {false, true})
                for (const int x : {right, left})
                    for (const bool over : {false, true})
                        for (int k = 0; k <= 3; ++k) {
                            // Inside the ring the box's top row on the line above the centre, its
                            // bottom row on it below; over the ring the box clear of the line.
                            const int y = !over ? (below ? cy + radius - h + 1 - k : cy - radius + k)
                                                : (below ? cy + radius + 1 + k : cy - radius - h - k);
                            const QRect box = axislabels::textBox(QPoint(x, y), t.text, tm.width, h);
                            if (square.contains(box) && axislabels::apart({box}, r)[0]) {
                                t.at = QPoint(x, y);
                                room.texts.push_back(box);
                                return;
                            }
                        }
            t.text.clear();
        };
        if (plan.ringLabels.size() > 1)
            placeRing(plan.ringLabels[1]);
        // A spoke number the trace meets at its place moves along its spoke, a pixel at a time
        // out and in by turns up to a digit's width, while it stays between the nominal ring and
        // the outer one.
        for (std::size_t j = 0; j < plan.spokeNumbers.size() && j < plan.spokes.size(); ++j) {
            Text &t = plan.spokeNumbers[j];
            if (t.text.isEmpty())
                continue;
            const QPoint end = plan.spokes[j].b - QPoint(cx, cy);
            const double a = std::atan2(end.y(), end.x());
            bool placed = false;
            for (int k = 0; k <= std::max(w0, 1) && !placed; ++k)
                for (const int shift : {k, -k}) {
                    if (placed || (k == 0 && shift < 0))
                        continue;
                    const QPoint at = shift == 0 ? t.at
                                                 : QPoint(pixel(cx + (Rmax - d + shift) * std::cos(a) - w0),
                                                          pixel(cy + (Rmax - d + shift) * std::sin(a) - h0 / 2.0));
                    const QRect box = axislabels::textBox(at, t.text, tm.width, tm.height);
                    if (insideRing(box, QPoint(cx, cy), R5, Rmax) && axislabels::apart({box}, room)[0]) {
                        t.at = at;
                        room.texts.push_back(box);
                        placed = true;
                    }
                }
            if (!placed)
                t.text.clear();
        }
        for (std::size_t i = 0; i < plan.ringLabels.size(); ++i)
            if (i != 1)
                placeRing(plan.ringLabels[i]);
        keepEveryKth(plan.poleNumbers, tm);
        std::vector<Text *> order;
        for (Text &t : plan.poleNumbers)
            order.push_back(&t);
        keepOf(order, true);
    }

    // Frame.
    const QPoint tl(0, 0), tr(W - 1, 0), br(W - 1, H - 1), bl(0, H - 1);
    plan.frame = {{tl, tr, grid, 1}, {tr, br, grid, 1}, {br, bl, grid, 1}, {bl, tl, grid, 1}};
    return plan;
}

} // namespace forma
