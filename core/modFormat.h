// Texts and values the windows show for measured numbers: the display unit of an amplitude,
// the unit of a channel, clock and duration texts, the time-grid step, byte counts, and the
// picture formats of numbers ("### ###", "00", "###.0", ...).
//
// Numbers are written the Russian way whatever the desktop locale: decimal comma, digit groups
// separated by a plain blank (QLocale's Russian group separator is a no-break space, which the
// program's texts never use).
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// ---- Units ----

// Display unit of an amplitude `value` (in the base unit of the current channel's type): sets
// modValue.UnitName and modValue.UnitDivisor. A caller shows v as v / UnitDivisor, a blank and
// UnitName.
void SelectUnitScale(int32_t value);

// Unit text of the channel's type; empty for a type without a unit or a channel outside 1..32.
QString ChannelUnit(int16_t channel);

// ---- Time ----

// Step of the time grid for a span in seconds; 0 above 10 hours.
double TimeGridStep(double span);

// The date value (days) of that many seconds: the time of day plus the whole days it holds.
double TimeFromSeconds(int32_t seconds);

// "hh:mm:ss" with ".mmm" when there are milliseconds; empty for 0.
QString FormatTimeMs(double seconds);

// "01 мин 15 сек", "01 сут 01 час 01 мин 01 сек"; empty for 0.
QString FormatDuration(double seconds);

// Clock text of a point `seconds` after the start of the record shown: the locale's long time of
// day (clock time when ViewRealTime is set, offset by the start of the current page of a continuous
// record at its scale, in whole seconds), with ".mmm" when there are milliseconds.
QString FormatSignalTime(double seconds);

// "hh:mm:ss.mmm" of a sample (from 1) at the rate FreqDesc; empty while FreqDesc is not positive.
QString FormatSampleTime(int32_t sample);

// ---- Sizes ----

// "2 Кб": the count in the largest unit it exceeds, rounded to a whole number.
QString FormatBytes(double bytes);
// "1,5 Кб": one decimal from 1024 bytes on, the plain count below.
QString FormatBytesFine(double bytes);

// ---- Number texts ----

// The number in a picture format: '0' a digit always shown, '#' a digit shown only when needed,
// '.' the decimal comma, any other character (the blank of "### ###") shown as it stands. Digits
// beyond the picture's integer places stay in front; a picture of only '#' shows nothing for 0,
// and unused places leave their blanks, so formatPattern(5, "### ###") is " 5". Halves round to
// the even neighbour.
QString formatPattern(double value, QStringView pattern);

// The "Standard" number text: digits grouped by three with plain blanks, two decimals.
QString formatStandard(double value);

// The plain number text of a value (up to 15 significant digits, decimal comma, no grouping).
QString numberText(double value);

// The locale's long time format without its time-zone part ("HH:mm:ss").
QString longTimeFormat();
