// File permissions that stop the test as they stop an ordinary user. Run as root, a folder without
// permission (mode 000) stops nobody: the capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH
// let root past it. While a NoOverride lives, the calling thread runs without those two in its
// effective set (on Linux capabilities belong to a thread, so the rest of the process keeps them);
// they come back when it goes. works() says whether a folder without permission now stops a read
// here (it may not: a file system that ignores modes, capabilities that cannot be changed), and
// reason() why not.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

class NoOverride {
public:
    NoOverride()
    {
        if (::geteuid() == 0) {
            header_.version = _LINUX_CAPABILITY_VERSION_3;
            header_.pid = 0;
            if (::syscall(SYS_capget, &header_, saved_) != 0) {
                reason_ = "the thread's capabilities cannot be read";
                return;
            }
            __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                reduced[cap / 32].effective &= ~(1u << (cap % 32));
            if (::syscall(SYS_capset, &header_, reduced) != 0) {
                reason_ = "the thread's capabilities cannot be changed";
                return;
            }
            dropped_ = true;
        }
        works_ = probe();
        if (!works_ && reason_.empty())
            reason_ = "a folder without permission does not stop a read here";
    }
    ~NoOverride()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    NoOverride(const NoOverride &) = delete;
    NoOverride &operator=(const NoOverride &) = delete;

    bool works() const { return works_; }
    const std::string &reason() const { return reason_; }

private:
    // A file in a folder of mode 000 cannot be opened.
    static bool probe()
    {
        char folder[] = "/tmp/varnetrix_probe_XXXXXX";
        if (!::mkdtemp(folder))
            return false;
        const std::string file = std::string(folder) + "/f";
        bool stopped = false;
        if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0) {
            ::close(fd);
            ::chmod(folder, 0);
            const int again = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            stopped = again < 0 && errno == EACCES;
            if (again >= 0)
                ::close(again);
            ::chmod(folder, 0700);
        }
        ::unlink(file.c_str());
        ::rmdir(folder);
        return stopped;
    }

    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
    bool works_ = false;
    std::string reason_;
};

// Makes `holder` a NoOverride for a case that needs a folder without permission to stop the test:
// true when it does here; else false, with a line saying why the case is left out.
inline bool withoutOverride(std::optional<NoOverride> &holder)
{
    holder.emplace();
    if (holder->works())
        return true;
    std::cout << "folder without permission left out: " << holder->reason() << std::endl;
    return false;
}
