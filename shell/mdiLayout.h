// Placement of the child windows of the main window: tiling one above the other or side by side,
// the cascade, the three-window layouts, and a new window kept inside the visible area. A window's
// design size (the size it opens at) is the least any arrangement gives it; where the windows need
// more room than the client area has, they reach past it and the area scrolls.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace mdilayout {

// `count` rectangles filling `client`: one above the other, each as wide as the client area
// (horizontal), or side by side, each as high as it (vertical). Leftover pixels go to the last.
std::vector<QRect> tileRects(QSize client, int count, bool horizontal);

// The same tiling for windows of the given design sizes (an empty size: none): each rectangle
// grows to its window's design size, and the ones after it move on by as much.
std::vector<QRect> tileRects(QSize client, const std::vector<QSize> &designs, bool horizontal);

// The cascade: window i at (i × step, i × step), as large as the room left below and right of that
// corner allows when all are cascaded, but never smaller than its design size.
std::vector<QRect> cascadeRects(QSize client, const std::vector<QSize> &designs, int step);

// The layouts with a third window: the first two one above the other in the left third of the
// client area, the third over the right two-thirds from the top, over the whole height. Each keeps
// at least its design size; the third starts where the left column ends.
std::vector<QRect> threeWindowRects(QSize client, const std::vector<QSize> &designs);

} // namespace mdilayout
