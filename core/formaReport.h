// The rotor-shape report: the results of the last rotor-shape computation as a tab-separated text
// (per-pole values, percentages, distortion, harmonics, speeds) for the console window.
#pragma once

#include <QString>

struct MeasurementState;

// The whole report; lines end in CR LF, columns are separated by TAB. Revolutions and poles are
// read as far as the result arrays reach (99 revolutions, 199 poles).
QString formaRotorReport(const MeasurementState &s);
