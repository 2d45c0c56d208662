// The notification-area icon of the main window: the idle picture, the animation frames while a
// measurement runs (TimerIcon, 100 ms), the tip with the program's version, and the two mouse
// actions. Without a notification area the icon is simply absent and the rest works on.
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>

class QTimer;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The animation runs on the owner's timer and frame counter.
    TrayIcon(QTimer &timerIcon, int32_t &iconFrame, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon into the notification area with the idle picture and the tip.
    void AddIconToTask(int major, int minor, int revision);
    // Shows the idle picture again.
    void RestoreIconToTask();
    // Removes the icon.
    void DeleteIconFromTask();
    // The next animation frame, while the timer runs.
    void TimerIcon_Timer();
    // A mouse message over the icon, by the window system's message number.
    void Picture1_MouseMove(int message);

    QTimer &TimerIcon;
    int32_t &IconFrame;

    // Pictures 1..15: 1 idle, 2..15 the animation frames.
    static QIcon picture(int number);
    int shownPicture() const { return shown_; }
    QString tip() const { return tip_; }
    bool added() const { return added_; }
    QSystemTrayIcon *systemIcon() const { return icon_; }

    std::function<void()> onAbout;                    // left button released
    std::function<void(const QPoint &)> onFileMenu;   // right button released, at the mouse position

private:
    void show(int number);

    QSystemTrayIcon *icon_ = nullptr;
    QIcon pictures_[16];
    QString tip_;
    int shown_ = 0;
    bool added_ = false;
};
