/*
 * Writes a synthetic marker signal into one channel of the record in modValue: zeros with a pulse
 * at evenly spaced samples. The edits and their up-downs feed the fields PeriodN, ChannelA,
 * ChannelO and ShiftF through bind, and cmdApply_Click works from these fields, not from the
 * texts. It checks both channels, overwrites the output channel, sets up its description and then
 * has the toolbars, the status bar and the calculations brought up to date. Apply changes only the
 * record; OK also saves the fields as settings, which Form_Load reads back.
 */
#include "setup/frmServiceOtmetchick.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace artificialmark {

std::vector<int32_t> pulseSamples(int32_t n, int32_t periods, int32_t shift)
{
    std::vector<int32_t> out;
    // Also keeps the division below from a zero divisor.
    if (n < 1 || periods < 1)
        return out;
    const double step = static_cast<double>(n) / periods;
    // Positions count from 1 and shift is in degrees of one period. With n = 1024 and periods = 16
    // the step is 64: shift 0 gives 1, 65, ... 961, and shift 90 starts 64 / 360 * 90 = 16 samples
    // later, at 17, 81, ... 977.
    for (double x = static_cast<double>(n) / periods / 360.0 * shift + 1.0; x <= n; x += step) {
        // Only k is rounded while x keeps its fraction, so rounding errors do not add up: a step
        // of 62.5 gives x = 1, 63.5, 126, 188.5 and samples 1, 64, 126, 188, halves going to the
        // even number. With more periods than samples a number can come out twice.
        const double k = std::nearbyint(x);
        if (k >= 1 && k <= n)
            out.push_back(static_cast<int32_t>(k));
    }
    return out;
}

} // namespace artificialmark

namespace {

const QString kTitle = QStringLiteral("Искусственный отметчик");
const QString kSection = QStringLiteral("Otmetchick");

int32_t storedWhole(const char *key, int32_t fallback, int lo, int hi)
{
    const QString text = settings::GetSetting(kSettingsApp, kSection, QString::fromLatin1(key));
    const auto v = settingsText::toWhole(text);
    // The fallback serves only for text that toWhole does not accept. A number out of range is
    // moved to the nearest limit instead: 5000 for PeriodN becomes 1024, not 16.
    return std::clamp<int32_t>(v.value_or(fallback), lo, hi);
}

} // namespace

frmServiceOtmetchick::frmServiceOtmetchick(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *grid = new QGridLayout;
    // text and updown refer to the member pointers and are filled here, so the rows must be built
    // before bind is called with them.
    auto row = [&](int r, QLabel *label, QLineEdit *&text, QSpinBox *&updown, int lo, int hi) {
        text = new QLineEdit(this);
        text->setFixedWidth(80);
        text->installEventFilter(numericKeyFilter());
        updown = new QSpinBox(this);
        updown->setRange(lo, hi);
        // Just wide enough for the arrows; the number is shown in the edit beside it.
        updown->setFixedWidth(22);
        updown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        grid->addWidget(label, r, 0);
        grid->addWidget(text, r, 1);
        grid->addWidget(updown, r, 2);
    };
    row(0, new QLabel(QStringLiteral("Количество периодов"), this), txtPeriodN, udPeriodN, 1, 1024);
    lblChannelA = new QLabel(QStringLiteral("Опорный канал"), this);
    row(1, lblChannelA, txtChannelA, udChannelA, 1, 32);
    row(2, new QLabel(QStringLiteral("Канал отметчика"), this), txtChannelO, udChannelO, 1, 32);
    lblShiftF = new QLabel(QStringLiteral("Фазовый сдвиг"), this);
    row(3, lblShiftF, txtShiftF, udShiftF, 0, 359);
    outer->addLayout(grid);

    auto *front = new QGroupBox(this);
    fraFront = front;
    auto *frontLayout = new QVBoxLayout(front);
    optFront = {new QRadioButton(QStringLiteral("Срабатывание отметчика по фронту"), front),
                new QRadioButton(QStringLiteral("Срабатывание отметчика по спаду"), front)};
    for (QRadioButton *o : optFront)
        frontLayout->addWidget(o);
    outer->addWidget(front);
    chkOnZero = new QCheckBox(QStringLiteral("Срабатывание отметчика при переходе через ноль"), this);
    outer->addWidget(chkOnZero);

    auto *buttons = new QHBoxLayout;
    cmdApply = new QPushButton(QStringLiteral("Применить"), this);
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // A plain QWidget, unlike QDialog, does not close on Escape by itself.
    cmdCancel->setShortcut(Qt::Key_Escape);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdApply, cmdOK, cmdCancel})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    bind(txtPeriodN, udPeriodN, PeriodN, 1, 1024);
    bind(txtChannelA, udChannelA, ChannelA, 1, 32);
    bind(txtChannelO, udChannelO, ChannelO, 1, 32);
    bind(txtShiftF, udShiftF, ShiftF, 0, 359);
    // clicked is not emitted by setChecked, so loading the stored choice does not run these
    // handlers; Form_Load calls ConfigElements itself.
    connect(optFront[0], &QRadioButton::clicked, this, [this] { optFront_Click(0); });
    connect(optFront[1], &QRadioButton::clicked, this, [this] { optFront_Click(1); });
    connect(chkOnZero, &QCheckBox::clicked, this, &frmServiceOtmetchick::chkOnZero_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmServiceOtmetchick::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmServiceOtmetchick::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmServiceOtmetchick::cmdCancel_Click);
}

