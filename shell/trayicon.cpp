/*
 * Draws the notification-area icon at run time and drives it from a timer and a frame counter that
 * belong to the owner. Each timeout advances the counter through NextFrame and hands the resulting
 * picture number to show(), which also takes the idle picture. Clicks are turned into message
 * numbers and leave through the two callbacks, so the owner decides what they do.
 */
#include "shell/trayicon.h"

#include "shell/modIconToTask.h"

#include <QCursor>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {

// A rotor seen from the shaft end; the animation turns a bright sector round it.
QPixmap rotorPixmap(int number)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool idle = number == modIconToTask::kIdlePicture;
    p.setPen(QPen(QColor(20, 40, 90), 1.5));
    p.setBrush(idle ? QColor(60, 110, 200) : QColor(40, 150, 80));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    if (!idle) {
        const int frames = modIconToTask::kLastFrame - modIconToTask::kFirstFrame + 1;
        // Qt counts pie angles anticlockwise from three o'clock in sixteenths of a degree, so 90
        // is the top and the negative span runs clockwise. With frames 2..15 a step is 360 / 14
        // degrees: frame 2 starts at 90, frame 3 at about 64.3.
        const double start = 90.0 - 360.0 * (number - modIconToTask::kFirstFrame) / frames;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 220, 80));
        p.drawPie(QRectF(4, 4, 24, 24), int(start * 16), int(-50 * 16));
    }
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QRectF(12, 12, 8, 8));
    return pixmap;
}

} // namespace

TrayIcon::TrayIcon(QTimer &timerIcon, int32_t &iconFrame, QObject *parent)
    : QObject(parent), TimerIcon(timerIcon), IconFrame(iconFrame)
{
    // Both the timer and the counter are held by reference, so the owner must keep them alive
    // while this object uses them.
    connect(&TimerIcon, &QTimer::timeout, this, &TrayIcon::TimerIcon_Timer);
}

TrayIcon::~TrayIcon()
{
    DeleteIconFromTask();
}

QIcon TrayIcon::picture(int number)
{
    if (number < 1 || number > modIconToTask::kLastFrame)
        number = modIconToTask::kIdlePicture;
    return QIcon(rotorPixmap(number));
}

void TrayIcon::AddIconToTask(int major, int minor, int revision)
{
    // The tip field holds 63 characters and its end.
    tip_ = modIconToTask::TipText(major, minor, revision).left(63);
    added_ = true;
    // A repeated call finds icon_ set and reuses it, so the activation handler is not connected
    // twice.
    if (!icon_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Picture1_MouseMove(modIconToTask::LeftButtonUp);
            else if (reason == QSystemTrayIcon::Context)
                Picture1_MouseMove(modIconToTask::RightButtonUp);
        });
    }
    show(modIconToTask::kIdlePicture);
    if (icon_) {
        icon_->setToolTip(tip_);
        icon_->show();
    }
}

void TrayIcon::RestoreIconToTask()
{
    show(modIconToTask::kIdlePicture);
}

void TrayIcon::DeleteIconFromTask()
{
    added_ = false;
    if (icon_)
        icon_->hide();
}

void TrayIcon::TimerIcon_Timer()
{
    if (TimerIcon.interval() == 0 || !TimerIcon.isActive())
        return;
    show(modIconToTask::NextFrame(IconFrame));
}

void TrayIcon::show(int number)
{
    // Recorded before the early return, so shownPicture() follows the animation even without an
    // icon.
    shown_ = number;
    if (!icon_)
        return;
    // Each picture is drawn on first use and then kept; the number indexes the array directly and
    // must lie in 0..15.
    if (pictures_[number].isNull())
        pictures_[number] = picture(number);
    icon_->setIcon(pictures_[number]);
}

void TrayIcon::Picture1_MouseMove(int message)
{
    switch (modIconToTask::ActionFor(message)) {
    case modIconToTask::IconAction::AboutBox:
        if (onAbout)
            onAbout();
        break;
    case modIconToTask::IconAction::FileMenu:
        if (onFileMenu)
            onFileMenu(QCursor::pos());
        break;
    case modIconToTask::IconAction::Nothing:
        break;
    }
}
