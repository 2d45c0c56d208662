// The header of the program's own data files (vnx), byte by byte, for every format version.
//
// One table lists the fields of the current layout in file order, each with the first (and, for
// the one field ever dropped, the last) format version that holds it; the layout of any version is
// that table walked with the fields present in it. Little-endian, packed; texts are Windows-1251,
// blank-filled, with no length byte and no terminating zero.
//
// Plain byte work over Qt Core only (no widgets), so the fuzzing harness builds it on its own.
#pragma once

#include "core/blanks.h"
#include "core/programVersion.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vnx {

constexpr int32_t HeaderSize = 14173;        // version 12
constexpr int32_t FormatVersion = 12;
constexpr int32_t ProgramMajor = programversion::Major;
constexpr int32_t ProgramMinor = programversion::Minor; // the format version the program writes
constexpr int32_t ProgramRevision = programversion::Revision;
constexpr int32_t ProbeSize = 5238;          // the version-0 header: the start every open reads first
constexpr int32_t IdentitySize = 22;         // magic and the three version numbers, in every version
constexpr int32_t MaxSamples = 1048576;      // samples per channel in memory; one continuous-record page
constexpr int Channels = 32;
constexpr int ProbeSlots = 7;                // probe frequencies per channel in the current layout
constexpr int FilterSlots = 4;               // filter frequencies per channel in the current layout
constexpr int Markers = 100;
constexpr int RemarkFields = 27;             // Remark(0)..Remark(26), ten characters each
constexpr int RemarkFieldWidth = 10;
constexpr int RemarkWidth = 1000;
constexpr int MarkerRemarkWidth = 50;
extern const char Magic[11];                 // "Varnetrix " (ten characters)

// Probe frequencies and filter values per channel held by a format version.
constexpr int probeSlots(int version) { return version < 8 ? 5 : 7; }
constexpr int filterSlots(int version) { return version < 9 ? 3 : 4; }

// Every field of the header, in file order.
enum class Field {
    Magic, FileVersionMajor, FileVersionMinor, FileVersionRevision,
    Polus, FreqSety, NumberRotorRecord, StepDesc, RecordDuration, FreqDesc,
    FreqDescR, FreqRotorN, FreqOneGarmonic,
    Station, Agregat, Mode, FileDateTime, Imposition, FirstChannelActive,
    BlockSizeFFT, BlockSizeFFTa, BlockSizeFFTr,
    ChannelOn, Active, ChannelType, Place, Direct, Ku, Zero, KS, ChannelColor, ChannelVolume,
    SensorName, ChannelY, ChannelYm, ChannelDifferential, ProbeFreq, Filter,
    SignalDataN, InputMode, SynchroAdType, SynchroAdMode, SynchroAdChannel, SynchroAdPorog,
    ViewStyle, E140SerialNumber, UnusedText, SolidMode, SolidFileName, FreqADC, Remark,
    MarkerN, MarkerDate, MarkerRemark, MarkerColor, MarkerOn, MarkerShift,
};

enum class Kind { Text, Long, Integer, Single, Double };

struct FieldLayout {
    Field field;
    const char *name;
    Kind kind;
    int width;   // bytes of one element
    int count;   // elements in the current layout (per-version counts: elements(version))
    int since;   // first format version holding the field
    int until;   // last format version holding it
    bool present(int version) const { return version >= since && version <= until; }
    int elements(int version) const;
};

// The fields of the current layout in file order.
const std::vector<FieldLayout> &fieldTable();

struct FieldPlace {
    const FieldLayout *layout;
    int offset;
    int count;
    int size() const { return count * layout->width; }
};

// The fields a version holds, with their offsets; empty for a version outside 0..12.
const std::vector<FieldPlace> &layout(int version);
// Header size of a version (14173 for 12), 0 for an unknown version.
int32_t headerSize(int version);
// Offset of a field in a version, -1 when the version lacks it.
int fieldOffset(int version, Field field);
bool knownVersion(int32_t version);

