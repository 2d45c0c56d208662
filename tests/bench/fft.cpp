// The transform beside FFTW, call by call in one process: for every size the methods take turns
// (their order rotating from one round to the next), each call on a fresh copy of the same random
// sequence, so a change of the machine's load falls on all of them alike. FFT runs twice: on the
// calling thread alone (KernelThreads(1)) and spread over the library's threads as the program
// runs it (one per core the process may use; shorter transforms than 2^17 points stay on the
// calling thread). FFTW's plans are made (FFTW_MEASURE) before any timing, single-threaded: one on
// the same split arrays as FFT, one in place on interleaved complex numbers, its own preferred
// layout. Only the call is timed.
//
//   bench_fft [rounds] [log2 sizes ...]     defaults: 301 rounds; 10 12 14 16 17 18 20
//
// Printed first: the rounds, the cores and the load average (/proc/loadavg). Per size: best and
// median of each method, and the ratios of FFT on one thread to both FFTW layouts and of FFT
// spread over the cores to FFTW's split plan (best to best, median to median). The first round
// also checks both runs of FFT against the loop order as written (bit-identical output). Without
// FFTW only FFT is timed.
#include "library/Varnetrix.h"
#include "tests/bench/benchSupport.h"
#include "tests/library/kernels1_reference.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if VARNETRIX_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

struct Samples {
    std::vector<double> t;
    void add(double seconds) { t.push_back(seconds); }
    double best() const { return *std::min_element(t.begin(), t.end()); }
    double median() const
    {
        std::vector<double> s = t;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 ? s[n / 2] : 0.5 * (s[n / 2 - 1] + s[n / 2]);
    }
};

template <typename Call>
double timeOne(Call call)
{
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

std::string microseconds(double seconds)
{
    char buf[32];
    const double us = seconds * 1e6;
    std::snprintf(buf, sizeof buf, us < 100 ? "%.2f us" : us < 10000 ? "%.0f us" : "%.2f ms",
                  us < 10000 ? us : us / 1000);
    return buf;
}

bool sameBits(const std::vector<double> &a, const double *b)
{
    return std::memcmp(a.data(), b, a.size() * sizeof(double)) == 0;
}

std::string pair(const Samples &s)
{
    return microseconds(s.best()) + " / " + microseconds(s.median());
}

std::string ratios(const Samples &a, const Samples &b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f / %.2f", a.best() / b.best(), a.median() / b.median());
    return buf;
}


} // namespace

int main(int argc, char **argv)
{
    int rounds = 301;
    if (argc > 1)
        rounds = std::max(1, std::atoi(argv[1]));
    std::vector<int> logs;
    for (int i = 2; i < argc; ++i)
        logs.push_back(std::atoi(argv[i]));
    if (logs.empty())
        logs = {10, 12, 14, 16, 17, 18, 20};

    const int cores = benchsupport::usableCores();
    std::printf("bench_fft: %d rounds per size, methods interleaved call by call; %d cores; load average %s\n", rounds,
                cores, benchsupport::loadAverage().c_str());
#if VARNETRIX_BENCH_FFTW
    std::printf("%-6s %-20s %-20s %-20s %-20s %-12s %-12s %-12s %s\n", "points", "FFT 1 thread", "FFT spread",
                "FFTW split", "FFTW interleaved", "1 thr/split", "1 thr/intl.", "spread/split", "bit-identical");
#else
    std::printf("%-6s %-20s %-20s %s\n", "points", "FFT 1 thread", "FFT spread", "bit-identical");
#endif
    for (const int lg : logs) {
        if (lg < 1 || lg > 20)
            continue;
        const int32_t n = int32_t(1) << lg;
        std::vector<double> inRe(n), inIm(n);
        std::mt19937_64 gen(n);
        std::uniform_real_distribution<double> d(-32768.0, 32767.0);
        for (int32_t i = 0; i < n; ++i) {
            inRe[i] = d(gen);
            inIm[i] = d(gen);
        }
        const std::size_t bytes = std::size_t(n) * sizeof(double);

        std::vector<double> re(n), im(n);
        // The written loop order once, as the yardstick of the output.
        std::vector<double> refRe = inRe, refIm = inIm;
        kernels1::ReferenceFFT(refRe.data(), refIm.data(), n, 1, n);

        Samples single, spread;
#if VARNETRIX_BENCH_FFTW
        double *sre = fftw_alloc_real(n);
        double *sim = fftw_alloc_real(n);
        fftw_complex *cx = fftw_alloc_complex(n);
        fftw_iodim dim{n, 1, 1};
        fftw_plan split = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, sre, sim, sre, sim, FFTW_MEASURE);
        fftw_plan inter = fftw_plan_dft_1d(n, cx, cx, FFTW_FORWARD, FFTW_MEASURE);
        Samples theirsSplit, theirsInter;
        constexpr int kMethods = 4;
#else
        constexpr int kMethods = 2;
#endif
        bool identical = true;
        auto ours = [&](int threads, Samples &into, bool check) {
            std::memcpy(re.data(), inRe.data(), bytes);
            std::memcpy(im.data(), inIm.data(), bytes);
            KernelThreads(threads);
            into.add(timeOne([&] { FFT(re.data(), im.data(), n, 1, n); }));
            KernelThreads(0);
            if (check)
                identical = identical && sameBits(refRe, re.data()) && sameBits(refIm, im.data());
        };
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < kMethods; ++k) {
                switch ((r + k) % kMethods) {
                case 0: ours(1, single, r == 0); break;
                case 1: ours(0, spread, r == 0); break;
#if VARNETRIX_BENCH_FFTW
                case 2:
                    std::memcpy(sre, inRe.data(), bytes);
                    std::memcpy(sim, inIm.data(), bytes);
                    theirsSplit.add(timeOne([&] { fftw_execute(split); }));
                    break;
                case 3:
                    for (int32_t i = 0; i < n; ++i) {
                        cx[i][0] = inRe[i];
                        cx[i][1] = inIm[i];
                    }
                    theirsInter.add(timeOne([&] { fftw_execute(inter); }));
                    break;
#endif
                default:
                    break;
                }
            }
        }
#if VARNETRIX_BENCH_FFTW
        std::printf("2^%-4d %-20s %-20s %-20s %-20s %-12s %-12s %-12s %s\n", lg, pair(single).c_str(), pair(spread).c_str(),
                    pair(theirsSplit).c_str(), pair(theirsInter).c_str(), ratios(single, theirsSplit).c_str(),
                    ratios(single, theirsInter).c_str(), ratios(spread, theirsSplit).c_str(), identical ? "yes" : "NO");
        fftw_destroy_plan(split);
        fftw_destroy_plan(inter);
        fftw_free(sre);
        fftw_free(sim);
        fftw_free(cx);
#else
        std::printf("2^%-4d %-20s %-20s %s\n", lg, pair(single).c_str(), pair(spread).c_str(), identical ? "yes" : "NO");
#endif
        std::fflush(stdout);
    }
    return 0;
}
