#include "views/spectral/formaChartModel.h"

#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"

#include <algorithm>
#include <cmath>

namespace forma {

namespace {

int whole(double v) { return pixel(v); }

// Rows between the plot area's lower edge and the pole numbers: the points (5 pixels across, drawn
// with a 2-pixel pen) reach 3 rows past the edge.
constexpr int kBelowPlot = 4;

std::vector<Line> frameLines(int W, int H, int32_t color, int width)
{
    const QPoint tl(0, 0), tr(W - 1, 0), br(W - 1, H - 1), bl(0, H - 1);
    return {{tl, tr, color, width}, {tr, br, color, width}, {br, bl, color, width}, {bl, tl, color, width}};
}

} // namespace

// ---- The per-pole chart ----

int diagramY(double v, int yc, double u, int S)
{
    int y = pixel(yc - u * finiteOr0(v));
    if (y > yc + S * u)
        y = pixel(yc + S * u);
    if (y < yc - S * u)
        y = pixel(yc - S * u);
    return y;
}

int diagramMargin(int H, int m, int th)
{
    const int yc = H / 2;
    if (yc - m >= th)
        return m;
    // A short picture: the plot keeps a text line above and below the zero line while the margin
    // under it still holds the pole numbers (with the rows the points reach past the plot and a
    // pixel above the frame); then the plot gives up height, down to a pixel either side.
    const int numbersNeed = kBelowPlot + th + 1;
    return std::min(std::max(yc - th, numbersNeed), yc - 1);
}

DiagramPlan planFormaRotorDiagram(const MeasurementState &s, int W, int H, int k, int S, const DiagramOptions &o,
                                  const TextMetrics &tm)
{
    DiagramPlan plan;
    plan.W = W;
    plan.H = H;
    if (W < 50 || H < 50)
        return plan;
    plan.draw = true;
    if (const auto notice = missingShapeNotice(s, W, H, tm)) {
        plan.notice = *notice;
        return plan;
    }
    const int32_t grid = s.ColorGrid;
    k = shapeIndex(k);
    S = std::clamp(S, 1, 20);

    const int m = whole(tm.width(QStringLiteral("12345")));
    const int yc = H / 2;
    const int mv = diagramMargin(H, m, tm.height);
    const double u = static_cast<double>(yc - mv) / S;
    const int e = whole(S * u);
    plan.m = m;
    plan.yc = yc;
    plan.u = u;
    plan.e = e;

    plan.axes = {{QPoint(m, yc - e), QPoint(m, yc + e), grid, 1}, {QPoint(W - m, yc - e), QPoint(W - m, yc + e), grid, 1}};

    auto scaleLine = [&](double yf, const QString &label) {
        const int y = whole(yf);
        plan.scaleLines.push_back({QPoint(m, y), QPoint(W - m, y), grid, 1});
        const int x = whole((m - tm.width(label)) / 2.0);
        const int yl = whole(y - tm.height / 2.0);
        plan.scaleLabels.push_back({label, QPoint(x, yl), grid});
        plan.scaleLabels.push_back({label, QPoint(W - m + x, yl), grid});
    };
    for (int i = S; i >= 0; --i)
        scaleLine(yc - i * u, QString::number(i));
    for (int i = 1; i <= S; ++i)
        scaleLine(yc + i * u, QStringLiteral("-") + QString::number(i));

    if (o.tolerance) {
        auto pair = [&](double pct, int32_t color) {
            for (double yf : {yc - pct * u, yc + pct * u}) {
                const int y = whole(yf);
                plan.toleranceLines.push_back({QPoint(m, y), QPoint(W - m, y), color, 1});
            }
        };
        if (S >= 3)
            pair(3, kYellow);
        if (S >= 8)
            pair(8, kRed);
    }

    const int poles = poleCount(s);
    const double p = (W - 2 * m) / (poles + 0.5);
    // The pole numbers stand under the plot area, centred under their bars, clear of the points and
    // marks that reach past its lower edge: on the zero line the bars and the polyline would run
    // over them.
    const int numbersTop = yc + e + kBelowPlot;
    plan.pitch = p;
    double x0 = m + p / 2;
    auto colour = [&](double v) { return o.monotone ? kCyan : ToleranceColor(finiteOr0(v), 0); };
    const bool marks = o.extended && k == 0;
    QPoint current;
    if (!o.bars && poles > 0)
        current = QPoint(whole(x0 + p / 4), diagramY(s.FormaPolusPercent(k, 1), yc, u, S));

    for (int i = 1; i <= poles; ++i) {
        const double v = s.FormaPolusPercent(k, i);
        const int y = diagramY(v, yc, u, S);
        const int32_t c = colour(v);
        plan.ends.push_back(y);
        if (o.bars) {
            plan.bars.push_back({QPoint(whole(x0), yc), QPoint(whole(x0 + p / 2), y), c, c, true, false, 1});
            if (marks)
                plan.ranges.push_back({QPoint(whole(x0), diagramY(s.FormaPercentMax(i), yc, u, S)),
                                       QPoint(whole(x0 + p / 2), diagramY(s.FormaPercentMin(i), yc, u, S)), grid, grid,
                                       false, false, 1});
        } else {
            const int xm = whole(x0 + p / 4);
            const QPoint next(xm, y);
            plan.polyline.push_back({current, next, kCyan, 2});
            current = next;
            auto point = [&](int yp, int32_t pc) {
                plan.points.push_back(
                    {QPoint(whole(x0 + p / 4 - 2), yp - 2), QPoint(whole(x0 + p / 4 + 2), yp + 2), pc, pc, true, true, 2});
            };
            point(y, c);
            if (marks) {
                point(diagramY(s.FormaPercentMax(i), yc, u, S), colour(s.FormaPercentMax(i)));
                point(diagramY(s.FormaPercentMin(i), yc, u, S), colour(s.FormaPercentMin(i)));
            }
        }
        if (o.values) {
            const QString text = formatStandard(v);
            const int w = tm.width(text + QStringLiteral("  "));
            plan.values.push_back({text, QPoint(whole(x0 + p / 2 - w / 2.0), whole(y - tm.height / 2.0)), grid});
        }
        const QString number = QString::number(i);
        plan.poleNumbers.push_back({number, QPoint(whole(x0 + p / 4 - tm.width(number) / 2.0), numbersTop), grid});
        x0 += p;
    }

    // Labels that can be read: the zero line's scale labels first, then outward by turns above and
    // below (the two of a line stay or go together); then the values; then the pole numbers from
    // the left, pole 1's and every k-th after it, off every bar, mark, point and line of the plot.
    {
        std::vector<Text *> order;
        std::vector<int> together;
        // Line S - v carries the value v (S at the top down to -S).
        for (int i = 0; i <= S; ++i)
            for (int v : i == 0 ? std::vector<int>{0} : std::vector<int>{i, -i})
                for (std::size_t side = 0; side < 2; ++side) {
                    const std::size_t k = 2 * static_cast<std::size_t>(S - v) + side;
                    if (k < plan.scaleLabels.size()) {
                        order.push_back(&plan.scaleLabels[k]);
                        together.push_back(S - v);
                    }
                }
        axislabels::Room room = axislabels::roomFor(QRect(0, 0, W, H), tm.width);
        for (const QRect &box : clearCrowded(order, room, tm, together))
            room.texts.push_back(box);
        // The values stand at their bars' ends, so on the plot by design: pole 1's and every k-th
        // after it, apart from one another and from the scale labels, inside the picture.
        keepEveryKth(plan.values, tm);
        std::vector<Text *> values;
        for (Text &t : plan.values)
            values.push_back(&t);
        for (const QRect &box : clearCrowded(values, room, tm))
            room.texts.push_back(box);
        for (const std::vector<Box> *boxes : {&plan.bars, &plan.ranges, &plan.points})
            for (const Box &b : *boxes)
                room.drawn.push_back(axislabels::cornersBox(b.a, b.b).adjusted(-(b.width / 2), -(b.width / 2),
                                                                                b.width / 2, b.width / 2));
        for (const std::vector<Line> *lines : {&plan.axes, &plan.scaleLines, &plan.toleranceLines, &plan.polyline})
            for (const Line &l : *lines)
                room.strokes.push_back({QLine(l.a, l.b), l.width});
        keepEveryKth(plan.poleNumbers, tm);
        std::vector<Text *> numbers;
        for (Text &t : plan.poleNumbers)
            numbers.push_back(&t);
        clearCrowded(numbers, room, tm);
    }

    plan.frame = frameLines(W, H, grid, o.bars ? 1 : 2);
    return plan;
}

// ---- The spectrum of shapes ----

SpectrFormsPlan planFormaSpectrForms(const MeasurementState &s, int W, int H, int k, bool values,
                                     const TextMetrics &tm)
{
    SpectrFormsPlan plan;
    plan.W = W;
    plan.H = H;
    if (W < 50 || H < 50)
        return plan;
    plan.draw = true;
    if (const auto notice = missingShapeNotice(s, W, H, tm)) {
        plan.notice = *notice;
        return plan;
    }
    const int32_t grid = s.ColorGrid;
    k = shapeIndex(k);

    const int m = whole(tm.width(QStringLiteral("123456")));
    const int th = std::max(tm.height, 0);
    const SpectrFormsMargins margins = spectrFormsMargins(H, m, th);
    const int top = margins.top;
    const int base = H - margins.bottom;
    const int b = base - 1;
    plan.m = m;
    plan.top = top;
    plan.b = b;
    plan.base = base;
    plan.axes = {{QPoint(W - m, top), QPoint(W - m, b), grid, 1},
                 {QPoint(W - m, b), QPoint(m, b), grid, 1},
                 {QPoint(m, b), QPoint(m, top), grid, 1}};

    const double t = (b - top) / 5.0;
    plan.step = t;
    for (int j = 1; j <= 6; ++j) {
        const double y = b - (j - 1) * t;
        const int yr = whole(y);
        plan.scaleLines.push_back({QPoint(m, yr), QPoint(W - m, yr), grid, 1});
        const QString label = QString::number((j - 1) * 20);
        const int x = whole((m - tm.width(label)) / 2.0);
        const int yl = whole(y - th / 2.0);
        plan.scaleLabels.push_back({label, QPoint(x, yl), grid});
        plan.scaleLabels.push_back({label, QPoint(W - m + x, yl), grid});
    }

    const double p = (W - 2 * m) / 10.0;
    plan.pitch = p;
    // A full height of 0, below 0 or not a number: bars of no height.
    const double max = s.FormaGarmonicMax;
    const double q = std::isfinite(max) && max > 0 ? (base - top) / max : 0.0;
    plan.q = q;
    int x = whole(m + p);
    for (int h = 1; h <= 9; ++h) {
        plan.middles.push_back(x);
        const QString number = QString::number(h);
        // Under the base line, which the bars' outline covers.
        plan.numbers.push_back({number, QPoint(whole(x - tm.width(number) / 2.0), base + 1), grid});
        const double a = finiteOr0(s.FormaGarmonicAmpl(k, h));
        const int y = pixel(base - q * a);
        plan.bars.push_back({QPoint(whole(x - p / 3), base), QPoint(whole(x + p / 3), y), grid, kCyan, true, false, 1});
        if (values) {
            const QString text = formatStandard(a) + QLatin1Char('/') +
                                 QString::number(static_cast<long long>(
                                     std::floor(std::clamp(finiteOr0(s.FormaGarmonicPhase(k, h)), -1e15, 1e15)))) +
                                 QStringLiteral("°");
            plan.values.push_back({text, QPoint(whole(x - tm.width(text) / 2.0), whole(y - th)), grid});
        }
        x = whole(x + p);
    }

    if (margins.caption) {
        const QString caption = QStringLiteral("Номер гармоники");
        plan.caption = {caption, QPoint(whole((W - tm.width(caption)) / 2.0), whole(base + 1 + th)), grid};
    }
    // Labels that can be read, inside the frame: the scale labels of every k-th line from the 0 line
    // (the two of a line stay or go together), then the harmonic numbers from the first, every k-th
    // as well, then the values over the bars; apart from the caption and one another, and off the
    // bars.
    {
        axislabels::Room room = axislabels::roomFor(axislabels::insideFrame(W, H), tm.width);
        if (!plan.caption.text.isEmpty())
            room.texts.push_back(textBox(plan.caption, tm));
        for (const Box &b : plan.bars)
            room.drawn.push_back(axislabels::cornersBox(b.a, b.b));
        std::vector<QRect> lefts;
        std::vector<int> lines;
        for (std::size_t i = 0; i < plan.scaleLabels.size(); i += 2) {
            lefts.push_back(textBox(plan.scaleLabels[i], tm));
            lines.push_back(static_cast<int>(i / 2));
        }
        const int every = axislabels::evenStep(lefts, lines, room.gap);
        std::vector<Text *> order;
        std::vector<int> together;
        for (std::size_t i = 0; i < plan.scaleLabels.size(); ++i) {
            if (static_cast<int>(i / 2) % every != 0) {
                plan.scaleLabels[i].text.clear();
                continue;
            }
            order.push_back(&plan.scaleLabels[i]);
            together.push_back(static_cast<int>(i / 2));
        }
        keepEveryKth(plan.numbers, tm);
        for (Text &t : plan.numbers)
            order.push_back(&t);
        for (Text &t : plan.values)
            order.push_back(&t);
        clearCrowded(order, room, tm, together);
    }
    plan.frame = frameLines(W, H, grid, 1);
    return plan;
}

SpectrFormsMargins spectrFormsMargins(int H, int m, int th)
{
    SpectrFormsMargins g{m, m, true};
    const int plotMin = 2 * th;
    if (H - 2 * m >= plotMin)
        return g;
    // A short picture: each margin gets an equal share of what the plot leaves, but at least what
    // its labels need: above, half a scale label (centred on the top line) and the frame; below,
    // the row of harmonic numbers with a pixel of air on either side, and the caption under it
    // while the plot keeps two text lines (else the caption gives way to the plot).
    const int share = (H - plotMin) / 2;
    const int topNeed = (th + 1) / 2 + 1;
    const int numbersNeed = th + 2;
    g.top = std::max(topNeed, share);
    g.bottom = std::max(numbersNeed + th, share);
    if (H - g.top - g.bottom < plotMin) {
        g.caption = false;
        g.bottom = std::max(numbersNeed, share);
    }
    // Text too tall for the picture: the plot keeps half of it, the labels give way.
    if (H - g.top - g.bottom < 1) {
        g.top = std::min(g.top, H / 4);
        g.bottom = std::min(g.bottom, H / 4);
    }
    return g;
}

} // namespace forma
