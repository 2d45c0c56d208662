/*
 * Works out where the parts of the oscillogram go, as coordinates, boxes and texts, and leaves the
 * painting to the caller. Heights come from channelScale, which TraceMap joins with the channel's
 * range, zero and gain; positions along the time axis come from pixelsPerSample or from the same
 * ratio of picture width to window length. Because the trace, grid, markers and thresholds share
 * these scales, they line up with each other. Markers pass two tests, first whether their time
 * falls on the rows in memory and then whether it falls inside the picture.
 */
#include "views/signal/signalDrawing.h"

#include "core/modFormat.h"
#include "core/rounding.h"

#include <algorithm>
#include <cmath>

namespace signalview {

namespace {

// Coordinates handed to the painter stay well inside what its rasteriser takes; a point that far
// off the picture is drawn the same either way.
constexpr int kCoordinateLimit = 1 << 20;

using rounding::roundToInt;

// Takes 64 bits so that the limit is applied before the value is narrowed: 5000000 becomes 1048576
// and does not wrap.
int clampCoordinate(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
}

} // namespace

// Each step of k doubles the scale: 1600 samples on 800 pixels give 0.5 at k = 0 and 1 at k = 1.
// An empty window gives 0, which cursorSampleAt and timeGrid take as nothing drawn.
double pixelsPerSample(int k, int W, int32_t n)
{
    if (n < 1)
        return 0;
    return std::ldexp(1.0, k) * W / n;
}

// Puts the value ym at half the height: H = 400 and ym = 1000 give 0.2 pixels per unit. A ym of 0
// has no finite scale, which is what channelScaleSet rules out.
double channelScale(int H, int32_t ym)
{
    return (H * 0.5) / ym;
}

bool channelScaleSet(float ku, int32_t ym)
{
    return ku != 0 && std::isfinite(ku) && ym > 0;
}

int TraceMap::y(int32_t code) const
{
    // Subtracted because y grows downwards in the picture while larger values go up.
    return clampCoordinate(roundToInt(y0 - (code * mv - z) * q));
}

// Needs a Ku other than 0, as channelScaleSet tests. The zero-code term is constant, so it goes
// into y0 once and y() has only the code to scale. Zero code 100, 0.5 mV per code, scale 0.4, Ku 2
// and a zero line at 200 give y0 = 210 and q = 0.2; code 300 with Zero 0 then lands at 210 - 150 x
// 0.2 = 180.
TraceMap traceMap(const MeasurementState &s, int ch, double scale)
{
    TraceMap m;
    const double ku = s.Ku(ch);
    m.mv = milliVoltsPerCode(s, ch);
    m.y0 = std::nearbyint(s.ChannelZeroCode(ch) * m.mv * scale / ku + s.ChannelY(ch));
    m.q = scale / ku;
    m.z = s.Zero(ch);
    return m;
}

// In a window 1001..2000 on 500 pixels, sample 1501 gives 500 x 500 / 1000 = 250. A centre outside
// the window gives a position outside the picture and not an empty result; only an empty window
// does that.
std::optional<int> centerLineX(int32_t centerSample, int32_t signalBegin, int32_t signalEnd, int W)
{
    const int64_t n = static_cast<int64_t>(signalEnd) - signalBegin + 1;
    if (n <= 0)
        return std::nullopt;
    // Multiplied in 64 bits, since a long window on a wide picture exceeds 32.
    const int64_t product = (static_cast<int64_t>(centerSample) - signalBegin) * W;
    return clampCoordinate(roundToInt(static_cast<double>(product) / static_cast<double>(n)));
}

int markLineX(int32_t mark, int32_t signalBegin, double pps)
{
    return clampCoordinate(roundToInt((static_cast<double>(mark) - signalBegin) * pps));
}

QString rotorSpeedText(double rpmStart, double rpmEnd, int32_t pctStart, int32_t pctEnd)
{
    // An unchanged speed is written once, and pctEnd is then left out even if it differs from
    // pctStart.
    if (rpmStart == rpmEnd)
        return formatStandard(rpmStart) + QStringLiteral(" об/мин (") + QString::number(pctStart) +
               QStringLiteral("%) ");
    return formatStandard(rpmStart) + QLatin1Char('-') + formatStandard(rpmEnd) + QStringLiteral(" об/мин (") +
           QString::number(pctStart) + QLatin1Char('-') + QString::number(pctEnd) + QStringLiteral("%) ");
}

// The seconds the picture covers: 800 pixels at 1000 samples per second and 0.5 pixels per sample
// are 1.6 s.
double timeGridSpan(int W, int32_t freqDesc, double pps)
{
    return W / (freqDesc * pps);
}

std::vector<TimeGridLine> timeGrid(int W, int32_t freqDesc, double pps, int32_t signalBegin, double step)
{
    std::vector<TimeGridLine> lines;
    if (!(step > 0) || !std::isfinite(step) || freqDesc <= 0 || !(pps > 0) || !std::isfinite(pps))
        return lines;
    // The distance between two grid lines in pixels.
    const double dx = freqDesc * pps * step;
    // The step table keeps a grid step at a tenth of the span or more, so a step is never below a
    // pixel; a window that would give one draws no grid rather than spinning in place.
    if (!(dx >= 1) || !std::isfinite(dx))
        return lines;
    // The time of the window's first sample, with sample 1 at 0 s.
    const double b = (signalBegin - 1.0) / freqDesc;
    // Starts one step early because the loop adds a step before it stores a line, while x already
    // belongs to the later time. At 1000 samples per second, 0.5 pixels per sample, step 0.2 and a
    // window from sample 1001, b is 1.0, t starts at 0.8 and x at 0, so the first line is 1.0 s at
    // pixel 0.
    double t = std::nearbyint(b / step - 1) * step;
    double x = std::nearbyint(dx - ((signalBegin - 1.0) * pps - freqDesc * pps * t));
    while (x <= W) {
        t += step;
        // The time moves on even when a line far to the left is dropped, so the lines after it
        // keep their right times.
        if (x >= -kCoordinateLimit)
            lines.push_back({static_cast<int>(x), t});
        x = std::nearbyint(x + dx);
    }
    return lines;
}

double textPixels(int px)
{
    return px * 15.0 / 16.0;
}

SignalAxisLabels signalAxisLabels(int W, int H, const std::vector<TimeGridLine> &time,
                                  const std::function<QString(double)> &timeText,
                                  const std::vector<AmplitudeGridLine> &amplitude, int32_t divisor,
                                  const axislabels::TextWidth &width, int textHeight,
                                  const std::vector<QRect> &texts)
{
    using axislabels::label;
    // Time labels go in first and amplitude labels after them. The boxes below follow the same
    // order, because keep[i] is matched to all[i] by position alone.
    std::vector<axislabels::Label> all;
    // The time labels stand one text height above the bottom edge, just right of their line.
    const int timeY = roundToInt(H - textPixels(textHeight) - 1);
    if (timeText)
        for (const TimeGridLine &line : time)
            all.push_back(label(QPoint(line.x + 1, timeY), timeText(line.t), width, textHeight));
    // Marks where the amplitude labels begin; from here on the two kinds are told apart only by
    // this index.
    const std::size_t timeCount = all.size();
    const double d = divisor != 0 ? divisor : 1;
    std::vector<QRect> amplitudeBoxes;
    std::vector<int> lines;
    for (const AmplitudeGridLine &line : amplitude) {
        all.push_back(label(QPoint(0, line.y), numberText(line.value / d), width, textHeight));
        amplitudeBoxes.push_back(all.back().box);
        lines.push_back(line.line);
    }
    axislabels::Room room = axislabels::roomFor(QRect(0, 0, W, H), width);
    room.texts = texts;
    // The amplitude labels of the lines between every k-th take no part.
    std::vector<QRect> boxes;
    for (std::size_t i = 0; i < timeCount; ++i)
        boxes.push_back(all[i].box);
    // One box has to come back for each one handed in, in the same order, or keep would no longer
    // match the labels.
    for (const QRect &box : axislabels::evenlySpaced(std::move(amplitudeBoxes), lines, room.gap))
        boxes.push_back(box);
    const std::vector<bool> keep = axislabels::apart(boxes, room);
    SignalAxisLabels out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        (i < timeCount ? out.time : out.amplitude).push_back(all[i]);
        (i < timeCount ? out.timeShown : out.amplitudeShown).push_back(keep[i]);
    }
    return out;
}

