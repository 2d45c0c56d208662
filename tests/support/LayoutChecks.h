// What a view's layout promises at any size: its bars and controls take the room they need first,
// the picture gets what is left (down to nothing), and nothing lies over anything else.
#pragma once

#include <QRect>
#include <gtest/gtest.h>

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
