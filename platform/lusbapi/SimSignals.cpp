/*
 * Turns a frame number into the code an input would deliver. code() is the entry point: it answers
 * the fixed and counting kinds itself and takes the rest from volts(), which it then scales for
 * the range and runs backwards through the calibration. volts() derives the shaft angle from the
 * frame number alone, and noise is a hash rather than a running generator, so calls leave no state
 * behind. The model keeps a reference to the settings, which must outlive it.
 */
#include "platform/lusbapi/SimSignals.h"

#include <algorithm>
#include <cmath>

namespace e140sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The top 53 bits fill a double's precision; the added half keeps the result above 0, where the
// logarithm in gauss() would be infinite.
double unit(uint64_t x) // (0, 1)
{
    return (static_cast<double>(x >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

} // namespace

SignalModel::SignalModel(const Settings &settings) : s_(settings)
{
    poleGain_.resize(static_cast<std::size_t>(std::max(s_.poles, 1)));
    // The hash is stretched to -1..1, so with poleVariation 0.03 the gains lie between 0.97 and
    // 1.03.
    for (std::size_t p = 0; p < poleGain_.size(); ++p)
        poleGain_[p] = 1.0 + s_.poleVariation * (2.0 * unit(mix(s_.seed * 7919u + 0xC011u + p)) - 1.0);
    // Half a revolution on, so that a record never begins inside the pulse; by default half a pole
    // further, where the coil is at its peak: the mark (the coil's next zero crossing) is then the
    // end of that pole whatever the noise, as it would be with the sensor placed anywhere but on a
    // pole boundary.
    pulsePhase_ = s_.tachoPhase >= 0 ? s_.tachoPhase : 0.5 + 0.5 / std::max(s_.poles, 1);
}

// Box-Muller: two uniform numbers give one normal value of unit variance. The second is a rehash
// of the first.
double SignalModel::gauss(int input, uint64_t frame) const
{
    uint64_t h = mix(s_.seed ^ mix(static_cast<uint64_t>(input) * 0x100000001B3ull ^ mix(frame)));
    double u1 = unit(h);
    double u2 = unit(mix(h));
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

double SignalModel::volts(int input, uint64_t frame, double frameRateHz) const
{
    const Input &in = s_.inputs[static_cast<std::size_t>(input & 31)];
    const double t = static_cast<double>(frame) / frameRateHz;
    const double revs = t * s_.rpm / 60.0;
    // At the default speed a revolution takes 0.72 s, so t = 0.9 s gives revs 1.25 and phi 0.25.
    const double phi = revs - std::floor(revs);
    const double theta = 2.0 * kPi * phi;
    const double alpha = in.angleDeg * kPi / 180.0;
    switch (in.kind) {
    case SignalKind::Zero:
    case SignalKind::Code:
    case SignalKind::Counter:
        return 0.0;
    case SignalKind::Noise:
        return in.gain * s_.noiseVolts * gauss(input, frame);
    case SignalKind::Tacho: {
        // A pulse that would pass the end of the revolution continues at its start.
        const double end = pulsePhase_ + s_.tachoWidth;
        // A start of 0.99 with width 0.02 ends at 1.01, so the pulse is on from 0.99 and again
        // below 0.01.
        const bool on = end <= 1.0 ? phi >= pulsePhase_ && phi < end : phi >= pulsePhase_ || phi < end - 1.0;
        double pulse = on ? s_.tachoVolts : 0.0;
        return in.gain * pulse + 0.2 * s_.noiseVolts * gauss(input, frame);
    }
    case SignalKind::Coil: {
        double x = phi * s_.poles;
        int p = std::min(static_cast<int>(x), s_.poles - 1);
        // Each pole is one half wave and odd poles are negative, so two poles make a full cycle:
        // 72 poles give 36 cycles per revolution.
        double half = std::sin(kPi * (x - p)) * ((p % 2 == 0) ? 1.0 : -1.0);
        return in.gain * s_.coilVolts * poleGain_[static_cast<std::size_t>(p)] * half +
               s_.noiseVolts * gauss(input, frame);
    }
    case SignalKind::Runout: {
        double phase2 = s_.runout2xPhaseDeg * kPi / 180.0;
        double x = s_.runout1xMajor * std::cos(theta) + s_.runout2xMajor * std::cos(2.0 * theta + phase2);
        double y = s_.runout1xMinor * std::sin(theta) + s_.runout2xMinor * std::sin(2.0 * theta + phase2);
        return s_.runoutGapVolts + in.gain * (x * std::cos(alpha) + y * std::sin(alpha)) +
               s_.runoutNoise * gauss(input, frame);
    }
    case SignalKind::Vibration: {
        double polePassing = s_.rpm / 60.0 * s_.poles;
        return in.gain * (s_.vibration1x * std::cos(theta - alpha) +
                          s_.vibrationPole * std::sin(2.0 * kPi * polePassing * t + alpha)) +
               s_.vibrationNoise * gauss(input, frame);
    }
    case SignalKind::Voltage:
        return in.gain * s_.voltageVolts + 0.2 * s_.noiseVolts * gauss(input, frame);
    case SignalKind::Pressure:
        return in.gain * (s_.pressureVolts + 0.05 * std::sin(2.0 * kPi * 0.1 * t)) + s_.noiseVolts * gauss(input, frame);
    case SignalKind::Temperature:
        return in.gain * (s_.temperatureVolts + 0.02 * std::sin(2.0 * kPi * t / 600.0)) +
               0.2 * s_.noiseVolts * gauss(input, frame);
    }
    return 0.0;
}

int16_t SignalModel::code(int input, int range, uint64_t frame, double frameRateHz) const
{
    const Input &in = s_.inputs[static_cast<std::size_t>(input & 31)];
    if (in.kind == SignalKind::Code)
        return static_cast<int16_t>(in.code);
    // Unsigned arithmetic wraps, so a negative step counts down correctly in the low 16 bits.
    if (in.kind == SignalKind::Counter)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(in.code) + static_cast<uint64_t>(in.step) * frame));
    range &= 3;
    static constexpr double kGain[4] = {1, 4, 16, 64};
    double ideal = volts(input, frame, frameRateHz) * kCodesPerVolt * kGain[range];
    // The inverse of the reader's correction. 1 V on range 0 is 800 codes; 800 / 1.0012 + 2.5 =
    // 801.54, delivered as 802. On range 2 the same volt would be about 12800 codes and is clipped
    // to 8191.
    double raw = std::nearbyint(ideal / s_.scale[range] - s_.zeroOffset[range]);
    return static_cast<int16_t>(std::clamp(raw, static_cast<double>(kCodeMin), static_cast<double>(kCodeMax)));
}

} // namespace e140sim
