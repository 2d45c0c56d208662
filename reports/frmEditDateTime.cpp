/*
 * Lets the user change the date and time of the current record, kept in modValue.FileDateTime as a
 * number of days with the time of day as its fraction. The editdatetime functions convert between
 * that number and the calendar and clock values. Form_Load puts the stored time into the controls,
 * the scroll bars keep their labels up to date, and OK reads calendar and labels back into the
 * record. The same dialog serves as a single modeless editor through Show and as a separate modal
 * one through ShowModal.
 */
#include "reports/frmEditDateTime.h"

#include "core/modValue.h"
#include "core/oledate.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace editdatetime {

namespace {
// Day 0 of the OLE date; day 45000, for example, is 15.03.2023.
const QDate kEpoch(1899, 12, 30);
constexpr double kSecondsPerDay = 86400.0;

// Whole seconds of the day of a date; the date's day apart (dates before the epoch count their
// time of day forward from the day's start, as the date type keeps them).
void split(double date, int64_t &days, int64_t &seconds)
{
    // NaN, infinity and numbers far outside the calendar's use become day 0 at midnight. The check
    // has to come before the casts, which are undefined for values that do not fit an int64_t.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) {
        days = 0;
        seconds = 0;
        return;
    }
    // Truncation goes towards zero, so the sign belongs to the day alone: -1.25 splits into day -1
    // and 0.25, which is 29.12.1899 at 06:00. Rounding down would give day -2 and the wrong time.
    const double whole = std::trunc(date);
    // A time such as 12:34:56 is rarely exact as a fraction and may come out a hair below its
    // second; the small amount added before rounding down keeps it from losing one. The limit of
    // 86399 holds a fraction just under 1 at 23:59:59.
    const double fraction = std::fabs(date - whole);
    days = static_cast<int64_t>(whole);
    // Dropped below the second, never rounded up into the next day.
    seconds = std::min<int64_t>(static_cast<int64_t>(std::floor(fraction * kSecondsPerDay + 1e-6)), 86399);
}
} // namespace

QDate dayOf(double date)
{
    int64_t days = 0, seconds = 0;
    split(date, days, seconds);
    return kEpoch.addDays(days);
}

TimeOfDay timeOf(double date)
{
    int64_t days = 0, seconds = 0;
    split(date, days, seconds);
    // For 45296 seconds: 45296 / 3600 = 12 hours, 754 % 60 = 34 minutes and 45296 % 60 = 56
    // seconds.
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

double compose(const QDate &day, int hour, int minute, int second)
{
    const double days = static_cast<double>(kEpoch.daysTo(day));
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Mirrors split: before day 0 the time is subtracted, so day -1 at 06:00 becomes -1 - 0.25 =
    // -1.25 and reads back the same.
    return days >= 0 ? days + time : days - time;
}

} // namespace editdatetime

namespace {
}

