// WAVE files written from the RIFF layout by the fixture generator: reading them as a measurement,
// the export of the channels that are on, and the player's sound file.
#include "core/modValue.h"
#include "core/oledate.h"
#include "datafiles/modFileWave.h"
#include "datafiles/waveFile.h"
#include "tests/datafiles/fixtures.h"
#include "tests/datafiles/support.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Assembles the value from the highest byte down, so the result is little-endian whatever the
// host. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the bytes
// already gathered. All four bytes from offset must lie inside b.
int32_t at32(const QByteArray &b, int offset)
{
    int32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[offset + i]);
    return v;
}
int16_t at16(const QByteArray &b, int offset)
{
    // The outer cast brings the sign back: bytes FF FF give 65535 as an int and -1 as a sample.
    return static_cast<int16_t>(static_cast<uint8_t>(b[offset]) | static_cast<uint8_t>(b[offset + 1]) << 8);
}

// The tests share the global modValue, which outlives each of them, so SetUp resets it; the
// temporary directory is new for every test because googletest builds a fresh fixture object each
// time.
class Wave : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
    }
    // Returns the path even if the write failed: the ASSERT macros need a void function, so the
    // failure is recorded with EXPECT and the read that follows fails too.
    QString put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fixtures::writeFile(p.toStdString(), bytes));
        return p;
    }
    // The reader takes its path from modValue.PathFileData, not from an argument. The call
    // therefore changes the state even when the file is refused, and a test comparing whole states
    // has to set the path again first.
    bool read(const QString &path)
    {
        modValue.PathFileData = path;
        return modFileWave::ReadWaveFile();
    }
    // The samples are a ramp from -500 to 499 that repeats every 1000 frames, so the value
    // expected at a frame follows from its number alone: frame 2999 holds 499.
    static fixtures::WaveFile mono16(int64_t frames, int32_t rate)
    {
        fixtures::WaveFile w;
        w.rate = rate;
        w.data = fixtures::pcm16(frames, 1, [](int64_t f, int) { return static_cast<int16_t>(f % 1000 - 500); });
        return w;
    }
};

TEST(WaveResampling, PowerOfTwoAboveTheFramesAndTheEffectiveRate)
{
    struct Case {
        int64_t frames;
        int32_t rate;
        int32_t n;
        double step;
        bool tooBig;
        int32_t freq;
    };
    // n is the first power of two strictly above the frame count, so 1024 frames give 2048, but it
    // stops at 1048576. step is frames / n and freq is rate / step rounded: 8000 / 0.5 = 16000. A
    // count of 1048576 already sets tooBig, though its step is still 1.
    const Case cases[] = {
        {44100, 44100, 65536, 44100.0 / 65536, false, 65536},
        {1024, 8000, 2048, 0.5, false, 16000},
        {1, 100, 2, 0.5, false, 200},
        {1048575, 1000, 1048576, 1048575.0 / 1048576, false, 1000},
        {1048576, 1000, 1048576, 1.0, true, 1000},
        {4 * 1048576, 44100, 1048576, 4.0, true, 11025},
    };
    for (const Case &c : cases) {
        const auto r = vnx::waveResampling(c.frames, c.rate);
        // Has to be an ASSERT, since the lines below dereference the result.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->SignalDataN, c.n) << c.frames;
        EXPECT_DOUBLE_EQ(r->step, c.step);
        EXPECT_EQ(r->tooBig, c.tooBig);
        EXPECT_EQ(r->FreqDesc, c.freq);
    }
    // One frame becomes two samples, which doubles the rate past 2147483647, the largest int32_t,
    // so no result is given.
    EXPECT_FALSE(vnx::waveResampling(1, 2000000000));  // 4e9 Hz: beyond 32 bits
}

