/*
 * Connects names to code for the main window: menu items to handlers, window names to show, close
 * and widget functions, view methods to the open view, and path endings to data readers. The
 * lookups search constant tables in order. For windows, views, readers, procedures and the export,
 * a registered override is asked before the table, and an override holding an empty function
 * switches its target off instead of falling back to the table. Menu items have no override of
 * their own and feel one only through the functions their rows call. View calls also depend on
 * open flags in modValue, the measurement state shared with the rest of the program. Overrides
 * stay in force until clearOverrides.
 */
#include "shell/commandTable.h"

#include "core/libraryBinding.h"
#include "core/modValue.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileTVL.h"
#include "datafiles/modFileWave.h"
#include "datafiles/modFileZNT.h"
#include "core/modHelpers.h"
#include "core/pictureBox.h"
#include "reports/frmAbout.h"
#include "reports/frmAdvice.h"
#include "reports/frmEditDateTime.h"
#include "setup/channelTable.h"
#include "setup/frmSetupChannels.h"
#include "setup/frmDigitalLines.h"
#include "setup/frmSetupColorType.h"
#include "setup/frmServiceDetectSensor.h"
#include "setup/frmServiceOtmetchick.h"
#include "setup/frmSetupOtmetchick.h"
#include "setup/frmViewInfoADC.h"
#include "setup/frmConfig.h"
#include "setup/frmSetupFilter.h"
#include "setup/frmSetupObject.h"
#include "setup/frmSetupParameters.h"
#include "views/signal/frmServiceLineka.h"
#include "views/signal/frmViewColorProperty.h"
#include "views/signal/frmViewParameters.h"
#include "setup/frmSetupProbe.h"
#include "setup/frmSetupRec.h"
#include "reports/frmPlayerSound.h"
#include "setup/frmStatusFileRecord.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/frmImport.h"
#include "platform/dialogs/dialogs.h"
#include "shell/frmMain.h"

#include <QAction>
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "views/signal/frmViewMarker.h"
#include "views/signal/frmViewSignal.h"
#include "views/spectral/frmServiceEvaluation.h"
#include "views/spectral/frmSetupFormaRotorSpicaView.h"
#include "views/spectral/frmSetupSpectrumAnalyser.h"
#include "views/spectral/frmViewConsole.h"
#include "views/spectral/frmViewFormaRotor.h"
#include "views/spectral/frmViewFormaRotorDiagram.h"
#include "views/spectral/frmViewFormaRotorSpectr.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/frmViewTraectoria.h"

#include <QHash>
#include <QMdiSubWindow>

#include <algorithm>

#include <map>
#include <vector>

namespace commands {
namespace {

// Spectrum popup "Интегрирование": the shown spectrum divided, line by line, by 2 pi f / 1000.
void integrateSpectrum(frmMain &, int)
{
    // The amplitudes are passed as a pointer into this shared state and no other output buffer is
    // given, so the result stays in modValue. Choosing the item again works on values that are
    // already divided, until the spectrum is counted anew.
    MeasurementState &s = modValue;
    // The raw pointer below carries no length, so this count alone tells the call how many lines
    // to touch. A count of -5 becomes 0 and 600000 becomes 524288.
    const int32_t lines = std::clamp<int32_t>(s.SpectrLines, 0, 524288);
    dll::IntegralSpectr(s.SpectrAmp.data(), lines, s.StepDesc, &s.SpectrMax);
    // Redraws through callView and not through the window itself, so nothing is drawn when the
    // spectrum view is not flagged open, and a test override of SpectrBuild is respected.
    callView(ViewMethod::SpectrBuild);
}

// The orbit window.
void showOrbit(frmMain &m)
{
    frmViewTraectoria::showIn(m.mdiArea());
}
// Does nothing when no orbit window exists, so callers need not check first.
void closeOrbit()
{
    if (frmViewTraectoria *v = frmViewTraectoria::instance()) {
        // Inside the MDI area the view's parent is its sub-window frame, and the close must go to
        // that frame. With another parent, or none, the cast gives null and the view is closed
        // directly.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(v->parentWidget()))
            sub->close();
        else
            v->close();
    }
}
// Returns null while the window does not exist. The table needs this wrapper because its field
// returns QWidget *, and a function returning the derived pointer type does not convert to that.
QWidget *orbitWidget()
{
    return frmViewTraectoria::instance();
}
// The member function is a template argument and not a parameter, so each instance is a plain
// void() function. ViewRow::run needs that, as a function pointer can carry no captured data.
template <void (frmViewTraectoria::*method)()>
void onOrbit()
{
    // The open flag and the instance are separate things: callView tests the flag, this line tests
    // the object. A call made while the flag is set but the window is gone ends here quietly.
    if (frmViewTraectoria *v = frmViewTraectoria::instance())
        (v->*method)();
}
void orbitBackground()
{
    // The window and its picture are tested separately, because a window may exist while its
    // picture pointer is still null. The number is the gradient mode: 2 for the orbit, 0 for the
    // oscillogram, 1 for the spectrum and the cascade.
    if (frmViewTraectoria *v = frmViewTraectoria::instance(); v && v->pctTraectoria)
        PaintBackground(*v->pctTraectoria, 2);
}

// The oscillogram window.
void showSignal(frmMain &m)
{
    frmViewSignal::showIn(m.mdiArea());
}
// Same route as closeOrbit: the sub-window frame if there is one, else the view itself.
void closeSignal()
{
    if (frmViewSignal *v = frmViewSignal::instance()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(v->parentWidget()))
            sub->close();
        else
            v->close();
    }
}
QWidget *signalWidget()
{
    return frmViewSignal::instance();
}
// The counterpart of onOrbit for the oscillogram class: one plain function for each member named
// in kViews, and no action without an instance.
template <void (frmViewSignal::*method)()>
void onSignal()
{
    if (frmViewSignal *v = frmViewSignal::instance())
        (v->*method)();
}
void signalBackground()
{
    if (frmViewSignal *v = frmViewSignal::instance(); v && v->pctSignal)
        PaintBackground(*v->pctSignal, 0);
}

// The spectrum and cascade windows.
template <class View>
void showView(frmMain &m)
{
    View::showIn(m.mdiArea());
}
// One body for the view classes that offer a static instance() and derive from QWidget. A new view
// of that shape needs only a row with showView, closeView and viewWidget, and no functions of its
// own.
template <class View>
void closeView()
{
    if (View *v = View::instance()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(v->parentWidget()))
            sub->close();
        else
            v->close();
    }
}
template <class View>
QWidget *viewWidget()
{
    return View::instance();
}
// The class comes first because the type of the second argument depends on it, so a row names
// both, as in onView<frmViewSpectr, &frmViewSpectr::BuildSpectr>.
template <class View, void (View::*method)()>
void onView()
{
    if (View *v = View::instance())
        (v->*method)();
}
void spectrBackground()
{
    if (frmViewSpectr *v = frmViewSpectr::instance(); v && v->pctSpectr)
        PaintBackground(*v->pctSpectr, 1);
}
// A rotor-shape window's gradient, in the window's own mode.
template <class View>
void formaBackground()
{
    // Unlike the fixed numbers of the other windows, the mode is asked from the window at each
    // call, so a change of mode shows at the next repaint. The class must offer picture and
    // backgroundMode().
    if (View *v = View::instance(); v && v->picture)
        PaintBackground(*v->picture, v->backgroundMode());
}
void cascadeBackground()
{
    if (frmViewSpectrum *v = frmViewSpectrum::instance(); v && v->pctSpectrum)
        PaintBackground(*v->pctSpectrum, 1);
}

