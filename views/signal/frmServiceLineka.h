// The on-screen ruler "Линейка": a modeless tool window whose inside is a hole the mouse passes
// through, so that it can be laid over any picture on the screen. Its caption shows where the
// pointer stands across the inner width as an angle from 0° to 360°. Its place and size are
// remembered and taken back at the next opening when they still fit the screen.
#pragma once

#include "views/toolWindow.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTimer;

// What the ruler shows, from plain values.
namespace lineka {

// The caption for a pointer `d` pixels right of the inner left edge, across an inner width of
// `innerWidth` pixels: "0°" at the edge, "360°" at the last pixel, "Линейка" outside (and for a
// width of 0).
QString caption(double d, double innerWidth);

// Whether a stored rectangle (twips) is taken on a screen of the given size (twips): inside the
// screen and at least 1681 x 406.
bool storedRectApplies(int64_t left, int64_t top, int64_t width, int64_t height, int64_t screenWidth,
                       int64_t screenHeight);

} // namespace lineka

class frmServiceLineka : public QWidget, public ToolWindow<frmServiceLineka> {
    Q_OBJECT
public:
    // Opens the ruler (modeless, owned by `owner`), or brings the open one to the front.
    static frmServiceLineka *Show(QWidget *owner);
    ~frmServiceLineka() override;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Timer1_Timer();
    // One tick with the pointer at `pointer` (screen pixels).
    void pointerAt(const QPoint &pointer);

    QTimer *Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmServiceLineka(QWidget *owner);

    bool first_resize_ = false;
    bool unloaded_ = false;
    double previous_ = 0; // the pointer's distance from the inner left edge at the last tick
};
