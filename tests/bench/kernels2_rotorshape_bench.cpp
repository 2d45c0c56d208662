// The rotor shape of a 1,048,576-sample record: 72 poles, 40 revolutions of 25,560 rows.
#include "library/Varnetrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Lead is 2840 rows, eight poles, so it is a whole number of pole pairs and every mark ends where
// a sine period starts.
constexpr int32_t Rows = 1048576;
constexpr int32_t Poles = 72;
constexpr int32_t RowsPerPole = 355;
constexpr int32_t RowsPerRevolution = Poles * RowsPerPole;
constexpr int32_t Lead = 2 * RowsPerPole * 4;

// Builds the interleaved matrix, 32 codes a row, where only columns 2 and 6 (from zero) ever get
// non-zero values.
std::vector<int16_t> record()
{
    std::vector<int16_t> m(static_cast<std::size_t>(Rows) * 32);
    for (int32_t row = 0; row < Rows; ++row) {
        const int32_t u = (row % (2 * RowsPerPole));
        const int32_t pole = (row / RowsPerPole) % Poles;
        // The amplitude changes from pole to pole between 970 and 1030, with pole 18 the highest.
        // It steps only where the sine crosses zero, so the wave has no jumps.
        const double a = 1000.0 * (1 + 0.03 * std::sin(2 * 3.14159265358979 * pole / Poles));
        m[static_cast<std::size_t>(row) * 32 + 2] = static_cast<int16_t>(a * std::sin(3.14159265358979 * u / RowsPerPole));
        const int32_t t = (row - Lead) % RowsPerRevolution;
        // Marks the five rows before Lead and before each further revolution: 2835 to 2839, then
        // 28395 to 28399. At row 2835 the remainder t is -5, and adding a revolution before the
        // second remainder turns it into 25555. The 41 marks that fit enclose 40 whole
        // revolutions.
        if (row >= Lead - 5 && (t + RowsPerRevolution) % RowsPerRevolution >= RowsPerRevolution - 5)
            m[static_cast<std::size_t>(row) * 32 + 6] = 2000;
    }
    return m;
}

void FormaRotorAccount72Poles(benchmark::State &state)
{
    const std::vector<int16_t> m = record();
    int32_t on[32] = {}, types[32] = {};
    on[2] = on[6] = 1;
    types[2] = 4;
    types[6] = 3;
    int32_t poles = 0, revolutions = 0;
    std::vector<double> rpm(100), rms(20000), percent(20000), rmsMean(100), distortion(100), percentMin(200),
        percentMax(200), harmAmpl(1000), harmPhase(1000);
    double harmMax = 0;
    // Stays -1 if the loop never runs, so the check below cannot pass on an untouched result.
    int32_t result = -1;
    for (auto _ : state) {
        result = FormaRotorAccount(0, m.data(), Rows, on, types, 25600, &poles, &revolutions, rpm.data(), rms.data(),
                                   percent.data(), rmsMean.data(), distortion.data(), percentMin.data(),
                                   percentMax.data(), harmAmpl.data(), harmPhase.data(), &harmMax);
        benchmark::DoNotOptimize(harmMax);
    }
    if (result != 0 || poles != Poles)
        state.SkipWithError("the record gave no shape");
    state.counters["revolutions"] = revolutions;
}

} // namespace

BENCHMARK(FormaRotorAccount72Poles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
