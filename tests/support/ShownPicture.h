// What the screen shows of a widget after the window's last paints: the part of its top-level
// window's backing store that the widget covers. Unlike QWidget::grab, which paints the widget
// afresh, this sees a paint that never reached part of the widget.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>

inline QImage shownOnScreen(QWidget &widget)
{
    QWidget *top = widget.window();
    const QPoint at = widget.mapTo(top, QPoint(0, 0));
    const QPixmap shot = top->screen()->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// A multiple-document area shown on the screen, as the main window holds the views: a view is put
// in it at one size and its subwindow then grown or shrunk, as the Window menu's tilings do.
class ShownArea {
public:
    ShownArea()
    {
        area_.resize(1700, 1100);
        area_.show();
    }
    QMdiSubWindow *add(QWidget *view, QRect frame)
    {
        QMdiSubWindow *sub = area_.addSubWindow(view);
        sub->setGeometry(frame);
        sub->show();
        settle();
        return sub;
    }
    // Runs the posted layouts and paints.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QMdiArea &area() { return area_; }

    // Shows `view` at `first`, then gives its subwindow each of `frames` in turn and, once the
    // layouts and paints have run, calls check() (under a trace naming the size).
    template <class Check>
    void resizeThrough(QWidget *view, QRect first, std::initializer_list<QRect> frames, const Check &check)
    {
        QMdiSubWindow *sub = add(view, first);
        for (const QRect frame : frames) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()).toStdString());
            sub->setGeometry(frame);
            settle();
            check();
        }
    }

private:
    QMdiArea area_;
};
