// The acquisition stream: StartPotok, the stream thread, CopySignalData, StopPotok.
//
// The window of the latest frames is shared by the stream thread (which appends each block) and the
// caller's copies. It is kept as a ring (logical row r is stored at (head + r) mod rows), so a block
// costs one block's copy instead of moving the whole window, and it is guarded by a lock held only
// while a block is stored or a copy is taken: a copy never sees a half-written block. The window
// holds calibrated values: each block is calibrated once, by the stream thread before it takes the
// lock, so a copy only moves values.
#include "library/Varnetrix.h"
#include "library/acquisition.h"
#include "library/deviceModule.h"
#include "library/kernelThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vnx::ModuleSession;

using vnx::kMatrixRows; // rows of the program's sample matrix, which the copy fills
using vnx::kSlots;
constexpr int32_t kMaxAggregateHz = 100000;

// Thread end codes: the shared ones, and the stop asked for.
using vnx::kEndReadData;
using vnx::kEndWait;
constexpr int32_t kEndStopped = 5;

struct StreamContext {
    // Set by StartPotok before the thread starts; read-only while it runs.
    int32_t channelCount = 0;
    int32_t rows = 0;
    int32_t framesPerBlock = 0;
    std::array<int32_t, kSlots> channelOnDll{};
    std::array<int32_t, kSlots> channelVolumeDll{};
    lusbapi::AdcParameters adc{};
    ModuleSession session;
    struct Column {
        int slot;     // column of the sample matrix
        int position; // code within a frame
        int range;
    };
    std::vector<Column> columns;
    // The calibrated value of every code, per range code in use (65536 entries each): the copy looks
    // codes up instead of computing each one again.
    std::vector<int16_t> calibration;
    // Table of each code position within a frame (into calibration), and the calibrated block
    // before it goes into the window (stream thread only).
    std::array<const int16_t *, kSlots> positionTable{};
    std::vector<int16_t> calibratedBlock;
    // Every slot of the sample matrix is on, in frame order: a copied row is the window's row.
    bool rowsAsStored = false;
    std::unique_ptr<int16_t[]> readBuffer;
    vnx::Overlaps overlapped; // outlive the thread until the module is released
    std::thread thread;
    bool active = false; // a stream exists (user-interface thread only)

    // The window, guarded by windowLock.
    std::mutex windowLock;
    std::unique_ptr<int16_t[]> window;
    int32_t head = 0;
    int32_t filled = 0;
    bool firstBlock = true;

    std::atomic<bool> stopRequest{false};
    std::atomic<bool> finished{false};
    std::atomic<int32_t> endCode{0};
};

// Made on first use and never destroyed, so a stream left running at exit ends with the process.
StreamContext &ctx()
{
    static StreamContext *c = new StreamContext;
    return *c;
}

int16_t calibrated(int16_t code, double offset, double scale)
{
    const double v = (code + offset) * scale;
    // Truncation toward zero; a value no 32-bit integer holds comes out as 0, as its low bits would.
    const int32_t whole = (v > -2147483648.0 && v < 2147483648.0) ? static_cast<int32_t>(v) : 0;
    return static_cast<int16_t>(static_cast<uint16_t>(whole));
}

// The calibrated value of a code at a position within a frame.
inline int16_t calibrate(const StreamContext &c, int32_t position, int16_t code)
{
    return c.positionTable[static_cast<std::size_t>(position)][code + 32768];
}

