/*
 * Both conversions treat a date as a signed day count plus an unsigned time of day, so negative
 * dates need care.
 */
#include "core/oledate.h"

#include <cmath>

namespace oledate {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double fromDateTime(const QDateTime &dateTime)
{
    const double days = static_cast<double>(kEpoch.daysTo(dateTime.date()));
    // 29 December 1899 18:00 gives days -1 and fraction 0.75, hence -1.75.
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the whole part counts down while the fraction still adds time of day.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toDateTime(double date)
{
    // NaN and infinities give an invalid QDateTime, as casting them to an integer is undefined.
    if (!std::isfinite(date))
        return {};
    const double whole = std::trunc(date);
    // Unsigned, so -1.75 splits into day -1 and 0.75.
    const double fraction = std::fabs(date - whole);
    qint64 ms = static_cast<qint64>(std::nearbyint(fraction * kMsPerDay));
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        days += date < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

} // namespace oledate
