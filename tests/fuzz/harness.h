// What every harness shares: an invariant that an accepted input must keep, checked so that a broken
// one stops the fuzzer with its name.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "accepted input broke: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
