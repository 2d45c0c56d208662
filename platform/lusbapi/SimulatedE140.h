// The simulated E14-140 module behind the module interface: answers in one virtual slot, describes
// itself, takes ADC parameters, and delivers the frames of its signal model paced by the real clock.
// Read requests queue in order; a request completes once the clock has produced all of its words.
// While no request is pending the module holds at most `fifo_words` words; the oldest whole frames
// beyond them are lost, as a converter's buffer overflows when the reader falls behind, and the
// request that follows the loss says how many went (Overlapped::framesLost).
#pragma once

#include "platform/lusbapi/Lusbapi.h"
#include "platform/lusbapi/SimSettings.h"
#include "platform/lusbapi/SimSignals.h"

#include <array>
#include <chrono>
#include <deque>
#include <mutex>

namespace e140sim {

class SimulatedE140 final : public lusbapi::ModuleInterface, public lusbapi::DeviceHandle {
public:
    explicit SimulatedE140(Settings settings);
    ~SimulatedE140() override;
    SimulatedE140(const SimulatedE140 &) = delete;
    SimulatedE140 &operator=(const SimulatedE140 &) = delete;

    bool OpenLDevice(uint16_t virtualSlot) override;
    bool ReleaseLInstance() override;
    lusbapi::DeviceHandle *GetModuleHandle() override;
    bool GetModuleName(char *name) override;
    bool GetUsbSpeed(uint8_t *speed) override;
    bool GET_ADC_PARS(lusbapi::AdcParameters *parameters) override;
    bool SET_ADC_PARS(const lusbapi::AdcParameters *parameters) override;
    bool START_ADC() override;
    bool STOP_ADC() override;
    bool ReadData(lusbapi::IoRequest *request) override;
    bool ENABLE_TTL_OUT(uint8_t enable) override;
    bool TTL_IN(uint16_t *lines) override;
    bool TTL_OUT(uint16_t lines) override;
    bool GET_MODULE_DESCRIPTION(lusbapi::ModuleDescription *description) override;

    lusbapi::OverlappedResult overlappedResult(lusbapi::Overlapped &overlapped, uint32_t &wordsTransferred) override;
    bool cancelIo() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        uint64_t id;
        lusbapi::Overlapped *overlapped;
        int16_t *buffer;
        uint32_t words;
        uint64_t first; // word index in the stream since START_ADC
        Clock::time_point issued;
        uint32_t timeOutMs;
        uint64_t framesLost; // dropped just before `first`
    };

    bool fails(Step step);
    uint64_t producedWords(Clock::time_point now) const;
    void completeDue(Clock::time_point now);
    uint64_t assignFirstWord(Clock::time_point now, uint64_t &framesLost);
    bool expired(const Pending &p, Clock::time_point now) const;
    void fill(int16_t *buffer, uint64_t first, uint32_t words) const;

    const Settings settings_;
    const SignalModel model_;
    std::array<int, kStepCount> calls_{};
    bool opened_ = false;

    std::mutex m_;
    bool running_ = false;
    Clock::time_point started_{};
    Clock::time_point lastChange_{};
    uint64_t frozenWords_ = 0; // words produced up to the last STOP_ADC
    lusbapi::AdcParameters streamPars_{};
    uint64_t lastEnd_ = 0; // first word not yet given to a request
    std::deque<Pending> queue_;
    uint64_t nextId_ = 0;
};

// The module state that outlives one interface object: the ADC parameters last set and the digital
// output lines (one physical module per process).
struct Hardware {
    std::mutex m;
    lusbapi::AdcParameters adc;
    uint16_t ttlOut = 0;
    bool ttlOutEnabled = false;
};
Hardware &hardware();

// Checks a parameter record and completes what the module sets (delay floor, frame rate).
bool acceptAdcParameters(const lusbapi::AdcParameters &in, lusbapi::AdcParameters &taken);

} // namespace e140sim
