// The channel table window "Настройка каналов": per channel whether it is acquired, its type, place,
// direction, conversion factor, zero, input range, sensor and curve colour; the differential inputs,
// the colour kits, the synchronisation of the acquisition start (third tab) and the printout of the
// table. Modeless, owned by the main window, one instance. Edits stay in the controls until Apply
// or OK writes them into the channel table, saves the settings and refreshes the program; curve
// colours reach the channel table at once. While a measurement runs, what it owns is locked. What
// the window decides is in setup/channelTable.h.
#pragma once

#include "setup/channelTable.h"
#include "views/toolWindow.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class frmSetupChannels : public QWidget, public ToolWindow<frmSetupChannels> {
    Q_OBJECT

public:
    // Loads and shows the window modeless above `owner`, or brings the open one to the front and
    // runs its activation.
    static frmSetupChannels *Show(QWidget *owner);

    // ---- Public methods ----
    void EnableElements(int index);
    void SaveSetColor(int32_t color);
    void SetInfoButtonClearance();
    void ConfigSynchro();
    // Locks what a running measurement owns (the on/off boxes, input ranges, calibration buttons,
    // differential inputs, synchronisation fields and Reset), or frees it, by whether a measurement
    // runs now. The window follows every start and stop with it.
    void LockWhileMeasuring();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Activate();
    void chkChannel_Click(int index);
    void cmbChannel_Click(int index);
    void pctColor_MouseUp(int index);
    void ImageCombo1_Click();
    void SSTab1_Click(int previousTab);
    void chkChannelDifferential_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdReset_Click();
    void cmdPrint_Click();
    void cmdClearance_Click();
    void cmdSetKu_Click(int index);
    void cmdSetup_Click();
    void cmbInputMode_Click();
    void cmbSynchroAdType_Click();

    // ---- Controls: per-row vectors hold rows 1..32, element 0 unused ----
    std::vector<QCheckBox *> chkChannel;
    std::vector<QComboBox *> cmbChannel;
    std::vector<QComboBox *> cmbPlace;
    std::vector<QComboBox *> cmbDirect;
    std::vector<QLineEdit *> txtKu;
    std::vector<QLineEdit *> txtZero;
    std::vector<QPushButton *> cmdSetKu;
    std::vector<QComboBox *> cmbVolume;
    std::vector<QLineEdit *> txtSensorName;
    std::vector<QLabel *> pctColor;
    QTabWidget *SSTab1 = nullptr;
    QCheckBox *chkChannelDifferential = nullptr;
    QPushButton *cmdClearance = nullptr;
    QPushButton *cmdSetup = nullptr;
    QComboBox *ImageCombo1 = nullptr;
    QFrame *Line1 = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdPrint = nullptr;
    QComboBox *cmbInputMode = nullptr;
    QComboBox *cmbSynchroAdType = nullptr;
    QComboBox *cmbSynchroAdMode = nullptr;
    QComboBox *cmbSynchroAdChannel = nullptr;
    QLineEdit *txtSynchroAdPorog = nullptr;
    QPlainTextEdit *txtInfo = nullptr;

    // ---- Window state ----
    bool RejectAllOff = false;
    bool RejectKuZero = false;
    bool RejectOtmetchick = false;
    bool RecordLock = false;

    // The rows 1..n as the controls stand (element k is channel k + 1).
    std::vector<channeltable::RowEdit> rowEdits(int n) const;
    // The texts of the synchronisation controls, as the printout takes them.
    channeltable::SyncTexts syncTexts() const;
    // The colour a row's box shows, or none (button face).
    std::optional<int32_t> boxColour(int index) const;
    // The height of the tab control in pixels.
    int tabHeight() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmSetupChannels(QWidget *owner);
    // RecordLock, and the controls it locks, from whether a measurement runs.
    void lockControls();
    void buildRows(QWidget *page, int first, int last, const QString &factorHeading);
    void buildSynchroTab(QWidget *page);
    int rowsInUse() const;
    // The gap of a calibration, asked until one is accepted; nothing when cancelled.
    std::optional<int32_t> askGap(const QString &prompt);
    // One calibration reading into position 1 or 2 of CalibrationReadings; false (reported) on a failure.
    bool readPosition(long position);

    std::vector<std::optional<int32_t>> box_colour_;
    int previous_tab_ = 0;
    bool show_activation_ = false;
};
