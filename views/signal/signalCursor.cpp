/*
 * Turns mouse positions and the shared MeasurementState into sample numbers, read-out texts,
 * selections and bar positions. A pixel becomes a sample, the sample's code a value in the
 * channel's base unit, and the unit divisor comes in last, when the value is made into text.
 * trackCursor leaves the legend's sample, record and divisor in the state, and followLegendValues
 * uses them to read the same spot again once the data has changed. infoBarFill has to choose the
 * unit before it builds its texts, because they take UnitName and UnitDivisor from the state.
 */
#include "views/signal/signalCursor.h"

#include "core/modFormat.h"
#include "views/signal/signalLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace signalview {

namespace {

// Kept as doubles so that a value can be limited before the cast; a double holds each 32-bit
// integer exactly, so the limits themselves do not round.
constexpr double kMaxLong = std::numeric_limits<int32_t>::max();
constexpr double kMinLong = std::numeric_limits<int32_t>::min();
constexpr int32_t kRows = 1048576; // rows of SignalData

// Rounded half to even and held within a Long; a value that is not finite gives `otherwise`.
int32_t roundLong(double v, int32_t otherwise = 0)
{
    // std::clamp lets a NaN through, and casting that to an integer is undefined, so it has to
    // leave here.
    if (!std::isfinite(v))
        return otherwise;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; 3e9 is held at 2147483647.
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), kMinLong, kMaxLong));
}

// Rounds as roundLong does but holds the result within kCrossLimit either side of zero, so a steep
// scale cannot send the cross to an extreme coordinate.
int32_t clampCross(double v, int32_t otherwise)
{
    if (!std::isfinite(v))
        return otherwise;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -static_cast<double>(kCrossLimit),
                                           static_cast<double>(kCrossLimit)));
}

// Reads a divisor of 0 as 1, so the callers can divide without a test of their own.
int32_t divisorOf(int32_t unitDivisor)
{
    return unitDivisor == 0 ? 1 : unitDivisor;
}

// Gives 0 for a number outside 1..32; callers test for that before they index a per-channel array.
int currentChannel(const MeasurementState &s)
{
    const int c = s.FirstChannelActive;
    return c >= 1 && c <= 32 ? c : 0;
}

const QString kFine = QStringLiteral("### ### ##0.0##");
const QString kWhole = QStringLiteral("### ### ###");

} // namespace

// At 0.5 pixels per sample, x = 100 is an offset of 200 samples: with the bar at 1 that is sample
// 201, with the bar at 3 and a step of 1000 it is sample 3200. The result is then held within the
// window.
int32_t cursorSampleAt(double x, double pixelsPerSample, int barValue, int32_t signalStep, int32_t signalBegin,
                       int32_t signalEnd)
{
    // The negated comparison also rejects a NaN, which a plain "<= 0" would let pass.
    if (!(pixelsPerSample > 0) || !std::isfinite(pixelsPerSample) || !std::isfinite(x))
        return 0;
    const double offset = x / pixelsPerSample;
    const double raw = barValue == 1 ? offset + 1 : static_cast<double>(barValue) * signalStep + offset;
    const int32_t lo = std::max<int32_t>(signalBegin, 1);
    const int32_t hi = std::min<int32_t>(signalEnd, kRows);
    // An empty window leaves here, since std::clamp is undefined when its lower bound exceeds its
    // upper one.
    if (hi < lo)
        return 0;
    // A quotient that overflowed to infinity falls back to the first sample of the window.
    return std::clamp(roundLong(raw, lo), lo, hi);
}

