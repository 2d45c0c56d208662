/*
 * Checks the sound layer from three sides: the bytes of a generated tone, the reading of WAVE
 * headers, and the calls that play, ask and stop. Images for the header cases are mostly built in
 * memory by nested helpers, with fmt making a chunk body, chunk adding its id and size, and riff
 * joining chunks under one header. Each image is then read through a QBuffer and compared with its
 * row in a table. The playing calls run once with a RecordingSound alive, which notes them, and
 * once without it.
 */
#include "platform/sound/sound.h"
#include "tests/support/RecordingSound.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>

namespace {

// Reads a little-endian number of up to 4 bytes. The cast to uint8_t keeps a byte above 0x7F from
// being sign-extended over the higher bits. Bytes 44 AC 00 00 give 0x44 + (0xAC << 8) = 44100.
uint32_t le(const QByteArray &b, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

TEST(Sound, ToneIsAMonoPcmWaveOfTheAskedLength)
{
    const QByteArray w = sound::toneWave(2000, 100);
    // 100 ms at 44,100 Hz is 4410 samples of two bytes after a 44-byte header. ASSERT stops here
    // on a wrong size, since the reads below index into the array.
    ASSERT_EQ(w.size(), 44 + 2 * 4410);
    EXPECT_EQ(w.left(4), "RIFF");
    // The RIFF size leaves out the id and the size field itself: 8864 - 8 = 8856.
    EXPECT_EQ(le(w, 4, 4), uint32_t(w.size() - 8));
    EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(w, 20, 2), 1u);     // PCM
    EXPECT_EQ(le(w, 22, 2), 1u);     // one channel
    EXPECT_EQ(le(w, 24, 4), 44100u); // rate
    EXPECT_EQ(le(w, 34, 2), 16u);    // bits
    EXPECT_EQ(le(w, 40, 4), 8820u);  // data bytes
    // 2000 Hz at 44,100 Hz: the first sample is 0, the fifth near the crest of the half-scale sine.
    EXPECT_EQ(int16_t(le(w, 44, 2)), 0);
    // Sample 5 starts at byte 54 and should be about 16209; the tolerance of 1 allows for either
    // rounding or truncation.
    EXPECT_NEAR(int16_t(le(w, 44 + 2 * 5, 2)), 0.5 * 32767 * std::sin(2 * 3.14159265358979 * 2000 * 5 / 44100.0), 1);
}

// A WAVE image: RIFF header, the given chunks in order.
QByteArray riff(const QList<QByteArray> &chunks)
{
    // The form type goes into the body so that the size written below counts it.
    QByteArray body = "WAVE";
    for (const QByteArray &c : chunks)
        body += c;
    QByteArray w = "RIFF";
    for (int i = 0; i < 4; ++i)
        w.append(char((body.size() >> (8 * i)) & 0xFF));
    return w + body;
}

// A claimed size of 0 or more replaces the true one in the header, which lets a case lie about its
// length. The padding byte is not counted in the size: "abc" says 3 but takes 8 + 3 + 1 = 12
// bytes.
QByteArray chunk(const char *id, const QByteArray &bytes, int claimed = -1)
{
    QByteArray c(id, 4);
    const uint32_t n = claimed < 0 ? uint32_t(bytes.size()) : uint32_t(claimed);
    for (int i = 0; i < 4; ++i)
        c.append(char((n >> (8 * i)) & 0xFF));
    c += bytes;
    if (bytes.size() % 2)
        c.append('\0');
    return c;
}

// Gives a 16-byte body, or 40 bytes when extra is set; the offsets expected in the case table
// depend on these lengths.
QByteArray fmt(int tag, int channels, int rate, int bits, int extra = 0)
{
    QByteArray f;
    const auto put = [&f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f.append(char((v >> (8 * i)) & 0xFF));
    };
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, then bytes per frame: 8000 Hz, 2 channels and 16 bits give 32000 and 4.
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    if (extra) {
        put(22, 2);      // extension size
        put(bits, 2);    // valid bits
        put(0, 4);       // channel mask
        put(extra, 2);   // sub-format tag, then the rest of its GUID
        f.append(QByteArray(14, '\x01'));
    }
    return f;
}

TEST(Sound, WaveLayoutIsReadFromTheHeaderAndRefusedWhereItCannotBePlayed)
{
    // The layout fields matter only when taken is true; refused cases leave the loop before they
    // are compared. The offset counts from the start of the image.
    struct Case {
        const char *what;
        QByteArray image;
        bool taken;
        int channels, rate, bits;
        bool isFloat;
        qint64 offset, bytes;
    };
    const QByteArray rows(40, '\x11');
    // Expected offsets are sums of the parts: 12 for the RIFF header, 8 + body for each earlier
    // chunk, and 8 for the data chunk's own header. In the case with the oversized claim, 37 bytes
    // are padded to 38, and frames of 3 * 2 = 6 bytes leave 6 whole ones, or 36 bytes.
    const Case cases[] = {
        {"the player's own tone", sound::toneWave(440, 10), true, 1, 44100, 16, false, 44, 2 * 441},
        {"odd chunk before fmt, padded", riff({chunk("LIST", "abc"), chunk("fmt ", fmt(1, 2, 8000, 16)), chunk("data", rows)}),
         true, 2, 8000, 16, false, 12 + 12 + 24 + 8, 40},
        {"extensible float", riff({chunk("fmt ", fmt(0xFFFE, 1, 25000, 32, 3)), chunk("data", rows)}), true, 1, 25000,
         32, true, 12 + 48 + 8, 40},
        {"data claims more than the file: whole rows that are there",
         riff({chunk("fmt ", fmt(1, 3, 8000, 16)), chunk("data", rows.left(37), 1 << 30)}), true, 3, 8000, 16, false,
         12 + 24 + 8, 36},
        {"24-bit", riff({chunk("fmt ", fmt(1, 1, 8000, 24)), chunk("data", rows)}), false, 0, 0, 0, false, 0, 0},
        {"compressed", riff({chunk("fmt ", fmt(2, 1, 8000, 16)), chunk("data", rows)}), false, 0, 0, 0, false, 0, 0},
        {"no channels", riff({chunk("fmt ", fmt(1, 0, 8000, 16)), chunk("data", rows)}), false, 0, 0, 0, false, 0, 0},
        {"data before fmt", riff({chunk("data", rows), chunk("fmt ", fmt(1, 1, 8000, 16))}), false, 0, 0, 0, false, 0, 0},
        {"no data", riff({chunk("fmt ", fmt(1, 1, 8000, 16))}), false, 0, 0, 0, false, 0, 0},
        {"cut in the fmt chunk", riff({chunk("fmt ", fmt(1, 1, 8000, 16))}).left(30), false, 0, 0, 0, false, 0, 0},
        {"not RIFF", QByteArray("RIFX") + sound::toneWave(440, 10).mid(4), false, 0, 0, 0, false, 0, 0},
        {"empty", QByteArray(), false, 0, 0, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QBuffer takes a pointer to a non-const array, so the const case is copied first.
        QByteArray image = c.image;
        QBuffer buffer(&image);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const std::optional<sound::WaveLayout> l = sound::readWaveLayout(buffer);
        ASSERT_EQ(l.has_value(), c.taken);
        if (!l)
            continue;
        EXPECT_EQ(l->channels, c.channels);
        EXPECT_EQ(l->rate, c.rate);
        EXPECT_EQ(l->bits, c.bits);
        EXPECT_EQ(l->isFloat, c.isFloat);
        EXPECT_EQ(l->dataOffset, c.offset);
        EXPECT_EQ(l->dataBytes, c.bytes);
    }
}

TEST(Sound, RecordingPlayerTakesTheCalls)
{
    // Declared before the calls so that it is in place to receive them; no step here creates the
    // file that is "played".
    RecordingSound rec;
    sound::Beep(2000, 100);
    EXPECT_TRUE(sound::PlayFile("/tmp/x.wav"));
    EXPECT_TRUE(sound::IsPlaying());
    sound::Stop();
    EXPECT_FALSE(sound::IsPlaying());
    ASSERT_EQ(rec.tones.size(), 1);
    EXPECT_EQ(rec.tones[0], std::make_pair(2000, 100));
    EXPECT_EQ(rec.files, QList<QString>{"/tmp/x.wav"});
}

TEST(Sound, DesktopPlayerStaysQuietWithoutAnAudioDevice)
{
    // Whatever the machine offers (here usually no audio device), playing a file and a tone, asking
    // and stopping return without a fault and leave nothing running past the application; a missing
    // file and a file that is not a WAVE are refused.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sound::toneWave(440, 50));
    f.close();
    // The result is not checked, because it depends on the machine having an audio device.
    sound::PlayFile(path);
    sound::PlayFile(path);  // the same path again, as the player does after a rebuild
    (void)sound::IsPlaying();
    sound::Beep(2000, 20);
    sound::Stop();
    EXPECT_FALSE(sound::IsPlaying());
    EXPECT_FALSE(sound::PlayFile(dir.filePath(QStringLiteral("missing.wav"))));
    QFile other(dir.filePath(QStringLiteral("other.wav")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Starts like a RIFF file but has "AVI " at byte 8, where a sound file has "WAVE".
    other.write("RIFF....AVI LIST");
    other.close();
    EXPECT_FALSE(sound::PlayFile(other.fileName()));
}

} // namespace
