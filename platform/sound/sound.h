// Sound output behind one replaceable player: a WAVE file played asynchronously, and a short tone.
// The desktop player goes through QtMultimedia and stays silent where there is no audio device;
// tests install a recording player. The player lives for the process, so a sound goes on playing
// after the window that started it has closed.
#pragma once

#include <QString>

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

} // namespace sound
