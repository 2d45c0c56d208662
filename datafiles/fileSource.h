// A regular file as a byte source for the readers: positioned reads, no buffering of its own.
// Qt Core only.
#pragma once

#include "datafiles/loader.h"

#include <QFile>
#include <QString>

namespace vnx {

class FileSource final : public ByteSource {
public:
    // False for a missing file and for anything but a regular file (a directory, a pipe or a
    // device would block or never end).
    bool open(const QString &path);
    int64_t length() const override { return length_; }
    bool read(int64_t offset, unsigned char *out, std::size_t size) override;

private:
    QFile file_;
    int64_t length_ = 0;
};

} // namespace vnx
