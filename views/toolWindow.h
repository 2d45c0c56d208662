// The life of a modeless tool window that exists once, owned by the main window: the one open
// instance, showing it (or bringing the open one to the front) and unloading it.
//
// A window derives from it next to its Qt base:
//     class frmSetupFilter : public QWidget, public ToolWindow<frmSetupFilter>
// Its Show makes the window through showOne(), which makes the new window the instance before its
// Form_Load runs. A window whose deletion waits for the event loop gives the instance up in its
// closeEvent (releaseInstance), so that a Show in between opens a new one; the destructor of this
// base gives it up in any case. instance() and Unload() are the window's own statics.
//
// A new window opens wholly on the screen that holds its owner, centred over it (see
// core/windowPlace.h); a window that restores a stored place does so when it is first activated or
// resized, after this.
#pragma once

#include "core/windowPlace.h"

#include <functional>

// What showing the open window does besides show and raise it.
enum class ToFront {
    Activate, // and takes the keyboard focus
    Raise,    // leaves the focus where it is
};

template <class Window>
class ToolWindow {
public:
    // The loaded window, or nullptr.
    static Window *instance() { return static_cast<Window *>(current_); }

    // Closes the window when it is loaded.
    static void Unload()
    {
        if (Window *open = instance())
            open->close();
    }

protected:
    ToolWindow() = default;
    ToolWindow(const ToolWindow &) = delete;
    ToolWindow &operator=(const ToolWindow &) = delete;
    ~ToolWindow() { releaseInstance(); }

    // Brings the open window to the front, or makes one with `make`, which becomes the instance, and
    // runs `load` on it (its Form_Load) before it is shown, at the size its load gave it, on its
    // owner's screen. A window that closed itself while it loaded is not shown again.
    template <class Make, class Load>
    static Window *showOne(Make make, Load load, ToFront front = ToFront::Activate)
    {
        Window *w = instance();
        if (!w) {
            w = make();
            current_ = w;
            std::invoke(load, w);
            if (instance() != w)
                return w;
            // A window its load has shown already placed itself; one its load has given a place
            // (a stored one) keeps it, moved onto the screen when it no longer fits there.
            if (!w->isVisible())
                windowplace::placeWindow(w, w->testAttribute(Qt::WA_Moved) ? std::optional<QRect>(w->geometry())
                                                                           : std::nullopt);
        }
        toFront(w, front);
        return w;
    }
    // The same for a window that loads itself in its constructor.
    template <class Make>
    static Window *showOne(Make make, ToFront front = ToFront::Activate)
    {
        return showOne(make, [](Window *) {}, front);
    }

    // Shows the window and raises it.
    static void toFront(Window *w, ToFront front = ToFront::Activate)
    {
        w->show();
        w->raise();
        if (front == ToFront::Activate)
            w->activateWindow();
    }

    // This window becomes the instance (for a window that loads itself in its constructor and
    // needs to be the instance while it does).
    void becomeInstance() { current_ = this; }
    bool isInstance() const { return current_ == this; }
    void releaseInstance()
    {
        if (current_ == this)
            current_ = nullptr;
    }

private:
    static inline ToolWindow *current_ = nullptr;
};
