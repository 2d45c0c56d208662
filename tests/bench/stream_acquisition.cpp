// Acquisition stream under the program's load: 32 channels at 100 kHz aggregate from the simulated
// module, CopySignalData on a 1 ms timer, for 60 s (or the seconds given as the first argument).
// Input 1 carries a frame counter, so every copy shows whether a block was lost or repeated.
// Prints the blocks seen, lost and repeated, the copy times and the stream thread's CPU share.
#include "library/Varnetrix.h"
#include "tests/bench/acquisitionBench.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    constexpr int32_t kRows = 32768;        // the program's default window
    constexpr int32_t kFramesPerBlock = 512; // 0.25 s refresh at 3125 Hz, a power of two below
    constexpr int32_t kChannels = 32;

    const std::string settingsPath =
        bench::useModuleSettings("zero_offset = 0 0 0 0\nscale = 1 1 1 1\ninput1 = counter\n");
    if (settingsPath.empty())
        return 1;

    std::array<int32_t, 32> on{}, ranges{};
    on.fill(1);
    int32_t rate = 100000 / kChannels; // 3125 Hz per channel
    char serial[17] = {};
    const int32_t started = StartPotok(kChannels, on.data(), ranges.data(), kRows, &rate, kFramesPerBlock, 0, 0, 0, 0,
                                       0, serial, 0);
    if (started != 0) {
        std::printf("StartPotok failed: %d\n", started);
        return 1;
    }

    std::vector<int16_t> matrix(static_cast<std::size_t>(kRows) * 32);
    const auto t0 = Clock::now();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<double> copyMicros;
    copyMicros.reserve(static_cast<std::size_t>(seconds * 1000) + 16);
    long long newest = 0; // frames seen so far (the counter, unwrapped)
    long long copies = 0, lostBlocks = 0, repeatedBlocks = 0, brokenCopies = 0, copyErrors = 0;
    const uint16_t firstMean = (kFramesPerBlock - 1) / 2;
    auto next = t0;
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        const auto c0 = Clock::now();
        copyErrors += CopySignalData(matrix.data()) != 0;
        copyMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c0).count());
        ++copies;

        // The counter column: continuous from row 0, then (before the window is full) the first
        // block's mean.
        auto code = [&](int r) { return static_cast<uint16_t>(matrix[static_cast<std::size_t>(r) * 32]); };
        if (code(0) == 0 && code(kRows - 1) == 0 && code(kFramesPerBlock - 1) == 0)
            continue; // the zeroed window: nothing has arrived yet
        int run = 1;
        while (run < kRows && code(run) == static_cast<uint16_t>(code(0) + run))
            ++run;
        bool intact = run % kFramesPerBlock == 0;
        if (run < kRows) {
            for (int r = run; intact && r < kRows; ++r)
                intact = code(r) == firstMean && code(0) == 0;
            if (!intact) {
                const int jump = static_cast<int16_t>(code(run) - static_cast<uint16_t>(code(0) + run));
                (jump > 0 ? lostBlocks : repeatedBlocks) += 1;
            }
        }
        brokenCopies += !intact;
        const uint16_t last = static_cast<uint16_t>(code(0) + run);
        const long long seen = newest + static_cast<uint16_t>(last - static_cast<uint16_t>(newest));
        if (seen < newest)
            ++repeatedBlocks;
        else if ((seen - newest) % kFramesPerBlock != 0)
            ++brokenCopies;
        newest = std::max(newest, seen);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double threadCpu = bench::threadCpuSeconds("VnxStream");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const int32_t stopped = StopPotok();
    unlink(settingsPath.c_str());

    std::sort(copyMicros.begin(), copyMicros.end());
    double sum = 0;
    for (double v : copyMicros)
        sum += v;
    const double produced = wall * rate;
    const double processCpu = bench::processCpuSeconds(before, after);
    std::printf("stream: %d channels x %d Hz = %d Hz aggregate, window %d rows, %d frames per block, %.1f s\n",
                kChannels, rate, kChannels * rate, kRows, kFramesPerBlock, wall);
    std::printf("blocks seen: %lld (%lld frames; the clock produced %.0f)\n", newest / kFramesPerBlock, newest, produced);
    std::printf("lost blocks: %lld, repeated blocks: %lld, broken copies: %lld, copy errors: %lld\n", lostBlocks,
                repeatedBlocks, brokenCopies, copyErrors);
    std::printf("copies: %lld (%.0f per second); copy time mean %.0f us, median %.0f us, 99%% %.0f us, max %.0f us\n",
                copies, copies / wall, sum / static_cast<double>(copyMicros.size()),
                copyMicros[copyMicros.size() / 2], copyMicros[copyMicros.size() * 99 / 100], copyMicros.back());
    std::printf("stream thread CPU: %.2f s = %.2f %% of one core; whole process %.2f s = %.1f %%\n", threadCpu,
                100.0 * threadCpu / wall, processCpu, 100.0 * processCpu / wall);
    std::printf("StopPotok: %d\n", stopped);
    return lostBlocks == 0 && repeatedBlocks == 0 && brokenCopies == 0 && copyErrors == 0 && stopped == 0 ? 0 : 2;
}
