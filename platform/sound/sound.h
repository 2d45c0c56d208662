// Sound output behind one replaceable player: a WAVE file played asynchronously, and a short tone.
// The desktop player goes through QtMultimedia and stays silent where there is no audio device;
// tests install a recording player. The player lives for the process, so a sound goes on playing
// after the window that started it has closed.
#pragma once

#include <QIODevice>
#include <QString>

#include <optional>

namespace sound {

class Player {
public:
    virtual ~Player() = default;
    // Starts playing a WAVE file and returns at once; false when it cannot be played.
    virtual bool playFile(const QString &path) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // A sine tone of `hertz` lasting `milliseconds`, asynchronous.
    virtual void tone(int hertz, int milliseconds) = 0;
};

// Installs a player (nullptr restores the desktop one); returns the previous one.
Player *setPlayer(Player *player);
Player &player();

bool PlayFile(const QString &path);
void Stop();
bool IsPlaying();
void Beep(int hertz, int milliseconds);

// A mono 16-bit PCM WAVE image of a sine tone (44,100 Hz), as the desktop player plays it.
QByteArray toneWave(int hertz, int milliseconds);

// Where a WAVE file's samples lie and how they are laid out: uncompressed integer samples of 8,
// 16 or 32 bits or 32-bit floats, one to eight channels. A data chunk that claims more than the
// file holds is cut to what is there, in whole rows.
struct WaveLayout {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    bool isFloat = false;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;
};
// Reads the layout from the header of a random-access source; nullopt where the file is not a
// WAVE the player takes.
std::optional<WaveLayout> readWaveLayout(QIODevice &source);

} // namespace sound
