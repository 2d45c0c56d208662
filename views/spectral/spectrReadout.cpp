#include "views/spectral/spectrReadout.h"

#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/rounding.h"
#include "views/spectral/spectrLayout.h"

#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace spectrview {

namespace {

constexpr double kPi = 3.14159265358;
constexpr double kCursorYLimit = 1 << 20; // the cross's row stays within this many pixels
constexpr int kLineSearch = 1 << 16;       // lines stepped over at most to find the drawn one

using rounding::roundToInt;

} // namespace

DecadeBounds decadeBounds(int W, int G)
{
    DecadeBounds b;
    if (G <= 0)
        return b;
    const double w = W;
    b.b1 = roundToInt(w * 10 / G);
    b.b2 = roundToInt(w * 19 / G);
    b.b3 = roundToInt(w * 28 / G);
    return b;
}

double decadeFrequency(int decade, double u, int W, int G)
{
    if (G <= 0 || W <= 0)
        return 0;
    const DecadeBounds b = decadeBounds(W, G);
    const double d1 = static_cast<double>(W) * 10 / G;
    const double d = static_cast<double>(W) * 9 / G;
    switch (decade) {
    case 1: return u * 10 / d1;
    case 2: return 10 + (u - b.b1) * 90 / d;
    case 3: return 100 + (u - b.b2) * 900 / d;
    case 4: return 1000 + (u - b.b3) * 9000 / d;
    default: return 0;
    }
}

CursorColumn cursorColumn(double X, int W, int G, const std::array<double, 4> &pitch, double step, int penWidth,
                          bool graph, int64_t lines)
{
    CursorColumn c;
    c.x = X;
    if (W > 0 && G > 0) {
        const DecadeBounds b = decadeBounds(W, G);
        // A boundary pixel belongs to the lower decade.
        if (X >= 1 && X <= b.b1)
            c.decade = 1;
        else if (X >= b.b1 && X <= b.b2)
            c.decade = 2;
        else if (X >= b.b2 && X <= b.b3)
            c.decade = 3;
        else if (X >= b.b3 && X <= W)
            c.decade = 4;
    }
    if (c.decade > 0) {
        const double p = pitch[static_cast<std::size_t>(c.decade - 1)];
        const bool placed = p > 0 && std::isfinite(p);
        if (placed && step > 0 && std::isfinite(step)) {
            // The lines as the drawing put them: line n at the pixel its frequency n x step rounds
            // to on the axis, its pen covering the columns from that pixel - w / 2 to pixel +
            // (w - 1) / 2. The cursor takes the lines whose pen covers the pointer's column; where
            // none does, the last line drawn left of it, with every line drawn in that same pixel.
            const FreqAxis axis = freqAxis(W, G);
            const auto drawnAt = [&](double n) { return pixel(axis.x(n * step)); };
            const int w = std::clamp(penWidth, 1, 1 << 10);
            const double f = decadeFrequency(c.decade, X, W, G);
            const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(lines, 0, kMaxSpectrLines));
            if (count > 0 && denseSpectrum(W, G, step, count)) {
                // The library's reduction put the lines into columns, each drawn `w` pixels wide:
                // the lines of the columns whose pen covers X's.
                const int column = static_cast<int>(std::floor(X));
                // A graph joins the columns' tops: its steep flanks reach a column further.
                const int reach = graph ? 1 : 0;
                const int lo = column - (w - 1) / 2 - reach, hi = column + w / 2 + reach;
                int64_t first = 0, lastLine = -1;
                denseLineColumns(W, G, step, count, [&](int32_t n, int32_t at) {
                    if (at > hi)
                        return false;
                    if (at >= lo) {
                        if (lastLine < first)
                            first = n;
                        lastLine = n;
                    }
                    return true;
                });
                c.dense = true;
                c.firstLine = first;
                c.lastLine = lastLine;
                c.x = column;
                c.flo = decadeFrequency(c.decade, c.x - 0.5, W, G);
                c.fhi = decadeFrequency(c.decade, c.x + 0.5, W, G);
                c.cursorX = column;
                return c;
            }
            if (graph) {
                // A graph joins the lines' points: a column holds the points drawn in it and the
                // two ends of every stretch of the polyline that passes through it, the stroke's
                // width and the rounding of its steep flanks included (reach). The bound cursor
                // takes the largest of them: on a peak's flank, the peak.
                const int reach = w / 2 + 1;
                const double last = lines > 1 ? static_cast<double>(lines - 1) : 1e18;
                double first = std::clamp(std::floor(f / step), 1.0, last);
                // The first line drawn at or right of X - reach, then the one before it.
                for (int i = 0; i < kLineSearch && first > 1 && drawnAt(first) >= X - reach; ++i)
                    first -= 1;
                for (int i = 0; i < kLineSearch && first < last && drawnAt(first) < X - reach; ++i)
                    first += 1;
                first = std::max(first - 1, 1.0);
                // The last line drawn at or left of X + reach, then the one after it.
                double lastLine = first;
                for (int i = 0; i < kLineSearch && lastLine < last && drawnAt(lastLine + 1) <= X + reach; ++i)
                    lastLine += 1;
                lastLine = std::min(lastLine + 1, last);
                c.firstLine = static_cast<int64_t>(first);
                c.lastLine = static_cast<int64_t>(lastLine);
                c.x = X;
                c.flo = decadeFrequency(c.decade, c.x - 0.5, W, G);
                c.fhi = decadeFrequency(c.decade, c.x + 0.5, W, G);
                c.cursorX = roundToInt(c.x);
                return c;
            }
            // The last line whose pen reaches the pointer's column or lies left of it; the estimate
            // lies within a few pixels of it, the searches are bounded all the same.
            double n = std::max(std::floor(f / step), 0.0);
            for (int i = 0; i < kLineSearch && drawnAt(n + 1) - w / 2 <= X; ++i)
                n += 1;
            for (int i = 0; i < kLineSearch && n > 0 && drawnAt(n) - w / 2 > X; ++i)
                n -= 1;
            double first = n;
            for (int i = 0; i < kLineSearch && first > 1 && drawnAt(first - 1) + (w - 1) / 2 >= X; ++i)
                first -= 1;
            if (n < 1 || drawnAt(n) + (w - 1) / 2 < X) {
                // No pen covers the column: the line drawn left of it and those in its pixel.
                first = n;
                for (int i = 0; i < kLineSearch && first > 1 && drawnAt(first - 1) == drawnAt(n); ++i)
                    first -= 1;
            }
            c.firstLine = static_cast<int64_t>(first);
            c.lastLine = static_cast<int64_t>(n);
            c.x = axis.x(n * step);
        } else if (placed) {
            // The decade's lines lie a pitch apart from where its scale puts 0 Hz: the left edge in
            // the first decade, a ninth of a decade left of the decade's start in the others.
            const double d1 = static_cast<double>(W) * 10 / G;
            const double d = static_cast<double>(W) * 9 / G;
            const double origin = c.decade == 1 ? 0.0 : d1 + (c.decade - 2) * d - d / 9;
            c.x = origin + std::floor((X - origin) / p) * p;
        }
        c.flo = decadeFrequency(c.decade, c.x - 0.5, W, G);
        c.fhi = decadeFrequency(c.decade, c.x + 0.5, W, G);
    }
    c.cursorX = roundToInt(c.x);
    return c;
}

