#include "views/signal/signalRender.h"

#include "views/signal/lineRaster.h"
#include "views/signal/signalLayout.h"
#include "core/modFormat.h"
#include "core/rounding.h"
#include "core/settingLimits.h"

#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace signalview {

namespace {

std::atomic<int> g_envelopeThreads{std::clamp(QThread::idealThreadCount(), 1, 32)};

QThreadPool &envelopePool()
{
    static QThreadPool pool;
    return pool;
}

using rounding::roundToInt;

// A solid or patterned pen as the drawing's layers create them: one pixel wide lines leave out
// their end pixel; wider pens have round ends.
QPen layerPen(int32_t bgr, int width = 1, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colorFromBgr(bgr));
    pen.setStyle(style);
    if (width <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

int findOtmetchickChannel(const MeasurementState &s)
{
    for (int ch = 1; ch <= channelLimit(s); ++ch)
        if (s.ChannelOn(ch) == 1 && s.ChannelType(ch) == 3)
            return ch;
    return 0;
}

// One shown channel's drawing plan, fixed before any layer is painted.
struct ChannelPlan {
    int ch = 0;
    int32_t zeroLine = 0;  // ChannelY after an unset line got the middle
    double scale = 0;      // pixels per unit
    bool placed = false;   // sensitivity and scale known
    bool envelope = false; // more than one sample per pixel
    std::vector<int32_t> table;
};

// `ku`: the kernels' factors of every channel (kernelKu).
void buildEnvelope(const SignalKernels &kernels, MeasurementState &s, const float *ku, ChannelPlan &plan, int W,
                   double pps, int32_t last)
{
    plan.table.assign(2 * static_cast<std::size_t>(W), kEmptyColumn);
    kernels.AccountDataBuildSignal(W, plan.zeroLine, pps, plan.scale, plan.ch - 1, s.SignalData.data(), s.SignalDataN,
                                   s.SignalBegin, last, ku, s.Zero.data(), s.ChannelVolume.data(),
                                   s.ChannelZeroCode.data(), plan.table.data());
}

// The threshold lines across each shown tachometer-type channel, over the zero line of the
// tachometer channel (where its plan put it when it is shown).
std::vector<ThresholdLine> thresholdLines(const SignalDrawInput &in, const MeasurementState &s,
                                          const std::vector<ChannelPlan> &plans)
{
    std::vector<ThresholdLine> lines;
    const int tachometer = findOtmetchickChannel(s);
    if (tachometer == 0)
        return lines;
    int32_t zero = s.ChannelY(tachometer);
    for (const ChannelPlan &plan : plans)
        if (plan.ch == tachometer)
            zero = plan.zeroLine;
    for (const ChannelPlan &plan : plans) {
        if (s.ChannelType(plan.ch) != 3 || !std::isfinite(plan.scale) || s.ChannelYm(plan.ch) <= 0)
            continue;
        const double scale = thresholdScale(plan.scale, s.ChannelVolume(plan.ch));
        if (in.options.otmetchick)
            lines.push_back({plan.ch, thresholdY(zero, s.OtmetchickLevel, scale),
                             QStringLiteral("Порог срабатывания отметчика"), s.ColorLinePorogOtmetchick});
        if (s.InputMode == 3)
            lines.push_back({plan.ch, thresholdY(zero, s.SynchroAdPorog, scale),
                             QStringLiteral("Порог срабатывания синхронизации"), s.ColorLineSynchro});
    }
    return lines;
}

} // namespace

QColor colorFromBgr(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setEnvelopeThreads(int threads)
{
    g_envelopeThreads = std::max(threads, 1);
}

int envelopeThreads()
{
    return g_envelopeThreads;
}

SignalDrawResult renderOscillogram(QImage &image, const SignalDrawInput &in, MeasurementState &s,
                                   const SignalKernels &kernels)
{
    SignalDrawResult result;
    const int W = image.width();
    const int H = image.height();
    if (W < kMinDrawSide || H < kMinDrawSide)
        return result;
    result.drawn = true;

    const int32_t n = std::clamp<int32_t>(s.SignalDataN, 0, static_cast<int32_t>(decltype(s.SignalData)::hi2));
    const double pps = pixelsPerSample(in.zoom, W, n);
    result.pixelsPerSample = pps;
    const int current = s.FirstChannelActive;
    const bool currentValid = current >= 1 && current <= 32;

    // The channels to draw, with their zero lines and scales; their envelopes are built by the
    // library while the layers beneath them are painted.
    std::vector<ChannelPlan> plans;
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        // A channel that is off has no samples in this record, whatever its shown flag says.
        if (s.ChannelOn(ch) != 1 || s.Active(ch) != 1)
            continue;
        ChannelPlan plan;
        plan.ch = ch;
        plan.zeroLine = s.ChannelY(ch) == kZeroLineUnset ? roundToInt(H / 2.0) : s.ChannelY(ch);
        plan.scale = channelScale(H, s.ChannelYm(ch));
        plan.placed = channelScaleSet(s.Ku(ch), s.ChannelYm(ch)) && n >= 1 && s.SignalBegin >= 1 &&
                      s.SignalBegin <= n && std::isfinite(plan.scale);
        plan.envelope = plan.placed && pps < 1;
        plans.push_back(std::move(plan));
    }
    // The envelope never reaches past the record's last sample, nor past the rows a continuous
    // record still filling its page holds.
    const int32_t envelopeLast = std::min({s.SignalEnd, n, rowsHeld(s)});
    std::vector<ChannelPlan *> envelopes;
    // Ku x the gain of each channel's range: the envelope's rows then show each code at its true size.
    const std::array<float, 32> ku = kernelKu(s);
    for (ChannelPlan &plan : plans)
        if (plan.envelope)
            envelopes.push_back(&plan);
    QThreadPool &pool = envelopePool();
    // The library's envelopes of all traces at once, in one walk over the rows: on a worker while the
    // layers are painted (the library spreads the walk over its own threads), or, for a short
    // window, right here (quicker than waking a worker).
    std::vector<int32_t> indexes, zeroLines, envelopeTables;
    std::vector<double> scales;
    if (!envelopes.empty() && kernels.AccountDataBuildSignals) {
        const bool bound = kernels.AccountDataBuildSignals(0, 0, nullptr, nullptr, pps, nullptr, s.SignalData.data(),
                                                           s.SignalDataN, 1, 0, ku.data(), s.Zero.data(),
                                                           s.ChannelVolume.data(), s.ChannelZeroCode.data(), nullptr)
                           >= 0;
        if (!bound) {
            envelopes.clear();
        } else {
            for (const ChannelPlan *plan : envelopes) {
                indexes.push_back(plan->ch - 1);
                zeroLines.push_back(plan->zeroLine);
                scales.push_back(plan->scale);
            }
            envelopeTables.resize(2 * static_cast<std::size_t>(W) * envelopes.size());
            auto build = [&kernels, &s, &ku, &envelopes, &indexes, &zeroLines, &scales, &envelopeTables, W, pps,
                          envelopeLast] {
                kernels.AccountDataBuildSignals(W, static_cast<int32_t>(envelopes.size()), indexes.data(),
                                                zeroLines.data(), pps, scales.data(), s.SignalData.data(),
                                                s.SignalDataN, s.SignalBegin, envelopeLast, ku.data(), s.Zero.data(),
                                                s.ChannelVolume.data(), s.ChannelZeroCode.data(),
                                                envelopeTables.data());
                const std::size_t pairs = 2 * static_cast<std::size_t>(W);
                for (std::size_t k = 0; k < envelopes.size(); ++k)
                    envelopes[k]->table.assign(envelopeTables.begin() + static_cast<std::ptrdiff_t>(k * pairs),
                                               envelopeTables.begin() + static_cast<std::ptrdiff_t>((k + 1) * pairs));
            };
            constexpr int32_t kSamplesWorthAWorker = 1 << 16;
            if (envelopeLast - s.SignalBegin < kSamplesWorthAWorker) {
                build();
            } else {
                pool.setMaxThreadCount(std::max(pool.maxThreadCount(), 1));
                pool.start(build);
            }
        }
    } else if (!envelopes.empty() && kernels.AccountDataBuildSignal) {
        // A call without columns or samples binds the library on this thread (or finds it missing)
        // before any worker calls it.
        int32_t none[2] = {kEmptyColumn, kEmptyColumn};
        const bool bound = kernels.AccountDataBuildSignal(0, 0, pps, 1, 0, s.SignalData.data(), s.SignalDataN, 1, 0,
                                                          ku.data(), s.Zero.data(), s.ChannelVolume.data(),
                                                          s.ChannelZeroCode.data(), none) >= 0;
        const int threads = std::min<int>(g_envelopeThreads, static_cast<int>(envelopes.size()));
        if (!bound) {
            envelopes.clear();
        } else if (threads <= 1) {
            for (ChannelPlan *plan : envelopes)
                buildEnvelope(kernels, s, ku.data(), *plan, W, pps, envelopeLast);
        } else {
            pool.setMaxThreadCount(threads);
            for (ChannelPlan *plan : envelopes)
                pool.start([&kernels, &s, &ku, plan, W, pps, envelopeLast] {
                    buildEnvelope(kernels, s, ku.data(), *plan, W, pps, envelopeLast);
                });
        }
    }

    // Tachometer marks of the data in memory; a failure leaves no marks and zero speeds. The
    // recompute step has found them for this pass already.
    if (kernels.Otmetchick && !in.marksKnown)
        kernels.Otmetchick(s.SignalData.data(), rowsHeld(s), s.ChannelOn.data(), s.ChannelType.data(), &s.MarkCount,
                           s.Marks.data(), s.FreqDesc, s.FreqRotorN, &s.RpmStart, &s.RpmEnd, &s.RpmStartPct,
                           &s.RpmEndPct, s.OtmetchickAuto, &s.OtmetchickLevel, &s.OtmetchickDirect, s.SignalBegin,
                           windowEndHeld(s), s.SelectBegin, s.SelectEnd, s.OtmetchickDrebezg,
                           s.OtmetchickNoise);
    // The window's information bar.
    if (in.afterMarks)
        in.afterMarks();

    // Cleared to the background.
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    image.fill(in.backColor);
    image.bits(); // the image's own pixels: the traces are written into them between painter calls
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!in.background.isNull())
        p.drawImage(0, 0, in.background);
    p.setFont(in.font);
    const QFontMetrics fm(in.font);
    const QColor textColor = colorFromBgr(s.ColorText);
    p.setPen(textColor);