TEST_F(Wave, ReadingTurnsChannelsIntoVoltageChannels)
{
    MeasurementState &s = modValue;
    // One second of 16-bit mono at 44100 Hz.
    s.Station = QStringLiteral("Прежняя");
    ASSERT_TRUE(read(put("second.wav", fixtures::waveBytes(mono16(44100, 44100)))));
    EXPECT_EQ(s.SignalDataN, 65536);
    EXPECT_EQ(s.FreqDesc, 65536);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 1.0);
    EXPECT_DOUBLE_EQ(s.StepDesc, 1.0);
    EXPECT_EQ(s.ChannelOnCount, 1);
    EXPECT_EQ(s.ChannelOn(1), 1);
    EXPECT_EQ(s.Active(1), 1);
    EXPECT_EQ(s.FirstChannelActive, 1);
    EXPECT_EQ(s.ChannelType(1), 5);
    EXPECT_FLOAT_EQ(s.Ku(1), 1.0f);
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(s.SignalEnd, 65536);
    EXPECT_EQ(s.Station, QStringLiteral("Прежняя")); // a WAVE file has no station: the one in use stays
    EXPECT_EQ(s.SignalData(1, 1), -500);
    EXPECT_NEAR(s.FileDateTime, oledate::fromDateTime(QFileInfo(s.PathFileData).lastModified()), 1e-9);

    // 1024 frames: every frame twice.
    fixtures::WaveFile w = mono16(1024, 8000);
    ASSERT_TRUE(read(put("short.wav", fixtures::waveBytes(w))));
    ASSERT_EQ(s.SignalDataN, 2048);
    // The step is 0.5 and the source position is cut down to a whole frame: samples 2f+1 and 2f+2
    // come from positions f and f+0.5, both frame f. Samples count from 1, frames from 0.
    for (int f = 0; f < 1024; ++f) {
        ASSERT_EQ(s.SignalData(1, 2 * f + 1), f % 1000 - 500) << f;
        ASSERT_EQ(s.SignalData(1, 2 * f + 2), f % 1000 - 500) << f;
    }

    // 8-bit silence: the byte value itself, in every channel.
    fixtures::WaveFile silence;
    silence.bits = 8;
    silence.channels = 3;
    silence.rate = 8000;
    // 500 frames of three one-byte samples. They are spread over 512 samples, so index 512 below
    // is the last one.
    silence.data.assign(3 * 500, 128);
    ASSERT_TRUE(read(put("silence.wav", fixtures::waveBytes(silence))));
    for (int c = 1; c <= 3; ++c)
        for (int k : {1, 400, 512})
            EXPECT_EQ(s.SignalData(c, k), 128) << c;
    EXPECT_EQ(s.ChannelOnCount, 3);

    // Stereo on a system with differential inputs: channels 1 and 2, nothing else.
    s.ChannelDifferential = 1;
    // Channels 3 to 16 are switched on beforehand so that the check below shows the read turning
    // off those the file does not have.
    for (int c = 1; c <= 16; ++c)
        s.ChannelOn(c) = 1;
    fixtures::WaveFile stereo;
    stereo.channels = 2;
    stereo.data = fixtures::pcm16(100, 2, [](int64_t f, int c) { return static_cast<int16_t>(c == 0 ? f : -f); });
    ASSERT_TRUE(read(put("stereo.wav", fixtures::waveBytes(stereo))));
    for (int c = 1; c <= 32; ++c)
        EXPECT_EQ(s.ChannelOn(c), c <= 2 ? 1 : 0) << c;
    // The position is 127 * 100 / 128 = 99.2, cut to frame 99, and the second channel holds the
    // negated frame number.
    EXPECT_EQ(s.SignalData(2, 128), -99);  // 100 frames over 128 samples: the last is frame 99
}

