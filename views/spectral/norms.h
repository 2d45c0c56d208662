// Vibration norms of the three structure types: the class limits the evaluation tool shows and the
// zone strokes the spectrum window draws for the supporting structures. Held here once; plain data
// and functions, no window.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace norms {

// Structure types, in the order of the evaluation tool's option buttons. Item k of the spectrum's
// evaluation menu selects type k - 1.
enum StructureType : int {
    SupportingStructures = 0, // "Опорные конструкции гидроагрегата"
    StatorSteel = 1,          // "Стальные конструкции статора"
    StatorEndWindings = 2,    // "Лобовые части обмотки статора"
};
QString structureCaption(int type);

// Class captions of rows 5 ("Отлично") down to 1 ("Недопустимо").
QString classCaption(int row);

// The limits of type 0 at a frequency: L5, L4, L3 (upper bounds of rows 5, 4, 3) and L2 (the
// admissible limit). A limit that does not apply at that frequency is empty.
struct Limits {
    std::optional<double> L5, L4, L3, L2;
};
Limits supportingLimits(double F);

// The texts of the five rows of the evaluation for a type and a frequency (Hz). row(k) is row k,
// 1..5; rows without a range are empty; a frequency of 0 or below empties them all.
struct EvaluationRows {
    std::array<QString, 5> text; // text[k - 1] is row k
    const QString &row(int k) const { return text[static_cast<std::size_t>(k - 1)]; }
    QString &row(int k) { return text[static_cast<std::size_t>(k - 1)]; }
    bool operator==(const EvaluationRows &) const = default;
};
EvaluationRows evaluationRows(int type, float F);

// The zone strokes of type 0 as the spectrum draws them, in drawing order: polylines through
// points (frequency Hz, amplitude) in a colour 0x00BBGGRR; a point may instead sit on the left or
// right edge of the picture at its amplitude.
struct ZonePoint {
    enum class At { Frequency, LeftEdge, RightEdge };
    At at = At::Frequency;
    double f = 0;
    double a = 0;
};
struct ZoneStroke {
    int32_t color = 0;
    std::vector<ZonePoint> points;
};
const std::vector<ZoneStroke> &supportingZoneStrokes();

} // namespace norms
