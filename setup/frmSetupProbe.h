// The probe-frequency table "Проверочные частоты": up to seven frequencies per channel where the
// spectrum view draws its probe lines and the recompute step looks for spectral peaks. Opened
// modeless, owned by the main window, from the setup menu or from a probe panel of the spectrum
// view, which hands over the probe to put the cursor on (ProbePanel).
#pragma once

#include "setup/setupGridDialog.h"
#include "views/toolWindow.h"

class frmSetupProbe : public SetupGridDialog, public ToolWindow<frmSetupProbe> {
    Q_OBJECT
public:
    // Opens the window when it is not open; an open window only takes the focus.
    static frmSetupProbe *Show(QWidget *owner);
    ~frmSetupProbe() override;

    // The hand-over of the spectrum view's probe panel: the current cell on that probe of the
    // current channel, then ProbePanel back to 0.
    void Form_Activate();

    QCheckBox *chkSaveProbe = nullptr;

protected:
    float storedValue(int k, int ch) const override;
    bool savedAsCommon() const override;
    QString unitKey() const override;
    bool &openFlag() const override;
    bool applyResult(const setupgrid::ApplyResult &result) override;
    void forgetInstance() override;
    void changeEvent(QEvent *event) override;

private:
    explicit frmSetupProbe(QWidget *owner);
};
