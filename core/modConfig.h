// Loading and saving the user's settings (application "Varnetrix" of the settings store), the reset
// of the store, the check for an improper termination at start, and the start-up's own counter.
#pragma once

#include <QString>
#include <cstdint>

// What the settings load needs of the main window: the checked state of its option menus, its bars,
// and the handlers it runs between keys. frmMain implements it; tests record the calls.
class ConfigLoadSeam {
public:
    virtual ~ConfigLoadSeam() = default;

    // A single option item of the main window's menus, by its name ("mnuSignalControl").
    virtual void setMenuChecked(const QString &menu, bool checked) = 0;
    virtual bool isMenuChecked(const QString &menu) const = 0;
    virtual void setMenuEnabled(const QString &menu, bool enabled) = 0;

    // A menu array ("mnuSignalCursor"): item `index` becomes the one checked item of the array;
    // kNoItem, or an index the array does not have, leaves no item checked.
    static constexpr int kNoItem = -1;
    virtual void checkMenuItem(const QString &menuArray, int index) = 0;

    // The main window's bars and windows.
    virtual void setToolbarMainVisible(bool visible) = 0;     // ToolbarMain
    virtual void setToolbarChannelsVisible(bool visible) = 0; // ToolbarChannels
    virtual void setStatusBarVisible(bool visible) = 0;       // StatusBar
    virtual void showFilesView() = 0; // frmViewFiles, modeless, owned by the main window
    virtual void SpectrViewTypeChange(int16_t viewType) = 0;
    virtual void SpectrumViewTypeChange(int16_t viewType) = 0;
    virtual void mnuViewImposition_Click() = 0;

    // Procedures of other modules that the load runs between keys. The defaults compute on the
    // measurement state (AccountStepDesc and AccountRefreshBlock through the recompute step's and the
    // measurement control's own procedures); the main window may route them elsewhere.
    virtual void CountChannelsOn();
    virtual QString SpectrRangeCaption();
    virtual int32_t AccountStepDesc(int32_t &n);
    virtual int32_t AccountRefreshBlock();
};

// Reads every setting into the measurement state and, through the seam, into the option menus and
// bars. A text that cannot be read gives its key's default and the load goes on; counts, codes and
// indexes are kept inside their ranges.
void LoadConfigReg(ConfigLoadSeam &seam);

// The start-up check: when the last run did not end normally (Config/GoodRun is 0 or missing),
// offers the protected mode (Yes resets the store); then marks the run as running and loads. When
// the settings cannot be read, it says so (ShowSettingsNotRead) and asks nothing.
void LoadConfig(ConfigLoadSeam &seam);

// Stores the channel table, the measurement settings and PathFileData (while a data file is in
// memory) at once: the user's set-up held apart (UserSetupHeld) in place of the record's while one
// is held. A value the store already holds, or that the load read from it, changes nothing.
void SaveConfig();

// Empties the application's store except the recent-file list; the next load shows channel 1. The
// keys deleted are those the store read from the file (and those stored since): keys the file gains
// afterwards (another run, a hand edit) stay.
void ResetConfig();

// The part of the start-up before the main window: page 1, an empty record (nothing to lose), one
// more launch counted (unless the counter cannot be read), the tables.
void StartUpMainPrepare();

// Settings that cannot be written (a settings folder that is read-only, a disk that is full): the
// program goes on with the settings it holds, writes them once the folder takes them, and says so
// once a session. The message names the folder.
QString settingsNotWrittenText(const QString &folder);
// Settings that cannot be read (a folder without permission, something that is no file in the
// file's place): the program runs on its defaults, writes nothing until they can be read and then
// only its own changes. The message names the folder.
QString settingsNotReadText(const QString &folder);
// A write that would make the file larger than the store reads: not written.
QString settingsTooLargeText(const QString &folder);
// The message when the settings cannot be written as the program ends: the changes not written are
// lost. Names the folder as the message above does.
QString settingsLostText(const QString &folder);
// Shows the first message (an exclamation box titled "Внимание") the first time in the session;
// later calls say nothing. A write refused for the file's size is told with its own message, once;
// a write held back because the file still cannot be read is not told once ShowSettingsNotRead has
// spoken. While the program ends (a SettingsEnding lives) it shows the message of the end instead,
// once, whether or not the first was shown.
void ShowSettingsNotWritten(const QString &folder);
// Lives while the program ends: from the main window's unload until what the closing windows store
// has been written (declare it before the settings::Batch of the unload, so that it outlives it).
class SettingsEnding {
public:
    SettingsEnding();
    ~SettingsEnding();
    SettingsEnding(const SettingsEnding &) = delete;
    SettingsEnding &operator=(const SettingsEnding &) = delete;
};
// Shows the message about settings not read (exclamation box titled "Внимание"); after it, writes
// that fail because the file still cannot be read are not told again while the program runs.
void ShowSettingsNotRead(const QString &folder);
// Has the settings store call ShowSettingsNotWritten whenever a write fails.
void InstallSettingsWriteNotice();
// The next failure is told again, as in a new session (tests).
void resetSettingsWriteNotice();

// The application names of the store.
inline const QString kSettingsApp = QStringLiteral("Varnetrix");
inline const QString kLaunchCounterApp = QStringLiteral("Start");
