// The line settings dialog "Свойства линий": the curve colour of one channel (LineChannel), picked
// from 125 palette cells, and the widths of its curve in the oscillogram and in the spectrum views,
// with a preview of each. Modal; OK writes the channel table in memory, Cancel changes nothing.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class PictureBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace setupline {

constexpr int kCells = 125;
// The colour of palette cell i (0 to 124): red 64a, green 64b, blue 64c for i = 25a + 5b + c, a
// component of 256 taken as 255.
int32_t cellColour(int index);
// Column and row of cell i in the 25 x 5 arrangement.
int cellColumn(int index);
int cellRow(int index);
// The cell that has the colour, if any.
std::optional<int> cellOf(int32_t colour);
// "16711680 - HFF0000".
QString colourCode(int32_t colour);

} // namespace setupline

class frmSetupLine : public QDialog {
    Q_OBJECT

public:
    // Loads the dialog for LineChannel (Form_Load).
    explicit frmSetupLine(QWidget *owner = nullptr);
    // Shows the dialog modal above `owner`; true when it was closed with OK.
    static bool ShowModal(QWidget *owner);

    // ---- Public methods ----
    void BuildLine();
    void SelectColor(int index);

    // ---- Event handlers ----
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void lblColor_Click(int index);
    void lblColor_DblClick(int index);
    void scrLineSignal_Change();
    void scrLineSpectr_Change();

    // ---- Controls ----
    std::vector<QLabel *> lblColor; // 0..124
    QSpinBox *scrLineSignal = nullptr;
    QSpinBox *scrLineSpectr = nullptr;
    QLabel *lblLineSignal = nullptr;
    QLabel *lblLineSpectr = nullptr;
    PictureBox *pctLineSignal = nullptr;
    PictureBox *pctLineSpectr = nullptr;
    QLineEdit *txtCodeColor = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The cell that carries the border, or -1; the selected colour.
    int markedCell() const { return marked_; }
    int32_t selectedColour() const { return selected_; }
    // The drawing widths of the two previews.
    int signalWidth() const { return signal_width_; }
    int spectrWidth() const { return spectr_width_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mark(int index);
    void drawPreview(PictureBox *picture, int width);

    int channel_ = 1;
    int marked_ = -1;
    int32_t selected_ = 0;
    int signal_width_ = 1;
    int spectr_width_ = 1;
};
