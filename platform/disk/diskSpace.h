// The free-space query for the volume that holds a path, in the counts the program works with:
// sectors per cluster, bytes per sector, free clusters (those the user may take) and total
// clusters. Here a "sector" is one byte-addressed block of the file system and a cluster one
// sector. Counts are 64-bit: volumes pass 2^32 blocks.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace disk {

struct FreeSpace {
    uint64_t sectorsPerCluster = 0;
    uint64_t bytesPerSector = 0;
    uint64_t freeClusters = 0;
    uint64_t totalClusters = 0;
};

// Free bytes: sectors per cluster x bytes per sector x free clusters.
double freeBytes(const FreeSpace &space);

// Queries the volume of `path`, a folder or a file; a path that does not exist (yet) is walked up
// to the nearest folder that does. False, with `space` untouched, when nothing can be queried.
bool GetDiskFreeSpace(const QString &path, FreeSpace &space);

// Puts another query in place of the file system's (tests); an empty one restores it. Returns the
// previous one.
using Query = std::function<bool(const QString &path, FreeSpace &space)>;
Query setQuery(Query query);

} // namespace disk