// Appends one block of interleaved frames to the window, calibrated (the first block also sets every
// later row to the calibrated value of its per-channel means of the codes).
void storeBlock(StreamContext &c, const int16_t *raw)
{
    const int32_t C = c.channelCount, F = c.framesPerBlock, R = c.rows;
    int16_t *block = c.calibratedBlock.data();
    for (int32_t f = 0; f < F; ++f) {
        const int16_t *in = raw + static_cast<std::size_t>(f) * C;
        int16_t *out = block + static_cast<std::size_t>(f) * C;
        for (int32_t k = 0; k < C; ++k)
            out[k] = calibrate(c, k, in[k]);
    }
    std::lock_guard lock(c.windowLock);
    if (c.firstBlock) {
        std::array<int16_t, kSlots> means{}; // C is at most the 32 slots
        for (int32_t k = 0; k < C; ++k) {
            int64_t sum = 0;
            for (int32_t f = 0; f < F; ++f)
                sum += raw[static_cast<std::size_t>(f) * C + k];
            means[static_cast<std::size_t>(k)] = calibrate(c, k, static_cast<int16_t>(sum / F));
        }
        for (int32_t r = F; r < R; ++r)
            std::copy(means.begin(), means.begin() + C, c.window.get() + static_cast<std::size_t>(r) * C);
        c.firstBlock = false;
    }
    // Always written behind the rows kept; when they no longer fit, the oldest rows give way.
    int32_t at = c.head + c.filled;
    if (at >= R)
        at -= R;
    const int32_t first = std::min(F, R - at);
    std::memcpy(c.window.get() + static_cast<std::size_t>(at) * C, block, sizeof(int16_t) * first * C);
    if (first < F)
        std::memcpy(c.window.get(), block + static_cast<std::size_t>(first) * C, sizeof(int16_t) * (F - first) * C);
    if (c.filled + F <= R) {
        c.filled += F;
    } else {
        c.head = (c.head + c.filled + F - R) % R;
        c.filled = R;
    }
}

// The blocks, one request always queued while the other is waited for, until a step fails or a
// stop is asked for.
void streamBlocks(StreamContext &c, vnx::ReadRequests &request)
{
    int current = 0;
    for (;;) {
        const int next = 1 - current;
        if (!c.session.module->ReadData(&request[next])) {
            c.endCode = kEndReadData;
            break;
        }
        if (!vnx::waitRequest(c.session.handle, c.overlapped[current])) {
            c.endCode = kEndWait;
            break;
        }
        storeBlock(c, request[current].buffer);
        if (c.endCode != 0)
            break;
        if (c.stopRequest.load(std::memory_order_acquire)) {
            c.endCode = kEndStopped;
            break;
        }
        std::this_thread::sleep_for(20ms);
        current = next;
    }
}

void serviceReadThread()
{
    StreamContext &c = ctx();
    const uint32_t words = static_cast<uint32_t>(c.framesPerBlock) * static_cast<uint32_t>(c.channelCount);
    const auto timeOut = static_cast<uint32_t>(c.framesPerBlock / c.adc.adcRateKHz + 1000.0);
    vnx::runReads(c.session.module, c.session.handle, c.readBuffer.get(), words, c.overlapped, timeOut, c.endCode,
                  c.finished, [&c](vnx::ReadRequests &request) { streamBlocks(c, request); });
}

void freeBuffers(StreamContext &c)
{
    c.readBuffer.reset();
    c.calibration = std::vector<int16_t>();
    c.calibratedBlock = std::vector<int16_t>();
    c.positionTable = {};
    std::lock_guard lock(c.windowLock);
    c.window.reset();
    c.head = c.filled = 0;
}

// Checks what the window and the control table are built from.
bool parametersValid(int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume, int32_t rows,
                     int32_t rate, int32_t framesPerBlock)
{
    if (channelCount < 1 || channelCount > kSlots || !channelOn || !channelVolume || rate < 1 || rows < 1 ||
        rows > kMatrixRows || framesPerBlock < 1 || framesPerBlock > rows)
        return false;
    return vnx::channelsValid(channelCount, channelOn, channelVolume);
}

