#include "setup/frmSetupFilter.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modError.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"

#include <QCheckBox>

#include <algorithm>


frmSetupFilter::frmSetupFilter(QWidget *owner) : SetupGridDialog(setupgrid::filterSpec(), owner)
{
    setObjectName(QStringLiteral("frmSetupFilter"));
    setWindowTitle(QStringLiteral("Фильтр"));
    chkSaveFilter = chkSave;
    chkSaveFilter->setObjectName(QStringLiteral("chkSaveFilter"));
    modRecount::setWindowCall(modRecount::Step::SetupFilterReload, [] {
        if (frmSetupFilter *w = instance())
            w->Reload();
    });
}

frmSetupFilter::~frmSetupFilter()
{
    Form_Unload();
}

void frmSetupFilter::forgetInstance()
{
    releaseInstance();
}

frmSetupFilter *frmSetupFilter::Show(QWidget *owner)
{
    return showOne([owner] { return new frmSetupFilter(owner); }, &frmSetupFilter::Form_Load);
}

float frmSetupFilter::storedValue(int k, int ch) const
{
    return modValue.Filter(k, ch);
}

bool frmSetupFilter::savedAsCommon() const
{
    return modValue.SaveFilter;
}

QString frmSetupFilter::unitKey() const
{
    return QStringLiteral("FilterType");
}

bool &frmSetupFilter::openFlag() const
{
    return modValue.SetupFilterShown;
}

bool frmSetupFilter::applyResult(const setupgrid::ApplyResult &result)
{
    MeasurementState &s = modValue;
    // The filter bounds of every channel the table lists.
    for (const auto &[ch, values] : result.values)
        for (int k = 1; k <= 4 && k <= static_cast<int>(values.size()); ++k)
            s.Filter(k, ch) = values[static_cast<std::size_t>(k - 1)];
    // One tachometer channel is asked about.
    if (const int ch = setupgrid::tachometerToAsk(s)) {
        switch (dialogs::MsgBox(QStringLiteral("Фильтровать сигнал отметчика?"),
                                dialogs::vbYesNoCancel + dialogs::vbExclamation, QStringLiteral("Фильтр"))) {
        case dialogs::vbYes:
            break;
        case dialogs::vbNo:
            for (int k = 1; k <= 4; ++k)
                s.Filter(k, ch) = -1;
            break;
        default:
            return false; // the table stays changed in memory only
        }
    }
    // Stored, and applied to the samples in memory.
    s.SaveFilter = chkSaveFilter->isChecked();
    SaveConfig();
    // The rows of the record (a continuous record's page may end before its last row).
    const int32_t n = std::clamp<int32_t>(rowsHeld(s), 0, 1048576);
    const int32_t filtered =
        dll::AccountFilter(s.ChannelOn.data(), s.Filter.data(), s.SpectrRe.data(), s.SpectrIm.data(),
                           s.SignalData.data(), n, setupgrid::filterRate(s.FreqDesc, s.BlockScale), s.BlockSizeFFT);
    if (filtered != 0) {
        // The samples are as they were: nothing to recompute and nothing new to save; the table
        // itself is kept and stored.
        modError::ShowFilterRefusal(QStringLiteral("Сигналы не отфильтрованы"), filtered, QStringLiteral("Фильтр"));
        return true;
    }
    commands::RecountAll();
    s.DataSaved = false;
    return true;
}
