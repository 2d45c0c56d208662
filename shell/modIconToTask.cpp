/*
 * Formats the icon's tip, steps its animation counter and maps mouse messages to actions; it keeps
 * no state, so the frame counter belongs to the caller.
 */
#include "shell/modIconToTask.h"

namespace modIconToTask {

QString TipText(int major, int minor, int revision)
{
    return QStringLiteral("Varnetrix v%1.%2.%3").arg(major).arg(minor).arg(revision);
}

int NextFrame(int32_t &IconFrame)
{
    // A counter outside 2..15, such as 0, restarts at 2.
    if (IconFrame < kFirstFrame || IconFrame > kLastFrame)
        IconFrame = kFirstFrame;
    const int picture = IconFrame;
    ++IconFrame;
    if (IconFrame == kLastFrame + 1)
        IconFrame = kFirstFrame;
    return picture;
}

IconAction ActionFor(int message)
{
    switch (message) {
    case LeftButtonUp:
        return IconAction::AboutBox;
    case RightButtonUp:
        return IconAction::FileMenu;
    default:
        return IconAction::Nothing;
    }
}

} // namespace modIconToTask
