// The artificial tachometer mark "Искусственный отметчик": writes a train of one-sample pulses
// (a number of periods over the record, shifted by a phase) into one channel of the record in
// memory and makes that channel a tachometer channel. Modeless, one instance; its six fields live in
// section Otmetchick of the settings store and are written by OK.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace artificialmark {

// The samples (from 1) that carry a pulse: x = n / periods / 360 x shift + 1, then x + n / periods
// while x <= n, each taken to the nearest whole sample (halves to even). Nothing for periods < 1.
std::vector<int32_t> pulseSamples(int32_t n, int32_t periods, int32_t shift);
constexpr int16_t kPulse = 8190;

} // namespace artificialmark

class frmServiceOtmetchick : public QWidget, public ToolWindow<frmServiceOtmetchick> {
    Q_OBJECT

public:
    static frmServiceOtmetchick *Show(QWidget *owner);

    void ConfigElements();
    void Form_Load();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void optFront_Click(int index);
    void chkOnZero_Click();

    QLineEdit *txtPeriodN = nullptr;
    QSpinBox *udPeriodN = nullptr;
    QLabel *lblChannelA = nullptr;
    QLineEdit *txtChannelA = nullptr;
    QSpinBox *udChannelA = nullptr;
    QLineEdit *txtChannelO = nullptr;
    QSpinBox *udChannelO = nullptr;
    QLabel *lblShiftF = nullptr;
    QLineEdit *txtShiftF = nullptr;
    QSpinBox *udShiftF = nullptr;
    QGroupBox *fraFront = nullptr;
    std::vector<QRadioButton *> optFront; // 0 rising edge (True), 1 falling (False)
    QCheckBox *chkOnZero = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The fields.
    int32_t PeriodN = 16;
    int32_t ChannelA = 1;
    int32_t ChannelO = 32;
    int32_t ShiftF = 0;
    bool Front = true;
    int32_t OnZero = 1;

private:
    explicit frmServiceOtmetchick(QWidget *owner);
    // A text box and its up-down: a number inside the range sets the field; other text is ignored.
    void bind(QLineEdit *text, QSpinBox *updown, int32_t &field, int lo, int hi);
};
