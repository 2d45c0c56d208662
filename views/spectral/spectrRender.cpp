#include "views/spectral/spectrRender.h"

#include "core/axisLabels.h"
#include "core/modFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace spectrview {

void clearToBackground(QImage &image, const QImage &background, const QColor &backColor)
{
    image.fill(backColor);
    if (!background.isNull()) {
        QPainter p(&image);
        p.drawImage(0, 0, background);
    }
}

void drawLineExclusive(QPainter &p, QPoint from, QPoint to)
{
    // A flat-capped line covers the pixels from the smaller co-ordinate up to, not including, the
    // larger one; the platform's primitive covers the start up to, not including, the end.
    if (from.x() == to.x()) {
        if (from.y() == to.y())
            return;
        const int a = from.y() < to.y() ? from.y() : to.y() + 1;
        const int b = from.y() < to.y() ? to.y() : from.y() + 1;
        p.drawLine(QPoint(from.x(), a), QPoint(from.x(), b));
        return;
    }
    if (from.y() == to.y()) {
        const int a = from.x() < to.x() ? from.x() : to.x() + 1;
        const int b = from.x() < to.x() ? to.x() : from.x() + 1;
        p.drawLine(QPoint(a, from.y()), QPoint(b, from.y()));
        return;
    }
    p.drawLine(from, to);
}

std::vector<SpectrLabel> spectrLabels(const MeasurementState &s, int W, int H, int32_t fullScale, int textHeight)
{
    std::vector<SpectrLabel> out;
    for (const GridLine &g : frequencyGrid(W, s.SpectrGridCount))
        out.push_back({QPoint(pixel(g.pos), H - textHeight), QString::number(g.value)});
    const double divisor = s.UnitDivisor != 0 ? s.UnitDivisor : 1;
    for (const GridLine &g : amplitudeGrid(H, fullScale))
        out.push_back({QPoint(2, pixel(g.pos)), numberText(g.value / divisor)});
    return out;
}

QRect labelBox(const SpectrLabel &label, const QFontMetrics &fm)
{
    return QRect(label.topLeft, QSize(fm.horizontalAdvance(label.text), fm.height()));
}

std::vector<SpectrLabel> spectrShownLabels(const MeasurementState &s, int W, int H, int32_t fullScale,
                                           const QFontMetrics &fm)
{
    std::vector<SpectrLabel> all = spectrLabels(s, W, H, fullScale, fm.height());
    std::vector<QRect> boxes;
    for (const SpectrLabel &l : all)
        boxes.push_back(labelBox(l, fm));
    axislabels::Room room;
    room.area = QRect(0, 0, W, H);
    room.gap = axislabels::characterGap([&fm](const QString &t) { return fm.horizontalAdvance(t); });
    const std::vector<bool> keep = axislabels::apart(boxes, room);
    std::vector<SpectrLabel> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (keep[i])
            out.push_back(std::move(all[i]));
    return out;
}