std::vector<axislabels::Label> SignalAxisLabels::shown() const
{
    std::vector<axislabels::Label> out;
    for (std::size_t i = 0; i < time.size(); ++i)
        if (timeShown[i])
            out.push_back(time[i]);
    for (std::size_t i = 0; i < amplitude.size(); ++i)
        if (amplitudeShown[i])
            out.push_back(amplitude[i]);
    return out;
}

// A tenth of the height stands for a fifth of ym, which agrees with channelScale. With H = 400, ym
// = 1000 and the zero line at 200, the lines are 40 pixels and 200 units apart, and the fifth one
// up is at y 0 with 1000. The zero line itself is not in the list.
std::vector<AmplitudeGridLine> amplitudeGrid(int32_t channelY, int H, int32_t ym)
{
    std::vector<AmplitudeGridLine> lines;
    const double a = std::nearbyint(ym / 5.0);
    const int64_t p = roundToInt(H / 10.0);
    // A picture too low for a spacing of one pixel gets no grid; the loops below would not end
    // with p at 0.
    if (p <= 0)
        return lines;
    // Upward from the zero line to -p; only lines at H or above count.
    {
        int64_t y = static_cast<int64_t>(channelY) - p;
        int64_t index = 1;
        // Jumps over the lines below the picture in one go, so a distant zero line costs no long
        // loop. With the zero line at 1000, H = 400 and p = 40, y starts at 960, skip is 14, and
        // the first line is number 15 at y 400.
        if (y > H) {
            const int64_t skip = (y - H + p - 1) / p;
            y -= skip * p;
            index += skip;
        }
        for (; y >= -p; y -= p, ++index)
            lines.push_back({static_cast<int>(y), a * static_cast<double>(index), static_cast<int>(std::min<int64_t>(index, 1 << 30))});
    }
    // Downward to H; only lines at 0 or below count.
    {
        int64_t y = static_cast<int64_t>(channelY) + p;
        int64_t index = 1;
        // The same jump for a zero line above the picture: at -500 with p = 40, y starts at -460,
        // skip is 12, and the first line is number 13 at y 20.
        if (y < 0) {
            const int64_t skip = (-y + p - 1) / p;
            y += skip * p;
            index += skip;
        }
        for (; y <= H; y += p, ++index)
            lines.push_back({static_cast<int>(y), -a * static_cast<double>(index), static_cast<int>(std::min<int64_t>(index, 1 << 30))});
    }
    return lines;
}