std::optional<int> denseColumnOf(int W, int G, double step, int64_t lines, int32_t line)
{
    std::optional<int> column;
    denseLineColumns(W, G, step, static_cast<int32_t>(std::clamp<int64_t>(lines, 0, kMaxSpectrLines)),
                     [&](int32_t n, int32_t at) {
                         if (n == line)
                             column = at;
                         return n < line;
                     });
    return column;
}

double linePhase(double re, double im)
{
    const double magnitude = std::hypot(re, im);
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return 0;
    const double c = std::clamp(re / magnitude, -1.0, 1.0);
    const double angle = std::acos(c) * 180 / kPi;
    double phase = im >= 0 ? 360 - angle : angle;
    if (phase == 360)
        phase = 0;
    return phase;
}

BoundLine boundLineOf(const MeasurementState &s, int64_t first, int64_t last)
{
    BoundLine out;
    const double step = s.StepDesc;
    const int64_t lines = std::min<int64_t>(s.SpectrLines, kMaxSpectrLines + 1);
    if (!(step > 0) || !std::isfinite(step) || lines < 2)
        return out;
    for (int64_t n = std::max<int64_t>(first, 1); n <= last && n < lines; ++n)
        if (s.SpectrAmp(n) > out.a) {
            out.a = s.SpectrAmp(n);
            out.f = static_cast<double>(n) * step;
            out.phase = linePhase(s.SpectrSaveRe(n), s.SpectrSaveIm(n));
        }
    return out;
}

BoundLine boundLine(const MeasurementState &s, double flo, double fhi)
{
    BoundLine out;
    const double step = s.StepDesc;
    if (!(step > 0) || !std::isfinite(step))
        return out;
    // Lines 1 .. SpectrLines - 1 that the amplitude array holds.
    const int64_t lines = std::min<int64_t>(s.SpectrLines, kMaxSpectrLines + 1);
    if (lines < 2)
        return out;
    flo = std::max(flo, 0.0);
    for (double f = flo; f <= fhi; f += step) {
        const double nd = std::nearbyint(f / step);
        if (nd >= static_cast<double>(lines))
            break; // the lines only grow from here
        const auto n = static_cast<int64_t>(nd);
        if (n > 0 && s.SpectrAmp(n) > out.a) {
            out.a = s.SpectrAmp(n);
            out.f = nd * step; // the line's own frequency, not the column's edge
            out.phase = linePhase(s.SpectrSaveRe(n), s.SpectrSaveIm(n));
        }
        if (f + step == f)
            break; // a spacing too small to advance the frequency
    }
    return out;
}

