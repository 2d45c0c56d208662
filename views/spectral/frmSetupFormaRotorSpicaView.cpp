/*
 * Edits the spoke settings held in modValue. Form_Load fills the lists and selects the current
 * values, each pick writes straight back to modValue, and cmdApply_Click saves from modValue
 * rather than from the controls, then has the polar plot drawn anew. Cancel therefore only closes
 * the window: it neither saves nor takes back a choice already made.
 */
#include "views/spectral/frmSetupFormaRotorSpicaView.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "platform/settings/settings.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/frmViewFormaRotor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

// Selects the entry with the text, or none when the list has no such entry.
void selectText(QComboBox *list, const QString &text) { list->setCurrentIndex(list->findText(text)); }

} // namespace

frmSetupFormaRotorSpicaView::frmSetupFormaRotorSpicaView(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::Tool)
{
    setObjectName(QStringLiteral("frmSetupFormaRotorSpicaView"));
    setWindowTitle(u("Установка спиц ротора"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *grid = new QGridLayout;
    // The list parameter is a reference to the member pointer, so the call itself sets cmbSpicaN
    // and the others before Form_Load uses them.
    auto row = [&](int r, const char *caption, QComboBox *&list, const char *name) {
        grid->addWidget(new QLabel(u(caption), this), r, 0);
        list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        grid->addWidget(list, r, 1);
    };
    row(0, "Количество спиц", cmbSpicaN, "cmbSpicaN");
    row(1, "Первая спица на полюсе", cmbSpicaPolus, "cmbSpicaPolus");
    row(2, "Направление", cmbSpicaDirection, "cmbSpicaDirection");
    chkVisible = new QCheckBox(u("Представление на диаграмме"), this);
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    grid->addWidget(chkVisible, 3, 0, 1, 2);

    cmdApply = new QPushButton(u("Применить"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdOK = new QPushButton(u("ОК"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(u("Отмена"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);

    becomeInstance();
    Form_Load();

    // activated and clicked are not emitted by setCurrentIndex or setChecked, so selecting the
    // stored values in code does not write to modValue.
    connect(cmbSpicaN, &QComboBox::activated, this, [this] { cmbSpicaN_Click(); });
    connect(cmbSpicaPolus, &QComboBox::activated, this, [this] { cmbSpicaPolus_Click(); });
    connect(cmbSpicaDirection, &QComboBox::activated, this, [this] { cmbSpicaDirection_Click(); });
    connect(chkVisible, &QCheckBox::clicked, this, [this] { chkVisible_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmSetupFormaRotorSpicaView *frmSetupFormaRotorSpicaView::showDialog(QWidget *owner)
{
    return showOne([owner] { return new frmSetupFormaRotorSpicaView(owner); });
}

// Meant to run once per window: the lists are filled without being cleared, so a second call would
// double their entries. The entries must be there before selectText searches for them.
void frmSetupFormaRotorSpicaView::Form_Load()
{
    for (int i = 1; i <= settinglimits::kSpokesMax; ++i)
        cmbSpicaN->addItem(QString::number(i));
    for (int i = 1; i <= settinglimits::kSpokePoleMax; ++i)
        cmbSpicaPolus->addItem(QString::number(i));
    cmbSpicaDirection->addItem(u("левое"));
    cmbSpicaDirection->addItem(u("правое"));
    const MeasurementState &s = modValue;
    chkVisible->setChecked(s.SpicaV == 1);
    // A stored value that no list holds leaves its list without a selection (and the value in force).
    selectText(cmbSpicaN, QString::number(s.SpicaN));
    selectText(cmbSpicaPolus, QString::number(s.SpicaP));
    // Any value but 0 shows as the second entry, while a pick stores just 0 or 1.
    cmbSpicaDirection->setCurrentIndex(s.SpicaD == 0 ? 0 : 1);
}

// Without the check, a list with no selection would give empty text, which toInt turns into 0, and
// overwrite the stored count.
void frmSetupFormaRotorSpicaView::cmbSpicaN_Click()
{
    if (cmbSpicaN->currentIndex() >= 0)
        modValue.SpicaN = cmbSpicaN->currentText().toInt();
}

void frmSetupFormaRotorSpicaView::cmbSpicaPolus_Click()
{
    if (cmbSpicaPolus->currentIndex() >= 0)
        modValue.SpicaP = cmbSpicaPolus->currentText().toInt();
}

// Compares the text, not the position, so the word here must stay the same as the entry Form_Load
// adds; otherwise each pick would store 1.
void frmSetupFormaRotorSpicaView::cmbSpicaDirection_Click()
{
    modValue.SpicaD = cmbSpicaDirection->currentText() == u("левое") ? 0 : 1;
}

void frmSetupFormaRotorSpicaView::chkVisible_Click() { modValue.SpicaV = chkVisible->isChecked() ? 1 : 0; }

void frmSetupFormaRotorSpicaView::cmdApply_Click()
{
    // Saving from modValue keeps a value that its list could not show: the list is blank, but the
    // stored number is written back unchanged unless the user picks another.
    const MeasurementState &s = modValue;
    {
        // The inner block ends the batch after the four values and before the redraw below.
        const settings::Batch batch;
        const QString section = QStringLiteral("FormaRotor");
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("SpicaN"), QString::number(s.SpicaN));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("SpicaP"), QString::number(s.SpicaP));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("SpicaD"), QString::number(s.SpicaD));
        settings::SaveSetting(kSettingsApp, section, QStringLiteral("SpicaV"), QString::number(s.SpicaV));
    }
    // The polar plot redrawn; a closed one is loaded again with the last computed shape.
    if (frmViewFormaRotor *view = frmViewFormaRotor::instance())
        view->BuildFormaRotor();
    else if (const auto &show = forma::formaViewHost().showFormaRotor)
        show();
}

// Applies first, since close() marks the window for deletion.
void frmSetupFormaRotorSpicaView::cmdOK_Click()
{
    cmdApply_Click();
    close();
}

void frmSetupFormaRotorSpicaView::cmdCancel_Click() { close(); }

// The window is a plain QWidget, so its default button gets no Enter handling as in a QDialog.
// Enter and Escape are served here, once the focused control has left the key unhandled.
void frmSetupFormaRotorSpicaView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK_Click(); return;
    case Qt::Key_Escape: cmdCancel_Click(); return;
    default: QWidget::keyPressEvent(event);
    }
}
