// The cascade window: the current channel's record cut into SpectrumCount blocks, the amplitude
// spectrum of each drawn one behind the other in an oblique view, the first block at the back. The
// toolbar doubles or halves the number of blocks, the mouse moves the corner of the front spectrum,
// the status bar shows the unit and the diagram type. It exists once, as a child of the main
// window's multiple-document area.
#pragma once

#include "views/mdiView.h"
#include "views/spectral/cascadeLayout.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class PanelBar;
class PictureBox;
class QAction;
class QMimeData;
class QToolBar;

class frmViewSpectrum : public QWidget, public MdiView<frmViewSpectrum, ViewWindow::Spectrum> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewSpectrum(QWidget *parent = nullptr);
    ~frmViewSpectrum() override;

    // ---- Public methods ----
    void BuildCascadeSpectrum();
    // The clipboard picture on the copy canvas (views/spectral/spectralCopy.cpp).
    void CopyPicture();
    void OutCaption();
    void FormResize();
    void OutInfoToStatusBar();
    void FindSpectrDataMax();
    void SaveCordinates();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Form_OLEDragDrop(const QMimeData *data);
    void pctSpectrum_OLEDragDrop(const QMimeData *data);
    void pctSpectrum_MouseDown(Qt::MouseButton button, QPointF pos, QPoint globalPos);
    void pctSpectrum_MouseMove(Qt::MouseButtons buttons, QPointF pos);
    void Toolbar_ButtonClick(const QString &key);
    void StatusBar1_PanelClick(int panel);

    // ---- Controls ----
    PictureBox *pctSpectrum = nullptr;
    QToolBar *Toolbar = nullptr;
    QAction *Plus = nullptr;  // toolbar button "Plus"
    QAction *Minus = nullptr; // toolbar button "Minus"
    PanelBar *StatusBar1 = nullptr;

    // ---- Window-level variables ----
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t SpectrumCount = 4;
    int32_t CascadeOriginX = 0;
    int32_t CascadeOriginY = 0;
    int32_t CascadeMax = 0;     // largest amplitude over all blocks of the last search
    int32_t SpectrumBlockN = 0; // samples per block of the last search
    uint32_t SpectrumRecord = 0; // the record (RecordSerial) of the last search
    int32_t SpectrumChannel = 0; // and its channel
    bool SpectrumSearchAgain = false; // a measurement started or stopped since the last search

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveOrigin(QPointF pos);

    spectrview::CascadeBlockSpectrum work_;
    bool loaded_ = false;
};