QString cursorFrequencyText(double F, double f1)
{
    const QString speed = QStringLiteral("- ") + formatStandard(F * 60) + QStringLiteral(" об/мин ");
    if (f1 != 0 && std::isfinite(f1)) {
        const double h = std::nearbyint(F / f1 * 10) / 10;
        if (h > 0 && h == std::floor(h) && h < 2147483647.0)
            return QString::number(static_cast<int64_t>(h)) + QStringLiteral(" гарм. (") + formatStandard(F) +
                   QStringLiteral(" Гц) ") + speed;
    }
    return formatStandard(F) + QStringLiteral(" Гц ") + speed;
}

QString cursorLevelText(double A, bool bound, double phase)
{
    SelectUnitScale(roundToInt(A));
    const MeasurementState &s = modValue;
    // The bound cursor reads a line of the spectrum: with nothing measured there is none to read.
    if (bound && nothingMeasured(s))
        return kNothingMeasured;
    const double divisor = s.UnitDivisor != 0 ? s.UnitDivisor : 1;
    QString text = formatStandard(A / divisor) + QLatin1Char(' ') + s.UnitName;
    if (bound)
        text += QStringLiteral(" / ") + QString::number(static_cast<int>(std::floor(phase))) + QStringLiteral("°");
    return text;
}

SpectrCursorReadout spectrCursorMove(const SpectrCursorInput &in)
{
    SpectrCursorReadout r;
    const MeasurementState &s = modValue;
    const int ch = s.FirstChannelActive;
    if (ch < 1 || ch > 32 || s.ChannelType(ch) == 3 || s.BlockSizeFFT == 0 || in.kind == SpectrCursorKind::None)
        return r;
    if (!(in.X > 0 && in.X <= in.W && in.Y > 0 && in.Y <= in.H))
        return r;
    r.moved = true;
    const CursorColumn col = cursorColumn(in.X, in.W, s.SpectrGridCount, in.pitch, s.StepDesc,
                                          s.ChannelLineWidthSpectr(ch), s.SpectrViewType != 0, s.SpectrLines);
    r.cursorX = col.cursorX;

    double F = 0;
    double A = 0;
    double phase = 0;
    const bool bound = in.kind == SpectrCursorKind::Bound;
    if (!bound) {
        r.cursorY = roundToInt(in.Y);
        F = col.flo;
        A = (in.H - in.Y) * in.amplitudePerPixel;
    } else {
        const BoundLine line =
            col.lastLine >= col.firstLine ? boundLineOf(s, col.firstLine, col.lastLine) : boundLine(s, col.flo, col.fhi);
        // The cross stands on the line read, where the drawing put it.
        if (col.lastLine >= col.firstLine && line.a > 0) {
            if (col.dense)
                r.cursorX = denseColumnOf(in.W, s.SpectrGridCount, s.StepDesc, s.SpectrLines,
                                          static_cast<int32_t>(std::nearbyint(line.f / s.StepDesc)))
                                .value_or(r.cursorX);
            else
                r.cursorX = pixel(freqAxis(in.W, s.SpectrGridCount).x(line.f));
        }
        F = line.f;
        A = line.a;
        phase = line.phase;
        // Without a complete drawing there is no amplitude scale: the row is the bottom one.
        const double y = in.amplitudePerPixel > 0 ? in.H - A / in.amplitudePerPixel - 1 : in.H - 1;
        r.cursorY = roundToInt(std::clamp(y, -kCursorYLimit, kCursorYLimit));
    }
    r.cursorText = cursorFrequencyText(F, s.FreqOneGarmonic);
    r.levelText = cursorLevelText(A, bound, phase);
    return r;
}

void invertSpectrCursor(QImage &image, int x, int y, int W, int H)
{
    W = std::min(W, image.width());
    H = std::min(H, image.height());
    const auto invert = [&](int px, int py) {
        if (px >= 0 && py >= 0 && px < W && py < H)
            image.setPixel(px, py, image.pixel(px, py) ^ 0x00FFFFFFu);
    };
    // Each stroke inverts its own pixels, as the inverting pen does: where two strokes cross the
    // pixel is inverted twice.
    for (int row = 0; row < H; ++row)
        invert(x, row);
    for (int col = 0; col < W; ++col)
        invert(col, y);
    for (int i = -3; i <= 3; ++i) {
        invert(x + i, y - 3);
        invert(x + i, y + 3);
    }
    for (int i = -2; i <= 2; ++i) {
        invert(x - 3, y + i);
        invert(x + 3, y + i);
    }
}

