/*
 * Translates the header of a data file between its bytes and a HeaderRecord, for each format
 * version from 0 to FormatVersion. One table of fields describes all versions; from it the offsets
 * and the total size of each version are computed once, on first use. Reading and writing walk
 * that computed layout through the same visitor, so they cannot disagree on where a field lies. A
 * caller first checks the mark and reads the version numbers, which lie at the same place in every
 * version, and then decodes with the version found. The remark functions at the end pack several
 * texts into one fixed-width field and cut them out again.
 */
#include "datafiles/header.h"

#include "core/cp1251.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace vnx {

// Nine letters and a blank make the 10 bytes of the file mark; the eleventh holds the terminating
// zero.
const char Magic[11] = "Varnetrix ";

namespace {
// Bounds for the table's last two columns: present from the first version on, and still present in
// the newest.
constexpr int All = 0;
constexpr int Last = FormatVersion;

// The order of the rows is the order in the file, and no offsets are written down: each follows
// from the widths and counts before it. The last two columns are the first and last version
// holding the field, so a row put in the middle moves everything after it in those versions.
// Station, for example, lies at 50 in version 0, but at 70 in version 3, which adds 4 + 8 + 8
// bytes before it. A row for a new field must therefore start at the version that introduces it,
// or older files are read shifted.
const std::vector<FieldLayout> kFields = {
    {Field::Magic, "magic", Kind::Text, 10, 1, All, Last},
    {Field::FileVersionMajor, "FileVersionMajor", Kind::Long, 4, 1, All, Last},
    {Field::FileVersionMinor, "FileVersionMinor", Kind::Long, 4, 1, All, Last},
    {Field::FileVersionRevision, "FileVersionRevision", Kind::Long, 4, 1, All, Last},
    {Field::Polus, "Polus", Kind::Long, 4, 1, All, Last},
    {Field::FreqSety, "FreqSety", Kind::Long, 4, 1, All, Last},
    {Field::NumberRotorRecord, "NumberRotorRecord", Kind::Long, 4, 1, All, Last},
    {Field::StepDesc, "StepDesc", Kind::Double, 8, 1, All, Last},
    {Field::RecordDuration, "RecordDuration", Kind::Single, 4, 1, All, Last},
    {Field::FreqDesc, "FreqDesc", Kind::Long, 4, 1, All, Last},
    {Field::FreqDescR, "FreqDescR", Kind::Long, 4, 1, 3, Last},
    {Field::FreqRotorN, "FreqRotorN", Kind::Double, 8, 1, 3, Last},
    {Field::FreqOneGarmonic, "FreqOneGarmonic", Kind::Double, 8, 1, 3, Last},
    {Field::Station, "Station", Kind::Text, 50, 1, All, Last},
    {Field::Agregat, "Agregat", Kind::Long, 4, 1, All, Last},
    {Field::Mode, "Mode", Kind::Text, 50, 1, All, Last},
    {Field::FileDateTime, "FileDateTime", Kind::Double, 8, 1, All, Last},
    {Field::Imposition, "Imposition", Kind::Long, 4, 1, All, Last},
    {Field::FirstChannelActive, "FirstChannelActive", Kind::Long, 4, 1, All, Last},
    {Field::BlockSizeFFT, "BlockSizeFFT", Kind::Long, 4, 1, 5, Last},
    {Field::BlockSizeFFTa, "BlockSizeFFTa", Kind::Long, 4, 1, 6, Last},
    {Field::BlockSizeFFTr, "BlockSizeFFTr", Kind::Long, 4, 1, 6, Last},
    {Field::ChannelOn, "ChannelOn", Kind::Long, 4, Channels, All, Last},
    {Field::Active, "Active", Kind::Long, 4, Channels, All, Last},
    {Field::ChannelType, "ChannelType", Kind::Long, 4, Channels, All, Last},
    {Field::Place, "Place", Kind::Text, 50, Channels, All, Last},
    {Field::Direct, "Direct", Kind::Text, 25, Channels, All, Last},
    {Field::Ku, "Ku", Kind::Single, 4, Channels, All, Last},
    {Field::Zero, "Zero", Kind::Long, 4, Channels, 10, Last},
    {Field::KS, "KS", Kind::Single, 4, Channels, 1, Last},
    {Field::ChannelColor, "ChannelColor", Kind::Long, 4, Channels, All, Last},
    {Field::ChannelVolume, "ChannelVolume", Kind::Long, 4, Channels, 2, Last},
    {Field::SensorName, "SensorName", Kind::Text, 25, Channels, 4, Last},
    {Field::ChannelY, "ChannelY", Kind::Long, 4, Channels, 5, Last},
    {Field::ChannelYm, "ChannelYm", Kind::Long, 4, Channels, 5, Last},
    {Field::ChannelDifferential, "ChannelDifferential", Kind::Long, 4, 1, 11, Last},
    {Field::ProbeFreq, "ProbeFreq", Kind::Single, 4, ProbeSlots * Channels, All, Last},
    {Field::Filter, "Filter", Kind::Single, 4, FilterSlots * Channels, All, Last},
    {Field::SignalDataN, "SignalDataN", Kind::Long, 4, 1, All, Last},
    {Field::InputMode, "InputMode", Kind::Long, 4, 1, 2, Last},
    {Field::SynchroAdType, "SynchroAdType", Kind::Long, 4, 1, 2, Last},
    {Field::SynchroAdMode, "SynchroAdMode", Kind::Long, 4, 1, 2, Last},
    {Field::SynchroAdChannel, "SynchroAdChannel", Kind::Long, 4, 1, 2, Last},
    {Field::SynchroAdPorog, "SynchroAdPorog", Kind::Long, 4, 1, 2, Last},
    {Field::ViewStyle, "ViewStyle", Kind::Long, 4, 1, 6, Last},
    {Field::E140SerialNumber, "E140SerialNumber", Kind::Text, 16, 1, 7, Last},
    {Field::UnusedText, "(unused text)", Kind::Text, 1000, 1, 7, 7},
    {Field::SolidMode, "SolidMode", Kind::Integer, 2, 1, 11, Last},
    {Field::SolidFileName, "SolidFileName", Kind::Text, 25, 1, 11, Last},
    {Field::FreqADC, "FreqADC", Kind::Long, 4, 1, 11, Last},
    {Field::Remark, "Remark", Kind::Text, RemarkWidth, 1, All, Last},
    {Field::MarkerN, "MarkerN", Kind::Long, 4, 1, 12, Last},
    {Field::MarkerDate, "MarkerDate", Kind::Double, 8, Markers, 12, Last},
    {Field::MarkerRemark, "MarkerRemark", Kind::Text, MarkerRemarkWidth, Markers, 12, Last},
    {Field::MarkerColor, "MarkerColor", Kind::Long, 4, Markers, 12, Last},
    {Field::MarkerOn, "MarkerOn", Kind::Long, 4, Markers, 12, Last},
    {Field::MarkerShift, "MarkerShift", Kind::Long, 4, Markers, 12, Last},
};

// The places keep pointers into kFields, which is constant and never reallocated, so they stay
// valid for the whole run.
struct Layouts {
    std::array<std::vector<FieldPlace>, FormatVersion + 1> places;
    std::array<int32_t, FormatVersion + 1> sizes{};
    Layouts()
    {
        for (int v = 0; v <= FormatVersion; ++v) {
            int offset = 0;
            for (const FieldLayout &layout : kFields) {
                if (!layout.present(v))
                    continue;
                places[v].push_back({&layout, offset, layout.elements(v)});
                // Fields follow each other without padding, so a Double may lie at an offset that
                // is no multiple of 8, as StepDesc does at 34.
                offset += layout.elements(v) * layout.width;
            }
            sizes[v] = offset;
        }
    }
};

// Built at the first call and shared by all later ones; the language makes this initialization
// happen once even with several threads.
const Layouts &layouts()
{
    static const Layouts l;
    return l;
}

// Element e of a probe or filter table stored with `stored` values per channel lands at the
// record's slot of the same channel and index.
std::size_t tableSlot(int e, int stored, int perChannel)
{
    // With 3 values stored per channel and 5 slots in the record, element 7 is channel 2, index 1,
    // and lands in slot 2 * 5 + 1 = 11. Copying straight through would put it into channel 1.
    // `stored` must not exceed `perChannel`, or values would run into the next channel.
    return static_cast<std::size_t>((e / stored) * perChannel + e % stored);
}

} // namespace

