// The filter table "Фильтр": four frequencies per channel (high-pass, low-pass, notch and single
// line) applied to the samples in memory by Apply. Opened modeless, owned by the main window, from
// the setup menu.
#pragma once

#include "setup/setupGridDialog.h"
#include "views/toolWindow.h"

class frmSetupFilter : public SetupGridDialog, public ToolWindow<frmSetupFilter> {
    Q_OBJECT
public:
    // Opens the window when it is not open; an open window only takes the focus.
    static frmSetupFilter *Show(QWidget *owner);
    ~frmSetupFilter() override;

    QCheckBox *chkSaveFilter = nullptr;

protected:
    float storedValue(int k, int ch) const override;
    bool savedAsCommon() const override;
    QString unitKey() const override;
    bool &openFlag() const override;
    bool applyResult(const setupgrid::ApplyResult &result) override;
    void forgetInstance() override;

private:
    explicit frmSetupFilter(QWidget *owner);
};