// The order of the corrections matters: the zero code is taken off in codes, Zero in millivolts,
// and Ku divides last. Code 1000 with zero code 200, 0.5 mV per code, Zero 100 and Ku 2 gives (800
// x 0.5 - 100) / 2 = 150.
std::optional<double> sampleValue(const MeasurementState &s, int ch, int32_t code)
{
    if (ch < 1 || ch > 32)
        return std::nullopt;
    const float ku = s.Ku(ch);
    if (ku == 0 || !std::isfinite(ku))
        return std::nullopt;
    const double v = ((static_cast<double>(code) - s.ChannelZeroCode(ch)) * milliVoltsPerCode(s, ch) - s.Zero(ch)) / ku;
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// The divisor only picks the pattern here and divides nothing. With divisor 1 the value is
// floored, so 12.9 becomes 12 and -0.5 becomes -1.
QString cursorValueText(std::optional<double> v, int32_t unitDivisor, const QString &unitName)
{
    QString number;
    if (!v || !std::isfinite(*v))
        number = QStringLiteral("?");
    else if (divisorOf(unitDivisor) == 1)
        number = formatPattern(std::floor(*v), kWhole);
    else
        number = formatPattern(*v, kFine);
    return number + QLatin1Char(' ') + unitName;
}

void writeLegendValues(MeasurementState &s)
{
    // The sample is used as an index below without a test, so it must lie on a held row;
    // trackCursor and followLegendValues both check that before they call.
    const int32_t sample = s.LegendSample;
    // LegendDivisor, not UnitDivisor: the legend stays in the unit it was read in even after the
    // information bar has chosen another.
    const double div = divisorOf(s.LegendDivisor);
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        // Channels off hold nothing of this record; channels not shown are not listed.
        if (s.Active(ch) == 0 || s.ChannelOn(ch) == 0)
            continue;
        if (nothingMeasured(s)) {
            s.LegendText(ch) = kNothingMeasured;
            continue;
        }
        const std::optional<double> v = sampleValue(s, ch, s.SignalData(ch, sample));
        s.LegendText(ch) = v ? formatPattern(*v / div, kFine) : QStringLiteral("?");
    }
}

void followLegendValues(MeasurementState &s)
{
    const int32_t sample = s.LegendSample;
    if (sample == 0)
        return;
    // Both tests are needed: the serial catches another record that happens to have this row too,
    // the row count a page of the same record that holds fewer rows.
    if (s.LegendRecord == s.RecordSerial && sample >= 1 && sample <= std::min(rowsHeld(s), kRows)) {
        writeLegendValues(s);
        return;
    }
    // With the sample at 0 later calls return at once, until trackCursor reads the legend again.
    s.LegendSample = 0;
    // Clears the texts of hidden channels as well, which writeLegendValues passes over.
    for (QString &text : s.LegendText)
        text.clear();
}

// The free cursor keeps the cross under the mouse and works the value out from its height; the
// bound cursor takes the value from the sample and puts the cross on the trace. Only the bound
// cursor writes to the state.
CursorTrack trackCursor(MeasurementState &s, const CursorTrackInput &in)
{
    CursorTrack t;
    t.cursorX = clampCross(in.x, 0);
    const int32_t step = s.SignalStep;
    t.cursorSample = cursorSampleAt(in.x, in.pixelsPerSample, in.barValue, step, s.SignalBegin, s.SignalEnd);
    const int c = currentChannel(s);
    const double div = divisorOf(s.UnitDivisor);
    const double scale = in.activeChannelScale;
    const bool scaled = scale != 0 && std::isfinite(scale);
    // Turns the drawing's scale round: with the zero line at 200, the mouse at y 150, 0.5 pixels
    // per unit and divisor 1000, the value is 50 / 0.5 / 1000 = 0.1. Without a channel or a scale
    // the text shows "?".
    if (!in.bound) {
        t.cursorY = clampCross(in.y, 0);
        std::optional<double> v;
        if (c != 0 && scaled)
            v = (static_cast<double>(s.ChannelY(c)) - in.y) / scale / div;
        t.valueText = cursorValueText(v, s.UnitDivisor, s.UnitName);
        return t;
    }

    const int32_t sample = t.cursorSample;
    // A sample can lie inside the window and still be on an empty row, so the rows held decide and
    // not SignalEnd.
    const bool held = sample >= 1 && sample <= std::min(rowsHeld(s), kRows);
    if (s.ColorPropertyShown && held) {
        // These three fields go in first because writeLegendValues takes its sample and divisor
        // from them.
        s.LegendSample = sample;
        s.LegendRecord = s.RecordSerial;
        s.LegendDivisor = divisorOf(s.UnitDivisor);
        writeLegendValues(s);
        t.legendWritten = true;
    }
    // Stays in the base unit, since the scale counts pixels per base unit; boundValueText divides
    // for the text on its own.
    std::optional<double> u;
    if (c != 0 && held)
        u = sampleValue(s, c, s.SignalData(c, sample));
    const int32_t zeroLine = c != 0 ? s.ChannelY(c) : 0;
    // The value of the sample whether or not the drawing has a scale to put the cross on the trace
    // (without one the cross stands on the zero line): the same text a later fill reads again.
    if (u && scaled)
        t.cursorY = clampCross(zeroLine - *u * scale, clampCross(zeroLine, 0));
    else
        t.cursorY = clampCross(zeroLine, 0);
    // An empty result means the sample is on no held row, and the read-out then becomes "?" with
    // the unit.
    t.valueText = boundValueText(s, sample).value_or(cursorValueText(std::nullopt, s.UnitDivisor, s.UnitName));
    return t;
}

