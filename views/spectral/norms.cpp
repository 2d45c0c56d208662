/*
 * Turns a structure type and a frequency into the class limits and row texts of the evaluation,
 * and supplies the zone polylines for the spectrum. For the supporting structures the row texts
 * are built from the numeric limits, rounded down; the other two types use fixed texts. Nothing
 * here keeps changeable state, so calls may come in any order.
 */
#include "views/spectral/norms.h"

#include <cmath>

namespace norms {

QString structureCaption(int type)
{
    switch (type) {
    case SupportingStructures: return QStringLiteral("Опорные конструкции гидроагрегата");
    case StatorSteel: return QStringLiteral("Стальные конструкции статора");
    case StatorEndWindings: return QStringLiteral("Лобовые части обмотки статора");
    default: return QString();
    }
}

QString classCaption(int row)
{
    switch (row) {
    case 5: return QStringLiteral("Отлично");
    case 4: return QStringLiteral("Хорошо");
    case 3: return QStringLiteral("Удовлетворительно");
    case 2: return QStringLiteral("Неудовлетворительно");
    case 1: return QStringLiteral("Недопустимо");
    default: return QString();
    }
}

namespace {

// From va at 1 Hz to vb at 30 Hz; the product comes before the division, so both ends are exact.
double linear(double va, double vb, double F)
{
    return va - (va - vb) * (F - 1.0) / 29.0;
}

// Rounds down, so the text never shows more than the limit itself: 12.5 gives "< 12".
QString below(double limit)
{
    return QStringLiteral("< ") + QString::number(static_cast<long long>(std::floor(limit)));
}

} // namespace

// Four straight lines over 1..30 Hz, with a flat admissible limit on either side. Above 300 Hz, or
// for a frequency that is not a number, every limit stays empty, so callers must test before
// reading one.
Limits supportingLimits(double F)
{
    Limits l;
    if (F < 1.0) {
        l.L2 = 180;
    } else if (F <= 30.0) {
        // Falls from 50 at 1 Hz to 0 at 13 Hz (7 Hz gives 25) and is held at 0 from there, where
        // the line would go negative.
        l.L5 = F >= 13.0 ? 0.0 : 50.0 * (13.0 - F) / 12.0;
        l.L4 = linear(100, 20, F);
        l.L3 = linear(140, 30, F);
        l.L2 = linear(180, 40, F);
    } else if (F <= 300.0) {
        l.L2 = 40;
    }
    return l;
}

EvaluationRows evaluationRows(int type, float F)
{
    EvaluationRows r;
    // Written as a negation so that a NaN also leaves with empty rows.
    if (!(F > 0.0f))
        return r;
    const double f = F;
    switch (type) {
    case SupportingStructures: {
        if (f < 1.0) {
            r.row(1) = QStringLiteral("180");
        } else if (f <= 30.0) {
            // Within 1..30 Hz all four limits are set, so they are read below without a test. At
            // 10 Hz the rows read "< 12", "< 75", "< 105", "< 136" and "> 136".
            const Limits l = supportingLimits(f);
            r.row(5) = f >= 13.0 ? QStringLiteral("0") : below(*l.L5);
            r.row(4) = below(*l.L4);
            r.row(3) = below(*l.L3);
            const QString x = QString::number(static_cast<long long>(std::floor(*l.L2)));
            r.row(2) = QStringLiteral("< ") + x;
            r.row(1) = QStringLiteral("> ") + x;
        } else if (f <= 300.0) {
            r.row(1) = QStringLiteral("40");
        }
        break;
    }
    case StatorSteel:
        // An exact comparison: only 100 Hz itself takes this branch.
        if (F == 100.0f) {
            r.row(3) = QStringLiteral("< 30(50)");
            r.row(2) = QStringLiteral("> 30(50)");
            r.row(1) = QStringLiteral("> 30(50)");
        } else {
            r.row(3) = QStringLiteral("< 80");
            r.row(2) = QStringLiteral("< 180");
            r.row(1) = QStringLiteral("> 180");
        }
        break;
    // A type outside the enum also lands here, although its caption is empty.
    default:
        r.row(3) = QStringLiteral("< 50");
        r.row(2) = QStringLiteral("< 100");
        r.row(1) = QStringLiteral("> 100");
        break;
    }
    return r;
}

const std::vector<ZoneStroke> &supportingZoneStrokes()
{
    using At = ZonePoint::At;
    constexpr int32_t red = 0x0000FF, yellow = 0x00FFFF, blue = 0xFF0000, green = 0x00FF00;
    // Built on the first call and kept, so the returned reference stays valid. The amplitudes at
    // 10 Hz are the rounded-down limits there: 12, 75, 105 and 136.
    static const std::vector<ZoneStroke> strokes = {
        {red, {{At::LeftEdge, 0, 180}, {At::Frequency, 1, 180}, {At::Frequency, 10, 136}, {At::Frequency, 30, 40}}},
        {yellow,
         {{At::Frequency, 1, 100},
          {At::Frequency, 1, 140},
          {At::Frequency, 10, 105},
          {At::Frequency, 30, 30},
          {At::Frequency, 30, 20}}},
        {blue,
         {{At::Frequency, 1, 50},
          {At::Frequency, 1, 100},
          {At::Frequency, 10, 75},
          {At::Frequency, 30, 20},
          {At::Frequency, 30, 0}}},
        {green, {{At::Frequency, 1, 0}, {At::Frequency, 1, 50}, {At::Frequency, 10, 12}, {At::Frequency, 30, 0}}},
        {red, {{At::Frequency, 30, 40}, {At::RightEdge, 0, 40}}},
    };
    return strokes;
}

} // namespace norms
