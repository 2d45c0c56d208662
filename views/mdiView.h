// The life of a view that exists once as a child of the main window's multiple-document area: the
// one open instance, showing it (or bringing it to the front), and the unloader CloseAllViews calls.
//
// A view derives from it next to QWidget:
//     class frmViewSpectr : public QWidget, public MdiView<frmViewSpectr, ViewWindow::Spectr>
// calls becomeInstance() at the end of its constructor (before Form_Load) and releaseInstance() from
// its closeEvent; the destructor of this base gives up the instance and the unloader.
#pragma once

#include "core/modHelpers.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

template <class View, ViewWindow Which>
class MdiView {
public:
    // The loaded window, or nullptr.
    static View *instance() { return static_cast<View *>(current_); }

    // Shows the window as a child of the area, or brings the open one to the front. A new window
    // opens at its design size, or maximised when the area shows a maximised window.
    static View *showIn(QMdiArea *area)
    {
        if (View *open = instance()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget())) {
                // A minimised window comes back; a maximised or normal one keeps its state, and the
                // area maximises it when it activates it while another is maximised.
                if (sub->isMinimized())
                    sub->showNormal();
                area->setActiveSubWindow(sub);
            }
            return open;
        }
        auto *view = new View;
        const QSize design = view->size();
        QMdiSubWindow *sub = area->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A view with Form_Activate hears each time its subwindow becomes the active one.
        if constexpr (requires(View *v) { v->Form_Activate(); }) {
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, view,
                             [view](Qt::WindowStates before, Qt::WindowStates now) {
                                 if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                                     view->Form_Activate();
                             });
        }
        showAtDesignSize(sub, design);
        return view;
    }

protected:
    MdiView() = default;
    MdiView(const MdiView &) = delete;
    MdiView &operator=(const MdiView &) = delete;

    ~MdiView()
    {
        if (current_ == this) {
            current_ = nullptr;
            setViewUnloader(Which, nullptr);
        }
    }

    // This window becomes the open one; CloseAllViews closes it (its subwindow when it has one).
    void becomeInstance()
    {
        current_ = this;
        setViewUnloader(Which, [] {
            View *open = instance();
            if (!open)
                return;
            if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget()))
                sub->close();
            else
                open->close();
        });
    }

    // The closed window is no longer the view, though its deletion waits for the event loop: a
    // layout that closes the views and opens them again gets new ones.
    void releaseInstance()
    {
        if (current_ == this)
            current_ = nullptr;
    }

private:
    static inline MdiView *current_ = nullptr;
};
