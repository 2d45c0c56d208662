/*
 * Paints one picture of several block spectra, each in its own shifted frame, into a QImage.
 * renderCascade clears the image, works out the amplitude scale, asks the layout functions for
 * positions and draws axes, labels and frames before the traces, so that the traces lie on top.
 * The caller's `work` buffers are refilled for each block, so a block's maximum and trace are
 * taken before the next is computed.
 */
#include "views/spectral/cascadeRender.h"

#include "core/modFormat.h"
#include "views/spectral/spectrRender.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace spectrview {

namespace {

void rectangle(QPainter &p, const FrameRect &r)
{
    // x2 and y2 lie one past the frame; a frame without area draws nothing.
    if (r.x2 <= r.x1 || r.y2 <= r.y1)
        return;
    // A 1-pixel pen covers width + 1 columns, hence the extra - 1: x1 = 10 and x2 = 20 give width
    // 9, which outlines columns 10 to 19.
    p.drawRect(r.x1, r.y1, r.x2 - r.x1 - 1, r.y2 - r.y1 - 1);
}

void drawText(QPainter &p, QPoint topLeft, const QString &text)
{
    // The rectangle overload places text by its top edge, where the point overload would take the
    // baseline. The 65536-pixel box leaves room for long labels.
    p.drawText(QRect(topLeft, QSize(1 << 16, 1 << 16)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

} // namespace

CascadeDrawResult renderCascade(QImage &image, const CascadeDrawInput &in, MeasurementState &s,
                                const SpectrKernels &kernels, CascadeBlockSpectrum &work)
{
    using Stop = CascadeDrawResult::Stop;
    CascadeDrawResult r;
    const int W = image.width();
    const int H = image.height();
    if (W < kMinDrawSide || H < kMinDrawSide) {
        r.stop = Stop::Small;
        return r;
    }

    clearToBackground(image, in.background, in.backColor);
    QPainter p(&image);
    p.setFont(in.font);
    {
        QPen pen(bgrColor(s.ColorGrid));
        pen.setWidth(1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, W - 1, H - 1);
    }

    const int ch = s.FirstChannelActive;
    // The range test comes first, so ChannelType is asked only for channels 1 to 32. The border is
    // already painted, and fullScale stays 0.
    if (ch < 1 || ch > 32 || s.ChannelType(ch) == 3 || s.Imposition || s.BlockSizeFFT == 0) {
        r.stop = Stop::Nothing;
        return r;
    }
    const std::optional<int32_t> FS = spectrFullScale(in.cascadeMax, s.ScaleSteps);
    if (!FS) {
        r.stop = Stop::NoScale;
        return r;
    }
    r.fullScale = *FS;

    // Geometry, frames and traces share this raised count, so a request for 0 or 1 spectra draws
    // two.
    const int N = std::max(in.N, 2);
    const CascadeGeometry g = cascadeGeometry(W, H, N, clampOrigin(in.origin, W, H));
    const int G = s.SpectrGridCount;
    const QFontMetrics fm(in.font);
    const int m = kCascadeMargin;

    // Axes, depth edges and frames.
    {
        QPen pen(bgrColor(s.ColorCarsetSpectrum));
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (const GridLine &t : cascadeFrequencyTicks(g, G)) {
            const int x = pixel(t.pos);
            drawLineExclusive(p, QPoint(x, H - 15), QPoint(x, H - m));
        }
        SelectUnitScale(*FS);
        // Read after SelectUnitScale, which sets UnitDivisor for this full scale; 0 is replaced by
        // 1.
        const double divisor = s.UnitDivisor != 0 ? s.UnitDivisor : 1;
        for (const GridLine &t : cascadeAmplitudeTicks(g, *FS)) {
            const int y = pixel(t.pos);
            drawLineExclusive(p, QPoint(15, y), QPoint(m, y));
        }
        drawLineExclusive(p, QPoint(15, H - m), QPoint(m, H - m));
        // The numbers that stand apart, over their ticks.
        p.setPen(bgrColor(s.ColorText));
        for (const axislabels::Label &l : cascadeLabels(g, G, *FS, divisor,
                                                        axislabels::TextMeasures(in.font).width(), fm.height()))
            drawText(p, l.box.topLeft(), l.text);
        // The labels changed the pen; the edges and frames need the axis pen again.
        p.setPen(pen);

        for (const QLine &e : cascadeDepthEdges(g))
            drawLineExclusive(p, e.p1(), e.p2());
        for (int i = 0; i < N; ++i)
            rectangle(p, g.frame(i));
    }

    // The spectra, back to front, each block computed in the view's own buffers. The blocks are
    // those the maximum was found over; the largest of their maxima is handed back, so that the
    // window can widen a scale that samples arrived since have outgrown.
    if (g.drawable()) {
        // Amplitude per pixel: a full scale of 1000 over an Ly of 200 gives 5.
        const double P = static_cast<double>(*FS) / g.Ly;
        const bool graph = s.SpectrumViewType != 0;
        QPen pen(bgrColor(s.ChannelColor(ch)));
        pen.setWidth(std::max(1, s.ChannelLineWidthSpectr(ch)));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (int i = 0; i < N; ++i) {
            // A block that can't be computed leaves its frame empty and doesn't count towards
            // blockMax.
            if (!work.computeBlock(s, kernels, ch, i, in.blockLength))
                continue;
            r.blockMax = std::max(r.blockMax, work.max());
            const SpectrTrace t = cascadeBlockTrace(g, i, G, work, P, graph);
            if (graph) {
                // Starts at 1 because each segment joins a point to the one before; fewer than two
                // points draw nothing.
                for (std::size_t k = 1; k < t.points.size(); ++k)
                    drawLineExclusive(p, t.points[k - 1], t.points[k]);
            } else {
                for (const Bar &b : t.bars)
                    drawLineExclusive(p, QPoint(b.x, b.base), QPoint(b.x, b.top));
            }
        }
    }
    return r;
}

} // namespace spectrview
