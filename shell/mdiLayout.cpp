#include "shell/mdiLayout.h"

#include <algorithm>

namespace mdilayout {

namespace {

QSize designAt(const std::vector<QSize> &designs, std::size_t i)
{
    return i < designs.size() && designs[i].isValid() ? designs[i] : QSize(0, 0);
}

} // namespace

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

std::vector<QRect> tileRects(QSize client, const std::vector<QSize> &designs, bool horizontal)
{
    std::vector<QRect> out = tileRects(client, static_cast<int>(designs.size()), horizontal);
    int shift = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        QRect &r = out[i];
        const QSize d = designAt(designs, i);
        if (horizontal) {
            r.translate(0, shift);
            const int h = std::max(r.height(), d.height());
            shift += h - r.height();
            r.setSize({std::max(r.width(), d.width()), h});
        } else {
            r.translate(shift, 0);
            const int w = std::max(r.width(), d.width());
            shift += w - r.width();
            r.setSize({w, std::max(r.height(), d.height())});
        }
    }
    return out;
}

std::vector<QRect> cascadeRects(QSize client, const std::vector<QSize> &designs, int step)
{
    std::vector<QRect> out;
    const int n = static_cast<int>(designs.size());
    if (n == 0)
        return out;
    const QSize room(std::max(client.width() - (n - 1) * step, 0), std::max(client.height() - (n - 1) * step, 0));
    for (int i = 0; i < n; ++i) {
        const QSize d = designAt(designs, static_cast<std::size_t>(i));
        out.emplace_back(QPoint(i * step, i * step), room.expandedTo(d));
    }
    return out;
}

std::vector<QRect> threeWindowRects(QSize client, const std::vector<QSize> &designs)
{
    const QSize a = designAt(designs, 0), b = designAt(designs, 1), c = designAt(designs, 2);
    const int W = client.width(), H = client.height();
    const int left = std::max({W / 3, a.width(), b.width()});
    const int topHeight = std::max(H / 2, a.height());
    const int bottomHeight = std::max(H - H / 2, b.height());
    return {
        QRect(0, 0, left, topHeight),
        QRect(0, topHeight, left, bottomHeight),
        QRect(left, 0, std::max(W - left, c.width()), std::max(topHeight + bottomHeight, c.height())),
    };
}

} // namespace mdilayout
