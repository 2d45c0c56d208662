/*
 * Shows one wait window at a time and keeps the rest of the program quiet while a caller's loop
 * works. Show creates the window and runs Form_Load, which puts an application-wide event filter
 * in place before anything is visible; DoEvents then pumps the event queue through that filter.
 * The Cancel button and the caller meet only in modValue: the click sets WaitCancel, and WaitShown
 * tells whether the window is loaded. Unload, or the window's destruction along with its owner,
 * leads to Form_Unload, which removes the filter and clears WaitShown.
 */
#include "reports/frmWait.h"

#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Becomes null by itself when the window is destroyed with its owner, so instance() does not hand
// out a dangling pointer.
QPointer<frmWait> g_instance;

// The 48 × 48 decoration: an hourglass.
QPixmap hourglassPixmap()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(10, 5, 38, 5);
    p.drawLine(10, 43, 38, 43);
    QPainterPath glass;
    glass.moveTo(13, 7);
    glass.lineTo(35, 7);
    glass.cubicTo(35, 18, 26, 21, 26, 24);
    glass.cubicTo(26, 27, 35, 30, 35, 41);
    glass.lineTo(13, 41);
    glass.cubicTo(13, 30, 22, 27, 22, 24);
    glass.cubicTo(22, 21, 13, 18, 13, 7);
    p.setPen(QPen(QColor(60, 90, 140), 1.5));
    p.setBrush(QColor(210, 230, 250));
    p.drawPath(glass);
    // The sand goes on after the glass, whose filled shape would otherwise cover it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 170, 60));
    QPainterPath sand;
    sand.moveTo(16, 12);
    sand.lineTo(32, 12);
    sand.cubicTo(30, 18, 25, 20, 24, 23);
    sand.cubicTo(23, 20, 18, 18, 16, 12);
    p.drawPath(sand);
    p.drawEllipse(QRectF(16, 34, 16, 7));
    return pixmap;
}

} // namespace

// Holds back every input and timer event meant for anything but the wait window while it is
// loaded. Held-back timer ticks of single-shot timers come again once the window is gone.
class frmWait::Gate : public QObject {
public:
    // A filter on the application object sees an event before its receiver does, but only for
    // objects living in the main thread.
    explicit Gate(frmWait *window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~Gate() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        // A single-shot QTimer stops itself only when it handles its tick, so a swallowed tick
        // leaves it running and it fires again an interval later. A timer with no widget or window
        // above it counts as outside and is held back too.
        case QEvent::Timer:
            return !insideWindow(receiver);
        case QEvent::Close:
            // Only a close coming from the window system is stopped; a close() made by the program
            // is not spontaneous and goes through.
            return event->spontaneous() && !insideWindow(receiver);
        default:
            return false;
        }
    }

private:
    bool insideWindow(QObject *receiver) const
    {
        if (!window_)
            return false;
        // The nearest widget or window up the parent chain decides, so a plain object such as a
        // timer is judged by the widget it belongs to.
        for (QObject *o = receiver; o; o = o->parent()) {
            if (o->isWidgetType()) {
                // A box a step of the caller's loop shows (the reader's message about a file it
                // refuses) is modal: it must take its answer, or the loop could not go on.
                const QWidget *top = static_cast<QWidget *>(o)->window();
                return top == window_ || (top->isModal() && top == QApplication::activeModalWidget());
            }
            // Mouse and key input reaches the QWindow first, and Qt passes it on to the widget
            // from there. Without this branch a click on Cancel would be swallowed before the
            // button saw it.
            if (o->isWindowType()) {
                const QWidget *modal = QApplication::activeModalWidget();
                return o == window_->windowHandle() || (modal && o == modal->windowHandle());
            }
        }
        return false;
    }

    QPointer<frmWait> window_;
};

// WaitInfoText must be set before the call, because loading copies it into the label. For a window
// already loaded, a new text appears only through InitData.
frmWait &frmWait::Show(QWidget *owner)
{
    if (!g_instance) {
        g_instance = new frmWait(owner ? owner : dialogs::dialogParent());
        g_instance->Form_Load();
    } else {
        g_instance->raise();
    }
    return *g_instance;
}

frmWait *frmWait::instance()
{
    return g_instance.data();
}

void frmWait::Unload()
{
    frmWait *window = g_instance.data();
    if (!window)
        return;
    // Cleared before the teardown, so instance() already answers null while the window is going
    // away.
    g_instance = nullptr;
    window->Form_Unload();
    window->hide();
    delete window;
}

void frmWait::DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

frmWait::frmWait(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QString());
    auto *image = new QLabel(this);
    image->setPixmap(hourglassPixmap());
    image->setFixedSize(48, 48);

    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setMinimumWidth(260);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    auto *top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(lblInfo, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdCancel);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(ProgressBar);
    column->addLayout(bottom);
}

frmWait::~frmWait()
{
    // Catches a window deleted with its owner instead of through Unload. Otherwise WaitShown would
    // stay set and the filter would stay installed, and a Gate whose window is gone holds back all
    // the input it lists.
    if (!unloaded_)
        Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

void frmWait::Form_Load()
{
    gate_ = new Gate(this);
    show();
    raise();
    activateWindow();
    InitData();
    // A Cancel left over from an earlier run would end the new loop at its first check.
    modValue.WaitCancel = false;
    modValue.WaitShown = true;
}

void frmWait::Form_Unload()
{
    unloaded_ = true;
    delete gate_;
    gate_ = nullptr;
    modValue.WaitShown = false;
}

void frmWait::InitData()
{
    lblInfo->setText(modValue.WaitInfoText);
    // The label wraps its text, so a longer text needs a taller window.
    adjustSize();
    repaint();
}

void frmWait::cmdCancel_Click()
{
    // Only a flag is set: the window stays up until the caller unloads it, so the button is not
    // destroyed inside its own click.
    modValue.WaitCancel = true;
}

void frmWait::closeEvent(QCloseEvent *event)
{
    // Only the caller unloads the window; the window system's close does nothing.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}
