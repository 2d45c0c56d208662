// Any bytes as a WAVE file: the chunk walk and the resampling read must refuse or accept them
// without a fault, and an accepted file, once committed, leaves the state within the bounds the rest
// of the program indexes by.
#include "tests/fuzz/harness.h"
#include "datafiles/waveFile.h"

using fuzzframe::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzframe::readerRound(
        data, size, vnx::parseWave,
        [](const vnx::WaveParse &p) { (void)vnx::waveRefusalMessage(p.refusal, QStringLiteral("fuzz.wav")); },
        [size](const vnx::WaveParse &p) {
            const vnx::WaveRecord &r = p.record;
            require(r.format.channels >= 1 && r.format.channels <= 32, "channels");
            require(r.format.frames >= 1 && r.format.dataOffset + r.format.frames * r.format.channels *
                                                                       (r.format.bits / 8) <=
                                                static_cast<int64_t>(size),
                    "frames within the file");
            vnx::commitWave(r, 0);
            const MeasurementState &s = modValue;
            require(s.SignalDataN >= 2 && s.SignalDataN <= 1048576, "SignalDataN");
            require((s.SignalDataN & (s.SignalDataN - 1)) == 0, "power of two");
            require(s.FreqDesc >= 1, "FreqDesc");
            require(s.ChannelOnCount == r.format.channels, "ChannelOnCount");
            require(s.FirstChannelActive == 1 && s.ChannelOn(1) == 1, "current channel");
            for (long c = 1; c <= 32; ++c)
                require(s.ChannelType(c) >= 0 && s.ChannelType(c) <= 9, "ChannelType");
            // The export of what was read describes its own frames.
            const QByteArray image = vnx::exportImage(s);
            require(image.size() == 44 + 2LL * s.ChannelOnCount * s.SignalDataN, "export size");
        });
}
