// Writes the fuzzing seeds into the folder given: a cyclic file of every format version, continuous
// records of versions 11 and 12, and a 16-input file.
#include "tests/datafiles/fixtures.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int v = 0; v <= 12; ++v)
        ok &= fixtures::writeFile(dir + "/v" + std::to_string(v) + ".vnx", fixtures::fileBytes(fixtures::sample(v, 3, 64)));
    for (int v : {11, 12}) {
        fixtures::VnxFile f = fixtures::sample(v, 2, 0);
        f.SolidMode = -1;
        f.body.assign(2 * 40, 7);
        ok &= fixtures::writeFile(dir + "/solid" + std::to_string(v) + ".vnx", fixtures::fileBytes(f));
    }
    fixtures::VnxFile d = fixtures::sample(12, 2, 32);
    d.ChannelDifferential = 1;
    ok &= fixtures::writeFile(dir + "/differential.vnx", fixtures::fileBytes(d));
    return ok ? 0 : 1;
}
