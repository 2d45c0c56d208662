// Data files of every format version written straight from the byte layouts, for the tests and
// the fuzzing seeds. Plain C++ with no dependence on the program's reader or writer: a field is
// written where the layout puts it, texts as Windows-1251 bytes blank-filled to their width.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct VnxFile {
    int version = 12;
    std::string magic = "Varnetrix ";
    int32_t major = 1;
    int32_t minor = -1000;  // -1000: the version above
    int32_t revision = 379;
    int32_t Polus = 0, FreqSety = 0, NumberRotorRecord = 0;
    double StepDesc = 0;
    float RecordDuration = 0;
    int32_t FreqDesc = 0, FreqDescR = 0;
    double FreqRotorN = 0, FreqOneGarmonic = 0;
    std::string Station, Mode;
    int32_t Agregat = 0;
    double FileDateTime = 0;
    int32_t Imposition = 0, FirstChannelActive = 1;
    int32_t BlockSizeFFT = 0, BlockSizeFFTa = 0, BlockSizeFFTr = 0;
    std::array<int32_t, 32> ChannelOn{}, Active{}, ChannelType{}, Zero{}, ChannelColor{}, ChannelVolume{};
    std::array<int32_t, 32> ChannelY{}, ChannelYm{};
    std::array<float, 32> Ku{}, KS{};
    std::array<std::string, 32> Place, Direct, SensorName;
    int32_t ChannelDifferential = 0;
    std::array<std::array<float, 7>, 32> ProbeFreq{};  // [channel-1][k-1]; a version stores 5 or 7
    std::array<std::array<float, 4>, 32> Filter{};     // [channel-1][k-1]; a version stores 3 or 4
    int32_t SignalDataN = 0;
    int32_t InputMode = 0, SynchroAdType = 0, SynchroAdMode = 0, SynchroAdChannel = 0, SynchroAdPorog = 0;
    int32_t ViewStyle = 0;
    std::string E140SerialNumber, Version7Text;
    int16_t SolidMode = 0;
    std::string SolidFileName;
    int32_t FreqADC = 0;
    std::string Remark;  // the 1000-byte remark text as stored
    int32_t MarkerN = 0;
    std::array<double, 100> MarkerDate{};
    std::array<std::string, 100> MarkerRemark;
    std::array<int32_t, 100> MarkerColor{}, MarkerOn{}, MarkerShift{};
    std::vector<int16_t> body;  // sample codes in file order, behind the header
};

// Header size of a format version, from the layout.
int headerSize(int version);

// A file of `version` with every field holding a value of its own, channels 1..channels on, a
// cyclic body of `samples` codes per channel (code(c, s)), three markers in version 12.
VnxFile sample(int version, int channels = 3, int samples = 64);
// The code of channel c (from 1) at sample s (from 1) in sample() bodies.
int16_t code(int channel, int sample);
// The remark text of 27 ten-character values and a free text.
std::string remarkText(const std::array<std::string, 28> &values);

// ---- znt files (ЗИНТАР-16) ----
struct ZntBlock {
    int channel = 1;
    std::string sensor;     // Windows-1251 bytes
    int sensorLength = -1;  // -1: the text's length
    int type = 0;
    float ku = 1, scale = 1.25f;
    std::vector<uint8_t> samples;  // N bytes (shorter: zeros)
};
struct ZntFile {
    std::string station, mode;           // Windows-1251 bytes
    int stationLength = -1, modeLength = -1;  // -1: the text's length
    int16_t agregat = 0, poles = 0, revolutions = 10;
    float freqRotorN = 75, remark272 = 0, stepDesc = 0, f = 1.25f;
    int32_t remark280 = 0;
    int16_t remark284 = 0, remark286 = 0, remark288 = 0;
    double date = 0;
    int blockCount = -1;  // -1: the blocks given
    int32_t N = 4000;
    std::array<float, 60> probe{};      // channel i, probe k at (i - 1) * 4 + k - 1
    std::array<int32_t, 201> marks{};
    float remark1392 = 0, remark1396 = 0, remark1400 = 0, remark1404 = 0;
    std::vector<ZntBlock> blocks;
};
// A file of two blocks (channels 5 and 7), N = 4000, 10 revolutions at 1.25 Hz, marks at every
// revolution.
ZntFile zntSample();
std::vector<uint8_t> zntBytes(const ZntFile &file);

// ---- tvl files (ТОРВИЛ-8) ----
struct TvlBlock {
    int channel = 1;
    int year = 2007, d1 = 5, d2 = 3, hour = 14, minute = 30, second = 15;
    std::string sensor;  // Windows-1251 bytes, NUL-ended when shorter than 256
    float divisor = 1;
    std::vector<uint8_t> samples;  // 1024 bytes (shorter: zeros)
};
struct TvlFile {
    int agregat = 0;
    float lineSpacing = 0.5f, freqRotorN = 125;
    float remark26 = 0, remark30 = 0, remark34 = 0, remark50 = 0, remark54 = 0, runout = 0;
    std::string mode;                    // up to 56 bytes, NUL-ended when shorter
    std::array<float, 21> probe{};       // channel i, probe k at (i - 1) * 3 + k - 1
    std::array<int32_t, 40> marks{};
    std::vector<TvlBlock> blocks;
    int afterBlocks = 0;                 // the byte that ends the block list (not 1..7)
    std::string station;                 // up to 81 bytes, NUL-ended when shorter
    std::array<int, 7> types{};
    std::array<float, 7> ku{};
};
// A file of three blocks (channels 1..3), 125 rpm, line spacing 0.5 Hz, marks every 256 samples.
TvlFile tvlSample();
std::vector<uint8_t> tvlBytes(const TvlFile &file);

// ---- WAVE files ----
struct WaveFile {
    std::string riff = "RIFF", wave = "WAVE", fmtId = "fmt ", dataId = "data";
    int fmtSize = 16;              // 18 adds a cbSize field of 0
    int16_t formatTag = 1;
    int16_t channels = 1;
    int32_t rate = 44100;
    int16_t bits = 16;
    std::vector<std::pair<std::string, std::string>> before;  // chunks between "fmt " and "data"
    int64_t dataSizeField = -1;    // -1: the bytes given
    std::vector<uint8_t> data;     // interleaved frames as stored
};
// Frames of 16-bit samples: sample(frame, channel) for `frames` frames of `channels` channels.
std::vector<uint8_t> pcm16(int64_t frames, int channels, int16_t (*sample)(int64_t frame, int channel));
std::vector<uint8_t> waveBytes(const WaveFile &file);

std::vector<uint8_t> headerBytes(const VnxFile &file);
std::vector<uint8_t> fileBytes(const VnxFile &file);
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace fixtures