// Rows [from, to) of the window, oldest first, into the same rows of the sample matrix.
void copyRows(const StreamContext &c, int16_t *samples, int32_t from, int32_t to)
{
    const int32_t C = c.channelCount, R = c.rows;
    int32_t phys = c.head + from;
    if (phys >= R)
        phys -= R;
    if (c.rowsAsStored) {
        // Rows of all 32 slots in frame order: the ring in at most two pieces.
        const std::size_t rowBytes = sizeof(int16_t) * kSlots;
        int32_t r = from;
        while (r < to) {
            const int32_t run = std::min(to - r, R - phys);
            std::memcpy(samples + static_cast<std::size_t>(r) * kSlots,
                        c.window.get() + static_cast<std::size_t>(phys) * kSlots, run * rowBytes);
            r += run;
            phys = 0;
        }
        return;
    }
    for (int32_t r = from; r < to; ++r) {
        const int16_t *src = c.window.get() + static_cast<std::size_t>(phys) * C;
        int16_t *dst = samples + static_cast<std::size_t>(r) * kSlots;
        for (const auto &col : c.columns)
            dst[col.slot] = src[col.position];
        if (++phys == R)
            phys = 0;
    }
}

// The whole window into the sample matrix (the caller holds the window's lock). A window longer
// than the program's short windows is copied in stripes of rows side by side: the stripes are
// disjoint, so the matrix ends the same. Short windows are copied by the calling thread, which is
// quicker than handing out parts.
void copyWindow(const StreamContext &c, int16_t *samples)
{
    constexpr int32_t kRowsCopiedAlone = 32768;
    constexpr int32_t kRowsPerStripe = 16384;
    const int32_t R = c.rows;
    const int parts = R > kRowsCopiedAlone ? std::min<int>(vnx::kernelThreads(), R / kRowsPerStripe) : 1;
    if (parts <= 1) {
        copyRows(c, samples, 0, R);
        return;
    }
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(R, parts, k);
        copyRows(c, samples, static_cast<int32_t>(from), static_cast<int32_t>(to));
    });
}

} // namespace

