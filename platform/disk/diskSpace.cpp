/*
 * Answers free-space queries through statvfs, unless setQuery has put another function into the
 * shared query(). Either source fills a local FreeSpace, which reaches the caller only on success.
 */
#include "platform/disk/diskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>
#include <utility>

namespace disk {

namespace {

Query &query()
{
    static Query q;
    return q;
}

bool statVolume(const QString &path, FreeSpace &space)
{
    if (path.isEmpty())
        return false;
    // With only /data existing, /data/new/a.vnx climbs twice and /data is queried.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // The nearest part of the path that exists.
    for (int steps = 0; !info.exists() && steps < 4096; ++steps) {
        const QString parent = info.absolutePath();
        // The root is its own parent, so the climb ends there.
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    struct statvfs st{};
    if (::statvfs(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0)
        return false;
    space.sectorsPerCluster = 1;
    // f_blocks and f_bavail count units of f_frsize; f_bsize stands in only when that is zero.
    space.bytesPerSector = st.f_frsize ? st.f_frsize : st.f_bsize;
    space.freeClusters = st.f_bavail;
    space.totalClusters = st.f_blocks;
    return true;
}

} // namespace

double freeBytes(const FreeSpace &s)
{
    // Each factor is converted first, so the product cannot wrap around in 64 bits.
    return static_cast<double>(s.sectorsPerCluster) * static_cast<double>(s.bytesPerSector) *
           static_cast<double>(s.freeClusters);
}

bool GetDiskFreeSpace(const QString &path, FreeSpace &space)
{
    FreeSpace got;
    const bool ok = query() ? query()(path, got) : statVolume(path, got);
    if (ok)
        space = got;
    return ok;
}

Query setQuery(Query q)
{
    return std::exchange(query(), std::move(q));
}

} // namespace disk
