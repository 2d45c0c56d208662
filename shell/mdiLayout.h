// Placement of the child windows of the main window: tiling one above the other or side by side,
// the cascade and the three-window layouts. Every arrangement keeps each window's whole frame
// inside the client area, however small it is: a window smaller than the size it opened at is
// better than one whose controls lie out of sight.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace mdilayout {

// `count` rectangles filling `client`: one above the other, each as wide as the client area
// (horizontal), or side by side, each as high as it (vertical). Leftover pixels go to the last.
std::vector<QRect> tileRects(QSize client, int count, bool horizontal);

// The cascade of `count` windows: window i at (i × step, i × step), each as large as the room
// below and right of the last corner. Where that room would be less than half the client area,
// the step shrinks so that it is half.
std::vector<QRect> cascadeRects(QSize client, int count, int step);

// The layouts with a third window: the first two one above the other in the left third of the
// client area, the third over the right two-thirds from the top, over the whole height.
std::vector<QRect> threeWindowRects(QSize client);

// A frame moved, and where it is larger than the area shrunk, into the client area.
QRect fitInside(QRect frame, QSize client);

} // namespace mdilayout