std::optional<QString> boundValueText(const MeasurementState &s, int32_t sample)
{
    if (sample < 1 || sample > std::min(rowsHeld(s), kRows))
        return std::nullopt;
    // Comes after the row test, so a sample off the held rows gives none even when nothing was
    // measured.
    if (nothingMeasured(s))
        return kNothingMeasured;
    const int c = currentChannel(s);
    std::optional<double> u;
    if (c != 0)
        u = sampleValue(s, c, s.SignalData(c, sample));
    if (u)
        *u /= divisorOf(s.UnitDivisor);
    return cursorValueText(u, s.UnitDivisor, s.UnitName);
}

// With the window at 1001..2000 and 1500 rows held, a centre of 1800 lies on an empty row; the
// middle of 1001..1500 is 1250.5, which rounds to 1250.
std::optional<int32_t> centreOfRowsHeld(const MeasurementState &s, int32_t centerSample)
{
    const int32_t held = std::min(rowsHeld(s), kRows);
    if (centerSample >= 1 && centerSample <= held)
        return centerSample;
    const int32_t first = std::max<int32_t>(s.SignalBegin, 1);
    const int32_t last = std::min(s.SignalEnd, held);
    if (last < first)
        return std::nullopt;
    return roundLong((static_cast<double>(first) + last) / 2);
}

// Scales both pixels by samples per picture width. In a window 1..1000 on 500 pixels, an anchor at
// 300 dragged to x = 100 gives a band from 201 to 601; bandBegin belongs to the mouse and bandEnd
// to the anchor, so a drag to the right has them the other way round.
std::optional<DragSelection> dragSelection(double x, int32_t anchorX, int32_t W, int32_t signalBegin,
                                           int32_t signalEnd)
{
    if (W <= 0 || !std::isfinite(x))
        return std::nullopt;
    DragSelection d;
    // The length is taken in 64 bits, so the subtraction cannot overflow whatever the two ends
    // are.
    const int64_t n = static_cast<int64_t>(signalEnd) - signalBegin + 1;
    d.bandBegin = roundLong(x * static_cast<double>(n) / W + signalBegin);
    // n x anchor exceeds 32 bits for long windows on wide pictures.
    const int64_t product = n * static_cast<int64_t>(anchorX);
    d.bandEnd = roundLong(static_cast<double>(product) / W + signalBegin);
    d.dragBegin = std::min(d.bandBegin, d.bandEnd);
    d.dragEnd = std::max(d.bandBegin, d.bandEnd);
    d.selectBegin = std::max(d.dragBegin, signalBegin);
    d.selectEnd = std::min(d.dragEnd, signalEnd);
    // A selection that begins below sample 1 leaves centerSample empty, which tells the caller
    // there is no new centre.
    if (d.selectBegin > 0)
        d.centerSample = roundLong((static_cast<double>(d.selectEnd) + d.selectBegin) / 2);
    return d;
}

// A drag to the left moves the window later. From dragX 300 to x = 100 at 0.5 pixels per sample is
// 400 samples, with a step of 100 that is 4 positions, so a bar at 5 goes to 9.
std::optional<int> panTimeBar(double x, int32_t dragX, int zoom, double pixelsPerSample, int32_t signalStep,
                              int barValue, int barMin, int barMax)
{
    if (zoom == 0 || dragX < 0 || !std::isfinite(x) || x == dragX)
        return std::nullopt;
    if (!(pixelsPerSample > 0) || !std::isfinite(pixelsPerSample))
        return std::nullopt;
    // A step of 0 or less counts as 1, which keeps the division below defined.
    const double step = signalStep > 0 ? signalStep : 1;
    const double p = std::nearbyint((dragX - x) / pixelsPerSample / step + barValue);
    if (!std::isfinite(p))
        return std::nullopt;
    // The limits are compared while p is still a double, so the cast at the end only sees values
    // within the bar's range.
    if (p > barMax)
        return barMax;
    if (p < barMin)
        return barMin;
    return static_cast<int>(p);
}

std::optional<ZeroBarPan> panZeroBar(double y, int32_t dragY, int value, int min, int max)
{
    if (dragY < 0 || !std::isfinite(y) || y == dragY)
        return std::nullopt;
    const double q = std::nearbyint(static_cast<double>(value) + y - dragY);
    // Starts from the present range and moves one end only when the new value passes it: in a
    // range up to 600, a value of 590 dragged down by 30 gives 620 as both value and maximum.
    ZeroBarPan bar{min, max, value};
    if (q >= min && q <= max) {
        bar.value = static_cast<int>(q);
    } else if (q > max) {
        // Beyond the 16-bit limit the whole pan is refused, and the bar stays where it was instead
        // of stopping at the limit.
        if (q > 32767)
            return std::nullopt;
        bar.max = bar.value = static_cast<int>(q);
    } else {
        if (q < -32768)
            return std::nullopt;
        bar.min = bar.value = static_cast<int>(q);
    }
    return bar;
}

