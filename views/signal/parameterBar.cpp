/*
 * Turns the measurement state and a set of band values into the texts, tooltips and joined line of
 * the parameter bar. fillParameterBar settles the unit divisor and passes the current channel to
 * parameterBarTexts, which picks the panels by channel type and leaves the values to helpers.
 * Helpers that read measured values test for nothing measured first, so that numbers left in the
 * state are not shown as results. Only fillParameterBar writes to the state.
 */
#include "views/signal/parameterBar.h"

#include "core/modFormat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace signalview {

namespace {

const QString kUnknown = QStringLiteral("?");

QString plain(int32_t v)
{
    return QString::number(v);
}

QString firstHarmonic(const MeasurementState &s)
{
    if (nothingMeasured(s))
        return QStringLiteral("1 гарм.: ") + kNothingMeasured;
    // An amplitude must exceed 1 to be shown with its phase: 2 is shown, while 1, 0 or a negative
    // one reads "?".
    const int32_t a = s.ProbeAmpl(0);
    if (a > 1)
        return QStringLiteral("1 гарм.: ") + plain(a) + QStringLiteral("мкм / ") + plain(s.ProbePhase(0)) +
               QStringLiteral("° ");
    return QStringLiteral("1 гарм.: ?");
}

// Band k of a channel of `type`: its values; "-" with nothing measured, "…" while they are being
// computed, "?" where they could not be (as the first harmonic's), never the 0 left in their place.
QString band(const MeasurementState &s, const ShownBands &b, int type, int k, bool withMean)
{
    if (nothingMeasured(s))
        return kNothingMeasured;
    // Pending is asked before bandComputed, so a band still being computed does not read as one
    // that failed. The arrays are read only after both tests.
    if (b.pending)
        return kValuePending;
    if (!bandComputed(b.result, type, k))
        return kUnknown;
    const std::size_t i = static_cast<std::size_t>(k);
    if (withMean)
        return plain(b.max[i]) + QStringLiteral(" / ") + plain(b.mean[i]) + QStringLiteral("мкм ");
    return plain(type == 0 ? b.max[i] : b.mean[i]) + QStringLiteral("мкм ");
}

QString bandTip(const MeasurementState &s, const char *name)
{
    return QString::fromUtf8(name) +
           (s.SignalParameterMax ? QStringLiteral(": максимальное / среднее значение") : QStringLiteral(": среднее значение"));
}

QString offsetText(const MeasurementState &s, int ch)
{
    if (nothingMeasured(s))
        return kNothingMeasured;
    const auto v = shaftOffset(s, ch);
    // The unit follows the marker too, so a missing offset reads "?мкм "; 12.6 reads "13мкм ".
    return (v ? QString::number(*v, 'f', 0) : kUnknown) + QStringLiteral("мкм ");
}

} // namespace

QString parameterValueText(const MeasurementState &s, int ch, double code, bool roundDown)
{
    if (nothingMeasured(s))
        return kNothingMeasured;
    const int32_t divisor = s.UnitDivisor != 0 ? s.UnitDivisor : 1;
    // With 0.5 mV per code, Zero 20 and Ku 8, code 210 gives (105 - 20) / 8 = 10.625. The division
    // is in floating point, so Ku 0 yields an infinity or NaN, which the next test turns into "?".
    double v = (code * milliVoltsPerCode(s, ch) - s.Zero(ch)) / static_cast<double>(s.Ku(ch)) / divisor;
    if (!std::isfinite(v))
        return kUnknown + QLatin1Char(' ') + s.UnitName;
    // Floor goes down for negative values as well: 10.625 becomes 10 and -2.3 becomes -3.
    if (divisor == 1 && roundDown)
        v = std::floor(v);
    return formatStandard(v) + QLatin1Char(' ') + s.UnitName;
}