namespace {

QPen solidPen(int32_t bgr, int width = 1)
{
    QPen pen(bgrColor(bgr));
    pen.setWidth(std::max(width, 1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void frame(QPainter &p, int W, int H, const QColor &color)
{
    QPen pen(color);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
}

} // namespace

SpectrDrawResult renderSpectr(QImage &image, const SpectrDrawInput &in, MeasurementState &s,
                              const SpectrKernels &kernels, std::vector<int32_t> &columnTop)
{
    using Stop = SpectrDrawResult::Stop;
    SpectrDrawResult r;
    clearToBackground(image, in.background, in.backColor);
    const int W = image.width();
    const int H = image.height();

    if (s.BlockSizeFFTa == 0 && s.BlockSizeFFTr == 0) {
        r.stop = Stop::NoAnalysis;
        return r;
    }
    if (W < kMinDrawSide || H < kMinDrawSide) {
        r.stop = Stop::Small;
        return r;
    }
    const int ch = s.FirstChannelActive;
    if (ch < 1 || ch > 32) {
        r.stop = Stop::NoChannel;
        return r;
    }
    const FreqAxis axis = freqAxis(W, s.SpectrGridCount);
    if (!axis.valid()) {
        r.stop = Stop::NoAxis;
        return r;
    }
    const double factor = rangeFactor(s.ChannelVolume(ch));
    const std::optional<int32_t> S = spectrFullScale(s.SpectrMax, s.ChannelVolume(ch), s.ScaleSteps);
    if (!S) {
        r.stop = Stop::NoScale;
        return r;
    }
    r.fullScale = *S;
    const double app = *S * factor / H;
    r.amplitudePerPixel = app;

    QPainter p(&image);
    p.setFont(in.font);
    const QColor grid = bgrColor(s.ColorGrid);

    // The labels that can be read, written last, each on the picture's ground as it is before the
    // grid, the lines and the spectrum are drawn: nothing runs over them.
    SelectUnitScale(*S);
    const QFontMetrics fm(in.font);
    const std::vector<SpectrLabel> labels = spectrShownLabels(s, W, H, *S, fm);
    std::vector<axislabels::Ground> grounds;
    for (const SpectrLabel &l : labels)
        grounds.push_back(axislabels::groundOf(image, fm, labelBox(l, fm), l.text));

    // Grid.
    {
        QPen dots(grid);
        dots.setWidth(1);
        dots.setStyle(Qt::DotLine);
        dots.setCapStyle(Qt::FlatCap);
        p.setPen(dots);
        for (const GridLine &g : frequencyGrid(W, axis.G))
            drawLineExclusive(p, QPoint(pixel(g.pos), 0), QPoint(pixel(g.pos), H));
        for (const GridLine &g : amplitudeGrid(H, *S))
            drawLineExclusive(p, QPoint(0, pixel(g.pos)), QPoint(W, pixel(g.pos)));
    }

    // Harmonic and probe-frequency lines; the copy masks them into the picture.
    const auto verticalLines = [&](const std::vector<double> &freqs, int32_t color) {
        if (s.SpectrCopyMode)
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.setPen(solidPen(color));
        for (double f : freqs) {
            const int x = pixel(axis.x(f));
            drawLineExclusive(p, QPoint(x, 0), QPoint(x, H));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (in.options.garmonicaN > 0)
        verticalLines(harmonicFrequencies(std::min(in.options.garmonicaN, 21), s.FreqOneGarmonic),
                      s.ColorLinesGarmonic);
    if (in.options.linesProbeFreq)
        verticalLines(probeLineFrequencies(s, ch), s.ColorLinesProbeFreq);

    // Norm zones of the supporting structures, on a vibration channel.
    if (in.options.evaluation == 1 && s.ChannelType(ch) == 1) {
        for (const ZoneLine &zone : zoneLines(axis, H, app)) {
            p.setPen(solidPen(zone.color));
            for (std::size_t i = 1; i < zone.points.size(); ++i)
                drawLineExclusive(p, zone.points[i - 1], zone.points[i]);
        }
    }

    // The spectrum, except for a tachometer channel.
    if (s.ChannelType(ch) != 3) {
        SpectrTraceInput ti;
        ti.W = W;
        ti.H = H;
        ti.amplitudePerPixel = app;
        ti.graph = s.SpectrViewType != 0;
        const SpectrTrace trace = spectrumTrace(ti, s, kernels, columnTop);
        r.pitches = trace.pitches;
        r.dense = trace.dense;
        p.setPen(solidPen(s.ChannelColor(ch), s.ChannelLineWidthSpectr(ch)));
        if (trace.graph) {
            for (std::size_t i = 1; i < trace.points.size(); ++i)
                drawLineExclusive(p, trace.points[i - 1], trace.points[i]);
        } else {
            for (const Bar &b : trace.bars)
                drawLineExclusive(p, QPoint(b.x, b.base), QPoint(b.x, b.top));
        }
    }

    p.setPen(bgrColor(s.ColorText));
    for (std::size_t i = 0; i < labels.size(); ++i)
        axislabels::writeOnGround(p, grounds[i], labelBox(labels[i], fm), labels[i].text);
    frame(p, W, H, grid);
    return r;
}

} // namespace spectrview