// 4 * 1048576 frames are four times the sample limit, so the read still succeeds but keeps every
// fourth frame, and the rate falls from 44100 to 11025.
TEST_F(Wave, TooLongAFileIsResampledWithAWarning)
{
    fixtures::WaveFile w;
    w.bits = 8;
    w.rate = 44100;
    w.data.resize(4 * 1048576);
    // Neighbouring frames differ, so a read that is off by one frame shows. Sample 1000 must be
    // frame 3996, whose value is 3996 % 251 = 231.
    for (std::size_t f = 0; f < w.data.size(); ++f)
        w.data[f] = static_cast<uint8_t>(f % 251);
    const QString path = put("long.wav", fixtures::waveBytes(w));
    ScriptedDialogs boxes;
    // The message comes up inside the read, so the expectation has to be set before it.
    boxes.expectMessage(QStringLiteral("Файл слишком большой!"));
    ASSERT_TRUE(read(path));
    EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Внимание"));
    EXPECT_EQ(boxes.messages().value(0).icon(), dialogs::vbExclamation);
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(s.FreqDesc, 11025);
    for (int k : {1, 2, 3, 1000, 1048576})
        EXPECT_EQ(s.SignalData(1, k), (static_cast<int64_t>(k - 1) * 4) % 251) << k;
}

TEST_F(Wave, ChunksAreWalked)
{
    fixtures::WaveFile plain = mono16(3000, 22050);
    ASSERT_TRUE(read(put("plain.wav", fixtures::waveBytes(plain))));
    // The modification time differs from file to file. It is zeroed here and after each later
    // read, where the path is also set to that of plain.wav, so that the fingerprints compare only
    // what came from the contents.
    modValue.FileDateTime = 0;
    const QByteArray expected = dftest::fingerprint(modValue);

    fixtures::WaveFile list = plain;
    // The length 17 is given explicitly because the text contains NUL bytes that would otherwise
    // end it early. It is odd as well, so RIFF puts a pad byte between this chunk and the next.
    list.before = {{"LIST", std::string("INFOISFT\x05\x00\x00\x00Lavf\x00", 17)}, {"fact", "abcd"}};
    fixtures::WaveFile wide = plain;
    // Two bytes more than the plain PCM format block; the next chunk is found only if the stated
    // size is used to skip it.
    wide.fmtSize = 18;
    fixtures::WaveFile pad = plain;
    pad.before = {{"PAD ", std::string(3, '\0')}};  // an odd size and its pad byte
    fixtures::WaveFile cut = plain;
    cut.dataSizeField = 0x7FFFFFF0;  // past the end: the whole frames present
    cut.data.push_back(7);           // and half a frame
    for (const auto &[name, w] : {std::pair{"list.wav", list}, {"wide.wav", wide}, {"pad.wav", pad}, {"cut.wav", cut}}) {
        resetMeasurementState();
        ASSERT_TRUE(read(put(name, fixtures::waveBytes(w)))) << name;
        modValue.PathFileData = dir.filePath(QStringLiteral("plain.wav"));
        modValue.FileDateTime = 0;
        EXPECT_TRUE(dftest::fingerprint(modValue) == expected) << name;
        EXPECT_EQ(modValue.SignalDataN, 4096) << name;
        // Sample 4096 lies at 4095 * 3000 / 4096 = 2999.3, so it is frame 2999 with the value 499.
        // The extra byte in cut.wav must not move it.
        EXPECT_EQ(modValue.SignalData(1, 4096), 3000 - 1 - 500 - 1000 * 2) << name;
    }
}

