// Axis labels of the views' pictures that would run into each other: each view places its labels by
// its own rules, then keeps those that stand apart and leaves the others out. Only the texts go;
// the grid lines they belong to are drawn all the same.
#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace axislabels {

// Air kept between two labels side by side, in pixels: labels closer than this read as one number
// ("100200").
inline constexpr int kGap = 3;

// A label as a picture writes it: the text and the box it covers, its top left where it is written,
// as wide as the text's advance and as high as one line of the font.
struct Label {
    QString text;
    QRect box;
    friend bool operator==(const Label &, const Label &) = default;
};

// The box of a text written with its top left at `topLeft`.
using TextWidth = std::function<int(const QString &)>;
QRect textBox(QPoint topLeft, const QString &text, const TextWidth &width, int height);
Label label(QPoint topLeft, const QString &text, const TextWidth &width, int height);

// Which labels stay, in the order given (which is their precedence): a label stays when the part
// of its box inside `area` meets no box that stays before it, with kGap pixels of air to the left
// and right, and none of `taken` (texts the picture shows in any case). A label wholly outside
// `area` shows nothing and stays; where nothing overlaps, every label stays.
std::vector<bool> apart(const std::vector<QRect> &boxes, QRect area, const std::vector<QRect> &taken = {});
// The labels that stay, in their order.
std::vector<Label> keepApart(std::vector<Label> labels, QRect area, const std::vector<QRect> &taken = {});

// Two boxes too close to be read apart (the air above included), each cut to `area` first.
bool tooClose(QRect a, QRect b, QRect area);

} // namespace axislabels
