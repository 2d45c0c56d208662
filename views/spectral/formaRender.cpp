#include "views/spectral/formaRender.h"

#include "core/axisLabels.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace forma {

namespace {

QPen pen(int32_t color, int width)
{
    QPen p(colorOf(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setCosmetic(width <= 1);
    return p;
}

void paint(QPainter &p, const Line &l)
{
    p.setPen(pen(l.color, l.width));
    p.drawLine(l.a, l.b);
}

void paint(QPainter &p, const Circle &c)
{
    p.setPen(pen(c.color, c.width));
    p.drawEllipse(c.centre, c.radius, c.radius);
}

// Text with its top left corner at the point, on a transparent ground.
void paint(QPainter &p, const Text &t)
{
    p.setPen(colorOf(t.color));
    p.drawText(QPoint(t.at.x(), t.at.y() + p.fontMetrics().ascent()), t.text);
}

// The box between two corners, both inside it.
QRect boxRect(const Box &b)
{
    const int x1 = std::min(b.a.x(), b.b.x()), x2 = std::max(b.a.x(), b.b.x());
    const int y1 = std::min(b.a.y(), b.b.y()), y2 = std::max(b.a.y(), b.b.y());
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

void paint(QPainter &p, const Box &b)
{
    p.setPen(pen(b.pen, b.width));
    p.setBrush(b.filled ? QBrush(colorOf(b.fill)) : QBrush(Qt::NoBrush));
    if (b.ellipse)
        p.drawEllipse(boxRect(b));
    else
        p.drawRect(boxRect(b));
    p.setBrush(Qt::NoBrush);
}

template <class T>
void paintAll(QPainter &p, const std::vector<T> &items)
{
    for (const T &item : items)
        paint(p, item);
}

// A plan with something to draw goes onto the picture in its own order (draw); the picture keeps its
// ground, the pens are unsmoothed and the shapes unfilled unless an item says otherwise.
template <class Plan, class Draw>
void renderPlan(QImage &image, const QFont &font, const Plan &plan, Draw draw)
{
    if (!plan.draw || image.isNull())
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.setBrush(Qt::NoBrush);
    draw(p);
    paintAll(p, plan.notice.lines);
}

} // namespace

QColor colorOf(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TextMetrics metricsOf(const QFont &font)
{
    const axislabels::TextMeasures measures(font);
    TextMetrics tm;
    tm.width = measures.width();
    tm.height = measures.height();
    return tm;
}

void renderPolar(QImage &image, const QFont &font, const PolarPlan &plan)
{
    renderPlan(image, font, plan, [&plan, &image](QPainter &p) {
        // The ring labels, pole numbers and spoke numbers go on last, each on the picture's ground
        // as it is before the plot: no ring, axis, spoke or outline runs over them.
        axislabels::TextsOnGround onTop(image, p.font());
        const auto add = [&onTop](const Text &t) {
            if (!t.text.isEmpty())
                onTop.add(t.at, t.text, colorOf(t.color));
        };
        for (const std::vector<Text> *group : {&plan.ringLabels, &plan.poleNumbers, &plan.spokeNumbers})
            for (const Text &t : *group)
                add(t);
        // The first-harmonic mark's value too, beside its cross, wherever the spokes and axes run.
        add(plan.markerText);

        paintAll(p, plan.rings);
        paintAll(p, plan.axes);
        paintAll(p, plan.toleranceRings);
        paintAll(p, plan.spokes);
        paintAll(p, plan.outline);
        paintAll(p, plan.dots);
        paintAll(p, plan.values);
        paintAll(p, plan.markerLines);
        onTop.write(p);
        paintAll(p, plan.frame);
    });
}

void renderDiagram(QImage &image, const QFont &font, const DiagramPlan &plan)
{
    renderPlan(image, font, plan, [&plan](QPainter &p) {
        paintAll(p, plan.axes);
        paintAll(p, plan.scaleLines);
        paintAll(p, plan.scaleLabels);
        paintAll(p, plan.toleranceLines);
        paintAll(p, plan.bars);
        paintAll(p, plan.ranges);
        paintAll(p, plan.polyline);
        paintAll(p, plan.points);
        paintAll(p, plan.values);
        paintAll(p, plan.poleNumbers);
        paintAll(p, plan.frame);
    });
}

void renderSpectrForms(QImage &image, const QFont &font, const SpectrFormsPlan &plan)
{
    renderPlan(image, font, plan, [&plan](QPainter &p) {
        paintAll(p, plan.axes);
        paintAll(p, plan.scaleLines);
        paintAll(p, plan.scaleLabels);
        paintAll(p, plan.numbers);
        paintAll(p, plan.bars);
        paintAll(p, plan.values);
        paint(p, plan.caption);
        paintAll(p, plan.frame);
    });
}

} // namespace forma
