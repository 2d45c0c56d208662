// The spoke settings of the polar rotor-shape plot: how many spokes, on which pole's axis the first
// lies, the numbering direction and whether they are drawn. Each choice takes effect in the shared
// settings at once; Apply saves them and redraws the plot. Modeless, owned by the main window, one
// instance.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class frmSetupFormaRotorSpicaView : public QWidget, public ToolWindow<frmSetupFormaRotorSpicaView> {
    Q_OBJECT

public:
    explicit frmSetupFormaRotorSpicaView(QWidget *owner = nullptr);

    // The loaded dialog, or nullptr.
    // Shows the dialog modeless above `owner`, or brings the open one to the front.
    static frmSetupFormaRotorSpicaView *showDialog(QWidget *owner);

    // ---- Event handlers ----
    void Form_Load();
    void cmbSpicaN_Click();
    void cmbSpicaPolus_Click();
    void cmbSpicaDirection_Click();
    void chkVisible_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // ---- Controls ----
    QComboBox *cmbSpicaN = nullptr;
    QComboBox *cmbSpicaPolus = nullptr;
    QComboBox *cmbSpicaDirection = nullptr;
    QCheckBox *chkVisible = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
