// Window values and the display envelope over a full 32 x 1,048,576 matrix, each beside a plain
// strided sum over the same rows (the cost of reading the memory once).
#include "library/Varnetrix.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int32_t Rows = 1048576;

// The matrix is built once, on the first call, and then shared by the benchmarks. The fixed seed
// gives every run the same codes, so sums and kernels read identical data.
const std::vector<int16_t> &matrix()
{
    static const std::vector<int16_t> m = [] {
        std::vector<int16_t> v(static_cast<std::size_t>(Rows) * 32);
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> d(-8000, 8000);
        for (auto &x : v)
            x = static_cast<int16_t>(d(gen));
        return v;
    }();
    return m;
}

void StridedSumAllChannels(benchmark::State &state)
{
    const int16_t *p = matrix().data();
    for (auto _ : state) {
        // A channel's sum can reach 8000 x 1048576, about 8.4 billion, which is beyond 32 bits.
        int64_t sums[32] = {};
        for (int64_t r = 0; r < Rows; ++r)
            for (int c = 0; c < 32; ++c)
                sums[c] += p[r * 32 + c];
        benchmark::DoNotOptimize(sums);
    }
    // A row is 32 codes of 2 bytes, hence 64 bytes and 64 MiB per pass. The kernel below reports
    // the same count, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(Rows) * 64);
}

void AccountSignalMaxAllChannels(benchmark::State &state)
{
    int32_t on[32], zero[33] = {}, peak[32], mean[32], last[32];
    for (auto &x : on)
        x = 1;
    for (auto _ : state) {
        AccountSignalMax(matrix().data(), 1, Rows, peak, on, zero, mean, last);
        benchmark::DoNotOptimize(peak);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Rows) * 64);
}

void StridedSumOneChannel(benchmark::State &state)
{
    const int16_t *p = matrix().data() + 5;
    for (auto _ : state) {
        int64_t sum = 0;
        // Steps 32 codes at a time, using 2 bytes of each 64-byte row. The rate is therefore given
        // in rows and not in bytes, here and in the envelope benchmark.
        for (int64_t r = 0; r < Rows; ++r)
            sum += p[r * 32];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows));
}

void AccountDataBuildSignalOneChannel(benchmark::State &state)
{
    const int32_t width = 1000;
    // Two values for each of the 1000 columns, allocated once outside the timed loop.
    std::vector<int32_t> envelope(2 * width);
    float ku[32];
    int32_t zero[32] = {}, range[32] = {}, zeroCode[33] = {};
    for (auto &k : ku)
        k = 10;
    for (auto _ : state) {
        // The scale is 1000 / 1048576, so about 1049 rows fall on one column and the whole record
        // fits the width.
        AccountDataBuildSignal(width, 200, double(width) / Rows, 0.05, 5, matrix().data(), Rows, 1, Rows, ku, zero,
                               range, zeroCode, envelope.data());
        benchmark::DoNotOptimize(envelope.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows));
}

} // namespace

BENCHMARK(StridedSumAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountSignalMaxAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(StridedSumOneChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountDataBuildSignalOneChannel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
