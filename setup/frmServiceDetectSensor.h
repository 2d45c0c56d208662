// The sensor characteristic tool "Тарировка датчиков биения": eleven readings of one input at gaps
// 0 to 5000 µm, the sensitivity of every 500 µm segment, a recommended sensitivity with its linear
// range, and the table as a text report on the clipboard. Modeless, one instance. Each reading
// blocks the window while the library reads 1024 frames.
#pragma once

#include "setup/sensorCharacteristic.h"
#include "views/toolWindow.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

class frmServiceDetectSensor : public QWidget, public ToolWindow<frmServiceDetectSensor> {
    Q_OBJECT

public:
    static frmServiceDetectSensor *Show(QWidget *owner);
    ~frmServiceDetectSensor() override;

    void Reset();
    void CopyData();
    void Form_Load();
    void Form_Unload();
    void cmdOK_Click();
    void cmdReset_Click();
    void cmdCopy_Click();
    void cmdClose_Click();
    void txtRazbros_Change();

    QComboBox *cmbChannel = nullptr;
    QLineEdit *txtSensor = nullptr;
    QLineEdit *txtRemark = nullptr;
    QLineEdit *txtRazbros = nullptr;
    QTableWidget *MSFlexGrid = nullptr;
    QPlainTextEdit *txtInfo = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *panelInfo = nullptr; // the status bar's panel "Info"
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdCopy = nullptr;
    QPushButton *cmdClose = nullptr;

    int32_t GapStep = 0;
    std::array<int16_t, sensorchar::kSteps> LevelCode{};
    std::array<float, 10> KuStep{};
    float KuRecommended = 0;
    int32_t RangeRecommended = 0;
    std::array<int32_t, 10> KuSpread{};

    // The text of a table cell.
    QString cell(int row, int column) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmServiceDetectSensor(QWidget *owner);
    void setCell(int row, int column, const QString &text);
    bool unloaded_ = false;
};
