/*
 * Edits how the tachometer mark is detected, either with a threshold and polarity entered by hand
 * or with an automatic search guided by two margins. The check box picks the mode and decides
 * which group of fields is enabled. Form_Load fills the fields from modValue, and cmdApply_Click
 * writes the active group back to modValue and to the settings store. In the automatic mode Apply
 * then runs the mark search and reads the threshold and polarity back from modValue into the
 * disabled fields. A recount and a status bar refresh come last, once the state is settled.
 */
#include "setup/frmSetupOtmetchick.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Writes one whole number under the section "Otmetchick". It touches the store alone, so callers
// set the matching member of modValue themselves.
void store(const char *key, int32_t value)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Otmetchick"), QString::fromLatin1(key),
                          settingsText::wholeText(value));
}

} // namespace

// The Qt::Dialog flag makes this plain widget a window of its own above its owner, without the
// accept and reject handling of QDialog.
frmSetupOtmetchick::frmSetupOtmetchick(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Отметчик"));
    auto *outer = new QVBoxLayout(this);
    // Ties the window size to the layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    chkOtmetchickAuto = new QCheckBox(QStringLiteral("Автоматическая настройка уровня срабатывания"), this);
    outer->addWidget(chkOtmetchickAuto);
    auto *grid = new QGridLayout;
    lblOtmetchick = new QLabel(QStringLiteral("Уровень срабатывания отметчика"), this);
    txtOtmetchickLevel = new QLineEdit(this);
    // The index carries the meaning: button 0 stands for OtmetchickDirect 1 and button 1 for -1.
    // Sharing one parent makes the two buttons exclude each other.
    optOtmetchick = {new QRadioButton(QStringLiteral("При увеличении уровня"), this),
                     new QRadioButton(QStringLiteral("При уменьшении уровня"), this)};
    lblOtmetchickNoise = new QLabel(QStringLiteral("Отстройка от шума"), this);
    txtOtmetchickNoise = new QLineEdit(this);
    lblOtmetchickDrebezg = new QLabel(QStringLiteral("Отстройка от дребезга срабатывания"), this);
    txtOtmetchickDrebezg = new QLineEdit(this);
    grid->addWidget(lblOtmetchick, 0, 0);
    grid->addWidget(txtOtmetchickLevel, 0, 1);
    grid->addWidget(optOtmetchick[0], 1, 0, 1, 2);
    grid->addWidget(optOtmetchick[1], 2, 0, 1, 2);
    grid->addWidget(lblOtmetchickNoise, 3, 0);
    grid->addWidget(txtOtmetchickNoise, 3, 1);
    grid->addWidget(lblOtmetchickDrebezg, 4, 0);
    grid->addWidget(txtOtmetchickDrebezg, 4, 1);
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    cmdApply = new QPushButton(QStringLiteral("Применить"), this);
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdApply, cmdOK, cmdClose})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    for (QLineEdit *e : {txtOtmetchickLevel, txtOtmetchickNoise, txtOtmetchickDrebezg}) {
        e->installEventFilter(numericKeyFilter());
        e->installEventFilter(this);
    }
    // toggled fires on a change of state, whether by the user or by setChecked; see Form_Load for
    // the case where nothing changes.
    connect(chkOtmetchickAuto, &QCheckBox::toggled, this, &frmSetupOtmetchick::chkOtmetchickAuto_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmSetupOtmetchick::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetupOtmetchick::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmSetupOtmetchick::cmdClose_Click);
}

frmSetupOtmetchick *frmSetupOtmetchick::Show(QWidget *owner)
{
    frmSetupOtmetchick *w = showOne([owner] { return new frmSetupOtmetchick(owner); }, &frmSetupOtmetchick::Form_Load);
    // Called on each Show, so a request for a window that is already open also puts the focus back
    // in the threshold field.
    w->Form_Activate();
    return w;
}

// Shared by Form_Load and the automatic branch of Apply. A direction of 1 checks the first button,
// and any other value, such as -1 or 0, checks the second.
void frmSetupOtmetchick::showLevelAndPolarity()
{
    const MeasurementState &s = modValue;
    txtOtmetchickLevel->setText(settingsText::wholeText(s.OtmetchickLevel));
    optOtmetchick[s.OtmetchickDirect == 1 ? 0 : 1]->setChecked(true);
}