void frmServiceOtmetchick::bind(QLineEdit *text, QSpinBox *updown, int32_t &field, int lo, int hi)
{
    // field is a member of this window held by reference; it stays valid because the connection
    // has the window as its context and ends with it.
    connect(text, &QLineEdit::textChanged, this, [&field, updown, lo, hi](const QString &t) {
        const auto v = settingsText::toWhole(t);
        if (!v || *v < lo || *v > hi)
            return; // ignored, like a text that is no number
        field = *v;
        // Without the blocker the up-down would answer by setting the text again while the user is
        // typing in it.
        const QSignalBlocker block(updown);
        updown->setValue(*v);
    });
    // The arrows do not touch the field directly: they set the text, and the handler above carries
    // the value on to the field.
    connect(updown, &QSpinBox::valueChanged, this,
            [text](int v) { text->setText(settingsText::wholeText(v)); });
}

frmServiceOtmetchick *frmServiceOtmetchick::Show(QWidget *owner)
{
    return showOne([owner] { return new frmServiceOtmetchick(owner); }, &frmServiceOtmetchick::Form_Load);
}

void frmServiceOtmetchick::Form_Load()
{
    const MeasurementState &s = modValue;
    // Stored values are kept inside the up-down ranges.
    PeriodN = storedWhole("PeriodN", 16, 1, 1024);
    ChannelA = storedWhole("ChannelA", 1, 1, 32);
    // The fallback depends on ChannelDifferential, but a stored number from 1 to 32 is taken as it
    // is in both cases.
    ChannelO = storedWhole("ChannelO", s.ChannelDifferential == 1 ? 16 : 32, 1, 32);
    ShiftF = storedWhole("ShiftF", 0, 0, 359);
    Front = settingsText::toBool(settings::GetSetting(kSettingsApp, kSection, QStringLiteral("Front"))).value_or(true);
    // Only the sign matters, above 0 meaning ticked. The number itself is kept until the box is
    // clicked, so a stored 5 is saved again as 5.
    OnZero = storedWhole("OnZero", 1, -2147483647, 2147483647);
    const int32_t p = PeriodN, a = ChannelA, o = ChannelO, f = ShiftF;
    // Setting the texts also runs the handlers of bind, which bring the up-downs to the loaded
    // values.
    txtPeriodN->setText(settingsText::wholeText(p));
    txtChannelA->setText(settingsText::wholeText(a));
    txtChannelO->setText(settingsText::wholeText(o));
    txtShiftF->setText(settingsText::wholeText(f));
    optFront[Front ? 0 : 1]->setChecked(true);
    chkOnZero->setChecked(OnZero > 0);
    ConfigElements();
}