// ---- Information bar ----

InfoBarFill infoBarFill(MeasurementState &s, const InfoBarInput &in)
{
    InfoBarFill f;
    const int c = currentChannel(s);
    if (c == 0)
        return f;
    f.filled = true;
    // The panel numbers start at 1 and the array at 0.
    auto panel = [&f](InfoPanel p) -> InfoPanelFill & { return f.panels[static_cast<std::size_t>(p - 1)]; };
    // With no rate there is no time to show, and the panels that ask for one keep their text.
    auto sampleTime = [&s](int32_t sample) -> std::optional<QString> {
        if (s.FreqDesc <= 0)
            return std::nullopt;
        return FormatSampleTime(sample);
    };

    // Has to run before the first text, because the divisor and the unit name read below are those
    // it chooses.
    SelectUnitScale(s.ChannelYm(c));
    const int32_t div = divisorOf(s.UnitDivisor);
    int64_t a = s.ChannelYm(c);
    if (div != 1)
        a = roundLong(static_cast<double>(a) / div);
    panel(PanelDimension).text = QStringLiteral("D: ") + QString::number(a) + QLatin1Char(' ') + s.UnitName +
                                 QLatin1Char(' ');

    // The scale is a power of two, so zoom 3 reads "M: 8:1 "; 62 is the largest shift that stays
    // positive in a signed 64-bit number.
    if (in.zoom >= 0 && in.zoom <= 62)
        panel(PanelScale).text = QStringLiteral("M: ") + QString::number(int64_t{1} << in.zoom) + QStringLiteral(":1 ");

    // The window as far as it holds samples: on the last page of a continuous record (or one still
    // filling) the rows past those held are not part of it.
    const int32_t heldEnd = windowEndHeld(s);
    if (heldEnd < s.SignalBegin) {
        panel(PanelWindow).text = QStringLiteral("W: - ");
    } else {
        const auto begin = sampleTime(s.SignalBegin);
        const auto end = sampleTime(heldEnd);
        if (begin && end)
            panel(PanelWindow).text = QStringLiteral("W: ") + *begin + QStringLiteral(" - ") + *end + QLatin1Char(' ');
    }
    if (const auto centre = centreOfRowsHeld(s, in.centerSample)) {
        if (const auto text = sampleTime(*centre))
            panel(PanelCenter).text = QStringLiteral("F: ") + *text + QLatin1Char(' ');
    } else {
        panel(PanelCenter).text = QStringLiteral("F: - ");
    }

    if (in.freeCursor || in.boundCursor) {
        const QString name = QString::fromLatin1(in.freeCursor ? "C1: " : "C2: ");
        // A cursor off the rows that hold samples (one of a longer record before, or on the empty
        // rows of a page) stands on no data: neither its time nor a value.
        const bool onData = in.cursorSample >= 1 && in.cursorSample <= std::min(rowsHeld(s), kRows);
        QString value = in.cursorValueText;
        // The value read again also goes back through f.cursorValueText, so the caller can replace
        // the one it holds.
        if (onData && in.boundCursor && in.readBoundValue) {
            value = boundValueText(s, in.cursorSample).value_or(QString());
            f.cursorValueText = value;
        }
        // Drops a text left over from an earlier reading, so that V: cannot show a value for a
        // place without data.
        if (!onData)
            value.clear();
        if (s.FreqDesc <= 0) {
            // No time without a rate: the panel keeps its text.
        } else if (!onData) {
            panel(PanelCursor).text = name + QStringLiteral("- ");
        } else {
            // Sample 1 stands at time 0: at 1000 samples per second, sample 501 is at 0.5 s.
            panel(PanelCursor).text =
                name + FormatSignalTime((static_cast<double>(in.cursorSample) - 1) / s.FreqDesc) + QLatin1Char(' ');
        }
        // A cursor that has read nothing of the data in memory shows "-".
        panel(PanelLevel).text = QStringLiteral("V: ") + (value.isEmpty() ? QStringLiteral("-") : value) +
                                 QLatin1Char(' ');
        panel(PanelLevel).enabled = true;
    } else {
        panel(PanelCursor).text = QStringLiteral("C0: - ");
        panel(PanelLevel).text = QStringLiteral("V: - ");
        panel(PanelLevel).enabled = false;
    }

    const bool selection = s.SelectBegin >= 1;
    panel(PanelSelect).enabled = panel(PanelSelectLen).enabled = selection;
    if (selection) {
        // The selection as dragged, which may reach beyond the shown window but not beyond the
        // record: its ends are held to samples 1..SignalDataN, as the editing commands hold them.
        const int32_t first = std::max(in.dragSelectBegin, 1);
        // The lower bound wins when the two conflict, so last is not below first and the length is
        // at least 1.
        const int32_t last = std::max(std::min(in.dragSelectEnd, s.SignalDataN), first);
        const auto from = sampleTime(first);
        const auto to = sampleTime(last);
        if (from && to)
            panel(PanelSelect).text = QStringLiteral("S: ") + *from + QStringLiteral(" - ") + *to + QLatin1Char(' ');
        const int64_t length = static_cast<int64_t>(last) - first + 1;
        if (length >= kMinLong && length <= kMaxLong)
            if (const auto len = sampleTime(static_cast<int32_t>(length)))
                panel(PanelSelectLen).text = QStringLiteral("L: ") + *len + QLatin1Char(' ');
    } else {
        panel(PanelSelect).text = QStringLiteral("S: - ");
        panel(PanelSelectLen).text = QStringLiteral("L: - ");
    }
    f.selectionItems = selection;

    // Measured from the middle of the picture and positive downwards: a zero line at 150 of 200
    // pixels is 75 - 50 = 25 %. A height of 0 keeps the old text.
    if (in.pictureHeight != 0)
        panel(PanelY0).text = QStringLiteral("Y0: ") +
                              QString::number(static_cast<int64_t>(std::nearbyint(
                                                  static_cast<double>(s.ChannelY(c)) * 100 / in.pictureHeight)) -
                                              50) +
                              QStringLiteral("% ");

    const bool beginPoint = s.ChannelType(c) == 0 && !s.AccountOffset && !s.StatusFilterConst;
    panel(PanelBeginPoint).enabled = beginPoint;
    f.beginPointItems = beginPoint;
    if (beginPoint) {
        // The calibration level was read at ±10 V, whatever the channel's range now.
        const float ku = s.Ku(c);
        // A Ku of 0 is turned into NAN, which fails the test below and leaves the panel's text as
        // it is.
        const double gap = ku != 0 ? std::nearbyint(s.KS(c) * kMilliVoltsPerCodeWidest / ku) : NAN;
        if (std::isfinite(gap) && gap >= kMinLong && gap <= kMaxLong)
            panel(PanelBeginPoint).text =
                QStringLiteral("BP: ") + QString::number(static_cast<int64_t>(gap)) + QStringLiteral(" мкм ");
    } else {
        panel(PanelBeginPoint).text = QStringLiteral("BP: - ");
    }

    // A window without held rows would give a negative count, so it is raised to 0.
    panel(PanelSignalDataN).text =
        QStringLiteral("N: ") + QString::number(std::max<int64_t>(static_cast<int64_t>(heldEnd) - s.SignalBegin + 1, 0)) +
        QLatin1Char(' ');
    return f;
}