// The two tables whose number of values per channel depends on the version are counted here; for
// them the count in kFields is only the full size of the record's table.
int FieldLayout::elements(int version) const
{
    if (field == Field::ProbeFreq)
        return probeSlots(version) * Channels;
    if (field == Field::Filter)
        return filterSlots(version) * Channels;
    return count;
}

const std::vector<FieldLayout> &fieldTable() { return kFields; }

bool knownVersion(int32_t version) { return version >= 0 && version <= FormatVersion; }

// An unknown version gets an empty layout instead of an error, so decoding then fills nothing and
// encoding writes nothing. The static empty vector is there because a reference is returned.
const std::vector<FieldPlace> &layout(int version)
{
    static const std::vector<FieldPlace> none;
    return knownVersion(version) ? layouts().places[static_cast<std::size_t>(version)] : none;
}

int32_t headerSize(int version)
{
    // 0 marks an unknown version, as every known one has at least the file mark.
    return knownVersion(version) ? layouts().sizes[static_cast<std::size_t>(version)] : 0;
}

// Absence is -1 and not 0, because 0 is the true offset of the mark: FreqDescR gives -1 in version
// 2 and 50 in version 3.
int fieldOffset(int version, Field field)
{
    for (const FieldPlace &p : layout(version))
        if (p.layout->field == field)
            return p.offset;
    return -1;
}

