// The floating channel legend: a small frameless window with rounded corners and adjustable
// translucency that lists the channels shown, each with a short line in its colour and width and
// its name, the current channel's row in bold, and with the bound cursor the cursor's value of each
// channel beside it. A left click picks a channel, a right click steps the background, a drag moves
// the window, the close image switches the option off. It exists once, as a top-level window kept
// above the main window that owns it (its host's owner), inside that window's view area: it moves
// with the main window and is moved back inside when the area shrinks; while the area is too small
// to hold it, it hides. Its stored place is its distance from the view area's top left corner.
#pragma once

#include "views/signal/readoutModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

class frmViewColorProperty : public QWidget {
    Q_OBJECT

public:
    // What a channel pick runs besides redrawing the legend, and the main window, over whose view
    // area the legend first opens (in its top right corner) on the main window's screen.
    struct Host {
        std::function<void()> RecountAll;
        std::function<void()> RefreshStatusBar;
        QWidget *owner = nullptr;
    };

    static frmViewColorProperty *instance();
    // Loads and shows the legend (Form_Load), or raises the open one.
    static frmViewColorProperty *Show(Host host);
    // Closes the open legend (Form_Unload); nothing when none is open.
    static void Unload();
    ~frmViewColorProperty() override;

    // ---- Public methods ----
    void OutInfoColor();
    void SetTransparencyAndBackColor();
    void CreateCoolForm();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Form_MouseDown(Qt::MouseButton button, double y);
    void imgClose_Click();

    // ---- Controls ----
    QLabel *imgClose = nullptr;

    // ---- Window state ----
    int LineHeight = 0;
    int TransparencyStep = 0;
    bool FirstActivation = false;

    // The step drawn (after the colour rules), the last layout, and the drawn surface.
    int shownStep() const { return shownStep_; }
    const legend::Layout &lastLayout() const { return layout_; }
    const QImage &surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The main window's view area on the screen (below its menu and toolbars, above its status
    // bar); invalid without a main window.
    QRect viewArea() const;
    // The legend at its anchor in that area, wholly inside it; hidden while the area is too small
    // for it.
    void keepInViewArea();
    bool hiddenForRoom_ = false;
    // Follows the main window's moves and changes of size.
    void watchOwner();
    legend::AreaAnchor anchor_;
    QPointer<QWidget> owner_; // the main window, which may go before the legend
    explicit frmViewColorProperty(Host host);
    Host host_;
    bool loaded_ = false;
    int shownStep_ = 0;
    legend::Layout layout_;
    QImage surface_;
    QPoint dragOffset_; // where the left button went down, from the window's top left corner
};
