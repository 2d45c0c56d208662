#include "views/spectral/orbitRender.h"

#include "core/modValue.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace orbit {

namespace {

// A solid pen whose lines stop short of their last point.
QPen linePen(const QColor &color, int width = 1, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(width <= 1);
    return pen;
}

// Text with its top left corner at (x, y), on a transparent ground.
void textAt(QPainter &p, int x, int y, const QString &text) { p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text); }

void cross(QPainter &p, QPoint c)
{
    p.drawLine(QPoint(c.x(), c.y() - 10), QPoint(c.x(), c.y() + 10));
    p.drawLine(QPoint(c.x() - 10, c.y()), QPoint(c.x() + 10, c.y()));
}

// The points of the raw path, kept between drawings; consecutive equal points draw nothing more
// and are left out.
std::vector<QPoint> &pathBuffer()
{
    static std::vector<QPoint> buffer;
    return buffer;
}

void drawRawPath(QPainter &p, const Plan &plan, const MeasurementState &s)
{
    std::vector<QPoint> &pts = pathBuffer();
    pts.clear();
    const std::size_t n = static_cast<std::size_t>(plan.last - plan.first + 1);
    if (pts.capacity() < n)
        pts.reserve(n);
    QPoint prev = samplePoint(s, plan.mapping, plan.first);
    pts.push_back(prev);
    for (int32_t i = plan.first + 1; i <= plan.last; ++i) {
        const QPoint q = samplePoint(s, plan.mapping, i);
        if (q != prev) {
            pts.push_back(q);
            prev = q;
        }
    }
    // Long paths go in pieces that share their joining point.
    constexpr std::size_t chunk = 16384;
    for (std::size_t at = 0; at + 1 < pts.size(); at += chunk) {
        const std::size_t count = std::min(chunk + 1, pts.size() - at);
        p.drawPolyline(pts.data() + at, static_cast<int>(count));
    }
}

} // namespace

QColor colorOf(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TextMetrics metricsOf(const QFont &font)
{
    const QFontMetrics fm(font);
    TextMetrics tm;
    tm.width = [fm](const QString &text) { return fm.horizontalAdvance(text); };
    tm.height = fm.height();
    return tm;
}

void renderPlan(QImage &image, const QFont &font, const Plan &plan, const MeasurementState &s, bool progressMode,
                const std::function<void(int32_t)> &progress)
{
    if (plan.outcome == Outcome::TooSmall)
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    const QColor grid = colorOf(s.ColorGrid);
    const QColor text = colorOf(s.ColorText);
    const int W = plan.W, H = plan.H;

    // Direction codes, then the axes and the frame.
    p.setPen(text);
    for (const DirectionCode &c : plan.codes)
        textAt(p, c.x, c.y, c.text);
    p.setPen(linePen(grid));
    p.drawLine(QPoint(0, plan.originY), QPoint(W, plan.originY));
    p.drawLine(QPoint(plan.originX, 0), QPoint(plan.originX, H));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, W - 1, H - 1));

    if (plan.outcome == Outcome::PairUnusable) {
        p.setPen(text);
        textAt(p, plan.messageAt.x(), plan.messageAt.y(), plan.message);
        return;
    }

    p.setPen(linePen(grid, 1, Qt::DotLine));
    for (int y : plan.grid.rows)
        p.drawLine(QPoint(W, y), QPoint(0, y));
    for (int x : plan.grid.columns)
        p.drawLine(QPoint(x, H), QPoint(x, 0));
    p.setPen(text);
    for (const GridText &l : plan.grid.labels)
        textAt(p, l.x, l.y, l.text);

    if (plan.outcome == Outcome::NotPerpendicular) {
        textAt(p, plan.messageAt.x(), plan.messageAt.y(), plan.message);
        return;
    }

    const bool channelOk = plan.channel >= 1 && plan.channel <= 32;
    const QColor orbitColor = channelOk ? colorOf(s.ChannelColor(plan.channel)) : QColor(Qt::black);

    if (plan.outcome == Outcome::Ellipse) {
        p.setPen(QPen(orbitColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        if (plan.ellipse.size() > 1)
            p.drawPolyline(plan.ellipse.data(), static_cast<int>(plan.ellipse.size()));
        return;
    }

    // The raw path.
    const QPen orbitPen = linePen(orbitColor);
    const QPen markPen = linePen(colorOf(s.ColorLineOtmetchick));
    const bool havePath = plan.mapping.valid && plan.last >= plan.first;
    if (havePath) {
        p.setPen(orbitPen);
        if (progressMode) {
            std::vector<int32_t> marks = plan.showMarks ? plan.marks : std::vector<int32_t>();
            std::sort(marks.begin(), marks.end());
            QPoint at = samplePoint(s, plan.mapping, plan.first);
            for (int32_t i = plan.first + 1; i <= plan.last; ++i) {
                const QPoint q = samplePoint(s, plan.mapping, i);
                p.drawLine(at, q);
                at = q;
                if (std::binary_search(marks.begin(), marks.end(), i)) {
                    p.setPen(markPen);
                    p.drawLine(plan.centre, rayEnd(plan.centre, q));
                    p.setPen(orbitPen);
                }
                if (progress)
                    progress(i);
            }
        } else {
            drawRawPath(p, plan, s);
            if (plan.showMarks) {
                p.setPen(markPen);
                for (int32_t mark : plan.marks)
                    p.drawLine(plan.centre, rayEnd(plan.centre, samplePoint(s, plan.mapping, mark)));
                p.setPen(orbitPen);
            }
        }
    }
    if (plan.mapping.valid) {
        if (plan.showCentre) {
            p.setPen(linePen(orbitColor));
            cross(p, plan.centre);
        }
        if (plan.showBeginPoint) {
            p.setPen(linePen(colorOf(s.ColorBeginPoint)));
            cross(p, plan.beginPoint);
        }
    }
}

void renderDart(QImage &image, const QFont &font, const Dart &d)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor cyan(0, 255, 255);
    p.setPen(linePen(cyan));
    const QPoint left[] = {d.A, d.P1, d.P2, d.P3, d.T};
    const QPoint right[] = {d.A, d.Q1, d.Q2, d.Q3, d.T};
    p.drawPolyline(left, 5);
    p.drawPolyline(right, 5);
    p.setFont(font);
    p.setPen(cyan);
    textAt(p, d.label.x(), d.label.y(), QString::fromUtf8(kDartLabel));
}

void invertCross(QImage &image, int x, int y, int W, int H)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(linePen(Qt::black));
    p.drawLine(QPoint(x, 0), QPoint(x, H));
    p.drawLine(QPoint(0, y), QPoint(W, y));
}

} // namespace orbit
