// The oscillogram window: the picture of the shown channels over the time window, the zoom slider
// and time bar under it, the amplitude-scale slider and zero-line bar beside it, the information bar
// at the bottom and the vibration parameter bar at the top. It exists once; the main window shows it
// as a child of its multiple-document area.
#pragma once

#include "core/arrays.h"
#include "views/mdiView.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class PanelBar;
class QMimeData;
class QScrollBar;
class QSlider;
class PictureBox;

class frmViewSignal : public QWidget, public MdiView<frmViewSignal, ViewWindow::Signal> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewSignal(QWidget *parent = nullptr);
    ~frmViewSignal() override;

    // ---- Public methods ----
    void FormResize();
    void BuildSignal();
    // The clipboard picture on the copy canvas (views/signal/signalCopy.cpp).
    void CopyPicture();
    void ResizeFormCopyAndPrint(const QString &Text, const int32_t &Height);
    void ConfigSliderH();
    void SliderHA();
    void ResetValueElements();
    void SetTypeMouseCursor();
    void RefreshElementsImposition();
    void OutInfoToStatusBar();
    void SetY0();
    void BuildSelectRegion();
    void OutStatusBarParameter();
    void AccountChannelY0();
    void SetMaxValueMas();

    // What other windows set: the zoom slider and the time bar (their change handlers run when the
    // position changes).
    void setZoomPosition(int k);
    void setTimeBarPosition(int value);
    // After a file is opened: zoom 0 and the time bar at 1, so the whole new record shows.
    void resetZoom();
    // After the background kit changed: the picture's background anew, then the drawing.
    void repaintBackground();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void Form_OLEDragDrop(const QMimeData *data);
    void pctSignal_OLEDragDrop(const QMimeData *data);
    void SliderH_Change();
    void SliderH_Click();
    void HScroll1_Change();
    void SliderV_Change();
    void VScroll1_Change();
    // Button: 1 left, 2 right, 4 middle (summed while moving); Shift: 1 Shift, 2 Ctrl, 4 Alt.
    void pctSignal_MouseDown(int Button, int Shift, double X, double Y);
    void pctSignal_MouseMove(int Button, int Shift, double X, double Y);
    void pctSignal_MouseUp(int Button, int Shift, double X, double Y);
    void StatusBar1_MouseDown(int Button, int Shift, double X, double Y);
    // The click on the panel with that key.
    void StatusBar1_PanelClick(const QString &key);
    void StatusBarParameter_PanelClick(const QString &key);

    // ---- Controls ----
    PictureBox *pctSignal = nullptr;
    PanelBar *StatusBar1 = nullptr;
    PanelBar *StatusBarParameter = nullptr;
    QSlider *SliderH = nullptr;
    QSlider *SliderV = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    // The sliders' texts (also their tooltips).
    QString SliderHText() const { return sliderHText_; }
    QString SliderVText() const { return sliderVText_; }

    // ---- Window-level variables ----
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t CenterSample = 0;
    bool Panning = false;
    bool UpdatingElements = false;
    int32_t DragX = -1;
    int32_t DragY = -1;
    int32_t CursorX = -1;
    int32_t CursorY = -1;
    double PixelsPerSample = 0;
    double ActiveChannelScale = 0;
    int32_t CursorSample = 0;
    QString CursorValueText;
    // The record (RecordSerial) and channel the cursor's value was read from; another one in
    // memory clears the value.
    uint32_t CursorValueRecord = 0;
    int32_t CursorValueChannel = 0;
    // A drawing may show other samples than those the cursor's value was read from (a tick, another
    // page or record): the bound cursor reads its sample again at the next fill of the bar.
    bool CursorValueStale = false;
    int32_t DragSelectBegin = 0;
    int32_t DragSelectEnd = 0;
    int StatusBarButton = 0;
    // Per channel the parameter line of its last fill.
    Arr<QString, 1, 32> ParameterText;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSliderHText(const QString &text);
    void setSliderVText(const QString &text);
    // The parameter panels' shares of the bar's width (its own width when none is given).
    void applyParameterWidths(int barWidthTwips = -1);

    bool cursorMode() const;
    void invertCursorCross();

    // The selection drag's anchor (pixels): the cross as the left button went down, else the press.
    int32_t dragAnchorX_ = -1;
    QString sliderHText_;
    QString sliderVText_;
    int parameterShown_ = 0; // panels of the last parameter fill
    bool loaded_ = false;
};
