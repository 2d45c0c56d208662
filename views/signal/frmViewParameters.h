// The large read-out: one number of the current channel (peak-to-peak value, rotation speed or
// present value), printed centred as large as the window allows, to be read from a distance. It
// exists once; the main window shows it as a child of its multiple-document area, and the recompute
// step refreshes it while it is open.
#pragma once

#include "views/mdiView.h"

#include <QWidget>

class PictureBox;

class frmViewParameters : public QWidget, public MdiView<frmViewParameters, ViewWindow::Parameters> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewParameters(QWidget *parent = nullptr);
    ~frmViewParameters() override;

    // ---- Public methods ----
    void OutData();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    // ---- Controls ----
    PictureBox *pctOut = nullptr;

    // What the last OutData printed, and at which size (points).
    const QString &lastText() const { return lastText_; }
    int lastPointSize() const { return lastPointSize_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool loaded_ = false;
    QString lastText_;
    int lastPointSize_ = 0;
};
