// The desktop input box: a prompt above an entry line, with OK and Cancel. Its prompt wraps, so the
// box never grows past the screen however long the prompt is.
#pragma once

#include "platform/dialogs/dialogs.h"

#include <QString>

#include <optional>

class QWidget;

namespace dialogs {

// The width a box gives its text, in pixels: the text's width on one line (its widest line) when
// that is narrow enough, else the text wraps at half the usable screen width, but at no less than
// 360 pixels, and never at more than the screen leaves beside the box's own margins and frame
// (`besideText`).
int boxTextWidth(int oneLineWidth, int screenWidth, int besideText);

// Shows the input box modal over `parent` (on its screen); the entered text, or nothing when it
// was cancelled.
std::optional<QString> showInputBox(const InputRequest &request, QWidget *parent);

} // namespace dialogs
