// The arrangement of the main window's view windows, kept as the area changes size: a tiling or
// the three-window layout made by a layout or the Window menu is made again for the new size as
// long as its windows stay where it put them; every other window (cascaded, placed by hand, opened
// later) is moved, and where it is larger shrunk, back inside the area. Maximised windows follow
// the area by themselves.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace mdilayout {

enum class Arrangement {
    Free,           // nothing to keep: each window only kept inside the area
    TileHorizontal, // one above the other
    TileVertical,   // side by side
    ThreeWindows,   // two in the left third, the third over the rest
    Cascade,        // placed once as a cascade, then free
};

// The frames of `count` windows in an arrangement over a client area (Free: none).
std::vector<QRect> arrangementRects(Arrangement kind, QSize client, int count, int cascadeStep);

// Whether an arrangement is still in force, to be made again after the area changed size: not when
// it has no windows, one of them has gone (`current` is shorter) or one was moved or sized since
// it was placed at `placed[i]`; `current[i]` is the window's frame now, or nothing when it is
// maximised or minimised (such a window does not count against the arrangement).
bool arrangementHolds(const std::vector<QRect> &placed, const std::vector<std::optional<QRect>> &current);

class Arranger final : public QObject {
public:
    explicit Arranger(QMdiArea *area);

    // Places `windows` (in order; null entries are left out) by `kind` over the client area, each
    // restored to normal first; a tiling or the three-window layout stays in force.
    void arrange(Arrangement kind, const std::vector<QMdiSubWindow *> &windows);
    Arrangement inForce() const { return kind_; }
    // The whole area, as it is once every window lies inside it and no scroll bar is needed.
    QSize clientSize() const;
    // What the area's resize does: the arrangement in force made again, the other windows moved
    // inside.
    void followArea();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QMdiSubWindow *window);
    // A window of the arrangement restored from maximised or minimised goes back to its place in
    // it; any other restored window is moved inside the area.
    void restored(QMdiSubWindow *window);
    int cascadeStep() const;

    QMdiArea *area_;
    Arrangement kind_ = Arrangement::Free;
    std::vector<QPointer<QMdiSubWindow>> windows_;
    std::vector<QRect> frames_; // where each window of the arrangement is (or goes when restored)
};

} // namespace mdilayout
