// The main window's standard and template protocol commands; the work is in reports/.
#include "reports/standardProtocol.h"
#include "reports/templateProtocol.h"
#include "shell/frmMain.h"

void frmMain::mnuReportProtokol_Click()
{
    reports::runStandardProtocol(this);
}

void frmMain::mnuReportPattern_Click()
{
    reports::runTemplateProtocol(this);
}