// The first place that lies wholly inside the picture wins, so the order of the list is the order
// of preference. If none fits, the caption is left out.
std::optional<QRect> captionPlace(const std::vector<QRect> &places, int W, int H)
{
    const QRect picture(0, 0, W, H);
    for (const QRect &r : places)
        if (!r.isEmpty() && picture.contains(r))
            return r;
    return std::nullopt;
}

std::vector<MarkerLine> markerLines(const MeasurementState &s, double pps, int W)
{
    std::vector<MarkerLine> lines;
    // Limits the count to 100, so that a wrong number in the state cannot carry the index past
    // marker 100.
    const int32_t markers = std::clamp<int32_t>(s.MarkerN, 0, 100);
    const double before = secondsBeforeFirstRow(s);
    const int32_t held = rowsHeld(s);
    for (int32_t i = 1; i <= markers; ++i) {
        if (s.MarkerOn(i) == 0)
            continue;
        const std::optional<int64_t> seconds = markerSeconds(s.FileDateTime, s.MarkerDate(i));
        // A marker of another time than the rows in memory (another record, a page before or after
        // this one, the empty rows past a record's end) is not this record's.
        if (!seconds || !markerOnRows(*seconds, s.FreqDesc, before, held))
            continue;
        // A marker on the held rows can still be outside the window shown, and then it has no x
        // and gets no line.
        if (const auto x = markerX(*seconds, s.FreqDesc, s.SignalBegin, before, pps, W))
            lines.push_back({*x, s.MarkerShift(i), s.MarkerRemark(i), s.MarkerColor(i)});
    }
    return lines;
}

