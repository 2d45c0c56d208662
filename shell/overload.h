// The overload and gap check of every acquisition tick: the library's ControlClearance gives the
// flags, and up to three warning lines go to the notice window, which closes again on the first
// tick with nothing to report.
#pragma once

#include "core/arrays.h"

#include <QString>
#include <cstdint>

namespace modOverload {

struct WarningLines {
    QString overload; // "ПЕРЕГРУЗКА !!!"
    QString low;      // runout channels below the lower gap limit
    QString high;     // runout channels above the upper gap limit
    bool empty() const { return overload.isEmpty() && low.isEmpty() && high.isEmpty(); }
};

// The lines for ControlClearance's result and flags, under the three reminder switches of the state;
// channels are listed up to the last input (16 with differential inputs, else 32).
WarningLines warningLines(int32_t result, const Arr<int32_t, 1, 32> &low, const Arr<int32_t, 1, 32> &high);

// Runs the check on the sample matrix and shows or closes the notice window.
void CheckOverloadClearance();

} // namespace modOverload