// The tachometer marks of the samples in memory (the result code is not looked at), and the
// rotation speed text they give, which the protocols, the copy headers and the parameter bar read
// whatever window is open: empty for a record without a tachometer channel.
void findTachometerMarks()
{
    modRecount::FindMarksAndSpeed();
}

// Setup > "Настройка каналов": the channel table, then the current channel moves to the first
// channel that is on when the current one is off (the window is modeless: this runs at once).
void setupChannels(frmMain &m, int)
{
    // Calls the dialog directly and not through showWindow, so an override of frmSetupChannels
    // does not reach this menu item. The kWindows row of the same name only shows the dialog and
    // leaves the current channel alone.
    frmSetupChannels::Show(&m);
    // An empty result means that there is nothing to change, and then the main window is not
    // touched.
    if (const auto channel = channeltable::channelAfterSetup(modValue))
        m.SelectActiveChannel(*channel);
}

// The program parameters: "Типы" opens the colours per channel type modal over the dialog (while its
// window row is there); the reset's exit unloads the main window.
void showParameters(frmMain &m)
{
    // The host's functions keep a reference to the main window, not a copy, so the main window
    // must outlive every use the dialog makes of them.
    frmSetupParameters::Host host;
    host.RefreshToolbarChannels = [&m] { m.RefreshToolbarChannels(); };
    // Asks through windowAvailable, so an override can take the colour dialog away here too.
    host.colorTypeAvailable = [] { return windowAvailable(u"frmSetupColorType"); };
    // Opened directly and not by its table row: the row's function takes the main window and makes
    // it the owner, while here the owner must be the parameters dialog.
    host.showColorType = [](QWidget *owner) { frmSetupColorType::ShowModal(owner); };
    host.unloadMain = [&m] { m.close(); };
    frmSetupParameters::Show(&m, host);
}

// The file list opens files as File > Open does.
void showFilesList(frmMain &m)
{
    frmViewFiles::Host host;
    // A function and not a stored value, so the list sees whether a measurement is running at the
    // moment it asks, not when it was opened.
    host.running = [&m] { return m.measurementRunning(); };
    // The unsaved-data question of File > Open.
    host.askUnsaved = [] {
        // True means "go on". Without data at risk the user is not asked at all; otherwise only
        // the answer Yes lets the opening continue.
        if (!unsavedDataAtRisk(modValue))
            return true;
        return dialogs::MsgBox(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYesNo + dialogs::vbExclamation,
                               QStringLiteral("Внимание")) == dialogs::vbYes;
    };
    host.openFile = [&m] { m.OpenFile(); };
    // The menu item is looked up at the time of the call and may be missing, hence the null test.
    // Without this step the check mark could stay on after the list has closed.
    host.uncheckMenu = [&m] {
        if (QAction *item = m.menuItem(QStringLiteral("mnuFileFiles")))
            item->setChecked(false);
    };
    frmViewFiles::Show(&m, host);
}

// The channel import refreshes the main window's bars after each channel it takes.
void showImport(frmMain &m)
{
    frmImport::Host host;
    host.running = [&m] { return m.measurementRunning(); };
    // Rebuilds all three bars, since an imported channel changes the shared channel data that they
    // show.
    host.refresh = [&m] {
        m.RefreshToolbarMainMenu();
        m.RefreshToolbarChannels();
        m.RefreshStatusBar();
    };
    frmImport::Show(&m, host);
}

// The named configurations: a restored store is read back and shown as the main window does at start.
void showConfigs(frmMain &m)
{
    // The one host function runs after a restore. LoadConfigReg must come first, because the bars
    // and the view style set after it are drawn from the settings it reads.
    frmConfig::Show(&m, {[&m] {
                        m.LoadConfigReg();
                        m.RefreshToolbarMainMenu();
                        m.RefreshToolbarChannels();
                        m.RefreshStatusBar();
                        m.SetViewStyle();
                    }});
}

