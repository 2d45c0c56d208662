// The tips window "Совет дня": one of thirteen built-in tips on using the program, stepped forward
// and back, and the switch that decides whether the window opens at start. Modeless, one instance;
// the main window opens it at start (when Advice is set) and from its help menu.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the window shows, from plain values.
namespace advice {

inline constexpr int kTipCount = 13;

// Tip n (1..13), lines joined by CR LF; empty for any other number.
QString tip(int n);

struct Shown {
    int number;      // the tip on screen, 1..13
    QString heading; // " Совет №5"
    QString text;    // the tip
    int32_t next;    // AdviceN afterwards
};
// The tip shown for the stored AdviceN: values outside 1..13 wrap to the other end.
Shown shown(int32_t adviceN);

} // namespace advice

class frmAdvice : public QWidget, public ToolWindow<frmAdvice> {
    Q_OBJECT
public:
    // Opens the window (modeless, owned by `owner`), or brings the open one to the front.
    static frmAdvice *Show(QWidget *owner);

    void Form_Load();
    void OutAdvice();
    void cmdUp_Click();
    void cmdDown_Click();
    void chkAdvice_Click();
    void cmdClose_Click();

    QLabel *Image1 = nullptr;
    QLineEdit *txtAdviceN = nullptr;
    QPlainTextEdit *txtAdvice = nullptr;
    QCheckBox *chkAdvice = nullptr;
    QPushButton *cmdDown = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdClose = nullptr;

    // The tip on screen as the program holds it (lines joined by CR LF).
    QString adviceText() const { return text_; }

    // Whether the window still keeps itself centred over its owner as the owner moves or changes size
    // (the main window at start is shown maximised and reaches its size only after the window
    // manager has answered, after the tips were placed). It stops a while after the window is shown,
    // and as soon as the window is moved other than by that following, or clicked.
    bool followsOwner() const { return following_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmAdvice(QWidget *owner);
    void stopFollowing();
    QString text_;
    QWidget *owner_ = nullptr;
    bool following_ = false;
    bool placing_ = false;
    QPoint placedAt_;
};
