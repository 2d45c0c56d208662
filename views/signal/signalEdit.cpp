/*
 * Edits and exports the samples and markers held in a MeasurementState, the state these functions
 * share. A sample command first turns the raw selection marks into a clipped, inclusive range
 * through usableSelection and refuses through its return value when that range, or the current
 * channel it needs, is missing. Deleting resamples the switched-on channels and changes the
 * sampling rate with them, while smoothing, zeroing and pasting write to the current channel
 * alone. Markers sit in slots counted from 1: MarkerN is their number, and the slot after it is
 * prepared for the next marker. Saving them to the settings is a separate step, saveMarkers.
 */
#include "views/signal/signalEdit.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modFormat.h"
#include "platform/settings/settings.h"
#include "shell/toolbarRules.h"
#include "views/signal/signalLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace signaledit {

namespace {

constexpr int32_t kRows = 1048576; // rows of SignalData

// The rows the commands work on: those of the record that hold samples (a continuous record's page
// may end before its last row).
int32_t samplesInUse(const MeasurementState &s)
{
    // The upper bound keeps each row index derived from this count inside SignalData.
    return std::clamp<int32_t>(rowsHeld(s), 0, kRows);
}

// Returns 0 when no channel from 1 to 32 is current; callers take that as a reason to do nothing.
int currentChannel(const MeasurementState &s)
{
    const int c = s.FirstChannelActive;
    return c >= 1 && c <= 32 ? c : 0;
}

// The plain number text of a value, as numberText writes it (15 significant digits, decimal comma,
// no grouping), into `out`; returns the end.
char *shortestText(double v, char *out)
{
    // to_chars ignores the locale and writes a point, hence the replacement below. It adds no
    // terminating zero, so the returned end is the only mark of the length.
    const std::to_chars_result r = std::to_chars(out, out + 40, v, std::chars_format::general, 15);
    for (char *p = out; p != r.ptr; ++p)
        if (*p == '.')
            *p = ',';
    return r.ptr;
}

// Rounds first, then limits to the 16-bit range, so a value of 40000 is stored as 32767 and does
// not wrap to a negative code.
int16_t toCode(double v)
{
    return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

} // namespace

// Accepts the two marks in either order and cuts the end at the last row in use. With 1000 rows,
// marks 1200 and 900 give 900..1000, marks 1200 and 1100 give nothing, and marks 5 and 5 give a
// valid single sample.
std::optional<Range> usableSelection(const MeasurementState &s)
{
    if (s.SelectBegin < 1 || s.SelectEnd < 1)
        return std::nullopt;
    const int32_t lo = std::min(s.SelectBegin, s.SelectEnd);
    const int32_t hi = std::max(s.SelectBegin, s.SelectEnd);
    Range r{lo, std::min(hi, samplesInUse(s))};
    if (r.end < r.begin)
        return std::nullopt;
    // One sample left of a longer selection is what remains of another record's selection.
    if (r.length() == 1 && hi > lo)
        return std::nullopt;
    return r;
}

// ---- Delete ----

std::optional<QString> deleteRefusal(const MeasurementState &s)
{
    const auto r = usableSelection(s);
    if (!r)
        return QStringLiteral("Нет выделенного диапазона.");
    const int32_t n = samplesInUse(s);
    const int32_t m = n - r->length();
    if (m < 1)
        return QStringLiteral("Нельзя удалить весь сигнал: должен остаться хотя бы один отсчет.");
    // Tested as a double because the rate grows by n / m and can leave the int32 range: keeping 1
    // of 1048576 rows at 10000 Hz would need about 10.5 billion. deleteSelection relies on this
    // check before its own cast.
    const double freq = std::nearbyint(static_cast<double>(s.FreqDesc) * (static_cast<double>(n) / m));
    if (!(freq <= std::numeric_limits<int32_t>::max()))
        return QStringLiteral("Частота дискретизации после удаления превысит допустимое значение.");
    return std::nullopt;
}

// Cuts the range out, then stretches the m remaining samples back over all n rows, so the row
// count stays the same and the rate rises instead. Cutting rows 4..5 of 10 at 1000 Hz leaves 8
// samples; spread over 10 rows at 1250 Hz they last 8 ms, the time of 8 samples before.
bool deleteSelection(MeasurementState &s)
{
    if (deleteRefusal(s))
        return false;
    // Dereferencing is allowed here because deleteRefusal has already turned away a missing
    // selection; it also guarantees m >= 1.
    const Range r = *usableSelection(s);
    const int32_t n = samplesInUse(s);
    const int32_t m = n - r.length();
    const double ratio = static_cast<double>(m) / n;
    for (int c = 1; c <= signalview::channelLimit(s); ++c) {
        if (s.ChannelOn(c) != 1)
            continue;
        // Closes the gap in ascending order, since each source row lies after its target. Rows
        // 1..m then hold the joined signal, which the stretch below reads.
        for (int32_t k = r.end + 1; k <= n; ++k)
            s.SignalData(c, r.begin + (k - r.end - 1)) = s.SignalData(c, k);
        // Downward, in place: the source row is at or below the row written, and within 1..M.
        double p = m;
        for (int32_t k = n; k >= 2; --k) {
            // Nearest-sample lookup: with n = 10 and m = 8, rows 10, 9, 8, 7 take samples 8, 7, 6,
            // 6. The clamp absorbs rounding drift from the repeated subtraction. Row 1 already
            // holds its own sample, so the loop stops at 2.
            const int32_t from = std::clamp(static_cast<int32_t>(std::nearbyint(p)), 1, m);
            s.SignalData(c, k) = s.SignalData(c, from);
            p -= ratio;
        }
    }
    // Must precede StepDesc, which is computed from the new rate.
    s.FreqDesc = static_cast<int32_t>(std::nearbyint(static_cast<double>(s.FreqDesc) * (static_cast<double>(n) / m)));
    s.SelectBegin = s.SelectEnd = 0;
    s.DataSaved = false;
    s.StepDesc = static_cast<double>(s.FreqDesc) / n;
    return true;
}

// ---- Smoothly, Zero, Memory, Paste ----

bool smoothSelection(MeasurementState &s)
{
    const int c = currentChannel(s);
    const auto r = usableSelection(s);
    if (c == 0 || !r)
        return false;
    // Both end values are read before the loop, which overwrites them. The ramp is summed as a
    // double and rounded only when stored, so rounding errors do not build up from row to row.
    const double a = s.SignalData(c, r->begin);
    const double b = s.SignalData(c, r->end);
    const double step = (b - a) / r->length();
    double v = a;
    for (int32_t k = r->begin; k <= r->end; ++k) {
        s.SignalData(c, k) = toCode(v);
        v += step;
    }
    s.SelectBegin = s.SelectEnd = 0;
    s.DataSaved = false;
    return true;
}

// Unlike smoothSelection, leaves the selection in place.
bool zeroSelection(MeasurementState &s)
{
    const int c = currentChannel(s);
    const auto r = usableSelection(s);
    if (c == 0 || !r)
        return false;
    for (int32_t k = r->begin; k <= r->end; ++k)
        s.SignalData(c, k) = 0;
    return true;
}

std::optional<std::vector<int16_t>> copySelection(const MeasurementState &s)
{
    const int c = currentChannel(s);
    const auto r = usableSelection(s);
    if (c == 0 || !r)
        return std::nullopt;
    std::vector<int16_t> buffer;
    buffer.reserve(static_cast<std::size_t>(r->length()));
    for (int32_t k = r->begin; k <= r->end; ++k)
        buffer.push_back(s.SignalData(c, k));
    return buffer;
}

bool pasteBuffer(MeasurementState &s, const std::vector<int16_t> &buffer)
{
    const int c = currentChannel(s);
    const auto r = usableSelection(s);
    if (c == 0 || !r || buffer.empty())
        return false;
    // The last offset, counted from 0. Only the selection's start matters, not its end: a buffer
    // of 100 samples pasted at row 950 of 1000 gives min(99, 50) = 50, so 51 samples fill rows
    // 950..1000 and the rest are dropped.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(buffer.size()) - 1, samplesInUse(s) - r->begin);
    for (int64_t k = 0; k <= last; ++k)
        s.SignalData(c, static_cast<int32_t>(r->begin + k)) = buffer[static_cast<std::size_t>(k)];
    return true;
}

// ---- Shift ----

ShiftAngle parseShiftAngle(const QString &answer)
{
    QString text = answer.trimmed();
    if (text.isEmpty())
        return {};
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || std::isnan(v))
        return {};
    // Whole degrees first (halves to even), then the range: "360,4" is 360.
    const double degrees = std::nearbyint(v);
    // An infinite answer also ends here as out of range, before the cast to int32_t.
    if (!(degrees >= -360 && degrees <= 360))
        return {ShiftAngle::OutOfRange, 0};
    return {ShiftAngle::Angle, static_cast<int32_t>(degrees)};
}