// ---- Commands: every item of the menu bar and the popup menus that runs something ----
const std::vector<CommandRow> kCommands = {
    // File
    {"mnuFileRecord", [](frmMain &m, int) { m.mnuFileRecord_Click(); }},
    {"mnuFileOpen", [](frmMain &m, int) { m.mnuFileOpen_Click(); }},
    {"mnuFileSave", [](frmMain &m, int) { m.mnuFileSave_Click(); }},
    {"mnuFileFiles", [](frmMain &m, int) { m.mnuFileFiles_Click(); }, [] { return windowAvailable(u"frmViewFiles"); }},
    {"mnuFileImport", [](frmMain &m, int) { m.mnuFileImport_Click(); }, [] { return windowAvailable(u"frmImport"); }},
    {"mnuFileExport", [](frmMain &m, int) { m.mnuFileExport_Click(); }, &exportAvailable},
    {"mnuFileCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuFileProperty", [](frmMain &m, int) { m.mnuFileProperty_Click(); },
     [] { return windowAvailable(u"frmViewFileProperty"); }},
    {"mnuFileRecentFile", [](frmMain &m, int i) { m.mnuFileRecentFile_Click(i); }},
    {"mnuFileExit", [](frmMain &m, int) { m.mnuFileExit_Click(); }},
    // View
    {"mnuViewToolbarMain", [](frmMain &m, int) { m.mnuViewToolbarMain_Click(); }},
    {"mnuViewToolbarChannels", [](frmMain &m, int) { m.mnuViewToolbarChannels_Click(); }},
    {"mnuViewStatusBar", [](frmMain &m, int) { m.mnuViewStatusBar_Click(); }},
    {"mnuViewSignal", [](frmMain &m, int) { m.mnuViewSignal_Click(); }, [] { return windowAvailable(u"frmViewSignal"); }},
    {"mnuViewSpectr", [](frmMain &m, int) { m.mnuViewSpectr_Click(); }, [] { return windowAvailable(u"frmViewSpectr"); }},
    {"mnuViewSpectrum", [](frmMain &m, int) { m.mnuViewSpectrum_Click(); },
     [] { return windowAvailable(u"frmViewSpectrum"); }},
    {"mnuViewTraectoia", [](frmMain &m, int) { m.mnuViewTraectoia_Click(); },
     [] { return windowAvailable(u"frmViewTraectoria"); }},
    {"mnuViewFormaRotor", [](frmMain &m, int) { m.mnuViewFormaRotor_Click(); },
     [] { return windowAvailable(u"frmViewFormaRotor"); }},
    {"mnuViewFormaRotorDiagram", [](frmMain &m, int) { m.mnuViewFormaRotorDiagram_Click(); },
     [] { return windowAvailable(u"frmViewFormaRotorDiagram"); }},
    {"mnuViewFormaRotorSpectr", [](frmMain &m, int) { m.mnuViewFormaRotorSpectr_Click(); },
     [] { return windowAvailable(u"frmViewFormaRotorSpectr"); }},
    {"mnuViewParameters", [](frmMain &m, int) { m.mnuViewParameters_Click(); },
     [] { return windowAvailable(u"frmViewParameters"); }},
    {"mnuViewChannel", [](frmMain &m, int i) { m.mnuViewChannel_Click(i); }},
    {"mnuViewBlockFirst", [](frmMain &m, int) { m.mnuViewBlockFirst_Click(); }},
    {"mnuViewBlockPrevious", [](frmMain &m, int) { m.mnuViewBlockPrevious_Click(); }},
    {"mnuViewBlockNext", [](frmMain &m, int) { m.mnuViewBlockNext_Click(); }},
    {"mnuViewBlockLast", [](frmMain &m, int) { m.mnuViewBlockLast_Click(); }},
    {"mnuViewBlockMin", [](frmMain &m, int) { m.mnuViewBlockMin_Click(); }},
    {"mnuViewBlockMinus", [](frmMain &m, int) { m.mnuViewBlockMinus_Click(); }},
    {"mnuViewBlockPlus", [](frmMain &m, int) { m.mnuViewBlockPlus_Click(); }},
    {"mnuViewBlockMax", [](frmMain &m, int) { m.mnuViewBlockMax_Click(); }},
    {"mnuViewImposition", [](frmMain &m, int) { m.mnuViewImposition_Click(); }},
    {"mnuViewMarker", [](frmMain &m, int) { m.mnuViewMarker_Click(); }, [] { return windowAvailable(u"frmViewMarker"); }},
    {"mnuViewStatusFile", [](frmMain &m, int) { m.mnuViewStatusFile_Click(); },
     [] { return windowAvailable(u"frmStatusFileRecord"); }},
    {"mnuViewStyle", [](frmMain &m, int i) { m.mnuViewStyle_Click(i); }},
    {"mnuViewColorBack", [](frmMain &m, int i) { m.mnuViewColorBack_Click(i); }},
    // Report
    {"mnuReportMaster", [](frmMain &m, int) { m.mnuReportMaster_Click(); }},
    {"mnuReportProtokol", [](frmMain &m, int) { m.mnuReportProtokol_Click(); }},
    {"mnuReportPattern", [](frmMain &m, int) { m.mnuReportPattern_Click(); }},
    // Setup
    {"mnuSetupChannels", &setupChannels},
    {"mnuSetupObject", [](frmMain &m, int) { showWindow(u"frmSetupObject", m); }, [] { return windowAvailable(u"frmSetupObject"); }},
    {"mnuSetupRecord", [](frmMain &m, int) { showWindow(u"frmSetupRec", m); }, [] { return windowAvailable(u"frmSetupRec"); }},
    // An open table only takes the focus (its Show does that).
    {"mnuSetupCheckF", [](frmMain &m, int) { showWindow(u"frmSetupProbe", m); },
     [] { return windowAvailable(u"frmSetupProbe"); }},
    {"mnuSetupFiltr", [](frmMain &m, int) { showWindow(u"frmSetupFilter", m); },
     [] { return windowAvailable(u"frmSetupFilter"); }},
    {"mnuSetupSpectrumAnalyser", [](frmMain &m, int) { showWindow(u"frmSetupSpectrumAnalyser", m); },
     [] { return windowAvailable(u"frmSetupSpectrumAnalyser"); }},
    {"mnuSetupOtmetchick", [](frmMain &m, int) { showWindow(u"frmSetupOtmetchick", m); },
     [] { return windowAvailable(u"frmSetupOtmetchick"); }},
    {"mnuSetupReAccount", [](frmMain &m, int) { m.mnuSetupReAccount_Click(); }},
    {"mnuSetupConfigs", [](frmMain &m, int) { showWindow(u"frmConfig", m); }, [] { return windowAvailable(u"frmConfig"); }},
    {"mnuSetupParameters", [](frmMain &m, int) { showWindow(u"frmSetupParameters", m); }, [] { return windowAvailable(u"frmSetupParameters"); }},
    // Service
    {"mnuServiceLineka", [](frmMain &m, int) { showWindow(u"frmServiceLineka", m); },
     [] { return windowAvailable(u"frmServiceLineka"); }},
    {"mnuServiceEvaluation", [](frmMain &m, int) { frmServiceEvaluation::showTool(&m); }},
    {"mnuServiceDetectSensor", [](frmMain &m, int) { frmServiceDetectSensor::Show(&m); }},
    {"mnuServiceOtm", [](frmMain &m, int) { frmServiceOtmetchick::Show(&m); }},
    {"mnuHelpADC", [](frmMain &m, int) { frmViewInfoADC::Show(&m); }},
    {"mnuServiceDigitalLines", [](frmMain &m, int) { frmDigitalLines::Show(&m); }},
    {"mnuServicePlayerSound", [](frmMain &m, int) { frmPlayerSound::Show(&m); }},
    // Window
    {"mnuWindowArrange", [](frmMain &m, int i) { m.mnuWindowArrange_Click(i); }},
    {"mnuWindowClose", [](frmMain &m, int) { m.mnuWindowClose_Click(); }},
    // Help
    {"mnuHelpContents", [](frmMain &m, int) { m.mnuHelpContents_Click(); }},
    {"mnuHelpSearch", [](frmMain &m, int) { m.mnuHelpSearch_Click(); }},
    {"mnuHelpOnHelp", [](frmMain &m, int) { m.mnuHelpOnHelp_Click(); }},
    {"mnuHelpAdvice", [](frmMain &m, int) { showWindow(u"frmAdvice", m); }, [] { return windowAvailable(u"frmAdvice"); }},
    {"mnuHelpAbout", [](frmMain &m, int) { showWindow(u"frmAbout", m); }, [] { return windowAvailable(u"frmAbout"); }},
    // The oscillogram's popup
    {"mnuSignalStatusBarParameter", [](frmMain &m, int) { m.mnuSignalStatusBarParameter_Click(); }},
    {"mnuSignalControl", [](frmMain &m, int) { m.mnuSignalControl_Click(); }},
    {"mnuSignalStatusBar", [](frmMain &m, int) { m.mnuSignalStatusBar_Click(); }},
    {"mnuSignalCursor", [](frmMain &m, int i) { m.mnuSignalCursor_Click(i); }},
    {"mnuSignalScaleX", [](frmMain &m, int) { m.mnuSignalScaleX_Click(); }},
    {"mnuSignalScaleY", [](frmMain &m, int) { m.mnuSignalScaleY_Click(); }},
    {"mnuSignalLineCenter", [](frmMain &m, int) { m.mnuSignalLineCenter_Click(); }},
    {"mnuSignalLineZero", [](frmMain &m, int) { m.mnuSignalLineZero_Click(); }},
    {"mnuSignalOtmetchickLine", [](frmMain &m, int) { m.mnuSignalOtmetchickLine_Click(); }},
    {"mnuSignalBeginPoint", [](frmMain &m, int) { m.mnuSignalBeginPoint_Click(); }},
    {"mnuSignalOtmetchick", [](frmMain &m, int) { m.mnuSignalOtmetchick_Click(); }},
    {"mnuSignalViewColorProperty", [](frmMain &m, int) { m.mnuSignalViewColorProperty_Click(); }},
    {"mnuSignalDelete", [](frmMain &m, int) { m.mnuSignalDelete_Click(); }},
    {"mnuSignalSmoothly", [](frmMain &m, int) { m.mnuSignalSmoothly_Click(); }},
    {"mnuSignalZero", [](frmMain &m, int) { m.mnuSignalZero_Click(); }},
    {"mnuSignalMemory", [](frmMain &m, int) { m.mnuSignalMemory_Click(); }},
    {"mnuSignalPaste", [](frmMain &m, int) { m.mnuSignalPaste_Click(); }},
    {"mnuSignalShift", [](frmMain &m, int) { m.mnuSignalShift_Click(); }},
    {"mnuSignalCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuSignalCopyData", [](frmMain &m, int) { m.mnuSignalCopyData_Click(); }},
    // The spectrum's popup
    {"mnuSpectrStatusBarParameter", [](frmMain &m, int) { m.mnuSpectrStatusBarParameter_Click(); }},
    {"mnuSpectrStatusBar", [](frmMain &m, int) { m.mnuSpectrStatusBar_Click(); }},
    {"mnuSpectrCursor", [](frmMain &m, int i) { m.mnuSpectrCursor_Click(i); }},
    {"mnuSpectrGarmonicaN", [](frmMain &m, int i) { m.mnuSpectrGarmonicaN_Click(i); }},
    {"mnuSpectrLinesProbeFreq", [](frmMain &m, int) { m.mnuSpectrLinesProbeFreq_Click(); }},
    {"mnuSpectrViewType", [](frmMain &m, int i) { m.mnuSpectrViewType_Click(i); }},
    {"mnuSpectrEvaluation", [](frmMain &m, int i) { m.mnuSpectrEvaluation_Click(i); }},
    {"mnuSpectrCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuSpectrIntegral", &integrateSpectrum},
    // The cascade's popup
    {"mnuSpectrumStatusBar", [](frmMain &m, int) { m.mnuSpectrumStatusBar_Click(); }},
    {"mnuSpectrumViewType", [](frmMain &m, int i) { m.mnuSpectrumViewType_Click(i); }},
    {"mnuSpectrumCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    // The orbit's popup
    {"mnuTraectoriaStatusBar", [](frmMain &m, int) { m.mnuTraectoriaStatusBar_Click(); }},
    {"mnuTraectoriaCursor", [](frmMain &m, int) { m.mnuTraectoriaCursor_Click(); }},
    {"mnuTraectoriaCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuTraectoriaFirstGarmonic", [](frmMain &m, int) { m.mnuTraectoriaFirstGarmonic_Click(); }},
    {"mnuTraectoriaCenterRotor", [](frmMain &m, int) { m.mnuTraectoriaCenterRotor_Click(); }},
    {"mnuTraectoriaOtmetchick", [](frmMain &m, int) { m.mnuTraectoriaOtmetchick_Click(); }},
    {"mnuTraectoriaBeginPoint", [](frmMain &m, int) { m.mnuTraectoriaBeginPoint_Click(); }},
    // The rotor-shape popups
    {"mnuFormaView", [](frmMain &m, int i) { m.mnuFormaView_Click(i); }},
    {"mnuFormaViewColor", [](frmMain &m, int) { m.mnuFormaViewColor_Click(); }},
    {"mnuFormaViewScale", [](frmMain &m, int) { m.mnuFormaViewScale_Click(); }},
    {"mnuFormaValue", [](frmMain &m, int) { m.mnuFormaValue_Click(); }},
    {"mnuFormaCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuFormaConsole", [](frmMain &m, int) { m.mnuFormaConsole_Click(); }},
    {"mnuFormRotorSpica", [](frmMain &m, int) { m.mnuFormRotorSpica_Click(); }},
    {"mnuDiagramaViewType", [](frmMain &m, int i) { m.mnuDiagramaViewType_Click(i); }},
    {"mnuDiagramaView", [](frmMain &m, int i) { m.mnuDiagramaView_Click(i); }},
    {"mnuDiagramaViewColor", [](frmMain &m, int) { m.mnuDiagramaViewColor_Click(); }},
    {"mnuDiagramaViewScale", [](frmMain &m, int) { m.mnuDiagramaViewScale_Click(); }},
    {"mnuDiagramaValue", [](frmMain &m, int) { m.mnuDiagramaValue_Click(); }},
    {"mnuDiagramaCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuFormaRotorDiagramConsole", [](frmMain &m, int) { m.mnuFormaRotorDiagramConsole_Click(); }},
    {"mnuSpectrFormsValue", [](frmMain &m, int) { m.mnuSpectrFormsValue_Click(); }},
    {"mnuSpectrFormsCopy", [](frmMain &m, int) { m.mnuFileCopy_Click(); }},
    {"mnuSpectrFormsConsole", [](frmMain &m, int) { m.mnuSpectrFormsConsole_Click(); }},
};

// ---- Windows that the main window shows or closes by name ----
struct WindowRow {
    // The key that callers pass. It is compared exactly, upper and lower case included, and the
    // first row with the name wins, so names must be unique.
    const char *window;
    // Null makes windowAvailable return false, and with it the menu items that depend on this
    // window.
    void (*show)(frmMain &);
    // Null means that the window cannot be closed by name, and closeWindow then does nothing. The
    // modal colour dialog is such a row, as its show function returns only after it has closed.
    void (*close)();
    // Returns the open window or null. A null pointer in the row gives windowWidget the same
    // answer as a window that does not exist.
    QWidget *(*widget)();
};

// The fields are plain function pointers, so the lambdas here must not capture. What a window
// needs from the main window goes into the callbacks built inside its show function, where the
// frmMain reference is at hand.
const std::vector<WindowRow> kWindows = {
    {"frmViewColorProperty",
     [](frmMain &m) {
         // RecountAll goes through runProcedure, so a replaced recount is used here as well. The
         // callbacks are told apart only by their position: first the recount, then the status bar
         // refresh.
         frmViewColorProperty::Show({[] { RecountAll(); }, [&m] { m.RefreshStatusBar(); }, &m});
     },
     [] { frmViewColorProperty::Unload(); }, []() -> QWidget * { return frmViewColorProperty::instance(); }},
    {"frmSetupChannels", [](frmMain &m) { frmSetupChannels::Show(&m); }, [] { frmSetupChannels::Unload(); },
     []() -> QWidget * { return frmSetupChannels::instance(); }},
    {"frmSetupOtmetchick", [](frmMain &m) { frmSetupOtmetchick::Show(&m); }, [] { frmSetupOtmetchick::Unload(); },
     []() -> QWidget * { return frmSetupOtmetchick::instance(); }},
    // Modal: the call returns when the dialog is closed.
    {"frmSetupColorType", [](frmMain &m) { frmSetupColorType::ShowModal(&m); }, nullptr, nullptr},
    {"frmServiceLineka", [](frmMain &m) { frmServiceLineka::Show(&m); }, [] { frmServiceLineka::Unload(); },
     []() -> QWidget * { return frmServiceLineka::instance(); }},
    {"frmAdvice", [](frmMain &m) { frmAdvice::Show(&m); }, [] { frmAdvice::Unload(); },
     []() -> QWidget * { return frmAdvice::instance(); }},
    {"frmAbout", [](frmMain &m) { frmAbout::Show(&m); }, [] { frmAbout::Unload(); },
     []() -> QWidget * { return frmAbout::instance(); }},
    {"frmViewFiles", &showFilesList, [] { frmViewFiles::Unload(); }, []() -> QWidget * { return frmViewFiles::instance(); }},
    {"frmImport", &showImport, [] { frmImport::Unload(); }, []() -> QWidget * { return frmImport::instance(); }},
    {"frmViewFileProperty", [](frmMain &m) { frmViewFileProperty::Show(&m); }, [] { frmViewFileProperty::Unload(); },
     []() -> QWidget * { return frmViewFileProperty::instance(); }},
    {"frmStatusFileRecord", [](frmMain &m) { frmStatusFileRecord::Show(&m); }, [] { frmStatusFileRecord::Unload(); },
     []() -> QWidget * { return frmStatusFileRecord::instance(); }},
    {"frmSetupObject", [](frmMain &m) { frmSetupObject::Show(&m, {[&m] { m.RefreshStatusBar(); }}); },
     [] { frmSetupObject::Unload(); }, []() -> QWidget * { return frmSetupObject::instance(); }},
    {"frmSetupParameters", &showParameters, [] { frmSetupParameters::Unload(); },
     []() -> QWidget * { return frmSetupParameters::instance(); }},
    {"frmConfig", &showConfigs, [] { frmConfig::Unload(); }, []() -> QWidget * { return frmConfig::instance(); }},
    {"frmSetupRec",
     [](frmMain &m) {
         // The three callbacks have the same type and are matched by position: main toolbar,
         // status bar, channel bar. Swapping two of them would still compile and refresh the wrong
         // bar.
         frmSetupRec::Show(&m, {[&m] { m.RefreshToolbarMainMenu(); }, [&m] { m.RefreshStatusBar(); },
                                [&m] { m.RefreshToolbarChannels(); }});
     },
     [] { frmSetupRec::Unload(); }, []() -> QWidget * { return frmSetupRec::instance(); }},
    {"frmSetupProbe", [](frmMain &m) { frmSetupProbe::Show(&m); }, [] { frmSetupProbe::Unload(); },
     []() -> QWidget * { return frmSetupProbe::instance(); }},
    {"frmSetupFilter", [](frmMain &m) { frmSetupFilter::Show(&m); }, [] { frmSetupFilter::Unload(); },
     []() -> QWidget * { return frmSetupFilter::instance(); }},
    {"frmSetupSpectrumAnalyser", [](frmMain &m) { frmSetupSpectrumAnalyser::Show(&m); },
     [] { frmSetupSpectrumAnalyser::Unload(); }, []() -> QWidget * { return frmSetupSpectrumAnalyser::instance(); }},
    {"frmViewSignal", &showSignal, &closeSignal, &signalWidget},
    {"frmViewSpectr", &showView<frmViewSpectr>, &closeView<frmViewSpectr>, &viewWidget<frmViewSpectr>},
    {"frmViewSpectrum", &showView<frmViewSpectrum>, &closeView<frmViewSpectrum>, &viewWidget<frmViewSpectrum>},
    {"frmViewTraectoria", &showOrbit, &closeOrbit, &orbitWidget},
    {"frmViewFormaRotor", &showView<frmViewFormaRotor>, &closeView<frmViewFormaRotor>, &viewWidget<frmViewFormaRotor>},
    {"frmViewFormaRotorDiagram", &showView<frmViewFormaRotorDiagram>, &closeView<frmViewFormaRotorDiagram>,
     &viewWidget<frmViewFormaRotorDiagram>},
    {"frmViewFormaRotorSpectr", &showView<frmViewFormaRotorSpectr>, &closeView<frmViewFormaRotorSpectr>,
     &viewWidget<frmViewFormaRotorSpectr>},
    {"frmViewParameters", &showView<frmViewParameters>, &closeView<frmViewParameters>,
     &viewWidget<frmViewParameters>},
    {"frmViewMarker",
     [](frmMain &m) {
         // The callback is kept apart from the show call because it runs later, at the window's
         // request, and so needs the main window to be alive then.
         frmViewMarker::Show(&m, [&m] { m.RefreshStatusBar(); });
     },
     [] { frmViewMarker::Unload(); }, []() -> QWidget * { return frmViewMarker::instance(); }},
    {"frmEditDateTime",
     [](frmMain &m) {
         frmEditDateTime::Show(&m, [&m] { m.RefreshStatusBar(); });
     },
     [] { frmEditDateTime::Unload(); }, []() -> QWidget * { return frmEditDateTime::instance(); }},
};

// ---- View methods ----
struct ViewRow {
    // The key for callView and viewOpen. A method without a row counts as not open, so calls to it
    // are dropped, even when an override is registered.
    ViewMethod method;
    // A pointer to a member, not to a value: it names the flag, and the flag itself is read from
    // modValue at each call. The rows of one window share the same flag.
    bool MeasurementState::*openFlag;
    // Takes no arguments, so a method must find what it draws in its window or in the shared
    // state.
    void (*run)();
};

// A new ViewMethod needs a row here with the flag of its own window. With another window's flag
// the call would depend on whether that other window is open.
const std::vector<ViewRow> kViews = {
    {ViewMethod::SignalFormResize, &MeasurementState::SignalViewShown, &onSignal<&frmViewSignal::FormResize>},
    {ViewMethod::SignalBuild, &MeasurementState::SignalViewShown, &onSignal<&frmViewSignal::BuildSignal>},
    {ViewMethod::SignalOutStatusBarParameter, &MeasurementState::SignalViewShown,
     &onSignal<&frmViewSignal::OutStatusBarParameter>},
    {ViewMethod::SignalSetTypeMouseCursor, &MeasurementState::SignalViewShown,
     &onSignal<&frmViewSignal::SetTypeMouseCursor>},
    {ViewMethod::SignalPaintBackground, &MeasurementState::SignalViewShown, &signalBackground},
    {ViewMethod::SignalResetZoom, &MeasurementState::SignalViewShown, &onSignal<&frmViewSignal::resetZoom>},
    {ViewMethod::SpectrFormResize, &MeasurementState::SpectrViewShown, &onView<frmViewSpectr, &frmViewSpectr::FormResize>},
    {ViewMethod::SpectrBuild, &MeasurementState::SpectrViewShown, &onView<frmViewSpectr, &frmViewSpectr::BuildSpectr>},
    {ViewMethod::SpectrOutStatusBarParameter, &MeasurementState::SpectrViewShown,
     &onView<frmViewSpectr, &frmViewSpectr::OutStatusBarParameter>},
    {ViewMethod::SpectrPaintBackground, &MeasurementState::SpectrViewShown, &spectrBackground},
    {ViewMethod::SpectrumFormResize, &MeasurementState::SpectrumViewShown,
     &onView<frmViewSpectrum, &frmViewSpectrum::FormResize>},
    {ViewMethod::SpectrumBuild, &MeasurementState::SpectrumViewShown,
     &onView<frmViewSpectrum, &frmViewSpectrum::BuildCascadeSpectrum>},
    {ViewMethod::SpectrumPaintBackground, &MeasurementState::SpectrumViewShown, &cascadeBackground},
    {ViewMethod::TraectoriaFormResize, &MeasurementState::TraectoriaViewShown, &onOrbit<&frmViewTraectoria::FormResize>},
    {ViewMethod::TraectoriaBuild, &MeasurementState::TraectoriaViewShown, &onOrbit<&frmViewTraectoria::BuildTraectoria>},
    {ViewMethod::TraectoriaSetTypeMouseCursor, &MeasurementState::TraectoriaViewShown,
     &onOrbit<&frmViewTraectoria::SetTypeMouseCursor>},
    {ViewMethod::TraectoriaPaintBackground, &MeasurementState::TraectoriaViewShown, &orbitBackground},
    {ViewMethod::FormaRotorBuild, &MeasurementState::FormaRotorViewShown,
     &onView<frmViewFormaRotor, &frmViewFormaRotor::BuildFormaRotor>},
    {ViewMethod::FormaRotorPaintBackground, &MeasurementState::FormaRotorViewShown, &formaBackground<frmViewFormaRotor>},
    {ViewMethod::FormaRotorDiagramBuild, &MeasurementState::FormaRotorDiagramShown,
     &onView<frmViewFormaRotorDiagram, &frmViewFormaRotorDiagram::BuildFormaRotorDiagram>},
    {ViewMethod::FormaRotorDiagramPaintBackground, &MeasurementState::FormaRotorDiagramShown,
     &formaBackground<frmViewFormaRotorDiagram>},
    {ViewMethod::FormaRotorSpectrBuild, &MeasurementState::FormaRotorSpectrShown,
     &onView<frmViewFormaRotorSpectr, &frmViewFormaRotorSpectr::BuildFormaSpectrForms>},
    {ViewMethod::FormaRotorSpectrPaintBackground, &MeasurementState::FormaRotorSpectrShown,
     &formaBackground<frmViewFormaRotorSpectr>},
};

// ---- Data-file readers by the last three characters of the path ----
struct ReaderRow {
    // Must be three lower-case characters, because readDataFile cuts the path to its last three
    // and lowers them before it compares. A longer ending or one with capitals would never match.
    const char *ending;
    // Gets no path: readDataFile uses the path only to choose the row, so the reader has to take
    // the file from elsewhere.
    bool (*read)();
};

const std::vector<ReaderRow> kReaders = {
    {"vnx", &modFile::OpenDataFile},
    {"znt", &modFileZNT::ReadZntFile},
    {"tvl", &modFileTVL::ReadTvlFile},
    {"wav", &modFileWave::ReadWaveFile},
};

// ---- The export's WAVE writer: takes its target path ----
bool (*kExportWaveFile)(const QString &target) = &modFileWave::ExportWaveFile;

// ---- Procedures ----
struct ProcedureRow {
    // The same text stands in the public function that runs the procedure. Nothing checks the two
    // against each other when compiling, and runProcedure ignores a name it does not find, so
    // rename both together.
    const char *name;
    // Returns nothing, so a procedure with a result code needs a wrapper that drops it, as
    // findTachometerMarks does.
    void (*run)();
};

const std::vector<ProcedureRow> kProcedures = {
    {"RecountAll", &modRecount::RecountAll},
    {"RecountSpectr", &modRecount::RecountSpectr},
    {"AccountRefreshBlock", &modMeasurement::AccountRefreshBlock},
    {"FilesViewInitialDir", [] {
         // FilesViewInitialDir has already tested the shown flag by now. This second test covers a
         // flag that is set while no list object exists.
         if (frmViewFiles *w = frmViewFiles::instance())
             w->InitialDir();
     }},
    {"FindTachometerMarks", &findTachometerMarks},
};

// ---- Overrides for tests ----
struct WindowOverride {
    // An override replaces its table row as a whole. If this function is empty the window counts
    // as unavailable, even though the table can show it.
    std::function<void(frmMain &)> show;
    // When empty, closing by name does nothing; the table's close function is not tried instead.
    std::function<void()> close;
    // When empty, windowWidget returns null, as for a window that is not open.
    std::function<QWidget *()> widget;
};
// A static inside a function is built at its first use, so an override may be registered during
// the start of the program, whatever the order in which the files' globals are set up. The other
// override stores work the same way.
std::map<ViewMethod, std::function<void()>> &viewOverrides()
{
    static std::map<ViewMethod, std::function<void()>> m;
    return m;
}
QHash<QString, WindowOverride> &windowOverrides()
{
    static QHash<QString, WindowOverride> m;
    return m;
}
QHash<QString, std::function<bool()>> &readerOverrides()
{
    static QHash<QString, std::function<bool()>> m;
    return m;
}
QHash<QString, std::function<void()>> &procedureOverrides()
{
    static QHash<QString, std::function<void()>> m;
    return m;
}
// The optional keeps two cases apart: no value means that there is no override and the built-in
// writer is used, while a value holding an empty function means that the export is switched off.
std::optional<std::function<bool(const QString &)>> &exportOverride()
{
    static std::optional<std::function<bool(const QString &)>> w;
    return w;
}

const WindowRow *findWindow(QStringView window)
{
    for (const WindowRow &r : kWindows)
        if (window == QLatin1StringView(r.window))
            return &r;
    return nullptr;
}

// Runs a procedure by name. The caller gets no sign of a name that is unknown or switched off;
// procedureAvailable answers that question beforehand.
void runProcedure(const char *name)
{
    const QString key = QString::fromLatin1(name);
    if (auto it = procedureOverrides().constFind(key); it != procedureOverrides().constEnd()) {
        // An empty override is a deliberate "do nothing": the return below is reached either way,
        // so the table's procedure does not run in its place.
        if (*it)
            (*it)();
        return;
    }
    // The loop does not stop at a match, so two rows with the same name would both run.
    for (const ProcedureRow &r : kProcedures)
        if (qstrcmp(r.name, name) == 0 && r.run)
            r.run();
}

} // namespace

