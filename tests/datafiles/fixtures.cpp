/*
 * Turns plain structs into the byte images of vnx, znt, tvl and WAVE files and writes them to
 * disk. The vnx and WAVE builders append field after field, so one write added or left out shifts
 * everything behind it. The znt and tvl builders instead allocate a zero-filled image and put each
 * field at a fixed offset. Multi-byte numbers go out low byte first by shifting, whatever the byte
 * order of the host. The sample functions return filled structs that a caller may alter before
 * handing them to the matching bytes function, and writeFile stores the result.
 */
#include "tests/datafiles/fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fixtures {
namespace {

// Append-only: a field's position is the sum of the widths written before it, with no alignment or
// padding between fields.
class Out {
public:
    std::vector<uint8_t> bytes;
    // The cast to unsigned before the shift gives the two's complement bytes of a negative value:
    // -300 is FFFFFED4 and goes out as D4 FE FF FF.
    void i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void i16(int16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    // Copies the bit pattern instead of converting the value: 0.5 is 3F000000 and goes out as 00
    // 00 00 3F.
    void f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(static_cast<int32_t>(u));
    }
    // The low half must go first to give eight bytes in low-to-high order.
    void f64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        i32(static_cast<int32_t>(static_cast<uint32_t>(u)));
        i32(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
    }
    // Writes exactly `width` bytes, cutting a longer text and filling a shorter one with blanks:
    // "Place 01" in a field of 50 is 8 characters and 42 blanks.
    void text(const std::string &s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            bytes.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t(' '));
    }
    // No count is stored; the container's length alone sets the size, so an array of 32 takes 128
    // bytes.
    template <typename A>
    void longs(const A &a)
    {
        for (int32_t v : a)
            i32(v);
    }
    template <typename A>
    void singles(const A &a)
    {
        for (float v : a)
            f32(v);
    }
};

std::string two(int n)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

} // namespace

// Channel 2 at sample 30 gives 2000 + 1110 % 997 - 500 = 1613. A channel c stays between 1000c -
// 500 and 1000c + 496, so the ranges of two channels never overlap and a code tells its channel.
// Channel 32 reaches 32496 at most, which still fits 16 bits.
int16_t code(int channel, int sample)
{
    return static_cast<int16_t>(channel * 1000 + (sample * 37) % 997 - 500);
}

// Value j starts at byte 10 * j and the free text at byte 270, which holds only because each value
// is first cut to ten characters and then filled to ten. The last resize fills or cuts the whole
// to 1000.
std::string remarkText(const std::array<std::string, 28> &values)
{
    std::string text;
    for (int j = 0; j < 27; ++j) {
        std::string v = values[static_cast<std::size_t>(j)].substr(0, 10);
        v.resize(10, ' ');
        text += v;
    }
    text += values[27];
    text.resize(1000, ' ');
    return text;
}

