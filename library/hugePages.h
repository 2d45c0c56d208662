// Memory for long work arrays, on huge pages where the system gives them: an array touched whole
// for the first time costs a page fault for every 4 KiB of it otherwise. Header only, for the
// library and the program alike.
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vnx {

// `bytes` of memory left unset, to be given back with std::free, or none. A block of 4 MiB or more
// is aligned to a huge page of 2 MiB and advised onto huge pages.
inline void *hugePageMemory(std::size_t bytes)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes < 2 * kHugePage)
        return std::malloc(bytes > 0 ? bytes : 1);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes)
        return nullptr;
    void *p = std::aligned_alloc(kHugePage, rounded);
#if defined(MADV_HUGEPAGE)
    if (p)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

} // namespace vnx