// Returns null for an unknown item, so test the result before calling it. It does not ask whether
// the item is available at present; that is what available is for. The handler's number is the
// index within a group of items, such as mnuViewStyle, and the rows of single items ignore it.
Handler handlerFor(QStringView item)
{
    for (const CommandRow &r : kCommands)
        if (item == QLatin1StringView(r.item))
            return r.run;
    return nullptr;
}

bool available(QStringView item)
{
    // A row without a condition is available as long as it has a handler, as with mnuFileExit. A
    // row with one is asked at each call: mnuHelpAbout is available only while windowAvailable
    // accepts frmAbout, so an override registered later changes the answer.
    for (const CommandRow &r : kCommands)
        if (item == QLatin1StringView(r.item))
            return r.run && (!r.provided || r.provided());
    return false;
}

bool windowAvailable(QStringView window)
{
    // The mere presence of an override decides, even when it says no: one with an empty show
    // function gives false without a look at the table.
    if (auto it = windowOverrides().constFind(window.toString()); it != windowOverrides().constEnd())
        return bool(it->show);
    const WindowRow *r = findWindow(window);
    return r && r->show;
}

// True means that a show function was found and called, not that the window is still on screen.
// For the modal colour dialog the call returns only after the user has closed it.
bool showWindow(QStringView window, frmMain &main)
{
    if (auto it = windowOverrides().constFind(window.toString()); it != windowOverrides().constEnd()) {
        // Must come before the call, since calling an empty std::function throws
        // std::bad_function_call.
        if (!it->show)
            return false;
        it->show(main);
        return true;
    }
    const WindowRow *r = findWindow(window);
    if (!r || !r->show)
        return false;
    r->show(main);
    return true;
}

