// Measurement control: the start-and-stop command (the main window's mnuFileRecord and its toolbar
// button "Record"), the acquisition tick of the main window's Timer1, and the sizing of the stream's
// blocks. A live measurement is the library's acquisition stream; a continuous record is the
// library's record thread, whose steps the recording module installs through setRecordMode.
//
// The main window's controls are reached through MeasurementSeam, which frmMain implements (tests
// use their own); frmMain.mnuFileRecord_Click and frmMain.Timer1_Timer only forward here.
//
// Windows learn that a measurement started or stopped from the control's one signal, runningChanged;
// none of them asks in a loop.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace modMeasurement {

// The measurement control as the windows see it: it tells them when a measurement has started
// (the module delivers, the command reads "Останов измерений") and when it has stopped (the last
// samples are in memory and the command is free again). Between the two, modRecount's
// measurementRunning() is true. A start that is refused tells nothing.
class MeasurementControl : public QObject {
    Q_OBJECT
public:
    static MeasurementControl &instance();

signals:
    void runningChanged(bool running);

private:
    MeasurementControl() = default;
};

// Connects `window` to the control: `follow` runs at every start and stop, until the window goes.
void followRunning(QObject *window, std::function<void()> follow);

// What the command and the tick need of the main window.
class MeasurementSeam {
public:
    virtual ~MeasurementSeam() = default;
    // mnuFileRecord checked: a measurement runs.
    virtual bool recordChecked() const = 0;
    virtual void setRecordChecked(bool checked) = 0;
    // mnuFileRecord and the toolbar button "Record" enabled or disabled, then the toolbar redrawn.
    virtual void setRecordEnabled(bool enabled) = 0;
    // The button "Record" shown pressed (value 1) or released (value 0).
    virtual void setRecordButtonPressed(bool pressed) = 0;
    virtual void RefreshToolbarMainMenu() = 0;
    virtual void RefreshStatusBar() = 0;
    // The channel toolbar shows the channel table in force again (another table was put in force).
    virtual void RefreshToolbarChannels() {}
    // frmMain.ActivateElements: True = no measurement runs.
    virtual void ActivateElements(bool idle) = 0;
    // Timer1 at 1 ms (precise) and TimerIcon at 100 ms, or both stopped.
    virtual void setTimersRunning(bool running) = 0;
    virtual void RestoreIconToTask() = 0;
    // The main window's hourglass, or the default cursor again.
    virtual void setWaitCursor(bool wait) = 0;
    // The data file whose samples are in memory (frmMain.setDataFilePath); empty: none, the samples
    // are a live measurement's that no file holds yet.
    virtual void setDataFilePath(const QString &path) = 0;
};

// The continuous record's own steps. Until the recording module installs them, a start with
// SolidMode set is refused (nothing starts, the command is unchecked again).
struct RecordMode {
    // The record file's path (and the question about an existing file); false when the user
    // cancelled, and nothing is started.
    std::function<bool(MeasurementSeam &)> prepare;
    // From the header to ReadDataToFile, which fills `serial` (17 zeroed bytes); its status (0: started,
    // and the status window shown).
    std::function<int32_t(MeasurementSeam &, char *serial)> start;
    // One tick's copy of the display ring; true when the record thread has ended by itself.
    std::function<bool(MeasurementSeam &)> copy;
    // StopRDTF, the status window and the last page; StopRDTF's status.
    std::function<int32_t(MeasurementSeam &)> stop;
    // Optional: what happened, in words, for a stop whose status is not 0 (the second line of its
    // "Error: " message; empty: nothing to add).
    std::function<QString()> stopDetail;
    bool installed() const { return prepare && start && copy && stop; }
};
// Installs the recording module's steps; returns the previous ones.
RecordMode setRecordMode(RecordMode mode);

// frmMain.mnuFileRecord_Click: starts a measurement, or asks the running one to stop (the next
// tick stops it).
void mnuFileRecord_Click(MeasurementSeam &main);

// frmMain.Timer1_Timer: copies the newest frames, checks overload and gaps, performs a stop that was
// asked for (or that a failed stream forces), then runs the recompute step. A tick that arrives
// while one is being handled is dropped.
void Timer1_Timer(MeasurementSeam &main);

// The runout channels' 20 Hz low-pass that the stop runs when StatusFilterBienie is set, under the
// notice "Подождите, идет фильтрация сигналов датчиков биения ...". When the library cannot filter the
// record (fewer than two rows, say), a box says so and why. The library's result: 0 filtered.
int32_t FilterRunoutSensors();

// RefreshBlock: the largest power of two not above the frames of one refresh period
// (TimeRefresh x FreqDescR); at least 1.
void AccountRefreshBlock();
// The block AccountRefreshBlock sets for a refresh period and a rate per channel.
int32_t refreshBlock(float timeRefresh, int32_t freqDescR);

// The message that stops a live measurement whose stream thread ended with an error: the status of
// CopySignalData (27 + the thread's end code).
QString streamErrorText(int32_t status);

} // namespace modMeasurement