void frmServiceOtmetchick::ConfigElements()
{
    // The two groups exclude each other: with OnZero above 0 the reference channel and the edge
    // choice are enabled, otherwise the phase shift. Must run after each change of OnZero.
    const bool e = OnZero > 0;
    for (QWidget *w : {static_cast<QWidget *>(lblChannelA), static_cast<QWidget *>(txtChannelA),
                       static_cast<QWidget *>(udChannelA), static_cast<QWidget *>(fraFront),
                       static_cast<QWidget *>(optFront[0]), static_cast<QWidget *>(optFront[1])})
        w->setEnabled(e);
    for (QWidget *w : {static_cast<QWidget *>(lblShiftF), static_cast<QWidget *>(txtShiftF),
                       static_cast<QWidget *>(udShiftF)})
        w->setEnabled(!e);
}

void frmServiceOtmetchick::optFront_Click(int index)
{
    Front = index == 0;
}

void frmServiceOtmetchick::chkOnZero_Click()
{
    OnZero = chkOnZero->isChecked() ? 1 : 0;
    ConfigElements();
}

void frmServiceOtmetchick::cmdApply_Click()
{
    MeasurementState &s = modValue;
    const long out = std::clamp<int32_t>(ChannelO, 1, 32);
    const long ref = std::clamp<int32_t>(ChannelA, 1, 32);
    // Both checks come before the first write, so a refusal here leaves the record untouched.
    if (s.ChannelOn(out) == 1 &&
        dialogs::MsgBox(QStringLiteral("Предлагаемый канал отметчика, занят. Заменить?"),
                        dialogs::vbYesNo | dialogs::vbExclamation, kTitle) != dialogs::vbYes)
        return;
    if (s.ChannelOn(ref) == 0) {
        dialogs::MsgBox(QStringLiteral("Опорный канал отключен!"), dialogs::vbOKOnly | dialogs::vbExclamation, kTitle);
        return;
    }
    // The limits bound the sample index used below. With no samples the loop does nothing and
    // pulseSamples returns an empty list.
    const int32_t n = std::clamp<int32_t>(s.SignalDataN, 0, 1048576);
    // The channel is cleared first, or its earlier samples would remain between the pulses.
    for (long k = 1; k <= n; ++k)
        s.SignalData(out, k) = 0;
    for (int32_t k : artificialmark::pulseSamples(n, PeriodN, ShiftF))
        s.SignalData(out, k) = artificialmark::kPulse;
    s.ChannelOn(out) = 1;
    s.ChannelType(out) = 3;
    // Place and direction of the sensor that used this channel before no longer apply.
    s.Place(out).clear();
    s.Direct(out).clear();
    s.SensorName(out) = QStringLiteral("Исскуственный");
    // Called only now, when the samples and the channel's fields are complete, so that the
    // displays and the recount work from the new channel.
    setuphost::RefreshToolbarChannels();
    setuphost::RefreshToolbarMainMenu();
    setuphost::RefreshStatusBar();
    commands::RecountAll();
    dialogs::MsgBox(QStringLiteral("Искусственный отметчик успешно сформирован."),
                    dialogs::vbOKOnly | dialogs::vbInformation, kTitle);
}

void frmServiceOtmetchick::cmdOK_Click()
{
    cmdApply_Click();
    {
        // The block ends the batch before the window closes. The fields are saved rather than the
        // texts, so a number that bind ignored is not stored.
        const settings::Batch batch;
        auto save = [](const char *key, const QString &text) {
            settings::SaveSetting(kSettingsApp, kSection, QString::fromLatin1(key), text);
        };
        save("PeriodN", settingsText::wholeText(PeriodN));
        save("ChannelA", settingsText::wholeText(ChannelA));
        save("ChannelO", settingsText::wholeText(ChannelO));
        save("ShiftF", settingsText::wholeText(ShiftF));
        save("Front", settingsText::boolText(Front));
        save("OnZero", settingsText::wholeText(OnZero));
    }
    close();
}

void frmServiceOtmetchick::cmdCancel_Click()
{
    // The fields go with the window and are not saved, but a marker already written by Apply stays
    // in the record.
    close();
}
