#include "platform/sound/sound.h"
#include "tests/support/RecordingSound.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>

namespace {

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
    ASSERT_EQ(w.size(), 44 + 2 * 4410);
    EXPECT_EQ(w.left(4), "RIFF");
    EXPECT_EQ(le(w, 4, 4), uint32_t(w.size() - 8));
    EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(w, 20, 2), 1u);     // PCM
    EXPECT_EQ(le(w, 22, 2), 1u);     // one channel
    EXPECT_EQ(le(w, 24, 4), 44100u); // rate
    EXPECT_EQ(le(w, 34, 2), 16u);    // bits
    EXPECT_EQ(le(w, 40, 4), 8820u);  // data bytes
    // 2000 Hz at 44,100 Hz: the first sample is 0, the fifth near the crest of the half-scale sine.
    EXPECT_EQ(int16_t(le(w, 44, 2)), 0);
    EXPECT_NEAR(int16_t(le(w, 44 + 2 * 5, 2)), 0.5 * 32767 * std::sin(2 * 3.14159265358979 * 2000 * 5 / 44100.0), 1);
}

TEST(Sound, RecordingPlayerTakesTheCalls)
{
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
    // Whatever the machine offers (here usually no audio device and no media plugins), playing a
    // file, asking and stopping return without a fault, and a missing file is refused.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sound::toneWave(440, 50));
    f.close();
    sound::PlayFile(path);
    sound::PlayFile(path);  // the same path again, as the player does after a rebuild
    (void)sound::IsPlaying();
    sound::Stop();
    EXPECT_FALSE(sound::PlayFile(dir.filePath(QStringLiteral("missing.wav"))));
}

} // namespace
