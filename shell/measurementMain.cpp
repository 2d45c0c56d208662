// The main window's side of the measurement control: its record command and acquisition timer
// forward to modMeasurement, through the main window's own menu item, toolbar button and timers.
#include "shell/frmMain.h"
#include "shell/measurement.h"
#include "shell/recountWiring.h"

#include <QAction>
#include <QToolBar>

namespace {

// Holds only a reference to the main window, so an instance is made for each call and anything
// that must last from one tick to the next has to be kept elsewhere.
class MainWindowMeasurement final : public modMeasurement::MeasurementSeam {
public:
    explicit MainWindowMeasurement(frmMain &main) : m_(main) {}

    bool recordChecked() const override
    {
        const QAction *item = m_.menuItem(QStringLiteral("mnuFileRecord"));
        // A missing menu item reads as no measurement running.
        return item && item->isChecked();
    }
    void setRecordChecked(bool checked) override
    {
        if (QAction *item = m_.menuItem(QStringLiteral("mnuFileRecord"))) {
            // Blocked so that a check mark set by the program does not emit toggled as a user's
            // change would.
            const QSignalBlocker block(item);
            item->setChecked(checked);
        }
    }
    void setRecordEnabled(bool enabled) override
    {
        if (QAction *item = m_.menuItem(QStringLiteral("mnuFileRecord")))
            item->setEnabled(enabled);
        if (QAction *button = recordButton())
            button->setEnabled(enabled);
        m_.ToolbarMain->update();
    }
    void setRecordButtonPressed(bool pressed) override
    {
        // An action that is not checkable has no pressed state to show, so it is left alone.
        if (QAction *button = recordButton(); button && button->isCheckable()) {
            const QSignalBlocker block(button);
            button->setChecked(pressed);
        }
        m_.ToolbarMain->update();
    }
    void RefreshToolbarMainMenu() override { m_.RefreshToolbarMainMenu(); }
    void RefreshStatusBar() override { m_.RefreshStatusBar(); }
    void RefreshToolbarChannels() override { m_.RefreshToolbarChannels(); }
    void ActivateElements(bool idle) override { m_.ActivateElements(idle); }
    void setTimersRunning(bool running) override
    {
        if (running) {
            m_.Timer1.start(1);
            m_.TimerIcon.start(100);
        } else {
            m_.Timer1.stop();
            m_.TimerIcon.stop();
        }
    }
    void RestoreIconToTask() override { m_.RestoreIconToTask(); }
    void setDataFilePath(const QString &path) override { m_.setDataFilePath(path); }
    void setWaitCursor(bool wait) override
    {
        if (wait)
            m_.setCursor(Qt::WaitCursor);
        else
            m_.unsetCursor();
    }

private:
    // Finds the button by its object name, not its caption; null when there is no toolbar or no
    // such action, which callers must check.
    QAction *recordButton() const
    {
        if (!m_.ToolbarMain)
            return nullptr;
        for (QAction *a : m_.ToolbarMain->actions())
            if (a->objectName() == QLatin1String("Record"))
                return a;
        return nullptr;
    }

    frmMain &m_;
};

} // namespace

void frmMain::mnuFileRecord_Click()
{
    // The seam lives on the stack for this call only, so no reference to it may be kept
    // afterwards.
    MainWindowMeasurement seam(*this);
    modMeasurement::mnuFileRecord_Click(seam);
}

void frmMain::Timer1_Timer()
{
    MainWindowMeasurement seam(*this);
    modMeasurement::Timer1_Timer(seam);
}

void frmMain::connectMeasurement()
{
    // Timer1 ticks every millisecond, so it asks for millisecond accuracy instead of Qt's default
    // coarse timing.
    Timer1.setTimerType(Qt::PreciseTimer);
    // The unique connection keeps a repeated call from handling each timeout twice; Qt supports
    // this for member functions, not for lambdas.
    QObject::connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer, Qt::UniqueConnection);
    modRecount::connectRecountToWindows();
}
