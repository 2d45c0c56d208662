// The date editor "Дата и время": a month calendar and three bars for hours, minutes and seconds.
// It always edits the shared FileDateTime. From the main status bar it opens modeless (one
// instance, owned by the main window); a caller that edits another time (the marker table) opens a
// modal one of its own and hands the time over through FileDateTime.
#pragma once

#include "views/toolWindow.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QScrollBar;

namespace editdatetime {

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
};
// The calendar day and the time of day of a date (days since 30.12.1899), to the second.
QDate dayOf(double date);
TimeOfDay timeOf(double date);
// The date of a day at a time of day, composed from the numbers.
double compose(const QDate &day, int hour, int minute, int second);

} // namespace editdatetime

class frmEditDateTime : public QDialog, public ToolWindow<frmEditDateTime> {
    Q_OBJECT
public:
    // `refreshStatusBar` is frmMain.RefreshStatusBar, run by OK.
    explicit frmEditDateTime(QWidget *owner, std::function<void()> refreshStatusBar);
    ~frmEditDateTime() override;

    // The modeless editor of the status bar: loaded when not open, else raised.
    static frmEditDateTime *Show(QWidget *owner, std::function<void()> refreshStatusBar);
    // A modal editor of its own, owned by `owner`; returns when it is closed.
    static void ShowModal(QWidget *owner, std::function<void()> refreshStatusBar);

    void Form_Load();
    void fsbHour_Change();
    void fsbMinutes_Change();
    void fsbSeconds_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    QCalendarWidget *MonthView1 = nullptr;
    QScrollBar *fsbHour = nullptr;
    QScrollBar *fsbMinutes = nullptr;
    QScrollBar *fsbSeconds = nullptr;
    QLabel *lblHour = nullptr;
    QLabel *lblMinutes = nullptr;
    QLabel *lblSeconds = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void done(int result) override;

private:
    std::function<void()> refreshStatusBar_;
};
