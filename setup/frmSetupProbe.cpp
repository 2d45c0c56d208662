/*
 * Supplies what the shared channel table needs to edit up to seven probe frequencies per channel:
 * where the stored values come from, which flag marks the window open, and what an Apply writes
 * back. Show and each activation end in Form_Activate, which takes the probe number left in
 * ProbePanel. An accepted table goes into the state, then into the settings, and then everything
 * is recomputed.
 */
#include "setup/frmSetupProbe.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"

#include <QEvent>
#include <QCheckBox>
#include <QTableWidget>


frmSetupProbe::frmSetupProbe(QWidget *owner) : SetupGridDialog(setupgrid::probeSpec(), owner)
{
    setObjectName(QStringLiteral("frmSetupProbe"));
    setWindowTitle(QStringLiteral("Проверочные частоты"));
    chkSaveProbe = chkSave;
    chkSaveProbe->setObjectName(QStringLiteral("chkSaveProbe"));
    // The call looks the window up each time instead of holding on to this object, since it can
    // outlast the window.
    modRecount::setWindowCall(modRecount::Step::SetupProbeReload, [] {
        if (frmSetupProbe *w = instance())
            w->Reload();
    });
}

frmSetupProbe::~frmSetupProbe()
{
    // Called here because in the base class's destructor the overrides of this class would no
    // longer be reached.
    Form_Unload();
}

void frmSetupProbe::forgetInstance()
{
    releaseInstance();
}

frmSetupProbe *frmSetupProbe::Show(QWidget *owner)
{
    frmSetupProbe *w = showOne([owner] { return new frmSetupProbe(owner); }, &frmSetupProbe::Form_Load);
    // The hand-over does not wait for the window system's activation.
    w->Form_Activate();
    return w;
}

void frmSetupProbe::Form_Activate()
{
    MeasurementState &s = modValue;
    const int probe = s.ProbePanel;
    if (probe == 0)
        return;
    // Cleared before the range test, so a number outside 1..7 is dropped too and later activations
    // leave the cursor alone.
    s.ProbePanel = 0;
    if (probe < 1 || probe > 7)
        return;
    MSFlexGrid1->setCurrentCell(setupgrid::handOverRow(s), probe);
}

void frmSetupProbe::changeEvent(QEvent *event)
{
    SetupGridDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

float frmSetupProbe::storedValue(int k, int ch) const
{
    return modValue.ProbeFreq(k, ch);
}

bool frmSetupProbe::savedAsCommon() const
{
    return modValue.SaveProbe;
}

QString frmSetupProbe::unitKey() const
{
    return QStringLiteral("ProbeType");
}

bool &frmSetupProbe::openFlag() const
{
    return modValue.SetupProbeShown;
}

bool frmSetupProbe::applyResult(const setupgrid::ApplyResult &result)
{
    MeasurementState &s = modValue;
    // The frequencies of every channel the table lists.
    for (const auto &[ch, values] : result.values)
        for (int k = 1; k <= 7 && k <= static_cast<int>(values.size()); ++k)
            s.ProbeFreq(k, ch) = values[static_cast<std::size_t>(k - 1)];
    s.SaveProbe = chkSaveProbe->isChecked();
    // The spectrum's read-out bar shows the new frequencies.
    if (s.SpectrViewShown && modRecount::menuChecked("mnuSpectrStatusBarParameter"))
        commands::callView(commands::ViewMethod::SpectrOutStatusBarParameter);
    SaveConfig();
    s.DataSaved = false;
    commands::RecountAll();
    return true;
}
