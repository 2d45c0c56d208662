// Any bytes as a data file: the reader of every format version must refuse or accept them without
// a fault, and an accepted file leaves the state within the bounds the rest of the program indexes by.
#include "tests/fuzz/harness.h"

using fuzzframe::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MeasurementState &s = modValue;
    vnx::HeaderRecord probe;
    return fuzzframe::readerRound(
        data, size, [&](vnx::ByteSource &source) { return vnx::loadDataFile(source, s, &probe); },
        [](const vnx::LoadResult &r) { (void)vnx::refusalMessage(r, QStringLiteral("fuzz.vnx")); },
        [&](const vnx::LoadResult &r) {
            require(s.SignalDataN >= 1 && s.SignalDataN <= vnx::MaxSamples, "SignalDataN");
            require(s.ChannelOnCount >= 1 && s.ChannelOnCount <= 32, "ChannelOnCount");
            require(s.FirstChannelActive >= 1 && s.FirstChannelActive <= 32, "FirstChannelActive");
            require(s.MarkerN >= 0 && s.MarkerN <= 100, "MarkerN");
            require(s.ViewStyle >= 0 && s.ViewStyle <= 7, "ViewStyle");
            for (long c = 1; c <= 32; ++c) {
                require(s.ChannelType(c) >= 0 && s.ChannelType(c) <= 9, "ChannelType");
                require(s.ChannelVolume(c) >= 0 && s.ChannelVolume(c) <= 3, "ChannelVolume");
            }
            if (r.continuous)
                require(s.BlockCount >= 1 && s.SolidSamples >= 1, "pages");
            else
                require(static_cast<int64_t>(size) >= r.dataOffset + 2LL * s.SignalDataN * s.ChannelOnCount, "body");
        });
}
