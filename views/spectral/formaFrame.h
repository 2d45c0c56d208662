// The frame the three rotor-shape windows share: the picture, the shape scroll bar under it, the
// scale scroll bar right of it (the polar plot and the per-pole chart), the status bar of three
// panels, the right-click menu, file drop and the refresh entry of the recompute step. Each window
// derives from it, names its picture and provides its own drawing routine.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class PanelBar;
class PictureBox;
class QMimeData;
class QScrollBar;

namespace forma {

struct FrameTraits {
    const char *objectName;  // "frmViewFormaRotor"
    const char *tag;         // "ViewFormaRotor"
    const char *caption;     // "Форма ротора"
    const char *pictureName; // "pctForma"
    const char *popupMenu;   // "mnuFormaRotorS"
    int backgroundMode = 2;  // PaintBackground's mode
    bool vScroll = true;     // the scale scroll bar
};

} // namespace forma

class FormaRotorFrame : public QWidget {
    Q_OBJECT

public:
    ~FormaRotorFrame() override;

    // ---- Public methods ----
    // The shape bar back to the average shape over 0..FormaRotorCount, the status bar, the
    // background and the drawing.
    void InitData();
    void PrintToStatusbar(const int32_t &Index);
    // The window's drawing routine.
    virtual void Build() = 0;
    // The window's picture with the measurement header on the copy canvas, the diagram type being
    // the window's caption (views/spectral/spectralCopy.cpp).
    void CopyPicture();

    // ---- Event handlers ----
    void Form_Resize();
    void Form_OLEDragDrop(const QMimeData *data);
    void picture_OLEDragDrop(const QMimeData *data);
    void picture_MouseDown(Qt::MouseButton button, QPoint globalPos);
    void HScroll_Change();
    void HScroll_Scroll();
    void VScroll_Change();
    void VScroll_Scroll();

    // ---- Controls ----
    PictureBox *picture = nullptr;
    QScrollBar *HScroll = nullptr;
    QScrollBar *VScroll = nullptr; // nullptr in the spectrum of shapes
    PanelBar *StatusBar = nullptr;
    // A status panel's text by its key ("Form", "PrPi", "NobForm").
    QString panelText(const QString &key) const;

    int backgroundMode() const { return traits_.backgroundMode; }
    // How many drawings have run to their end (tests).
    int drawingsCompleted() const { return drawings_; }

protected:
    FormaRotorFrame(const forma::FrameTraits &traits, QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    forma::FrameTraits traits_;
    int drawings_ = 0;
};
