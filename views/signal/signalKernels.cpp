#include "views/signal/signalKernels.h"

namespace signalview {

SignalKernels libraryKernels()
{
    return SignalKernels{};
}

SignalKernels &signalKernels()
{
    static SignalKernels kernels = libraryKernels();
    return kernels;
}

} // namespace signalview