QString shiftPreset(const QString &stored)
{
    bool ok = false;
    const double v = stored.trimmed().toDouble(&ok);
    // Limits the value before the integer cast, which is undefined for a double that does not fit.
    // Unreadable text and anything that rounds to 0 give an empty preset.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2147483647.0)
        return QString();
    const auto whole = static_cast<int64_t>(std::nearbyint(v));
    return whole == 0 ? QString() : QString::number(whole);
}

// ---- Copy values ----

int32_t copyChunkCount(int32_t n)
{
    if (n <= 0)
        return 0;
    // Matches the number of chunkDone calls of an uncancelled copyValuesText: 1500 rows give
    // max(1, 2) = 2, for the chunks starting at rows 1 and 1025.
    return std::max<int32_t>(static_cast<int32_t>(std::nearbyint(n / 1024.0)), (n + 1023) / 1024);
}

QString copyValuesText(const MeasurementState &s, const CopyCallbacks &callbacks)
{
    std::vector<int> columns;
    // Without superposition only the current channel is copied; with it, each channel that is both
    // active and switched on gets a column, in channel order.
    if (!s.Imposition) {
        if (const int c = currentChannel(s))
            columns.push_back(c);
    } else {
        for (int c = 1; c <= signalview::channelLimit(s); ++c)
            if (s.Active(c) != 0 && s.ChannelOn(c) != 0)
                columns.push_back(c);
    }
    const QString crlf = QStringLiteral("\r\n");
    const QChar tab = QLatin1Char('\t');
    auto headerLine = [&](const QString &label, auto &&field) {
        QString line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += tab;
            line += label + field(columns[i]);
        }
        return line + crlf;
    };
    QString columnHeaders =
        headerLine(QStringLiteral("Тип измерения: "),
                   [&](int c) {
                       const int t = s.ChannelType(c);
                       return t >= 0 && t < s.TypeNames.size() ? s.TypeNames[t] : QString();
                   }) +
        headerLine(QStringLiteral("Место: "), [&](int c) { return s.Place(c); }) +
        headerLine(QStringLiteral("Направление: "), [&](int c) { return s.Direct(c); });

    std::vector<double> scale(columns.size()); // Ku of each column, NaN without one
    std::vector<double> codeSize(columns.size()); // true mV per code at each column's range
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const float ku = s.Ku(columns[i]);
        // NaN makes every value of the column non-finite, so its cells stay empty while the tabs
        // still keep the later columns aligned.
        scale[i] = ku != 0 && std::isfinite(ku) ? static_cast<double>(ku) : std::nan("");
        codeSize[i] = milliVoltsPerCode(s, columns[i]);
    }

    // The measurement header and the column headers first; the rows follow chunk by chunk.
    const ProgramVersion version = programVersion();
    QString text = QStringLiteral("Varnetrix v%1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision) +
                   crlf + QStringLiteral("Станция: ") + s.Station + crlf + QStringLiteral("Гидроагрегат №") +
                   QString::number(s.Agregat) + crlf + QStringLiteral("Режим: ") + s.Mode + crlf +
                   QStringLiteral("Дата и время: ") + generalDateText(s.FileDateTime) + QLatin1Char('\n') +
                   QStringLiteral("Частота вращения: ") + s.RotorSpeedText + crlf + columnHeaders;
    const int32_t n = samplesInUse(s);
    // An estimate of 8 characters and a tab per value plus the line end. It only saves
    // reallocations; longer values still fit, and squeeze gives back the surplus.
    text.reserve(text.size() + static_cast<qsizetype>(n) * static_cast<qsizetype>(columns.size() * 9 + 2));
    // A column takes at most 41 characters, a tab and the 40 shortestText may write, so the buffer
    // holds up to 51 columns with the line end. Nothing checks this at run time.
    char line[64 * 33];
    for (int32_t first = 1; first <= n; first += 1024) {
        const int32_t last = std::min<int32_t>(n, first + 1023);
        for (int32_t k = first; k <= last; ++k) {
            char *out = line;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    *out++ = '\t';
                const int c = columns[i];
                // Code 1000 with a zero code of 200, 1.25 mV per code and a Ku of 2 gives 800 x
                // 1.25 / 2 = 500.
                const double v =
                    (static_cast<double>(s.SignalData(c, k)) - s.ChannelZeroCode(c)) * codeSize[i] / scale[i];
                if (std::isfinite(v))
                    out = shortestText(v, out);
            }
            *out++ = '\r';
            *out++ = '\n';
            text += QLatin1StringView(line, out - line);
        }
        if (callbacks.chunkDone)
            callbacks.chunkDone();
        // Asked only between chunks, so a cancelled copy returns the headers and whole rows up to
        // that point, not an empty text.
        if (callbacks.cancelled && callbacks.cancelled())
            break;
    }
    text.squeeze();
    return text;
}