VARNETRIX_API int32_t StartPotok(int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume,
                                 int32_t rows, int32_t *rate, int32_t framesPerBlock, int32_t inputMode,
                                 int32_t synchroAdType, int32_t synchroAdMode, int32_t synchroAdChannel,
                                 int32_t synchroAdPorog, char *serial, int32_t differential)
{
    StreamContext &c = ctx();
    if (c.active)
        return vnx::kThread; // one stream at a time

    // A fresh context: no blocks yet, no stop asked for.
    c.firstBlock = true;
    c.stopRequest = false;
    c.finished = false;
    c.endCode = 0;
    c.head = c.filled = 0;
    c.channelCount = channelCount;
    c.rows = rows;
    c.framesPerBlock = framesPerBlock;

    // The aggregate rate, in exact arithmetic: 100000 Hz is admitted.
    if (!rate)
        return vnx::kBadParameters;
    const int64_t aggregateHz = static_cast<int64_t>(channelCount) * *rate;
    if (aggregateHz > kMaxAggregateHz)
        return vnx::kRate;
    if (!parametersValid(channelCount, channelOn, channelVolume, rows, *rate, framesPerBlock))
        return vnx::kBadParameters;
    const double requestedKHz = static_cast<double>(aggregateHz) * 0.001;

    // Copies of the channel tables.
    if (vnx::faultInjected("ChannelOnDll"))
        return vnx::kChannelOnMemory;
    std::copy(channelOn, channelOn + kSlots, c.channelOnDll.begin());
    if (vnx::faultInjected("ChannelVolumeDll"))
        return vnx::kChannelVolumeMemory;
    std::copy(channelVolume, channelVolume + kSlots, c.channelVolumeDll.begin());

    // The module, opened for acquisition.
    auto fail = [&](int32_t code) {
        freeBuffers(c);
        return vnx::releaseModule(c.session, code);
    };
    if (int32_t r = vnx::openForAcquisition(c.session, serial))
        return fail(r);

    // The converter's settings from the channel table and the synchronisation values.
    lusbapi::AdcParameters &p = c.adc;
    p = lusbapi::AdcParameters{};
    c.columns.clear();
    try {
        c.columns.reserve(kSlots);
    } catch (const std::bad_alloc &) {
        return fail(vnx::kWindowMemory);
    }
    // At most one column a slot: the room made above holds them.
    vnx::applyAdcSettings(p, {inputMode, synchroAdType, synchroAdMode, synchroAdChannel, synchroAdPorog, differential},
                          channelCount, c.channelOnDll.data(), c.channelVolumeDll.data(),
                          [&](int slot, int position, int range) { c.columns.push_back({slot, position, range}); });
    p.adcRateKHz = requestedKHz;
    p.interFrameDelayMs = 1.0 / requestedKHz;

    // Set, then read back what the module took.
    if (!c.session.module->SET_ADC_PARS(&p))
        return fail(vnx::kSetAdcPars);
    if (!c.session.module->GET_ADC_PARS(&p) || !(p.adcRateKHz > 0.0))
        return fail(vnx::kGetAdcPars);

    // The per-channel rate, from the rate asked for.
    *rate = static_cast<int32_t>(aggregateHz / channelCount);

    // The read buffer, then the window (zeroed, so nothing stale is ever copied).
    const std::size_t blockWords = static_cast<std::size_t>(framesPerBlock) * channelCount;
    if (!vnx::allocateReadBuffer(c.readBuffer, blockWords))
        return fail(vnx::kReadBuffer);
    {
        std::unique_ptr<int16_t[]> window;
        if (!vnx::faultInjected("SignalDataDll"))
            window.reset(new (std::nothrow) int16_t[static_cast<std::size_t>(rows) * channelCount]());
        if (!window)
            return fail(vnx::kWindowMemory);
        std::lock_guard lock(c.windowLock);
        c.window = std::move(window);
    }
    try {
        c.calibration.assign(static_cast<std::size_t>(lusbapi::kRanges) << 16, 0);
        c.calibratedBlock.assign(blockWords, 0);
    } catch (const std::bad_alloc &) {
        return fail(vnx::kWindowMemory);
    }
    c.rowsAsStored = channelCount == kSlots;
    for (const auto &col : c.columns) {
        int16_t *table = c.calibration.data() + (static_cast<std::size_t>(col.range) << 16);
        const auto &adc = c.session.description.adc;
        for (int code = -32768; code < 32768; ++code)
            table[code + 32768] =
                calibrated(static_cast<int16_t>(code), adc.zeroOffset[col.range], adc.scale[col.range]);
        c.positionTable[static_cast<std::size_t>(col.position)] = table;
        c.rowsAsStored = c.rowsAsStored && col.slot == col.position;
    }
    // The window before the first block: the calibrated value of code 0, as a copy of the raw zeros
    // would have given.
    {
        std::lock_guard lock(c.windowLock);
        for (int32_t k = 0; k < channelCount; ++k) {
            const int16_t zero = calibrate(c, k, 0);
            if (zero != 0)
                for (int32_t r = 0; r < rows; ++r)
                    c.window[static_cast<std::size_t>(r) * channelCount + k] = zero;
        }
    }

    // The stream thread.
    if (!vnx::startWorker(c.thread, c.overlapped, "VnxStream", "ServiceReadThread", serviceReadThread))
        return fail(vnx::kThread);
    c.active = true;
    return vnx::kOk;
}

VARNETRIX_API int32_t StopPotok(void)
{
    StreamContext &c = ctx();
    if (!c.active)
        return vnx::kOk;
    c.stopRequest.store(true, std::memory_order_release);
    while (!c.finished.load(std::memory_order_acquire))
        std::this_thread::sleep_for(20ms);
    c.thread.join();
    const int32_t result = vnx::releaseModule(c.session, vnx::kOk);
    freeBuffers(c);
    c.active = false;
    return result;
}

VARNETRIX_API int32_t CopySignalData(int16_t *samples)
{
    StreamContext &c = ctx();
    if (!c.active || !samples)
        return vnx::kOk;
    {
        std::lock_guard lock(c.windowLock);
        copyWindow(c, samples);
    }
    if (c.finished.load(std::memory_order_acquire)) {
        const int32_t end = c.endCode.load();
        if (end != 0 && end != kEndStopped)
            return 27 + end;
    }
    return vnx::kOk;
}

VARNETRIX_API int32_t FilledRowsPotok(void)
{
    StreamContext &c = ctx();
    if (!c.active)
        return 0;
    std::lock_guard lock(c.windowLock);
    return c.filled;
}
