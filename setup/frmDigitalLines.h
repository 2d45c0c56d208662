// The digital lines dialog "Цифровые линии": reads the module's 16 TTL inputs, writes its 16 TTL
// outputs and switches the output drivers, each through one library call. Modeless, one instance;
// nothing is read or written at opening.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QPushButton;

class frmDigitalLines : public QWidget, public ToolWindow<frmDigitalLines> {
    Q_OBJECT

public:
    static frmDigitalLines *Show(QWidget *owner);

    void cmdRead_Click();
    void cmdRecord_Click();
    void chkDigitalLinesEnable_Click();
    void cmdClose_Click();

    std::vector<QCheckBox *> chkCnannelIn;  // 0..15
    std::vector<QCheckBox *> chkCnannelOut; // 0..15
    QCheckBox *chkDigitalLinesEnable = nullptr;
    QPushButton *cmdRead = nullptr;
    QPushButton *cmdRecord = nullptr;
    QPushButton *cmdClose = nullptr;
    // The status of the last library call, 0 for success.
    int32_t status() const { return status_; }

private:
    explicit frmDigitalLines(QWidget *owner);
    int32_t status_ = 0;
};
