// Access to the E14-140 module shared by the device exports and the two worker contexts: the
// binding of libLusbapi.so, the opening steps with their status codes, the release, and the test
// hook that makes the library's own allocation and thread steps fail.
#pragma once

#include "platform/lusbapi/Lusbapi.h"

#include <cstdint>

namespace vnx {

// Status codes of the device exports.
enum Status : int32_t {
    kOk = 0,
    kVersion = 1,
    kCreate = 2,
    kNoSlot = 3,
    kHandle = 4,
    kName = 5,
    kNotE140 = 6,
    kUsbSpeed = 7,
    kDescription = 8,
    kGetAdcPars = 9,
    kSetAdcPars = 10,
    kReadBuffer = 11,
    kRelease = 12,
    kThread = 13,
    kWindowMemory = 14,
    kChannelOnMemory = 15,
    kChannelVolumeMemory = 16,
    kBadParameters = 17,
    kRate = 18,
    kStopBefore = 19,
    kReadData = 20,
    kStopAfter = 21,
    kCancelIo = 22,
    kStartAdc = 23,
    kEnableTtlOut = 24,
    kTtlIn = 25,
    kTtlOut = 37,
};

// Which opening steps an export runs: all seven; the information set (version not checked, name
// not compared); the digital-line set (version, interface, slot).
enum class OpenMode { Full, Info, Lines };

struct ModuleSession {
    lusbapi::ModuleInterface *module = nullptr;
    lusbapi::DeviceHandle *handle = lusbapi::INVALID_HANDLE_VALUE;
    uint32_t version = 0;
    int slot = -1;
    char name[lusbapi::kModuleNameSize + 1] = {};
    uint8_t usbSpeed = 0;
    lusbapi::ModuleDescription description{};
};

// Runs the opening steps; on failure the code of the failed step (the caller still releases, since
// an interface may have been created).
int32_t openModule(ModuleSession &session, OpenMode mode);

// Ends the use of the interface if one was created; a failed release turns `result` into 12. The
// interface is forgotten in either case.
int32_t releaseModule(ModuleSession &session, int32_t result);

// Copies the module's 16 serial characters, exactly 16 bytes.
void copySerial(const ModuleSession &session, char *serial);

// True when VARNETRIX_FAULTS names `step` (a library step: ReadBuffer, SignalDataDll, ChannelOnDll,
// ChannelVolumeDll, ServiceReadThread).
bool faultInjected(const char *step);
// True when VARNETRIX_FAULTS names `step` for every call, or as "step#n" with n = `call` (from 1;
// 0 asks whether the step is named at all, as faultInjected does).
bool faultInjectedAt(const char *step, int64_t call);

} // namespace vnx
