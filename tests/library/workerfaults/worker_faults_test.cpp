// Kernels whose parts run on the library's worker threads, with every allocation on a thread other
// than the test's own refused: the call must end with its documented result, never in
// std::terminate. The test program replaces the global operator new and delete for that.
#include "library/Varnetrix.h"
#include "tests/library/kernels1_reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_refuseOffMain{false};
std::atomic<int> g_refused{0};
std::thread::id g_mainThread;

void *allocate(std::size_t size)
{
    if (g_refuseOffMain.load(std::memory_order_acquire) && std::this_thread::get_id() != g_mainThread) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

// Refuses allocations off the test's thread while it lives.
struct RefuseOffMain {
    RefuseOffMain()
    {
        g_mainThread = std::this_thread::get_id();
        g_refused = 0;
        g_refuseOffMain = true;
    }
    ~RefuseOffMain() { g_refuseOffMain = false; }
};

} // namespace

void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

using kernels1::Matrix;

// A vibration channel's band values over ranges on both sides of 131,072 rows, with four threads,
// while every allocation a worker makes fails. Either the call returns 3 (the swings of the samples
// written, the bands 0) or it found its way without that memory and returns 0 with the values a call
// with memory gives; the work arrays hold the spectrum again either way.
TEST(WorkerFaults, BandValuesReportMissingMemoryOnAWorker)
{
    const int32_t before = KernelThreads(4);
    for (int32_t n : {65536, 262144}) {
        SCOPED_TRACE(n);
        Matrix m(n);
        for (int64_t s = 1; s <= n; ++s)
            m.at(s, 1) = static_cast<int16_t>(std::lround(1000.0 * std::sin(0.001 * s) + 300.0 * std::sin(0.05 * s)
                                                          + 200.0 * std::sin(0.11 * s)));
        std::vector<double> re(n), im(n), saveRe(n), saveIm(n);
        for (int32_t i = 0; i < n; ++i) {
            saveRe[i] = 0.5 * i;
            saveIm[i] = -0.25 * i;
        }
        float ku[32];
        int32_t types[32];
        for (int i = 0; i < 32; ++i) {
            ku[i] = 12.5f;
            types[i] = 1;
        }
        const double step = 2500.0 / n;
        auto call = [&](int32_t *volMax, int32_t *volMean) {
            return AccountVolumeField(1, ku, types, 1, n, 0, 0, m.data(), volMax, volMean, n, re.data(), im.data(),
                                      saveRe.data(), saveIm.data(), step, n / 2, 750.0, 1048576, 0, nullptr);
        };
        int32_t want[4], wantMean[4];
        ASSERT_EQ(call(want, wantMean), 0);
        for (int i = 1; i <= 3; ++i)
            ASSERT_GT(want[i], 0) << i;
        int32_t volMax[4] = {-1, -1, -1, -1}, volMean[4] = {-1, -1, -1, -1};
        int32_t result = -1;
        {
            RefuseOffMain refuse;
            result = call(volMax, volMean);
        }
        EXPECT_GT(g_refused.load(), 0) << "no worker allocated";
        EXPECT_EQ(volMax[0], want[0]);
        EXPECT_EQ(volMean[0], wantMean[0]);
        for (int i = 1; i <= 3; ++i) {
            if (result == 3) {
                EXPECT_EQ(volMax[i], 0) << i;
                EXPECT_EQ(volMean[i], 0) << i;
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(volMax[i], want[i]) << i;
                EXPECT_EQ(volMean[i], wantMean[i]) << i;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(re[i], saveRe[i]) << i;
            ASSERT_EQ(im[i], saveIm[i]) << i;
        }
    }
    KernelThreads(before);
}
