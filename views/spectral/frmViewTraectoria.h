// The orbit window: the path of the shaft as two perpendicular runout probes see it (the current
// channel and the next one), with the shift bars beside and under the picture, the two bars that
// bound its time window, the scale slider, the progress bar of a watched redraw and the status bar.
// It exists once; the main window shows it as a child of its multiple-document area.
#pragma once

#include "views/mdiView.h"
#include "views/spectral/orbitModel.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>

class PanelBar;
class PictureBox;
class QMimeData;
class QProgressBar;
class QScrollBar;
class QSlider;

class frmViewTraectoria : public QWidget, public MdiView<frmViewTraectoria, ViewWindow::Traectoria> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewTraectoria(QWidget *parent = nullptr);
    ~frmViewTraectoria() override;

    // ---- Public methods ----
    void BuildTraectoria();
    // The clipboard picture on the copy canvas (views/spectral/spectralCopy.cpp).
    void CopyPicture();
    void FormResize();
    void OutInfoToStatusBar();
    void SetTypeMouseCursor();
    void BuildDirectionDart();
    // The time window and its bars follow a record that has replaced the one they were taken from,
    // as at opening; over the same record they stay where the user put them. BuildTraectoria runs it
    // first. True when the window was taken anew.
    bool FollowRecord();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Form_OLEDragDrop(const QMimeData *data);
    void pctTraectoria_OLEDragDrop(const QMimeData *data);
    void HScrollL_Change();
    void HScrollR_Change();
    void SliderV_Change();
    void FlatScrollBarH_Change();
    void FlatScrollBarV_Change();
    // Mouse positions in pixels of the picture; `global` is where a popup menu opens.
    void pctTraectoria_MouseDown(Qt::MouseButton button, double X, double Y, QPoint global = {});
    void pctTraectoria_MouseMove(Qt::MouseButtons buttons, double X, double Y);
    void pctTraectoria_MouseUp(Qt::MouseButton button, double X, double Y);
    void pctTraectoria_DblClick();
    void StatusBar1_PanelClick(int index);

    // ---- Controls ----
    PictureBox *pctTraectoria = nullptr;
    QScrollBar *FlatScrollBarH = nullptr;
    QScrollBar *FlatScrollBarV = nullptr;
    QScrollBar *HScrollL = nullptr;
    QScrollBar *HScrollR = nullptr;
    QSlider *SliderV = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    PanelBar *StatusBar1 = nullptr;
    // The slider's text (also its tooltip).
    QString SliderVText() const { return sliderVText_; }
    // A status panel's text by its key ("Dimension", "Window", "Cursor", "BeginPoint").
    QString panelText(const QString &key) const;

    // ---- Window-level variables ----
    orbit::OrbitWindowState w;

    // How many drawings have run to their end (tests).
    int drawingsCompleted() const { return drawings_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    orbit::OrbitOptions options() const;
    void setSliderVText(const QString &text);
    void setTimeWindow(const orbit::TimeWindow &t);
    void progressStep(int32_t sample);

    QString sliderVText_;
    bool loaded_ = false;
    int drawings_ = 0;
    QElapsedTimer progressClock_; // since the picture was last shown in a watched redraw
};
