#include "core/settingsText.h"

#include "core/oledate.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace settingsText {
namespace {

// The number of decimals follows from the size of the value: 0.25 with 7 digits has a log10 whose
// floor is -1, so it gets 7 decimals, "0.2500000", and is trimmed to "0,25". Very large and very
// small values take the exponent form, so 1.5e20 becomes "1,5E+20".
QString numberText(double value, int digits)
{
    // Zero has to leave here because log10 below has no finite result for it.
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString s;
    if (a >= 1e15 || a < 1e-15) {
        s = QString::number(value, 'E', digits - 1); // "1.50000E+20"
        const qsizetype e = s.indexOf(QLatin1Char('E'));
        QString mantissa = s.left(e);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        s = mantissa + s.mid(e);
    } else {
        const int decimals = std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(a))));
        s = QString::number(value, 'f', decimals);
        // Zeros are trimmed only behind a point; without this test 1000000 at 7 digits, which has
        // no decimals, would shrink to "1".
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

template <typename T>
std::optional<T> roundedInto(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding and before the cast, which is undefined for a value outside the type: for 16 bits
    // 32767.4 passes as 32767, while 32767.5 becomes 32768 and gives nothing.
    const double r = std::nearbyint(*value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) || r > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(r);
}

} // namespace

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString wholeText(int64_t value)
{
    return QString::number(value);
}

QString singleText(float value)
{
    return numberText(value, 7);
}

QString doubleText(double value)
{
    return numberText(value, 15);
}

std::optional<double> toDouble(const QString &text)
{
    // One separator at most and no digit groups: "1.234,5" gives nothing, and so do an empty text,
    // "inf" and hexadecimal.
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$)"));
    QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> toSingle(const QString &text)
{
    const auto v = toDouble(text);
    // Tested while still a double, because narrowing a value beyond the float range is undefined.
    if (!v || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<int32_t> toWhole(const QString &text)
{
    return roundedInto<int32_t>(toDouble(text));
}

std::optional<int16_t> toShort(const QString &text)
{
    return roundedInto<int16_t>(toDouble(text));
}

std::optional<bool> toBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Neither word matched, so the text counts as a number: "-1" is true, "0,0" is false.
    const auto v = toDouble(t);
    if (!v)
        return std::nullopt;
    return *v != 0;
}

// Blanks go from the whole text, not just its start, so "1 2.5 kHz" reads as 12.5. A comma ends
// the number: "0,25" gives 0.
double leadingNumber(const QString &text)
{
    QString t;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t.append(c);
    static const QRegularExpression lead(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eEdD][+-]?\d+)?)"));
    const QRegularExpressionMatch m = lead.match(t);
    if (!m.hasMatch())
        return 0;
    QString n = m.captured(0);
    // The match holds no letter but the exponent's, so replacing every d is harmless; "1.5D3"
    // becomes "1.5e3".
    n.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    if (n.startsWith(QLatin1Char('+')))
        n.remove(0, 1);
    bool ok = false;
    const double v = QLocale::c().toDouble(n, &ok);
    return ok && std::isfinite(v) ? v : 0;
}

// A text without a number gives 0 here, not an empty result, so a caller's default applies only
// when the number is out of range.
std::optional<int32_t> leadingWhole(const QString &text)
{
    return roundedInto<int32_t>(leadingNumber(text));
}

// The plain number is tried first, so "1.2" is 1.2 days and not a date. Patterns must match the
// whole text and are tried in turn; with slashes the day comes first, so "3/4/2024" is 3 April.
std::optional<double> toDate(const QString &text)
{
    const QString t = text.trimmed();
    if (const auto serial = toDouble(t))
        return *serial;
    static const char *const dateTimes[] = {"d.M.yyyy H:m:s", "d.M.yyyy H:m", "yyyy-M-d H:m:s", "yyyy-M-dTH:m:s",
                                            "d/M/yyyy H:m:s", "d/M/yyyy H:m"};
    for (const char *f : dateTimes) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return oledate::fromDateTime(dt);
    }
    static const char *const dates[] = {"d.M.yyyy", "yyyy-M-d", "d/M/yyyy"};
    for (const char *f : dates) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return oledate::fromDateTime(QDateTime(d, QTime(0, 0)));
    }
    static const char *const times[] = {"H:m:s", "H:m"};
    for (const char *f : times) {
        const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
        // A time alone becomes a fraction of a day: "6:00" is 21600000 ms, giving 0.25.
        if (tm.isValid())
            return tm.msecsSinceStartOfDay() / 86400000.0;
    }
    return std::nullopt;
}

} // namespace settingsText
