// The about box "О программе": the program's version, how many times it has been started (the
// emblem's tool tip), the maker's mail and web addresses as links, and a request for reports.
// Modeless, one instance; opened from the help menu and by the notification-area icon.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

// What the window shows, from plain values.
namespace about {

// "Varnetrix™   Версия 1.12   сборка 379" for 1.12.379.
QString versionLine(int major, int minor, int revision);
// lblInfoProgram: the version line of this program, then what the program is for.
QString programInfo();
// The launch counter as stored by the start-up ("0" when none is stored).
QString launchCount();

// The maker's addresses. These two are the only addresses the box ever opens.
QString mailAddress();
QString webAddress();
QUrl mailUrl(); // "mailto:" and the mail address
QUrl webUrl();

// lblEmail's caption: "E-mail: " and the mail address.
QString emailCaption();
// Label1.
QString requestText();

} // namespace about

class frmAbout : public QWidget, public ToolWindow<frmAbout> {
    Q_OBJECT
public:
    // Opens the window (modeless, owned by `owner`), or brings the open one to the front.
    static frmAbout *Show(QWidget *owner);

    void Form_Load();
    void lblEmail_Click();
    void lblWeb_Click();
    void cmdClose_Click();

    QLabel *Image1 = nullptr;
    QLabel *lblInfoProgram = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *lblWeb = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmAbout(QWidget *owner);
};
