// The type colours dialog "Цвета типа канала": the palette colour (1 to 64) of each of the ten
// channel types. A click on a type opens the palette beside the types; a click on a palette cell
// gives the type that colour at once (in memory) and closes the palette. Apply stores the colours,
// Reset brings back the defaults in memory; both run the recompute step without its notice and
// refresh the channel toolbar. Modal: the program parameters dialog opens it from "Типы".
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
struct MeasurementState;

namespace colortype {

// "56: Красный / Red": the palette number and its name; a number outside the palette has no name.
QString swatchToolTip(const MeasurementState &s, int32_t number);
// Whether a palette dot's number is written in white (on a dark colour) rather than black.
bool whiteNumber(int32_t colour);
// The 20 x 20 dot of palette colour `number` on light grey, with its number in the middle.
QImage paletteDot(const MeasurementState &s, int32_t number);
// The dialog's width in twips with the palette hidden and shown.
constexpr int kNarrowTwips = 3120;
constexpr int kWideTwips = 6585;

} // namespace colortype

class frmSetupColorType : public QDialog {
    Q_OBJECT

public:
    // Loads the dialog (Form_Load).
    explicit frmSetupColorType(QWidget *owner = nullptr);
    // Shows the dialog modal above `owner` and returns when it is closed.
    static void ShowModal(QWidget *owner);

    // ---- Public methods ----
    void SetColorPct();
    void OpenPallete(int index);
    void ActivateElements(bool enabled);

    // ---- Event handlers ----
    void Form_Load();
    void lblTypeChannel_Click(int index);
    void pctColorTypeChannel_Click(int index);
    void pctSelect_Click(int index);
    void cmdReset_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // ---- Controls ----
    std::vector<QLabel *> lblTypeChannel;      // 1..10; element 0 unused
    std::vector<QLabel *> pctColorTypeChannel; // 1..10; element 0 unused
    std::vector<QLabel *> pctSelect;           // 1..64; element 0 unused
    QFrame *Frame1 = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The type (label index 1..10) whose palette is open; whether the palette shows.
    int chosenType() const { return chosen_; }
    bool paletteOpen() const { return palette_open_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setWidthTwips(int twips);
    void showSwatch(int type);
    void recountWithoutNotice();

    int chosen_ = 1;
    bool palette_open_ = false;
};
