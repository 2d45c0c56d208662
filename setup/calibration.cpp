/*
 * Checks a gap typed as text, works out a channel's factor from two readings and that gap, and
 * words the messages. The verdict of checkGap selects the text in gapWarning, and an accepted gap
 * is a whole number fit for factor to divide by.
 */
#include "setup/calibration.h"

#include "core/modValue.h"
#include "core/settingsText.h"

#include <cmath>
#include <limits>

namespace calibration {

GapCheck checkGap(const QString &text)
{
    if (text.isEmpty())
        return {Gap::Cancel};
    const auto v = settingsText::toDouble(text);
    // NaN would pass both range comparisons below, so it is refused here.
    if (!v || !std::isfinite(*v))
        return {Gap::NotNumber};
    // Rounding comes before the limits, so 499.6 is accepted as 500 and 3000.4 as 3000.
    const double g = std::nearbyint(*v);
    if (g < 500.0)
        return {Gap::TooSmall};
    if (g > 3000.0)
        return {Gap::TooLarge};
    return {Gap::Accepted, static_cast<int32_t>(g)};
}

QString gapWarning(Gap verdict, bool advice)
{
    QString first;
    switch (verdict) {
    case Gap::NotNumber: return QStringLiteral("Величина зазора должна быть числовым значением.");
    case Gap::TooSmall: first = QStringLiteral("Величина зазора слишком мала."); break;
    case Gap::TooLarge: first = QStringLiteral("Величина зазора слишком велика."); break;
    // Accepted and Cancel need no warning.
    default: return QString();
    }
    return advice ? first + QStringLiteral("\r\n") + kGapAdvice : first;
}

// The order of the readings does not matter, and the result is cut, not rounded, to two decimals:
// 1.239 becomes 1.23.
double factor(double u0, double ug, int32_t gap)
{
    if (gap <= 0)
        return 0.0;
    // The readings are codes at ±10 V, whatever range the channel has in the table.
    return std::floor(std::fabs(u0 - ug) * kMilliVoltsPerCodeWidest / gap * 100.0) / 100.0;
}

QString factorText(double k)
{
    return settingsText::singleText(static_cast<float>(k));
}

QString channelText(int channel, const QString &place, const QString &direct)
{
    return QStringLiteral(" канала №") + QString::number(channel) + QStringLiteral(" (") + place +
           QStringLiteral(" ") + direct + QStringLiteral(").");
}

QString listLine(int channel, const QString &place, const QString &direct)
{
    return QStringLiteral("\r\nканал №") + QString::number(channel) + QStringLiteral(" (") + place +
           QStringLiteral(" ") + direct + QStringLiteral(");");
}

} // namespace calibration
