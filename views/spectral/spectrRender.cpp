#include "views/spectral/spectrRender.h"

#include "views/signal/lineRaster.h"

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

namespace {

// Pixels of a picture that takes an opaque colour as it stands: one written straight into them is
// what a solid pen draws there.
bool writableStraight(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
           || image.format() == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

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

QRect labelBox(const SpectrLabel &label, const axislabels::TextMeasures &tm)
{
    return QRect(label.topLeft, QSize(tm.advance(label.text), tm.height()));
}

std::vector<SpectrLabel> spectrShownLabels(const MeasurementState &s, int W, int H, int32_t fullScale,
                                           const axislabels::TextMeasures &tm, const SpectrTrace *trace, int traceWidth)
{
    std::vector<SpectrLabel> all = spectrLabels(s, W, H, fullScale, tm.height());
    // The frequency labels come first.
    const std::size_t frequencies = std::min(frequencyGrid(W, s.SpectrGridCount).size(), all.size());
    std::vector<QRect> frequency, amplitude;
    for (std::size_t i = 0; i < all.size(); ++i)
        (i < frequencies ? frequency : amplitude).push_back(labelBox(all[i], tm));
    axislabels::Room room = axislabels::roomFor(QRect(0, 0, W, H), tm.width());
    // The frequency labels along the foot stand on the picture's ground, where every spectral line
    // begins; an amplitude label where the spectrum rises into it is left out.
    const std::vector<bool> keepFrequency = axislabels::apart(frequency, room);
    for (std::size_t i = 0; i < frequency.size(); ++i)
        if (keepFrequency[i])
            room.texts.push_back(frequency[i]);
    // Every k-th line from the foot keeps its label, k as small as keeps them apart, so the values
    // shown are evenly spaced; the others take no part.
    std::vector<int> fromFoot;
    for (std::size_t i = 0; i < amplitude.size(); ++i)
        fromFoot.push_back(static_cast<int>(amplitude.size() - 1 - i));
    amplitude = axislabels::evenlySpaced(std::move(amplitude), fromFoot, room.gap);
    QRect reach; // where the labels that take part lie
    for (const QRect &box : amplitude)
        reach |= box;
    if (trace && !reach.isEmpty()) {
        // Only the bars and strokes that pass by those labels can meet one: the picture is redrawn
        // at every tick of a measurement, its trace some thousands of strokes long.
        const int half = std::max(traceWidth, 1) / 2;
        reach.adjust(-half - 1, -half - 1, half + 1, half + 1);
        for (const Bar &b : trace->bars) {
            const QRect bar = axislabels::cornersBox(QPoint(b.x, b.base), QPoint(b.x, b.top))
                                  .adjusted(-half, -half, half, half);
            if (bar.intersects(reach))
                room.drawn.push_back(bar);
        }
        for (std::size_t i = 1; i < trace->points.size(); ++i)
            if (axislabels::cornersBox(trace->points[i - 1], trace->points[i]).intersects(reach))
                room.strokes.push_back({QLine(trace->points[i - 1], trace->points[i]), traceWidth});
    }
    const std::vector<bool> keepAmplitude = axislabels::apart(amplitude, room);
    std::vector<SpectrLabel> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i < frequencies ? keepFrequency[i] : keepAmplitude[i - frequencies])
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
    const std::optional<int32_t> S = spectrFullScale(s.SpectrMax, s.ScaleSteps);
    if (!S) {
        r.stop = Stop::NoScale;
        return r;
    }
    r.fullScale = *S;
    const double app = static_cast<double>(*S) / H;
    r.amplitudePerPixel = app;

    QPainter p(&image);
    p.setFont(in.font);
    const QColor grid = bgrColor(s.ColorGrid);

    // The spectrum, except for a tachometer channel: worked out first, as the amplitude labels
    // keep off it.
    const bool spectrum = s.ChannelType(ch) != 3;
    SpectrTrace trace;
    if (spectrum) {
        SpectrTraceInput ti;
        ti.W = W;
        ti.H = H;
        ti.amplitudePerPixel = app;
        ti.graph = s.SpectrViewType != 0;
        trace = spectrumTrace(ti, s, kernels, columnTop);
        r.pitches = trace.pitches;
        r.dense = trace.dense;
    }
    const int traceWidth = std::max(s.ChannelLineWidthSpectr(ch), 1);

    // The labels that can be read, written last, each on the picture's ground as it is before the
    // grid, the lines and the spectrum are drawn: nothing runs over them.
    SelectUnitScale(*S);
    axislabels::TextsOnGround onTop(image, in.font);
    for (const SpectrLabel &l : spectrShownLabels(s, W, H, *S, axislabels::TextMeasures(in.font), &trace, traceWidth))
        onTop.add(l.topLeft, l.text, bgrColor(s.ColorText));

    // Grid.
    {
        QPen dots(grid);
        dots.setWidth(1);
        dots.setStyle(Qt::DotLine);
        dots.setCapStyle(Qt::FlatCap);
        p.setPen(dots);
        // Written straight into the pixels where the pen's dots are known (a dotted line through
        // the painter costs as much as some hundred solid ones).
        const QRgb colour = grid.rgb();
        auto dotted = [&](QPoint from, QPoint to) {
            if (!writableStraight(image) || !signalview::rasterDottedLine(image, from, to, colour))
                drawLineExclusive(p, from, to);
        };
        for (const GridLine &g : frequencyGrid(W, axis.G))
            dotted(QPoint(pixel(g.pos), 0), QPoint(pixel(g.pos), H));
        for (const GridLine &g : amplitudeGrid(H, *S))
            dotted(QPoint(0, pixel(g.pos)), QPoint(W, pixel(g.pos)));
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

    // The spectrum.
    if (spectrum) {
        p.setPen(solidPen(s.ChannelColor(ch), s.ChannelLineWidthSpectr(ch)));
        if (trace.graph) {
            for (std::size_t i = 1; i < trace.points.size(); ++i)
                drawLineExclusive(p, trace.points[i - 1], trace.points[i]);
        } else if (std::max(s.ChannelLineWidthSpectr(ch), 1) == 1 && writableStraight(image)) {
            // Bars one pixel wide go straight into the picture's pixels, as the pen covers them: a
            // spectrum of some hundred bars drawn one line at a time cost a sixth of the live tick.
            const QRgb colour = bgrColor(s.ChannelColor(ch)).rgb();
            for (const Bar &b : trace.bars)
                signalview::rasterLine(image, QPoint(b.x, b.base), QPoint(b.x, b.top), colour);
        } else {
            for (const Bar &b : trace.bars)
                drawLineExclusive(p, QPoint(b.x, b.base), QPoint(b.x, b.top));
        }
    }

    onTop.write(p);
    frame(p, W, H, grid);
    return r;
}

} // namespace spectrview
