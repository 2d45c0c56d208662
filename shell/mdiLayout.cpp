#include "shell/mdiLayout.h"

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
        const int size = i == count - 1 ? total - from : step;
        out.push_back(horizontal ? QRect(0, from, client.width(), size) : QRect(from, 0, size, client.height()));
    }
    return out;
}

QRect thirdWindowRect(QSize tiledWindow)
{
    const int w = tiledWindow.width(), h = tiledWindow.height();
    return QRect(w / 3, 0, 2 * w / 3, 2 * h);
}

} // namespace mdilayout
