#include "core/windowPlace.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace windowplace {

QRect fitInside(QRect outer, const QRect &available, const QSize &minimum)
{
    if (!available.isValid())
        return outer;
    outer.setWidth(std::max(std::min(outer.width(), available.width()), minimum.width()));
    outer.setHeight(std::max(std::min(outer.height(), available.height()), minimum.height()));
    // Right and bottom edges first, then left and top: a window larger than the area keeps its
    // title bar and left edge on the screen.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer;
}

QRect toolWindowPlace(const Request &r)
{
    QRect inner(QPoint(0, 0), r.inner);
    if (r.at) {
        inner.moveTopLeft(*r.at);
    } else {
        const QRect around = r.owner.isValid() ? r.owner : r.available;
        if (r.anchor == Anchor::OwnerTopRight && r.owner.isValid()) {
            inner.moveTopRight(QPoint(around.right() - r.inset.x() - r.frame.right(), around.top() + r.inset.y()));
            inner.moveTop(inner.top() + r.frame.top());
        } else {
            inner.moveCenter(around.center());
        }
    }
    const QSize frameSize(r.frame.left() + r.frame.right(), r.frame.top() + r.frame.bottom());
    QRect outer = fitInside(inner.marginsAdded(r.frame), r.available, r.minimum + frameSize);
    if (!r.keepClear.isEmpty() && outer.intersects(r.keepClear) &&
        r.keepClear.top() - r.available.top() >= outer.height())
        outer.moveBottom(r.keepClear.top() - 1);
    return outer.marginsRemoved(r.frame);
}

bool leavesBarsFree(const QRect &place, const QRect &mainFrame, const QRect &viewArea)
{
    const QRect shared = place & mainFrame;
    return shared.isEmpty() || viewArea.contains(shared);
}

QRect barsFreePlace(QSize size, const QRect &mainFrame, const QRect &viewArea, const QRect &available, int inset)
{
    QRect r(QPoint(0, 0), size);
    if (viewArea.isValid() && size.width() + 2 * inset <= viewArea.width() &&
        size.height() + 2 * inset <= viewArea.height()) {
        r.moveBottomRight(viewArea.bottomRight() - QPoint(inset, inset));
        return r;
    }
    if (available.isValid() && mainFrame.isValid()) {
        QRect below = r, right = r, above = r, left = r;
        below.moveTopRight(QPoint(mainFrame.right(), mainFrame.bottom() + 1));
        right.moveBottomLeft(QPoint(mainFrame.right() + 1, mainFrame.bottom()));
        above.moveBottomRight(QPoint(mainFrame.right(), mainFrame.top() - 1));
        left.moveBottomRight(QPoint(mainFrame.left() - 1, mainFrame.bottom()));
        for (const QRect &beside : {below, right, above, left}) {
            // Slid along the main window's edge onto the screen, it must still miss the main window.
            const QRect moved = fitInside(beside, available);
            if (available.contains(moved) && !moved.intersects(mainFrame))
                return moved;
        }
    }
    r.moveTopLeft((viewArea.isValid() ? viewArea.topLeft() : mainFrame.topLeft()) + QPoint(inset, inset));
    return fitInside(r, available);
}

QRect areaAboveStatusBar(const QRect &available, const QRect &statusBar)
{
    // Less room than this above the bar: the whole area, the bar may be covered.
    constexpr int kLeastRoom = 240;
    // Only a bar along the bottom of the area (a maximised main window, or one reaching down to
    // the bottom) is kept clear; below a higher bar there is room of the screen's own.
    constexpr int kAtTheBottom = 8;
    if (statusBar.isEmpty() || !available.intersects(statusBar) ||
        statusBar.bottom() < available.bottom() - kAtTheBottom || statusBar.top() - available.top() < kLeastRoom)
        return available;
    QRect area = available;
    area.setBottom(std::min(available.bottom(), statusBar.top() - 1));
    return area;
}

QRect availableArea(const QWidget *owner)
{
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect viewArea(const QWidget *owner)
{
    const auto *main = qobject_cast<const QMainWindow *>(owner);
    const QWidget *area = main ? main->centralWidget() : nullptr;
    if (!area || !area->isVisible() || area->size().isEmpty())
        return {};
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

QRect statusBarRect(const QWidget *owner)
{
    const auto *main = qobject_cast<const QMainWindow *>(owner);
    const QStatusBar *bar = main ? main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!bar || !bar->isVisible())
        return {};
    return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
}

QRect toolWindowArea(const QWidget *owner)
{
    return areaAboveStatusBar(availableArea(owner), statusBarRect(owner));
}

namespace {

std::optional<QMargins> ownFrame(const QWidget *w)
{
    if (!w)
        return std::nullopt;
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    if (outer == inner)
        return std::nullopt; // not framed (yet), or no frame at all
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

QMargins frameMargins(const QWidget *window, const QWidget *owner)
{
    if (window && (window->windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (const std::optional<QMargins> own = ownFrame(window))
        return *own;
    return ownFrame(owner).value_or(QMargins());
}

QWidget *ownerOf(const QWidget *window)
{
    return window && window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

void placeWindow(QWidget *window, const std::optional<QRect> &stored, const QWidget *owner, Anchor anchor, QPoint inset)
{
    if (!window)
        return;
    if (!owner)
        owner = ownerOf(window);
    // The size showing would give a window that has none yet (a window laid out by its layout),
    // and at least the least size its layout allows.
    if (QLayout *layout = window->layout())
        layout->activate();
    if (!stored && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    Request r;
    r.inner = (stored ? stored->size() : window->size()).expandedTo(window->minimumSize());
    if (stored)
        r.at = stored->topLeft();
    r.frame = frameMargins(window, owner);
    r.owner = owner ? owner->frameGeometry() : QRect();
    // A corner of the main window is the corner of its view area, below its menu and toolbars.
    if (anchor == Anchor::OwnerTopRight)
        if (const auto *main = qobject_cast<const QMainWindow *>(owner); main && main->centralWidget())
            r.owner = QRect(main->centralWidget()->mapToGlobal(QPoint(0, 0)), main->centralWidget()->size());
    r.available = owner ? toolWindowArea(owner) : availableArea(window);
    r.minimum = window->minimumSize();
    r.anchor = anchor;
    r.inset = inset;
    r.keepClear = statusBarRect(owner);
    const QRect place = toolWindowPlace(r);
    // The inner rectangle: the window manager keeps the client area where it is asked to be.
    window->setGeometry(place);
}

} // namespace windowplace
