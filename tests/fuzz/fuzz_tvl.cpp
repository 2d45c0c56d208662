// Any bytes as a tvl file: the parse must refuse or accept them without a fault, and an accepted
// file, once committed, leaves the state within the bounds the rest of the program indexes by.
#include "core/modValue.h"
#include "datafiles/tvlFile.h"
#include "datafiles/header.h"

#include "tests/fuzz/harness.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vnx::MemorySource source(data, size);
    const vnx::TvlParse p = vnx::parseTvl(source);
    (void)vnx::foreignRefusalMessage(p.refusal, QStringLiteral("tvl"), QStringLiteral("fuzz.tvl"));
    if (!p.ok())
        return 0;
    vnx::commitTvl(p.record);
    const MeasurementState &s = modValue;
    require(s.SignalDataN >= 1 && s.SignalDataN <= 32768, "SignalDataN");
    require(s.SignalBegin == 1 && s.SignalEnd == s.SignalDataN, "SignalBegin/End");
    require(s.FirstChannelActive >= 1 && s.FirstChannelActive <= 32, "FirstChannelActive");
    require(s.ChannelOn(s.FirstChannelActive) == 1, "current channel on");
    require(s.FreqDesc >= 1, "FreqDesc");
    require(s.ChannelOnCount >= 1 && s.ChannelOnCount <= 32, "ChannelOnCount");
    for (long c = 1; c <= 32; ++c)
        require(s.ChannelType(c) >= 0 && s.ChannelType(c) <= 9, "ChannelType");
    return 0;
}
