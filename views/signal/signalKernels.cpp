#include "views/signal/signalKernels.h"

#include "core/libraryBinding.h"

namespace signalview {

SignalKernels libraryKernels()
{
    SignalKernels k;
    k.Otmetchick = &dll::Otmetchick;
    k.AccountDataBuildSignal = &dll::AccountDataBuildSignal;
    k.AccountDataBuildSignals = &dll::AccountDataBuildSignals;
    k.AccountVolumeField = &dll::AccountVolumeField;
    return k;
}

SignalKernels &signalKernels()
{
    static SignalKernels kernels = libraryKernels();
    return kernels;
}

} // namespace signalview
