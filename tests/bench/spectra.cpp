// The spectrum of one channel (AccountSpectrFull) and its band values (AccountVolumeField) on the
// program's arrays: a 1048576-row sample matrix and work arrays of 1048576 points (the band values of
// a vibration channel over ranges whose row count is a power of two and over ranges whose count is
// none, and of a run-down whose pole line the band values fit as a sweep); and the runout
// filter of the stop (FilterSensorBienie) on one channel of a record whose row count is a power of
// two and of records whose row count is none (transformed exactly, through FFTs of the power of two
// at or above twice their rows).
#include "library/Varnetrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kCapacity = 1048576;
constexpr int32_t kCh = 1;

struct Program {
    Program()
        : samples(static_cast<std::size_t>(kCapacity) * 32), re(kCapacity), im(kCapacity), saveRe(kCapacity),
          saveIm(kCapacity), amp(kCapacity / 2)
    {
        for (int64_t s = 0; s < kCapacity; ++s)
            samples[s * 32 + (kCh - 1)] = static_cast<int16_t>(
                std::lround(3000 * std::sin(0.0117 * s) + 800 * std::sin(0.31 * s) + 150 * std::sin(0.0004 * s)));
        for (int i = 0; i < 32; ++i) {
            types[i] = 1;
            ku[i] = 10.0f;
        }
    }
    void spectrum(int32_t n)
    {
        AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), 0, 0, 1, n, kCapacity, n,
                          samples.data(), kCh, zeroCode, types, -1, 1048576, &step, 2677, &lines, &max, ku, 0,
                          nullptr, -1);
    }
    std::vector<int16_t> samples;
    std::vector<double> re, im, saveRe, saveIm, amp;
    int32_t zeroCode[33] = {};
    int32_t types[32];
    float ku[32];
    double step = 0;
    int32_t lines = 0, max = 0;
};

Program &program()
{
    static Program p;
    return p;
}

void BM_AccountSpectrFull(benchmark::State &state)
{
    Program &p = program();
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        p.spectrum(n);
        benchmark::DoNotOptimize(p.max);
    }
}

// The band values of a vibration channel as the program sees it at 3125 Hz: a 1.39 Hz 1X, a 50 Hz
// line and noise, over the first `rows` rows of the record (the whole page for 1048576). The
// library's threads are those of the machine, as in the program.
struct Vibration {
    Vibration() : samples(static_cast<std::size_t>(kCapacity) * 32)
    {
        uint32_t noise = 12345;
        for (int64_t s = 0; s < kCapacity; ++s) {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(s) / kRate;
            samples[static_cast<std::size_t>(s * 32 + (kCh - 1))] = static_cast<int16_t>(std::lround(
                1200 * std::sin(2 * 3.14159265358979 * 1.39 * t) + 400 * std::sin(2 * 3.14159265358979 * 50.0 * t + 1.0)
                + 60.0 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5)));
        }
        for (int i = 0; i < 32; ++i) {
            types[i] = 1;
            ku[i] = 10.0f;
        }
    }
    static constexpr int32_t kRate = 3125;
    std::vector<int16_t> samples;
    int32_t types[32];
    float ku[32];
};

// A unit running down at 20 kHz as a vibration channel sees it: a 5 Hz 1X falling by 10 % over
// the page, its 2X, and the line of six poles passing, which crosses 30 Hz there (the band values
// fit it as a sweep), with noise.
struct RunDown {
    RunDown() : samples(static_cast<std::size_t>(kCapacity) * 32)
    {
        uint32_t noise = 2024;
        double phase = 0.0;
        for (int64_t s = 0; s < kCapacity; ++s) {
            noise = noise * 1664525u + 1013904223u;
            const double hz = 5.1 * (1.0 - 0.1 * static_cast<double>(s) / kCapacity);
            phase += 2 * 3.14159265358979 * hz / kRate;
            samples[static_cast<std::size_t>(s * 32 + (kCh - 1))] = static_cast<int16_t>(
                std::lround(1500 * std::sin(phase) + 500 * std::sin(2 * phase + 0.4) + 350 * std::sin(6 * phase + 1.1)
                            + 80.0 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5)));
        }
        for (int i = 0; i < 32; ++i) {
            types[i] = 1;
            ku[i] = 10.0f;
        }
    }
    static constexpr int32_t kRate = 20000;
    std::vector<int16_t> samples;
    int32_t types[32];
    float ku[32];
};

template <class Channel>
void volumeField(benchmark::State &state)
{
    static Channel channel;
    const int32_t rows = static_cast<int32_t>(state.range(0));
    std::vector<double> re(kCapacity), im(kCapacity), saveRe(kCapacity), saveIm(kCapacity), amp(kCapacity / 2);
    int32_t zeroCode[33] = {}, lines = 0, max = 0;
    double step = 0.0;
    AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), 0, 0, 1, rows, kCapacity, rows,
                      channel.samples.data(), kCh, zeroCode, channel.types, -1, 1048576, &step, Channel::kRate,
                      &lines, &max, channel.ku, 0, nullptr, -1);
    int32_t volMax[4], volMean[4];
    for (auto _ : state) {
        AccountVolumeField(kCh, channel.ku, channel.types, 1, rows, 0, 0, channel.samples.data(), volMax, volMean,
                           rows, re.data(), im.data(), saveRe.data(), saveIm.data(), step, lines, 83.3, 1048576, 0,
                           nullptr);
        benchmark::DoNotOptimize(volMax[3]);
    }
}

void BM_AccountVolumeField(benchmark::State &state)
{
    volumeField<Vibration>(state);
}

void BM_AccountVolumeFieldRunDown(benchmark::State &state)
{
    volumeField<RunDown>(state);
}

void BM_FilterSensorBienie(benchmark::State &state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<int16_t> samples(static_cast<std::size_t>(n) * 32);
    std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    int32_t on[32] = {}, types[32] = {};
    on[kCh - 1] = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t s = 0; s < n; ++s)
            samples[static_cast<std::size_t>(s * 32 + (kCh - 1))] =
                static_cast<int16_t>(std::lround(3000 * std::sin(0.0117 * s) + 800 * std::sin(0.31 * s)));
        state.ResumeTiming();
        FilterSensorBienie(on, types, n, re.data(), im.data(), samples.data(), 2677);
        benchmark::DoNotOptimize(samples[0]);
    }
}

} // namespace

BENCHMARK(BM_AccountSpectrFull)->Arg(32768)->Arg(1048576)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountVolumeField)
    ->Arg(32768)
    ->Arg(30000)
    ->Arg(262144)
    ->Arg(1000000)
    ->Arg(1048576)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountVolumeFieldRunDown)->Arg(32768)->Arg(262144)->Arg(1048576)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSensorBienie)->Arg(1048576)->Arg(1000000)->Arg(40000)->Arg(32768)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
