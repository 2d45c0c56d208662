/*
 * Turns measurement values into display text: units, times, sizes and plain numbers. Times are
 * first split by splitSeconds into whole fields, which are then written as digits or turned into a
 * fraction of a day for the locale's long time. Sizes and fixed-decimal numbers go through
 * formatPattern, which writes a decimal comma whatever the locale; milliseconds follow a point.
 * The shared state is modValue: SelectUnitScale writes the unit name and divisor there, and other
 * functions read channel types, the sampling rate and the record's start from it.
 */
#include "core/modFormat.h"

#include "core/modValue.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

QString tr8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Whole-number fields of a time in seconds. Milliseconds that round up to a full second carry
// into the seconds (and on into minutes and hours).
struct ClockFields {
    int64_t h = 0;
    int64_t m = 0;
    int64_t s = 0;
    int64_t ms = 0;
};

// Floors at each step, so only the hours can be negative: -1 s becomes h = -1, m = 59, s = 59.
// Values that are not finite give all zeros.
ClockFields splitSeconds(double t, bool withMs)
{
    ClockFields f;
    if (!std::isfinite(t))
        return f;
    // Far beyond any record; keeps the fields inside 64-bit integers.
    t = std::clamp(t, -1e15, 1e15);
    const double h = std::floor(t / 3600);
    const double m = std::floor((t - 3600 * h) / 60);
    const double s = std::floor(t - 3600 * h - 60 * m);
    f.h = static_cast<int64_t>(h);
    f.m = static_cast<int64_t>(m);
    f.s = static_cast<int64_t>(s);
    // Without milliseconds the fraction is cut, not rounded: 59.9996 stays 59 s. With them it
    // rounds to 1000 ms and carries to 1 min 0 s.
    if (withMs) {
        f.ms = static_cast<int64_t>(std::nearbyint((t - 3600 * h - 60 * m - s) * 1000));
        if (f.ms >= 1000) {
            f.ms -= 1000;
            if (++f.s == 60) {
                f.s = 0;
                if (++f.m == 60) {
                    f.m = 0;
                    ++f.h;
                }
            }
        }
    }
    return f;
}

