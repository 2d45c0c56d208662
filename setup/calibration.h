// The two-point calibration of runout sensors in the channel table window, as plain functions: the
// check of an entered calibration gap, the factor from the two readings and the texts of the boxes.
#pragma once

#include <QString>
#include <cstdint>

namespace calibration {

enum class Gap { Cancel, NotNumber, TooSmall, TooLarge, Accepted };
struct GapCheck {
    Gap verdict;
    int32_t gap = 0; // the whole gap, when accepted
};
// An entered gap text: empty is Cancel; a number (decimal comma or point) is taken to the nearest
// whole µm and must lie in 500..3000.
GapCheck checkGap(const QString &text);
// The warning for a refused gap; with `advice` the second sentence of the calibration handlers.
QString gapWarning(Gap verdict, bool advice);
inline const QString kGapAdvice = QStringLiteral(
    "Величина зазора должна быть больше величины биения вала (чтобы непроизошло задевания головки датчика об вал) "
    "и находится в диапазоне 500-3000 мкм. Рекомендуемая величина - 2000 мкм.");

// K = Int(|u0 - ug| x 1.25 / gap x 100) / 100, mV per µm, cut down to two decimals.
double factor(double u0, double ug, int32_t gap);
inline bool accepted(double k)
{
    return k >= 0.5;
}
// The factor as the boxes show it: "0,49".
QString factorText(double k);

// " канала №3 (ВГП ВБ)." and the list line of one channel for the all-channels question.
QString channelText(int channel, const QString &place, const QString &direct);
QString listLine(int channel, const QString &place, const QString &direct);

} // namespace calibration
