// The rotor-shape report: the results of the last rotor-shape computation as a tab-separated text
// (per-pole values, percentages, distortion, harmonics, speeds) for the console window.
#pragma once

#include <QString>

#include <cstdint>

struct MeasurementState;

// The whole report; lines end in CR LF, columns are separated by TAB. Revolutions and poles are
// read as far as the result arrays reach (99 revolutions, 199 poles).
QString formaRotorReport(const MeasurementState &s);

// The result of a rotor-shape computation on the samples in memory, kept with the record it ran on.
void keepFormaRotorResult(MeasurementState &s, int32_t code);
// The result arrays hold the rotor shape of the record in memory.
bool formaRotorShapeCurrent(const MeasurementState &s);
// Why the record in memory shows no rotor shape: the text of its computation's result code, or that
// none was made for it; empty while the result arrays hold that record's shape.
QString formaRotorMissingText(const MeasurementState &s);
// The text of a result code of the rotor-shape computation (1..7; any other: not computed).
QString formaRotorResultText(int32_t code);
