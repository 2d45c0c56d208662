/*
 * Lets the user describe the measured unit and its regime, and keeps that description in the
 * shared state modValue. Show builds the dialog and Form_Load copies the state into the fields;
 * from then on the edits live in the widgets alone. cmdApply_Click carries them back, has
 * SaveConfig store them, refreshes the status bar and starts a recount. Readings are tied together
 * by index: caption, line edit and Remark entry with the same number belong to one quantity, and
 * the note takes the number after the last reading.
 */
#include "setup/frmSetupObject.h"
#include "core/dialogParts.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "setup/storeWarning.h"
#include "shell/commandTable.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace setupObject {

// The position in this list is the index into txtData and Remark, so reordering the captions would
// relabel values that were stored earlier. The constructor reads one caption for each index below
// kReadings; the list and that constant must change together.
QStringList readingCaptions()
{
    return {QStringLiteral("Активная мощность, МВт"),
            QStringLiteral("Реактивная мощность, Мвар"),
            QStringLiteral("Напряжение статора, кВ"),
            QStringLiteral("Ток фазы А, кА"),
            QStringLiteral("Ток фазы В, кА"),
            QStringLiteral("Ток фазы С, кА"),
            QStringLiteral("Напряжение ротора, В"),
            QStringLiteral("Ток ротора, А"),
            QStringLiteral("Уровень ВБ, м"),
            QStringLiteral("Уровень НБ, м"),
            QStringLiteral("Открытие НА, мм"),
            QStringLiteral("Открытие НА, %"),
            QStringLiteral("Открытие РК (колонка), град."),
            QStringLiteral("Открытие РК (шток), град."),
            QStringLiteral("Давление после НА"),
            QStringLiteral("Давление перед РК"),
            QStringLiteral("Давление перед ТП"),
            QStringLiteral("Давление после ТП"),
            QStringLiteral("Давление спирале"),
            QStringLiteral("Давление о. сектора"),
            QStringLiteral("Давление в. трубы"),
            QStringLiteral("Температура ВГП"),
            QStringLiteral("Температура НГП"),
            QStringLiteral("Температура ПП"),
            QStringLiteral("Температура ж. статора"),
            QStringLiteral("Температура м. статора"),
            QStringLiteral("Температура охладителей")};
}

// These are suggestions for an editable combo box, not a limit: unitOf also accepts a number
// outside the list.
QStringList unitItems()
{
    QStringList items;
    for (int k = 1; k <= 23; ++k)
        items << QString::number(k);
    return items;
}

// Zero doubles as "no unit". Text that cannot be read becomes 0, and unitText turns 0 back into an
// empty field, so an empty field survives a save and a reload.
int32_t unitOf(const QString &text)
{
    return settingsText::toWhole(text).value_or(0);
}

// The counterpart of unitOf: 7 gives "7", while 0 gives an empty text instead of a unit named "0".
QString unitText(int32_t unit)
{
    return unit == 0 ? QString() : QString::number(unit);
}

} // namespace setupObject

namespace {

using namespace setupObject;

} // namespace

// Creates and arranges the widgets but puts no data in them; that is left to Form_Load, which
// needs the lists and fields made here.
frmSetupObject::frmSetupObject(QWidget *owner, Host host) : QDialog(owner), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmSetupObject"));
    setWindowTitle(QStringLiteral("Описание режима"));
    // The dialog deletes itself after closing, so a pointer obtained from Show must not be used
    // past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto *head = new QGridLayout;
    cmbStation = new QComboBox(this);
    cmbAgregat = new QComboBox(this);
    cmbMode = new QComboBox(this);
    cmbStation->setObjectName(QStringLiteral("cmbStation"));
    cmbAgregat->setObjectName(QStringLiteral("cmbAgregat"));
    cmbMode->setObjectName(QStringLiteral("cmbMode"));
    for (QComboBox *c : {cmbStation, cmbAgregat, cmbMode}) {
        // lineEdit() returns null until the box is editable, so this has to come before the filter
        // is installed. NoInsert keeps typed text from being added to the drop-down list.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->installEventFilter(this);
    }
    cmbMode->setMinimumWidth(330);
    // Stops long regime names from widening the dialog; the width then rests on the minimum set
    // above.
    cmbMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    head->addWidget(new QLabel(QStringLiteral("Станция"), this), 0, 0);
    head->addWidget(cmbStation, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Агрегат"), this), 0, 2);
    head->addWidget(cmbAgregat, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Режим"), this), 1, 0);
    head->addWidget(cmbMode, 1, 1, 1, 3);
    Image1 = new QLabel(this);
    Image1->setFixedSize(32, 32);
    head->addWidget(Image1, 0, 4, 2, 1);
    head->setColumnStretch(1, 1);

    // Readings 0..13 in the left column, 14..26 in the right one, which leaves the row of "Ток ротора, А" free.
    auto *readings = new QGridLayout;
    const QStringList captions = readingCaptions();
    for (int j = 0; j < kReadings; ++j) {
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("txtData%1").arg(j));
        field->setFixedWidth(80);
        field->installEventFilter(numericKeyFilter());
        field->installEventFilter(this);
        txtData.push_back(field);
        // Worked rows: reading 14 goes to row 0 and 20 to row 6, then 21 skips to row 8 and 26
        // ends in row 13, level with reading 13 on the left.
        const int row = j < 14 ? j : (j - 14 < 7 ? j - 14 : j - 13);
        const int column = j < 14 ? 0 : 2;
        readings->addWidget(field, row, column);
        readings->addWidget(new QLabel(captions[j], this), row, column + 1);
    }
    readings->setColumnStretch(1, 1);
    readings->setColumnStretch(3, 1);

    txtNote = new QPlainTextEdit(this);
    // The name continues the numbering of the reading fields, matching the note's place at
    // Remark(27).
    txtNote->setObjectName(QStringLiteral("txtData27"));
    txtNote->installEventFilter(this);
    txtNote->setFixedHeight(90);

    cmdClear = new QPushButton(QStringLiteral("Очистка"), this);
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(head);
    outer->addLayout(readings);
    outer->addWidget(new QLabel(QStringLiteral("Примечание:"), this));
    outer->addWidget(txtNote);
    outer->addLayout(dialogparts::applyOkCancel(this, cmdClear, true));
}