// Closing an unknown window, or one without a close function, is silently ignored.
void closeWindow(QStringView window)
{
    if (auto it = windowOverrides().constFind(window.toString()); it != windowOverrides().constEnd()) {
        if (it->close)
            it->close();
        // Leaves even when the override has no close function, so a test that replaces a window
        // does not reach the real one.
        return;
    }
    if (const WindowRow *r = findWindow(window); r && r->close)
        r->close();
}

// Null has several causes: an unknown name, an entry without a widget function, or a window that
// does not exist now. Callers cannot tell them apart.
QWidget *windowWidget(QStringView window)
{
    if (auto it = windowOverrides().constFind(window.toString()); it != windowOverrides().constEnd())
        return it->widget ? it->widget() : nullptr;
    const WindowRow *r = findWindow(window);
    return r && r->widget ? r->widget() : nullptr;
}

// Reads the window's flag in modValue and does not look for the window object, so the flag must be
// kept in step with the window. Overrides of windows or views do not change the answer.
bool viewOpen(ViewMethod method)
{
    for (const ViewRow &r : kViews)
        if (r.method == method)
            return modValue.*(r.openFlag);
    return false;
}

void callView(ViewMethod method)
{
    // This test stands before the override lookup, so a replacement also runs only while the view
    // is flagged open. A test that expects its override to be called must set the flag first.
    if (!viewOpen(method))
        return;
    if (auto it = viewOverrides().find(method); it != viewOverrides().end()) {
        // An empty override silences the method, and the return after it keeps the real window
        // from being called.
        if (it->second)
            it->second();
        return;
    }
    for (const ViewRow &r : kViews)
        if (r.method == method && r.run)
            r.run();
}

