// The spectrum window: the amplitude spectrum of the current channel over the decade frequency axis,
// with harmonic and probe-frequency lines and vibration-norm zones, the probe-frequency bar at the
// top and the information bar at the bottom. It exists once; the main window shows it as a child
// of its multiple-document area.
#pragma once

#include "core/arrays.h"
#include "views/mdiView.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class PanelBar;
class PictureBox;
class QMimeData;

class frmViewSpectr : public QWidget, public MdiView<frmViewSpectr, ViewWindow::Spectr> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewSpectr(QWidget *parent = nullptr);
    ~frmViewSpectr() override;

    // ---- Public methods ----
    void FormResize();
    void BuildSpectr();
    // The clipboard picture on the copy canvas (views/spectral/spectralCopy.cpp).
    void CopyPicture();
    // The two bars' contents: the information bar follows every drawing, the probe bar the
    // recompute steps.
    void OutInfoToStatusBar();
    void OutStatusBarParameter();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Form_OLEDragDrop(const QMimeData *data);
    void pctSpectr_OLEDragDrop(const QMimeData *data);
    void pctSpectr_MouseDown(Qt::MouseButton button, QPoint globalPos);
    // X and Y in pixels of the picture; the buttons held do not matter.
    void pctSpectr_MouseMove(Qt::MouseButtons buttons, double X, double Y);
    // Button: 1 left, 2 right, 4 middle.
    void StatusBar1_MouseDown(int Button);
    void StatusBar1_PanelClick(int Panel);
    void StatusBarParameter_PanelClick(int Panel);

    // ---- Controls ----
    PictureBox *pctSpectr = nullptr;
    PanelBar *StatusBarParameter = nullptr;
    PanelBar *StatusBar1 = nullptr;

    // ---- Window-level variables ----
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    double AmplitudePerPixel = 0;
    Arr<double, 1, 4> LinePitch;    // pixels between lines in the decades 0-10 ... 1000-10000 Hz
    std::vector<int32_t> ColumnTop; // per pixel column 0..PictureWidth, the spectrum's top (dense)
    int32_t CursorX = -1;
    int32_t CursorY = -1;
    QString CursorText; // frequency, harmonic and speed of the last cursor position
    QString LevelText;  // its amplitude (and phase for the bound cursor)
    // Where the read-out was taken: the record (RecordSerial) and channel it read; another record
    // or channel in memory clears it.
    uint32_t CursorRecord = 0;
    int32_t CursorChannel = 0;
    int32_t StatusButton = 0; // button of the last press on the information bar
    QString ProbeSummary;     // tool tips of the shown probe panels, joined by five blanks

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int probeShown_ = 0; // probes the last fill of the probe bar showed
    bool loaded_ = false;
};