// ---- Markers ----

QString markerRemarkField(const QString &text)
{
    return text.left(kMarkerRemarkLength).leftJustified(kMarkerRemarkLength, QLatin1Char(' '));
}

bool markerAdd(MeasurementState &s, double now)
{
    if (s.MarkerN < 0 || s.MarkerN >= kMarkerSlots)
        return false;
    const int n = s.MarkerN + 1;
    s.MarkerN = n;
    // The slot may have been filled in beforehand, since markerEditSlot admits it. A colour or
    // remark set there is kept; colour 0 counts as unset and a blank remark becomes a numbered
    // one.
    if (s.MarkerColor(n) == 0)
        s.MarkerColor(n) = 255;
    s.MarkerDate(n) = now;
    const QString prepared = s.MarkerRemark(n).trimmed();
    s.MarkerRemark(n) = markerRemarkField(prepared.isEmpty() ? QStringLiteral("Маркер №") + QString::number(n) : prepared);
    s.MarkerOn(n) = 1;
    s.MarkerShift(n) = 0;
    return true;
}

bool markerDelete(MeasurementState &s, int r)
{
    const int count = std::clamp(s.MarkerN, 0, kMarkerSlots);
    if (r < 1 || r > count)
        return false;
    // Later markers and the prepared slot (when there is one) move down by one.
    const int lastSource = count < kMarkerSlots ? count + 1 : count;
    for (int i = r; i < lastSource; ++i) {
        s.MarkerDate(i) = s.MarkerDate(i + 1);
        s.MarkerRemark(i) = s.MarkerRemark(i + 1);
        s.MarkerColor(i) = s.MarkerColor(i + 1);
        s.MarkerOn(i) = s.MarkerOn(i + 1);
        s.MarkerShift(i) = s.MarkerShift(i + 1);
    }
    // Slot `count` now becomes the prepared one. Its colour is not reset, so markerAdd will use it
    // if it is not 0.
    s.MarkerDate(count) = 0;
    s.MarkerRemark(count) = markerRemarkField(QString());
    s.MarkerOn(count) = 0;
    s.MarkerShift(count) = 0;
    s.MarkerN = count - 1;
    return true;
}

