// The vibration parameter bar of the oscillogram: per channel type, the texts and tooltips of its
// five panels, which of them show, their widths and the joined parameter line. Plain functions over
// the measurement state; the window applies the result to its bar.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <array>

namespace signalview {

struct ParameterPanel {
    QString text;
    QString toolTip;
    bool visible = false;
};

struct ParameterBarFill {
    std::array<ParameterPanel, 5> panels; // panels 1..5 at 0..4
    int shown = 0;                        // panels the type shows; 0 leaves every width as it was
    QString parameterLine;                // the shown texts joined by five blanks; "" for other types
};

// The texts for channel ch from the state as it stands (first harmonic, window values, marks, unit)
// and the band values the read-outs show (`bands`). A value that cannot be computed (no
// sensitivity, no samples) reads "?", a band value being computed kValuePending, and with nothing
// measured every measured value reads kNothingMeasured.
ParameterBarFill parameterBarTexts(const MeasurementState &s, int ch, const ShownBands &bands);

// The fill of the bar: gives an unset unit divisor the value 1, then returns the texts of the
// current channel.
ParameterBarFill fillParameterBar(MeasurementState &s, const ShownBands &bands);

// The width of each shown panel: the bar's width shared equally, rounded half to even.
int parameterPanelWidth(int barWidth, int shown);

// A code of a coil, voltage, pressure or temperature channel as shown: (code x its true mV at the
// channel's range - Zero) / Ku, in the display unit with two decimals, rounded down to a whole
// number first when the divisor is 1 (not for the current value), a blank and the unit.
QString parameterValueText(const MeasurementState &s, int ch, double code, bool roundDown);

} // namespace signalview
