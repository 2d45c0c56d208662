// Any bytes as a znt file: the parse must refuse or accept them without a fault, and an accepted
// file, once committed, leaves the state within the bounds the rest of the program indexes by.
#include "tests/fuzz/harness.h"
#include "datafiles/foreign.h"
#include "datafiles/zntFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzframe::readerRound(
        data, size, vnx::parseZnt,
        [](const vnx::ZntParse &p) {
            (void)vnx::foreignRefusalMessage(p.refusal, QStringLiteral("znt"), QStringLiteral("fuzz.znt"));
        },
        [](const vnx::ZntParse &p) {
            vnx::commitZnt(p.record);
            fuzzframe::requireImportedState(modValue);
        });
}
