// The band-values worker of the program on its own (no window system), so that ThreadSanitizer
// checks how it shares data with the window's thread: the copy of a channel's rows beside a thread
// that reads the same matrix, the requests and results handed over, the word that values arrived,
// the stop.
#include "library/Varnetrix.h"
#include "shell/bandWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

using namespace bandworker;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int32_t kCh = 5;

// A matrix of `rows` rows of 32 codes: channel kCh a vibration signal whose phase moves with `tick`
// (and so its band values), the other channels something else.
void fillMatrix(std::vector<int16_t> &m, int32_t rows, int tick)
{
    m.assign(static_cast<std::size_t>(rows) * 32, 0);
    for (int32_t r = 0; r < rows; ++r) {
        const double t = r / 4096.0;
        for (int c = 0; c < 32; ++c)
            m[static_cast<std::size_t>(r) * 32 + c] = static_cast<int16_t>((r * 7 + c * 13 + tick) % 101 - 50);
        m[static_cast<std::size_t>(r) * 32 + kCh - 1] = static_cast<int16_t>(std::lround(
            (600 + 100 * tick) * std::sin(2 * kPi * 2 * t + tick) + 300 * std::sin(2 * kPi * 50 * t) + 0.01 * r));
    }
}

Inputs inputsFor(int32_t rows)
{
    Inputs in;
    in.ch = kCh;
    in.ku.fill(10.0f);
    in.types.fill(1);
    in.begin = 1;
    in.end = rows;
    in.n = rows;
    in.step = 4096.0 / rows;
    in.lines = rows / 2;
    in.rpm = 120;
    in.blockSize = 1048576;
    return in;
}

// The band values computed apart, on the matrix itself.
Result direct(const std::vector<int16_t> &m, const Inputs &in)
{
    Result r;
    const int32_t noMarks = 0;
    std::vector<double> re(static_cast<std::size_t>(in.n)), im(re.size()), zeros(re.size());
    r.status = AccountVolumeField(in.ch, in.ku.data(), in.types.data(), in.begin, in.end, in.selBegin, in.selEnd,
                                  m.data(), r.max.data(), r.mean.data(), in.n, re.data(), im.data(), zeros.data(),
                                  zeros.data(), in.step, in.lines, in.rpm, in.blockSize, 0, &noMarks);
    return r;
}

} // namespace

// Ticks as the window's thread runs them: the copy of the channel's rows runs beside a thread that
// reads the whole matrix (the views drawing), the request goes to the worker once the copy has
// ended, and the matrix is written over by the next tick while the worker computes. Every result
// is the one of the samples of its own tick, and word comes for it.
TEST(BandWorker, ComputesFromItsCopyWhileTheMatrixIsRewritten)
{
    constexpr int32_t rows = 32768;
    constexpr int kTicks = 6;
    std::vector<int16_t> matrix;
    std::vector<Result> expected(kTicks + 1);
    std::atomic<int> told{0};
    Worker worker(&AccountVolumeFieldRows);
    worker.setArrived([&told] { ++told; });
    std::vector<Result> got;
    for (int tick = 1; tick <= kTicks; ++tick) {
        fillMatrix(matrix, rows, tick);
        const Inputs in = inputsFor(rows);
        expected[static_cast<std::size_t>(tick)] = direct(matrix, in);
        ColumnCopy copy(matrix.data(), kCh, 1, rows, 1024);
        // The views read the matrix meanwhile.
        long sum = 0;
        for (int16_t c : matrix)
            sum += c;
        EXPECT_NE(sum, 0);
        Request request;
        request.id = static_cast<uint64_t>(tick);
        request.in = in;
        request.column = copy.take();
        ASSERT_EQ(request.column.codes.size(), static_cast<std::size_t>(rows));
        worker.submit(std::move(request));
        if (auto r = worker.take())
            got.push_back(*r);
    }
    if (got.empty() || got.back().id != static_cast<uint64_t>(kTicks))
        got.push_back(worker.waitFor(kTicks));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().id, static_cast<uint64_t>(kTicks)) << "the newest request is always computed";
    for (const Result &r : got) {
        ASSERT_GE(r.id, 1u);
        ASSERT_LE(r.id, static_cast<uint64_t>(kTicks));
        const Result &e = expected[static_cast<std::size_t>(r.id)];
        EXPECT_EQ(r.status, 0) << r.id;
        EXPECT_EQ(r.max, e.max) << "tick " << r.id;
        EXPECT_EQ(r.mean, e.mean) << "tick " << r.id;
        EXPECT_GT(r.max[3], 0) << "the 50 Hz band, tick " << r.id;
    }
    EXPECT_GE(told.load(), static_cast<int>(got.size()));
    worker.stop();
}

