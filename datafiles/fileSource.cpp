/*
 * Gives positioned reads from a regular file; open must succeed before reads or length() mean
 * anything.
 */
#include "datafiles/fileSource.h"

#include <filesystem>
#include <system_error>

namespace vnx {

bool FileSource::open(const QString &path)
{
    std::error_code ec;
    if (path.isEmpty() || !std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()), ec))
        return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    length_ = file_.size();
    return true;
}

bool FileSource::read(int64_t offset, unsigned char *out, std::size_t size)
{
    if (offset < 0 || !file_.seek(offset))
        return false;
    // One read may return fewer bytes than asked, so it repeats until `out` is full. Reaching the
    // end early is a failure, and `out` may then be partly written.
    std::size_t done = 0;
    while (done < size) {
        const qint64 got = file_.read(reinterpret_cast<char *>(out) + done, static_cast<qint64>(size - done));
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace vnx