// The order of the writes is the layout. Fields of later versions sit in the middle, not at the
// end, so each version check moves all that follows it.
std::vector<uint8_t> headerBytes(const VnxFile &f)
{
    const int v = f.version;
    Out o;
    o.text(f.magic, 10);
    o.i32(f.major);
    // The checks below go by f.version alone. A minor set separately changes just this stored
    // number, which gives a header whose number and layout disagree.
    o.i32(f.minor == -1000 ? v : f.minor);
    o.i32(f.revision);
    o.i32(f.Polus);
    o.i32(f.FreqSety);
    o.i32(f.NumberRotorRecord);
    o.f64(f.StepDesc);
    o.f32(f.RecordDuration);
    o.i32(f.FreqDesc);
    // These three fields add 4 + 8 + 8 = 20 bytes.
    if (v >= 3) {
        o.i32(f.FreqDescR);
        o.f64(f.FreqRotorN);
        o.f64(f.FreqOneGarmonic);
    }
    o.text(f.Station, 50);
    o.i32(f.Agregat);
    o.text(f.Mode, 50);
    o.f64(f.FileDateTime);
    o.i32(f.Imposition);
    o.i32(f.FirstChannelActive);
    if (v >= 5)
        o.i32(f.BlockSizeFFT);
    if (v >= 6) {
        o.i32(f.BlockSizeFFTa);
        o.i32(f.BlockSizeFFTr);
    }
    o.longs(f.ChannelOn);
    o.longs(f.Active);
    o.longs(f.ChannelType);
    for (const auto &s : f.Place)
        o.text(s, 50);
    for (const auto &s : f.Direct)
        o.text(s, 25);
    o.singles(f.Ku);
    if (v >= 10)
        o.longs(f.Zero);
    if (v >= 1)
        o.singles(f.KS);
    o.longs(f.ChannelColor);
    if (v >= 2)
        o.longs(f.ChannelVolume);
    if (v >= 4)
        for (const auto &s : f.SensorName)
            o.text(s, 25);
    if (v >= 5) {
        o.longs(f.ChannelY);
        o.longs(f.ChannelYm);
    }
    if (v >= 11)
        o.i32(f.ChannelDifferential);
    // The arrays in memory have the widest shape and each channel's row is cut to what the version
    // stores. Version 7 writes 32 * 5 probe values, 640 bytes; version 8 writes 32 * 7, 896 bytes.
    const int probes = v >= 8 ? 7 : 5, filters = v >= 9 ? 4 : 3;
    for (const auto &channel : f.ProbeFreq)
        for (int k = 0; k < probes; ++k)
            o.f32(channel[static_cast<std::size_t>(k)]);
    for (const auto &channel : f.Filter)
        for (int k = 0; k < filters; ++k)
            o.f32(channel[static_cast<std::size_t>(k)]);
    o.i32(f.SignalDataN);
    if (v >= 2) {
        o.i32(f.InputMode);
        o.i32(f.SynchroAdType);
        o.i32(f.SynchroAdMode);
        o.i32(f.SynchroAdChannel);
        o.i32(f.SynchroAdPorog);
    }
    if (v >= 6)
        o.i32(f.ViewStyle);
    if (v >= 7)
        o.text(f.E140SerialNumber, 16);
    // An equality, unlike the other checks: this block exists in version 7 alone. Version 8 loses
    // its 1000 bytes and gains 256 of probe values, so its header is 744 bytes shorter than that
    // of version 7.
    if (v == 7)
        o.text(f.Version7Text, 1000);
    if (v >= 11) {
        // Two bytes, unlike the whole numbers around it; with the name and the rate the group
        // takes 2 + 25 + 4 = 31.
        o.i16(f.SolidMode);
        o.text(f.SolidFileName, 25);
        o.i32(f.FreqADC);
    }
    o.text(f.Remark, 1000);
    // All 100 marker slots are written whatever MarkerN says: 4 + 800 + 5000 + 3 * 400 = 7004
    // bytes.
    if (v >= 12) {
        o.i32(f.MarkerN);
        for (double d : f.MarkerDate)
            o.f64(d);
        for (const auto &s : f.MarkerRemark)
            o.text(s, 50);
        o.longs(f.MarkerColor);
        o.longs(f.MarkerOn);
        o.longs(f.MarkerShift);
    }
    return o.bytes;
}

// The body is written as given and not compared with SignalDataN, so a caller can make a file that
// is too short or too long. The default sample has 3 * 64 codes, 384 bytes behind the header.
std::vector<uint8_t> fileBytes(const VnxFile &f)
{
    std::vector<uint8_t> bytes = headerBytes(f);
    Out o;
    for (int16_t c : f.body)
        o.i16(c);
    bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end());
    return bytes;
}

// Builds a header from an otherwise default struct and measures it. This works because texts are
// filled to fixed widths, so the size depends on the version only.
int headerSize(int version)
{
    VnxFile f;
    f.version = version;
    return static_cast<int>(headerBytes(f).size());
}

