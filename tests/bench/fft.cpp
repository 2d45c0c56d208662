// The transform beside FFTW, call by call in one process: for every size the methods take turns
// (their order rotating from one round to the next), each call on a fresh copy of the same random
// sequence, so a change of the machine's load falls on all of them alike. FFTW's plans are made
// (FFTW_MEASURE) before any timing: one on the same split arrays as FFT, one in place on
// interleaved complex numbers, its own preferred layout. Only the call is timed.
//
//   bench_fft [rounds] [log2 sizes ...]     defaults: 301 rounds; 10 14 17 20
//
// Printed per size: best and median of each method, and FFT's ratios to both FFTW layouts (best to
// best, median to median). The first round also checks FFT against the loop order as written
// (bit-identical output). Without FFTW only FFT is timed.
#include "library/Varnetrix.h"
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
        logs = {10, 14, 17, 20};

    std::printf("%d rounds per size, methods interleaved call by call\n", rounds);
#if VARNETRIX_BENCH_FFTW
    std::printf("%-6s %-22s %-22s %-22s %-14s %-14s %s\n", "points", "FFT best/median", "FFTW split best/median",
                "FFTW interl. best/median", "FFT/split", "FFT/interl.", "bit-identical");
#else
    std::printf("%-6s %-22s %s\n", "points", "FFT best/median", "bit-identical");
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

        Samples ours;
#if VARNETRIX_BENCH_FFTW
        double *sre = fftw_alloc_real(n);
        double *sim = fftw_alloc_real(n);
        fftw_complex *cx = fftw_alloc_complex(n);
        fftw_iodim dim{n, 1, 1};
        fftw_plan split = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, sre, sim, sre, sim, FFTW_MEASURE);
        fftw_plan inter = fftw_plan_dft_1d(n, cx, cx, FFTW_FORWARD, FFTW_MEASURE);
        Samples theirsSplit, theirsInter;
#endif
        bool identical = true;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 3; ++k) {
                switch ((r + k) % 3) {
                case 0:
                    std::memcpy(re.data(), inRe.data(), bytes);
                    std::memcpy(im.data(), inIm.data(), bytes);
                    ours.add(timeOne([&] { FFT(re.data(), im.data(), n, 1, n); }));
                    if (r == 0)
                        identical = sameBits(refRe, re.data()) && sameBits(refIm, im.data());
                    break;
#if VARNETRIX_BENCH_FFTW
                case 1:
                    std::memcpy(sre, inRe.data(), bytes);
                    std::memcpy(sim, inIm.data(), bytes);
                    theirsSplit.add(timeOne([&] { fftw_execute(split); }));
                    break;
                case 2:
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
        std::printf("2^%-4d %-22s %-22s %-22s %4.2f / %-7.2f %4.2f / %-7.2f %s\n", lg,
                    (microseconds(ours.best()) + " / " + microseconds(ours.median())).c_str(),
                    (microseconds(theirsSplit.best()) + " / " + microseconds(theirsSplit.median())).c_str(),
                    (microseconds(theirsInter.best()) + " / " + microseconds(theirsInter.median())).c_str(),
                    ours.best() / theirsSplit.best(), ours.median() / theirsSplit.median(),
                    ours.best() / theirsInter.best(), ours.median() / theirsInter.median(), identical ? "yes" : "NO");
        fftw_destroy_plan(split);
        fftw_destroy_plan(inter);
        fftw_free(sre);
        fftw_free(sim);
        fftw_free(cx);
#else
        std::printf("2^%-4d %-22s %s\n", lg, (microseconds(ours.best()) + " / " + microseconds(ours.median())).c_str(),
                    identical ? "yes" : "NO");
#endif
        std::fflush(stdout);
    }
    return 0;
}