// ---- Information bar ----

InfoBarTexts infoBarTexts(SpectrCursorKind kind, bool bars, const QString &cursorText, const QString &levelText)
{
    const MeasurementState &s = modValue;
    InfoBarTexts t;
    t.dimension = QStringLiteral("D: ") + s.UnitName + QLatin1Char(' ');
    // A cursor that has read nothing of the data in memory shows "-".
    const auto shown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    switch (kind) {
    case SpectrCursorKind::Free:
        t.cursor = QStringLiteral("C1: ") + shown(cursorText) + QLatin1Char(' ');
        t.level = QStringLiteral("L: ") + shown(levelText) + QLatin1Char(' ');
        break;
    case SpectrCursorKind::Bound:
        t.cursor = QStringLiteral("C2: ") + shown(cursorText) + QLatin1Char(' ');
        t.level = QStringLiteral("L: ") + shown(levelText) + QLatin1Char(' ');
        break;
    default:
        t.cursor = QStringLiteral("C0: - ");
        t.level = QStringLiteral("L: - ");
        break;
    }
    t.typeDiagram = bars ? QStringLiteral("G: Гистограмма ") : QStringLiteral("G: График ");
    t.blockSize = QStringLiteral("FFT: ") + QString::number(s.BlockSizeFFT) + QLatin1Char(' ');
    t.warning = s.SignalDataN > 32768 && s.BlockSizeFFT > 32768;
    t.scale = QStringLiteral("М: ") + SpectrRangeCaption() + QLatin1Char(' ');
    return t;
}

QImage fftWarningIcon()
{
    QImage icon(12, 13, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x10, 0x10));
    p.drawEllipse(QRectF(0, 0.5, 12, 12));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::white);
    p.drawRect(5, 2, 2, 6); // the upright stroke
    p.drawRect(5, 9, 2, 2); // the dot
    return icon;
}

int32_t scaleAfterClick(int32_t scale, int button)
{
    if (button == 1 && scale < 3)
        return scale + 1;
    if (button == 2 && scale > 0)
        return scale - 1;
    return scale;
}

// ---- Probe-frequency bar ----

QString probeHarmonicText(double h)
{
    if (!std::isfinite(h))
        return QStringLiteral("?");
    double v = h;
    if (std::floor(h * 10) / 10 != h)
        v = std::nearbyint(h * 100) / 100;
    const float single = static_cast<float>(v);
    if (!std::isfinite(single))
        return QStringLiteral("?");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, single);
    QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

ProbeBarTexts probeBarTexts(const MeasurementState &s, int pictureWidth)
{
    ProbeBarTexts out;
    const int c = s.FirstChannelActive;
    if (c < 1 || c > 32)
        return out;
    out.valid = true;
    int count = 0;
    const double f1 = s.FreqOneGarmonic;
    for (int k = 1; k <= 7; ++k) {
        ProbePanelText &panel = out.panels[static_cast<std::size_t>(k - 1)];
        if (s.ProbeFreq(k, c) == -1)
            continue;
        panel.visible = true;
        const double f = s.ProbeFreqFound(k, c) != 0 ? s.ProbeFreqFound(k, c) : s.ProbeFreq(k, c);
        // Without a rotation frequency there is no harmonic number.
        const QString h = f1 != 0 && std::isfinite(f1) ? probeHarmonicText(f / f1) : QStringLiteral("?");
        const QString amplitude = nothingMeasured(s) ? kNothingMeasured
                                  : s.ProbeAmpl(k) > 1 ? QString::number(s.ProbeAmpl(k)) + QStringLiteral("мкм / ") +
                                                             QString::number(s.ProbePhase(k)) + QStringLiteral("° ")
                                                       : QStringLiteral("?");
        panel.text = h + QStringLiteral(" гарм.: ") + amplitude;
        panel.toolTip = h + QStringLiteral(" гарм. (") + formatStandard(f) + QStringLiteral("Гц") +
                        QStringLiteral("): ") + amplitude;
        if (!out.summary.isEmpty())
            out.summary += QStringLiteral("     ");
        out.summary += panel.toolTip;
        ++count;
    }
    if (count == 0)
        count = 1;
    out.width = roundToInt(static_cast<double>(pictureWidth) / count * 15);
    return out;
}

QString ProbeSummary(const MeasurementState &s)
{
    return probeBarTexts(s, 0).summary;
}

} // namespace spectrview
