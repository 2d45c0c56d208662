// The text forms of values in the settings store. Numbers are written in the Russian form with a
// decimal comma and no digit groups ("0,25", "1048576"); reading accepts a comma or a point.
// Booleans are "True" and "False"; reading also takes any number (0 = False). A reading that
// cannot convert its text gives nothing, and the caller falls back to the key's default.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace settingsText {

QString boolText(bool value);
QString wholeText(int64_t value);
QString singleText(float value);  // up to 7 significant digits
QString doubleText(double value); // up to 15 significant digits

std::optional<double> toDouble(const QString &text);
std::optional<float> toSingle(const QString &text);
// Rounded to the nearest whole number, a half to the even neighbour; nothing outside the type.
std::optional<int32_t> toWhole(const QString &text);
std::optional<int16_t> toShort(const QString &text);
std::optional<bool> toBool(const QString &text);
// The number at the start of the text, a point as decimal separator; blanks, tabs and line feeds
// are skipped and the rest ignored; no number at all gives 0.
double leadingNumber(const QString &text);
// leadingNumber rounded to a whole number; nothing when it lies outside 32 bits.
std::optional<int32_t> leadingWhole(const QString &text);
// "dd.MM.yyyy[ H:mm[:ss]]", "H:mm[:ss]", ISO dates, or a plain number of days.
std::optional<double> toDate(const QString &text);

} // namespace settingsText
