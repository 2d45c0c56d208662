// The sensor characteristic of a runout probe on a calibration stand, as plain functions: the
// sensitivity of one 500 µm segment, the fault test, the recommended sensitivity with its range and
// the segment spreads, the information text and the clipboard report.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace sensorchar {

constexpr int kSteps = 11;         // gaps 0, 500, ... 5000 µm
constexpr int32_t kFrames = 1024;  // frames of one reading

// (prev - cur) x 1.25 / 500 in single precision, cut down to hundredths.
float segmentKu(int16_t previousLevel, int16_t level);
// Below 0.01 mV/µm, compared in single precision.
bool faulty(float ku);
// The level in mV of a reading: floor(code x 1.25).
QString levelText(int16_t code);

struct Recommendation {
    float ku;                      // KuRecommended
    int32_t range;                 // RangeRecommended, µm
    std::vector<int32_t> spreads;  // per segment against the final ku, %
};
// Over the segment sensitivities measured so far (at least two), with the allowed spread in %:
// the largest i whose first i segments all lie within the spread of their own mean (i = 1 always).
// A negative spread counts as 0.
Recommendation recommend(const std::vector<float> &kuSteps, int32_t spread);
// The three lines of the information box.
QString infoText(const Recommendation &r, int32_t spread);

// The report: date and time, channel and sensor, the 12 table rows (cells by row), the note.
QString report(const QString &date, const QString &time, int channel, const QString &sensor,
               const std::array<std::array<QString, 4>, 12> &table, const QString &remark);

} // namespace sensorchar
