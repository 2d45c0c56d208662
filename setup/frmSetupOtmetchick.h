// The tachometer mark settings "Отметчик": automatic threshold and polarity (dead time and noise
// margin) or a fixed threshold and polarity. Apply stores the settings of the chosen mode; in the
// automatic mode it runs the mark search once and shows the threshold and polarity chosen, unsaved.
// Modeless, one instance.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmSetupOtmetchick : public QWidget, public ToolWindow<frmSetupOtmetchick> {
    Q_OBJECT

public:
    static frmSetupOtmetchick *Show(QWidget *owner);

    void Form_Load();
    void Form_Activate();
    void chkOtmetchickAuto_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdClose_Click();

    QCheckBox *chkOtmetchickAuto = nullptr;
    QLabel *lblOtmetchick = nullptr;
    QLineEdit *txtOtmetchickLevel = nullptr;
    std::vector<QRadioButton *> optOtmetchick; // 0 rising, 1 falling
    QLabel *lblOtmetchickNoise = nullptr;
    QLineEdit *txtOtmetchickNoise = nullptr;
    QLabel *lblOtmetchickDrebezg = nullptr;
    QLineEdit *txtOtmetchickDrebezg = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmSetupOtmetchick(QWidget *owner);
    void showLevelAndPolarity();
};
