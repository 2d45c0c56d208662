/*
 * Fills one table of kernel pointers from the library binding on first use; callers share it, so a
 * replaced entry reaches them all.
 */
#include "views/signal/signalKernels.h"

#include "core/libraryBinding.h"

namespace signalview {

SignalKernels libraryKernels()
{
    SignalKernels k;
    k.Otmetchick = &dll::Otmetchick;
    k.AccountDataBuildSignal = &dll::AccountDataBuildSignal;
    k.AccountDataBuildSignals = &dll::AccountDataBuildSignals;
    return k;
}

SignalKernels &signalKernels()
{
    static SignalKernels kernels = libraryKernels();
    return kernels;
}

} // namespace signalview