bool markerClear(MeasurementState &s)
{
    const int count = std::clamp(s.MarkerN, 0, kMarkerSlots);
    for (int i = 1; i <= count; ++i) {
        // Colour 0 makes markerAdd choose its default of 255 when the slot is used again.
        s.MarkerColor(i) = 0;
        s.MarkerDate(i) = 0;
        s.MarkerRemark(i) = markerRemarkField(QString());
        s.MarkerOn(i) = 0;
        s.MarkerShift(i) = 0;
    }
    s.MarkerN = 0;
    return true;
}

std::optional<int> markerEditSlot(const MeasurementState &s, int row)
{
    // With 3 markers rows 1..4 can be edited, the fourth being the prepared slot; when all slots
    // are taken there is no such extra row.
    if (row < 1 || row > s.MarkerN + 1 || row > kMarkerSlots)
        return std::nullopt;
    return row;
}

std::optional<int32_t> markerShiftValue(const QString &answer)
{
    QString text = answer.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double whole = std::nearbyint(v);
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(whole);
}

void saveMarkers(const MeasurementState &s)
{
    const QString section = QStringLiteral("Marker");
    // Declared before the first write and alive until the function returns, so every SaveSetting
    // below happens within its lifetime.
    settings::Batch batch;
    const int count = std::clamp(s.MarkerN, 0, kMarkerSlots);
    settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerN"), QString::number(count));
    // Only slots 1..count are written: the prepared slot is not saved, and entries with higher
    // numbers from an earlier save are not touched, so MarkerN tells which entries count.
    for (int n = 1; n <= count; ++n) {
        const QString k = QString::number(n);
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerDate") + k, generalDateText(s.MarkerDate(n)));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerRemark") + k, markerRemarkField(s.MarkerRemark(n)));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerColor") + k, QString::number(s.MarkerColor(n)));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerOn") + k, QString::number(s.MarkerOn(n)));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("MarkerShift") + k, QString::number(s.MarkerShift(n)));
    }
}

} // namespace signaledit
