// The program parameters dialog "Параметры": the program-wide switches of section Parameters, the
// gap limits, the sampling frequency of the data in memory, the rotor's pole count and the eleven
// line colours of section Color, on four tabs; "Типы" opens the colours per channel type; "Сброс"
// deletes every setting. Apply never refuses: a value that fails its test is left as it was.
// While a measurement runs, the sampling frequency and the pole count belong to it: their fields
// are locked, and at each start and stop they show the values then in use.
//
// Modeless, one instance, owned by the main window.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MeasurementState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace setupParameters {

// A field's whole number: the text as a number rounded to a whole number (a half to the even
// neighbour); nothing for other text and for numbers outside 32 bits.
std::optional<int32_t> wholeOf(const QString &text);
// The sampling frequency a field gives: 122..100000 Hz, else nothing.
std::optional<int32_t> freqDescOf(const QString &text);
// The pole count a field gives: at least 3 and not the current count, else nothing.
std::optional<int32_t> polusOf(const QString &text, int32_t current);
// FreqSety x 120 / poles, the product in 64 bits.
double freqRotorN(int32_t freqSety, int32_t polus);

// The eleven colours in the dialog's order: caption, key of section Color, the state's member.
struct ColorRow {
    const char *caption;
    const char *key;
    int32_t MeasurementState::*value;
};
const std::array<ColorRow, 11> &colorRows();

// The two boxes of the reset.
QString resetQuestion();
QString resetDone();

} // namespace setupParameters

class frmSetupParameters : public QWidget, public ToolWindow<frmSetupParameters> {
    Q_OBJECT
public:
    struct Host {
        std::function<void()> RefreshToolbarChannels;
        // frmSetupColorType, modal over this dialog; colorTypeAvailable says whether it exists.
        std::function<bool()> colorTypeAvailable;
        std::function<void(QWidget *owner)> showColorType;
        // Unloads the main window, which ends the program.
        std::function<void()> unloadMain;
    };

    static frmSetupParameters *Show(QWidget *owner, Host host = {});

    // ---- Public methods ----
    void SelectColor(int index);
    void UnderLineLabelColor(int index);
    // Locks or frees the sampling frequency and pole count fields by whether a measurement runs.
    void LockWhileMeasuring();

    // ---- Event handlers ----
    void Form_Load();
    void SSTab1_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdReset_Click();
    void cmdSelectColorType_Click();

    // ---- Controls ----
    QTabWidget *SSTab1 = nullptr;
    QCheckBox *chkVisibleChannels = nullptr;
    QCheckBox *chkColorType = nullptr;
    QCheckBox *chkFileLastLoad = nullptr;
    QCheckBox *chkAutoY0 = nullptr;
    QCheckBox *chkViewRealTime = nullptr;
    QCheckBox *chkStatusFilterBienie = nullptr;
    QCheckBox *chkStatusFilterConst = nullptr;
    QCheckBox *chkAccountOffset = nullptr;
    QCheckBox *chkSignalParameterMax = nullptr;
    QCheckBox *chkClearData = nullptr;
    QCheckBox *chkReminderFileSave = nullptr;
    QCheckBox *chkReminderClearenceMin = nullptr;
    QLineEdit *txtClearenceMin = nullptr;
    QCheckBox *chkReminderClearenceMax = nullptr;
    QLineEdit *txtClearenceMax = nullptr;
    QCheckBox *chkReminderOverload = nullptr;
    QCheckBox *chkReminderConvertFile = nullptr;
    QLineEdit *txtFreqDesc = nullptr;
    QLineEdit *txtPolus = nullptr;
    std::vector<QLabel *> Label1;   // 0..10
    std::vector<QLabel *> pctColor; // 0..10
    QPushButton *cmdSelectColorType = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The colour a swatch holds (0x00BBGGRR).
    int32_t swatch(int index) const { return swatch_[static_cast<std::size_t>(index)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmSetupParameters(QWidget *owner, Host host);
    void setSwatch(int index, int32_t colour);

    Host host_;
    std::array<int32_t, 11> swatch_{};
};