// Has three outcomes: no value when no reader fits the ending, otherwise the true or false that
// the reader itself returned. Callers must not treat "no reader" and "reader returned false" as
// the same case.
std::optional<bool> readDataFile(const QString &path)
{
    // For "data/RUN.WAV" this gives "wav". The dot is not looked at, and a path of fewer than
    // three characters is used whole.
    const QString ending = path.right(3).toLower();
    if (auto it = readerOverrides().constFind(ending); it != readerOverrides().constEnd()) {
        // An empty override hides the built-in reader for this ending, so the file type is
        // reported as having no reader.
        if (!*it)
            return std::nullopt;
        return (*it)();
    }
    for (const ReaderRow &r : kReaders)
        if (ending == QLatin1StringView(r.ending))
            return r.read ? std::optional<bool>(r.read()) : std::nullopt;
    return std::nullopt;
}

// Follows the same pattern as readDataFile: no value when there is no writer, otherwise the
// writer's own result.
std::optional<bool> exportWaveFile(const QString &target)
{
    // The condition tests whether an override is registered; the test inside asks whether its
    // function is empty. Mixing up the two would turn a switched-off export back into the built-in
    // one.
    if (const auto &w = exportOverride()) {
        if (!*w)
            return std::nullopt;
        return (*w)(target);
    }
    if (!kExportWaveFile)
        return std::nullopt;
    return kExportWaveFile(target);
}

