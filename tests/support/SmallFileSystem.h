// A small file system of its own for a test that must fill a disk, or find one read-only: a tmpfs
// of `bytes` mounted on a fresh folder under /tmp, unmounted and removed again at the end. Mounting
// needs the right to do so (root in a container that allows it); where it is not given, available()
// is false and the reason says why, so that the test can skip.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

class SmallFileSystem {
public:
    explicit SmallFileSystem(long bytes)
    {
        char name[] = "/tmp/varnetrix_smallfs_XXXXXX";
        if (!::mkdtemp(name)) {
            reason_ = std::string("no folder to mount on: ") + std::strerror(errno);
            return;
        }
        folder_ = name;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
            reason_ = std::string("a small file system cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool available() const { return mounted_; }
    // Mounts it again read-only, or writable: what it holds stays. False when that is refused.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | MS_NOEXEC | (readOnly ? MS_RDONLY : 0);
        return mounted_ && ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, nullptr) == 0;
    }
    const std::string &reason() const { return reason_; }
    std::string path(const std::string &name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    std::string reason_;
    bool mounted_ = false;
};