TEST_F(Wave, RefusedFilesGetTheirMessageAndLeaveTheState)
{
    using W = fixtures::WaveFile;
    // Starts from a 64-frame file and applies one change, so each refusal can be traced to that
    // change. The parameter is a plain function pointer, which only lambdas without captures
    // convert to.
    auto wave = [](void (*change)(W &)) {
        W w;
        w.data = fixtures::pcm16(64, 1, [](int64_t f, int) { return static_cast<int16_t>(f); });
        change(w);
        return fixtures::waveBytes(w);
    };
    const QString unknown = QStringLiteral("Файл неизвестного формата.");
    const std::pair<std::vector<uint8_t>, QString> cases[] = {
        {wave([](W &w) { w.riff = "RIFX"; }), QStringLiteral("Файл не RIFF формата.")},
        {{'R', 'I', 'F'}, QStringLiteral("Файл не RIFF формата.")},
        {wave([](W &w) { w.wave = "WAVX"; }), QStringLiteral("Файл не WAVE формата.")},
        {wave([](W &w) { w.fmtId = "junk"; }), unknown},
        {wave([](W &w) { w.formatTag = 3; }), QStringLiteral("Файл не PCM формата.")},
        {wave([](W &w) { w.bits = 24; }), QStringLiteral("Файл неподдерживаемого 24-битного формата.")},
        {wave([](W &w) { w.channels = 0; }), unknown},
        {wave([](W &w) { w.channels = 33; }), unknown},
        {wave([](W &w) { w.rate = 0; }), unknown},
        {wave([](W &w) { w.rate = -8000; }), unknown},
        {wave([](W &w) { w.fmtSize = 14; }), unknown},
        {wave([](W &w) { w.dataId = "datx"; }), unknown},
        {wave([](W &w) { w.data.assign(1, 0); }), unknown},           // no whole frame
        {wave([](W &w) { w.rate = 2000000000; }), unknown},           // the resampled rate leaves 32 bits
    };
    MeasurementState &s = modValue;
    s.SignalDataN = 1024;
    s.ChannelOn(3) = 1;
    // Filled with recognisable values so that a refused read which had already cleared or
    // overwritten samples would alter the fingerprint.
    for (int k = 1; k <= 1024; ++k)
        s.SignalData(3, k) = static_cast<int16_t>(k);
    s.Station = QStringLiteral("Прежняя");
    const QString kept = put("kept.vnx", {1});
    s.PathFileData = kept;
    const QByteArray before = dftest::fingerprint(s);
    int i = 0;
    for (const auto &[bytes, text] : cases) {
        const QString path = put(("bad" + std::to_string(i++) + ".wav").c_str(), bytes);
        SCOPED_TRACE(path.toStdString());
        ScriptedDialogs boxes;
        boxes.expectMessage(text);
        EXPECT_FALSE(read(path));
        // Checked with ASSERT because the next lines index the first message.
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages()[0].text, text);
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Ошибка"));
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
        // read() has put the refused file's path into the state; it is set back so that any
        // remaining difference is the reader's doing.
        s.PathFileData = kept;
        EXPECT_TRUE(dftest::fingerprint(s) == before);
    }
}