// Keep `channels` within 32: the header arrays end there, but the body loop would go on adding
// codes.
VnxFile sample(int version, int channels, int samples)
{
    VnxFile f;
    f.version = version;
    f.Polus = 48;
    f.FreqSety = 50;
    f.NumberRotorRecord = 9;
    f.StepDesc = 0.125;
    f.RecordDuration = 0.0625f;
    f.FreqDesc = 1024;
    f.FreqDescR = 1000;
    f.FreqRotorN = 136.25;
    f.FreqOneGarmonic = 2.25;
    f.Station = "\xCA\xF0\xE0\xF1\xED\xEE\xFF\xF0\xF1\xEA\xE0\xFF \xC3\xDD\xD1";  // "Красноярская ГЭС"
    f.Agregat = 7;
    f.Mode = "\xD5\xEE\xEB\xEE\xF1\xF2\xEE\xE9 \xF5\xEE\xE4";  // "Холостой ход"
    f.FileDateTime = 45123.75;
    f.Imposition = -1;
    f.FirstChannelActive = 2;
    f.BlockSizeFFT = 8192;
    f.BlockSizeFFTa = 4096;
    f.BlockSizeFFTr = 2048;
    // Values are built from channel and index so that a swapped one shows: channel 3 has Ku 3.5,
    // second probe value 302.5 and second filter value 32.25. These fractions are exact in a float
    // and can be compared for equality.
    for (int c = 1; c <= 32; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        f.ChannelOn[i] = c <= channels ? 1 : 0;
        f.Active[i] = c % 2;
        f.ChannelType[i] = (c + 1) % 10;  // channel 2 is a tachometer mark (type 3)
        f.Place[i] = "Place " + two(c);
        f.Direct[i] = "Dir " + two(c);
        f.Ku[i] = 0.5f + static_cast<float>(c);
        f.Zero[i] = -c;
        f.KS[i] = 1000.5f + static_cast<float>(c);
        // Each colour byte is a multiple of c, at most 3 * 32 = 96, so no byte carries into the
        // next: channel 32 gets 0x204060.
        f.ChannelColor[i] = 0x010203 * c;
        f.ChannelVolume[i] = c % 4;
        f.SensorName[i] = "Sensor " + two(c);
        f.ChannelY[i] = 100 + c;
        f.ChannelYm[i] = 2 * c;
        for (int k = 1; k <= 7; ++k)
            f.ProbeFreq[i][static_cast<std::size_t>(k - 1)] = static_cast<float>(100 * c + k) + 0.5f;
        for (int k = 1; k <= 4; ++k)
            f.Filter[i][static_cast<std::size_t>(k - 1)] = static_cast<float>(10 * c + k) + 0.25f;
    }
    f.SignalDataN = samples;
    f.InputMode = 3;
    f.SynchroAdType = 1;
    f.SynchroAdMode = 1;
    f.SynchroAdChannel = 5;
    f.SynchroAdPorog = -300;
    f.ViewStyle = 4;
    f.E140SerialNumber = "1E140-0042";
    f.Version7Text = "text nobody reads";
    f.SolidFileName = "record01";
    f.FreqADC = 100000;
    std::array<std::string, 28> remarks;
    for (int j = 0; j < 27; ++j)
        remarks[static_cast<std::size_t>(j)] = std::to_string(j * 11);
    remarks[27] = "\xC7\xE0\xEC\xE5\xF7\xE0\xED\xE8\xE5: free text";  // "Замечание: free text"
    f.Remark = remarkText(remarks);
    if (version >= 12) {
        f.MarkerN = 3;
        for (int i = 0; i < 3; ++i) {
            const auto m = static_cast<std::size_t>(i);
            // Steps of an eighth are exact in a double: 45123.75, 45123.875, 45124.
            f.MarkerDate[m] = 45123.75 + i / 8.0;
            f.MarkerRemark[m] = "Marker " + std::to_string(i + 1);
            f.MarkerColor[m] = 0x0000FF << (8 * i);
            f.MarkerOn[m] = 1;
            f.MarkerShift[m] = 15 * (i + 1);
        }
    }
    // Channel after channel, not interleaved: code(c, s) lands at index (c - 1) * samples + s - 1,
    // so with 64 samples channel 2 begins at 64.
    for (int c = 1; c <= channels; ++c)
        for (int s = 1; s <= samples; ++s)
            f.body.push_back(code(c, s));
    return f;
}

