/*
 * Remembers which windows an arrangement placed and the frames they ended up with, and uses that
 * memory to decide what a resize of the area does. arrange() fills windows_ and frames_, which run
 * in parallel: entry i of one belongs to entry i of the other. The event filter calls followArea()
 * on a resize, which either lays the arrangement out again or forgets it, then pulls the remaining
 * windows inside. Windows coming back from maximised or minimised are placed separately, through
 * watch() and restored().
 */
#include "shell/mdiArrangement.h"

#include "shell/mdiLayout.h"

#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace mdilayout {

std::vector<QRect> arrangementRects(Arrangement kind, QSize client, int count, int cascadeStep)
{
    switch (kind) {
    case Arrangement::TileHorizontal: return tileRects(client, count, true);
    case Arrangement::TileVertical: return tileRects(client, count, false);
    case Arrangement::ThreeWindows: {
        std::vector<QRect> rects = threeWindowRects(client);
        // Only ever cuts the three frames down: two windows get the two left ones, a negative
        // count gets none, and five windows still get three.
        rects.resize(std::min<std::size_t>(rects.size(), std::max(count, 0)));
        return rects;
    }
    case Arrangement::Cascade: return cascadeRects(client, count, cascadeStep);
    case Arrangement::Free: break;
    }
    return {};
}

bool arrangementHolds(const std::vector<QRect> &placed, const std::vector<std::optional<QRect>> &current)
{
    if (placed.empty() || placed.size() != current.size())
        return false;
    // A window without a current frame (maximised or minimised) is skipped; one pixel of
    // difference in any other ends the arrangement.
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (current[i] && *current[i] != placed[i])
            return false;
    return true;
}

// The area is the QObject parent and so deletes this object. Two filters are needed because the
// resize is taken from the area itself, while subwindows are children of its viewport.
Arranger::Arranger(QMdiArea *area) : QObject(area), area_(area)
{
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
}

QSize Arranger::clientSize() const
{
    // Unlike the viewport's present size, this does not shrink while scroll bars are showing, so
    // the layout does not depend on them.
    return area_->maximumViewportSize();
}

int Arranger::cascadeStep() const
{
    // Each window one title bar below and right of the one before.
    return area_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area_) + 4;
}

void Arranger::arrange(Arrangement kind, const std::vector<QMdiSubWindow *> &windows)
{
    std::vector<QMdiSubWindow *> shown;
    for (QMdiSubWindow *w : windows)
        if (w)
            shown.push_back(w);
    // Counted after the null entries are dropped, so they leave no gaps in the tiling.
    const std::vector<QRect> frames =
        arrangementRects(kind, clientSize(), static_cast<int>(shown.size()), cascadeStep());
    kind_ = kind == Arrangement::Cascade ? Arrangement::Free : kind;
    windows_.clear();
    frames_.clear();
    // With more windows than frames, such as a fourth one in the three-window layout, the extra
    // windows are neither moved nor remembered.
    for (std::size_t i = 0; i < shown.size() && i < frames.size(); ++i) {
        QMdiSubWindow *w = shown[i];
        watch(w);
        // This state change also reaches the handler set by watch(), whose delayed call runs after
        // this loop and finds the window's frame already recorded.
        if (w->isMaximized() || w->isMinimized())
            w->showNormal();
        w->setGeometry(fitInside(frames[i], clientSize()));
        // A cascade is placed once; only an arrangement that stays in force keeps its windows.
        if (kind_ != Arrangement::Free) {
            windows_.emplace_back(w);
            // The frame is read back rather than copied from the request: a window may refuse a
            // size below its minimum, and comparing with the request would then look like a move
            // by the user.
            frames_.push_back(w->geometry());
        }
    }
    // Raised in order, so the last window of the cascade ends up on top.
    if (kind == Arrangement::Cascade)
        for (QMdiSubWindow *w : shown)
            w->raise();
}

void Arranger::followArea()
{
    const QSize client = clientSize();
    if (client.isEmpty())
        return;
    if (kind_ != Arrangement::Free) {
        std::vector<std::optional<QRect>> now;
        bool gone = false;
        for (const QPointer<QMdiSubWindow> &w : windows_) {
            // The guarded pointer is null once its window is deleted; a closed window that is
            // merely hidden counts as gone too.
            if (!w || !w->isVisible()) {
                gone = true;
                break;
            }
            now.push_back(w->isMaximized() || w->isMinimized() ? std::nullopt : std::optional<QRect>(w->geometry()));
        }
        // Compared with the frames of the last placing, before anything is moved for the new size.
        // Once forgotten, the arrangement does not return by itself, and its windows are treated
        // like the others in the loop below.
        if (gone || !arrangementHolds(frames_, now)) {
            kind_ = Arrangement::Free;
            windows_.clear();
            frames_.clear();
        } else {
            const std::vector<QRect> frames =
                arrangementRects(kind_, client, static_cast<int>(windows_.size()), cascadeStep());
            for (std::size_t i = 0; i < windows_.size() && i < frames.size(); ++i) {
                const QRect target = fitInside(frames[i], client);
                if (now[i]) {
                    windows_[i]->setGeometry(target);
                    frames_[i] = windows_[i]->geometry();
                } else {
                    frames_[i] = target; // where it goes when it is restored
                }
            }
        }
    }
    for (QMdiSubWindow *w : area_->subWindowList()) {
        if (!w->isVisible() || w->isMaximized() || w->isMinimized())
            continue;
        // Windows of the arrangement in force were placed above; after it is dropped the list is
        // empty and none is skipped.
        if (std::find(windows_.begin(), windows_.end(), w) != windows_.end())
            continue;
        const QRect inside = fitInside(w->geometry(), client);
        if (inside != w->geometry())
            w->setGeometry(inside);
    }
}

void Arranger::watch(QMdiSubWindow *window)
{
    // The property marks windows already connected, since both arrange() and the event filter can
    // bring the same one here; a second connection would place it twice.
    if (!window || window->property("arrangerWatches").toBool())
        return;
    window->setProperty("arrangerWatches", true);
    connect(window, &QMdiSubWindow::windowStateChanged, this,
            [this, w = QPointer<QMdiSubWindow>(window)](Qt::WindowStates before, Qt::WindowStates now) {
                const Qt::WindowStates special = Qt::WindowMaximized | Qt::WindowMinimized;
                // Goes on only when a special state gives way to a normal one; maximised to
                // minimised is ignored.
                if (!(before & special) || (now & special))
                    return;
                // The window takes its normal frame back after it says so: placed once that is done.
                QTimer::singleShot(0, this, [this, w] {
                    if (w)
                        restored(w);
                });
            });
}

void Arranger::restored(QMdiSubWindow *window)
{
    // Checked again because the call was delayed, and the window may have been maximised or hidden
    // meanwhile.
    if (window->isMaximized() || window->isMinimized() || !window->isVisible())
        return;
    const QSize client = clientSize();
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] == window) {
            // followArea() keeps this frame up to date while the window is maximised, so it fits
            // the area's present size.
            window->setGeometry(frames_[i]);
            return;
        }
    const QRect inside = fitInside(window->geometry(), client);
    if (inside != window->geometry())
        window->setGeometry(inside);
}

bool Arranger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == area_ && event->type() == QEvent::Resize) {
        followArea();
    } else if (watched == area_->viewport() && event->type() == QEvent::ChildPolished) {
        // Polished, the new child is whole (when it is added it is still being made).
        if (auto *w = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()))
            watch(w);
    }
    // The events are only observed: the base class returns false, so the area and viewport still
    // handle them.
    return QObject::eventFilter(watched, event);
}

} // namespace mdilayout