    // The time grid and the current channel's amplitude grid, and the labels that can be read: they
    // are written last, each on the picture's ground as it is now, so no line or trace runs over them.
    std::vector<TimeGridLine> timeLines;
    if (in.options.scaleX && s.FreqDesc > 0)
        timeLines = timeGrid(W, s.FreqDesc, pps, s.SignalBegin, TimeGridStep(timeGridSpan(W, s.FreqDesc, pps)));
    std::vector<AmplitudeGridLine> amplitudeLines;
    int32_t divisor = 1;
    if (currentValid && in.options.scaleY && s.ChannelYm(current) > 0)
        for (const ChannelPlan &plan : plans)
            if (plan.ch == current) {
                SelectUnitScale(s.ChannelYm(current));
                divisor = s.UnitDivisor != 0 ? s.UnitDivisor : 1;
                amplitudeLines = amplitudeGrid(plan.zeroLine, H, s.ChannelYm(current));
            }
    const std::vector<MarkerLine> markers = markerLines(s, pps, W);
    const std::vector<ThresholdLine> thresholds = thresholdLines(in, s, plans);
    const axislabels::TextWidth width = axislabels::TextMeasures(in.font).width();
    const std::vector<SignalCaption> captions = signalCaptions(markers, thresholds, W, H, width, fm.height());
    std::vector<QRect> captionBoxes;
    for (const SignalCaption &c : captions)
        captionBoxes.push_back(c.box);
    const SignalAxisLabels labels = signalAxisLabels(
        W, H, timeLines, [](double t) { return FormatSignalTime(t); }, amplitudeLines, divisor, width, fm.height(),
        captionBoxes);
    axislabels::TextsOnGround onTop(image, in.font);
    for (const SignalCaption &c : captions)
        onTop.add(c.box.topLeft(), c.text, colorFromBgr(c.color));
    for (const axislabels::Label &l : labels.shown())
        onTop.add(l.box.topLeft(), l.text, textColor);