// Makes the same two decisions as exportWaveFile without writing a file, so keep both in step. The
// mnuFileExport row uses it as its condition.
bool exportAvailable()
{
    if (const auto &w = exportOverride())
        return bool(*w);
    return kExportWaveFile != nullptr;
}

// Uses the same order as runProcedure, override before table, so its answer agrees with what a run
// would do.
bool procedureAvailable(const QString &name)
{
    if (auto it = procedureOverrides().constFind(name); it != procedureOverrides().constEnd())
        return bool(*it);
    for (const ProcedureRow &r : kProcedures)
        if (name == QLatin1StringView(r.name))
            return r.run != nullptr;
    return false;
}

// Goes by name and not straight to modRecount, so that an override registered for "RecountAll"
// takes effect for every caller of this function. The functions below work in the same way.
void RecountAll()
{
    runProcedure("RecountAll");
}

void RecountSpectr()
{
    runProcedure("RecountSpectr");
}

void AccountRefreshBlock()
{
    runProcedure("AccountRefreshBlock");
}

// Differs only in its first letter from the private findTachometerMarks, which the table row
// calls. Callers outside use this one, as the private one would pass by an override.
void FindTachometerMarks()
{
    runProcedure("FindTachometerMarks");
}

void FilesViewInitialDir()
{
    // The only one of these functions with a condition of its own. It also holds back an override:
    // while the list is not flagged as shown, neither the replacement nor the real procedure runs.
    if (modValue.FilesViewShown)
        runProcedure("FilesViewInitialDir");
}

