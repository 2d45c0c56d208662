#include "shell/bandWorker.h"
#include "library/hugePages.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

namespace bandworker {

namespace {

constexpr std::size_t kCodesPerRow = 32;

// The worker's thread runs below the window's (a nice value of 10): on a busy machine the ticks keep
// their pace and the band values come later, not the other way round.
void runBelowTheWindowsThread()
{
#if defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

std::size_t powerOfTwoAtOrAbove(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

void Computer::Free::operator()(void *p) const
{
    std::free(p);
}

template <class T>
T *Computer::Block<T>::reserve(std::size_t atLeast, bool zeroed)
{
    if (count < atLeast) {
        if (atLeast > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        memory.reset();
        count = 0;
        memory.reset(static_cast<T *>(vnx::hugePageMemory(atLeast * sizeof(T))));
        if (!memory)
            throw std::bad_alloc();
        if (zeroed)
            std::fill(memory.get(), memory.get() + atLeast, T{});
        count = atLeast;
    }
    return memory.get();
}

Column copyColumn(const int16_t *samples, int32_t ch, int32_t first, int32_t last)
{
    Column c;
    if (!samples || ch < 1 || ch > 32 || first < 1 || last < first)
        return c;
    c.first = first;
    c.codes.resize(static_cast<std::size_t>(last - first + 1));
    const int16_t *from = samples + (static_cast<std::size_t>(first) - 1) * kCodesPerRow + (ch - 1);
    for (int16_t &code : c.codes) {
        code = *from;
        from += kCodesPerRow;
    }
    return c;
}

Result Computer::compute(const Request &request, Kernel kernel) noexcept
{
    Result out;
    out.id = request.id;
    const Inputs &in = request.in;
    const Column &column = request.column;
    // Nothing computed for a column that could not be copied.
    if (!kernel || in.ch < 1 || in.ch > 32 || in.n < 1 || column.first < 1 || column.codes.empty() ||
        column.codes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - column.first))
        return out;
    try {
        // The transform's work arrays, and a spectrum of zeros for them to end with: the band values
        // come from the samples, and nobody reads these arrays afterwards.
        const std::size_t points = powerOfTwoAtOrAbove(static_cast<std::size_t>(in.n));
        double *const re = re_.reserve(points, true), *const im = im_.reserve(points, true);
        const double *const spectrum = spectrum_.reserve(static_cast<std::size_t>(in.n), true);
        const int32_t none = 0;
        out.status = kernel(in.ch, in.ku.data(), in.types.data(), in.begin, in.end, in.selBegin, in.selEnd,
                            column.codes.data(), column.first, static_cast<int32_t>(column.codes.size()),
                            out.max.data(), out.mean.data(), in.n, re, im, spectrum, spectrum, in.step,
                            in.lines, in.rpm, in.blockSize,
                            static_cast<int32_t>(in.marks.size()), in.marks.empty() ? &none : in.marks.data());
    } catch (...) {
        // No memory for the work arrays: nothing computed.
        out = Result{};
        out.id = request.id;
    }
    return out;
}

ColumnCopy::ColumnCopy(const int16_t *samples, int32_t ch, int32_t first, int32_t last, int32_t worthAThread)
    : copy_(std::make_unique<Copy>())
{
    const auto copy = [to = copy_.get(), samples, ch, first, last] {
        try {
            to->column = copyColumn(samples, ch, first, last);
        } catch (...) {
            to->failed = true;
        }
    };
    if (last - first + 1 >= worthAThread) {
        try {
            thread_ = std::thread(copy);
            return;
        } catch (const std::system_error &) {
            // No thread to be had: the copy is made here.
        }
    }
    copy();
}

ColumnCopy::ColumnCopy(Column made)
    : copy_(std::make_unique<Copy>())
{
    copy_->column = std::move(made);
}

ColumnCopy &ColumnCopy::operator=(ColumnCopy &&other) noexcept
{
    wait();
    thread_ = std::move(other.thread_);
    copy_ = std::move(other.copy_);
    return *this;
}

ColumnCopy::~ColumnCopy()
{
    wait();
}

void ColumnCopy::wait()
{
    if (thread_.joinable())
        thread_.join();
}

Column ColumnCopy::take()
{
    wait();
    if (!copy_ || copy_->failed)
        return {};
    return std::move(copy_->column);
}

Worker::Worker(Kernel kernel, double restAfterBusy, double longestRest)
    : kernel_(kernel), restAfterBusy_(restAfterBusy), longestRest_(longestRest)
{
}

Worker::~Worker()
{
    stop();
}

void Worker::setArrived(std::function<void()> arrived)
{
    std::lock_guard lock(mutex_);
    arrived_ = std::move(arrived);
}

void Worker::submit(Request request)
{
    std::unique_lock lock(mutex_);
    if (stopping_)
        return;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // No thread to be had: computed here, one after the other.
            lock.unlock();
            Result r = computer_.compute(request, kernel_);
            lock.lock();
            publish(std::move(r), lock);
            return;
        }
    }
    waiting_ = std::move(request);
    lock.unlock();
    wake_.notify_one();
}

std::optional<Result> Worker::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

Result Worker::waitFor(uint64_t id)
{
    std::unique_lock lock(mutex_);
    ++waiters_;
    wake_.notify_all(); // no rest while somebody waits
    ready_.wait(lock, [&] { return (done_ && done_->id >= id) || lastDone_ >= id || stopping_; });
    --waiters_;
    if (done_ && done_->id >= id)
        return *std::exchange(done_, std::nullopt);
    // Taken already, or the worker ended first: nothing computed for it here.
    Result none;
    none.id = id;
    return none;
}

void Worker::forget()
{
    std::lock_guard lock(mutex_);
    if (waiting_)
        forgottenUpTo_ = std::max(forgottenUpTo_, waiting_->id);
    waiting_.reset();
    done_.reset();
    forgottenUpTo_ = std::max(forgottenUpTo_, lastDone_);
    // The one in hand, if any, was handed in before: its id is below the next request's.
    forgottenUpTo_ = std::max(forgottenUpTo_, inHand_);
    // What comes next is of another view: no pace from the computations before.
    lastStart_ = restUntil_ = {};
}

void Worker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        arrived_ = nullptr;
    }
    wake_.notify_all();
    ready_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Worker::publish(Result result, std::unique_lock<std::mutex> &)
{
    lastDone_ = std::max(lastDone_, result.id);
    if (result.id > forgottenUpTo_ && (!done_ || done_->id < result.id))
        done_ = std::move(result);
    ready_.notify_all();
    if (arrived_)
        arrived_();
}

// The earliest the waiting request may start: not before the rest after a busy computation, nor
// before its own pace from the start of the computation before.
std::chrono::steady_clock::time_point Worker::notBefore() const
{
    auto at = restUntil_;
    if (waiting_ && waiting_->paceSeconds > 0)
        at = std::max(at, lastStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(waiting_->paceSeconds)));
    return at;
}

void Worker::run()
{
    runBelowTheWindowsThread();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stopping_; });
        if (stopping_)
            return;
        const auto startAt = notBefore();
        if (waiters_ == 0 && std::chrono::steady_clock::now() < startAt) {
            // Held back; a request of another pace, somebody waiting or the stop looks again.
            wake_.wait_until(lock, startAt, [&] {
                return stopping_ || waiters_ > 0 || !waiting_ || notBefore() < startAt;
            });
            continue;
        }
        Request request = std::move(*waiting_);
        waiting_.reset();
        inHand_ = request.id;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        Result r = computer_.compute(request, kernel_);
        const auto finished = std::chrono::steady_clock::now();
        // The request's copy goes before the lock is taken again (it may be large).
        request = Request{};
        lock.lock();
        inHand_ = 0;
        lastStart_ = started;
        restUntil_ = finished;
        if (waiting_ && restAfterBusy_ > 0) {
            auto rest = std::chrono::duration_cast<std::chrono::steady_clock::duration>((finished - started) *
                                                                                        restAfterBusy_);
            if (longestRest_ > 0)
                rest = std::min(rest, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(longestRest_)));
            restUntil_ += rest;
        }
        publish(std::move(r), lock);
    }
}

} // namespace bandworker
