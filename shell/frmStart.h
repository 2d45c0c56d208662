// The splash window: the program's first window. It shows one of its pictures with the product
// name, the version and the picture's caption, runs its progress bar, and hands over to
// StartUpMain; a click on it (not on the caption) hands over at once.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;

namespace startup {
class SingleInstance;
}

class frmStart : public QWidget {
    Q_OBJECT
public:
    explicit frmStart(QWidget *parent = nullptr);
    ~frmStart() override;

    // The single-instance check, before the splash is made: false when another instance runs
    // (it has been asked to raise its main window) and this process must end.
    static bool Form_Initialize(startup::SingleInstance &instance);

    void Form_Load();
    void ShadowLabels();
    // Drop shadows belong to the window manager here; nothing to add to the window.
    void SetDropShadow(WId window);
    void Timer1_Timer();
    void SpeedLoad();

    void Form_Click();
    void lblNameProduct_Click(int index);
    void lblVer_Click(int index);
    void lblRemark_Click(int index);
    void lblPropertyMain_Click(int index);
    void lblProperty_Click(int index);
    void ProgressBar1_Click();
    void Form_Unload();

    // The splash while it is open (the main window's load closes it if it is still there).
    static frmStart *instance();

    // Label groups: item 0 carries the text, items 1..4 its shadow.
    std::vector<QLabel *> lblVer, lblNameProduct, lblRemark, lblPropertyMain, lblProperty, lblHPE;
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    int pictureNumber() const { return picture_number_; }
    const QImage &picture() const { return picture_; }
    // The bar is full and the window waits before handing over; clicks do nothing.
    bool pausing() const { return pausing_; }
    bool handedOver() const { return handed_over_; }

    // The pause after the full bar, ms.
    static constexpr int kPauseMs = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QLabel *> makeGroup(int left, int top, int width, int height, const QFont &font,
                                    const QColor &colour, const QColor &shadow);

    QImage picture_;
    int picture_number_ = 0;
    bool pausing_ = false;
    bool handed_over_ = false;
    bool unloaded_ = false;
};

// The rounded shape of a window whose outer size is W x H twips, at tx and ty twips per pixel:
// the rounded rectangle from (100 \ tx, 100 \ ty) to (W \ tx, H \ ty) with 30 x 30 corners.
QRegion splashRegion(int outerWidthTwips, int outerHeightTwips, int tx = 15, int ty = 15);
