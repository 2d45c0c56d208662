// The text of Copy values for a record of 1,048,576 samples: one channel (the current one), then 32
// shown channels with the channels overlaid; the time of the text and the process's peak resident
// memory before and after each (the samples themselves take 64 MiB).
//   bench_signal_copy_values [runs]     (default 3; best of the runs, ms)
#include "tests/bench/benchSupport.h"
#include "views/signal/signalEdit.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

template <typename F>
double best(int runs, F &&f)
{
    double b = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        b = std::min(b, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    benchsupport::allChannelsOn(1048576, 25000, 1, 8);
    MeasurementState &s = modValue;
    for (int c = 1; c <= 32; ++c)
        s.ChannelZeroCode(c) = 12;
    benchsupport::fillSines(3000, 0.001, 32);

    const double base = peakMiB();
    qsizetype size1 = 0;
    s.Imposition = false;
    const double one = best(runs, [&] { size1 = signaledit::copyValuesText(s).size(); });
    const double peak1 = peakMiB();
    qsizetype size32 = 0;
    s.Imposition = true;
    const double all = best(runs, [&] { size32 = signaledit::copyValuesText(s).size(); });
    const double peak32 = peakMiB();

    std::printf("Copy values, 1048576 samples (best of %d)\n", runs);
    std::printf("  1 channel    %8.1f ms  text %7.1f MiB (UTF-16)  peak memory %7.1f MiB (before %7.1f)\n", one,
                size1 * 2 / 1048576.0, peak1, base);
    std::printf("  32 channels  %8.1f ms  text %7.1f MiB (UTF-16)  peak memory %7.1f MiB\n", all, size32 * 2 / 1048576.0,
                peak32);
    return 0;
}
