// WAVE files (RIFF, uncompressed PCM): reading one as a measurement, writing the channels that are
// on (the export) and writing one channel as a sound file for the player.
//
// The reader walks the RIFF chunks instead of trusting fixed offsets: the format chunk by its own
// size, any chunk before "data" skipped by its size and pad byte. No size field is trusted: the data
// are cut to the whole frames present, and only the frames the resampling picks (at most 1,048,576
// per channel) are read. parseWave reads a byte source into a record of its own; commitWave puts it
// into the shared state. Qt Core only: the fuzzing harness builds it alone.
#pragma once

#include "core/modValue.h"
#include "datafiles/loader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vnx {

constexpr int32_t WaveHeadSize = 44;

enum class WaveProblem {
    None,
    CannotOpen,
    ReadError,
    NotRiff,        // "Файл не RIFF формата."
    NotWave,        // "Файл не WAVE формата."
    UnknownFormat,  // "Файл неизвестного формата."
    NotPcm,         // "Файл не PCM формата."
    Bits,           // "Файл неподдерживаемого N-битного формата."
};

struct WaveRefusal {
    WaveProblem problem = WaveProblem::None;
    int bits = 0;
    explicit operator bool() const { return problem != WaveProblem::None; }
};

QString waveRefusalMessage(const WaveRefusal &refusal, const QString &path);

// What the chunk walk found.
struct WaveFormat {
    int channels = 0;
    int32_t rate = 0;
    int bits = 0;
    int64_t dataOffset = 0;
    int64_t frames = 0;  // whole frames present
};

// The chunk walk and the format checks, in the order of the messages.
WaveRefusal walkWave(ByteSource &source, WaveFormat &format);

// Resampling of F frames to a power of two: the smallest one above F, at most 1,048,576 (then
// tooBig); frames picked at the running sum of step = F / SignalDataN; FreqDesc = round(rate / step).
// Nothing when that rate leaves 32 bits.
struct WaveResampling {
    int32_t SignalDataN = 0;
    double step = 0;
    bool tooBig = false;
    int32_t FreqDesc = 0;
};
std::optional<WaveResampling> waveResampling(int64_t frames, int32_t rate);
// The frame that sample s (from 0) takes, given the running position x.
int64_t wavePick(double x, int64_t frames);

struct WaveRecord {
    WaveFormat format;
    WaveResampling resampling;
    std::vector<int16_t> samples;  // channel c (from 0), sample s (from 0) at c * SignalDataN + s
};

struct WaveParse {
    WaveRefusal refusal;
    WaveRecord record;
    bool ok() const { return !refusal; }
};

WaveParse parseWave(ByteSource &source);

// Replaces the measurement in modValue with the record: header defaults, cleared samples (no old one
// in any row of the old or the new record), one voltage channel per file channel, the record values.
// What the header does not hold (station, unit, poles, mode, remarks, probe and filter tables, the
// other channels' settings) stays. The line spacing (AccountStepDesc) is the reader's. The user's
// set-up (the channel table and its record values) is held apart in UserSetupHeld while the file
// is shown, and the recording settings (FreqDescR, FreqADC, BlockSizeFFTr, SolidFileName, the
// synchronisation) and the probe and filter tables stay the user's: a WAVE file says nothing of
// them.
void commitWave(const WaveRecord &record, double fileDateTime);

// ---- Writing ----

// The 44-byte head of a 16-bit PCM file of `channels` at `rate` with `frames` frames.
QByteArray waveHead(int channels, int32_t rate, int64_t frames);

// The channels the export writes: those on among 1..16 (differential inputs) or 1..32.
std::vector<int> exportChannels(const MeasurementState &state);
// The exported file: head and frames of the export channels, samples 1..SignalDataN.
QByteArray exportImage(const MeasurementState &state);

// The sound file's gain for a channel whose largest deviation is `peak` codes: round(32000 / peak),
// 1 without a deviation.
int32_t soundGain(int32_t peak);
// One sample of the sound file, held to 16 bits.
int16_t soundSample(int32_t code, int32_t zeroCode, int32_t gain);
// The sound file of the current channel at `rate`; empty when there is no current channel.
QByteArray channelSoundImage(const MeasurementState &state, int32_t rate);

} // namespace vnx
