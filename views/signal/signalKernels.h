// The library kernels the oscillogram calls, as one table of entry points with the exports' C
// signatures. The program's table points at the library binding; tests put their own in.
#pragma once

#include "core/libraryBinding.h"

#include <cstdint>

namespace signalview {

struct SignalKernels {
    using OtmetchickFn = decltype(&dll::Otmetchick);
    using AccountDataBuildSignalFn = decltype(&dll::AccountDataBuildSignal);
    using AccountDataBuildSignalsFn = decltype(&dll::AccountDataBuildSignals);

    OtmetchickFn Otmetchick = nullptr;
    AccountDataBuildSignalFn AccountDataBuildSignal = nullptr;
    // The envelopes of all traces in one call; without it each trace's envelope is one call of
    // AccountDataBuildSignal.
    AccountDataBuildSignalsFn AccountDataBuildSignals = nullptr;
};

// The table the oscillogram uses; an entry left empty is not called (its results stay as they were).
SignalKernels &signalKernels();
// The library's own entry points.
SignalKernels libraryKernels();

} // namespace signalview
