/*
 * Pure rectangle arithmetic on a client area whose origin is (0, 0); no window is touched here.
 * The results depend only on the arguments, and callers apply the frames themselves.
 */
#include "shell/mdiLayout.h"

#include <algorithm>

namespace mdilayout {

std::vector<QRect> tileRects(QSize client, int count, bool horizontal)
{
    std::vector<QRect> out;
    if (count <= 0 || client.isEmpty())
        return out;
    const int total = horizontal ? client.height() : client.width();
    const int step = total / count;
    for (int i = 0; i < count; ++i) {
        const int from = i * step;
        // Three windows over 100 pixels get 33, 33 and 34.
        const int size = i == count - 1 ? total - from : step;
        out.push_back(horizontal ? QRect(0, from, client.width(), size) : QRect(from, 0, size, client.height()));
    }
    return out;
}

std::vector<QRect> cascadeRects(QSize client, int count, int step)
{
    std::vector<QRect> out;
    if (count <= 0 || client.isEmpty())
        return out;
    // The corners of all windows take at most half of each side.
    if (count > 1) {
        // For four windows in 800 x 600 the step is at most 600 / 2 / 3 = 100, leaving each 500 x
        // 300. A single window skips this, which would divide by zero.
        const int most = std::min(client.width(), client.height()) / 2 / (count - 1);
        step = std::clamp(step, 0, most);
    }
    const QSize room(client.width() - (count - 1) * step, client.height() - (count - 1) * step);
    for (int i = 0; i < count; ++i)
        out.emplace_back(QPoint(i * step, i * step), room);
    return out;
}

std::vector<QRect> threeWindowRects(QSize client)
{
    const int W = client.width(), H = client.height();
    const int left = W / 3;
    const int top = H / 2;
    return {
        QRect(0, 0, left, top),
        QRect(0, top, left, H - top),
        QRect(left, 0, W - left, H),
    };
}

QRect fitInside(QRect frame, QSize client)
{
    // Shrinking comes first, so that the moves below can bring the whole frame inside: 300 wide at
    // 700 in an 800 wide area goes to 500.
    frame.setSize(frame.size().boundedTo(client));
    if (frame.right() >= client.width())
        frame.moveLeft(client.width() - frame.width());
    if (frame.bottom() >= client.height())
        frame.moveTop(client.height() - frame.height());
    frame.moveTo(std::max(frame.left(), 0), std::max(frame.top(), 0));
    return frame;
}

} // namespace mdilayout