namespace {

// A kernel the test holds up: each call waits until the test lets it go, counts itself, and
// throws for the requests the test marks (as an allocation that fails).
std::mutex g_mutex;
std::condition_variable g_cv;
int g_released = 0;  // calls allowed to finish
int g_started = 0;
std::vector<int32_t> g_seen; // the begin of each call's request: which requests were computed
bool g_throwFor[16] = {};

int32_t heldKernel(int32_t, const float *, const int32_t *, int32_t begin, int32_t, int32_t, int32_t, const int16_t *,
                   int32_t, int32_t, int32_t *volMax, int32_t *volMean, int32_t, double *, double *, const double *, const double *,
                   double, int32_t, double, int32_t, int32_t, const int32_t *)
{
    std::unique_lock lock(g_mutex);
    const int call = g_started++;
    g_seen.push_back(begin);
    g_cv.notify_all();
    g_cv.wait(lock, [call] { return g_released > call; });
    if (g_throwFor[begin])
        throw std::bad_alloc();
    volMax[0] = begin * 10;
    volMean[0] = begin;
    return 0;
}

void release(int calls)
{
    std::lock_guard lock(g_mutex);
    g_released = calls;
    g_cv.notify_all();
}

void waitStarted(int calls)
{
    std::unique_lock lock(g_mutex);
    g_cv.wait(lock, [calls] { return g_started >= calls; });
}

Request requestNumber(uint64_t id)
{
    Request r;
    r.id = id;
    r.in = inputsFor(64);
    r.in.begin = static_cast<int32_t>(id); // tells the held kernel which request it computes
    r.column.first = 1;
    r.column.codes.assign(64, 1);
    return r;
}

} // namespace

// Requests handed in while one is computed replace one another: only the newest is computed next
// (the samples of the others are gone). A kernel that throws gives "nothing computed" and the
// worker goes on; results taken, waited for or forgotten are handed out once; after the stop no
// word comes and nothing more is computed.
TEST(BandWorker, NewestRequestOnlyAndNoExceptionLeaves)
{
    {
        std::lock_guard lock(g_mutex);
        g_released = g_started = 0;
        g_seen.clear();
        std::fill(std::begin(g_throwFor), std::end(g_throwFor), false);
        g_throwFor[5] = true;
    }
    std::atomic<int> told{0};
    Worker worker(&heldKernel);
    worker.setArrived([&told] { ++told; });

    worker.submit(requestNumber(1));
    waitStarted(1);
    for (uint64_t id = 2; id <= 4; ++id)
        worker.submit(requestNumber(id));
    release(2);
    const Result r4 = worker.waitFor(4);
    EXPECT_EQ(r4.id, 4u);
    EXPECT_EQ(r4.status, 0);
    EXPECT_EQ(r4.max[0], 40);
    {
        std::lock_guard lock(g_mutex);
        EXPECT_EQ(g_seen, (std::vector<int32_t>{1, 4})) << "2 and 3 were replaced before they started";
    }
    EXPECT_FALSE(worker.take()) << "the result of 1 was passed over by the newer one taken";

    // A kernel that throws: nothing computed, and the next request is computed as ever.
    worker.submit(requestNumber(5));
    release(3);
    const Result r5 = worker.waitFor(5);
    EXPECT_EQ(r5.status, kNothingComputed);
    EXPECT_EQ(r5.max[0], 0);
    worker.submit(requestNumber(6));
    release(4);
    EXPECT_EQ(worker.waitFor(6).max[0], 60);

    // Forgotten: the one computed meanwhile is dropped; the word still comes.
    worker.submit(requestNumber(7));
    waitStarted(5);
    worker.forget();
    const int toldBefore = told.load();
    release(5);
    const Result r7 = worker.waitFor(7);
    EXPECT_EQ(r7.status, kNothingComputed) << "nothing handed out for a forgotten request";
    EXPECT_FALSE(worker.take());
    EXPECT_GE(told.load(), toldBefore);

    // Stopped while computing: the stop waits for the call in hand; nothing after it.
    worker.submit(requestNumber(8));
    waitStarted(6);
    std::thread stopper([&worker] { worker.stop(); });
    release(6);
    stopper.join();
    const int toldAtStop = told.load();
    worker.submit(requestNumber(9));
    EXPECT_EQ(worker.waitFor(9).status, kNothingComputed);
    EXPECT_EQ(told.load(), toldAtStop);
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_started, 6);
}