std::vector<SignalCaption> signalCaptions(const std::vector<MarkerLine> &markers,
                                          const std::vector<ThresholdLine> &thresholds, int W, int H,
                                          const axislabels::TextWidth &width, int textHeight)
{
    std::vector<SignalCaption> captions;
    const auto place = [&](const QString &text, int32_t color, std::initializer_list<QPoint> corners) {
        // Without a width function the box is empty, captionPlace refuses it, and no caption is
        // placed.
        const QSize size(width ? width(text) : 0, textHeight);
        std::vector<QRect> places;
        for (const QPoint &c : corners)
            places.push_back(QRect(c, size));
        if (const auto box = captionPlace(places, W, H))
            captions.push_back({text, *box, color});
    };
    for (const MarkerLine &m : markers) {
        QString remark = m.remark;
        // Trailing blanks would widen the box and could push the remark out of the picture; a
        // remark of blanks alone ends up empty and is passed over.
        while (remark.endsWith(QLatin1Char(' ')))
            remark.chop(1);
        if (remark.isEmpty())
            continue;
        const int top = textHeight * m.row;
        // Right of the line first, and left of it when the text would run past the right edge.
        place(remark, m.color, {QPoint(m.x + 1, top), QPoint(m.x - (width ? width(remark) : 0), top)});
    }
    for (const ThresholdLine &t : thresholds) {
        // Set by the text's width so that the captions end near the right edge; each goes above
        // its line, or below it when there is no room above.
        const int x = roundToInt(W - textPixels(width ? width(t.caption) : 0) - 15);
        place(t.caption, t.color, {QPoint(x, roundToInt(t.y - textPixels(textHeight) - 3)), QPoint(x, t.y + 3)});
    }
    return captions;
}

