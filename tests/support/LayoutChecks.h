// What a view's layout promises at any size: its bars and controls take the room they need first,
// the picture gets what is left (down to nothing), and nothing lies over anything else.
#pragma once

#include <QLine>
#include <QRect>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct PlacedBar {
    std::string name;
    QRect rect;
};

// No bar or control meets the picture or another bar; when `roomForAll`, each lies inside the view.
// Empty rectangles (hidden, or no room) take no place.
inline void expectBarsBesideThePicture(QRect view, QRect picture, const std::vector<PlacedBar> &bars, bool roomForAll)
{
    EXPECT_GE(picture.width(), 0);
    EXPECT_GE(picture.height(), 0);
    if (!picture.isEmpty()) {
        EXPECT_TRUE(view.contains(picture)) << "picture " << picture.x() << "," << picture.y() << " "
                                            << picture.width() << "x" << picture.height();
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const PlacedBar &b = bars[i];
        if (b.rect.isEmpty())
            continue;
        SCOPED_TRACE(b.name + " at " + std::to_string(b.rect.x()) + "," + std::to_string(b.rect.y()) + " " +
                     std::to_string(b.rect.width()) + "x" + std::to_string(b.rect.height()));
        EXPECT_FALSE(b.rect.intersects(picture));
        if (roomForAll) {
            EXPECT_TRUE(view.contains(b.rect));
        }
        for (std::size_t k = i + 1; k < bars.size(); ++k) {
            if (!bars[k].rect.isEmpty()) {
                EXPECT_FALSE(b.rect.intersects(bars[k].rect)) << "meets " << bars[k].name;
            }
        }
    }
}

// A line of a picture as a model gives it, with its pen's width.
struct PictureLine {
    QLine line;
    int width = 1;
};

// Whether a line of `width` pixels covers a pixel of `box`: walked in quarter pixels, each point
// taken with half the width on either side.
inline bool lineCoversBox(const PictureLine &l, QRect box)
{
    const double dx = l.line.dx(), dy = l.line.dy();
    const int steps = 4 * static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)))) + 1;
    const double reach = std::max(l.width, 1) / 2.0;
    for (int i = 0; i <= steps; ++i) {
        const double x = l.line.x1() + dx * i / steps, y = l.line.y1() + dy * i / steps;
        if (x + reach >= box.left() && x - reach <= box.right() && y + reach >= box.top() && y - reach <= box.bottom())
            return true;
    }
    return false;
}

// What a picture W x H writes as labels can be read: each label lies wholly inside the picture;
// side by side (sharing a row) two labels, or a label and one of `texts` (texts written in any
// case), keep `gap` pixels (one character) between them, and one above the other they do not
// overlap; no label lies on one of `drawn` (bars, marks) or `lines`.
inline void expectLabelsReadable(const std::vector<QRect> &labels, QSize picture, int gap,
                                 const std::vector<QRect> &texts = {}, const std::vector<QRect> &drawn = {},
                                 const std::vector<PictureLine> &lines = {})
{
    const QRect area(QPoint(0, 0), picture);
    const auto apart = [gap](QRect a, QRect b) {
        const bool rowsShared = a.top() <= b.bottom() && b.top() <= a.bottom();
        if (!rowsShared)
            return true;
        const int air = std::max(b.left() - a.right() - 1, a.left() - b.right() - 1);
        return air >= gap;
    };
    const auto text = [](QRect r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE("label at " + text(labels[i]));
        EXPECT_TRUE(area.contains(labels[i]));
        for (std::size_t k = i + 1; k < labels.size(); ++k)
            EXPECT_TRUE(apart(labels[i], labels[k])) << "and the label at " << text(labels[k]);
        for (const QRect &t : texts)
            EXPECT_TRUE(apart(labels[i], t)) << "and the text at " << text(t);
        for (const QRect &d : drawn)
            EXPECT_FALSE(labels[i].intersects(d)) << "lies on " << text(d);
        for (const PictureLine &l : lines)
            EXPECT_FALSE(lineCoversBox(l, labels[i]))
                << "under the line " << l.line.x1() << "," << l.line.y1() << " - " << l.line.x2() << "," << l.line.y2();
    }
}
