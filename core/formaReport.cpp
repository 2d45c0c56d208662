/*
 * Builds the rotor-shape report from the results kept in MeasurementState and tells whether those
 * results belong to the record in memory. keepFormaRotorResult stores the result code with the
 * record's serial number, and formaRotorShapeCurrent later compares that pair with the current
 * serial. formaRotorMissingText turns a failed or outdated pair into a sentence, and
 * formaRotorReport ends with that sentence right after its heading, so numbers of another record
 * do not get into the text. Otherwise the report goes through the result arrays table by table,
 * with revolutions as columns.
 */
#include "core/formaReport.h"

#include "core/modFormat.h"
#include "core/modValue.h"
#include "shell/toolbarRules.h"

#include <algorithm>
#include <cmath>

namespace {

// The literals here are UTF-8 Cyrillic, so they are decoded explicitly; a Latin-1 conversion would
// turn each letter into two wrong characters.
QString u(const char *t) { return QString::fromUtf8(t); }

// The value rounded half to even, in decimal.
QString whole(double v)
{
    // NaN and the infinities give an empty cell. NaN has to be caught before the cast below,
    // because converting it to an integer is undefined.
    if (!std::isfinite(v))
        return QString();
    // The clamp keeps the value inside qlonglong and below 2^53 (about 9.007e15), where a double
    // still holds whole numbers exactly. In the default rounding mode 2.5 gives 2 and 3.5 gives 4;
    // -0.4 gives a plain 0, since the integer has no negative zero.
    return QString::number(static_cast<qlonglong>(std::nearbyint(std::clamp(v, -9.0e15, 9.0e15))));
}

// The gain of the coil channel's input range (the first coil channel that is on, the one the rotor
// shape is taken from); 1 without one.
double coilGain(const MeasurementState &s)
{
    // Channels count from 1. The search stops at the first match, so a second coil channel with
    // another range has no effect on the report.
    for (int32_t ch = 1; ch <= 32; ++ch)
        if (s.ChannelOn(ch) == 1 && s.ChannelType(ch) == 4)
            return inputRangeGain(s.ChannelVolume(ch));
    // The result is a divisor in the report, so 1 leaves the values as they are.
    return 1;
}

// The heading of a revolution's column, such as 3ф, used by all the tables.
QString revolution(int r) { return QString::number(r) + u("ф"); }

// The number is padded to two digits with zeros: 7 gives №07. The width is a minimum, so pole 123
// stays №123.
QString poleLabel(int p) { return u("№") + QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')); }

} // namespace

// One string is grown section by section. Row 0 or revolution 0 is not an ordinary entry: where
// index 0 is read below, it supplies the cell under the mean heading.
QString formaRotorReport(const MeasurementState &s)
{
    const QString TAB = QStringLiteral("\t");
    const QString CRLF = QStringLiteral("\r\n");
    // Both counts drive array indexes, so they are held within the arrays' reach. A count of 0 or
    // below skips the loops and leaves the headings without data columns or rows.
    const int R = std::clamp<int32_t>(s.FormaRotorCount, 0, 99);
    const int P = std::clamp<int32_t>(s.Polus, 0, 199);
    QString t;

    // Heading.
    t += u("Дата: ") + generalDateText(s.FileDateTime) + CRLF + s.PathFileData + CRLF + CRLF;

    // A record without a shape: why, and none of the arrays (they belong to another computation).
    if (const QString missing = formaRotorMissingText(s); !missing.isEmpty())
        return t + missing;

    // Pole RMS values, in codes of ±10 V (1.25 mV each) whatever the coil's range: the same EMF
    // reads the same at every range.
    const double gain = coilGain(s);
    // The first cell names the row label's column, so the revolution headings stand over the
    // values that follow a pole's label.
    t += u("СКЗ ЭДС полюсов") + CRLF + u("Полюс") + TAB;
    for (int r = 1; r <= R; ++r)
        t += revolution(r) + TAB;
    t += CRLF;
    for (int p = 1; p <= P; ++p) {
        t += poleLabel(p) + TAB;
        // The arrays take the revolution first and the pole second. With a gain of 2, an RMS value
        // of 800 prints as 400, which at 1.25 mV a code is 0.5 V.
        for (int r = 1; r <= R; ++r)
            t += whole(s.FormaPolusRms(r, p) / gain) + TAB;
        t += CRLF;
    }
    // The means are divided by the same gain as the pole rows, so they can be compared with the
    // column above them.
    t += u("Среднее") + TAB;
    for (int r = 1; r <= R; ++r)
        t += whole(s.FormaRmsMean(r) / gain) + TAB;
    t += CRLF + CRLF;

    // Percentages.
    t += u("Процентные значения ЭДС полюсов") + CRLF + u("Полюс") + TAB;
    for (int r = 1; r <= R; ++r)
        t += revolution(r) + TAB;
    // Four summary columns follow the revolutions: mean, minimum, maximum and spread. The value
    // rows below must keep this order.
    t += u("Средн") + TAB + u("Мин") + TAB + u("Макс") + TAB + u("Разбр") + CRLF;
    for (int p = 1; p <= P; ++p) {
        t += poleLabel(p) + TAB;
        for (int r = 1; r <= R; ++r)
            t += formatStandard(s.FormaPolusPercent(r, p)) + TAB;
        // Index 0 in the place of the revolution gives the mean. The spread is worked out here and
        // not read from the results: a maximum of 104 and a minimum of 97 give 7.
        t += formatStandard(s.FormaPolusPercent(0, p)) + TAB + formatStandard(s.FormaPercentMin(p)) + TAB +
             formatStandard(s.FormaPercentMax(p)) + TAB + formatStandard(s.FormaPercentMax(p) - s.FormaPercentMin(p)) +
             CRLF;
    }
    t += CRLF;

    // Distortion.
    t += u("Степень искажения форм") + CRLF + TAB;
    for (int r = 1; r <= R; ++r)
        t += revolution(r) + TAB;
    t += u("Средн") + CRLF + u("p, %") + TAB;
    for (int r = 1; r <= R; ++r)
        t += formatStandard(s.FormaDistortion(r)) + TAB;
    t += formatStandard(s.FormaDistortion(0)) + CRLF + CRLF;

    // Harmonics of the single revolutions.
    t += u("Гармоники спектра форм") + CRLF + TAB;
    // Two tabs for each revolution, because its amplitude and phase take two columns; with one tab
    // the headings would drift away from their values.
    for (int r = 1; r <= R; ++r)
        t += revolution(r) + TAB + TAB;
    t += CRLF + u("Гарм") + TAB;
    for (int r = 1; r <= R; ++r)
        t += u("Ампл") + TAB + u("Фаза") + TAB;
    t += CRLF;
    // The harmonics run over a fixed 1..9, independent of the revolution and pole counts.
    for (int h = 1; h <= 9; ++h) {
        t += QString::number(h) + TAB;
        for (int r = 1; r <= R; ++r)
            t += formatStandard(s.FormaGarmonicAmpl(r, h)) + TAB + numberText(s.FormaGarmonicPhase(r, h)) + TAB;
        t += CRLF;
    }
    t += CRLF;

    // Speeds.
    t += u("Частоты вращения (об/мин)") + CRLF;
    // The tab comes before the label here, which leaves the first cell empty above the row label
    // n, so the values below line up.
    for (int r = 1; r <= R; ++r)
        t += TAB + revolution(r);
    t += TAB + u("Средн") + CRLF + u("n") + TAB;
    for (int r = 1; r <= R; ++r)
        t += formatStandard(s.FormaRotorRpm(r)) + TAB;
    t += formatStandard(s.FormaRotorRpm(0)) + TAB;
    return t;
}

// The code and the serial number belong together and are set together. Call it while RecordSerial
// is still that of the record computed on; after a change of record the result would be credited
// to the wrong one.
void keepFormaRotorResult(MeasurementState &s, int32_t code)
{
    s.FormaRotorResult = code;
    s.FormaRotorRecord = s.RecordSerial;
}

// Code 0 means success, but it is not enough by itself: once RecordSerial has moved on, the arrays
// still hold the earlier record's shape.
bool formaRotorShapeCurrent(const MeasurementState &s)
{
    return s.FormaRotorResult == 0 && s.FormaRotorRecord == s.RecordSerial;
}

QString formaRotorMissingText(const MeasurementState &s)
{
    if (formaRotorShapeCurrent(s))
        return QString();
    // A code kept for another record says nothing about this one, so -1 replaces it. With code 3
    // kept for serial 5 and serial 6 in memory, the text is the bare statement without the reason
    // of code 3.
    return formaRotorResultText(s.FormaRotorRecord == s.RecordSerial ? s.FormaRotorResult : -1);
}

QString formaRotorResultText(int32_t code)
{
    // The position gives the code: code 1 is the first entry and code 7 the last. Reordering the
    // entries would attach reasons to the wrong codes, and a new one also needs the upper limit
    // below raised.
    static const char *const reasons[] = {
        "нет включенного канала витка",
        "нет включенного канала отметчика",
        "сигнал отметчика не достигает порога",
        "сигнал витка не меняет знак до конца записи",
        "в записи нет ни одного полного оборота",
        "в записи больше 99 оборотов",
        "больше 199 полюсов",
    };
    const QString head = u("Форма ротора не рассчитана");
    // This check protects the array index. Code 0 also ends here, so the success code has no text
    // of its own; formaRotorMissingText returns an empty string before asking for it.
    if (code < 1 || code > 7)
        return head;
    // The array starts at 0 and the codes at 1, so code 5 reads reasons[4].
    return head + u(": ") + u(reasons[code - 1]);
}
