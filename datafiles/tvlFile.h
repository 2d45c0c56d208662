// The data files of the ТОРВИЛ-8 system (extension tvl), read into the measurement state.
//
// A header of 556 bytes (operating values, probe frequencies, 40 tachometer positions), up to seven
// channel blocks of 1880 bytes (1024 byte samples each) while the block's first byte is a channel
// 1..7, then a trailer with the station and the type and conversion factor of channels 1..7.
// parseTvl reads a byte source into a record of its own (texts still Windows-1251 bytes) and checks
// it against the file length; commitTvl puts a parsed record into the shared state.
// Qt Core only: the fuzzing harness builds it alone.
#pragma once

#include "datafiles/foreign.h"
#include "datafiles/loader.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <cstdint>
#include <vector>

namespace vnx {

constexpr int32_t TvlHeaderSize = 556;
constexpr int32_t TvlBlockSize = 1880;
constexpr int32_t TvlTrailerSize = 116;
constexpr int32_t TvlSamples = 1024;
constexpr int TvlMaxBlocks = 7;

// The record values derived from the nominal speed (rpm) and the line spacing (Hz).
struct TvlTimeBase {
    int32_t NumberRotorRecord = 0;
    double FreqOneGarmonic = 0;  // Hz
    int32_t Polus = 0;
    double RecordDuration = 0;   // s
    int32_t FreqDesc = 0;        // Hz
    double StepDesc = 0;         // Hz
};

// A refusal when a value is out of range.
TvlTimeBase tvlTimeBase(float freqRotorN, float lineSpacing, ForeignRefusal *refusal);

struct TvlBlock {
    int channel = 0;
    int year = 0, d1 = 0, d2 = 0, hour = 0, minute = 0, second = 0;
    QByteArray sensor;
    float divisor = 0;
    std::array<uint8_t, TvlSamples> samples{};
};

struct TvlRecord {
    int agregat = 0;
    float lineSpacing = 0, freqRotorN = 0;
    float remark26 = 0, remark30 = 0, remark34 = 0, remark50 = 0, remark54 = 0, runout = 0;
    QByteArray mode;
    std::array<float, 21> probe{};            // channel i = 1..7, probe k = 1..3 at (i - 1) * 3 + k - 1
    std::array<int32_t, 40> marks{};
    int firstChannel = 0;
    std::vector<TvlBlock> blocks;             // in file order
    QByteArray station;
    std::array<int, 7> types{};
    std::array<float, 7> ku{};
    TvlTimeBase time;
};

struct TvlParse {
    ForeignRefusal refusal;
    TvlRecord record;
    bool ok() const { return !refusal; }
};

TvlParse parseTvl(ByteSource &source);

// The date of a block (D1 the day, D2 the month), nothing when it is not a date of the calendar.
std::optional<double> tvlBlockDate(const TvlBlock &block);

// Replaces the measurement in modValue with the record: header defaults, cleared data, the header,
// the tachometer channel 32, the blocks, the trailer, the scaling and the record values. The sensor
// texts go to SensorName; placing them (ParsePlaceDirect) and the cut to whole revolutions are the
// reader's.
void commitTvl(const TvlRecord &record);

} // namespace vnx