// A second call for the same method replaces the first, and an empty function turns the method
// off. The open flag still applies, see callView.
void overrideView(ViewMethod method, std::function<void()> run)
{
    viewOverrides()[method] = std::move(run);
}

void overrideWindow(const QString &window, std::function<void(frmMain &)> show, std::function<void()> close,
                    std::function<QWidget *()> widget)
{
    // The name need not be in the table: since overrides are searched first, a name known only
    // here can be shown and closed too. All three functions are replaced together, so pass each
    // one that is still needed.
    windowOverrides()[window] = {std::move(show), std::move(close), std::move(widget)};
}

// The ending must be given in lower case and with exactly three characters for a normal path. One
// registered as "WAV" would never be found, because readDataFile looks for "wav".
void overrideReader(const QString &ending, std::function<bool()> read)
{
    readerOverrides()[ending] = std::move(read);
}

void overrideExport(std::function<bool(const QString &)> write)
{
    // The assignment always leaves a value in the optional, even for an empty function. Passing an
    // empty function therefore switches the export off and does not bring the built-in writer
    // back.
    exportOverride() = std::move(write);
}

// A new name makes procedureAvailable answer true, but the public functions above run only their
// own fixed names.
void overrideProcedure(const QString &name, std::function<void()> run)
{
    procedureOverrides()[name] = std::move(run);
}

// The way back to the tables, for all five stores at once. Call it after a test, because the
// stores last as long as the program and would carry over into the next one.
void clearOverrides()
{
    viewOverrides().clear();
    windowOverrides().clear();
    readerOverrides().clear();
    procedureOverrides().clear();
    // Must be a reset and not the assignment of an empty function, which would count as an
    // override that switches the export off.
    exportOverride().reset();
}

} // namespace commands
