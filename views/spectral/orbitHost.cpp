/*
 * Keeps the one set of callbacks through which the orbit code reaches its surroundings, and fills
 * two of them with adapters to the library's window-values kernel. One adapter writes its results
 * into the measurement state, the other works on scratch arrays and returns two peaks.
 */
#include "views/spectral/orbitHost.h"

#include "core/libraryBinding.h"
#include "core/modValue.h"

#include <algorithm>
#include <array>

namespace orbit {

OrbitViewHost defaultOrbitViewHost()
{
    // Callbacks not set here stay empty, and calling an empty std::function throws, so users must
    // test them first.
    OrbitViewHost h;
    h.optionOn = [](const QString &item) {
        // Defaults of the settings: status bar, centre, marks and begin point on.
        return item == QLatin1String("mnuTraectoriaStatusBar") || item == QLatin1String("mnuTraectoriaCenterRotor") ||
               item == QLatin1String("mnuTraectoriaOtmetchick") || item == QLatin1String("mnuTraectoriaBeginPoint");
    };
    h.AccountSignalMax = librarySignalMax;
    h.farthestCodes = libraryFarthestCodes;
    return h;
}

OrbitViewHost &orbitViewHost()
{
    static OrbitViewHost host = defaultOrbitViewHost();
    return host;
}

void librarySignalMax(MeasurementState &s)
{
    // The kernel reads rows first..last of every channel that is on: keep them inside the rows of
    // the record that hold samples.
    const int32_t first = std::max<int32_t>(1, s.SignalBegin);
    const int32_t last = windowEndHeld(s);
    // With no rows to read, the earlier window values stay as they were.
    if (last < first)
        return;
    dll::AccountSignalMax(s.SignalData.data(), first, last, s.SignalPeak.data(), s.ChannelOn.data(),
                          s.ChannelZeroCode.data(), s.SignalMean.data(), s.SignalLast.data());
}

std::pair<int32_t, int32_t> libraryFarthestCodes(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first,
                                                 int32_t last, int32_t refA, int32_t refB)
{
    // Local arrays keep the state's own peaks and means untouched. Only the two channels are
    // switched on, with the references passed as their zero codes, so each peak is the largest
    // distance from its reference. Channels must be 1..32, as they index these arrays.
    std::array<int32_t, 32> on{}, zero{}, peak{}, mean{}, lastValue{};
    on[static_cast<std::size_t>(chA - 1)] = on[static_cast<std::size_t>(chB - 1)] = 1;
    zero[static_cast<std::size_t>(chA - 1)] = refA;
    zero[static_cast<std::size_t>(chB - 1)] = refB;
    dll::AccountSignalMax(s.SignalData.data(), first, last, peak.data(), on.data(), zero.data(), mean.data(),
                          lastValue.data());
    return {peak[static_cast<std::size_t>(chA - 1)], peak[static_cast<std::size_t>(chB - 1)]};
}

} // namespace orbit
