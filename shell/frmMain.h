// The main window: a multiple-document parent holding every view, the menu bar with its seven
// menus and the seven hidden popup menus of the views, the two toolbars and the status bar.
// Its option items mirror the view-option model (core/viewOptions.h); what its commands run is
// listed in shell/commandTable.cpp.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace mdilayout {
class Arranger;
}

class QAction;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;

// The data file named on the command line: the only argument, trimmed, without enclosing double
// quotes; empty when there is none or more than one.
QString commandLineDataFile(const QStringList &arguments);

class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The one main window while it exists, else nullptr.
    static frmMain *instance();

    // ---- Public methods ----
    void SubReadSolidBlock();
    void ActivateElements(bool idle);
    void LoadConfig();
    void LoadConfigReg();
    void RefreshToolbarChannels();
    void RefreshStatusBar();
    void ReadRecentFile();
    void AddNewRecentFile();
    // Whether the file was read (a file not read has been reported by its reader).
    bool OpenFile();
    void OutPathFileDataToStatusBar();
    void RefreshToolbarMainMenu();
    void SelectActiveChannel(int32_t channel);
    void SetTypeCursorViewSignal(int16_t index);
    void SetTypeCursorViewSpectr(int16_t index);
    void SignalLineCenter();
    void SetViewStyle();
    void SpectrViewTypeChange(int16_t index);
    void SpectrumViewTypeChange(int16_t index);
    void TraectoriaCursorChange();
    void SignalBeginPoint();
    void TraectoriaBeginPointView();
    void RefreshToolbarMainMenuSolidBlock();

    // The notification-area icon.
    void AddIconToTask();
    void DeleteIconFromTask();
    void RestoreIconToTask();

    // ---- Toolbars, status bar and notification icon (shell/frmMainBars.cpp) ----
    void ToolbarMain_ButtonClick(const QString &key);
    void ToolbarChannels_ButtonClick(const QString &key, int position);
    void ToolbarChannels_MouseUp(int button, int shift);
    void StatusBar_PanelClick(const QString &key);
    void TimerIcon_Timer();
    void Picture1_MouseMove(int message);

    // ---- Window events ----
    void MDIForm_Load();
    void MDIForm_QueryUnload(int &cancel);
    void MDIForm_Resize();
    void MDIForm_Unload();
    void MDIForm_OLEDragDrop(const QStringList &files);

    // ---- Menu commands ----
    void mnuFileRecord_Click(); // shell/measurementMain.cpp
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileExport_Click();
    void mnuFileImport_Click();
    // Report > "Мастер протокола": the wizard and its protocol (reports/frmReportWizard.h).
    void mnuReportMaster_Click();
    void mnuFileFiles_Click();
    void mnuFileProperty_Click();
    void mnuFileRecentFile_Click(int index);
    void mnuFileExit_Click();
    void mnuViewSignal_Click();
    void mnuViewSpectr_Click();
    void mnuViewSpectrum_Click();
    void mnuViewTraectoia_Click();
    void mnuViewParameters_Click();
    void mnuViewFormaRotor_Click();
    void mnuViewFormaRotorDiagram_Click();
    void mnuViewFormaRotorSpectr_Click();
    void mnuViewMarker_Click();
    void mnuViewStatusFile_Click();
    void mnuViewToolbarMain_Click();
    void mnuViewToolbarChannels_Click();
    void mnuViewStatusBar_Click();
    void mnuViewChannel_Click(int index);
    void mnuViewImposition_Click();
    // Paging through a continuous record (shell/pagingMain.cpp).
    void mnuViewBlockFirst_Click();
    void mnuViewBlockPrevious_Click();
    void mnuViewBlockNext_Click();
    void mnuViewBlockLast_Click();
    void mnuViewBlockMin_Click();
    void mnuViewBlockMinus_Click();
    void mnuViewBlockPlus_Click();
    void mnuViewBlockMax_Click();
    void mnuViewStyle_Click(int index);
    void mnuViewColorBack_Click(int index);
    void mnuWindowArrange_Click(int index);
    void mnuWindowClose_Click();
    void mnuHelpContents_Click();
    void mnuHelpSearch_Click();
    void mnuHelpOnHelp_Click();
    // Report > Протокол and По шаблону (shell/protocolMain.cpp).
    void mnuReportProtokol_Click();
    void mnuReportPattern_Click();

    // ---- View option commands ----
    void mnuSignalStatusBarParameter_Click();
    void mnuSignalControl_Click();
    void mnuSignalStatusBar_Click();
    void mnuSignalCursor_Click(int index);
    void mnuSignalScaleX_Click();
    void mnuSignalScaleY_Click();
    void mnuSignalLineCenter_Click();
    void mnuSignalLineZero_Click();
    void mnuSignalOtmetchickLine_Click();
    void mnuSignalBeginPoint_Click();
    void mnuSignalOtmetchick_Click();
    void mnuSignalViewColorProperty_Click();
    // The signal editing commands (shell/signalEditMain.cpp).
    void mnuSignalDelete_Click();
    void mnuSignalSmoothly_Click();
    void mnuSignalZero_Click();
    void mnuSignalMemory_Click();
    void mnuSignalPaste_Click();
    void mnuSignalShift_Click();
    void mnuSignalCopyData_Click();
    void mnuSetupReAccount_Click();
    void mnuSpectrStatusBarParameter_Click();
    void mnuSpectrStatusBar_Click();
    void mnuSpectrCursor_Click(int index);
    void mnuSpectrGarmonicaN_Click(int index);
    void mnuSpectrLinesProbeFreq_Click();
    void mnuSpectrViewType_Click(int index);
    void mnuSpectrEvaluation_Click(int index);
    void mnuSpectrumStatusBar_Click();
    void mnuSpectrumViewType_Click(int index);
    void mnuTraectoriaStatusBar_Click();
    void mnuTraectoriaCursor_Click();
    void mnuTraectoriaFirstGarmonic_Click();
    void mnuTraectoriaCenterRotor_Click();
    void mnuTraectoriaOtmetchick_Click();
    void mnuTraectoriaBeginPoint_Click();
    void mnuFormaView_Click(int index);
    void mnuFormaViewColor_Click();
    void mnuFormaViewScale_Click();
    void mnuFormaValue_Click();
    void mnuFileCopy_Click();
    void mnuFormRotorSpica_Click();
    void mnuFormaConsole_Click();
    void mnuFormaRotorDiagramConsole_Click();
    void mnuSpectrFormsConsole_Click();
    void mnuDiagramaViewType_Click(int index);
    void mnuDiagramaView_Click(int index);
    void mnuDiagramaViewColor_Click();
    void mnuDiagramaViewScale_Click();
    void mnuDiagramaValue_Click();
    void mnuSpectrFormsValue_Click();

    // ---- For the other windows and the tests ----
    // A menu item by name ("mnuFileOpen"), or an item of a menu array by name and number.
    QAction *menuItem(const QString &name, int index = -1) const;
    // A menu or submenu by name ("mnuSignal", "mnuViewChannels"); the popups are shown from here.
    QMenu *menu(const QString &name) const;
    // Runs the command of a menu item as a click does.
    void runCommand(const QString &item, int index = -1);
    // True while a measurement runs: the record command is checked or the acquisition timer runs.
    bool measurementRunning() const;
    // True (and said on the status bar) when a measurement runs, so that no file may be opened.
    bool openRefusedWhileMeasuring();
    // The data file whose samples are in memory (DataFileInMemory) becomes `path`, and so does
    // PathFileData. Opening and saving set it; so does a record when it starts. A file that cannot be
    // opened puts PathFileData back to it.
    void setDataFilePath(const QString &path);
    QString dataFilePath() const;
    // The arguments after the program's name; the command line of the load.
    void setCommandLine(const QStringList &arguments) { commandLine_ = arguments; }

    QMdiArea *mdiArea() const { return mdi_; }
    QToolBar *ToolbarMain = nullptr;
    QToolBar *ToolbarChannels = nullptr;
    QStatusBar *StatusBar = nullptr;
    QTimer Timer1;
    void Timer1_Timer(); // the acquisition tick, shell/measurementMain.cpp
    QTimer TimerIcon;
    // The page and scale fields of a continuous record on the main toolbar.
    QLineEdit *txtBlock = nullptr;
    QLineEdit *txtSolidBlockM = nullptr;
    int32_t IconFrame = 0; // the next picture of the notification-area icon's animation

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class LoadSeam;
    // The record command, the acquisition timer and the recompute step's windows (measurementMain.cpp).
    void connectMeasurement();
    struct Item {
        QString name;
        int index;
    };
    // One row of a menu's table: an item (name, caption, shortcut, index in its item array or -1,
    // and whether it carries a check mark of its own), or a separator line where the name is empty.
    struct MenuRow {
        const char *name = nullptr;
        const char *caption = "";
        const char *shortcut = "";
        int index = -1;
        bool checkable = false;
    };

    void buildBars();
    void buildMenus();
    void buildPaging(); // the page fields on the main toolbar (shell/pagingMain.cpp)
    // What the data files, the page reader, the recording-status window and the record mode need of
    // the main window: installed by the load, taken back when the window goes
    // (shell/recordModeMain.cpp).
    void installRecordServices();
    void removeRecordServices();
    QMenu *addMenu(QMenu *parent, const QString &name, const QString &caption);
    QAction *addItem(QMenu *parent, const QString &name, const QString &caption, const QString &shortcut = {},
                     int index = -1, bool checkable = false);
    void addSeparator(QMenu *parent, const QString &name = {});
    // The rows of a menu's table, in order.
    void addItems(QMenu *parent, std::initializer_list<MenuRow> rows);
    void onTriggered(QAction *action);
    void setItemEnabled(const QString &name, int index, bool enabled);
    void syncOptionItems();
    void syncBars();

    void optionToggle(const char *key);
    void optionGroup(const char *key, int index);
    void optionCall(int redraw);
    bool askUnsavedData(const QString &question);
    void tileSubWindows(bool horizontal);
    void cascadeSubWindows();
    // The shown windows that are not minimised, in the given order.
    std::vector<QMdiSubWindow *> arrangedSubWindows(QMdiArea::WindowOrder order) const;

    // The window's inner rectangle when it is neither maximised nor minimised: the one it was last
    // seen at in that state (and the one before, for a window manager that sizes before it says).
    QRect normalFrame() const;
    void noteNormalFrame();
    QRect normal_;
    QRect normalBefore_;

    QMdiArea *mdi_ = nullptr;
    // The arrangement in force, followed when the area changes size.
    mdilayout::Arranger *arranger_ = nullptr;
    // The samples Memory kept for Paste (empty until the first Memory).
    std::vector<int16_t> SignalBuffer;
    QAction *txtBlockAction_ = nullptr;       // shows and hides txtBlock on the toolbar
    QAction *txtSolidBlockMAction_ = nullptr; // likewise txtSolidBlockM
    std::map<QString, QAction *> items_;  // "mnuFileOpen", "mnuViewChannel(3)"
    std::map<QString, QMenu *> menus_;
    std::map<QAction *, Item> actionItems_;
    QStringList commandLine_;
    std::unique_ptr<LoadSeam> loadSeam_;
    int optionsToken_ = 0;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool syncing_ = false;
};
