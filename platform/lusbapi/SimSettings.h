// Settings of the simulated E14-140 module: identity, the machine it measures, the wiring of signals
// to inputs, calibration, digital lines and injected faults. Read from a small "key = value" file
// (path in VARNETRIX_E140_SETTINGS, otherwise E140sim.ini beside libLusbapi.so, otherwise defaults);
// faults also come from the environment variable VARNETRIX_FAULTS.
#pragma once

#include "platform/lusbapi/Lusbapi.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace e140sim {

// Steps that can be made to fail, named as the module's operations.
enum class Step {
    GetDllVersion,
    CreateLInstance,
    OpenLDevice,
    ReleaseLInstance,
    GetModuleHandle,
    GetModuleName,
    GetUsbSpeed,
    GET_MODULE_DESCRIPTION,
    GET_ADC_PARS,
    SET_ADC_PARS,
    START_ADC,
    STOP_ADC,
    ReadData,
    GetOverlappedResult,
    CancelIo,
    ENABLE_TTL_OUT,
    TTL_IN,
    TTL_OUT,
    Count
};
inline constexpr int kStepCount = static_cast<int>(Step::Count);
const char *stepName(Step step);

// Which steps fail: 0 = every call, n = only the n-th call (counted per module interface).
struct Faults {
    std::array<int, kStepCount> nth{};
    std::array<bool, kStepCount> armed{};
    void add(Step step, int n)
    {
        armed[static_cast<int>(step)] = true;
        nth[static_cast<int>(step)] = n;
    }
};

// The words of a fault list the module does not take.
struct FaultsLeft {
    std::vector<std::string> otherSteps; // names of no module step (the library's own among them)
    std::vector<std::string> badCounts;  // a count after '#' that is no whole number 1..1000000
};
// Parses "STEP[#n], STEP[#n] ..." (commas or blanks between); names this layer does not own are
// skipped, so one list can serve the library too. What is skipped goes to `left` when given.
void parseFaults(std::string_view text, Faults &faults, FaultsLeft *left = nullptr);

enum class SignalKind { Zero, Noise, Tacho, Coil, Runout, Vibration, Voltage, Pressure, Temperature, Code, Counter };

struct Input {
    SignalKind kind = SignalKind::Noise;
    double angleDeg = 0; // probe direction or vibration phase
    double gain = 1;     // multiplies the signal's amplitudes
    int code = 0;        // the fixed code of kind Code, the first code of kind Counter
    int step = 1;        // kind Counter: added per frame (codes wrap around at 16 bits)
};

struct Settings {
    // Identity.
    int slot = 0; // virtual slot the module answers in; -1: none
    std::string name = "E140";
    std::string serial = "3T140SIM00000001";
    int usbSpeed = 0;
    char revision = 'B';
    // Parts described by the module (flag 1 = present).
    bool interfacePresent = true, mcuPresent = true, adcPresent = true, dacPresent = true, digitalPresent = true;
    // Calibration per range code: code seen = (raw + offset) x scale.
    double zeroOffset[lusbapi::kRanges] = {-2.5, 1.5, -0.75, 3.0};
    double scale[lusbapi::kRanges] = {1.0012, 0.9985, 1.0021, 0.9978};
    // The machine.
    uint64_t seed = 1;
    // The machine the program assumes out of the box: 72 poles on a 50 Hz grid, 83.33 rpm.
    double rpm = 50.0 * 120.0 / 72.0;
    int poles = 72;
    double poleVariation = 0.03; // relative spread of the pole amplitudes
    double tachoVolts = 5.0, tachoWidth = 0.02;
    // Share of a revolution (0..1) where the mark pulse starts; below 0: half a pole after half a
    // revolution, inside a pole rather than on the boundary between two, where the coil crosses 0.
    double tachoPhase = -1;
    double coilVolts = 2.0;
    double runoutGapVolts = 2.0;
    double runout1xMajor = 1.0, runout1xMinor = 0.6; // orbit semi-axes of the first harmonic, volts
    double runout2xMajor = 0.2, runout2xMinor = 0.15, runout2xPhaseDeg = 30.0;
    double runoutNoise = 0.02;
    double vibration1x = 0.5, vibrationPole = 0.2, vibrationNoise = 0.05;
    double voltageVolts = 5.0, pressureVolts = 3.0, temperatureVolts = 2.0;
    double noiseVolts = 0.01;
    std::array<Input, 32> inputs = defaultWiring();
    // Digital lines and transport.
    uint16_t ttlIn = 0;
    bool ttlLoopback = false; // inputs read the outputs while the outputs are enabled
    uint32_t fifoWords = 65536; // words the module holds while no read request is pending
    Faults faults;

    static std::array<Input, 32> defaultWiring();
};

// Reads the settings (file, then VARNETRIX_FAULTS). Bad lines are reported on stderr and skipped.
Settings loadSettings();
// Parses settings text over the defaults; messages about bad lines go to `errors`.
Settings parseSettings(std::string_view text, std::string *errors = nullptr);

} // namespace e140sim
