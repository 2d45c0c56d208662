// From a decoded header of any format version to the measurement state: the defaults of the
// fields an older (or foreign) file lacks, the checks a header must pass before anything in the
// state changes, and the one mapping that serves every version (the converters of versions 0 to 11
// and the version-12 reader differ only in the fields their layout holds, plus the rules of
// versions 5, 7 and 11).
#pragma once

#include "core/modValue.h"
#include "datafiles/header.h"

#include <QString>
#include <cstdint>

namespace vnx {

// Why a file is refused.
enum class Problem {
    None,
    CannotOpen,      // the path cannot be opened for reading
    ReadError,       // a read failed part-way
    NotDataFile,     // magic mismatch (or fewer than ten bytes)
    UnknownVersion,  // format version outside 0..12
    ShortHeader,     // the file ends inside its header
    ShortBody,       // a cyclic record ends before the samples its header announces
    SampleCount,     // SignalDataN outside 1..1048576
    MarkerCount,     // MarkerN outside 0..100
    CurrentChannel,  // FirstChannelActive outside 1..32 (no longer refused: the first channel on)
    ChannelType,     // a type code outside 0..9 on a channel that is on
    InputRange,      // a range code outside 0..3 on a channel that is on
    ViewStyle,       // ViewStyle outside 0..7
    Synchro,         // a synchronisation value outside -32768..32767
    NoChannelOn,     // no channel on
    NoFrame,         // a continuous record without one whole frame after its header
    RecordTooLong,   // a continuous record of more pages than a page number can count
};

struct Refusal {
    Problem problem = Problem::None;
    int64_t value = 0;  // the offending value
    int channel = 0;    // its channel, where it has one
    explicit operator bool() const { return problem != Problem::None; }
};

// Channels with ChannelOn exactly 1 among 1..16 (differential = 1) or 1..32.
int countChannelsOn(const int32_t *channelOn, int32_t differential);
int countChannelsOn(const HeaderRecord &record, int version);
// Channel (1..32) is on (ChannelOn exactly 1) among the 16 or 32 inputs the record uses.
bool channelInUse(const HeaderRecord &record, int version, int channel);
// SolidMode (from version 11) set: a continuous record.
bool isContinuous(const HeaderRecord &record, int version);

// The values of the fields a file may lack, in the state (SetHeaderDefaults), no cut
// (NumberRotorCut 0), no tachometer marks nor speed of the record before, and no user's set-up held
// apart: every reader calls it once the file has passed its checks.
void setHeaderDefaults(MeasurementState &state);

// The checks on the header's values, for the fields the version holds; lengths are checked by
// the loader.
Refusal checkHeader(const HeaderRecord &record, int version);

// Maps a validated header of `version` into the state, over the defaults of setHeaderDefaults:
// every field the version holds, the channel table, the probe and filter tables unless the user
// keeps his own (SaveProbe, SaveFilter), the remarks and the markers. For a continuous record
// ChannelOnCount is counted and FreqDesc = FreqDescR = FreqADC / ChannelOnCount.
void convertHeader(const HeaderRecord &record, int version, MeasurementState &state);

} // namespace vnx
