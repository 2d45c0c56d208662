// The vibration evaluation tool: the user picks a structure type and a frequency, and the tool shows
// the range of each of the five vibration classes. Modeless, owned by the main window, one instance.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QWidget>

#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmServiceEvaluation : public QWidget, public ToolWindow<frmServiceEvaluation> {
    Q_OBJECT

public:
    // Loads the tool (Form_Load) as a window of its own above `owner`.
    explicit frmServiceEvaluation(QWidget *owner = nullptr);

    // The loaded tool, or nullptr.
    // Shows the tool modeless above `owner`, or brings the open one to the front.
    static frmServiceEvaluation *showTool(QWidget *owner);

    // ---- Public methods ----
    void AccountEvaluation();

    // ---- Event handlers ----
    void Form_Load();
    void optType_Click(int index);
    void txtFreg_GotFocus();
    void txtFreg_KeyPress(int &keyAscii);
    void txtFreg_KeyUp();
    void cmdClose_Click();

    // ---- Controls ----
    std::vector<QRadioButton *> optType;  // 0..2
    QFrame *Frame2 = nullptr;
    QLineEdit *txtFreg = nullptr;
    QLabel *Label5 = nullptr;
    QFrame *Frame3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::vector<QLabel *> lblEvaluation;  // 1..5; element 0 unused
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    std::vector<QLabel *> Label4;         // 0..1
    QPushButton *cmdClose = nullptr;

    // ---- Tool state ----
    QString FrequencyText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int checkedType() const;
};
