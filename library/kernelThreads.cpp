// The library's worker threads for split kernels, and KernelThreads.
//
// A call of runParts is a job: its parts are handed out one at a time, under one lock, to whichever
// thread asks first, the caller included. Jobs of several callers wait in order of arrival. A caller
// that finds no part left waits only for the parts already running, so a job always ends even when
// every worker is busy elsewhere (the caller then runs all its parts itself). Each part runs once,
// on one thread; what a part throws is caught on the thread that ran it, kept with the job, and
// thrown again on the caller's thread once every part has run, so the job never outlives a part.
//
// A tick hands out a few dozen jobs a few milliseconds apart, each a fraction of a millisecond
// long; waking a sleeping thread costs tens of microseconds. So a worker that finds no job, and a
// caller waiting for its last parts, first watch for a short while before they sleep (only where
// the process has more than two cores: on two, the watching would take the core from the caller).
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vnx {

namespace {

std::atomic<int> g_threadSetting{0}; // 0: one per core

// The cores this process may run on (a process limited to some cores, by taskset say, gets no more
// threads than it has cores).
int coreCount()
{
    static const int cores = [] {
        int count = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            count = CPU_COUNT(&set);
#endif
        return std::clamp(count, 1, kMaxThreads);
    }();
    return cores;
}

// How long an idle worker or a waiting caller watches before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(50);

bool watchBeforeSleeping()
{
    return coreCount() > 2;
}

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Watches `done` for kWatch; true when it came true meanwhile.
template <class Done>
bool watch(const Done &done)
{
    if (!watchBeforeSleeping())
        return false;
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int i = 1;; ++i) {
        if (done())
            return true;
        cpuRelax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

struct Job {
    void (*run)(void *, int);
    void *context;
    int parts;
    int next = 0;                  // the next part to hand out
    std::atomic<int> finished{0};  // parts that have run (changed under the lock)
    std::exception_ptr failure;    // what the first part that failed threw (set under the lock)
};

class Workers {
public:
    // Queues `job` for the workers; throws (nothing queued, no part run) when the pool or its queue
    // finds no memory.
    void queue(Job &job)
    {
        std::unique_lock lock(mutex_);
        startWorkers(std::min(job.parts, kMaxThreads) - 1);
        jobs_.push_back(&job);
        queued_.store(static_cast<int>(jobs_.size()), std::memory_order_release);
        lock.unlock();
        wake_.notify_all();
    }

    // Hands out the parts of a queued `job` until none is left, then waits for those still running.
    void finish(Job &job)
    {
        std::unique_lock lock(mutex_);
        while (job.next < job.parts)
            runOnePart(job, lock);
        forget(job);
        const auto allRun = [&job] { return job.finished.load(std::memory_order_acquire) == job.parts; };
        if (allRun())
            return;
        lock.unlock();
        if (watch(allRun))
            return;
        lock.lock();
        finishedCv_.wait(lock, allRun);
    }

private:
    // Runs the next part of `job` with the lock released meanwhile.
    void runOnePart(Job &job, std::unique_lock<std::mutex> &lock)
    {
        const int k = job.next++;
        const int parts = job.parts;
        if (job.next == parts)
            forget(job);
        lock.unlock();
        std::exception_ptr failure;
        try {
            job.run(job.context, k);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !job.failure)
            job.failure = failure;
        // Once the last part counts, the caller may return and the job be gone: nothing of it is
        // read after this.
        if (job.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == parts)
            finishedCv_.notify_all();
    }

    // Takes `job` off the queue (under the lock).
    void forget(Job &job)
    {
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        queued_.store(static_cast<int>(jobs_.size()), std::memory_order_release);
    }

    // Starts workers until `wanted` exist (never more than the cores minus the caller's).
    void startWorkers(int wanted)
    {
        wanted = std::min(wanted, coreCount() - 1);
        while (static_cast<int>(threads_.size()) < wanted) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::exception &) {
                return; // no more threads (or no memory to keep one) to be had: the callers run the parts
            }
            threads_.back().detach();
        }
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                lock.unlock();
                watch([this] { return queued_.load(std::memory_order_acquire) > 0; });
                lock.lock();
                wake_.wait(lock, [this] { return !jobs_.empty(); });
            }
            runOnePart(*jobs_.front(), lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finishedCv_;
    std::deque<Job *> jobs_;
    std::atomic<int> queued_{0}; // jobs_.size(), for watching without the lock
    std::vector<std::thread> threads_;
};

// Made on first use and never destroyed: detached workers may still wait on it at exit.
Workers &workers()
{
    static Workers *w = new Workers;
    return *w;
}

} // namespace

int kernelThreads()
{
    const int setting = g_threadSetting.load(std::memory_order_relaxed);
    return setting > 0 ? setting : coreCount();
}

void runParts(int parts, void (*run)(void *, int), void *context)
{
    if (parts <= 0)
        return;
    if (parts == 1) {
        run(context, 0);
        return;
    }
    Job job{run, context, parts};
    // The pool fails only before the job is queued (no memory for the pool or its queue): no part
    // has run then, and the calling thread runs them all.
    try {
        workers().queue(job);
    } catch (const std::exception &) {
        for (int k = 0; k < parts; ++k)
            run(context, k);
        return;
    }
    workers().finish(job);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

} // namespace vnx

VARNETRIX_API int32_t KernelThreads(int32_t count)
{
    const int32_t before = vnx::g_threadSetting.load();
    vnx::g_threadSetting.store(std::clamp(count, 0, vnx::kMaxThreads));
    return before;
}