// ---- Foreign files: fields put at their offsets in a zero-filled image ----
namespace {

// Borrows the vector and adds `base` to every offset, so a block's fields are given relative to
// its start. Writes go through at(), which throws when an offset lies past the end. Bytes not
// written stay 0, and a later write replaces an earlier one.
struct Image {
    std::vector<uint8_t> &b;
    std::size_t base;
    // Keeps the low byte only: 261 is stored as 5.
    void u8(std::size_t at, int v) { b.at(base + at) = static_cast<uint8_t>(v); }
    void raw(std::size_t at, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            b.at(base + at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
    }
    void i16(std::size_t at, int16_t v) { raw(at, static_cast<uint16_t>(v), 2); }
    void i32(std::size_t at, int32_t v) { raw(at, static_cast<uint32_t>(v), 4); }
    void f32(std::size_t at, float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        raw(at, u, 4);
    }
    void f64(std::size_t at, double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        raw(at, static_cast<uint32_t>(u), 4);
        raw(at + 4, static_cast<uint32_t>(u >> 32), 4);
    }
    // At most `width` bytes of the text; the rest of the field stays 0.
    void text(std::size_t at, const std::string &t, std::size_t width)
    {
        for (std::size_t i = 0; i < std::min(width, t.size()); ++i)
            b.at(base + at + i) = static_cast<uint8_t>(t[i]);
    }
};

} // namespace

ZntFile zntSample()
{
    ZntFile f;
    f.station = "\xc3\xc0\xc3\xd0\xc0";  // "ГАГРА"
    f.mode = "\xd5\xd5";                  // "ХХ"
    f.agregat = 3;
    f.N = 4000;
    // One mark per revolution of 400 samples, stored as twice the sample number counted from 1: 2,
    // 802, and so on to 8002. The other 190 entries stay 0.
    for (int r = 0; r <= 10; ++r)
        f.marks[static_cast<std::size_t>(r)] = 2 * (1 + r * 400);
    for (int ch : {5, 7}) {
        ZntBlock b;
        b.channel = ch;
        b.sensor = ch == 5 ? "\xc2\xc1 \xcf\xcf" : "\xcd\xc1 \xcf\xcf";  // "ВБ ПП", "НБ ПП"
        b.type = ch == 5 ? 2 : 0;
        b.ku = 2;
        b.scale = 1.25f;
        // The channel number shifts the pattern, so the two blocks differ: channel 5 starts at 5
        // and wraps at s = 36, where 257 becomes 1.
        for (int s = 0; s < f.N; ++s)
            b.samples.push_back(static_cast<uint8_t>((s * 7 + ch) % 256));
        f.blocks.push_back(b);
    }
    return f;
}

std::vector<uint8_t> zntBytes(const ZntFile &f)
{
    // A block is 668 bytes of fields, N samples and one last byte left 0. A negative N counts as 0
    // here, which keeps the allocation small, but goes into the header unchanged. Two blocks of
    // 4000 samples give 1416 + 2 * 4669 = 10754 bytes.
    const std::size_t blockSize = 669 + static_cast<std::size_t>(std::max(f.N, 0));
    std::vector<uint8_t> bytes(1416 + f.blocks.size() * blockSize, 0);
    Image h{bytes, 0};
    // The length byte stands before its text. A length given by the caller replaces only this
    // byte, so it can disagree with the text behind it.
    h.u8(16, f.stationLength < 0 ? static_cast<int>(f.station.size()) : f.stationLength);
    h.text(17, f.station, 40);
    h.u8(57, f.modeLength < 0 ? static_cast<int>(f.mode.size()) : f.modeLength);
    h.text(58, f.mode, 40);
    h.i16(260, f.agregat);
    h.i16(262, f.poles);
    h.f32(264, f.freqRotorN);
    h.f32(272, f.remark272);
    h.i32(280, f.remark280);
    h.i16(284, f.remark284);
    h.i16(286, f.remark286);
    h.i16(288, f.remark288);
    h.i16(292, f.revolutions);
    h.f64(296, f.date);
    h.f32(308, f.stepDesc);
    h.f32(316, f.f);
    // Likewise, a given count leaves the blocks written below as they are.
    h.u8(322, f.blockCount < 0 ? static_cast<int>(f.blocks.size()) : f.blockCount);
    h.i32(324, f.N);
    for (std::size_t i = 0; i < 60; ++i)
        h.f32(328 + 4 * i, f.probe[i]);
    for (std::size_t i = 0; i < 201; ++i)
        h.i32(584 + 4 * i, f.marks[i]);
    h.f32(1392, f.remark1392);
    h.f32(1396, f.remark1396);
    h.f32(1400, f.remark1400);
    h.f32(1404, f.remark1404);
    for (std::size_t k = 0; k < f.blocks.size(); ++k) {
        const ZntBlock &b = f.blocks[k];
        Image o{bytes, 1416 + k * blockSize};
        o.u8(0, b.channel);
        o.u8(1, b.sensorLength < 0 ? static_cast<int>(b.sensor.size()) : b.sensorLength);
        o.text(2, b.sensor, 80);
        o.u8(83, b.type);
        o.f32(84, b.ku);
        o.f32(108, b.scale);
        // Samples beyond N are dropped, as they would run into the next block; missing ones stay
        // 0.
        for (std::size_t s = 0; s < std::min<std::size_t>(b.samples.size(), blockSize - 669); ++s)
            o.u8(668 + s, b.samples[s]);
    }
    return bytes;
}

TvlFile tvlSample()
{
    TvlFile f;
    f.agregat = 2;
    f.mode = "\xcd\xee\xec";  // "Ном"
    f.station = "\xc2\xee\xeb\xe6\xf1\xea\xe0\xff";  // "Волжская"
    // Gives 100, 356, 612, 868 and 1124; the other 35 marks stay 0.
    for (int k = 0; k < 5; ++k)
        f.marks[static_cast<std::size_t>(k)] = 100 + 256 * k;
    for (int c = 1; c <= 3; ++c) {
        TvlBlock b;
        b.channel = c;
        b.sensor = "\xc2\xc1";  // "ВБ"
        b.divisor = 2;
        for (int s = 0; s < 1024; ++s)
            b.samples.push_back(static_cast<uint8_t>((s * 3 + c) % 256));
        f.blocks.push_back(b);
    }
    f.types = {2, 2, 1, 0, 0, 0, 0};
    f.ku = {1, 2, 3, 1, 1, 1, 1};
    return f;
}

std::vector<uint8_t> tvlBytes(const TvlFile &f)
{
    // The trailer's place depends on the number of blocks: three blocks put it at 556 + 3 * 1880 =
    // 6196. It takes 81 bytes of station, 7 types and 7 * 4 bytes of ku, 116 in all.
    const std::size_t trailer = 556 + f.blocks.size() * 1880;
    std::vector<uint8_t> bytes(trailer + 116, 0);
    Image h{bytes, 0};
    h.u8(2, f.agregat);
    h.f32(10, f.lineSpacing);
    h.f32(26, f.remark26);
    h.f32(30, f.remark30);
    h.f32(34, f.remark34);
    h.f32(46, f.freqRotorN);
    h.f32(50, f.remark50);
    h.f32(54, f.remark54);
    h.f32(58, f.runout);
    h.text(62, f.mode, 56);
    for (std::size_t i = 0; i < 21; ++i)
        h.f32(142 + 4 * i, f.probe[i]);
    for (std::size_t i = 0; i < 40; ++i)
        h.i32(396 + 4 * i, f.marks[i]);
    for (std::size_t k = 0; k < f.blocks.size(); ++k) {
        const TvlBlock &b = f.blocks[k];
        Image o{bytes, 556 + k * 1880};
        o.u8(0, b.channel);
        // Fields are packed without alignment, so the year sits at the odd offset 1.
        o.i16(1, static_cast<int16_t>(b.year));
        o.u8(3, b.d1);
        o.u8(5, b.d2);
        o.u8(6, b.hour);
        o.u8(7, b.minute);
        o.u8(8, b.second);
        o.f32(32, b.divisor);
        o.text(80, b.sensor, 256);
        for (std::size_t s = 0; s < std::min<std::size_t>(b.samples.size(), 1024); ++s)
            o.u8(336 + s, b.samples[s]);
        // The divisor is stored twice in a block, here and at 32, with the same value.
        o.f32(1872, b.divisor);
    }
    Image t{bytes, trailer};
    // This byte is also the first of the station text, written next. A station that isn't empty
    // replaces it, so afterBlocks shows only without one; in the reverse order it would wipe the
    // first letter.
    t.u8(0, f.afterBlocks);
    t.text(0, f.station, 81);
    for (std::size_t c = 0; c < 7; ++c) {
        t.u8(81 + c, f.types[c]);
        t.f32(88 + 4 * c, f.ku[c]);
    }
    return bytes;
}

// Interleaves the channels: all samples of frame 0, then those of frame 1. Frames and channels are
// passed counted from 0, unlike in code(). The callback is a plain function pointer, so a lambda
// with captures doesn't fit.
std::vector<uint8_t> pcm16(int64_t frames, int channels, int16_t (*sample)(int64_t, int))
{
    std::vector<uint8_t> b;
    b.reserve(static_cast<std::size_t>(frames * channels * 2));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<uint16_t>(sample(f, c));
            b.push_back(static_cast<uint8_t>(v & 0xFF));
            b.push_back(static_cast<uint8_t>(v >> 8));
        }
    return b;
}