    // Centre line.
    if (in.options.lineCenter) {
        if (const auto x = centerLineX(in.centerSample, s.SignalBegin, s.SignalEnd, W)) {
            p.setPen(layerPen(s.ColorLineCenterSignal));
            p.drawLine(*x, 0, *x, H);
        }
    }

    // Tachometer marks and the rotation speed.
    if (findOtmetchickChannel(s) != 0) {
        if (in.options.otmetchickLine) {
            p.setPen(layerPen(s.ColorLineOtmetchick));
            const int32_t marks = std::clamp<int32_t>(s.MarkCount, 0, static_cast<int32_t>(s.Marks.size()));
            for (int32_t i = 0; i < marks; ++i) {
                const int x = markLineX(s.Marks(i), s.SignalBegin, pps);
                if (x >= 0 && x < W)
                    p.drawLine(x, 0, x, H);
            }
        }
        if (s.RpmStart < 0)
            s.RpmStart = 0;
        if (s.RpmEnd < 0)
            s.RpmEnd = 0;
        s.RotorSpeedText = rotorSpeedText(s.RpmStart, s.RpmEnd, s.RpmStartPct, s.RpmEndPct);
    }

    // Zero line of the current channel, where it stands now.
    if (in.options.lineZero && currentValid) {
        const int32_t y = s.ChannelY(current);
        if (y >= 0 && y < H) {
            p.setPen(layerPen(s.ColorLineY0Signal));
            p.drawLine(0, y, W, y);
        }
    }

    // Time grid.
    for (const TimeGridLine &line : timeLines) {
        p.setPen(layerPen(s.ColorGrid, 1, Qt::DotLine));
        p.drawLine(line.x, 0, line.x, H);
    }
    p.setPen(textColor);

