/*
 * Brings PCM WAVE files into the measurement state and builds WAVE images from it. For reading,
 * walkWave finds the format and the data, waveResampling chooses a power-of-two length, and
 * parseWave picks the nearest frame for each sample; none of them touches the shared state.
 * commitWave then replaces the measurement in modValue and must only get a record parsed without a
 * refusal. For writing, exportImage (the channels that are on) and channelSoundImage (the current
 * channel) put 16-bit samples behind the head made by waveHead.
 */
#include "datafiles/waveFile.h"

#include "datafiles/header.h"
#include "datafiles/versions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vnx {

namespace {

// Compares exactly four bytes, case included, so "fmt " needs its trailing blank.
bool idIs(const unsigned char *p, const char *id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Unsigned, so a chunk size of 2 GB or more stays positive when widened to 64 bits; a negative
// size would move the chunk walk backwards.
uint32_t u32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

WaveRefusal refusal(WaveProblem p, int bits = 0)
{
    return {p, bits};
}

// The low byte goes first, as RIFF requires, whatever the machine's own order: 0x1234 is written
// as 34 12.
void put16(QByteArray &b, int16_t v)
{
    b.append(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
    b.append(static_cast<char>(static_cast<uint16_t>(v) >> 8));
}
void put32(QByteArray &b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
}

} // namespace

QString waveRefusalMessage(const WaveRefusal &r, const QString &path)
{
    switch (r.problem) {
    case WaveProblem::None:
        return {};
    case WaveProblem::CannotOpen:
        return QStringLiteral("Невозможно открыть файл!") + QStringLiteral("\r\n") + path;
    case WaveProblem::ReadError:
        return QStringLiteral("Невозможно чтение файла!") + QStringLiteral("\r\n") + path;
    case WaveProblem::NotRiff:
        return QStringLiteral("Файл не RIFF формата.");
    case WaveProblem::NotWave:
        return QStringLiteral("Файл не WAVE формата.");
    case WaveProblem::UnknownFormat:
        return QStringLiteral("Файл неизвестного формата.");
    case WaveProblem::NotPcm:
        return QStringLiteral("Файл не PCM формата.");
    case WaveProblem::Bits:
        return QStringLiteral("Файл неподдерживаемого ") + QString::number(r.bits) + QStringLiteral("-битного формата.");
    }
    return {};
}

// Fills `f` as it goes, so its fields mean something only when the returned refusal is empty.
WaveRefusal walkWave(ByteSource &source, WaveFormat &f)
{
    const int64_t length = source.length();
    unsigned char riff[12] = {};
    // A file under 12 bytes is read as far as it goes and judged by the tests below: under 4 bytes
    // it is not RIFF, and with "RIFF" but fewer than 12 bytes it is not WAVE.
    const int64_t head = std::clamp<int64_t>(length, 0, 12);
    if (!source.read(0, riff, static_cast<std::size_t>(head)))
        return refusal(WaveProblem::ReadError);
    if (head < 4 || !idIs(riff, "RIFF"))
        return refusal(WaveProblem::NotRiff);
    // The size field in bytes 4..7 is not consulted; the walk is bounded by the real length of the
    // source.
    if (head < 12 || !idIs(riff + 8, "WAVE"))
        return refusal(WaveProblem::NotWave);

    bool haveFormat = false;
    int64_t at = 12;
    while (length - at >= 8) {
        unsigned char chunk[8];
        if (!source.read(at, chunk, sizeof chunk))
            return refusal(WaveProblem::ReadError);
        const int64_t size = u32(chunk + 4);
        const int64_t body = at + 8;
        // Only the first "fmt " counts; a later one is skipped like an unknown chunk. An accepted
        // one also runs on to the skip at the end of the loop, which passes over the extra bytes
        // of a chunk longer than 16.
        if (idIs(chunk, "fmt ") && !haveFormat) {
            unsigned char fmt[16];
            if (size < 16 || length - body < 16)
                return refusal(WaveProblem::UnknownFormat);
            if (!source.read(body, fmt, sizeof fmt))
                return refusal(WaveProblem::ReadError);
            // Format tag 1 is plain PCM. The extensible tag is refused here even when the samples
            // inside are PCM.
            if (getInteger(fmt) != 1)
                return refusal(WaveProblem::NotPcm);
            f.bits = getInteger(fmt + 14);
            if (f.bits != 8 && f.bits != 16)
                return refusal(WaveProblem::Bits, f.bits);
            f.channels = getInteger(fmt + 2);
            f.rate = getLong(fmt + 4);
            // The channel limit matters later: commitWave uses each file channel as a channel
            // number of the state.
            if (f.channels < 1 || f.channels > Channels || f.rate <= 0)
                return refusal(WaveProblem::UnknownFormat);
            haveFormat = true;
        } else if (idIs(chunk, "data")) {
            // "fmt " must come before "data", because the frame size is needed to count the
            // frames.
            if (!haveFormat)
                return refusal(WaveProblem::UnknownFormat);
            // A size past the end is cut to the whole frames present.
            const int64_t bytes = std::min(size, length - body);
            f.dataOffset = body;
            // Division drops a partial last frame: 10 bytes of 16-bit stereo are 10 / 4 = 2
            // frames.
            f.frames = bytes / (static_cast<int64_t>(f.channels) * (f.bits / 8));
            if (f.frames < 1)
                return refusal(WaveProblem::UnknownFormat);
            return {};
        }
        // Any other chunk: skipped by its size and the pad byte of an odd size.
        at = body + size + (size & 1);
    }
    return refusal(WaveProblem::UnknownFormat);  // no "fmt " or no "data"
}

// The length is the smallest power of two above the frame count, up to MaxSamples, and the rate is
// changed to keep the duration. 1000 frames at 8000 Hz become 1024 samples at step 0.9765625 and
// 8192 Hz; exactly 1024 frames become 2048 at step 0.5.
std::optional<WaveResampling> waveResampling(int64_t frames, int32_t rate)
{
    if (frames < 1 || rate <= 0)
        return std::nullopt;
    WaveResampling r;
    int64_t n = 1;
    while (n <= frames && n <= MaxSamples)
        n <<= 1;
    // Set as soon as the record has MaxSamples frames or more. From there the step is at least 1
    // and frames are left out: three times MaxSamples at 48000 Hz gives step 3 and 16000 Hz.
    r.tooBig = n > MaxSamples;
    r.SignalDataN = static_cast<int32_t>(std::min<int64_t>(n, MaxSamples));
    r.step = static_cast<double>(frames) / r.SignalDataN;
    const double freq = std::nearbyint(rate / r.step);
    // Written as a negation so that NaN would be refused too. The lower limit keeps FreqDesc from
    // being 0, as commitWave divides by it.
    if (!(freq >= 1 && freq <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    r.FreqDesc = static_cast<int32_t>(freq);
    return r;
}

int64_t wavePick(double x, int64_t frames)
{
    // The nearest frame, a tie going to the earlier one (so that at step 0.5 every frame is taken
    // twice), the last frame at most.
    return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(x - 0.5)), 0, frames - 1);
}

WaveParse parseWave(ByteSource &source)
{
    WaveParse out;
    WaveRecord &r = out.record;
    if ((out.refusal = walkWave(source, r.format)))
        return out;
    const std::optional<WaveResampling> resampling = waveResampling(r.format.frames, r.format.rate);
    if (!resampling) {
        out.refusal = refusal(WaveProblem::UnknownFormat);
        return out;
    }
    r.resampling = *resampling;
    const WaveFormat &f = r.format;
    const int32_t n = r.resampling.SignalDataN;
    const int sampleBytes = f.bits / 8;
    const int64_t frameBytes = static_cast<int64_t>(f.channels) * sampleBytes;
    // The file interleaves its channels; here each channel's n samples lie together, sample s of
    // channel c (both from 0) at c * n + s. commitWave relies on this layout.
    r.samples.resize(static_cast<std::size_t>(f.channels) * static_cast<std::size_t>(n));

    // Frames are read a window at a time where the picks lie close together, one by one where
    // they lie far apart; the window is of a fixed size whatever the file says, and no larger than
    // the frames the file holds.
    const bool dense = r.resampling.step * static_cast<double>(frameBytes) <= 4096.0;
    // For 16-bit stereo a window is 1 MiB / 4 = 262144 frames, or the whole record if that is
    // shorter.
    const int64_t windowFrames =
        dense ? std::clamp<int64_t>(f.frames, 1, std::max<int64_t>(1, (1 << 20) / frameBytes)) : 1;
    std::vector<unsigned char> window(static_cast<std::size_t>(windowFrames * frameBytes));
    int64_t first = 0, count = 0;
    double x = 0;
    // Adding the step again and again brings no drift: the length is a power of two and the frame
    // count fits 32 bits, so a double holds every sum exactly.
    for (int32_t s = 0; s < n; ++s, x += r.resampling.step) {
        const int64_t pick = wavePick(x, f.frames);
        // Picks never go back, so the window only moves forward. The starting count of 0 makes the
        // first pass read.
        if (pick < first || pick >= first + count) {
            first = pick;
            // Cut at the last frame, so the read does not run into whatever follows the data.
            count = std::min(windowFrames, f.frames - pick);
            if (!source.read(f.dataOffset + first * frameBytes, window.data(), static_cast<std::size_t>(count * frameBytes))) {
                out.refusal = refusal(WaveProblem::ReadError);
                return out;
            }
        }
        const unsigned char *frame = window.data() + (pick - first) * frameBytes;
        for (int c = 0; c < f.channels; ++c) {
            const unsigned char *p = frame + c * sampleBytes;
            // 8-bit samples keep the file's unsigned values 0..255; no offset is taken off.
            r.samples[static_cast<std::size_t>(c) * static_cast<std::size_t>(n) + static_cast<std::size_t>(s)] =
                sampleBytes == 1 ? static_cast<int16_t>(p[0]) : getInteger(p);
        }
    }
    return out;
}

// The order matters: what must survive is copied out before setHeaderDefaults, which overwrites
// it, and put back right after.
void commitWave(const WaveRecord &r, double fileDateTime)
{
    MeasurementState &s = modValue;
    const int32_t n = r.resampling.SignalDataN;
    // A WAVE file carries no channel table: the table made up for it below serves while it is
    // shown, and the user's set-up is held apart, to be stored and measured with (that of the WAVE
    // file shown before, when one replaces another, is still the one held).
    UserSetup user = s.UserSetupHeld ? *s.UserSetupHeld : userSetupOf(s);
    // Nor does it say how to record, nor which probe frequencies and filters to look at: those
    // settings stay the user's.
    const auto probeFreq = s.ProbeFreq;
    const auto filter = s.Filter;
    const int32_t freqDescR = s.FreqDescR, freqADC = s.FreqADC, blockSizeFFTr = s.BlockSizeFFTr;
    const QString solidFileName = s.SolidFileName;
    const int16_t inputMode = s.InputMode, synchroAdType = s.SynchroAdType, synchroAdMode = s.SynchroAdMode,
                  synchroAdChannel = s.SynchroAdChannel, synchroAdPorog = s.SynchroAdPorog;
    // Only the header takes its defaults: the station, unit, poles, mode, remarks and the probe and
    // filter tables stay as they were.
    setHeaderDefaults(s);
    // setHeaderDefaults has just dropped the held set-up, so it can be stored only now. The copy
    // was made before the channel table changed below.
    s.UserSetupHeld = std::move(user);
    s.ProbeFreq = probeFreq;
    s.Filter = filter;
    s.FreqDescR = freqDescR;
    s.FreqADC = freqADC;
    s.BlockSizeFFTr = blockSizeFFTr;
    s.SolidFileName = solidFileName;
    s.InputMode = inputMode;
    s.SynchroAdType = synchroAdType;
    s.SynchroAdMode = synchroAdMode;
    s.SynchroAdChannel = synchroAdChannel;
    s.SynchroAdPorog = synchroAdPorog;
    // No sample of the data before shows through: every channel is cleared over the longer of the
    // old and the new record, then the file's channels are written.
    const auto rows = static_cast<std::size_t>(std::clamp<int64_t>(std::max<int64_t>(s.SignalDataN, n), 0, MaxSamples));
    // One run of rows * Channels codes clears whole rows, because the matrix keeps the codes of a
    // row side by side.
    std::fill(s.SignalData.data(), s.SignalData.data() + rows * Channels, int16_t(0));
    for (long c = 1; c <= Channels; ++c) {
        s.ChannelOn(c) = 0;
        s.Active(c) = 0;
    }
    // Changed only after the clearing, which needed the old length to know how far the old samples
    // reached.
    s.SignalDataN = n;
    for (int c = 1; c <= r.format.channels; ++c) {
        const int16_t *src = r.samples.data() + static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n);
        for (int32_t k = 1; k <= n; ++k)
            s.SignalData(c, k) = src[k - 1];
        s.ChannelOn(c) = 1;
        s.ChannelType(c) = 5;
        s.Place(c).clear();
        s.Direct(c).clear();
        s.SensorName(c).clear();
        s.Ku(c) = 1.0f;
        s.KS(c) = 0;
        s.ChannelVolume(c) = 0;
        s.ChannelColor(c) = 0;
    }
    s.Active(1) = 1;
    s.FreqDesc = r.resampling.FreqDesc;
    // Both values come from the rounded FreqDesc, so the duration times the step is 1: 1024
    // samples at 8192 Hz last 0.125 s with a step of 8 Hz.
    s.RecordDuration = static_cast<double>(n) / s.FreqDesc;
    s.StepDesc = static_cast<double>(s.FreqDesc) / n;
    s.FileDateTime = fileDateTime;
    s.FirstChannelActive = 1;
    s.SignalBegin = 1;
    s.SignalEnd = n;
    s.Imposition = false;
    // setHeaderDefaults has set the differential flag to 0, so all 32 channels are counted and a
    // file with more than 16 is not cut short.
    s.ChannelOnCount = countChannelsOn(s.ChannelOn.data(), s.ChannelDifferential);
}

// The bytes appended here must add up to WaveHeadSize, since both image builders write their
// samples from that offset. Two channels of 1000 frames give a data size of 4000 and a RIFF size
// of 4036.
QByteArray waveHead(int channels, int32_t rate, int64_t frames)
{
    // The limit leaves room for the 36 added below, the bytes of the head after the RIFF size
    // field, so the sum cannot overflow.
    const auto dataSize = static_cast<int32_t>(std::min<int64_t>(frames * channels * 2, std::numeric_limits<int32_t>::max() - 36));
    QByteArray b;
    b.reserve(WaveHeadSize);
    b.append("RIFF", 4);
    put32(b, dataSize + 36);
    b.append("WAVE", 4);
    b.append("fmt ", 4);
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<int16_t>(channels));
    put32(b, rate);
    // Bytes a second, 32000 for two channels at 8000 Hz; multiplied in 64 bits before it is
    // narrowed.
    put32(b, static_cast<int32_t>(static_cast<int64_t>(rate) * channels * 2));
    put16(b, static_cast<int16_t>(channels * 2));
    put16(b, 16);
    b.append("data", 4);
    put32(b, dataSize);
    return b;
}