std::vector<uint8_t> waveBytes(const WaveFile &f)
{
    std::vector<uint8_t> b;
    // Always four bytes, blank-filled or cut, so an odd id can't shift the fields behind it.
    auto id = [&](const std::string &s) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(i < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i)] : ' '));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    id(f.riff);
    u32(0);  // RIFF size, set below
    id(f.wave);
    id(f.fmtId);
    u32(static_cast<uint32_t>(f.fmtSize));
    u16(static_cast<uint16_t>(f.formatTag));
    u16(static_cast<uint16_t>(f.channels));
    u32(static_cast<uint32_t>(f.rate));
    // The 64-bit product avoids overflowing an int at high rates. 44100 Hz, one channel and 16
    // bits give 88200 bytes a second.
    u32(static_cast<uint32_t>(static_cast<int64_t>(f.rate) * f.channels * (f.bits / 8)));
    u16(static_cast<uint16_t>(f.channels * (f.bits / 8)));
    u16(static_cast<uint16_t>(f.bits));
    // A size above 16 is filled up with zeros; one below 16 changes the stored number only, as the
    // 16 bytes are already written.
    for (int i = 16; i < f.fmtSize; ++i)
        b.push_back(0);
    for (const auto &[name, body] : f.before) {
        id(name);
        u32(static_cast<uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        // RIFF chunks start at even offsets. The filling byte isn't counted in the size: a body of
        // 5 bytes stores 5 and takes 6.
        if (body.size() % 2)
            b.push_back(0);
    }
    id(f.dataId);
    // A size of 0 or more is stored as given, whatever data follows, so the header can claim more
    // or less than there is.
    u32(static_cast<uint32_t>(f.dataSizeField < 0 ? static_cast<int64_t>(f.data.size()) : f.dataSizeField));
    b.insert(b.end(), f.data.begin(), f.data.end());
    // Known only now that all chunks are in place. It leaves out the first id and the size field
    // itself: a plain file without samples has 44 bytes and stores 36.
    const auto riffSize = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(riffSize >> (8 * i));
    return b;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that the file is closed after a short write too, and because buffered
    // bytes may fail to reach the disk only at the close. An empty vector succeeds and leaves an
    // empty file.
    return std::fclose(out) == 0 && ok;
}

} // namespace fixtures
