// Opening a cyclic data file of 32 channels x 1048576 samples (64 MiB) against reading the same
// file into memory with one read call; also the save of that state. The file sits in the page
// cache (it was just written), so both sides measure the copy from the cache, not the disk.
// Then the memory of an open: a fresh process of this program opens the file once and prints its
// resident set before the open (idle) and at its highest (peak), once with nothing in the sample
// matrix yet and once with a whole record already there; the peak may pass idle by at most 1.3
// times the samples.
//   bench_datafile_open [runs]     (default 15; the best run of each counts)
#include "core/modValue.h"
#include "datafiles/modFile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double bestMs(int runs, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

constexpr double kSampleMiB = 64.0;  // 32 x 1048576 codes of 2 bytes
constexpr double kPeakLimit = 1.3;   // at most this many times the samples above idle

// This process's resident set now and at its highest, MiB.
struct Resident {
    double now = 0, peak = 0;
};
Resident resident()
{
    Resident r;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            r.now = std::atof(line.c_str() + 6) / 1024.0;
        else if (line.rfind("VmHWM:", 0) == 0)
            r.peak = std::atof(line.c_str() + 6) / 1024.0;
    }
    return r;
}

void fillMatrix(MeasurementState &s)
{
    for (long i = 1; i <= 1048576; ++i)
        for (long c = 1; c <= 32; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(i * 7 + c);
}

// In the fresh process: one open of `path`, with a whole record in the matrix first when `loaded`.
int measureOpen(const char *path, bool loaded)
{
    MeasurementState &s = modValue;
    s.PathFileData = QString::fromLocal8Bit(path);
    s.ReportRunning = true;
    if (loaded) {
        s.SignalDataN = 1048576;
        fillMatrix(s);
    }
    const Resident idle = resident();
    if (!modFile::OpenDataFile())
        return 1;
    const Resident after = resident();
    const double above = after.peak - idle.now;
    std::printf("  open %-29s: idle %6.1f MiB, peak %6.1f MiB, steady %6.1f MiB; peak - idle %5.1f MiB = %.2f x "
                "the samples (limit %.2f)\n",
                loaded ? "with a record in memory" : "in a fresh process", idle.now, after.peak, after.now, above,
                above / kSampleMiB, kPeakLimit);
    return above <= kPeakLimit * kSampleMiB ? 0 : 4;
}

// Runs this program again, in a fresh process, to measure one open.
int spawnMeasure(const QByteArray &path, bool loaded)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        char self[] = "/proc/self/exe";
        char mode[] = "--peak";
        char full[] = "--loaded";
        char *args[] = {self, mode, const_cast<char *>(path.constData()), loaded ? full : nullptr, nullptr};
        execv(self, args);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 5;
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0)
        return measureOpen(argv[2], argc > 3);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString path = QDir::temp().filePath(QStringLiteral("varnetrix-bench-%1.vnx").arg(getpid()));

    MeasurementState &s = modValue;
    s.SignalDataN = 1048576;
    s.FirstChannelActive = 1;
    for (long c = 1; c <= 32; ++c)
        s.ChannelOn(c) = 1;
    fillMatrix(s);
    s.PathFileData = path;
    s.ReportRunning = true;  // no notice window

    const double saveMs = bestMs(std::max(1, runs / 3), [] {
        if (!modFile::SaveDataFile())
            std::exit(1);
    });

    const QByteArray name = QFile::encodeName(path);
    const double readMs = bestMs(runs, [&] {
        const int fd = ::open(name.constData(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        if (::pread(fd, buffer.get(), static_cast<std::size_t>(size), 0) != size)
            std::exit(1);
        ::close(fd);
    });
    const double openMs = bestMs(runs, [] {
        if (!modFile::OpenDataFile())
            std::exit(1);
    });
    const bool samplesOk = s.SignalData(32, 1048576) == static_cast<int16_t>(1048576 * 7 + 32) &&
                           s.SignalData(1, 1) == static_cast<int16_t>(8);

    std::printf("cyclic file, 32 channels x 1048576 samples (%lld bytes), best of %d\n",
                14173LL + 2LL * 32 * 1048576, runs);
    std::printf("  one read call into memory : %8.2f ms\n", readMs);
    std::printf("  OpenDataFile              : %8.2f ms  (%.2f x the read; limit 2.00)\n", openMs, openMs / readMs);
    std::printf("  SaveDataFile              : %8.2f ms\n", saveMs);
    std::printf("resident memory of one open, %.0f MiB of samples:\n", kSampleMiB);
    const int fresh = spawnMeasure(name, false);
    const int loaded = spawnMeasure(name, true);
    QFile::remove(path);
    if (!samplesOk) {
        std::printf("samples read back wrong\n");
        return 1;
    }
    if (fresh != 0 || loaded != 0)
        return fresh != 0 ? fresh : loaded;
    return openMs <= 2.0 * readMs ? 0 : 3;
}
