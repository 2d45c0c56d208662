// Where the program's free-standing windows open: wholly on the screen that holds the main window.
// A place kept from an earlier session or taken on another screen may lie partly or wholly outside
// the screen now; it is moved inside (and a window larger than the screen is made as small as it).
//
// Places are inner rectangles (the area the window draws, without the title bar and borders the
// window manager adds), as the windows store and restore them: the frame's size is known only once
// the window manager has framed the window, so it is never taken off a stored size.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace windowplace {

// `outer` moved so that it lies wholly inside `available`. One wider or higher than the area is
// first made as small as the area, but not below `minimum` (a window cannot shrink below its
// minimum size: then its left and top edges meet the area's, so its title bar stays reachable).
QRect fitInside(QRect outer, const QRect &available, const QSize &minimum = QSize(0, 0));

// Where a tool window goes first, when it has no stored place.
enum class Anchor {
    OwnerCentre,   // centred over the main window
    OwnerTopRight, // in the top right corner of the main window's view area (below its menu and
                   // toolbars), `inset` from it
};

struct Request {
    QSize inner;              // the inner size the window opens with
    std::optional<QPoint> at; // a stored inner top-left, when the window's own rule took one
    QMargins frame;           // what the window manager adds around the inner area
    QRect owner;              // the main window's outer frame (its view area for OwnerTopRight);
                              // empty: no main window
    QRect available;          // the usable area of the screen that holds the main window
    QSize minimum;            // the least inner size the window can take
    Anchor anchor = Anchor::OwnerCentre;
    QPoint inset;             // OwnerTopRight: distance from the owner's top right corner
    QRect keepClear;          // the main window's status bar: a window over it moves up above it
                              // when there is room there; empty: nothing to keep clear
};

// The inner rectangle a tool window opens with: at its stored place, else at its anchor over the
// main window (centred in the available area without one); then its frame is moved, and made smaller
// when it is larger, so that it lies wholly inside the available area, and moved up off the main
// window's status bar when it lies over it and fits above it.
QRect toolWindowPlace(const Request &request);

// The part of `available` a tool window opens in: above the main window's status bar (`statusBar`,
// in screen co-ordinates; empty when it has none or hides it) when the bar runs along the bottom of
// the area, so that no tool window opens over it; else, or when the bar leaves too little room
// above it, the whole area.
QRect areaAboveStatusBar(const QRect &available, const QRect &statusBar);

// Whether a window at `place` leaves the main window's menu bar, toolbars, status bar and frame
// free: it does not meet the main window's frame `mainFrame`, or meets it only inside the main
// window's view area `viewArea`.
bool leavesBarsFree(const QRect &place, const QRect &mainFrame, const QRect &viewArea);

// Where a small window opens that must leave the main window's bars free (one that must never lie
// over the toolbar's buttons): in the lower right corner of the view area, `inset` in from its
// edges. In a view area too small for it, beside the main window on the screen's usable area
// `available` (below it, right of it, above it, left of it, the first that has room); where there is
// no such room either, from the view area's top left corner (over the status bar, never over the
// menu and toolbars), moved onto the screen.
QRect barsFreePlace(QSize size, const QRect &mainFrame, const QRect &viewArea, const QRect &available, int inset);

// ---- For windows ----

// The main window's view area on the screen (the part below its menu and toolbars, above its status
// bar); invalid when `owner` is no main window or its area is hidden or empty.
QRect viewArea(const QWidget *owner);

// The usable area of the screen that holds `owner` (the primary screen without one).
QRect availableArea(const QWidget *owner);
// The same above the owner's status bar (areaAboveStatusBar), when the owner is a main window.
QRect toolWindowArea(const QWidget *owner);
// The owner's status bar in screen co-ordinates; empty when it has none or hides it.
QRect statusBarRect(const QWidget *owner);
// The frame the window manager draws around `window`: its own once it has been framed, else the one
// it draws around `owner` (the same window manager frames both), else none.
QMargins frameMargins(const QWidget *window, const QWidget *owner);
// The window whose screen a tool window opens on: its owner's top-level window, or nullptr.
QWidget *ownerOf(const QWidget *window);

// Gives `window` the place toolWindowPlace computes for it and its owner (`owner`, or the window
// that owns it when nullptr), at its present inner size, or at `stored` (inner rectangle) when given.
void placeWindow(QWidget *window, const std::optional<QRect> &stored = std::nullopt, const QWidget *owner = nullptr,
                 Anchor anchor = Anchor::OwnerCentre, QPoint inset = QPoint());

} // namespace windowplace
