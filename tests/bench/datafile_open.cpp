// Opening a cyclic data file of 32 channels x 1048576 samples (64 MiB) against reading the same
// file into memory with one read call; also the save of that state. The file sits in the page
// cache (it was just written), so both sides measure the copy from the cache, not the disk.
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
#include <memory>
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

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString path = QDir::temp().filePath(QStringLiteral("varnetrix-bench-%1.vnx").arg(getpid()));

    MeasurementState &s = modValue;
    s.SignalDataN = 1048576;
    s.FirstChannelActive = 1;
    for (long c = 1; c <= 32; ++c)
        s.ChannelOn(c) = 1;
    for (long i = 1; i <= 1048576; ++i)
        for (long c = 1; c <= 32; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(i * 7 + c);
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
    QFile::remove(path);

    std::printf("cyclic file, 32 channels x 1048576 samples (%lld bytes), best of %d\n",
                14173LL + 2LL * 32 * 1048576, runs);
    std::printf("  one read call into memory : %8.2f ms\n", readMs);
    std::printf("  OpenDataFile              : %8.2f ms  (%.2f x the read; limit 2.00)\n", openMs, openMs / readMs);
    std::printf("  SaveDataFile              : %8.2f ms\n", saveMs);
    if (!samplesOk) {
        std::printf("samples read back wrong\n");
        return 1;
    }
    return openMs <= 2.0 * readMs ? 0 : 3;
}
