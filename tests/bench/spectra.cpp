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

// A vibration channel of the program's matrix: channel kCh of every row holds the code `signal`
// gives for row s plus noise of `noise` codes from one to the other end, the rest nothing.
struct VibrationChannel {
    template <class Signal>
    VibrationChannel(int32_t rate, uint32_t seed, double noise, Signal signal)
        : rate(rate), samples(static_cast<std::size_t>(kCapacity) * 32)
    {
        for (int64_t s = 0; s < kCapacity; ++s) {
            seed = seed * 1664525u + 1013904223u;
            samples[static_cast<std::size_t>(s * 32 + (kCh - 1))] = static_cast<int16_t>(
                std::lround(signal(s) + noise * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5)));
        }
        for (int i = 0; i < 32; ++i) {
            types[i] = 1;
            ku[i] = 10.0f;
        }
    }
    int32_t rate;
    std::vector<int16_t> samples;
    int32_t types[32];
    float ku[32];
};

constexpr double kPi = 3.14159265358979;

// The band values of a vibration channel as the program sees it at 3125 Hz: a 1.39 Hz 1X, a 50 Hz
// line and noise, over the first `rows` rows of the record (the whole page for 1048576). The
// library's threads are those of the machine, as in the program.
struct Vibration : VibrationChannel {
    Vibration()
        : VibrationChannel(3125, 12345, 60.0, [](int64_t s) {
              const double t = static_cast<double>(s) / 3125.0;
              return 1200 * std::sin(2 * kPi * 1.39 * t) + 400 * std::sin(2 * kPi * 50.0 * t + 1.0);
          })
    {
    }
};

// A unit running down at 20 kHz as a vibration channel sees it: a 5.1 Hz 1X falling by 10 % over
// the page, its 2X, and the line of six poles passing, which crosses 30 Hz there (the band values
// fit it as a sweep), with noise.
struct RunDown : VibrationChannel {
    RunDown()
        : VibrationChannel(20000, 2024, 80.0, [phase = 0.0](int64_t s) mutable {
              const double hz = 5.1 * (1.0 - 0.1 * static_cast<double>(s) / kCapacity);
              phase += 2 * kPi * hz / 20000.0;
              return 1500 * std::sin(phase) + 500 * std::sin(2 * phase + 0.4) + 350 * std::sin(6 * phase + 1.1);
          })
    {
    }
};

// A slow unit's vibration channel at 3125 Hz: a 0.8 Hz 1X (48 rpm) under a drift of 0.05 Hz, a 50 Hz
// line and noise. Its 1X, a wave up to 1 Hz with whole periods in the range, is fitted again to the
// range's rows beside the drift (up to 128 s of them: not the whole page).
struct SlowUnit : VibrationChannel {
    SlowUnit()
        : VibrationChannel(3125, 777, 60.0, [](int64_t s) {
              const double t = static_cast<double>(s) / 3125.0;
              return 900 * std::sin(2 * kPi * 0.8 * t) + 300 * std::sin(2 * kPi * 0.05 * t + 0.3) +
                     400 * std::sin(2 * kPi * 50.0 * t + 1.0);
          })
    {
    }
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
                      channel.samples.data(), kCh, zeroCode, channel.types, -1, 1048576, &step, channel.rate,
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

void BM_AccountVolumeFieldSlowUnit(benchmark::State &state)
{
    volumeField<SlowUnit>(state);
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
// Besides the sizes a record has, each side of the lengths where the transforms begin to spread
// over the threads (131,072 points) and where the end stretches take the longer predictor.
BENCHMARK(BM_AccountVolumeField)
    ->Arg(32768)
    ->Arg(30000)
    ->Arg(65536)
    ->Arg(131072)
    ->Arg(131073)
    ->Arg(262144)
    ->Arg(1000000)
    ->Arg(1048576)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountVolumeFieldRunDown)
    ->Arg(32768)
    ->Arg(65536)
    ->Arg(131072)
    ->Arg(131073)
    ->Arg(262144)
    ->Arg(1048576)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountVolumeFieldSlowUnit)->Arg(32768)->Arg(262144)->Arg(1048576)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSensorBienie)->Arg(1048576)->Arg(1000000)->Arg(40000)->Arg(32768)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
