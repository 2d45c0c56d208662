// The reading side of the channel import (the window is frmImport): whether another data file can
// be a source, the channels it offers, and where a channel's samples lie in it. No window: the
// window shows what these give, and the file readers' harnesses run them on any bytes.
#pragma once

#include "core/modValue.h"
#include "datafiles/header.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace channelImport {

// The channels listed: 16 with differential inputs of the measurement in memory, else 32.
int listedChannels(const MeasurementState &s);

struct Item {
    int channel; // 1..32
    QString text;
};
// The source's channels that are on (among those listed and those its own inputs use):
// "Канал №03 <type> <place> <direction>".
std::vector<Item> sourceItems(const vnx::HeaderRecord &source, const MeasurementState &s);
// Every channel of the measurement: "Канал №05", with type, place and direction when it is on.
std::vector<Item> destinationItems(const MeasurementState &s);

// The lines "label source/current" of the record values in which the source differs, in order.
QString differenceLines(const vnx::HeaderRecord &source, const MeasurementState &s);

// The byte of sample `sample` (from 1) of the source channel that has `before` channels on
// before it, with `n` samples per channel.
int64_t sampleOffset(int before, int32_t n, int32_t sample);
// How many channels before `channel` are on in the source (among those its inputs use).
int channelsBefore(const vnx::HeaderRecord &source, int channel);
// The length a cyclic source needs: header and one block per channel on.
int64_t neededLength(const vnx::HeaderRecord &source);

// The version messages: empty when the source's version is the program's.
QString versionMessage(int32_t major, int32_t minor);

// What a would-be source is, read from its first bytes (up to the header's size; fewer when the
// file is shorter) and its length: a cyclic data file of the program's own version that holds the
// header and every block its header promises, or why it cannot be a source.
enum class SourceRefusal {
    None,
    NotDataFile, // not a data file of the program
    Corrupt,     // cut short, or its header does not hold together
    Version,     // another version of the program wrote it
    Continuous,  // a continuous record
};
struct Source {
    SourceRefusal refusal = SourceRefusal::None;
    int32_t major = 0, minor = 0; // its version (Version)
    vnx::HeaderRecord header{};   // (None)
};
Source readSource(const QByteArray &head, int64_t fileLength);
// The message of a refusal (empty for None).
QString refusalMessage(const Source &source);

// The samples of source channel `channel` (1..32, among sourceItems) from the file's bytes `at`
// sampleOffset(channelsBefore(...), SignalDataN, 1): SignalDataN codes; empty when the bytes
// given are fewer than the channel's samples need (the file changed since it was read).
std::vector<int16_t> channelSamples(const vnx::HeaderRecord &source, const QByteArray &samples);

} // namespace channelImport
