#include "views/spectral/orbitHost.h"

#include "core/libraryBinding.h"
#include "core/modValue.h"

#include <algorithm>

namespace orbit {

OrbitViewHost defaultOrbitViewHost()
{
    OrbitViewHost h;
    h.optionOn = [](const QString &item) {
        // Defaults of the settings: status bar, centre, marks and begin point on.
        return item == QLatin1String("mnuTraectoriaStatusBar") || item == QLatin1String("mnuTraectoriaCenterRotor") ||
               item == QLatin1String("mnuTraectoriaOtmetchick") || item == QLatin1String("mnuTraectoriaBeginPoint");
    };
    h.AccountSignalMax = librarySignalMax;
    return h;
}

OrbitViewHost &orbitViewHost()
{
    static OrbitViewHost host = defaultOrbitViewHost();
    return host;
}

void librarySignalMax(MeasurementState &s)
{
    // The kernel reads rows first..last of every channel that is on: keep them inside the record.
    const int32_t first = std::max<int32_t>(1, s.SignalBegin);
    const int32_t last = std::min(s.SignalEnd, s.SignalDataN);
    if (last < first)
        return;
    dll::AccountSignalMax(s.SignalData.data(), first, last, s.SignalPeak.data(), s.ChannelOn.data(),
                          s.ChannelZeroCode.data(), s.SignalMean.data(), s.SignalLast.data());
}

} // namespace orbit
