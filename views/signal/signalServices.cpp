/*
 * Formats numbers and clock times as display text and takes grid steps and amplitude units from
 * fixed tables. The text and step functions depend on their argument alone. selectUnitScale
 * instead reads the current channel from the shared modValue and leaves its answer there, so it
 * has to run again whenever the amplitude or the channel changes, before UnitName and UnitDivisor
 * are used.
 */
#include "views/signal/signalServices.h"

#include "core/modValue.h"

#include <cmath>

namespace signalview {

QString shortestNumberText(double value)
{
    // Format 'g' drops trailing zeros and hides the last binary digits, so 0.1 + 0.2 reads "0,3";
    // from 1e15 on it switches to an exponent.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString standardNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Hundredths, halves to even, then the whole part grouped by three.
    const double hundredths = std::nearbyint(value * 100.0);
    // The sign comes from the rounded value, so -0.004 gives "0,00" and not "-0,00".
    const bool negative = hundredths < 0;
    const double magnitude = std::fabs(hundredths);
    const double whole = std::floor(magnitude / 100.0);
    const int cents = static_cast<int>(magnitude - whole * 100.0);
    const QString digits = QString::number(whole, 'f', 0);
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // A blank goes in where the digits still to come are a multiple of three: "1234" is split
        // before index 1, and i > 0 keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += digits[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') +
           QString::number(cents).rightJustified(2, QLatin1Char('0'));
}

double timeGridStep(double span)
{
    // The bounds are inclusive and each step is a tenth of its bound: a span of 3 falls under 5
    // and gets 0.5, about six intervals.
    static const double tenths[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
    for (double limit : tenths)
        if (span <= limit)
            return limit / 10;
    static const double limits[][2] = {{300, 30},     {600, 60},     {1200, 120},   {3000, 300},
                                       {6000, 600},   {12000, 1200}, {18000, 1800}, {36000, 3600}};
    for (const auto &row : limits)
        if (span <= row[0])
            return row[1];
    // Spans above 36000 seconds, and NaN, end here; a caller has to test for 0 before advancing by
    // the step.
    return 0;
}

QString signalTimeText(double seconds)
{
    // Rounding to whole milliseconds before splitting lets the carry reach every field: 59.9996
    // becomes 60000 ms and reads "00:01:00".
    const double ms = std::nearbyint(seconds * 1000.0);
    const qint64 total = static_cast<qint64>(ms);
    const qint64 s = total / 1000;
    const int rest = static_cast<int>(total % 1000);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                       .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(s % 60, 2, 10, QLatin1Char('0'));
    if (rest != 0)
        text += QStringLiteral(".%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

void selectUnitScale(int32_t value)
{
    MeasurementState &s = modValue;
    // Reset first, so that a channel outside 1..32 or a type without a unit leaves an empty name
    // and divisor 1, never the previous channel's.
    s.UnitName.clear();
    s.UnitDivisor = 1;
    const int32_t c = s.FirstChannelActive;
    if (c < 1 || c > 32)
        return;
    struct Unit {
        const char *name;
        int32_t divisor;
    };
    // Each limit belongs to the larger unit: for type 0, 4999 stays in the first unit while 5000
    // takes divisor 1000 and reads as 5.
    auto pick = [&](const Unit (&units)[4], const int32_t (&limits)[3]) {
        int i = 0;
        while (i < 3 && !(value < limits[i]))
            ++i;
        s.UnitName = QString::fromUtf8(units[i].name);
        s.UnitDivisor = units[i].divisor;
    };
    switch (s.ChannelType(c)) {
    case 0:
    case 1:
    case 8: {
        static const Unit u[4] = {{"мкм", 1}, {"мм", 1000}, {"см", 10000}, {"м", 1000000}};
        pick(u, {5000, 50000, 5000000});
        break;
    }
    case 2: {
        // With the last two limits equal the third entry is never reached; from 5000000 on the
        // fourth is taken.
        static const Unit u[4] = {{"г", 1}, {"кг", 1000}, {"т", 1000000}, {"т", 1000000}};
        pick(u, {5000, 5000000, 5000000});
        break;
    }
    case 3:
    case 4:
    case 5: {
        static const Unit u[4] = {{"мВ", 1}, {"В", 1000}, {"кВ", 1000000}, {"кВ", 1000000}};
        pick(u, {5000, 5000000, 5000000});
        break;
    }
    case 9: {
        static const Unit u[4] = {{"Вт", 1}, {"кВт", 1000}, {"МВт", 1000000}, {"МВт", 1000000}};
        pick(u, {5000, 5000000, 5000000});
        break;
    }
    case 6:
        s.UnitName = QStringLiteral("кгс/см2");
        break;
    case 7:
        s.UnitName = QStringLiteral("°C");
        break;
    default:
        break;
    }
}

} // namespace signalview
