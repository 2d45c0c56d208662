// Work of one kernel call spread over the library's worker threads. A kernel cuts its work into
// parts that touch disjoint memory and give the same values whichever thread runs them; the calling
// thread runs parts too and returns when all have run. Internal to the library.
#pragma once

#include <cstdint>
#include <utility>

namespace vnx {

// The most threads a call is spread over, and so the most parts a split walk is cut into
// (partsFor): per-part results fit arrays of this many, which need no memory of their own.
inline constexpr int kMaxThreads = 64;

// Threads a split kernel uses, the calling thread included: as set by KernelThreads, one per core
// when unset.
int kernelThreads();

// Runs run(context, k) for k = 0 .. parts - 1 and returns when every part has run. The worker
// threads start on first use and live as long as the process. Parts must not wait for one another;
// a part may split its own work again, and several callers may split work at the same time. Each
// part runs once, on one thread; when parts throw, the others still run and the first exception
// caught is thrown again from here once every part has run.
void runParts(int parts, void (*run)(void *context, int part), void *context);

template <class Part>
void runParts(int parts, const Part &part)
{
    if (parts <= 1) {
        if (parts == 1)
            part(0);
        return;
    }
    runParts(
        parts, [](void *context, int k) { (*static_cast<const Part *>(context))(k); },
        const_cast<void *>(static_cast<const void *>(&part)));
}

// The bounds of part k of `count` items cut into `parts` nearly equal runs, each a multiple of
// `unit` items long except the last.
inline std::pair<int64_t, int64_t> partBounds(int64_t count, int parts, int k, int64_t unit = 1)
{
    const int64_t units = (count + unit - 1) / unit;
    const int64_t from = units * k / parts * unit;
    const int64_t to = units * (k + 1) / parts * unit;
    return {from < count ? from : count, to < count ? to : count};
}

// Parts a walk over `count` items is cut into: one per thread from `worth` items, one below.
inline int partsFor(int64_t count, int64_t worth)
{
    return count >= worth ? kernelThreads() : 1;
}

// Runs work(from, to) over [0, count), in runs side by side from `worth` items.
template <class Work>
void inParts(int64_t count, int64_t worth, const Work &work)
{
    const int parts = partsFor(count, worth);
    runParts(parts, [&](int k) {
        const auto [from, to] = partBounds(count, parts, k);
        if (from < to)
            work(from, to);
    });
}

} // namespace vnx