// Puts the value together byte by byte, lowest first, so neither the machine's byte order nor the
// alignment of `p` matters. Bytes 10 27 00 00 (hex) give 0x2710 = 10000.
int32_t getLong(const unsigned char *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
// The sum is formed as an int and then narrowed, which restores the sign: FF FF is 65535 and
// becomes -1.
int16_t getInteger(const unsigned char *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
float getSingle(const unsigned char *p) { return std::bit_cast<float>(static_cast<uint32_t>(getLong(p))); }
double getDouble(const unsigned char *p)
{
    // Both halves pass through uint32_t. Widened directly, a low half with its top bit set would
    // be negative and would fill the high half with ones.
    const uint64_t lo = static_cast<uint32_t>(getLong(p)), hi = static_cast<uint32_t>(getLong(p + 4));
    return std::bit_cast<double>(lo | hi << 32);
}
// The inverse of getLong; shifting an unsigned copy keeps the bits of negative values as they are.
void putLong(unsigned char *p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}
void putInteger(unsigned char *p, int16_t v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
}
void putSingle(unsigned char *p, float v) { putLong(p, static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
// Low half first, as getDouble expects it.
void putDouble(unsigned char *p, double v)
{
    const uint64_t u = std::bit_cast<uint64_t>(v);
    putLong(p, static_cast<int32_t>(static_cast<uint32_t>(u)));
    putLong(p + 4, static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

namespace {

// Binds each field to its record member, for reading and writing alike.
template <typename Record, typename Visitor>
void visitFields(Record &r, int version, Visitor &&visit)
{
    // Only fields present in the version are visited, so a member without a place in it is neither
    // read nor written. The record type is a template parameter so that the same switch serves a
    // changeable record when reading and a constant one when writing. A new field needs a case
    // here as well as its row in kFields; with the row alone its bytes would be counted but not
    // transferred.
    for (const FieldPlace &place : layout(version)) {
        switch (place.layout->field) {
        case Field::Magic: visit(place, &r.Magic); break;
        case Field::FileVersionMajor: visit(place, &r.FileVersionMajor); break;
        case Field::FileVersionMinor: visit(place, &r.FileVersionMinor); break;
        case Field::FileVersionRevision: visit(place, &r.FileVersionRevision); break;
        case Field::Polus: visit(place, &r.Polus); break;
        case Field::FreqSety: visit(place, &r.FreqSety); break;
        case Field::NumberRotorRecord: visit(place, &r.NumberRotorRecord); break;
        case Field::StepDesc: visit(place, &r.StepDesc); break;
        case Field::RecordDuration: visit(place, &r.RecordDuration); break;
        case Field::FreqDesc: visit(place, &r.FreqDesc); break;
        case Field::FreqDescR: visit(place, &r.FreqDescR); break;
        case Field::FreqRotorN: visit(place, &r.FreqRotorN); break;
        case Field::FreqOneGarmonic: visit(place, &r.FreqOneGarmonic); break;
        case Field::Station: visit(place, &r.Station); break;
        case Field::Agregat: visit(place, &r.Agregat); break;
        case Field::Mode: visit(place, &r.Mode); break;
        case Field::FileDateTime: visit(place, &r.FileDateTime); break;
        case Field::Imposition: visit(place, &r.Imposition); break;
        case Field::FirstChannelActive: visit(place, &r.FirstChannelActive); break;
        case Field::BlockSizeFFT: visit(place, &r.BlockSizeFFT); break;
        case Field::BlockSizeFFTa: visit(place, &r.BlockSizeFFTa); break;
        case Field::BlockSizeFFTr: visit(place, &r.BlockSizeFFTr); break;
        // Arrays are passed by their first element, and the visitor then steps through as many
        // elements as the place counts, so the member must be at least that long.
        case Field::ChannelOn: visit(place, r.ChannelOn.data()); break;
        case Field::Active: visit(place, r.Active.data()); break;
        case Field::ChannelType: visit(place, r.ChannelType.data()); break;
        case Field::Place: visit(place, r.Place.data()); break;
        case Field::Direct: visit(place, r.Direct.data()); break;
        case Field::Ku: visit(place, r.Ku.data()); break;
        case Field::Zero: visit(place, r.Zero.data()); break;
        case Field::KS: visit(place, r.KS.data()); break;
        case Field::ChannelColor: visit(place, r.ChannelColor.data()); break;
        case Field::ChannelVolume: visit(place, r.ChannelVolume.data()); break;
        case Field::SensorName: visit(place, r.SensorName.data()); break;
        case Field::ChannelY: visit(place, r.ChannelY.data()); break;
        case Field::ChannelYm: visit(place, r.ChannelYm.data()); break;
        case Field::ChannelDifferential: visit(place, &r.ChannelDifferential); break;
        // The two tables also pass the values per channel in the file and in the record, from
        // which tableSlot finds the position.
        case Field::ProbeFreq: visit(place, r.ProbeFreq.data(), probeSlots(version), ProbeSlots); break;
        case Field::Filter: visit(place, r.Filter.data(), filterSlots(version), FilterSlots); break;
        case Field::SignalDataN: visit(place, &r.SignalDataN); break;
        case Field::InputMode: visit(place, &r.InputMode); break;
        case Field::SynchroAdType: visit(place, &r.SynchroAdType); break;
        case Field::SynchroAdMode: visit(place, &r.SynchroAdMode); break;
        case Field::SynchroAdChannel: visit(place, &r.SynchroAdChannel); break;
        case Field::SynchroAdPorog: visit(place, &r.SynchroAdPorog); break;
        case Field::ViewStyle: visit(place, &r.ViewStyle); break;
        case Field::E140SerialNumber: visit(place, &r.E140SerialNumber); break;
        case Field::UnusedText: visit(place, &r.UnusedText); break;
        case Field::SolidMode: visit(place, &r.SolidMode); break;
        case Field::SolidFileName: visit(place, &r.SolidFileName); break;
        case Field::FreqADC: visit(place, &r.FreqADC); break;
        case Field::Remark: visit(place, &r.Remark); break;
        case Field::MarkerN: visit(place, &r.MarkerN); break;
        case Field::MarkerDate: visit(place, r.MarkerDate.data()); break;
        case Field::MarkerRemark: visit(place, r.MarkerRemark.data()); break;
        case Field::MarkerColor: visit(place, r.MarkerColor.data()); break;
        case Field::MarkerOn: visit(place, r.MarkerOn.data()); break;
        case Field::MarkerShift: visit(place, r.MarkerShift.data()); break;
        }
    }
}

// Copies one field from the bytes to its member. The conversion is chosen by the member's type,
// not by the Kind in the table, so the two must agree in width: a type not named in the chain
// would be read as an 8 byte double.
struct Reader {
    const unsigned char *bytes;
    template <typename T>
    void operator()(const FieldPlace &place, T *member, int stored = 0, int perChannel = 0)
    {
        const unsigned char *p = bytes + place.offset;
        const int w = place.layout->width;
        for (int e = 0; e < place.count; ++e, p += w) {
            // `stored` is 0 for everything but the two tables, and elements then map one to one.
            // In a table, slots the version does not store are left untouched.
            T &m = member[stored ? tableSlot(e, stored, perChannel) : static_cast<std::size_t>(e)];
            if constexpr (std::is_same_v<T, QString>)
                m = cp1251::decode(reinterpret_cast<const char *>(p), static_cast<std::size_t>(w));
            else if constexpr (std::is_same_v<T, int32_t>)
                m = getLong(p);
            else if constexpr (std::is_same_v<T, int16_t>)
                m = getInteger(p);
            else if constexpr (std::is_same_v<T, float>)
                m = getSingle(p);
            else
                m = getDouble(p);
        }
    }
};

// The counterpart of Reader, with the same choice by member type. For a version with fewer values
// per channel only the first `stored` of each channel go out; the rest of the record's slots are
// dropped.
struct Writer {
    unsigned char *bytes;
    template <typename T>
    void operator()(const FieldPlace &place, const T *member, int stored = 0, int perChannel = 0)
    {
        unsigned char *p = bytes + place.offset;
        const int w = place.layout->width;
        for (int e = 0; e < place.count; ++e, p += w) {
            const T &m = member[stored ? tableSlot(e, stored, perChannel) : static_cast<std::size_t>(e)];
            if constexpr (std::is_same_v<T, QString>)
                cp1251::encodeField(m, reinterpret_cast<char *>(p), static_cast<std::size_t>(w));
            else if constexpr (std::is_same_v<T, int32_t>)
                putLong(p, m);
            else if constexpr (std::is_same_v<T, int16_t>)
                putInteger(p, m);
            else if constexpr (std::is_same_v<T, float>)
                putSingle(p, m);
            else
                putDouble(p, m);
        }
    }
};

} // namespace

// `bytes` must hold at least headerSize(version) bytes, since no length is passed to check
// against. Fields absent from the version keep the values a new HeaderRecord has.
HeaderRecord decodeHeader(const unsigned char *bytes, int version)
{
    HeaderRecord r;
    visitFields(r, version, Reader{bytes});
    return r;
}

// `version` only selects the layout. The version numbers written are those in the record, so the
// caller has to keep the two in step. `out` needs room for headerSize(version) bytes.
void encodeHeader(const HeaderRecord &record, int version, unsigned char *out)
{
    visitFields(record, version, Writer{out});
}

Identity readIdentity(const unsigned char *bytes)
{
    // The offsets can be fixed because the 10 byte mark and these three Longs open every version's
    // layout, so the version can be learned before a layout is chosen. The buffer must hold 22
    // bytes.
    return {getLong(bytes + 10), getLong(bytes + 14), getLong(bytes + 18)};
}

bool magicMatches(const unsigned char *bytes, std::size_t size)
{
    // A shorter buffer is refused before any byte of it is read.
    if (size < 10)
        return false;
    // Compared after trimming, so the blank that fills the tenth byte does not count.
    return trimBlanks(cp1251::decode(reinterpret_cast<const char *>(bytes), 10)) == QLatin1String("Varnetrix");
}

// `remarks` must point to RemarkFields + 1 texts: the fixed-width ones and, last, a free text that
// takes the remaining room.
QString packRemark(const QString *remarks)
{
    QString text;
    text.reserve(RemarkWidth + 1000);
    // left() comes first because leftJustified pads but does not shorten by default; an overlong
    // text would otherwise push all later ones off their positions.
    for (int j = 0; j < RemarkFields; ++j)
        text += remarks[j].left(RemarkFieldWidth).leftJustified(RemarkFieldWidth, u' ');
    text += remarks[RemarkFields];
    // The result has exactly RemarkWidth characters, so a free text too long for the room loses
    // its end.
    return text.left(RemarkWidth).leftJustified(RemarkWidth, u' ');
}

// Cuts at the positions packRemark uses and trims off the padding. A text shorter than expected
// does no harm: mid() past the end yields an empty string, so the missing values come out empty.
std::array<QString, RemarkFields + 1> splitRemark(const QString &text)
{
    std::array<QString, RemarkFields + 1> values;
    for (int j = 0; j < RemarkFields; ++j)
        values[static_cast<std::size_t>(j)] = trimBlanks(text.mid(j * RemarkFieldWidth, RemarkFieldWidth));
    values[RemarkFields] = trimBlanks(text.mid(RemarkFields * RemarkFieldWidth));
    return values;
}

} // namespace vnx
