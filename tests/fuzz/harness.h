// The frame the file readers' libFuzzer harnesses share. readerRound runs one reader over the bytes
// the way the program does: parse, build the message a refusal would show, and for an accepted
// file run the harness's checks of what it leaves behind. A broken check aborts with its name,
// which libFuzzer reports as a crash together with the input that caused it.
//
// A harness for a further reader whose parse takes a vnx::ByteSource and returns a result with
// `refusal` and ok():
//
//   #include "tests/fuzz/harness.h"
//   #include "datafiles/someFile.h"
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
//   {
//       return fuzzframe::readerRound(
//           data, size, vnx::parseSome,
//           [](const vnx::SomeParse &p) { (void)vnx::someRefusalMessage(p.refusal, QStringLiteral("fuzz.some")); },
//           [](const vnx::SomeParse &p) { fuzzframe::require(p.record.rows >= 0, "rows"); });
//   }
//
// A reader that takes its bytes another way calls its parse itself and uses require() alone. Then
// add_harness(...) in tests/fuzz/CMakeLists.txt, a seed writer in make_seeds.cpp and a
// "harness:seed folder" pair in scripts/fuzz.sh.
#pragma once

#include "core/modValue.h"
#include "datafiles/loader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzframe {

inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "accepted file broke: %s\n", what);
        std::abort();
    }
}

// Clears what a round left in the samples, and only that: the rows up to the SignalDataN it left,
// which then becomes 0. A reader clears the rows of the record before it when it commits; left as
// they are, one long record would make every later round clear its 32 channels × SignalDataN rows
// (up to 64 MiB), not the few rows that round reads.
inline void clearRound(MeasurementState &s)
{
    using Samples = decltype(s.SignalData);
    const auto rows = static_cast<std::size_t>(std::clamp<long>(s.SignalDataN, 0, Samples::hi2));
    std::memset(s.SignalData.data(), 0, rows * Samples::rows * sizeof(int16_t));
    s.SignalDataN = 0;
}

template <class Parse, class Refusal, class Accepted>
int readerRound(const uint8_t *data, size_t size, Parse parse, Refusal refusal, Accepted accepted)
{
    vnx::MemorySource source(data, size);
    const auto p = parse(source);
    refusal(p);
    if (p.ok())
        accepted(p);
    clearRound(modValue);
    return 0;
}

// What a committed record of a foreign format (tvl, znt) leaves in the state: the bounds the rest
// of the program indexes by.
inline void requireImportedState(const MeasurementState &s)
{
    require(s.SignalDataN >= 1 && s.SignalDataN <= 32768, "SignalDataN");
    require(s.SignalBegin == 1 && s.SignalEnd == s.SignalDataN, "SignalBegin/End");
    require(s.FirstChannelActive >= 1 && s.FirstChannelActive <= 32, "FirstChannelActive");
    require(s.ChannelOn(s.FirstChannelActive) == 1, "current channel on");
    require(s.FreqDesc >= 1, "FreqDesc");
    require(s.ChannelOnCount >= 1 && s.ChannelOnCount <= 32, "ChannelOnCount");
    for (long c = 1; c <= 32; ++c)
        require(s.ChannelType(c) >= 0 && s.ChannelType(c) <= 9, "ChannelType");
}

} // namespace fuzzframe
