// Placement of the child windows of the main window: tiling one above the other or side by side,
// and the third window of the two three-window layouts.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace mdilayout {

// `count` rectangles filling `client`: one above the other, each as wide as the client area
// (horizontal), or side by side, each as high as it (vertical). Leftover pixels go to the last.
std::vector<QRect> tileRects(QSize client, int count, bool horizontal);

// The window laid over the right two-thirds of two windows tiled one above the other, each of the
// given size: from the top of the client area, twice their height.
QRect thirdWindowRect(QSize tiledWindow);

} // namespace mdilayout
