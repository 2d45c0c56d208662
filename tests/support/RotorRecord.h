// A record of a generator's rotor for the rotor-shape views and their recompute: 72 poles passing
// a coil (input 3, a rotor-shape channel), 40 rows a pole, three revolutions between the marks of a
// tachometer (input 7), behind a lead of 160 rows and before a tail of 320.
#pragma once

#include "core/modValue.h"

#include <cmath>
#include <cstdint>

inline void rotorRecord()
{
    MeasurementState &s = modValue;
    const int32_t poles = 72, rowsPerPole = 40, lead = 160, revolutions = 3;
    const int32_t perRevolution = poles * rowsPerPole;
    s.SignalDataN = lead + revolutions * perRevolution + 320;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    for (int32_t row = 0; row < s.SignalDataN; ++row) {
        const int32_t u = (((row - lead) % (2 * rowsPerPole)) + 2 * rowsPerPole) % (2 * rowsPerPole);
        s.SignalData(3, row + 1) = static_cast<int16_t>(1000 * std::sin(3.14159265358979 * u / rowsPerPole));
        s.SignalData(7, row + 1) = 0;
    }
    for (int32_t j = 0; j <= revolutions; ++j)
        for (int32_t row = lead + j * perRevolution - 5; row < lead + j * perRevolution - 2; ++row)
            s.SignalData(7, row + 1) = 2000;
    s.ChannelOn(3) = 1;
    s.ChannelType(3) = 4;
    s.ChannelOn(7) = 1;
    s.ChannelType(7) = 3;
}
