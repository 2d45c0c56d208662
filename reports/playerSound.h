// What the sound player shows and how its cursor moves, from plain values.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace playerSound {

// The nine playback rates' texts, index 0..8.
const QStringList &rateTexts();
// The playback rate of index 0..8 in Hz; 0 outside.
int32_t rateOf(int index);

// "Частота дескритизации: 2677 Гц".
QString infoText(int32_t freqDesc);

// Columns the cursor advances per 100-ms tick so that it crosses `width` columns in the sound's
// duration (n samples at `rate`): a whole number when that rounds to at least 1, else the
// fraction itself (a long sound), so that the cursor still crosses and stops.
double cursorStep(int width, int32_t n, int32_t rate);

// The play cursor: starts at column 0; each tick moves it by the step; past the right edge it stops.
struct Cursor {
    double x = 0;
    double step = 0;
    int width = 0;
    bool running = false;
    void start(double s, int w);
    // One timer tick: moves the cursor; false (and no longer running) once it passed the edge.
    bool tick();
    int column() const;
};

// Pixels per sample.
double scaleX(int width, int32_t n);
// The amplitude that reaches half the picture height: ChannelYm, or with the automatic scale (-1
// or none) the oscillogram's automatic amplitude for the channel alone.
int32_t amplitude(const MeasurementState &state, int ch);
// The vertical scale passed to the envelope, pixels per unit: (height / 2) / amplitude.
double scaleY(int height, int32_t amplitude);

// The sound file: Varnetrix.wav in the user's cache folder (created when missing).
QString soundFilePath();

} // namespace playerSound
