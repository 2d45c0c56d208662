// The recording setup dialog "Настройка измерений": how the next measurement is acquired. Tab
// " Циклический сбор" sets the cyclic record into memory (poles, mains frequency, revolutions and
// samples per cycle, refresh period, with the derived speed and rates); tab " Непрерывный сбор" the
// continuous record to a file (converter rate, folder, file name, with the disk information). The tab
// shown is the mode.
//
// The dialog shows the set-up of the next measurement (acquisition::applied) and edits a copy of it:
// nothing the user types, chooses or moves reaches the measurement state, the settings or a
// measurement until Apply accepts it, which makes it the applied set-up, puts it in force over an
// empty record and stores it. Cancel (or closing the window) leaves the set-up as it was applied.
// A measurement started while the dialog is open runs with the applied set-up; the edits not
// applied stay in the fields, locked while it runs. When a set-up is applied elsewhere (an opened
// file brought its own, a configuration was opened), the fields show that one.
//
// Apply clears the samples: where they are not saved (and the user wants to be asked), it asks
// first; No applies nothing and leaves the dialog open with the user's edits shown.
//
// Modeless, one instance, owned by the main window, which opens it through its command row.
#pragma once

#include "core/blanks.h"
#include "core/modValue.h"
#include "platform/disk/diskSpace.h"
#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeView;

// What the dialog shows and checks, from plain values.
namespace setupRec {

// The whole number a field holds: its text as a number (decimal comma or point) rounded to a whole
// number, a half to the even neighbour; nothing for other text and for values outside 1..2^31-1.
std::optional<int32_t> fieldWhole(const QString &text);

// The derived values of the cyclic tab.
struct Derived {
    double freqRotorN = 0;   // FreqSety x 120 / Polus, rpm
    int32_t freqDescR = 0;   // per-channel rate, at least 1 (2^31-1 for anything beyond 32 bits)
    int64_t total = 0;       // ChannelOnCount x the per-channel rate before it was cut to 32 bits
};
Derived derive(int32_t polus, int32_t freqSety, int32_t numberRotorRecord, int32_t signalDataN, int32_t channelsOn);

// The label texts of the cyclic tab.
struct Texts {
    QString fr, oneRotor, fg, stepDesc, timeRec, freqDesc, freqDescADC;
};
Texts texts(const Derived &d, int32_t numberRotorRecord, int32_t signalDataN);

// The converter rate over all channels: refused outside 122..100000 Hz.
enum class Rate { Below, Accepted, Above };
Rate rateVerdict(int64_t total);
// The refusal of Apply for a rate outside the range; empty for an accepted one.
QString rateMessage(Rate rate);

// The converter-frequency slider: positions 1..31 (1 the highest rate).
inline constexpr int kSliderPositions = 31;
int32_t sliderFreq(int position);
// The position whose rate is `freqADC`; 1 for a rate the slider does not offer.
int sliderPosition(int32_t freqADC);
// "100 000 Гц".
QString freqText(double hz);
// The per-channel rate of the continuous record; empty without a channel on.
QString channelFreqText(int32_t freqADC, int32_t channelsOn);

// The record name (already without its leading and trailing blanks).
enum class Name { Ok, Empty, TooLong, Unsafe };
Name nameVerdict(const QString &name);
QString nameMessage(Name verdict);
// The text without leading and trailing blanks.
using blanks::trimBlanks;

// The message when a continuous record has no channel to record.
QString noChannelMessage();
// The four-line warning for more than 32768 samples per cycle.
QString highSamplesWarning();

// The seven lines of the disk information (CR LF after each) for the free-space counts of the
// folder (all 0 when the query failed), the converter rate and the channels that are on.
QString informationText(const disk::FreeSpace &counts, int32_t freqADC, int32_t channelsOn);

// The lists: samples per cycle 2^9..2^20, revolutions 2^1..2^19, poles, mains, refresh periods.
std::vector<int32_t> samplesItems();
std::vector<int32_t> revolutionItems();
QStringList polesItems();
QStringList mainsItems();
QStringList refreshItems();
std::vector<float> refreshValues();
// The item a list shows for a value it may lack: the largest item not above it, the first item
// for a value below all.
int itemNotAbove(const std::vector<double> &items, double value);

// The item of the samples list the cyclic tab shows: that of the cyclic count the user had (`had`,
// 0 when none is known), else the largest count whose converter rate over the channels on lies
// within 122..100000 Hz with the fields given (the largest below the range when every count gives
// too low a rate, the smallest when every one gives too high a rate; 32768 when a field is 0).
int cyclicSamplesItem(int32_t had, int32_t polus, int32_t freqSety, int32_t numberRotorRecord, int32_t channelsOn);

// The unsaved-data question asked before Apply clears the samples.
QString unsavedQuestion();

} // namespace setupRec

