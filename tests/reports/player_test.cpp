// The sound player: its texts and cursor from plain values, and the window offscreen with a
// recording sound player (no audio device is needed).
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "reports/frmPlayerSound.h"
#include "reports/playerSound.h"
#include "views/signal/signalLayout.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/TempSettingsStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlayerTexts, RatesAndInfo)
{
    const QStringList &t = playerSound::rateTexts();
    ASSERT_EQ(t.size(), 9);
    EXPECT_EQ(t[0], QStringLiteral("8,000 кГц    128 кбит/с"));
    EXPECT_EQ(t[4], QStringLiteral("22,050 кГц   353 кбит/с"));
    EXPECT_EQ(t[8], QStringLiteral("48,000 кГц   768 кбит/с"));
    EXPECT_EQ(playerSound::rateOf(0), 8000);
    EXPECT_EQ(playerSound::rateOf(7), 44100);
    EXPECT_EQ(playerSound::rateOf(9), 0);
    EXPECT_EQ(playerSound::infoText(2677), QStringLiteral("Частота дескритизации: 2677 Гц"));
}

TEST(PlayerCursor, CrossesThePictureInTheSoundsTime)
{
    // 32768 samples at 8000 Hz: 4.096 s, 40.96 ticks; 600 columns -> 15 a tick.
    EXPECT_EQ(playerSound::cursorStep(600, 32768, 8000), 15.0);
    playerSound::Cursor c;
    c.start(15, 600);
    for (int tick = 1; tick <= 40; ++tick)
        ASSERT_TRUE(c.tick()) << tick;
    EXPECT_EQ(c.column(), 600);
    EXPECT_FALSE(c.tick());  // the 41st stops it
    EXPECT_FALSE(c.running);

    // A long sound: the whole step would be 0; the fraction still crosses and stops.
    const double step = playerSound::cursorStep(600, 1048576, 8000);
    EXPECT_NEAR(step, 600 / 1310.72, 1e-12);
    c.start(step, 600);
    int ticks = 0, last = 0;
    while (c.tick()) {
        last = c.column();
        ASSERT_LT(++ticks, 2000);
    }
    EXPECT_EQ(last, 600);
    EXPECT_EQ(ticks, 1310);
    EXPECT_EQ(playerSound::cursorStep(600, 0, 8000), 0.0);
}

TEST(PlayerScale, AutomaticAmplitudeAndScales)
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.ChannelYm(3) = 500;
    EXPECT_EQ(playerSound::amplitude(s, 3), 500);
    s.ChannelYm(3) = -1;  // automatic: the oscillogram's amplitude for this channel alone
    s.SignalPeak(3) = 800;
    s.Ku(3) = 1;
    EXPECT_GT(playerSound::amplitude(s, 3), 0);
    EXPECT_EQ(playerSound::amplitude(s, 3), signalview::autoAmplitudeScale(800, 1.0f, 0, 1, s.ScaleSteps));
    // Pixels per unit: the envelope takes each code at its true size at the channel's range.
    EXPECT_DOUBLE_EQ(playerSound::scaleY(160, 500), 80.0 / 500);
    EXPECT_DOUBLE_EQ(playerSound::scaleX(600, 1200), 0.5);
}

class Player : public ::testing::Test {
protected:
    TempSettingsStore store;
    QTemporaryDir cache;
    RecordingSound sound;
    QByteArray previousCache;
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.SignalDataN = 32768;
        s.FreqDesc = 8000;
        s.FirstChannelActive = 1;
        s.ChannelOn(1) = 1;
        s.Ku(1) = 1;
        s.ChannelYm(1) = 1000;
        s.SignalPeak(1) = 1000;
        for (int k = 1; k <= 32768; ++k)
            s.SignalData(1, k) = static_cast<int16_t>(800 * std::sin(k * 0.01));
        s.FreqDescWaveN = 8;
    }
    void TearDown() override
    {
        frmPlayerSound::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modRecount::setWindowCall(modRecount::Step::PlayerBuildWaveFile, nullptr);
        if (previousCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", previousCache);
        resetMeasurementState();
    }
};

TEST_F(Player, OpensBuildsAndPlays)
{
    EXPECT_TRUE(commands::available(u"mnuServicePlayerSound"));
    frmPlayerSound *p = frmPlayerSound::Show(nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(modValue.PlayerShown);
    EXPECT_EQ(p->cmbFreqDescWave->currentText(), QStringLiteral("48,000 кГц   768 кбит/с"));
    EXPECT_EQ(p->sampleRate(), 48000);
    EXPECT_EQ(p->builds(), 1);
    EXPECT_TRUE(p->waveBuilt());
    EXPECT_TRUE(p->wavePath().startsWith(cache.path()));
    EXPECT_TRUE(p->wavePath().endsWith(QStringLiteral("/Varnetrix.wav")));
    EXPECT_EQ(QFileInfo(p->wavePath()).size(), 44 + 2 * 32768);
    EXPECT_EQ(p->txtInfo->text(), QStringLiteral("Частота дескритизации: 8000 Гц"));

    // The envelope: green above and below the centre line, nothing on the black far off it.
    const QImage &img = p->pctSignal->image;
    ASSERT_EQ(img.size(), QSize(600, 160));
    int above = 0, below = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 600; ++x)
            if (img.pixel(x, y) == qRgb(0, 255, 0))
                (y < 80 ? above : below)++;
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_EQ(img.pixel(300, 2), qRgb(0, 0, 0));

    // A rate change, then Play: rebuilt once; Play again: the same file.
    p->cmbFreqDescWave->setCurrentIndex(0);
    EXPECT_FALSE(p->waveBuilt());
    EXPECT_EQ(p->sampleRate(), 8000);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FreqDescWaveN"), QString()),
              QStringLiteral("0"));
    p->cmdPlay_Click();
    EXPECT_EQ(p->builds(), 2);
    p->cmdPlay_Click();
    EXPECT_EQ(p->builds(), 2);
    ASSERT_EQ(sound.files.size(), 2);
    EXPECT_EQ(sound.files[1], p->wavePath());

    // The cursor: 15 columns a tick, stopped at the 41st.
    EXPECT_TRUE(p->Timer1->isActive());
    EXPECT_EQ(p->cursor().step, 15.0);
    for (int tick = 1; tick <= 40; ++tick)
        p->Timer1_Timer();
    EXPECT_EQ(p->pctSignal->cursor, 600);
    EXPECT_TRUE(p->Timer1->isActive());
    p->Timer1_Timer();
    EXPECT_FALSE(p->Timer1->isActive());
    EXPECT_EQ(p->pctSignal->cursor, -1);

    // The recompute step rebuilds the open window.
    modRecount::RecountAll();
    EXPECT_EQ(p->builds(), 3);

    // Closing: the sound plays on.
    p->cmdClose_Click();
    EXPECT_FALSE(modValue.PlayerShown);
    EXPECT_EQ(sound.stops, 0);
}

TEST_F(Player, NoSamplesPlayNothing)
{
    modValue.SignalDataN = 0;
    frmPlayerSound *p = frmPlayerSound::Show(nullptr);
    p->cmdPlay_Click();
    EXPECT_TRUE(sound.files.isEmpty());
    EXPECT_FALSE(p->Timer1->isActive());
}

} // namespace
