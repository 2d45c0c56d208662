// One channel's band values (AccountVolumeField) computed on a thread of the program beside the
// window's thread. On a long range the band values take tens of milliseconds, more than a live
// tick may spend: the window's thread copies the channel's rows and the inputs into a request and
// goes on; the worker computes from that copy, with work arrays of its own, and hands the values
// back. Plain C++ (no window system), so that the threads' sharing is checked on its own.
//
// Only the newest request waits: a request handed in while another waits replaces it (the older
// one's values would be of samples already gone). Every request gets a result, whatever happens
// inside: no exception leaves the worker, and a computation that cannot be made (no memory for the
// work arrays) gives the result "nothing computed" (4).
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bandworker {

// The result of a computation that could not be made at all, as the library gives it.
inline constexpr int32_t kNothingComputed = 4;

// Rows first .. first + codes.size() - 1 (from 1) of one channel of a sample matrix.
struct Column {
    int32_t first = 0;
    std::vector<int16_t> codes;
};

// The rows first..last of channel ch (1..32) of a matrix of 32 codes a row; none for an empty span.
Column copyColumn(const int16_t *samples, int32_t ch, int32_t first, int32_t last);

// What AccountVolumeField takes besides the samples and its work arrays.
struct Inputs {
    int32_t ch = 0;
    std::array<float, 32> ku{};
    std::array<int32_t, 32> types{};
    int32_t begin = 0, end = 0, selBegin = 0, selEnd = 0, n = 0;
    double step = 0;
    int32_t lines = 0;
    double rpm = 0;
    int32_t blockSize = 0;
    std::vector<int32_t> marks;
};

struct Request {
    uint64_t id = 0; // increases with every request
    Inputs in;
    Column column;   // the channel's rows over the window and the selection
    // The least time from the start of the computation before to the start of this one (0: none).
    // While a measurement runs and earlier values of the same view are shown meanwhile, the values
    // need not come more often than the stream brings new samples; the ticks keep the cores and
    // the memory between.
    double paceSeconds = 0;
};

struct Result {
    uint64_t id = 0;
    int32_t status = kNothingComputed;
    std::array<int32_t, 4> max{}, mean{};
};

// AccountVolumeFieldRows' signature: the band values from one channel's codes side by side.
using Kernel = int32_t (*)(int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end,
                           int32_t selBegin, int32_t selEnd, const int16_t *codes, int32_t codesFirst,
                           int32_t codeCount, int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                           const double *saveRe, const double *saveIm, double step, int32_t lines, double rpm,
                           int32_t blockSize, int32_t markCount, const int32_t *marks);

// Computes requests from their column with work arrays of its own (the transform arrays), kept from
// one request to the next.
class Computer {
public:
    Result compute(const Request &request, Kernel kernel) noexcept;

private:
    // Memory of its own, kept from one request to the next and grown as it needs; a long block lies
    // on huge pages where the system gives them: the arrays of a window of 1,048,576 rows are 8 MiB
    // each, and the first request touches every page of them.
    struct Free {
        void operator()(void *p) const;
    };
    template <class T>
    struct Block {
        std::unique_ptr<T[], Free> memory;
        std::size_t count = 0;
        // At least `atLeast` elements, set to zero if `zeroed` when grown; throws std::bad_alloc
        // when there is no memory for them.
        T *reserve(std::size_t atLeast, bool zeroed);
    };
    Block<double> re_, im_, spectrum_;
};

// The copy of a channel's rows, on a thread of its own for a long span: the thread reads the sample
// matrix, so nothing may write the matrix before take() (or the destructor) has waited for it.
class ColumnCopy {
public:
    ColumnCopy() = default;
    // Starts the copy of rows first..last of channel ch; from `worthAThread` rows on beside the
    // calling thread (on it when no thread can be had), else at once.
    ColumnCopy(const int16_t *samples, int32_t ch, int32_t first, int32_t last, int32_t worthAThread);
    // A copy made already.
    explicit ColumnCopy(Column made);
    ColumnCopy(ColumnCopy &&) = default;
    ColumnCopy &operator=(ColumnCopy &&other) noexcept;
    ~ColumnCopy();
    // The copy, once made; an empty column when the copy could not be made.
    Column take();

private:
    struct Copy {
        Column column;
        bool failed = false;
    };
    void wait();
    std::unique_ptr<Copy> copy_; // where the thread writes: it stays put when the object moves
    std::thread thread_;
};

class Worker {
public:
    // `restAfterBusy`: when a request came while the worker computed (requests come faster than it
    // computes them), it rests that many times as long as the computation took before it takes the
    // newest, leaving the cores to the thread that asks. A request's own pace (Request::paceSeconds)
    // may hold it back longer. Someone waiting for a result cuts the rest short. 0: no rest.
    // `longestRest`: the rest lasts this many seconds at most (0: no bound), so that a computation
    // that was slow once (the first of a measurement, its arrays touched for the first time) does
    // not hold back the next values twice as long again.
    explicit Worker(Kernel kernel, double restAfterBusy = 0, double longestRest = 0);
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Run on the worker's thread after each result is ready, with the worker's lock held (so that
    // it is never run after being replaced): it must only hand word to another thread.
    void setArrived(std::function<void()> arrived);
    // Hands a request in; an earlier one not yet started is dropped. Without a thread to be had the
    // request is computed here.
    void submit(Request request);
    // The newest result not yet taken, if any.
    std::optional<Result> take();
    // Waits until the result of request `id` or of a later one is ready and takes it.
    Result waitFor(uint64_t id);
    // Drops the waiting request and the results not taken; one being computed still ends (its
    // result is dropped too). The next request is not held back by the pace of those before.
    void forget();
    // Ends the thread after the computation in hand (the program ends).
    void stop();

private:
    void run();
    std::chrono::steady_clock::time_point notBefore() const;
    void publish(Result result, std::unique_lock<std::mutex> &lock);

    Kernel kernel_;
    double restAfterBusy_;
    double longestRest_;
    Computer computer_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a request or the stop
    std::condition_variable ready_; // a result
    std::optional<Request> waiting_;
    std::optional<Result> done_;
    std::chrono::steady_clock::time_point lastStart_{}; // of the computation before
    std::chrono::steady_clock::time_point restUntil_{}; // after a computation requests came during
    uint64_t inHand_ = 0;        // id of the request being computed, 0 for none
    uint64_t lastDone_ = 0;      // id of the newest result made (taken or not)
    uint64_t forgottenUpTo_ = 0; // results of requests up to this id are dropped
    bool stopping_ = false;
    int waiters_ = 0; // callers in waitFor
    std::function<void()> arrived_;
    std::thread thread_;
};

} // namespace bandworker
