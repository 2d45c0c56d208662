// The signals of a running hydro unit as the simulated module's inputs see them: a once-per-revolution
// tachometer pulse, a pole-passage coil with a per-pole amplitude spread, runout probes whose shaft
// moves on an ellipse (1X and 2X), vibration with 1X and the pole-passing line, steady voltage,
// pressure and temperature, noise. Every value is a function of (seed, input, frame): the same
// settings give the same codes however the frames are requested.
#pragma once

#include "platform/lusbapi/SimSettings.h"

#include <cstdint>
#include <vector>

namespace e140sim {

// Converter codes per volt at gain 1: full scale 10 V is 8000 codes.
inline constexpr double kCodesPerVolt = 800.0;
inline constexpr int kCodeMin = -8192;
inline constexpr int kCodeMax = 8191;

class SignalModel {
public:
    explicit SignalModel(const Settings &settings);

    // Input voltage of `input` (0..31) at frame `frame` of a stream of `frameRateHz` frames per second.
    double volts(int input, uint64_t frame, double frameRateHz) const;
    // Gain of pole q (0..poles-1, in the order the poles pass the coil from the start of a
    // revolution): 1 plus its share of the spread.
    double poleGain(int q) const { return poleGain_[static_cast<std::size_t>(q)]; }
    // Share of a revolution (0..1) where the mark pulse starts.
    double pulsePhase() const { return pulsePhase_; }
    // The code the converter delivers for it at range code `range` (0..3), before the module's
    // calibration is applied by the reader (so that (code + offset) x scale gives the true code back).
    int16_t code(int input, int range, uint64_t frame, double frameRateHz) const;

private:
    double gauss(int input, uint64_t frame) const;

    const Settings &s_;
    std::vector<double> poleGain_; // 1 + spread of each pole
    double pulsePhase_ = 0.5;
};

} // namespace e140sim
