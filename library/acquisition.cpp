/*
 * Prepares, drives and winds down a converter read through two alternating requests that share one
 * buffer. Settings are checked, the module opened and the buffer allocated before a worker starts;
 * on that worker beginReads must precede the waits, and endReads closes the run. Failures come
 * back as codes or false, not exceptions.
 */
#include "library/acquisition.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <new>

namespace vnx {

using namespace std::chrono_literals;

bool channelsValid(int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume)
{
    int acquired = 0;
    // Scanning ends at the channelCount-th active slot: with a count of 2 and slots 0, 3 and 5 on,
    // slot 5's range is not examined.
    for (int j = 0; j < kSlots && acquired < channelCount; ++j) {
        if (channelOn[j] != 1)
            continue;
        if (channelVolume[j] < 0 || channelVolume[j] >= lusbapi::kRanges)
            return false;
        ++acquired;
    }
    return acquired == channelCount;
}

int32_t openForAcquisition(ModuleSession &session, char *serial)
{
    session = ModuleSession{};
    if (int32_t r = openModule(session, OpenMode::Full))
        return r;
    copySerial(session, serial);
    return kOk;
}

bool allocateReadBuffer(std::unique_ptr<int16_t[]> &buffer, std::size_t blockWords)
{
    if (!faultInjected("ReadBuffer"))
        buffer.reset(new (std::nothrow) int16_t[2 * blockWords]());
    return buffer != nullptr;
}

int32_t beginReads(lusbapi::ModuleInterface *m, ReadRequests &request, int16_t *buffer, uint32_t blockWords,
                   Overlaps &overlapped, uint32_t timeOut)
{
    if (!m->STOP_ADC())
        return kEndStopAdc;
    // With blockWords 4096 the second request starts at word 4096; it is only filled in here, not
    // queued.
    for (int i = 0; i < 2; ++i)
        request[i] = {buffer + static_cast<std::size_t>(i) * blockWords, blockWords, 0, &overlapped[i], timeOut};
    if (!m->ReadData(&request[0]))
        return kEndReadData;
    return 0;
}

bool waitRequest(lusbapi::DeviceHandle *device, lusbapi::Overlapped &overlapped)
{
    for (;;) {
        uint32_t transferred = 0;
        const lusbapi::OverlappedResult r = lusbapi::GetOverlappedResult(device, &overlapped, &transferred);
        if (r == lusbapi::OverlappedResult::Complete)
            return true;
        if (r != lusbapi::OverlappedResult::Incomplete)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

void endReads(lusbapi::ModuleInterface *m, lusbapi::DeviceHandle *device, std::atomic<int32_t> &endCode)
{
    // A failed stop does not skip the cancel, and if both fail the cancel's code remains.
    if (!m->STOP_ADC())
        endCode = kEndStopAdc;
    if (!lusbapi::CancelIo(device))
        endCode = kEndCancelIo;
    std::this_thread::sleep_for(100ms);
}

bool startWorker(std::thread &thread, Overlaps &overlapped, const char *name, const char *faultStep, void (*body)())
{
    for (auto &o : overlapped)
        o.state.store(lusbapi::IoState::Idle);
    try {
        if (faultInjected(faultStep))
            return false;
        // The thread keeps only the name pointer, so the string must outlive this call; assigning
        // over a still joinable thread would terminate the program.
        thread = std::thread([name, body] {
            pthread_setname_np(pthread_self(), name);
            body();
        });
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace vnx
