#include "platform/sound/sound.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <memory>

namespace sound {
namespace {

void putLe(QByteArray &b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

class DesktopPlayer final : public Player {
public:
    bool playFile(const QString &path) override
    {
        ensure();
        player_->stop();
        player_->setSource(QUrl::fromLocalFile(path));
        player_->play();
        return player_->error() == QMediaPlayer::NoError;
    }
    void stop() override
    {
        if (player_)
            player_->stop();
    }
    bool isPlaying() const override
    {
        return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    }
    void tone(int hertz, int milliseconds) override
    {
        // The tone is a small file of its own in the cache folder, played like any other.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("tone-%1-%2.wav").arg(hertz).arg(milliseconds));
        if (!QFile::exists(path)) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(toneWave(hertz, milliseconds)) < 0)
                return;
        }
        ensureTone();
        tonePlayer_->stop();
        tonePlayer_->setSource(QUrl::fromLocalFile(path));
        tonePlayer_->play();
    }

private:
    void ensure()
    {
        if (player_)
            return;
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
    }
    void ensureTone()
    {
        if (tonePlayer_)
            return;
        toneOutput_ = std::make_unique<QAudioOutput>();
        tonePlayer_ = std::make_unique<QMediaPlayer>();
        tonePlayer_->setAudioOutput(toneOutput_.get());
    }
    std::unique_ptr<QAudioOutput> output_, toneOutput_;
    std::unique_ptr<QMediaPlayer> player_, tonePlayer_;
};

DesktopPlayer *desktopInstance = nullptr;
Player *current = nullptr;

DesktopPlayer &desktop()
{
    // Made on first use and deleted with the application, so no media object outlives Qt.
    if (!desktopInstance) {
        desktopInstance = new DesktopPlayer;
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
                delete desktopInstance;
                desktopInstance = nullptr;
            });
    }
    return *desktopInstance;
}

} // namespace

QByteArray toneWave(int hertz, int milliseconds)
{
    constexpr uint32_t rate = 44100;
    const uint32_t frames = uint32_t(std::max(0, milliseconds)) * rate / 1000;
    QByteArray b;
    b.reserve(int(44 + 2 * frames));
    b.append("RIFF");
    putLe(b, 36 + 2 * frames, 4);
    b.append("WAVEfmt ");
    putLe(b, 16, 4);
    putLe(b, 1, 2);        // PCM
    putLe(b, 1, 2);        // mono
    putLe(b, rate, 4);
    putLe(b, rate * 2, 4); // bytes per second
    putLe(b, 2, 2);        // block align
    putLe(b, 16, 2);       // bits
    b.append("data");
    putLe(b, 2 * frames, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * 3.14159265358979 * hertz * double(i) / rate);
        putLe(b, uint32_t(uint16_t(int16_t(std::lround(v * 32767.0)))), 2);
    }
    return b;
}

Player *setPlayer(Player *p)
{
    Player *previous = current;
    current = p;
    return previous;
}

Player &player()
{
    return current ? *current : desktop();
}

bool PlayFile(const QString &path)
{
    return player().playFile(path);
}

void Stop()
{
    player().stop();
}

bool IsPlaying()
{
    return player().isPlaying();
}

void Beep(int hertz, int milliseconds)
{
    player().tone(hertz, milliseconds);
}

} // namespace sound
