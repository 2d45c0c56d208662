// Where the main window opens: maximised on the primary screen at the first start, afterwards as
// it was left (its normal frame, its place and whether it was maximised), on a screen that exists
// now. The place is stored when the main window closes, in section Config: MainLeft, MainTop,
// MainWidth and MainHeight (the normal inner rectangle, in twips) and MainWindowState (0 normal,
// 2 maximised).
#pragma once

#include <QList>
#include <QRect>

#include <optional>

class QWidget;

namespace mainplace {

struct Place {
    QRect normal;           // the inner rectangle of the window when it is not maximised, in pixels
    bool maximised = false;
};

// The stored place, or nothing at the first start (or when what is stored is no rectangle).
std::optional<Place> read();
void save(const Place &place);

// The place the window opens at, over the usable areas of the screens there are now (the primary
// first). Without a stored place: maximised, its normal rectangle two thirds of the primary screen
// in each direction, centred. With one: on the screen that holds the most of the stored
// rectangle (the primary when none holds any of it), moved and where larger shrunk inside it, but
// not below `minimum`; maximised when it was.
Place startPlace(const std::optional<Place> &stored, const QList<QRect> &screens, QSize minimum);

// For the main window: the usable areas of the screens, the primary first.
QList<QRect> screenAreas();

} // namespace mainplace