// Ascending channel numbers; this is also the order of the samples within an exported frame.
std::vector<int> exportChannels(const MeasurementState &s)
{
    std::vector<int> channels;
    const int last = s.ChannelDifferential == 1 ? 16 : Channels;
    for (int c = 1; c <= last; ++c)
        if (s.ChannelOn(c) == 1)
            channels.push_back(c);
    return channels;
}

// Writes the whole record from row 1, whatever SignalBegin and SignalEnd say. With no channel on,
// the image is the head alone.
QByteArray exportImage(const MeasurementState &s)
{
    const std::vector<int> channels = exportChannels(s);
    const int64_t n = std::clamp<int64_t>(s.SignalDataN, 0, MaxSamples);
    const auto c = static_cast<int64_t>(channels.size());
    QByteArray image = waveHead(static_cast<int>(c), s.FreqDesc, n);
    // resize leaves the new bytes unset; the loops below fill all 2 * c * n of them. The largest
    // image, 32 channels of MaxSamples, stays far below the size limit in waveHead.
    image.resize(WaveHeadSize + static_cast<qsizetype>(2 * c * n));
    auto *out = reinterpret_cast<unsigned char *>(image.data()) + WaveHeadSize;
    for (int64_t k = 1; k <= n; ++k)
        for (int ch : channels) {
            putInteger(out, s.SignalData(ch, static_cast<long>(k)));
            out += 2;
        }
    return image;
}