void frmSetupOtmetchick::Form_Load()
{
    const MeasurementState &s = modValue;
    chkOtmetchickAuto->setChecked(s.OtmetchickAuto == 1);
    showLevelAndPolarity();
    txtOtmetchickNoise->setText(settingsText::wholeText(s.OtmetchickNoise));
    txtOtmetchickDrebezg->setText(settingsText::wholeText(s.OtmetchickDrebezg));
    // A new check box is unchecked, so loading a manual setting changes nothing and emits no
    // toggled signal. Without this direct call both groups would stay enabled in that case.
    chkOtmetchickAuto_Click();
}

void frmSetupOtmetchick::Form_Activate()
{
    // In the automatic mode the threshold field is disabled and cannot take the focus, so the
    // focus is left alone.
    if (txtOtmetchickLevel->isEnabled())
        txtOtmetchickLevel->setFocus();
}

// Enables one group and disables the other: the noise and bounce margins with their labels for the
// automatic mode, the threshold, its label and both polarity buttons for the manual one.
void frmSetupOtmetchick::chkOtmetchickAuto_Click()
{
    const bool automatic = chkOtmetchickAuto->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(txtOtmetchickNoise), static_cast<QWidget *>(lblOtmetchickNoise),
                       static_cast<QWidget *>(txtOtmetchickDrebezg), static_cast<QWidget *>(lblOtmetchickDrebezg)})
        w->setEnabled(automatic);
    for (QWidget *w : {static_cast<QWidget *>(txtOtmetchickLevel), static_cast<QWidget *>(lblOtmetchick),
                       static_cast<QWidget *>(optOtmetchick[0]), static_cast<QWidget *>(optOtmetchick[1])})
        w->setEnabled(!automatic);
}

void frmSetupOtmetchick::cmdApply_Click()
{
    MeasurementState &s = modValue;
    {
        // Gathers the writes of this block; it ends with the block, before the mark search starts.
        const settings::Batch batch;
        s.OtmetchickAuto = chkOtmetchickAuto->isChecked() ? 1 : 0;
        store("OtmetchickAuto", s.OtmetchickAuto);
        // Just the group of the chosen mode is taken over. Text typed into the other group before
        // switching stays in its field, and neither modValue nor the store receives it.
        if (s.OtmetchickAuto == 1) {
            // A text that is no number, or one beyond 32 bits, leaves its setting.
            if (const auto v = settingsText::toWhole(txtOtmetchickDrebezg->text())) {
                s.OtmetchickDrebezg = *v;
                store("OtmetchickDrebezg", *v);
            }
            if (const auto v = settingsText::toWhole(txtOtmetchickNoise->text())) {
                s.OtmetchickNoise = *v;
                store("OtmetchickNoise", *v);
            }
        } else {
            if (const auto v = settingsText::toWhole(txtOtmetchickLevel->text())) {
                s.OtmetchickLevel = *v;
                store("OtmetchickLevel", *v);
            }
            // Unlike the number fields this needs no check: the buttons give 1 or -1, so a manual
            // Apply always stores a direction.
            s.OtmetchickDirect = optOtmetchick[0]->isChecked() ? 1 : -1;
            store("OtmetchickDirect", s.OtmetchickDirect);
        }
    }
    // The search must come after the new margins are in modValue and before the fields are
    // refreshed, as showLevelAndPolarity reads its results from there.
    if (s.OtmetchickAuto == 1) {
        commands::FindTachometerMarks();
        showLevelAndPolarity();
    }
    commands::RecountAll();
    // The speed of the record as the new settings find it.
    setuphost::RefreshStatusBar();
}

// Closes whether or not every field held a usable number; a rejected text just leaves its old
// setting in force.
void frmSetupOtmetchick::cmdOK_Click()
{
    cmdApply_Click();
    close();
}

void frmSetupOtmetchick::cmdClose_Click()
{
    close();
}

// A zero timer puts the selection off until the current event is done, since the click that brings
// the focus would otherwise clear it. With the field as context, the timer does nothing once the
// field is gone.
bool frmSetupOtmetchick::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    return QWidget::eventFilter(watched, event);
}
