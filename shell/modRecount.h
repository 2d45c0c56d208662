// The recompute step: the one place where everything derived from the sample matrix is brought up
// to date and every open window is redrawn from the measurement state. All numerical work is done
// by the library's kernels; these procedures fix which of them run, with which shared variables, and
// which windows are refreshed. Work is skipped for every window that is closed.
//
// The windows are reached through calls they register here (setWindowCall), once, when they are
// created; a call runs only while its window's open flag is set. The main window answers the
// checked state of its menu items (setMenuCheckedQuery). A test observes every step, library calls
// and window calls alike, through setStepObserver.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace modRecount {

// The steps of the recompute procedures, in the terms a test observes them.
enum class Step {
    NoticeShow,                  // frmWarning shown with "Подождите, идет обработка данных ..."
    ChannelSpectr,               // AccountSpectrFull for a channel (the observer gets the channel)
    Probe,                       // AccountProbe (the observer gets the channel)
    VolumeField,                 // AccountVolumeField, or the current channel's band values asked for
                                 // (bandValues::ensure; the observer gets the channel)
    SignalMax,                   // AccountSignalMax
    Marks,                       // Otmetchick
    CutSignal,                   // CutSignal
    SpectrBuild,                 // frmViewSpectr.BuildSpectr
    SpectrOutStatusBarParameter, // frmViewSpectr.OutStatusBarParameter
    SpectrumBuild,               // frmViewSpectrum.BuildCascadeSpectrum
    SignalSetMaxValueMas,        // frmViewSignal.SetMaxValueMas
    SignalAccountChannelY0,      // frmViewSignal.AccountChannelY0
    SignalBuild,                 // frmViewSignal.BuildSignal
    SignalOutStatusBarParameter, // frmViewSignal.OutStatusBarParameter
    TraectoriaBuild,             // frmViewTraectoria.BuildTraectoria
    FormaRotorAccount,           // FormaRotorAccount (the observer gets its result)
    FormaRotorInitData,          // frmViewFormaRotor.InitData
    FormaRotorDiagramInitData,   // frmViewFormaRotorDiagram.InitData
    FormaRotorSpectrInitData,    // frmViewFormaRotorSpectr.InitData
    ConsoleFormaRotorReport,     // the open console's rotor-shape report of the record in memory
    FilePropertyOutData,         // frmViewFileProperty.OutData
    PlayerBuildWaveFile,         // frmPlayerSound.BuildWaveFile
    SetupProbeReload,            // frmSetupProbe rebuilt from the state (unloaded and shown again)
    SetupFilterReload,           // frmSetupFilter, the same
    ColorPropertyOutInfoColor,   // frmViewColorProperty.OutInfoColor
    ParametersOutData,           // frmViewParameters.OutData
    MarkerRecordRows,            // frmViewMarker.ShowRecordMarkers
    NoticeClose,                 // frmWarning unloaded
};
QString stepName(Step step);

// A window registers what each of its steps does (SpectrBuild and SpectrOutStatusBarParameter for
// frmViewSpectr, ...); an empty function takes it away. Registering a library or notice step has
// no effect.
void setWindowCall(Step step, std::function<void()> call);

// The main window's menu items read here: "mnuFileRecord" (checked while a measurement runs),
// "mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter". Until set, every item reads
// unchecked.
void setMenuCheckedQuery(std::function<bool(const char *menuItem)> query);
bool menuChecked(const char *menuItem);
bool measurementRunning();
// The main window's rotation-speed panel: run after a pass of RecountAll has found the tachometer
// marks (and so the speed, RotorSpeedText) of the samples in memory. An empty function takes it away.
void setSpeedPanelCall(std::function<void()> call);
// True while a pass of RecountAll draws its views after finding the tachometer marks of the data and
// window they draw: the oscillogram then uses those marks instead of finding them again.
bool marksKnownInPass();
// True while a pass of RecountAll runs.
bool passRunning();

// Tests: every step as it is taken, with its argument (channel, result or 0).
void setStepObserver(std::function<void(Step, int32_t)> observer);

// ---- The procedures ----

// The full pass after every change of the samples or of the settings they are analysed with.
// A call made while a pass runs (from a window's redraw, say) is not nested: the running pass is
// followed by one more. Whenever it measures anything against the tachometer marks (the spectrum
// and its phases, the constant components) it finds the marks of the samples first, and so does
// every pass while no measurement runs: the rotation speed of the record in memory (RotorSpeedText)
// follows the marks it found, and the speed panel (setSpeedPanelCall) follows the speed. The
// read-out window gets the current channel's constant component whatever else is open. The current
// channel's band values, while a window shows them, are made or asked for (bandValues::ensure).
void RecountAll();
// The tachometer marks of the samples in memory over the window or the selection (Otmetchick), and
// the rotation-speed text of the speeds they give (RotorSpeedText; empty without a tachometer channel).
void FindMarksAndSpeed();
// The lighter pass after the current channel or the analysed range changed: the current channel's
// spectrum, its probe values when a parameter bar asks for them, and the spectral views.
void RecountSpectr();
// Spectrum, band values and probe values of channel ch, computed on this thread (the protocols
// and the orbit wait for them); afterwards the shared spectral results (VolumeFieldMax and
// VolumeFieldMean among them) describe ch, and for the current channel the read-outs' band values
// are these. The band and probe values are those of the whole analysed range at any FFT block size.
void RecountChannelParameters(int32_t ch);
// Spectrum and probe values of channel ch (the first harmonic among them), as
// RecountChannelParameters leaves them, without the band values: the orbit's ellipse.
void RecountChannelProbe(int32_t ch);
// The spectrum of channel ch over whole revolutions of the selection or the window; the FFT
// amplitudes only while the spectrum view is open or the oscillogram shows its parameter bar. The
// spectrum is that of the FFT block in use (what the spectrum view shows); when the block holds
// fewer points than the range is stretched onto and a parameter bar shows the values derived from
// the spectrum, the whole range's spectrum is made too and kept apart (SpectrWhole...) for them
// (valueSpectrum).
void AccountChannelSpectr(int32_t ch);
// The orbit pair: the next channel's constant component, then the current channel's spectrum,
// which is what the shared spectral arrays hold afterwards.
void AccountOrbitSpectra();
// Resamples the record to the whole revolutions between the first and the last tachometer mark.
void CutToRevolutions();
// The rotor shape (FormaRotorAccount) of the rows that hold samples, its result kept with the record
// it ran on (keepFormaRotorResult): 0 when the result arrays hold its shape, 1..7 why none was found.
int32_t AccountFormaRotor();
// Line spacing and line count of the spectrum of n samples per channel at the FFT block size in use:
// the rows stretched onto the power of two at or above them (at most 524288 points), the block's
// first points of that stretch transformed, lines counted up to half the rate (the record's own
// spacing when the block holds the whole stretch, and with no block size, "Нет"). Nothing changes
// for no samples.
void AccountStepDesc(int32_t &n);
// The first tachometer channel that is on, 0 when there is none.
int32_t FindOtmetchickChannel();
// Channels that are both on and shown.
int32_t CountChannelsActive();

// The last input: 16 with differential inputs, else 32.
int32_t lastInput();

} // namespace modRecount
