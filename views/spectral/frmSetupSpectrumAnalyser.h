// The spectrum-analyser settings dialog "Спектральный анализ": the FFT block sizes for analysis
// (BlockSizeFFTa) and for the live display (BlockSizeFFTr), and a data window that Apply applies at
// once, in place, to the samples in memory (every Apply again). The alpha parameter and the overlap
// are only edited and stored, to fill the dialog when it opens next.
//
// Modeless, one instance, owned by the main window; opened from the setup menu and from the
// spectrum view's block-size panel through the window row "frmSetupSpectrumAnalyser".
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// What the dialog shows, from plain values.
namespace spectrumAnalyser {

// "Нет", then 512 .. 1048576.
QStringList blockSizeItems();
// The item for a block size: "Нет" (0) for 0 and anything below 512, else the largest size not
// above it.
int blockSizeIndex(int32_t blockSize);
// The block size of an item; 0 for "Нет".
int32_t blockSizeOf(int index);

// The ten data windows; the index is the window code of the library's window routine.
QStringList windowItems();
// The window a stored index text selects: "Нет" (0) for anything but 0..9.
int windowIndex(const QString &stored);

inline constexpr int kAlphaMax = 9;
inline constexpr int kOverlapMax = 99;
// The alpha field's text for a scroll position: "9,0000".
QString alphaText(int position);
// The scroll positions a typed number goes to, limited to the scroll bars' ranges first; a half
// goes to the even neighbour.
int alphaPosition(double value);
int overlapPosition(double value);
// The number a field holds (decimal comma or point), or nothing.
std::optional<double> fieldNumber(const QString &text);

} // namespace spectrumAnalyser

class frmSetupSpectrumAnalyser : public QWidget, public ToolWindow<frmSetupSpectrumAnalyser> {
    Q_OBJECT
public:
    static frmSetupSpectrumAnalyser *Show(QWidget *owner);

    // ---- Event handlers ----
    void Form_Load();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void vscAlphaParametr_Change();
    void txtAlphaParametr_LostFocus();
    void txtOverlapping_Change();
    void vscOverlapping_Change();

    // ---- Controls ----
    QComboBox *cmbBlockSizeFFTa = nullptr;
    QComboBox *cmbBlockSizeFFTr = nullptr;
    QComboBox *cmbSmoothingWindow = nullptr;
    QLineEdit *txtAlphaParametr = nullptr;
    QScrollBar *vscAlphaParametr = nullptr;
    QLineEdit *txtOverlapping = nullptr;
    QScrollBar *vscOverlapping = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmSetupSpectrumAnalyser(QWidget *owner);
};
