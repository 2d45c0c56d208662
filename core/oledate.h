// Dates as the state, the settings and the data files keep them: a 64-bit float counting days
// since 30 December 1899 00:00 (local time), the fraction being the time of day.
#pragma once

#include <QDateTime>

namespace oledate {

double fromDateTime(const QDateTime &dateTime);
QDateTime toDateTime(double date);
// The current local date and time.
double now();

} // namespace oledate
