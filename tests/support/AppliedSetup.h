// The values a test put in force as its set-up (poles, mains, revolutions, rows, rates, mode,
// converter rate, record name) become the applied set-up, as if the recording setup had applied
// them: the set-up the next measurement is made with and the settings store keeps.
#pragma once

#include "core/modValue.h"

inline void applyValuesInForce()
{
    MeasurementState &s = modValue;
    AcquisitionSetup a;
    a.Polus = s.Polus;
    a.FreqSety = s.FreqSety;
    a.NumberRotorRecord = s.NumberRotorRecord;
    a.FreqRotorN = s.FreqRotorN;
    a.FreqOneGarmonic = s.FreqOneGarmonic;
    a.CycleRows = s.SignalDataN;
    a.CycleRate = s.FreqDescR;
    a.TimeRefresh = s.TimeRefresh;
    a.SolidMode = s.SolidMode;
    a.FreqADC = s.FreqADC;
    a.SolidFileName = s.SolidFileName;
    s.Applied = a;
}