    // Markers.
    for (const MarkerLine &m : markers) {
        p.setPen(layerPen(m.color));
        p.drawLine(m.x, 0, m.x, H);
    }
    p.setPen(textColor);

    // The shown channels, later ones over earlier ones.
    pool.waitForDone();
    for (ChannelPlan &plan : plans) {
        const int ch = plan.ch;
        s.ChannelY(ch) = plan.zeroLine;
        const double scale = plan.scale;
        if (ch == current)
            result.activeChannelScale = channelScaleSet(s.Ku(ch), s.ChannelYm(ch)) ? scale : 0.0;

        if (ch == current) {
            SelectUnitScale(s.ChannelYm(ch));
            p.setPen(layerPen(s.ColorGrid, 1, Qt::DotLine));
            for (const AmplitudeGridLine &line : amplitudeLines)
                p.drawLine(W, line.y, 0, line.y);
            p.setPen(textColor);
            // The zero line itself carries no label.
        }

        for (const ThresholdLine &t : thresholds)
            if (t.ch == ch) {
                p.setPen(layerPen(t.color));
                p.drawLine(0, t.y, W, t.y);
                p.setPen(textColor);
            }

        if (!plan.placed)
            continue;
        const int width = std::clamp<int32_t>(s.ChannelLineWidthSignal(ch), 1, settinglimits::kLineWidthMax);
        const QRgb colour = colorFromBgr(s.ChannelColor(ch)).rgb();
        p.setPen(layerPen(s.ChannelColor(ch), width));
        auto trace = [&](const std::vector<QPoint> &points) {
            if (points.size() < 2)
                return;
            if (width == 1)
                rasterPolyline(image, points.data(), static_cast<int>(points.size()), colour);
            else
                p.drawPolyline(points.data(), static_cast<int>(points.size()));
        };
        if (!plan.envelope) {
            trace(pointTrace(s, ch, traceMap(s, ch, scale), pps));
        } else if (!plan.table.empty()) {
            for (const std::vector<QPoint> &run : envelopeTrace(plan.table.data(), W))
                trace(run);
            s.DataBuildSignal.resize(W);
            std::memcpy(s.DataBuildSignal.data(), plan.table.data(), plan.table.size() * sizeof(int32_t));
        }
    }

    // Begin point of a runout channel, with the current channel's own scale.
    if (in.options.beginPoint && currentValid && s.ChannelType(current) == 0 && !s.StatusFilterConst &&
        !s.AccountOffset && channelScaleSet(s.Ku(current), s.ChannelYm(current))) {
        const double scale = channelScale(H, s.ChannelYm(current));
        const int y = beginPointY(s.ChannelY(current), s.KS(current), scale, s.Ku(current));
        p.setPen(layerPen(s.ColorBeginPoint, 1, Qt::DashLine));
        p.drawLine(0, y, W, y);
    }

    // The captions and the axis labels over everything drawn beneath them.
    onTop.write(p);
    p.end();

    // Selection band.
    invertSelectionBand(image, s);

    // Frame on the outermost columns and rows.
    p.begin(&image);
    p.setPen(layerPen(s.ColorGrid));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    p.end();
    return result;
}

void invertBand(QImage &image, const SelectionBand &band)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGB32);
    const int W = image.width();
    int from = band.x1, to = band.x1 + 1;
    if (!band.line) {
        from = std::min(band.x1, band.x2);
        to = std::max(band.x1, band.x2);
    }
    from = std::max(from, 0);
    to = std::min(to, W);
    if (from >= to)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = from; x < to; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

namespace {

void invertPixel(QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    row[x] ^= 0x00FFFFFF;
}

} // namespace

void invertCross(QImage &image, int x, int y, bool square)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGB32);
    const int W = image.width();
    const int H = image.height();
    if (x >= 0 && x < W)
        for (int row = 0; row < H; ++row)
            invertPixel(image, x, row);
    if (y >= 0 && y < H) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int col = 0; col < W; ++col)
            line[col] ^= 0x00FFFFFF;
    }
    if (!square)
        return;
    // The outline from (x - 3, y - 3) to (x + 3, y + 3), each pixel once.
    for (int i = -3; i <= 3; ++i) {
        invertPixel(image, x + i, y - 3);
        invertPixel(image, x + i, y + 3);
    }
    for (int i = -2; i <= 2; ++i) {
        invertPixel(image, x - 3, y + i);
        invertPixel(image, x + 3, y + i);
    }
}

void invertSelectionBand(QImage &image, const MeasurementState &s)
{
    invertBand(image, selectionBand(s.SelectBegin, s.SelectEnd, s.SignalBegin, s.SignalEnd, image.width()));
}

} // namespace signalview