InfoClick infoClickFor(const QString &key)
{
    if (key == QLatin1String("Dimension"))
        return InfoClick::SliderV;
    if (key == QLatin1String("Scale"))
        return InfoClick::SliderH;
    if (key == QLatin1String("Center"))
        return InfoClick::LineCenter;
    if (key == QLatin1String("Cursor"))
        return InfoClick::CursorMode;
    if (key == QLatin1String("Y0"))
        return InfoClick::ZeroLine;
    if (key == QLatin1String("BeginPoint"))
        return InfoClick::BeginPoint;
    return InfoClick::Nothing;
}

std::optional<int> sliderClickStep(int button, int value, int min, int max)
{
    if (button == 1 && min < value)
        return value - 1;
    if (button == 2 && max > value)
        return value + 1;
    return std::nullopt;
}

// Item 1 serves two steps of the cycle: with the free cursor checked the click brings the bound
// one on, with the bound one checked it turns that off.
int cursorClickItem(bool freeChecked, bool boundChecked)
{
    if (freeChecked || boundChecked)
        return 1;
    return 0;
}

// With H = 301 the middle is 150, and the clicks go 150, 301, 0, 150. A zero line anywhere else
// goes to the middle first.
int32_t zeroLineClick(int32_t channelY, int H)
{
    const int32_t middle = static_cast<int32_t>(std::floor(H / 2.0));
    if (channelY == middle)
        return H;
    if (channelY == H)
        return 0;
    return middle;
}

} // namespace signalview
