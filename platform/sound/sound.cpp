#include "platform/sound/sound.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace sound {
namespace {

void putLe(QByteArray &b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

uint32_t getLe(const char *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

// The sample rows of a WAVE file, read from its source as they are played: a window onto the
// data chunk, so a long file is never held whole.
class WaveData final : public QIODevice {
public:
    WaveData(std::unique_ptr<QIODevice> source, const WaveLayout &layout)
        : source_(std::move(source)), begin_(layout.dataOffset), length_(layout.dataBytes)
    {
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return length_ - pos_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 want = std::min(maxSize, length_ - pos_);
        if (want <= 0)
            return pos_ >= length_ ? -1 : 0;
        if (!source_->seek(begin_ + pos_))
            return -1;
        const qint64 got = source_->read(data, want);
        if (got > 0)
            pos_ += got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> source_;
    qint64 begin_ = 0, length_ = 0, pos_ = 0;
};

// Uncompressed WAVE straight to the default audio output: the file's own header gives the format
// and its data chunk is streamed to an audio sink. No media pipeline and no loader thread is
// built, so nothing is left running when the application ends, and a machine without an audio
// device stays silent instead of failing. The same path may hold new samples on each call, so the
// file is opened afresh.
class DesktopPlayer final : public Player {
public:
    bool playFile(const QString &path) override
    {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return false;
        return play(std::move(file));
    }
    void stop() override
    {
        if (sink_)
            sink_->stop();
    }
    bool isPlaying() const override
    {
        return sink_ && sink_->state() == QAudio::ActiveState;
    }
    void tone(int hertz, int milliseconds) override
    {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(toneWave(hertz, milliseconds));
        if (buffer->open(QIODevice::ReadOnly))
            play(std::move(buffer));
    }

private:
    bool play(std::unique_ptr<QIODevice> source)
    {
        const std::optional<WaveLayout> layout = readWaveLayout(*source);
        if (!layout || layout->dataBytes <= 0)
            return false;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(layout->rate);
        format.setChannelCount(layout->channels);
        format.setSampleFormat(layout->isFloat ? QAudioFormat::Float
                               : layout->bits == 8 ? QAudioFormat::UInt8
                               : layout->bits == 16 ? QAudioFormat::Int16
                                                    : QAudioFormat::Int32);
        if (!device.isFormatSupported(format))
            return false;
        // The sink in use is dropped before its data: it reads from the data until it stops.
        sink_.reset();
        data_ = std::make_unique<WaveData>(std::move(source), *layout);
        data_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        QAudioSink *sink = sink_.get();
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            // Idle: every row has been played (or the data ran dry); let the output go.
            if (state == QAudio::IdleState)
                sink->stop();
        });
        sink_->start(data_.get());
        return sink_->error() == QAudio::NoError;
    }
    // Declared in this order so the sink goes before the data it reads.
    std::unique_ptr<WaveData> data_;
    std::unique_ptr<QAudioSink> sink_;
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

std::optional<WaveLayout> readWaveLayout(QIODevice &source)
{
    // RIFF header, then chunks of (id, size, bytes, pad byte to an even size) until "data";
    // "fmt " must come before it. The chunks walked are bounded so a hostile file cannot keep
    // the reader busy.
    const qint64 size = source.size();
    char head[12];
    if (!source.seek(0) || source.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<WaveLayout> layout;
    qint64 at = 12;
    for (int chunks = 0; chunks < 1024 && at + 8 <= size; ++chunks) {
        char chunk[8];
        if (!source.seek(at) || source.read(chunk, 8) != 8)
            return std::nullopt;
        const qint64 bytes = getLe(chunk + 4, 4);
        const qint64 body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (bytes < 16 || bytes > 1024)
                return std::nullopt;
            QByteArray fmt = source.read(bytes);
            if (fmt.size() != bytes)
                return std::nullopt;
            const char *f = fmt.constData();
            uint32_t tag = getLe(f, 2);
            if (tag == 0xFFFE && bytes >= 40 && getLe(f + 16, 2) >= 22)
                tag = getLe(f + 24, 2); // extensible: the sub-format's first two bytes
            WaveLayout l;
            l.channels = int(getLe(f + 2, 2));
            l.rate = int(std::min<uint32_t>(getLe(f + 4, 4), 1u << 30));
            l.bits = int(getLe(f + 14, 2));
            l.isFloat = tag == 3;
            const int blockAlign = int(getLe(f + 12, 2));
            const bool pcm = tag == 1 && (l.bits == 8 || l.bits == 16 || l.bits == 32);
            const bool flt = tag == 3 && l.bits == 32;
            if (!(pcm || flt) || l.channels < 1 || l.channels > 8 || l.rate < 1000 || l.rate > 384000
                || blockAlign != l.channels * l.bits / 8)
                return std::nullopt;
            layout = l;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!layout)
                return std::nullopt;
            const qint64 block = layout->channels * layout->bits / 8;
            const qint64 there = std::min(bytes, size - body);
            layout->dataOffset = body;
            layout->dataBytes = there - there % block;
            return layout;
        }
        at = body + bytes + (bytes & 1);
    }
    return std::nullopt;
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
