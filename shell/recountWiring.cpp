/*
 * Fills in the calls through which recomputing, the signal and orbit hosts, the read-out, the
 * data-file module and newly arrived band values reach the windows. Steps covered by the main
 * window's table go through viewMethod; most others look up their view when they run and do
 * nothing if it does not exist. Nothing is computed or drawn while wiring: the assignments take
 * effect once the other modules make the calls.
 */
#include "shell/recountWiring.h"

#include "datafiles/modFile.h"
#include "shell/bandValues.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "views/signal/frmViewColorProperty.h"
#include "views/signal/frmViewMarker.h"
#include "views/signal/frmViewParameters.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/readoutModel.h"
#include "views/signal/signalHost.h"
#include "views/spectral/frmViewConsole.h"
#include "views/spectral/frmViewFormaRotor.h"
#include "views/spectral/frmViewFormaRotorDiagram.h"
#include "views/spectral/frmViewFormaRotorSpectr.h"
#include "views/spectral/orbitHost.h"

#include <QAction>

namespace modRecount {

namespace {

// A step that the main window's table of view methods carries out.
void viewMethod(Step step, commands::ViewMethod method)
{
    // The method is captured by value because the call runs after this function has returned; a
    // reference to the parameter would dangle by then.
    setWindowCall(step, [method] { commands::callView(method); });
}

} // namespace

void connectRecountToWindows()
{
    using commands::ViewMethod;
    viewMethod(Step::SpectrBuild, ViewMethod::SpectrBuild);
    viewMethod(Step::SpectrOutStatusBarParameter, ViewMethod::SpectrOutStatusBarParameter);
    viewMethod(Step::SpectrumBuild, ViewMethod::SpectrumBuild);
    // The view is looked up inside the call, so windows opened or closed after the wiring are
    // handled; a pointer taken here could go stale.
    setWindowCall(Step::SignalSetMaxValueMas, [] {
        if (frmViewSignal *v = frmViewSignal::instance())
            v->SetMaxValueMas();
    });
    setWindowCall(Step::SignalAccountChannelY0, [] {
        if (frmViewSignal *v = frmViewSignal::instance())
            v->AccountChannelY0();
    });
    viewMethod(Step::SignalBuild, ViewMethod::SignalBuild);
    viewMethod(Step::SignalOutStatusBarParameter, ViewMethod::SignalOutStatusBarParameter);
    viewMethod(Step::TraectoriaBuild, ViewMethod::TraectoriaBuild);
    setWindowCall(Step::FormaRotorInitData, [] {
        if (frmViewFormaRotor *v = frmViewFormaRotor::instance())
            v->InitData();
    });
    setWindowCall(Step::FormaRotorDiagramInitData, [] {
        if (frmViewFormaRotorDiagram *v = frmViewFormaRotorDiagram::instance())
            v->InitData();
    });
    setWindowCall(Step::FormaRotorSpectrInitData, [] {
        if (frmViewFormaRotorSpectr *v = frmViewFormaRotorSpectr::instance())
            v->InitData();
    });
    setWindowCall(Step::ConsoleFormaRotorReport, RefreshFormaRotorConsole);

    setWindowCall(Step::ColorPropertyOutInfoColor, [] {
        if (frmViewColorProperty *v = frmViewColorProperty::instance())
            v->OutInfoColor();
    });
    setWindowCall(Step::ParametersOutData, [] {
        if (frmViewParameters *v = frmViewParameters::instance())
            v->OutData();
    });
    setWindowCall(Step::MarkerRecordRows, [] {
        if (frmViewMarker *v = frmViewMarker::instance())
            v->ShowRecordMarkers();
    });
    // The read-out and the signal host below get the same function, so both take their band values
    // from one place.
    readout::readoutCalls().bandValues = bandValues::forReadOut;
    signalview::SignalViewHost &signalHost = signalview::signalViewHost();
    signalHost.marksKnown = marksKnownInPass;
    signalHost.bandValues = bandValues::forReadOut;
    // Band values computed beside the window's thread are shown once they arrive.
    bandValues::setArrivedCall([] {
        // State and menu are read when the values arrive, not when this is wired: the view may
        // have been closed or the item unticked meanwhile.
        const MeasurementState &s = modValue;
        if (s.SignalViewShown && menuChecked("mnuSignalStatusBarParameter"))
            commands::callView(commands::ViewMethod::SignalOutStatusBarParameter);
        // Independent of the menu item above: unticking the status bar parameters does not stop
        // the parameters window from refreshing.
        if (s.ParametersViewShown)
            if (frmViewParameters *v = frmViewParameters::instance())
                v->OutData();
    });

    orbit::OrbitViewHost &orbitHost = orbit::orbitViewHost();
    orbitHost.AccountOrbitSpectra = AccountOrbitSpectra;
    // The ellipse reads the first harmonic alone: no band values for it (a long vibration range's would
    // take tens of milliseconds of every tick).
    orbitHost.RecountChannelProbe = RecountChannelProbe;

    // Swapping in an empty set yields the services already installed; one member is changed and
    // the set put back, so the others survive. Between the two calls the module has no services.
    modFile::Services files = modFile::setServices({});
    files.accountStepDesc = [](int32_t n) { AccountStepDesc(n); };
    modFile::setServices(files);

    setMenuCheckedQuery([](const char *item) {
        const frmMain *main = frmMain::instance();
        const QAction *action = main ? main->menuItem(QString::fromLatin1(item)) : nullptr;
        // Without a main window, or without an item of that name, the answer is "not checked".
        return action && action->isChecked();
    });
}

} // namespace modRecount
