// The wait window: a text, a progress bar driven by the caller and a Cancel button. The caller
// keeps the loop:
//   modValue.WaitInfoText = ...;  frmWait &w = frmWait::Show();  w.ProgressBar->setMaximum(n);
//   for each unit: work; frmWait::DoEvents(); if (modValue.WaitCancel) break; w.ProgressBar->setValue(done);
//   if (modValue.WaitShown) frmWait::Unload();
// While the window is loaded, only the window itself receives input and timer events; clicks,
// keys and shortcuts meant for other windows and the ticks of other timers are held back, so no
// menu, toolbar or timer command runs in the middle of the caller's loop. A modal box that a step of
// the loop shows (a reader's message) takes its answer.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class frmWait : public QWidget {
    Q_OBJECT
public:
    // Loads and shows the window when it is not loaded (owned by `owner`, else by the dialogs'
    // parent window); a loaded window is only raised, its text and `WaitCancel` stay as they are.
    static frmWait &Show(QWidget *owner = nullptr);
    static frmWait *instance();
    static void Unload();
    // Lets pending window messages run: paints, the Cancel click; nothing else re-enters.
    static void DoEvents();

    // Shows `WaitInfoText` and repaints at once.
    void InitData();

    QLabel *lblInfo = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void Form_Load();
    void Form_Unload();
    void cmdCancel_Click();
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmWait(QWidget *owner);
    ~frmWait() override;

    class Gate;
    Gate *gate_ = nullptr;
    bool unloaded_ = false;
};
