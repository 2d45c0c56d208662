// What the main window's commands run, and how it reaches the windows, views and procedures that
// other parts of the program provide. Each part adds its rows here when it is built:
//  - commands: a menu item (array) and the handler it runs; an item without a handler stays
//    disabled, so no menu item ever leads nowhere;
//  - windows: showing, closing and finding the one instance of a window;
//  - view methods: what a view does when an option changes or a background is repainted; called
//    only while the view is open;
//  - readers: the data-file reader for a file-name ending;
//  - procedures: the recompute steps and the refresh-block sizing.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class QWidget;
class frmMain;

namespace commands {

using Handler = void (*)(frmMain &main, int index);

struct CommandRow {
    const char *item;  // the menu item, e.g. "mnuSetupChannels"
    Handler run;       // nullptr: not available yet
};

// The handler of a menu item, or nullptr when the command is not available.
Handler handlerFor(QStringView item);
bool available(QStringView item);

// Windows by name ("frmViewColorProperty"). Each call does nothing (or gives false / nullptr) for
// a window that does not exist yet.
bool windowAvailable(QStringView window);
bool showWindow(QStringView window, frmMain &main); // shown modeless; false when not available
void closeWindow(QStringView window);                // unloads it
QWidget *windowWidget(QStringView window);          // the live instance, or nullptr

enum class ViewMethod {
    SignalFormResize,
    SignalBuild,
    SignalOutStatusBarParameter,
    SignalSetTypeMouseCursor,
    SignalPaintBackground,
    SignalResetZoom,       // zoom slider to 0 and the time bar to 1, after a file is opened
    SpectrFormResize,
    SpectrBuild,
    SpectrOutStatusBarParameter,
    SpectrPaintBackground,
    SpectrumFormResize,
    SpectrumBuild,
    SpectrumPaintBackground,
    TraectoriaFormResize,
    TraectoriaBuild,
    TraectoriaSetTypeMouseCursor,
    TraectoriaPaintBackground,
    FormaRotorBuild,
    FormaRotorPaintBackground,
    FormaRotorDiagramBuild,
    FormaRotorDiagramPaintBackground,
    FormaRotorSpectrBuild,
    FormaRotorSpectrPaintBackground,
};

// Whether the view a method belongs to is open (its open flag).
bool viewOpen(ViewMethod method);
// Runs the method when its view is open and the view provides it; a closed view is not called.
void callView(ViewMethod method);

// Reads the file named by PathFileData with the reader of its ending: the last three characters of
// the path in lower case. Nothing when no reader handles that ending; else whether it succeeded.
std::optional<bool> readDataFile(const QString &path);

// Procedures of the recompute step and the measurement control; each does nothing until provided.
bool procedureAvailable(const QString &name);
void RecountAll();
void RecountSpectr();
void AccountRefreshBlock();
void FindTachometerMarks();
void FilesViewInitialDir(); // the file-list window follows the folder of the file opened

// Test seams: replace what a view method, window, reader or procedure does; clearOverrides puts
// the built-in rows back.
void overrideView(ViewMethod method, std::function<void()> run);
void overrideWindow(const QString &window, std::function<void(frmMain &)> show, std::function<void()> close,
                    std::function<QWidget *()> widget = {});
void overrideReader(const QString &ending, std::function<bool()> read);
void overrideProcedure(const QString &name, std::function<void()> run); // "RecountAll", ...
void clearOverrides();

} // namespace commands
