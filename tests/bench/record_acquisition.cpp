// Continuous record under the program's load: 32 channels at 100 kHz aggregate from the simulated
// module to a file, with the program's tick (the whole display ring of 1,048,576 frames unpacked
// into the sample matrix, then EndRDTF) on a 1 ms timer, for 600 s (or the seconds given as the
// first argument; the second names the folder of the record file, /tmp by default).
//
// Afterwards every code of the file's body is compared with the simulated module's signal model,
// rebuilt here from the same settings and seed, so a lost, repeated or damaged block shows. Prints
// the blocks written and expected, the mismatches, the tick times and the record thread's CPU share.
#include "library/Varnetrix.h"
#include "tests/bench/acquisitionBench.h"

// The simulated module's signal model and settings, compiled in to recompute its stream.
#include "platform/lusbapi/SimSettings.cpp"
#include "platform/lusbapi/SimSignals.cpp"
#include "platform/lusbapi/SimulatedE140.cpp"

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
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    constexpr int32_t kChannels = 32;
    constexpr int32_t kFreqADC = 100000;
    constexpr int32_t kWords = 131072; // the smallest power of two above FreqADC
    constexpr int32_t kRing = 1048576;
    constexpr int32_t kHeader = 14173;

    // The module: default wiring (a vibration sensor on every input)
    // with input 1 a frame counter, seed 7.
    const std::string settingsText = "seed = 7\ninput1 = counter\n";
    const std::string settingsPath = bench::useModuleSettings(settingsText);
    if (settingsPath.empty())
        return 1;

    const std::string path = folder + "/varnetrix_bench_record.vnx";
    {
        std::ofstream header(path, std::ios::binary | std::ios::trunc);
        const std::string bytes(kHeader, 'H');
        header.write(bytes.data(), kHeader);
        if (!header)
            return 1;
    }

    std::array<int32_t, 32> on{}, ranges{};
    on.fill(1);
    char serial[17] = {};
    const int32_t started = ReadDataToFile(path.c_str(), kHeader, kWords, 100000, kFreqADC / 1000.0, kChannels,
                                           on.data(), ranges.data(), 0, 0, 0, 0, 0, serial, 0, kRing, 0);
    if (started != 0) {
        std::printf("ReadDataToFile failed: %d\n", started);
        return 1;
    }

    std::vector<int16_t> matrix(static_cast<std::size_t>(kRing) * 32);
    const auto t0 = Clock::now();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<double> tickMicros;
    tickMicros.reserve(static_cast<std::size_t>(seconds * 100) + 16);
    int32_t A = 0, B = 0;
    bool endedByItself = false;
    auto next = t0;
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        const auto c0 = Clock::now();
        CopySignalDataDllRDTF(matrix.data(), kRing, &A, &B, on.data());
        if (EndRDTF() == 1) {
            endedByItself = true;
            break;
        }
        tickMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c0).count());
        next = std::max(next, Clock::now());
    }
    const double recordThreadCpu = bench::threadCpuSeconds("VnxRecord");
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const int32_t stopped = StopRDTF();
    const double written = InformationFileData();

    // The stream as the module made it: the same settings, the same frame rate.
    const e140sim::Settings settings = e140sim::parseSettings(settingsText);
    const e140sim::SignalModel model(settings);
    lusbapi::AdcParameters set{};
    set.channelCount = kChannels;
    for (int j = 0; j < kChannels; ++j)
        set.controlTable[j] = static_cast<uint16_t>(j + 32);
    set.adcRateKHz = kFreqADC / 1000.0;
    set.interFrameDelayMs = 0.0;
    lusbapi::AdcParameters taken{};
    e140sim::acceptAdcParameters(set, taken);

    std::ifstream file(path, std::ios::binary);
    file.seekg(kHeader);
    std::vector<int16_t> chunk(static_cast<std::size_t>(kWords));
    long long blocks = 0, mismatches = 0, firstBad = -1;
    int64_t word = 0;
    while (file.read(reinterpret_cast<char *>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 2))) {
        for (const int16_t v : chunk) {
            const auto frame = static_cast<uint64_t>(word / kChannels);
            const int input = static_cast<int>(word % kChannels);
            if (v != model.code(input, 0, frame, taken.frameRateHz)) {
                if (firstBad < 0)
                    firstBad = word;
                ++mismatches;
            }
            ++word;
        }
        ++blocks;
    }
    const bool wholeBlocks = file.gcount() == 0;
    file.close();
    std::remove(path.c_str());
    unlink(settingsPath.c_str());

    std::sort(tickMicros.begin(), tickMicros.end());
    double sum = 0;
    for (double v : tickMicros)
        sum += v;
    const double processCpu = bench::processCpuSeconds(before, after);
    // Blocks the clock produced while the record ran, less the one in flight at the stop.
    const double produced = wall * kFreqADC / kWords;
    std::printf("record: %d channels x %d Hz = %d Hz aggregate, %d words per block, ring %d frames, %.1f s%s\n",
                kChannels, kFreqADC / kChannels, kFreqADC, kWords, kRing, wall,
                endedByItself ? " (ended by itself)" : "");
    std::printf("blocks written: %lld (the clock produced %.1f); bytes %.0f; body of whole blocks: %s\n", blocks,
                produced, written, wholeBlocks ? "yes" : "no");
    std::printf("codes compared with the module's model: %lld, mismatches: %lld%s\n", static_cast<long long>(word),
                mismatches, firstBad >= 0 ? (" (first at code " + std::to_string(firstBad) + ")").c_str() : "");
    std::printf("ticks: %zu; tick (unpack 1,048,576 frames + EndRDTF) mean %.0f us, median %.0f us, 99%% %.0f us, "
                "max %.0f us\n",
                tickMicros.size(), sum / static_cast<double>(std::max<std::size_t>(tickMicros.size(), 1)),
                tickMicros.empty() ? 0.0 : tickMicros[tickMicros.size() / 2],
                tickMicros.empty() ? 0.0 : tickMicros[tickMicros.size() * 99 / 100],
                tickMicros.empty() ? 0.0 : tickMicros.back());
    std::printf("record thread CPU: %.2f s = %.3f %% of one core; whole process %.2f s = %.1f %%\n", recordThreadCpu,
                100.0 * recordThreadCpu / wall, processCpu, 100.0 * processCpu / wall);
    std::printf("StopRDTF: %d\n", stopped);
    const bool noLoss = blocks >= static_cast<long long>(produced) - 1 && mismatches == 0 && wholeBlocks;
    return noLoss && stopped == 0 && !endedByItself ? 0 : 2;
}
