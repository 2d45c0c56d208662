// What the oscillogram takes from the shared helpers: number and time texts, the display unit of
// an amplitude and the time-grid step. Gathered here so the view has one place to reach them.
#pragma once

#include <QString>
#include <cstdint>

namespace signalview {

// The shortest decimal text: up to 15 significant digits, decimal comma, no grouping ("2,5").
QString shortestNumberText(double value);
// The "Standard" form: digits grouped by three with plain blanks, exactly two decimals ("1 234,50").
QString standardNumberText(double value);
// Step of the time grid for a shown span in seconds; 0 when the span has none.
double timeGridStep(double span);
// Clock text of a time in seconds after the first sample in memory.
QString signalTimeText(double seconds);
// Chooses UnitName and UnitDivisor for an amplitude of the current channel.
void selectUnitScale(int32_t value);

} // namespace signalview
