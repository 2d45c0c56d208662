// Any bytes as a tvl file: the parse must refuse or accept them without a fault, and an accepted
// file, once committed, leaves the state within the bounds the rest of the program indexes by.
#include "tests/fuzz/harness.h"
#include "datafiles/foreign.h"
#include "datafiles/tvlFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzframe::readerRound(
        data, size, vnx::parseTvl,
        [](const vnx::TvlParse &p) {
            (void)vnx::foreignRefusalMessage(p.refusal, QStringLiteral("tvl"), QStringLiteral("fuzz.tvl"));
        },
        [](const vnx::TvlParse &p) {
            vnx::commitTvl(p.record);
            fuzzframe::requireImportedState(modValue);
        });
}