std::optional<int64_t> markerSeconds(double fileDateTime, double markerDate)
{
    // Both dates count days with the time of day as their fraction, so their difference is the
    // time between them, signed, across midnight and days alike.
    const double seconds = std::nearbyint((markerDate - fileDateTime) * 86400.0);
    // Up to 9.0e15 a double still holds each whole number exactly, and the cast to 64 bits stays
    // in range.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

bool markerOnRows(int64_t seconds, int32_t freqDesc, double secondsBefore, int32_t rowsHeld)
{
    if (freqDesc <= 0 || rowsHeld < 1 || !std::isfinite(secondsBefore))
        return false;
    // The last row, not the end of its interval: 1001 rows at 1000 per second starting at 10 s
    // reach to 11 s, and both ends count.
    const double last = secondsBefore + static_cast<double>(rowsHeld - 1) / freqDesc;
    const double t = static_cast<double>(seconds);
    return t >= secondsBefore && t <= last;
}

// Gives the time from the first to the last sample, or -1 when it cannot be told. markerInRecord
// relies on the -1: no marker at 0 s or later is below it.
double recordSeconds(const MeasurementState &s)
{
    if (s.SolidRecordLoaded) {
        const int32_t channels = s.ChannelOnCount;
        if (s.FreqADC <= 0 || channels <= 0)
            return -1;
        // The frames of the whole record: those its file holds, or, while it runs, those recorded
        // up to the last of the rows shown.
        const double shown = static_cast<double>(s.PageFirstFrame) +
                             static_cast<double>(rowsHeld(s)) * std::max(s.SolidPageScale, 1);
        const double frames = std::max(s.SolidSamples, shown);
        // The converter's rate is shared by the channels, so a frame comes at FreqADC / channels:
        // 8000 over 4 channels is 2000 frames per second, and 20001 frames last 10 s.
        return frames >= 1 ? (frames - 1) / (static_cast<double>(s.FreqADC) / channels) : -1;
    }
    if (s.FreqDesc <= 0 || s.SignalDataN < 1)
        return -1;
    return static_cast<double>(s.SignalDataN - 1) / s.FreqDesc;
}

// Asks about the whole record, so a marker on a page not in memory still counts, whereas
// markerOnRows would refuse it.
bool markerInRecord(const MeasurementState &s, int marker)
{
    if (marker < 1 || marker > 100)
        return false;
    const std::optional<int64_t> seconds = markerSeconds(s.FileDateTime, s.MarkerDate(marker));
    const double last = recordSeconds(s);
    return seconds && *seconds >= 0 && static_cast<double>(*seconds) <= last;
}

std::optional<int> markerX(int64_t seconds, int32_t freqDesc, int32_t signalBegin, double secondsBefore, double pps,
                           int W)
{
    // A marker at 12 s, with rows starting at 10 s, 1000 samples per second, a window from 1000
    // and 0.5 pixels per sample, is at (12000 - 10000 - 1000) x 0.5 = 500.
    const double x = (static_cast<double>(seconds) * freqDesc - secondsBefore * freqDesc - signalBegin) * pps;
    // Both edges are excluded, and the negated form turns a NaN away as well.
    if (!(x > 0) || !(x < W))
        return std::nullopt;
    return roundToInt(x);
}

int thresholdY(int32_t channelY, int32_t level, double scale)
{
    return clampCoordinate(roundToInt(channelY - level * scale));
}

// Fits the scale to the channel's range: a range with a quarter of the widest one's millivolts per
// code gets a quarter of the scale.
double thresholdScale(double scale, int32_t range)
{
    return scale * milliVoltsPerCode(range) / kMilliVoltsPerCodeWidest;
}

// Uses the widest range's millivolts per code, as infoBarFill does for its "BP:" text, so the line
// and the number agree. Ku must not be 0.
int beginPointY(int32_t channelY, float ks, double scale, float ku)
{
    return clampCoordinate(roundToInt(channelY - ks * kMilliVoltsPerCodeWidest * scale / ku));
}

SelectionBand selectionBand(int32_t selectBegin, int32_t selectEnd, int32_t signalBegin, int32_t signalEnd, int W)
{
    SelectionBand band;
    // At least 1, so an empty window does not divide by zero.
    const int64_t n = std::max<int64_t>(static_cast<int64_t>(signalEnd) - signalBegin + 1, 1);
    auto place = [&](int32_t sample) {
        const int64_t product = (static_cast<int64_t>(sample) - signalBegin) * W;
        return clampCoordinate(roundToInt(static_cast<double>(product) / static_cast<double>(n)));
    };
    band.x1 = place(selectBegin);
    band.x2 = place(selectEnd);
    // The ends can come in either order, hence the absolute value. In a window 1..10000 on 500
    // pixels, samples 101 and 120 fall on pixels 5 and 6, too close for a band, so a line is asked
    // for.
    band.line = std::abs(static_cast<int64_t>(band.x2) - band.x1) < 2;
    return band;
}

// Builds a staircase of two points per sample, each step centred on its sample. At 10 pixels per
// sample the first level runs from 0 to 5, the second from 5 to 15, the third from 15 to 25.
std::vector<QPoint> pointTrace(const MeasurementState &s, int ch, const TraceMap &map, double pps)
{
    std::vector<QPoint> points;
    // Only rows that hold samples (a continuous record still filling its page holds fewer).
    const int32_t n = std::min<int32_t>(rowsHeld(s), static_cast<int32_t>(decltype(s.SignalData)::hi2));
    if (s.SignalBegin < 1 || s.SignalBegin > n)
        return points;
    // Goes one sample past the window, because the first step is only half as wide and the trace
    // would otherwise stop half a step short of the right edge. The sum is made in 64 bits so that
    // it cannot overflow.
    const int32_t last = std::min<int64_t>(static_cast<int64_t>(s.SignalEnd) + 1, n);
    const int y1 = map.y(s.SignalData(ch, s.SignalBegin));
    points.reserve(2 * static_cast<std::size_t>(std::max<int32_t>(last - s.SignalBegin, 0)) + 2);
    points.emplace_back(0, y1);
    double x = pps / 2;
    points.emplace_back(clampCoordinate(roundToInt(x)), y1);
    for (int32_t j = s.SignalBegin + 1; j <= last; ++j) {
        const int y = map.y(s.SignalData(ch, j));
        points.emplace_back(clampCoordinate(roundToInt(x)), y);
        // x adds up unrounded and only the stored points are rounded, so the rounding does not
        // build up along the trace.
        x += pps;
        points.emplace_back(clampCoordinate(roundToInt(x)), y);
    }
    return points;
}

// The table must hold 2 x W numbers, top and bottom for each column. Columns without data split
// the trace into separate runs, so no line is drawn across a gap.
std::vector<std::vector<QPoint>> envelopeTrace(const int32_t *table, int W)
{
    std::vector<std::vector<QPoint>> runs;
    std::vector<QPoint> run;
    for (int x = 1; x <= W; ++x) {
        const int32_t top = table[2 * (x - 1)];
        const int32_t bottom = table[2 * (x - 1) + 1];
        if (top == kEmptyColumn || bottom == kEmptyColumn) {
            if (run.size() > 1)
                runs.push_back(std::move(run));
            // A vector that was moved from has no promised contents; clearing it makes it ready
            // for the next run.
            run.clear();
            continue;
        }
        if (run.empty()) {
            run.reserve(2 * static_cast<std::size_t>(W - x + 1) + 1);
            // Starts one pixel to the left at the same height, so that even a run of a single
            // column has some width.
            run.emplace_back(x - 1, clampCoordinate(top));
        }
        // Top and then bottom draws the column's full height, and the step to the next column's
        // top joins the two.
        run.emplace_back(x, clampCoordinate(top));
        run.emplace_back(x, clampCoordinate(bottom));
    }
    // A run that reaches the right edge has met no empty column to close it, so it is stored here.
    if (run.size() > 1)
        runs.push_back(std::move(run));
    return runs;
}

} // namespace signalview
