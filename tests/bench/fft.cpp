// The transform against the loop order as written (j outer, k inner) and, where it is installed,
// FFTW's measured plan on the same split arrays. Each iteration transforms a fresh copy of one
// random sequence; only the transform is timed.
#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#if VARNETRIX_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

struct Input {
    explicit Input(int32_t n) : re(n), im(n)
    {
        std::mt19937_64 gen(n);
        std::uniform_real_distribution<double> d(-32768.0, 32767.0);
        for (int32_t i = 0; i < n; ++i) {
            re[i] = d(gen);
            im[i] = d(gen);
        }
    }
    std::vector<double> re, im;
};

template <typename Transform>
void timeTransform(benchmark::State &state, double *re, double *im, const Input &in, Transform transform)
{
    const std::size_t bytes = in.re.size() * sizeof(double);
    for (auto _ : state) {
        std::memcpy(re, in.re.data(), bytes);
        std::memcpy(im, in.im.data(), bytes);
        const auto t0 = std::chrono::steady_clock::now();
        transform();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(re[1]);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.re.size()));
}

void BM_FFT(benchmark::State &state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Input in(n);
    std::vector<double> re(n), im(n);
    timeTransform(state, re.data(), im.data(), in, [&] { FFT(re.data(), im.data(), n, 1, n); });
}

void BM_FFT_WrittenOrder(benchmark::State &state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Input in(n);
    std::vector<double> re(n), im(n);
    timeTransform(state, re.data(), im.data(), in, [&] { kernels1::ReferenceFFT(re.data(), im.data(), n, 1, n); });
}

#if VARNETRIX_BENCH_FFTW
void BM_FFTW_Measure(benchmark::State &state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Input in(n);
    double *re = fftw_alloc_real(n);
    double *im = fftw_alloc_real(n);
    fftw_iodim dim{n, 1, 1};
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_MEASURE);
    timeTransform(state, re, im, in, [&] { fftw_execute(plan); });
    fftw_destroy_plan(plan);
    fftw_free(re);
    fftw_free(im);
}
BENCHMARK(BM_FFTW_Measure)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK(BM_FFT)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFT_WrittenOrder)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 1 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
