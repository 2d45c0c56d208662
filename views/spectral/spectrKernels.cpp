/*
 * Hands out one shared table of library entry points, filled on first use; assigning through the
 * returned reference replaces entries for later callers.
 */
#include "views/spectral/spectrKernels.h"

#include "core/libraryBinding.h"

namespace spectrview {

SpectrKernels libraryKernels()
{
    SpectrKernels k;
    k.AccountDataBuildSpectr = &dll::AccountDataBuildSpectr;
    k.CopyData = &dll::CopyData;
    k.FFT = &dll::FFT;
    k.AccountSpectr = &dll::AccountSpectr;
    return k;
}

SpectrKernels &spectrKernels()
{
    static SpectrKernels table = libraryKernels();
    return table;
}

} // namespace spectrview
