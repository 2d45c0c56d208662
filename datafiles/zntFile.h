// The data files of the ЗИНТАР-16 system (extension znt), read into the measurement state.
//
// A header of 1416 bytes (the record's description, probe frequencies, 201 tachometer positions),
// then K channel blocks of 669 + N bytes: the channel's description and N signed byte samples.
// parseZnt reads a byte source into a record of its own (texts still Windows-1251 bytes) and
// checks it against the file length; commitZnt puts a parsed record into the shared state.
// Qt Core only: the fuzzing harness builds it alone.
#pragma once

#include "datafiles/foreign.h"
#include "datafiles/loader.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace vnx {

constexpr int32_t ZntHeaderSize = 1416;
constexpr int32_t ZntBlockHead = 668;     // block bytes before the samples
constexpr int32_t ZntMarkPositions = 201;
constexpr int32_t ZntMaxRows = 32768;     // samples per channel the import keeps

// Values derived from the header: the record's time base.
struct ZntTimeBase {
    int32_t Polus = 0;
    double RecordDurationFile = 0;  // revolutions / f, s
    int32_t FreqDesc = 0;           // Hz
    int32_t SignalDataN = 0;        // the matrix rows: a power of two above N, at most 32768
    double RecordDuration = 0;      // SignalDataN / FreqDesc, s
    double StepDesc = 0;            // FreqDesc / SignalDataN, Hz
    double placeFactor = 1;         // file sample to row: 32768 / N above 32768 samples, else 1
};

// The time base of a record of N samples over `revolutions` at rotation frequency f (Hz), with
// the header's pole count (0 or less: derived from f). A refusal when a value is out of range.
ZntTimeBase zntTimeBase(int16_t poles, int16_t revolutions, float f, int32_t N, ForeignRefusal *refusal);

// The matrix row of file sample (or half-position) m, from 1, under the time base; 0 when it has none.
int32_t zntRow(const ZntTimeBase &t, int32_t N, double m);

struct ZntBlock {
    int channel = 0;
    QByteArray sensor;   // its first L characters
    int type = 0;
    float ku = 0;
    float scale = 0;
    std::vector<uint8_t> samples;  // N bytes; empty for a block a later one of its channel replaces
};

struct ZntRecord {
    QByteArray station, mode;
    int16_t agregat = 0, poles = 0, revolutions = 0;
    int16_t remark284 = 0, remark286 = 0, remark288 = 0;
    int32_t remark280 = 0;
    float freqRotorN = 0, remark272 = 0, stepDesc = 0, f = 0;
    float remark1392 = 0, remark1396 = 0, remark1400 = 0, remark1404 = 0;
    double date = 0;
    int32_t N = 0;
    std::array<float, 60> probe{};          // channel i = 1..15, probe k = 1..4 at (i - 1) * 4 + k - 1
    std::array<int32_t, ZntMarkPositions> marks{};
    int firstChannel = 0;
    std::vector<ZntBlock> blocks;           // in file order
    ZntTimeBase time;
};

struct ZntParse {
    ForeignRefusal refusal;
    ZntRecord record;
    bool ok() const { return !refusal; }
};

ZntParse parseZnt(ByteSource &source);

// Replaces the measurement in modValue with the record: header defaults, cleared data, then the
// header, the tachometer channel 32, the remarks, the channel blocks and the derived values. The
// sensor texts go to SensorName; placing them (ParsePlaceDirect), the line spacing and the cut to
// whole revolutions are the reader's.
void commitZnt(const ZntRecord &record);

} // namespace vnx