TEST_F(Wave, ExportWritesTheChannelsThatAreOn)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 1024;
    s.FreqDesc = 2677;
    // The gaps matter: the file packs the channels that are on in rising order, so 2, 5 and 20
    // become its channels 1, 2 and 3.
    for (int c : {2, 5, 20})
        s.ChannelOn(c) = 1;
    for (int k = 1; k <= 1024; ++k)
        for (int c : {2, 5, 20})
            s.SignalData(c, k) = static_cast<int16_t>(c * 1000 - k);
    const QString target = dir.filePath(QStringLiteral("out.wav"));
    ASSERT_TRUE(modFileWave::ExportWaveFile(target));
    QByteArray b = readFile(target);
    // 1024 frames * 3 channels * 2 bytes = 6144 bytes of samples after a 44-byte head. The RIFF
    // size leaves out its own first 8 bytes, hence 6144 + 36 below.
    ASSERT_EQ(b.size(), 6188);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(at32(b, 4), 6144 + 36);
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(at32(b, 16), 16);
    EXPECT_EQ(at16(b, 20), 1);
    EXPECT_EQ(at16(b, 22), 3);
    EXPECT_EQ(at32(b, 24), 2677);
    // Bytes per second: 2677 frames of 6 bytes each.
    EXPECT_EQ(at32(b, 28), 16062);
    EXPECT_EQ(at16(b, 32), 6);
    EXPECT_EQ(at16(b, 34), 16);
    EXPECT_EQ(b.mid(36, 4), "data");
    EXPECT_EQ(at32(b, 40), 6144);
    EXPECT_EQ(at16(b, 44), 2000 - 1);
    EXPECT_EQ(at16(b, 46), 5000 - 1);
    EXPECT_EQ(at16(b, 48), 20000 - 1);
    // Frame 1023 counted from 0, third channel: offset 6186, the last two bytes of the file.
    EXPECT_EQ(at16(b, 44 + 6 * 1023 + 4), 20000 - 1024);

    // The file reads back as it was written.
    ASSERT_TRUE(read(target));
    EXPECT_EQ(s.SignalData(3, 2048), 20000 - 1024);  // 1024 frames read as 2048 samples

    // Differential inputs: channels 1..16 only, and the head says so.
    resetMeasurementState();
    s.SignalDataN = 16;
    s.FreqDesc = 100;
    s.ChannelDifferential = 1;
    // Channel 20 is on but lies above 16, so with differential inputs the file holds channel 2
    // alone.
    s.ChannelOn(2) = s.ChannelOn(20) = 1;
    ASSERT_TRUE(modFileWave::ExportWaveFile(target));
    b = readFile(target);
    EXPECT_EQ(at16(b, 22), 1);
    EXPECT_EQ(b.size(), 44 + 2 * 16);

    // A target that cannot be written is reported and nothing is left behind.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.wav"));
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Невозможно сохранить файл!"));
    EXPECT_FALSE(modFileWave::ExportWaveFile(nowhere));
    EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Экспорт"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// The gain is 32000 / peak rounded to a whole number, and 1 for a peak of zero or less. A sample
// is its distance from the zero code times the gain, held to the 16-bit range: (150 - 100) * 320 =
// 16000, while 200 * 320 = 64000 becomes 32767.
TEST(SoundFile, GainAndSamples)
{
    EXPECT_EQ(vnx::soundGain(100), 320);
    EXPECT_EQ(vnx::soundGain(0), 1);
    EXPECT_EQ(vnx::soundGain(-5), 1);
    EXPECT_EQ(vnx::soundGain(64000), 0);  // 0.5 rounds to even: silence
    EXPECT_EQ(vnx::soundGain(32000), 1);
    EXPECT_EQ(vnx::soundSample(300, 100, 320), 32767);   // deviation 200 at gain 320: held, not wrapped
    EXPECT_EQ(vnx::soundSample(-100, 100, 320), -32768);
    EXPECT_EQ(vnx::soundSample(150, 100, 320), 16000);
}

TEST_F(Wave, SoundFileOfTheCurrentChannel)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 8;
    // This alone selects the channel: channel 4 is not switched on here, unlike in the export,
    // which goes by ChannelOn.
    s.FirstChannelActive = 4;
    // The stored peak sets the gain, 32000 / 100 = 320. The samples deviate by no more than 8, so
    // a peak taken from them would give 4000 instead.
    s.SignalPeak(4) = 100;
    s.ChannelZeroCode(4) = 10;
    for (int k = 1; k <= 8; ++k)
        s.SignalData(4, k) = static_cast<int16_t>(10 + k);
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    ASSERT_TRUE(modFileWave::WriteChannelWaveFile(path, 11025));
    const QByteArray b = readFile(path);
    // All 8 samples are written as they are, two bytes each; the rate passed in goes into the head
    // without resampling.
    ASSERT_EQ(b.size(), 44 + 16);
    EXPECT_EQ(at16(b, 22), 1);
    EXPECT_EQ(at32(b, 24), 11025);
    EXPECT_EQ(at32(b, 28), 22050);
    EXPECT_EQ(at32(b, 40), 16);
    EXPECT_EQ(at16(b, 44), 320);
    // The eighth sample is 18, which is 8 above the zero code 10, and 8 * 320 = 2560.
    EXPECT_EQ(at16(b, 44 + 14), 2560);
}

} // namespace