// The factory moves host into the new dialog, so it may run at most once per call.
frmSetupObject *frmSetupObject::Show(QWidget *owner, Host host)
{
    return showOne([owner, &host] { return new frmSetupObject(owner, std::move(host)); }, &frmSetupObject::Form_Load);
}

// Closes an open dialog by way of reject, which drops edits not yet applied; with no dialog open
// it does nothing.
void frmSetupObject::Unload()
{
    if (frmSetupObject *open = instance())
        open->reject();
}

void frmSetupObject::Form_Load()
{
    const MeasurementState &s = modValue;
    cmbAgregat->addItems(unitItems());
    // Adding items to an empty combo box selects the first one and puts its text in the edit
    // field. The setEditText calls therefore have to follow, or the dialog would show the first
    // station instead of the stored one.
    cmbStation->addItems(s.StationNames);
    cmbMode->addItems(s.ModeNames);
    for (int j = 0; j < kReadings; ++j)
        txtData[static_cast<std::size_t>(j)]->setText(s.Remark(j));
    txtNote->setPlainText(s.Remark(27));
    cmbStation->setEditText(s.Station);
    cmbAgregat->setEditText(unitText(s.Agregat));
    cmbMode->setEditText(s.Mode);
    const QIcon icon = windowIcon().isNull() ? QApplication::windowIcon() : windowIcon();
    Image1->setPixmap(icon.pixmap(32, 32));
}

// Runs at each activation of the window, not just the first. Values other than 1 to 3 leave the
// focus where it was.
void frmSetupObject::Form_Activate()
{
    switch (modValue.SetupObjectFocus) {
    case 1:
        cmbStation->setFocus();
        break;
    case 2:
        cmbAgregat->setFocus();
        break;
    case 3:
        cmbMode->setFocus();
        break;
    default:
        break;
    }
}

// Empties the readings and the note but leaves station, unit and regime. The stored values stay
// until the next Apply.
void frmSetupObject::cmdClear_Click()
{
    for (QLineEdit *field : txtData)
        field->clear();
    txtNote->clear();
}

// The whole state is filled before SaveConfig runs, so that what gets stored is the new
// description. A unit text that is no number is taken as 0.
void frmSetupObject::cmdApply_Click()
{
    MeasurementState &s = modValue;
    s.Station = trimBlanks(cmbStation->currentText());
    s.Agregat = unitOf(cmbAgregat->currentText());
    s.Mode = trimBlanks(cmbMode->currentText());
    for (int j = 0; j < kReadings; ++j)
        s.Remark(j) = trimBlanks(txtData[static_cast<std::size_t>(j)]->text());
    s.Remark(27) = trimBlanks(txtNote->toPlainText());
    SaveConfig();
    // Asked directly after SaveConfig, before the calls below could make writes of their own and
    // change the answer.
    const bool stored = settings::lastWriteOk();
    // The callback is optional, and calling an empty std::function would throw.
    if (host_.RefreshStatusBar)
        host_.RefreshStatusBar();
    commands::RecountAll();
    // The description is part of the data file, so changing it leaves the measurement with
    // something to save.
    s.DataSaved = false;
    storeWarning::showUnless(stored);
}

// Closes even if the store could not be written; cmdApply_Click has given its warning by then.
void frmSetupObject::cmdOK_Click()
{
    cmdApply_Click();
    accept();
}

void frmSetupObject::cmdCancel_Click()
{
    reject();
}

void frmSetupObject::done(int result)
{
    // A later Show opens the dialog anew, even before this one is deleted.
    releaseInstance();
    QDialog::done(result);
}

bool frmSetupObject::event(QEvent *e)
{
    // The base class handles the activation first, so the focus chosen in Form_Activate is set
    // after Qt's own handling.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return handled;
}

bool frmSetupObject::eventFilter(QObject *watched, QEvent *e)
{
    // The selection is queued because a mouse click that gives the focus also places the cursor,
    // which would undo a selection made at once. The field is the context object of the call, so
    // the call is dropped if the field is destroyed first.
    if (e->type() == QEvent::FocusIn) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QMetaObject::invokeMethod(edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
        else if (auto *note = qobject_cast<QPlainTextEdit *>(watched))
            QMetaObject::invokeMethod(note, [note] { note->selectAll(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, e);
}
