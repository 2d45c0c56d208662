// A sound player for tests: records what the program asked to play, plays nothing.
#pragma once

#include "platform/sound/sound.h"

#include <QList>
#include <QString>
#include <utility>

class RecordingSound final : public sound::Player {
public:
    RecordingSound() { previous_ = sound::setPlayer(this); }
    ~RecordingSound() override { sound::setPlayer(previous_); }
    RecordingSound(const RecordingSound &) = delete;
    RecordingSound &operator=(const RecordingSound &) = delete;

    bool playFile(const QString &path) override
    {
        files.append(path);
        playing = true;
        return true;
    }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    bool isPlaying() const override { return playing; }
    void tone(int hertz, int milliseconds) override { tones.append({hertz, milliseconds}); }

    QList<QString> files;                // every file asked to play, in order
    QList<std::pair<int, int>> tones;    // (hertz, milliseconds) of every tone
    int stops = 0;
    bool playing = false;

private:
    sound::Player *previous_ = nullptr;
};
