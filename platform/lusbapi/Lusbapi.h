// The module-access interface between the Varnetrix library and the E14-140 module layer.
//
// libLusbapi.so exports two C functions: GetDllVersion and CreateLInstance. CreateLInstance gives a
// module interface object; the library drives the module through its methods and ends with
// ReleaseLInstance, which also destroys the object. Every method but GetModuleHandle returns true on
// success. Reads are requests of 16-bit words: a request with an overlapped record returns at once and
// completes later (asked for with GetOverlappedResult on the device handle, cancelled with CancelIo);
// a request without one returns when its words are there or its time-out has passed.
//
// A module holds only so many words while no request is pending; when the reader falls behind
// further, it drops the oldest whole frames (never part of one, so the channel order of what follows
// is kept) and tells how many in the overlapped record of the next request it completes.
//
// This header is the whole contract: a driver for real hardware only has to offer the same.
#pragma once

#include <atomic>
#include <cstdint>

namespace lusbapi {

// Interface version this layer reports (major in the high 16 bits, minor in the low 16 bits): 3.1.
inline constexpr uint32_t kInterfaceVersion = 0x00030001u;

// The file the library opens by name.
inline constexpr const char *kLibraryFile = "libLusbapi.so";

// Virtual slots a module may answer in.
inline constexpr int kVirtualSlots = 127;

// Size of the buffer GetModuleName fills (the name and its terminating zero).
inline constexpr int kModuleNameSize = 16;

// ADC parameters, in the order the module takes them.
struct AdcParameters {
    uint16_t clockSource;       // 0 internal clock, 1 external
    uint16_t clockOutput;       // 0 clock not passed on, 1 passed on
    uint16_t inputMode;         // 0 none, 1 digital start, 2 digital per frame, 3 analog start
    uint16_t synchroAdType;     // 0 by level, 1 by crossing
    uint16_t synchroAdMode;     // by level: 0 above, 1 below; by crossing: 0 upward, 1 downward
    uint16_t synchroAdChannel;  // control-table entry of the analog synchronisation channel
    int16_t synchroAdPorog;     // analog synchronisation threshold, converter codes
    uint16_t channelCount;      // active channels: codes per frame
    uint16_t controlTable[128]; // input (bits 0-4) + 32 single-ended (bit 5) + 64 x range code (bits 6-7)
    double adcRateKHz;          // converter rate
    double interFrameDelayMs;   // pause between frames
    double frameRateHz;         // set by the module
};

// Control-table entry fields.
inline constexpr uint16_t kInputMask = 31;
inline constexpr uint16_t kSingleEnded = 32;
inline constexpr int kRangeShift = 6;
inline constexpr int kRanges = 4; // range code 0..3: gain 1, 4, 16, 64

// What the module knows about itself. Texts are single-byte (Windows-1251) and zero-padded; a text
// that fills its field has no terminating zero. A part is present when its flag equals 1.
struct ModuleDescription {
    struct {
        char maker[32];
        char name[16];
        char serial[16];
        char revision;
        char comment[128];
    } module;
    struct {
        uint8_t present;
        char name[32];
        char comment[128];
    } usbInterface;
    struct {
        uint8_t present;
        char name[32];
        double clockKHz;
        char comment[128];
    } mcu;
    struct {
        uint8_t present;
        char name[32];
        double zeroOffset[kRanges]; // added to a code before scaling, per range code
        double scale[kRanges];
        char comment[128];
    } adc;
    struct {
        uint8_t present;
        char name[32];
        double zeroOffset[2];
        double scale[2];
        char comment[128];
    } dac;
    struct {
        uint8_t present;
        char name[32];
        uint16_t inputLines;
        uint16_t outputLines;
        char comment[128];
    } digitalIo;
};

// Completion state of an overlapped request, kept by the module in the caller's record.
enum class IoState : uint32_t { Idle, Pending, Done, Failed, Cancelled };

struct Overlapped {
    std::atomic<IoState> state{IoState::Idle};
    uint32_t wordsTransferred = 0; // valid once the state is Done
    // Valid once the state is Done: the frames the module could not hold and dropped between the
    // last word it gave before this request and this request's first word (0: none).
    uint64_t framesLost = 0;
};

struct IoRequest {
    int16_t *buffer;        // at least wordsToPass words, owned by the caller until the request ends
    uint32_t wordsToPass;
    uint32_t wordsPassed;   // set when a synchronous request returns
    Overlapped *overlapped; // nullptr: synchronous
    uint32_t timeOutMs;
};

enum class OverlappedResult { Complete, Incomplete, Failed };

// The device handle: what overlapped requests are waited on and cancelled through.
class DeviceHandle {
public:
    // Never blocks: Incomplete while the request is still pending.
    virtual OverlappedResult overlappedResult(Overlapped &overlapped, uint32_t &wordsTransferred) = 0;
    // Ends every pending request of this device (they become Cancelled).
    virtual bool cancelIo() = 0;

protected:
    ~DeviceHandle() = default;
};

inline DeviceHandle *const INVALID_HANDLE_VALUE = nullptr;

inline OverlappedResult GetOverlappedResult(DeviceHandle *device, Overlapped *overlapped, uint32_t *wordsTransferred)
{
    uint32_t words = 0;
    if (!device || !overlapped)
        return OverlappedResult::Failed;
    OverlappedResult r = device->overlappedResult(*overlapped, words);
    if (wordsTransferred)
        *wordsTransferred = words;
    return r;
}

inline bool CancelIo(DeviceHandle *device)
{
    return device && device->cancelIo();
}

// The module interface, its operations in the vendor's order.
class ModuleInterface {
public:
    virtual bool OpenLDevice(uint16_t virtualSlot) = 0;
    // Ends the use of the module and destroys this object, whatever the result.
    virtual bool ReleaseLInstance() = 0;
    virtual DeviceHandle *GetModuleHandle() = 0;
    virtual bool GetModuleName(char *name) = 0; // kModuleNameSize bytes
    virtual bool GetUsbSpeed(uint8_t *speed) = 0; // 0 full speed, otherwise high speed
    virtual bool GET_ADC_PARS(AdcParameters *parameters) = 0;
    virtual bool SET_ADC_PARS(const AdcParameters *parameters) = 0;
    virtual bool START_ADC() = 0;
    virtual bool STOP_ADC() = 0;
    virtual bool ReadData(IoRequest *request) = 0;
    virtual bool ENABLE_TTL_OUT(uint8_t enable) = 0;
    virtual bool TTL_IN(uint16_t *lines) = 0;
    virtual bool TTL_OUT(uint16_t lines) = 0;
    virtual bool GET_MODULE_DESCRIPTION(ModuleDescription *description) = 0;

protected:
    virtual ~ModuleInterface() = default;
};

using GetDllVersionFn = uint32_t (*)();
using CreateLInstanceFn = ModuleInterface *(*)(const char *deviceName);

} // namespace lusbapi

extern "C" {
uint32_t GetDllVersion();
lusbapi::ModuleInterface *CreateLInstance(const char *deviceName);
}