QString digits(int64_t n, int width)
{
    // The width is a minimum, so 123 hours print as "123".
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString clockText(const ClockFields &f)
{
    return digits(f.h, 2) + QLatin1Char(':') + digits(f.m, 2) + QLatin1Char(':') + digits(f.s, 2);
}

double timeSerial(const ClockFields &f)
{
    // Milliseconds are left out, so callers that show them append them to the text. Hours may pass
    // 23: 36 h gives 1.5.
    return static_cast<double>(f.h * 3600 + f.m * 60 + f.s) / 86400.0;
}

// Time of day of a date value as the locale's long time.
QString longTimeOfDay(double date)
{
    // For a negative date the size of the fraction is still the time of day: -1.25 is 06:00.
    double frac = std::fabs(date - std::trunc(date));
    // Rounding is needed because a second is rarely exact as a fraction of a day; cutting could
    // show one second less.
    int64_t secs = static_cast<int64_t>(std::nearbyint(frac * 86400.0));
    if (secs >= 86400 || secs < 0)
        secs = 0;
    return QTime(0, 0).addSecs(static_cast<int>(secs)).toString(longTimeFormat());
}

bool isDigitPlace(QChar c)
{
    // A '0' place prints a digit even when the number has none there; a '#' place then prints
    // nothing.
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

} // namespace

// ---- Units ----

void SelectUnitScale(int32_t value)
{
    MeasurementState &s = modValue;
    // Reset first, so the early returns below leave an empty name and a divisor of 1, never the
    // last channel's unit.
    s.UnitName.clear();
    s.UnitDivisor = 1;
    const int32_t ch = s.FirstChannelActive;
    if (ch < 1 || ch > 32)
        return;
    const int32_t type = s.ChannelType(ch);
    struct Step {
        const char *name;
        int32_t divisor;
    };
    // Units below 5000, from 5000, from 50000 and from 5000000.
    std::array<Step, 4> steps;
    switch (type) {
    case 0:
    case 1:
    case 8: steps = {{{"мкм", 1}, {"мм", 1000}, {"см", 10000}, {"м", 1000000}}}; break;
    // Types with three units repeat the middle one, because the index below always picks from four
    // bands.
    case 2: steps = {{{"г", 1}, {"кг", 1000}, {"кг", 1000}, {"т", 1000000}}}; break;
    case 3:
    case 4:
    case 5: steps = {{{"мВ", 1}, {"В", 1000}, {"В", 1000}, {"кВ", 1000000}}}; break;
    // Pressure and temperature keep their unit, so they keep the divisor 1 at every size.
    case 6: steps = {{{"кгс/см2", 1}, {"кгс/см2", 1}, {"кгс/см2", 1}, {"кгс/см2", 1}}}; break;
    case 7: steps = {{{"°C", 1}, {"°C", 1}, {"°C", 1}, {"°C", 1}}}; break;
    case 9: steps = {{{"Вт", 1}, {"кВт", 1000}, {"кВт", 1000}, {"МВт", 1000000}}}; break;
    default: return;
    }
    // A length of 7200 falls in the second band and gets "мм" with divisor 1000, so it shows as
    // 7.2. Negative values take the first band.
    const int index = value < 5000 ? 0 : value < 50000 ? 1 : value < 5000000 ? 2 : 3;
    s.UnitName = tr8(steps[static_cast<std::size_t>(index)].name);
    s.UnitDivisor = steps[static_cast<std::size_t>(index)].divisor;
}

QString ChannelUnit(int16_t channel)
{
    if (channel < 1 || channel > 32)
        return QString();
    switch (modValue.ChannelType(channel)) {
    case 0:
    case 1:
    case 8: return tr8("мкм");
    case 2: return tr8("к");
    case 3:
    case 4:
    case 5: return tr8("мВ");
    case 6: return tr8("кгс/см2");
    case 7: return tr8("°C");
    case 9: return tr8("Вт");
    default: return QString();
    }
}

// ---- Time ----

double TimeGridStep(double span)
{
    // The limits must stay ascending, since the first one not below the span wins. A span of 7 s
    // takes 10 and gives a step of 1 s.
    static constexpr double limits[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5,  1,    2,     5,     10,    20,
                                        50,   100,  200,  300, 600, 1200, 3000, 6000, 12000, 18000, 36000};
    for (double limit : limits)
        if (span <= limit)
            return limit / 10;
    // Spans above 36000 s have no step; a caller must check for 0 before dividing by it.
    return 0;
}

double TimeFromSeconds(int32_t seconds)
{
    // Rounds the day down for negative input too, so the rest stays within 0 to 86399: -1 s is day
    // -1 plus 86399 s. The 64-bit cast keeps the negation of the smallest int32_t from
    // overflowing.
    const int64_t days = seconds >= 0 ? seconds / 86400 : -((-static_cast<int64_t>(seconds) + 86399) / 86400);
    const ClockFields f = splitSeconds(static_cast<double>(seconds - days * 86400), false);
    return static_cast<double>(days) + timeSerial(f);
}

QString FormatTimeMs(double seconds)
{
    const ClockFields f = splitSeconds(seconds, true);
    // Tested after rounding, so 0.0004 s also gives an empty text.
    if (f.h == 0 && f.m == 0 && f.s == 0 && f.ms == 0)
        return QString();
    QString text = clockText(f);
    if (f.ms != 0)
        text += QLatin1Char('.') + digits(f.ms, 3);
    return text;
}

QString FormatDuration(double seconds)
{
    double days = 0;
    double rest = seconds;
    if (std::isfinite(seconds)) {
        // Whole days come off first, which keeps the hours below 24. A value that is not finite
        // skips this and ends as an empty text.
        days = std::floor(std::clamp(seconds, -1e15, 1e15) / 86400);
        rest = seconds - 86400 * days;
    }
    const ClockFields f = splitSeconds(rest, false);
    const auto d = static_cast<int64_t>(days);
    if (d == 0 && f.h == 0 && f.m == 0 && f.s == 0)
        return QString();
    // Each longer text is built on the shorter one, so zero units are dropped only at the front:
    // 3600 s reads "01 час 00 мин 00 сек".
    const QString sec = digits(f.s, 2) + tr8(" сек");
    if (d == 0 && f.h == 0 && f.m == 0)
        return sec;
    const QString min = digits(f.m, 2) + tr8(" мин ") + sec;
    if (d == 0 && f.h == 0)
        return min;
    const QString hour = digits(f.h, 2) + tr8(" час ") + min;
    if (d == 0)
        return hour;
    return digits(d, 2) + tr8(" сут ") + hour;
}

QString FormatSignalTime(double seconds)
{
    const MeasurementState &s = modValue;
    // On a page of a continuous record the time counts from the record's start: the frames before
    // the page's first row come first, to the millisecond.
    const ClockFields f = splitSeconds(seconds + secondsBeforeFirstRow(s), true);
    // Only the time of day is shown in the end, so 90000 s without ViewRealTime reads as one
    // o'clock.
    double t = timeSerial(f);
    if (s.ViewRealTime)
        t = s.FileDateTime + t;
    QString text = longTimeOfDay(t);
    if (f.ms != 0)
        text += QLatin1Char('.') + digits(f.ms, 3);
    return text;
}

QString FormatSampleTime(int32_t sample)
{
    const int32_t rate = modValue.FreqDesc;
    if (rate <= 0)
        return QString();
    // Samples count from 1, so sample 1 is at zero. At rate 1000, sample 1501 gives
    // "00:00:01.500".
    const ClockFields f = splitSeconds((static_cast<double>(sample) - 1) / rate, true);
    return clockText(f) + QLatin1Char('.') + digits(f.ms, 3);
}

// ---- Sizes ----

QString FormatBytes(double bytes)
{
    double value = bytes;
    const char *unit = "байт";
    // The bounds are strict: exactly 1024 stays "1024 байт", while 1536 becomes "2 Кб".
    if (bytes > 1073741824.0) {
        value = bytes / 1073741824.0;
        unit = "Гб";
    } else if (bytes > 1048576.0) {
        value = bytes / 1048576.0;
        unit = "Мб";
    } else if (bytes > 1024.0) {
        value = bytes / 1024.0;
        unit = "Кб";
    }
    return formatPattern(value, u"0") + QLatin1Char(' ') + tr8(unit);
}

QString FormatBytesFine(double bytes)
{
    if (bytes < 1024.0)
        return numberText(bytes) + tr8(" байт");
    if (bytes < 1048576.0)
        return formatPattern(bytes / 1024.0, u"###.0") + tr8(" Кб");
    if (bytes < 1073741824.0)
        return formatPattern(bytes / 1048576.0, u"###.0") + tr8(" Мб");
    return formatPattern(bytes / 1073741824.0, u"###.0") + tr8(" Гб");
}

// ---- Number texts ----

QString formatPattern(double value, QStringView pattern)
{
    if (!std::isfinite(value))
        return QString();
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QStringView intPat = point < 0 ? pattern : pattern.left(point);
    const QStringView fracPat = point < 0 ? QStringView() : pattern.mid(point + 1);

    int decimals = 0;
    for (QChar c : fracPat)
        decimals += isDigitPlace(c) ? 1 : 0;
    // A double holds about 15 significant digits; further places in the pattern print nothing.
    decimals = std::min(decimals, 15);

    // All digits of |value| rounded to `decimals` places, as one digit string.
    const bool negative = value < 0;
    // Rounding the whole number at once lets a carry reach the integer part: 0.996 with two places
    // becomes "100", hence 1 and "00". Exact halves go to the even digit.
    const double scaled = std::nearbyint(std::fabs(value) * std::pow(10.0, decimals));
    QString all = QString::number(scaled, 'f', 0);
    // Leaves at least one integer digit before the split: 0.05 with two places turns "5" into
    // "005".
    if (all.size() <= decimals)
        all = QString(decimals - all.size() + 1, QLatin1Char('0')) + all;
    QString intDigits = all.left(all.size() - decimals);
    const QString fracDigits = all.right(decimals);
    while (!intDigits.isEmpty() && intDigits.front() == QLatin1Char('0'))
        intDigits.remove(0, 1);
    // A value that rounds to zero loses its sign, so -0.004 with two places has no minus.
    const bool showSign = negative && scaled != 0;

    // Integer part, filled from the right.
    qsizetype leftmostPlace = -1;
    for (qsizetype i = 0; i < intPat.size(); ++i)
        if (isDigitPlace(intPat[i])) {
            leftmostPlace = i;
            break;
        }
    QString out;
    qsizetype next = intDigits.size(); // digits not yet placed: intDigits.left(next)
    qsizetype signAt = -1;             // position in `out`, counted from its end
    if (leftmostPlace < 0) {
        out = intDigits;
        signAt = out.size();
        next = 0;
    }
    for (qsizetype i = intPat.size() - 1; i >= 0; --i) {
        const QChar c = intPat[i];
        // Literals are printed even when no digits are left, so 5 in "### ##0" comes out with a
        // leading blank.
        if (!isDigitPlace(c)) {
            out.prepend(c);
            continue;
        }
        if (next > 0) {
            out.prepend(intDigits[--next]);
            signAt = out.size();
        } else if (c == QLatin1Char('0')) {
            out.prepend(c);
            signAt = out.size();
        }
        if (i == leftmostPlace) {
            // The leftmost place takes all remaining digits, so a number wider than its pattern is
            // not cut: 12345 in "###" stays whole.
            if (next > 0) {
                out.prepend(intDigits.left(next));
                next = 0;
                signAt = out.size();
            }
            if (signAt < 0)
                signAt = out.size();
        }
    }
    // Counting from the end puts the minus right before the first digit, after any leading blanks.
    if (showSign)
        out.insert(out.size() - std::max<qsizetype>(signAt, 0), QLatin1Char('-'));

    if (point < 0)
        return out;

    // Fraction part: optional places at the end drop their zeros.
    std::vector<bool> optional;
    for (QChar c : fracPat)
        if (isDigitPlace(c))
            optional.push_back(c == QLatin1Char('#'));
    qsizetype keep = fracDigits.size();
    // Stops at the first required place or nonzero digit: 1.5 in "0.0##" gives "1,5". The comma
    // stays even if no digit follows it.
    while (keep > 0 && optional[static_cast<std::size_t>(keep - 1)] && fracDigits[keep - 1] == QLatin1Char('0'))
        --keep;
    out += QLatin1Char(',');
    qsizetype d = 0;
    for (QChar c : fracPat) {
        if (!isDigitPlace(c)) {
            out += c;
            continue;
        }
        if (d < keep)
            out += fracDigits[d];
        ++d;
    }
    return out;
}

QString formatStandard(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Trimming removes the blanks of unused groups: 1234567.891 gives "1 234 567,89".
    return formatPattern(value, u"### ### ### ### ##0.00").trimmed();
}

QString numberText(double value)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads "0,3"; very large or small
    // values use an exponent.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString longTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Drops the time zone with the blanks around it, because a QTime carries no zone to print.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    format.remove(zone);
    format = format.trimmed();
    return format.isEmpty() ? QStringLiteral("HH:mm:ss") : format;
}
