#include "tests/datafiles/fixtures.h"

#include <cstdio>
#include <cstring>

namespace fixtures {
namespace {

class Out {
public:
    std::vector<uint8_t> bytes;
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
    void f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(static_cast<int32_t>(u));
    }
    void f64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        i32(static_cast<int32_t>(static_cast<uint32_t>(u)));
        i32(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
    }
    void text(const std::string &s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            bytes.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t(' '));
    }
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

int16_t code(int channel, int sample)
{
    return static_cast<int16_t>(channel * 1000 + (sample * 37) % 997 - 500);
}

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

std::vector<uint8_t> headerBytes(const VnxFile &f)
{
    const int v = f.version;
    Out o;
    o.text(f.magic, 10);
    o.i32(f.major);
    o.i32(f.minor == -1000 ? v : f.minor);
    o.i32(f.revision);
    o.i32(f.Polus);
    o.i32(f.FreqSety);
    o.i32(f.NumberRotorRecord);
    o.f64(f.StepDesc);
    o.f32(f.RecordDuration);
    o.i32(f.FreqDesc);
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
    if (v == 7)
        o.text(f.Version7Text, 1000);
    if (v >= 11) {
        o.i16(f.SolidMode);
        o.text(f.SolidFileName, 25);
        o.i32(f.FreqADC);
    }
    o.text(f.Remark, 1000);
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

std::vector<uint8_t> fileBytes(const VnxFile &f)
{
    std::vector<uint8_t> bytes = headerBytes(f);
    Out o;
    for (int16_t c : f.body)
        o.i16(c);
    bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end());
    return bytes;
}

int headerSize(int version)
{
    VnxFile f;
    f.version = version;
    return static_cast<int>(headerBytes(f).size());
}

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
            f.MarkerDate[m] = 45123.75 + i / 8.0;
            f.MarkerRemark[m] = "Marker " + std::to_string(i + 1);
            f.MarkerColor[m] = 0x0000FF << (8 * i);
            f.MarkerOn[m] = 1;
            f.MarkerShift[m] = 15 * (i + 1);
        }
    }
    for (int c = 1; c <= channels; ++c)
        for (int s = 1; s <= samples; ++s)
            f.body.push_back(code(c, s));
    return f;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

} // namespace fixtures