namespace {
std::atomic<int> g_kernelCalls{0};

int32_t countingKernel(int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end,
                       int32_t selBegin, int32_t selEnd, const int16_t *codes, int32_t codesFirst, int32_t codeCount,
                       int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im, const double *saveRe,
                       const double *saveIm, double step, int32_t lines, double rpm, int32_t blockSize,
                       int32_t markCount, const int32_t *marks)
{
    ++g_kernelCalls;
    return AccountVolumeFieldRows(ch, ku, types, begin, end, selBegin, selEnd, codes, codesFirst, codeCount, volMax,
                                  volMean, n, re, im, saveRe, saveIm, step, lines, rpm, blockSize, markCount, marks);
}
} // namespace

// One computer for requests of growing and shrinking spans, as a measurement's window fills and the
// user picks another: its arrays grow for the longer span (on huge pages from 4 MiB on), are kept for
// the shorter, and each result is the library's on the matrix itself. A column that could not be
// copied computes nothing and calls nothing.
TEST(BandWorker, ComputerKeepsItsArraysAcrossSpans)
{
    Computer computer;
    uint64_t id = 0;
    for (const int32_t rows : {4096, 65536, 4096, 262144}) {
        SCOPED_TRACE(rows);
        std::vector<int16_t> m;
        fillMatrix(m, rows, static_cast<int>(rows % 7));
        const Inputs in = inputsFor(rows);
        const Result got = computer.compute(Request{++id, in, copyColumn(m.data(), kCh, 1, rows)}, &countingKernel);
        const Result want = direct(m, in);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.max, want.max);
        EXPECT_EQ(got.mean, want.mean);
    }
    const int calls = g_kernelCalls.load();
    const Result none = computer.compute(Request{++id, inputsFor(4096), Column{}}, &countingKernel);
    EXPECT_EQ(none.status, kNothingComputed);
    EXPECT_EQ(g_kernelCalls.load(), calls);
}

// The copy of a channel's rows: the column of a matrix of 32 codes a row, at once for a short span,
// beside the caller for a long one, nothing for a span or channel that is none.
TEST(BandWorker, ColumnCopies)
{
    std::vector<int16_t> m(300 * 32);
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<int16_t>(i);
    for (int32_t worth : {1000, 10}) {
        ColumnCopy copy(m.data(), 3, 11, 210, worth);
        const Column c = copy.take();
        ASSERT_EQ(c.codes.size(), 200u);
        EXPECT_EQ(c.first, 11);
        EXPECT_EQ(c.codes.front(), m[10 * 32 + 2]);
        EXPECT_EQ(c.codes.back(), m[209 * 32 + 2]);
    }
    EXPECT_TRUE(copyColumn(m.data(), 0, 1, 10).codes.empty());
    EXPECT_TRUE(copyColumn(m.data(), 33, 1, 10).codes.empty());
    EXPECT_TRUE(copyColumn(m.data(), 1, 10, 9).codes.empty());
    EXPECT_TRUE(copyColumn(nullptr, 1, 1, 10).codes.empty());
    // Moved while its thread copies: the copy lands in the object moved to.
    ColumnCopy moved;
    moved = ColumnCopy(m.data(), 32, 1, 300, 10);
    EXPECT_EQ(moved.take().codes.at(299), m[299 * 32 + 31]);
}

