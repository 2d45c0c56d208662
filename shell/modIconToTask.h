// The notification-area icon's module state and rules: the tip text, the animation frame that
// the icon timer shows next, and what a mouse action over the icon does.
#pragma once

#include <QString>
#include <cstdint>

namespace modIconToTask {

constexpr int kIdlePicture = 1;
constexpr int kFirstFrame = 2;
constexpr int kLastFrame = 15;

// "Varnetrix v<major>.<minor>.<revision>", the numbers without leading zeros.
QString TipText(int major, int minor, int revision);

// The picture for this animation tick from the icon's frame counter (the picture the next tick
// shows, 2..15; picture 1 is the idle icon); the counter moves on, wrapping from 15 back to 2.
int NextFrame(int32_t &iconFrame);

// Mouse messages the icon reports, by the window system's message numbers.
enum MouseMessage : int {
    LeftButtonUp = 514,
    RightButtonUp = 517,
};
enum class IconAction { Nothing, AboutBox, FileMenu };
// Left button released opens the about box, right button released the File menu; every other
// message (moves, presses, double clicks) does nothing.
IconAction ActionFor(int message);

} // namespace modIconToTask
