/*
 * Carries out the main window's view commands, choosing by the open flags in modValue between
 * activating a window and showing it. The three rotor-shape views share one computed result: the
 * command that opens the first of them runs the computation, and the others rely on what it left
 * in the state. The computation can be replaced through a function held here.
 */
#include "shell/viewWindows.h"

#include "core/formaReport.h"
#include "core/modFormat.h"
#include "core/modValue.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "views/spectral/frmSetupFormaRotorSpicaView.h"
#include "views/spectral/frmViewConsole.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace viewwin {
namespace {

std::function<int32_t()> &rotorShapeOverride()
{
    static std::function<int32_t()> f;
    return f;
}

} // namespace

QString perPoleTable(const MeasurementState &s)
{
    // The clamps keep the indices within the result arrays, and a negative count gives an empty
    // text. With 2 shapes and 3 poles the text has two lines of three values, each line ending in
    // a TAB before its CR LF.
    const int shapes = std::clamp(s.FormaRotorCount, 0, 99);
    const int poles = std::clamp(s.Polus, 0, 199);
    QString text;
    for (int k = 1; k <= shapes; ++k) {
        for (int p = 1; p <= poles; ++p)
            text += numberText(s.FormaPolusPercent(k, p)) + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    return text;
}

int32_t FormaRotorAccount()
{
    // An empty function selects the library's computation. A replacement returns only a status, so
    // that status is passed to keepFormaRotorResult with the state before it is returned.
    if (!rotorShapeOverride())
        return modRecount::AccountFormaRotor();
    const int32_t r = rotorShapeOverride()();
    keepFormaRotorResult(modValue, r);
    return r;
}

void overrideRotorShape(std::function<int32_t()> compute)
{
    rotorShapeOverride() = std::move(compute);
}

void activate(QWidget *window, QMdiArea *area)
{
    // The widget given may be the content of an MDI child, so the walk goes up the parents until
    // it meets the frame around it. A null window ends the walk at once and nothing is activated.
    QWidget *w = window;
    while (w && !qobject_cast<QMdiSubWindow *>(w))
        w = w->parentWidget();
    // A child of another area, or a call without an area, falls through to the plain raise below.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && area && sub->mdiArea() == area) {
        if (sub->isMinimized())
            sub->showNormal();
        area->setActiveSubWindow(sub);
        return;
    }
    if (window) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace viewwin

namespace {

// A view window: brought to the front when its open flag is set, else shown.
void openView(frmMain &m, QStringView window, bool open)
{
    if (open)
        viewwin::activate(commands::windowWidget(window), m.mdiArea());
    else
        commands::showWindow(window, m);
}

// A rotor-shape view. The first of the three to open computes the shape; while another is open its
// shape is current. A shape that cannot be found opens the view all the same, which says why (as a
// layout's view does), rather than leave the command without an answer; only a shape found puts
// the per-pole table on the clipboard.
void openRotorShapeView(frmMain &m, QStringView window, bool open, bool otherOpen, bool copyTable)
{
    if (open) {
        viewwin::activate(commands::windowWidget(window), m.mdiArea());
        return;
    }
    // Tested before the computation, so a window that is not available costs no calculation and
    // leaves the state and the clipboard alone.
    if (!commands::windowAvailable(window))
        return;
    // The order of the conditions matters: with another view open neither the computation nor the
    // copy happens, while copyTable comes last so that the shape is computed even for views that
    // copy nothing. A nonzero status skips only the copy.
    if (!otherOpen && viewwin::FormaRotorAccount() == 0 && copyTable)
        QGuiApplication::clipboard()->setText(viewwin::perPoleTable(modValue));
    commands::showWindow(window, m);
}

} // namespace

void frmMain::mnuViewSignal_Click()
{
    openView(*this, u"frmViewSignal", modValue.SignalViewShown);
}

void frmMain::mnuViewSpectr_Click()
{
    openView(*this, u"frmViewSpectr", modValue.SpectrViewShown);
}

void frmMain::mnuViewSpectrum_Click()
{
    openView(*this, u"frmViewSpectrum", modValue.SpectrumViewShown);
}

void frmMain::mnuViewTraectoia_Click()
{
    openView(*this, u"frmViewTraectoria", modValue.TraectoriaViewShown);
}

void frmMain::mnuViewParameters_Click()
{
    openView(*this, u"frmViewParameters", modValue.ParametersViewShown);
}

void frmMain::mnuViewMarker_Click()
{
    openView(*this, u"frmViewMarker", modValue.MarkerViewShown);
}

void frmMain::mnuViewStatusFile_Click()
{
    // No open flag is consulted here; every click goes through showWindow.
    commands::showWindow(u"frmStatusFileRecord", *this);
}

void frmMain::mnuViewFormaRotor_Click()
{
    const MeasurementState &s = modValue;
    // The fourth argument joins the flags of the two sibling views, leaving out this view's own; a
    // new rotor-shape view would have to be added to it in all three commands.
    openRotorShapeView(*this, u"frmViewFormaRotor", s.FormaRotorViewShown,
                       s.FormaRotorDiagramShown || s.FormaRotorSpectrShown, false);
}

void frmMain::mnuViewFormaRotorDiagram_Click()
{
    const MeasurementState &s = modValue;
    // Only this view asks for the per-pole table on the clipboard.
    openRotorShapeView(*this, u"frmViewFormaRotorDiagram", s.FormaRotorDiagramShown,
                       s.FormaRotorViewShown || s.FormaRotorSpectrShown, true);
}

void frmMain::mnuViewFormaRotorSpectr_Click()
{
    const MeasurementState &s = modValue;
    openRotorShapeView(*this, u"frmViewFormaRotorSpectr", s.FormaRotorSpectrShown,
                       s.FormaRotorViewShown || s.FormaRotorDiagramShown, false);
}

// ---- The rotor-shape windows' own commands ----

void frmMain::mnuFormRotorSpica_Click()
{
    frmSetupFormaRotorSpicaView::showDialog(this);
}

void frmMain::mnuFormaConsole_Click()
{
    // The console commands of all three rotor-shape windows produce the same report.
    ReportFormaRotor();
}

void frmMain::mnuFormaRotorDiagramConsole_Click()
{
    ReportFormaRotor();
}

void frmMain::mnuSpectrFormsConsole_Click()
{
    ReportFormaRotor();
}