ParameterBarFill parameterBarTexts(const MeasurementState &s, int ch, const ShownBands &bands)
{
    ParameterBarFill fill;
    if (ch < 1 || ch > 32)
        return fill;
    // Panel numbers must stay within 1..5, as the array index is unchecked. Call it once per
    // panel, since every call adds to the shown count.
    auto set = [&](int panel, const QString &text, const QString &tip) {
        fill.panels[panel - 1] = {text, tip, true};
        ++fill.shown;
    };
    // The row count is cut to the array's upper bound, so that reading the last row stays inside
    // SignalData.
    const int32_t rows = std::min<int32_t>(s.SignalDataN, static_cast<int32_t>(decltype(s.SignalData)::hi2));
    auto sample = [&](int32_t row) -> QString {
        if (nothingMeasured(s))
            return kNothingMeasured;
        if (rows < 1)
            return kUnknown + QLatin1Char(' ') + s.UnitName;
        return parameterValueText(s, ch, s.SignalData(ch, row), true);
    };
    auto initial = [&] { return QStringLiteral("Начальное: ") + sample(1); };
    auto final = [&] { return QStringLiteral("Конечное: ") + sample(rows); };
    auto maximum = [&] { return QStringLiteral("Максимальное: ") + parameterValueText(s, ch, s.SignalPeak(ch), true); };
    auto mean = [&] { return QStringLiteral("Среднее: ") + parameterValueText(s, ch, s.SignalMean(ch), true); };
    auto current = [&] { return QStringLiteral("Текущее: ") + parameterValueText(s, ch, s.SignalLast(ch), false); };

    bool line = false;
    switch (s.ChannelType(ch)) {
    case 0:
        set(1, QStringLiteral("ОУ (0-20Гц): ") + band(s, bands, 0, 1, false),
            QStringLiteral("Общий уровень - максимальное значение"));
        set(2, firstHarmonic(s), QStringLiteral("Усредненная амплитуда 1 гармоники"));
        set(3, QStringLiteral("Смещение: ") + offsetText(s, ch), QStringLiteral("Смещение вала в сторону датчика"));
        line = true;
        break;
    case 1: {
        // One flag picks both the band text and its tooltip, so the pair of values in the panel
        // and the wording of the tip stay in step.
        const bool m = s.SignalParameterMax;
        set(1, QStringLiteral("ОУ (0-200Гц): ") + band(s, bands, 1, 0, m), bandTip(s, "Общий уровень"));
        set(2, QStringLiteral("0-1Гц: ") + band(s, bands, 1, 1, m), bandTip(s, "НЧ"));
        set(3, QStringLiteral("1-30Гц: ") + band(s, bands, 1, 2, m), bandTip(s, "СЧ"));
        set(4, QStringLiteral("30-200Гц: ") + band(s, bands, 1, 3, m), bandTip(s, "ВЧ"));
        set(5, firstHarmonic(s), QStringLiteral("1 гармоника: амлитуда / фаза"));
        line = true;
        break;
    }
    case 3: {
        // RotorSpeedText is written by readout::OutDataText for a tachometer channel, so that call
        // has to come first for the panel to show the present speed.
        const bool none = nothingMeasured(s);
        set(1, QStringLiteral("Частота вращения: ") + (none ? kNothingMeasured : s.RotorSpeedText),
            QStringLiteral("Частота вращения"));
        set(2,
            QStringLiteral("Количество оборотов: ")
                + (none ? kNothingMeasured : plain(revolutionsInRange(s)) + QLatin1Char(' ')),
            QStringLiteral("Количество оборотов"));
        set(3, QStringLiteral("Частота 1 гармоники: ") + formatStandard(s.FreqOneGarmonic) + QStringLiteral(" Гц "),
            QStringLiteral("Частота 1 гармоники"));
        line = true;
        break;
    }
    case 4:
        set(1, maximum(), QStringLiteral("Максимальное"));
        break;
    case 5:
    case 6:
        set(1, initial(), QStringLiteral("Начальное"));
        set(2, final(), QStringLiteral("Конечное"));
        set(3, maximum(), QStringLiteral("Максимальное"));
        set(4, mean(), QStringLiteral("Среднее"));
        set(5, current(), QStringLiteral("Текущее"));
        break;
    case 7:
        set(1, initial(), QStringLiteral("Начальное"));
        set(2, final(), QStringLiteral("Конечное"));
        set(3, maximum(), QStringLiteral("Максимальное"));
        set(4, mean(), QStringLiteral("Среднее"));
        break;
    default:
        break;
    }
    if (line) {
        for (const ParameterPanel &panel : fill.panels) {
            if (!panel.visible)
                continue;
            if (!fill.parameterLine.isEmpty())
                fill.parameterLine += QStringLiteral("     ");
            fill.parameterLine += panel.text;
        }
    }
    return fill;
}

ParameterBarFill fillParameterBar(MeasurementState &s, const ShownBands &bands)
{
    // The correction stays in the state for later readers. parameterValueText guards against 0
    // itself, because parameterBarTexts can also be called directly with a const state.
    if (s.UnitDivisor == 0)
        s.UnitDivisor = 1;
    return parameterBarTexts(s, s.FirstChannelActive, bands);
}

int parameterPanelWidth(int barWidth, int shown)
{
    if (shown <= 0)
        return 0;
    // A bar of 1000 with 3 panels gives 333 each, and 1005 / 2 = 502.5 goes to 502, so the panels
    // together can miss the bar's width slightly.
    return static_cast<int>(std::nearbyint(static_cast<double>(barWidth) / shown));
}

} // namespace signalview