// A header decoded field by field: the version-12 record, which also holds any older version's
// fields (the probe and filter tables at their current width, 7 and 4 per channel). Texts are kept
// at their full field width as stored; trimming belongs to the mapping into the state.
struct HeaderRecord {
    QString Magic;
    int32_t FileVersionMajor = 0, FileVersionMinor = 0, FileVersionRevision = 0;
    int32_t Polus = 0, FreqSety = 0, NumberRotorRecord = 0;
    double StepDesc = 0;
    float RecordDuration = 0;
    int32_t FreqDesc = 0, FreqDescR = 0;
    double FreqRotorN = 0, FreqOneGarmonic = 0;
    QString Station;
    int32_t Agregat = 0;
    QString Mode;
    double FileDateTime = 0;
    int32_t Imposition = 0, FirstChannelActive = 0;
    int32_t BlockSizeFFT = 0, BlockSizeFFTa = 0, BlockSizeFFTr = 0;
    std::array<int32_t, Channels> ChannelOn{}, Active{}, ChannelType{};
    std::array<QString, Channels> Place, Direct;
    std::array<float, Channels> Ku{};
    std::array<int32_t, Channels> Zero{};
    std::array<float, Channels> KS{};
    std::array<int32_t, Channels> ChannelColor{}, ChannelVolume{};
    std::array<QString, Channels> SensorName;
    std::array<int32_t, Channels> ChannelY{}, ChannelYm{};
    int32_t ChannelDifferential = 0;
    std::array<float, ProbeSlots * Channels> ProbeFreq{};   // (c-1)*7 + (k-1)
    std::array<float, FilterSlots * Channels> Filter{};     // (c-1)*4 + (k-1)
    int32_t SignalDataN = 0;
    int32_t InputMode = 0, SynchroAdType = 0, SynchroAdMode = 0, SynchroAdChannel = 0, SynchroAdPorog = 0;
    int32_t ViewStyle = 0;
    QString E140SerialNumber;
    QString UnusedText;   // version 7 only; never used
    int16_t SolidMode = 0;
    QString SolidFileName;
    int32_t FreqADC = 0;
    QString Remark;
    int32_t MarkerN = 0;
    std::array<double, Markers> MarkerDate{};
    std::array<QString, Markers> MarkerRemark;
    std::array<int32_t, Markers> MarkerColor{}, MarkerOn{}, MarkerShift{};

    // k and c from 1.
    float &probe(int k, int c) { return ProbeFreq[static_cast<std::size_t>((c - 1) * ProbeSlots + (k - 1))]; }
    float probe(int k, int c) const { return ProbeFreq[static_cast<std::size_t>((c - 1) * ProbeSlots + (k - 1))]; }
    float &filter(int k, int c) { return Filter[static_cast<std::size_t>((c - 1) * FilterSlots + (k - 1))]; }
    float filter(int k, int c) const { return Filter[static_cast<std::size_t>((c - 1) * FilterSlots + (k - 1))]; }
};

// Decodes the header of `version` from `bytes`, which must hold at least headerSize(version)
// bytes. Fields the version lacks keep the record's start values.
HeaderRecord decodeHeader(const unsigned char *bytes, int version);
// Encodes `record` as a header of `version` into `out` (headerSize(version) bytes).
void encodeHeader(const HeaderRecord &record, int version, unsigned char *out);

// The three version numbers at offsets 10, 14 and 18 (needs IdentitySize bytes).
struct Identity {
    int32_t major = 0, minor = 0, revision = 0;
};
Identity readIdentity(const unsigned char *bytes);
// The first ten bytes, blanks removed at both ends, are exactly "Varnetrix" (case counts).
bool magicMatches(const unsigned char *bytes, std::size_t size);

// Leading and trailing blanks (0x20 only) removed.
using blanks::trimBlanks;
// The remark text: Remark(0)..Remark(26) ten characters each, then Remark(27); 1000 characters.
QString packRemark(const QString *remarks /* 28 values */);
// The 28 values of a remark text, each with its blanks removed.
std::array<QString, RemarkFields + 1> splitRemark(const QString &text);

// Little-endian scalars.
int32_t getLong(const unsigned char *p);
int16_t getInteger(const unsigned char *p);
float getSingle(const unsigned char *p);
double getDouble(const unsigned char *p);
void putLong(unsigned char *p, int32_t v);
void putInteger(unsigned char *p, int16_t v);
void putSingle(unsigned char *p, float v);
void putDouble(unsigned char *p, double v);

} // namespace vnx