// A whole factor, so it can overshoot: a peak of 100 gives 320, but 21000 gives 1.52, rounded to
// 2, and soundSample then clips the loudest samples. A silent channel gets 1, which also avoids
// dividing by zero.
int32_t soundGain(int32_t peak)
{
    return peak > 0 ? static_cast<int32_t>(std::nearbyint(32000.0 / peak)) : 1;
}

// Code 1500 over a zero code of 500 at gain 32 gives 32000. The product is taken in 64 bits and
// limited before the cast, so a loud sample is flattened and does not wrap to the other sign.
int16_t soundSample(int32_t code, int32_t zeroCode, int32_t gain)
{
    const int64_t v = (static_cast<int64_t>(code) - zeroCode) * gain;
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// The caller chooses the rate written to the head; FreqDesc is not used. An empty array means that
// the current channel is outside 1..32.
QByteArray channelSoundImage(const MeasurementState &s, int32_t rate)
{
    const int ch = s.FirstChannelActive;
    if (ch < 1 || ch > Channels)
        return {};
    const int64_t n = std::clamp<int64_t>(s.SignalDataN, 0, MaxSamples);
    const int32_t gain = soundGain(s.SignalPeak(ch));
    const int32_t zero = s.ChannelZeroCode(ch);
    QByteArray image = waveHead(1, rate, n);
    image.resize(WaveHeadSize + static_cast<qsizetype>(2 * n));
    auto *out = reinterpret_cast<unsigned char *>(image.data()) + WaveHeadSize;
    for (int64_t k = 1; k <= n; ++k, out += 2)
        putInteger(out, soundSample(s.SignalData(ch, static_cast<long>(k)), zero, gain));
    return image;
}

} // namespace vnx
