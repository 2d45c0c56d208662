// What the readers of the two foreign formats (znt, tvl) share: the reasons a file is refused and
// their messages, and the conversion of a computed sample value into a converter code.
//
// A foreign file carries no signature, so every reader checks the counts, numbers and sizes it
// uses against the file length before it changes anything. Qt Core only.
#pragma once

#include <QString>
#include <cstdint>

namespace vnx {

enum class ForeignProblem {
    None,
    CannotOpen,        // not a regular file, or it cannot be opened
    ReadError,         // a read failed
    Short,             // shorter than its header, blocks and trailer
    NoBlock,           // no channel block
    ChannelNumber,     // a channel number outside the format's range
    ChannelType,       // a channel type code outside 0..9
    SampleCount,       // samples per channel outside 1..1048576
    RotationFrequency, // rotation frequency not a positive number
    Revolutions,       // revolutions recorded not positive
    NominalSpeed,      // nominal rotor speed not a positive number
    LineSpacing,       // spectral line spacing not a positive number
    Derived,           // the derived record values are out of range (no poles, no revolutions ...)
};

struct ForeignRefusal {
    ForeignProblem problem = ForeignProblem::None;
    double value = 0;  // the offending value
    int channel = 0;   // its channel, where it has one
    explicit operator bool() const { return problem != ForeignProblem::None; }
};

// The message that refuses a file of `format` ("ЗИНТАР-16", "ТОРВИЛ-8"); `path` names the file.
QString foreignRefusalMessage(const ForeignRefusal &refusal, const QString &format, const QString &path);

// round(x), a half to the even neighbour, held to a signed 16-bit code: beyond the range it
// saturates, NaN gives 0.
int16_t saturatedCode(double x);

// The text of a Single in a remark: at most 7 significant digits, decimal comma ("83,3").
QString remarkSingle(float value);

// Whether a derived sampling frequency is one the program can work with: 1..2^31 - 1 Hz.
bool sampleRateUsable(double freqDesc);

// The measurement in modValue cleared for a record of `rows` sample rows: ClearMeasurementData,
// which zeroes the rows of the record before (1..SignalDataN), then the rows of the new record
// past those. Rows 1..max(old SignalDataN, rows) are 0 afterwards, and each is zeroed once.
// SignalDataN is left for the commit to set.
void clearMeasurementForRecord(int32_t rows);

} // namespace vnx
