// The spectrum of one channel (AccountSpectrFull) and its band values (AccountVolumeField) on the
// program's arrays: a 1048576-row sample matrix and work arrays of 1048576 points (the band values
// over ranges whose row count is a power of two and over ranges whose count is none); and the runout
// filter of the stop (FilterSensorBienie) on one channel of a record whose row count is a power of
// two and of records whose row count is none (transformed exactly, through FFTs of the power of two
// at or above twice their rows).
#include "library/Varnetrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

void BM_AccountVolumeField(benchmark::State &state)
{
    Program &p = program();
    const int32_t n = static_cast<int32_t>(state.range(0));
    p.spectrum(n);
    int32_t volMax[4], volMean[4];
    for (auto _ : state) {
        AccountVolumeField(kCh, p.ku, p.types, 1, n, 0, 0, p.samples.data(), volMax, volMean, n, p.re.data(),
                           p.im.data(), p.saveRe.data(), p.saveIm.data(), p.step, p.lines, 83.3, 1048576, 0,
                           nullptr);
        benchmark::DoNotOptimize(volMax[3]);
    }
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
BENCHMARK(BM_AccountVolumeField)->Arg(1048576)->Arg(1000000)->Arg(32768)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSensorBienie)->Arg(1048576)->Arg(1000000)->Arg(40000)->Arg(32768)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