class frmSetupRec : public QWidget, public ToolWindow<frmSetupRec> {
    Q_OBJECT
public:
    // What the dialog needs of the main window.
    struct Host {
        std::function<void()> RefreshToolbarMainMenu;
        std::function<void()> RefreshStatusBar;
        // The channel toolbar, when Apply put another channel table in force (the user's set-up
        // held apart while a WAVE file was shown).
        std::function<void()> RefreshToolbarChannels;
    };

    // Opens the dialog (modeless, owned by `owner`) or brings the open one to the front.
    static frmSetupRec *Show(QWidget *owner, Host host = {});

    // ---- Public methods ----
    void AccountData();
    void OutInfoRecord();
    // Locks or frees the inputs, Apply and OK by whether a measurement runs; the dialog follows
    // every start and stop with it while it is open.
    void LockWhileMeasuring();

    // ---- Event handlers ----
    void Form_Load();
    void cmbData_Change(int index);
    void cmbSignalDataN_Click();
    void cmbTimeRefresh_Click();
    void SSTab1_Click();
    void sldFreq_Change();
    void Drive1_Change();
    void Dir1_Change(const QString &path);
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // ---- Controls ----
    QTabWidget *SSTab1 = nullptr;
    std::vector<QComboBox *> cmbData; // 0 poles, 1 mains, 2 revolutions
    QLabel *lblFR = nullptr;
    QLabel *lblOneRotor = nullptr;
    QLabel *lblFG = nullptr;
    QLabel *lblStepDesc = nullptr;
    QComboBox *cmbSignalDataN = nullptr;
    QLabel *lblTimeRec = nullptr;
    QLabel *lblFreqDesc = nullptr;
    QLabel *lblFreqDescADC = nullptr;
    QComboBox *cmbTimeRefresh = nullptr;
    QLabel *lblBuffer = nullptr;
    QSlider *sldFreq = nullptr;
    QLabel *lblFreqADC = nullptr;
    QLabel *lblFreqChannel = nullptr;
    QComboBox *Drive1 = nullptr;
    QTreeView *Dir1 = nullptr;
    QLineEdit *txtSolidFileName = nullptr;
    QPlainTextEdit *txtInformation = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The folder list's path.
    QString dirPath() const { return dir_path_; }
    bool accepted() const { return accepted_; }
    // The tab shown is that of the continuous record.
    bool solidTabShown() const;
    // The rate label shows an out-of-range rate (red).
    bool rateOutOfRange() const { return rate_red_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmSetupRec(QWidget *owner, Host host);
    bool locked() const;
    // What the tab shown holds, taken into the edited set-up before Apply checks it: the mode and the
    // refresh period, the fields and the values derived from them, the slider's rate.
    void takeShownTab();
    // The refresh block of a cycle at the edited rate.
    void showRefreshBlock();
    void refuse(const QString &message, QWidget *focus);
    void setRateRed(bool red);
    void refreshOK();
    void setDirPath(const QString &path);
    void fillDrives();
    void selectDriveOf(const QString &path);
    void buildCyclicTab(QWidget *tab);
    void buildSolidTab(QWidget *tab);

    Host host_;
    // The set-up the fields were loaded with (the applied one then), and the one they show now.
    AcquisitionSetup loaded_;
    AcquisitionSetup shown_;
    bool applying_ = false; // this dialog's own Apply is making its set-up the applied one
    bool ready_ = false;
    bool accepted_ = true;
    bool rate_red_ = false;
    bool rate_ok_ = true;
    bool setting_dir_ = false; // the folder list is being set from code
    QString dir_path_;
    QFileSystemModel *dirModel_ = nullptr;
};