namespace {

// A kernel that returns at once and notes when each request (by its begin) started.
std::mutex g_startsMutex;
std::vector<std::pair<int32_t, std::chrono::steady_clock::time_point>> g_starts;

int32_t quickKernel(int32_t, const float *, const int32_t *, int32_t begin, int32_t, int32_t, int32_t,
                    const int16_t *, int32_t, int32_t, int32_t *volMax, int32_t *, int32_t, double *, double *, const double *,
                    const double *, double, int32_t, double, int32_t, int32_t, const int32_t *)
{
    std::lock_guard lock(g_startsMutex);
    g_starts.emplace_back(begin, std::chrono::steady_clock::now());
    volMax[0] = begin;
    return 0;
}

std::chrono::steady_clock::time_point startOf(int32_t begin)
{
    std::lock_guard lock(g_startsMutex);
    for (const auto &[b, t] : g_starts)
        if (b == begin)
            return t;
    return {};
}

Request pacedRequest(uint64_t id, double pace)
{
    Request r = requestNumber(id);
    r.paceSeconds = pace;
    return r;
}

// The result of request `id` as it arrives by itself (nobody waits for it), or none within `limit`.
std::optional<Result> arrival(Worker &worker, uint64_t id, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (const std::optional<Result> r = worker.take(); r && r->id >= id)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

} // namespace

// A paced request starts no sooner than its pace after the computation before started; somebody
// waiting for it, a request without a pace put in its place, or a forget (another view) lets it go
// at once. Nothing is dropped: the newest request is computed, only later.
TEST(BandWorker, PacedRequestsWaitTheirTurn)
{
    {
        std::lock_guard lock(g_startsMutex);
        g_starts.clear();
    }
    using namespace std::chrono_literals;
    Worker worker(&quickKernel);
    worker.submit(pacedRequest(1, 0.3)); // nothing computed before: no wait
    ASSERT_EQ(worker.waitFor(1).max[0], 1);
    worker.submit(pacedRequest(2, 0.3));
    const std::optional<Result> r2 = arrival(worker, 2, 10s);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->max[0], 2);
    // The pace runs from the worker's start of the computation before, the kernel starts a little
    // after that (the request's copy and arrays first, slower under a sanitizer and load): so the
    // kernels' starts lie less than the pace apart, but never near each other as without it.
    EXPECT_GE(startOf(2) - startOf(1), 200ms) << "the second started before its pace";

    // Somebody waits: no pace.
    worker.submit(pacedRequest(3, 30));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(worker.waitFor(3).max[0], 3);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);

    // A request without a pace in place of a paced one that waits its turn.
    worker.submit(pacedRequest(4, 30));
    worker.submit(pacedRequest(5, 0));
    const std::optional<Result> r5 = arrival(worker, 5, 10s);
    ASSERT_TRUE(r5);
    EXPECT_EQ(r5->max[0], 5);

    // Forgotten (another view follows): the pace of the computations before no longer holds.
    worker.forget();
    worker.submit(pacedRequest(6, 30));
    const std::optional<Result> r6 = arrival(worker, 6, 10s);
    ASSERT_TRUE(r6);
    EXPECT_EQ(r6->max[0], 6);
    {
        std::lock_guard lock(g_startsMutex);
        std::vector<int32_t> order;
        for (const auto &start : g_starts)
            order.push_back(start.first);
        EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 5, 6})) << "4 was replaced before its turn";
    }
}

namespace {

// Like quickKernel, the first request taking 400 ms.
int32_t slowFirstKernel(int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end,
                        int32_t selBegin, int32_t selEnd, const int16_t *codes, int32_t codesFirst,
                        int32_t codeCount, int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                        const double *a, const double *b, double step, int32_t lines, double rpm, int32_t blockSize,
                        int32_t markCount, const int32_t *marks)
{
    const int32_t status = quickKernel(ch, ku, types, begin, end, selBegin, selEnd, codes, codesFirst, codeCount,
                                       volMax, volMean, n, re, im, a, b, step, lines, rpm, blockSize, markCount,
                                       marks);
    if (begin == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return status;
}

} // namespace

// A request that came while a slow computation ran waits twice as long as that took, but never
// longer than the worker's longest rest: 400 ms computed, a rest of 100 ms at most where 800 ms
// would follow without the bound.
TEST(BandWorker, RestAfterASlowComputationIsBounded)
{
    {
        std::lock_guard lock(g_startsMutex);
        g_starts.clear();
    }
    using namespace std::chrono_literals;
    Worker worker(&slowFirstKernel, 2.0, 0.1);
    worker.submit(requestNumber(1));
    std::this_thread::sleep_for(100ms); // the first computing
    worker.submit(requestNumber(2));
    const std::optional<Result> r2 = arrival(worker, 2, 10s);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->max[0], 2);
    // Without the bound the second starts 1.2 s after the first at the soonest.
    EXPECT_LT(startOf(2) - startOf(1), 900ms);
}
