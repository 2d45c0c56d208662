/*
 * Applies two window rules through one event filter on the application object. A key press goes to
 * escape, which clicks whatever button cancellingButton finds; a show or a title change goes to
 * fitTitle, which compares the window's width with titleBarWidth and widens it if needed. Only a
 * handled Escape is consumed; the other events go on to their window.
 */
#include "platform/dialogs/windowRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace windowrules {
namespace {

// A window the window manager gives a title bar.
bool hasTitleBar(const QWidget *w)
{
    if (!w || !w->isWindow() || w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    // Popups, tool tips and splash screens are windows too, but fall to the default and are never
    // widened.
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::Sheet: return true;
    default: return false;
    }
}

class Rules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: return escape(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Show:
        case QEvent::WindowTitleChange:
            if (watched->isWidgetType()) {
                // A title changed while the window is hidden is skipped here, because the later
                // Show event measures it.
                auto *w = static_cast<QWidget *>(watched);
                // A message box sizes itself as it is shown, its title included.
                if (w->isWindow() && !qobject_cast<QMainWindow *>(w) && !qobject_cast<QMessageBox *>(w) &&
                    (event->type() == QEvent::Show || w->isVisible()))
                    fitTitle(w);
            }
            break;
        default: break;
        }
        return false;
    }

private:
    // Escape that no control of the window took (it has come up to the window itself) clicks the
    // window's cancelling button. Standard dialogs answer Escape themselves.
    static bool escape(QObject *watched, QKeyEvent *key)
    {
        // Escape with a modifier, such as Shift, is left to the window's own handlers.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow() || qobject_cast<QDialog *>(w))
            return false;
        QAbstractButton *cancel = cancellingButton(w);
        if (!cancel)
            return false;
        // The click may close the window, so nothing uses it afterwards; returning true keeps the
        // same key press from reaching the window as well.
        cancel->click();
        return true;
    }
};

} // namespace

QAbstractButton *cancellingButton(QWidget *window)
{
    if (!window)
        return nullptr;
    QAbstractButton *byText = nullptr;
    // A button with a matching name returns at once, even after a text match was found, so names
    // win over texts whatever the order of the children.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // isVisibleTo also accepts a button whose window is itself still hidden, which isVisible
        // would not.
        if (b->window() != window || !b->isVisibleTo(window) || !b->isEnabled())
            continue;
        const QString name = b->objectName();
        if (name == QLatin1String("cmdCancel") || name == QLatin1String("cmdClose"))
            return b;
        // Drops the mnemonic mark, so "&Отмена" compares equal to "Отмена".
        const QString text = b->text().remove(QLatin1Char('&'));
        if (!byText && (text == QStringLiteral("Отмена") || text == QStringLiteral("Закрыть")))
            byText = b;
    }
    return byText;
}

int titleBarWidth(int textWidth, int barHeight)
{
    // A 200-pixel title in a 30-pixel bar needs 200 + 120 + 60 = 380 pixels.
    return textWidth + 4 * barHeight + 2 * barHeight;
}

int titleBarWidth(const QWidget *window, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int bar = std::max(fm.height() + 8,
                             window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return titleBarWidth(fm.horizontalAdvance(window->windowTitle()), bar);
}

void fitTitle(QWidget *window)
{
    // A shaped window (the ruler) is as wide as what it measures.
    if (!hasTitleBar(window) || window->windowTitle().isEmpty() || !window->mask().isEmpty())
        return;
    const int need = titleBarWidth(window, QApplication::font());
    if (window->width() >= need)
        return;
    // Equal limits mean a fixed width; a plain resize would be held to the old value, so both
    // limits move together.
    if (window->minimumWidth() == window->maximumWidth()) {
        window->setFixedWidth(need);
        return;
    }
    // The limit is raised before the resize, which would otherwise stop at the old maximum.
    if (need > window->maximumWidth())
        window->setMaximumWidth(need);
    // With a layout, the minimum also keeps the window from being shrunk below its title later.
    if (window->layout())
        window->setMinimumWidth(need);
    window->resize(need, window->height());
}

void install()
{
    static Rules *installed = nullptr;
    // A call made before the application exists leaves the pointer null, so a later call can still
    // install the filter.
    if (installed || !qApp)
        return;
    installed = new Rules(qApp);
    qApp->installEventFilter(installed);
}

} // namespace windowrules
