#include "platform/sound/sound.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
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

// Uncompressed WAVE through QSoundEffect (an audio sink of its own): no media pipeline is built, so
// a machine without the media framework's plugins or without an audio device stays silent instead
// of failing. The same path may hold new samples on each call, so the source is loaded afresh.
class DesktopPlayer final : public Player {
public:
    bool playFile(const QString &path) override
    {
        return play(file_, path);
    }
    void stop() override
    {
        if (file_)
            file_->stop();
    }
    bool isPlaying() const override
    {
        return file_ && file_->isPlaying();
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
        play(tone_, path);
    }

private:
    static bool play(std::unique_ptr<QSoundEffect> &effect, const QString &path)
    {
        if (!QFile::exists(path))
            return false;
        if (!effect)
            effect = std::make_unique<QSoundEffect>();
        effect->stop();
        effect->setSource(QUrl());
        effect->setSource(QUrl::fromLocalFile(path));
        effect->play();  // starts once the file is loaded
        return effect->status() != QSoundEffect::Error;
    }
    std::unique_ptr<QSoundEffect> file_, tone_;
};

DesktopPlayer *desktopInstance = nullptr;
Player *current = nullptr;

DesktopPlayer &desktop()
{
    // Made on first use and deleted with the application (at its quit, or when the application
    // object itself goes, whichever comes first), so no media object outlives Qt.
    if (!desktopInstance) {
        desktopInstance = new DesktopPlayer;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            const auto release = [] {
                delete desktopInstance;
                desktopInstance = nullptr;
            };
            QObject::connect(app, &QCoreApplication::aboutToQuit, release);
            auto *guard = new QObject(app);
            QObject::connect(guard, &QObject::destroyed, release);
        }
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
