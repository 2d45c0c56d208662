// What the acquisition benchmarks share: the simulated module's settings file, the CPU time of
// the library's worker thread found by its name, and the process's CPU time between two samples.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// Writes `text` as the simulated module's settings into a fresh file under /tmp, names it in the
// environment and clears any injected faults. The path, empty when the file could not be written.
inline std::string useModuleSettings(const std::string &text)
{
    char path[] = "/tmp/varnetrix_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) {
        unlink(path);
        return {};
    }
    setenv("VARNETRIX_E140_SETTINGS", path, 1);
    unsetenv("VARNETRIX_FAULTS");
    return path;
}

// CPU seconds of the library's thread of that name; -1 when there is none.
inline double threadCpuSeconds(const std::string &wanted)
{
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    double seconds = -1;
    while (dirent *e = readdir(dir)) {
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != wanted)
            continue;
        std::ifstream statFile(task + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string f;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14)
                utime = std::stoull(f);
            if (i == 15)
                stime = std::stoull(f);
        }
        seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    closedir(dir);
    return seconds;
}

// CPU seconds (user and system) the process spent from `before` to `after`.
inline double processCpuSeconds(const rusage &before, const rusage &after)
{
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
}

} // namespace bench