frmEditDateTime::frmEditDateTime(QWidget *owner, std::function<void()> refreshStatusBar)
    : QDialog(owner), refreshStatusBar_(std::move(refreshStatusBar))
{
    setObjectName(QStringLiteral("frmEditDateTime"));
    setWindowTitle(QStringLiteral("Дата и время"));
    setAttribute(Qt::WA_DeleteOnClose);

    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setGridVisible(true);

    auto *frame = new QGroupBox(QStringLiteral("Время"), this);
    auto *grid = new QGridLayout(frame);
    auto bar = [this](const char *name, int max) {
        auto *b = new QScrollBar(Qt::Horizontal, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setRange(0, max);
        // A click beside the slider moves by a single unit, not by the default page of ten.
        b->setPageStep(1);
        b->setMinimumWidth(90);
        return b;
    };
    auto label = [this](const char *name, const char *tip) {
        auto *l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(QString::fromUtf8(tip));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(24);
        return l;
    };
    fsbHour = bar("fsbHour", 23);
    fsbMinutes = bar("fsbMinutes", 59);
    fsbSeconds = bar("fsbSeconds", 59);
    lblHour = label("lblHour", "Часы");
    lblMinutes = label("lblMinutes", "Минуты");
    lblSeconds = label("lblSeconds", "Секунды");
    grid->addWidget(lblHour, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral(":"), frame), 0, 1);
    grid->addWidget(lblMinutes, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral(":"), frame), 0, 3);
    grid->addWidget(lblSeconds, 0, 4);
    grid->addWidget(fsbHour, 1, 0);
    grid->addWidget(fsbMinutes, 1, 2);
    grid->addWidget(fsbSeconds, 1, 4);

    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MonthView1);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    connect(fsbHour, &QScrollBar::valueChanged, this, [this] { fsbHour_Change(); });
    connect(fsbMinutes, &QScrollBar::valueChanged, this, [this] { fsbMinutes_Change(); });
    connect(fsbSeconds, &QScrollBar::valueChanged, this, [this] { fsbSeconds_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Runs here and not from Show, so the modal editor is filled as well.
    Form_Load();
}

frmEditDateTime::~frmEditDateTime() = default;

frmEditDateTime *frmEditDateTime::Show(QWidget *owner, std::function<void()> refreshStatusBar)
{
    return showOne([owner, &refreshStatusBar] {
        auto *editor = new frmEditDateTime(owner, std::move(refreshStatusBar));
        editor->setModal(false);
        return editor;
    });
}

void frmEditDateTime::ShowModal(QWidget *owner, std::function<void()> refreshStatusBar)
{
    // An editor of its own: the modeless one may be open and holds the record's time.
    QPointer<frmEditDateTime> editor = new frmEditDateTime(owner, std::move(refreshStatusBar));
    // The dialog deletes itself on closing, so it is normally gone when exec returns. QPointer is
    // null by then, which keeps the delete below from running a second time on it.
    editor->exec();
    if (editor)
        delete editor;
}

void frmEditDateTime::done(int result)
{
    // The modeless editor is gone once it is closed, before its deferred deletion.
    releaseInstance();
    QDialog::done(result);
}

void frmEditDateTime::Form_Load()
{
    // A time that was never set (0) opens at the present moment, not on 30.12.1899.
    const double date = modValue.FileDateTime != 0 ? modValue.FileDateTime : oledate::now();
    const editdatetime::TimeOfDay t = editdatetime::timeOf(date);
    lblHour->setText(QString::number(t.hour));
    lblMinutes->setText(QString::number(t.minute));
    lblSeconds->setText(QString::number(t.second));
    fsbHour->setValue(t.hour);
    fsbMinutes->setValue(t.minute);
    fsbSeconds->setValue(t.second);
    MonthView1->setSelectedDate(editdatetime::dayOf(date));
}

void frmEditDateTime::fsbHour_Change()
{
    lblHour->setText(QString::number(fsbHour->value()));
}

void frmEditDateTime::fsbMinutes_Change()
{
    lblMinutes->setText(QString::number(fsbMinutes->value()));
}

void frmEditDateTime::fsbSeconds_Change()
{
    lblSeconds->setText(QString::number(fsbSeconds->value()));
}

void frmEditDateTime::cmdOK_Click()
{
    MeasurementState &s = modValue;
    // The time is taken from the labels, which must therefore hold bare numbers: with a unit added
    // to the text, toInt would give 0.
    s.FileDateTime = editdatetime::compose(MonthView1->selectedDate(), lblHour->text().toInt(),
                                           lblMinutes->text().toInt(), lblSeconds->text().toInt());
    // Called after the new time is stored, so a status bar that reads the record finds it; the
    // callback may be empty.
    if (refreshStatusBar_)
        refreshStatusBar_();
    s.DataSaved = false;
    accept();
    close();
}

void frmEditDateTime::cmdCancel_Click()
{
    // The controls are the only things changed so far, so leaving without OK keeps the record's
    // time and its saved state.
    reject();
    close();
}
