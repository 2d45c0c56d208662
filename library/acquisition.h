// Steps the two worker contexts (the acquisition stream and the record to a file) run alike: the
// channel checks, the converter settings, the read buffer, the module's opening for acquisition,
// the two alternating read requests with their waits, the exit sequence and the start of the
// named worker thread. Each context keeps its own status codes and the order of its steps; these
// functions return what failed, and the caller maps it.
#pragma once

#include "library/deviceModule.h"
#include "platform/lusbapi/Lusbapi.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace vnx {

// Channel slots of the channel tables (and columns of the program's sample matrix).
inline constexpr int kSlots = 32;
// Rows of the program's sample matrix.
inline constexpr int32_t kMatrixRows = 1048576;

// Why a worker thread ended, as far as the two contexts share it (each adds its own codes).
enum WorkerEnd : int32_t {
    kEndStopAdc = 1,
    kEndReadData = 2,
    kEndWait = 3,
    kEndStartAdc = 6,
    kEndCancelIo = 7,
};

// True when exactly `channelCount` slots are switched on (counted from slot 0) and each of them has
// a range code the module knows.
bool channelsValid(int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume);

// The synchronisation and input settings the exports take, as they are passed in.
struct AdcSettings {
    int32_t inputMode;
    int32_t synchroAdType;
    int32_t synchroAdMode;
    int32_t synchroAdChannel;
    int32_t synchroAdPorog;
    int32_t differential;
};

// Fills the clock, synchronisation and channel fields of `p` and its control table from the first
// `channelCount` slots switched on; `onChannel(slot, position, range)` sees every entry written.
// The rate fields are left to the caller.
template <class OnChannel>
void applyAdcSettings(lusbapi::AdcParameters &p, const AdcSettings &s, int32_t channelCount, const int32_t *channelOn,
                      const int32_t *channelVolume, OnChannel &&onChannel)
{
    p.clockSource = 0;
    p.clockOutput = 0;
    p.inputMode = static_cast<uint16_t>(s.inputMode);
    p.synchroAdType = static_cast<uint16_t>(s.synchroAdType);
    p.synchroAdMode = static_cast<uint16_t>(s.synchroAdMode);
    p.synchroAdChannel = static_cast<uint16_t>(s.synchroAdChannel);
    p.synchroAdPorog = static_cast<int16_t>(s.synchroAdPorog);
    p.channelCount = static_cast<uint16_t>(channelCount);
    for (int j = 0, k = 0; j < kSlots && k < channelCount; ++j) {
        if (channelOn[j] != 1)
            continue;
        const int range = channelVolume[j];
        p.controlTable[k] = static_cast<uint16_t>(j + 64 * range + (s.differential == 0 ? 32 : 0));
        onChannel(j, k, range);
        ++k;
    }
}

// Starts a fresh session and runs the full opening steps; on success copies the module's serial.
// The code of the failed opening step otherwise (the caller still releases).
int32_t openForAcquisition(ModuleSession &session, char *serial);

// The zeroed buffer of the two alternating read requests, `blockWords` codes each; false when it
// cannot be had.
bool allocateReadBuffer(std::unique_ptr<int16_t[]> &buffer, std::size_t blockWords);

// The two read requests over the halves of the read buffer.
using ReadRequests = std::array<lusbapi::IoRequest, 2>;
using Overlaps = std::array<lusbapi::Overlapped, 2>;

// Stops the converter, lays the two requests over the read buffer and queues the first. 0, or the
// end code of the step that failed; after such a failure the exit sequence is not run.
int32_t beginReads(lusbapi::ModuleInterface *module, ReadRequests &request, int16_t *buffer, uint32_t blockWords,
                   Overlaps &overlapped, uint32_t timeOut);

// Waits for a request: polls its overlapped result every 20 ms while it is incomplete; false when
// it failed.
bool waitRequest(lusbapi::DeviceHandle *device, lusbapi::Overlapped &overlapped);

// The exit sequence: stops the converter, cancels what is still queued and lets the module settle;
// a failed step sets its end code.
void endReads(lusbapi::ModuleInterface *module, lusbapi::DeviceHandle *device, std::atomic<int32_t> &endCode);

// The frame of a worker thread: the reads begun, the converter started, `loop(request)` run over
// the two requests (it stops on its own end codes), then the exit sequence; `finished` is set last,
// also when the reads could not begin (the exit sequence is skipped then).
template <class Loop>
void runReads(lusbapi::ModuleInterface *module, lusbapi::DeviceHandle *device, int16_t *buffer, uint32_t blockWords,
              Overlaps &overlapped, uint32_t timeOut, std::atomic<int32_t> &endCode, std::atomic<bool> &finished,
              Loop &&loop)
{
    ReadRequests request;
    if (int32_t end = beginReads(module, request, buffer, blockWords, overlapped, timeOut)) {
        endCode = end;
    } else {
        if (!module->START_ADC())
            endCode = kEndStartAdc;
        else
            loop(request);
        endReads(module, device, endCode);
    }
    finished.store(true, std::memory_order_release);
}

// Marks both requests idle, then starts `body` on a thread named `name`; false (the caller's
// thread code) when the thread cannot be made or `faultStep` is injected.
bool startWorker(std::thread &thread, Overlaps &overlapped, const char *name, const char *faultStep, void (*body)());

} // namespace vnx
