// What the device information window and the digital lines dialog show, as plain functions.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace devicetools {

// The device information text: the version line, then either "> Нет данных АЦП!!!" (status not 0) or
// the eight module texts, each followed by an empty line. Texts are read up to their first zero byte
// as Windows-1251, a line feed becoming a line break; lines are broken by CR LF.
QString infoText(int32_t major, int32_t minor, int32_t revision, int32_t status,
                 const std::array<QByteArray, 8> &buffers);

// Input word to the 16 boxes (box i is bit i) and the ticked output boxes to the output word.
std::array<bool, 16> wordToBoxes(int32_t word);
int32_t boxesToWord(const std::array<bool, 16> &boxes);

} // namespace devicetools
