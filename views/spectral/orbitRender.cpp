#include "views/spectral/orbitRender.h"

#include "views/signal/lineRaster.h"

#include "core/axisLabels.h"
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

// One-pixel solid lines written straight into a 32-bit image: Bresenham's steps from the first
// point, the last point left out. A line longer than the picture warrants goes to QPainter, which
// clips it.
class PathRaster {
public:
    PathRaster(QImage &image, const QColor &color)
        : image_(image), w_(image.width()), h_(image.height()),
          direct_(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                  image.format() == QImage::Format_ARGB32_Premultiplied),
          rgb_(color.rgb()), pen_(linePen(color)), limit_(4 * (w_ + h_) + 64)
    {
        if (direct_) {
            bits_ = image.bits();
            bpl_ = image.bytesPerLine();
        }
    }

    void line(QPoint a, QPoint b)
    {
        const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
        if (!direct_ || dx > limit_ || dy > limit_) {
            QPainter p(&image_);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen_);
            p.drawLine(a, b);
            return;
        }
        // Wholly to one side of the picture: nothing to set.
        if ((a.x() < 0 && b.x() < 0) || (a.y() < 0 && b.y() < 0) || (a.x() >= w_ && b.x() >= w_) ||
            (a.y() >= h_ && b.y() >= h_))
            return;
        const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
        const int n = std::max(dx, dy);
        int err = dx - dy, x = a.x(), y = a.y();
        for (int i = 0; i < n; ++i) {
            if (static_cast<unsigned>(x) < static_cast<unsigned>(w_) && static_cast<unsigned>(y) < static_cast<unsigned>(h_))
                reinterpret_cast<QRgb *>(bits_ + static_cast<qsizetype>(y) * bpl_)[x] = rgb_;
            const int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 < dx) {
                err += dx;
                y += sy;
            }
        }
    }

private:
    QImage &image_;
    int w_, h_;
    bool direct_;
    QRgb rgb_;
    QPen pen_;
    int limit_;
    uchar *bits_ = nullptr;
    qsizetype bpl_ = 0;
};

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

namespace {

// Everything of the plan in the order of its layers.
void renderLayers(QImage &image, const QFont &font, const Plan &plan, const MeasurementState &s, bool progressMode,
                  const std::function<void(int32_t)> &progress)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    const QColor grid = colorOf(s.ColorGrid);
    const QColor text = colorOf(s.ColorText);
    const int W = plan.W, H = plan.H;

    // Direction codes, then the axes and the frame. The codes and the grid's labels are written
    // over everything at the end; here only while the path is drawn step by step, so that they show
    // meanwhile.
    p.setPen(text);
    if (progressMode)
        for (const DirectionCode &c : plan.codes)
            textAt(p, c.x, c.y, c.text);
    p.setPen(linePen(grid));
    p.drawLine(QPoint(0, plan.originY), QPoint(W, plan.originY));
    p.drawLine(QPoint(plan.originX, 0), QPoint(plan.originX, H));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, W - 1, H - 1));

    if (plan.outcome == Outcome::PairUnusable)
        return;

    p.setPen(linePen(grid, 1, Qt::DotLine));
    // Written straight into the pixels where the pen's dots are known (a dotted line through the
    // painter costs as much as some hundred solid ones).
    auto dotted = [&](QPoint from, QPoint to) {
        if (!signalview::rasterDottedLine(image, from, to, grid.rgb()))
            p.drawLine(from, to);
    };
    for (int y : plan.grid.rows)
        dotted(QPoint(W, y), QPoint(0, y));
    for (int x : plan.grid.columns)
        dotted(QPoint(x, H), QPoint(x, 0));
    p.setPen(text);
    if (progressMode)
        for (const GridText &l : plan.grid.labels)
            textAt(p, l.x, l.y, l.text);

    if (plan.outcome == Outcome::NotPerpendicular)
        return;

    const bool channelOk = plan.channel >= 1 && plan.channel <= 32;
    const QColor orbitColor = channelOk ? colorOf(s.ChannelColor(plan.channel)) : QColor(Qt::black);

    if (plan.outcome == Outcome::Ellipse) {
        p.setPen(QPen(orbitColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        if (plan.ellipse.size() > 1)
            p.drawPolyline(plan.ellipse.data(), static_cast<int>(plan.ellipse.size()));
        return;
    }

    // The raw path, written past the painter; the marks and crosses go over it.
    p.end();
    const QPen markPen = linePen(colorOf(s.ColorLineOtmetchick));
    if (plan.mapping.valid && plan.last >= plan.first) {
        PathRaster path(image, orbitColor);
        QPoint at = samplePoint(s, plan.mapping, plan.first);
        if (progressMode) {
            std::vector<int32_t> marks = plan.showMarks ? plan.marks : std::vector<int32_t>();
            std::sort(marks.begin(), marks.end());
            for (int32_t i = plan.first + 1; i <= plan.last; ++i) {
                const QPoint q = samplePoint(s, plan.mapping, i);
                path.line(at, q);
                at = q;
                if (std::binary_search(marks.begin(), marks.end(), i)) {
                    QPainter ray(&image);
                    ray.setPen(markPen);
                    ray.drawLine(plan.centre, rayEnd(plan.centre, q));
                }
                if (progress)
                    progress(i);
            }
        } else {
            for (int32_t i = plan.first + 1; i <= plan.last; ++i) {
                const QPoint q = samplePoint(s, plan.mapping, i);
                if (q != at) {
                    path.line(at, q);
                    at = q;
                }
            }
        }
    }
    if (!plan.mapping.valid)
        return;
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (plan.showMarks && !progressMode && plan.last >= plan.first) {
        p.setPen(markPen);
        for (int32_t mark : plan.marks)
            p.drawLine(plan.centre, rayEnd(plan.centre, samplePoint(s, plan.mapping, mark)));
    }
    if (plan.showCentre) {
        p.setPen(linePen(orbitColor));
        cross(p, plan.centre);
    }
    if (plan.showBeginPoint) {
        p.setPen(linePen(colorOf(s.ColorBeginPoint)));
        cross(p, plan.beginPoint);
    }
}

} // namespace

void renderPlan(QImage &image, const QFont &font, const Plan &plan, const MeasurementState &s, bool progressMode,
                const std::function<void(int32_t)> &progress)
{
    if (plan.outcome == Outcome::TooSmall)
        return;
    // The codes, the grid's labels and the message that no orbit can be drawn are written when the
    // layers are done, each on the picture's ground as it is before them, so no axis, grid line or
    // path runs through their letters.
    axislabels::TextsOnGround onTop(image, font);
    const QColor text = colorOf(s.ColorText);
    for (const GridText &l : plan.messageLines)
        onTop.add(QPoint(l.x, l.y), l.text, text);
    for (const DirectionCode &c : plan.codes)
        onTop.add(QPoint(c.x, c.y), c.text, text);
    if (plan.outcome != Outcome::PairUnusable)
        for (const GridText &l : plan.grid.labels)
            onTop.add(QPoint(l.x, l.y), l.text, text);

    renderLayers(image, font, plan, s, progressMode, progress);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    onTop.write(p);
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
