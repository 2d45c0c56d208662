// Reading a data file of any version into the measurement state, and the sample bodies.
//
// The loader reads through a byte source (a file, or memory for the fuzzing harness), decodes the
// header into a record of its own, checks it against the file length, reads what the samples
// need, and changes the state only once everything has passed. A refused file leaves the state
// exactly as it was. Positions and lengths are 64-bit: a continuous record may pass 2 GiB.
#pragma once

#include "core/modValue.h"
#include "datafiles/header.h"
#include "datafiles/versions.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace vnx {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t length() const = 0;
    // Exactly `size` bytes from `offset` into `out`; false when fewer could be read.
    virtual bool read(int64_t offset, unsigned char *out, std::size_t size) = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const unsigned char *data, std::size_t size) : data_(data), size_(size) {}
    int64_t length() const override { return static_cast<int64_t>(size_); }
    bool read(int64_t offset, unsigned char *out, std::size_t size) override;

private:
    const unsigned char *data_;
    std::size_t size_;
};

struct LoadResult {
    Refusal refusal;
    Identity identity;       // the file's version numbers, once the first 22 bytes were read
    int version = -1;        // the format version read (the file's FileVersionMinor)
    int32_t dataOffset = 0;  // the header size of that version: where the samples begin
    bool continuous = false;
    int64_t fileLength = 0;
    bool ok() const { return !refusal; }
};

// Reads a data file into `state`. On success the header, channel table and markers are the
// file's; a cyclic record's samples are in SignalData with SignalBegin = 1 and SignalEnd =
// SignalDataN; a continuous record is sized into pages (sizeSolidBlocks) and its samples are left
// to the page reader. `probe`, when given, receives the file's first 5238 bytes decoded as a
// version-0 header (zeros past the end of a shorter file).
LoadResult loadDataFile(ByteSource &source, MeasurementState &state, HeaderRecord *probe = nullptr);

// The page layout of a continuous record of `fileLength` bytes whose samples begin at
// `dataOffset`, with state.ChannelOnCount channels: SolidDataOffset, SolidSamples, SignalDataN
// (one page), BlockCount and BlockNumber (SizeSolidBlocks).
void sizeSolidBlocks(MeasurementState &state, int64_t fileLength, int32_t dataOffset);

// Byte offset of page `page` (from 1) of a continuous record: pages of `rows` frames of
// `channels` codes each, behind a header of `dataOffset` bytes.
int64_t solidPageOffset(int32_t dataOffset, int64_t page, int64_t rows, int64_t channels);

// Clears rows 1..SignalDataN of every channel that is not on (or not among the 16 or 32 inputs in
// use), so that no reader finds another record's samples there.
void clearChannelsOff(MeasurementState &state);
// Puts the analysed window SignalBegin..SignalEnd back to the whole record 1..SignalDataN when it
// does not lie inside it; a window inside the record is kept.
void keepWindowInsideRecord(MeasurementState &state);

// The planar sample body of a cyclic record: SignalDataN codes of each channel that is on among
// the 16 or 32 in use, ascending. cyclicBodyBytes counts its bytes for the state as it stands.
int64_t cyclicBodyBytes(const MeasurementState &state);
void writeCyclicBody(const MeasurementState &state, unsigned char *out);
// Reads such a body of `count` channels of `n` codes, starting at `offset` in `source`, into rows
// 0..n-1 of `matrix` (32 codes a row), channel i into column chan[i] (0-based, ascending); the
// other columns of those rows become 0. False when a read (or the memory to keep the rows aside)
// fails; the matrix is then as it was.
bool readCyclicBody(ByteSource &source, int64_t offset, const int *chan, int count, int64_t n, int16_t *matrix);

// The message that refuses a file, in the program's words; `path` names the file where the
// message shows it.
QString refusalMessage(const LoadResult &result, const QString &path);

} // namespace vnx
