#include "core/axisLabels.h"

namespace axislabels {

QRect textBox(QPoint topLeft, const QString &text, const TextWidth &width, int height)
{
    return QRect(topLeft, QSize(width ? width(text) : 0, height));
}

Label label(QPoint topLeft, const QString &text, const TextWidth &width, int height)
{
    return {text, textBox(topLeft, text, width, height)};
}

bool tooClose(QRect a, QRect b, QRect area)
{
    a = a.intersected(area);
    b = b.intersected(area);
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.adjusted(-kGap, 0, kGap, 0).intersects(b);
}

std::vector<bool> apart(const std::vector<QRect> &boxes, QRect area, const std::vector<QRect> &taken)
{
    std::vector<bool> keep(boxes.size(), false);
    std::vector<QRect> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect box = boxes[i];
        bool clear = true;
        for (const QRect &t : taken)
            if (box.intersected(area).intersects(t)) {
                clear = false;
                break;
            }
        for (std::size_t k = 0; clear && k < kept.size(); ++k)
            if (tooClose(box, kept[k], area))
                clear = false;
        if (clear) {
            keep[i] = true;
            kept.push_back(box);
        }
    }
    return keep;
}

std::vector<Label> keepApart(std::vector<Label> labels, QRect area, const std::vector<QRect> &taken)
{
    std::vector<QRect> boxes;
    boxes.reserve(labels.size());
    for (const Label &l : labels)
        boxes.push_back(l.box);
    const std::vector<bool> keep = apart(boxes, area, taken);
    std::vector<Label> out;
    out.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (keep[i])
            out.push_back(std::move(labels[i]));
    return out;
}

} // namespace axislabels
