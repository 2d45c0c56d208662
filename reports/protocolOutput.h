// What the protocol commands share: where the protocol goes (the save dialog), writing and opening
// the workbook, the report's running state, and opening each data file of the report as the program's
// current file.
//
// The main window is reached through the host below (it fills it in; tests put in their own).
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

namespace spreadsheet {
class Workbook;
}

namespace reports {

struct ReportHost {
    // Opens the file named by PathFileData as File > Open does (frmMain::OpenFile); whether it was
    // read. A file not read leaves the data of the file before it and has been reported by its reader.
    std::function<bool()> openFile;
    // Spectrum, band and probe values of a channel of the current data (RecountChannelParameters);
    // unset: the recompute step's own.
    std::function<void(int32_t channel)> recountChannel;
};
ReportHost &reportHost();

// The title of the report wizard's boxes (the standard and template protocols' boxes are titled
// "Протокол", reports/folderProtocol.h).
inline constexpr char16_t kProtocolTitle[] = u"Мастер протокола";
// The save dialog's title and filter.
inline constexpr char16_t kSaveProtocolTitle[] = u"Сохранение протокола";
inline constexpr char16_t kProtocolFilter[] = u"Книга Excel (*.xlsx)|*.xlsx|Все файлы (*.*)|*.*";

// "Протокол 2026-12-14.xlsx" for the given date.
QString defaultProtocolName(const QString &stem, const QDate &date);

// The folder the save dialog starts in: the folder a protocol was last saved to (kept in the
// settings store), else the report's data folder (ReportFolder), else the folder of the open file,
// else the home folder; only a folder that exists.
QString protocolFolder();

// The save dialog for the protocol: starts in `startFolder` when that folder exists, else in
// protocolFolder(), with `defaultFileName`; a name without an extension takes ".xlsx". An existing
// file is replaced only after the question File > Save asks (Cancel there shows the dialog again).
// A path that names `refusedPath` (the template a protocol is filled from) is refused with a
// message and the dialog shown again. The chosen folder is kept for the next protocol. An empty
// string when the user cancels.
QString askProtocolPath(const QString &defaultFileName, const QString &refusedPath = {},
                        const QString &startFolder = {});

// The box of a protocol written to `path` that no application could show: that it was written
// (formed whole, when `whole`: the run was not cancelled), where, and why it is not shown.
QString writtenProtocolText(const QString &path, bool whole);
// Opens a written protocol in the spreadsheet application. When it cannot be opened, the box above
// says so under `title` (the command's), an information box when the protocol is whole. Returns
// whether it was opened.
bool openProtocolFile(const QString &path, const QString &title, bool whole = true);
// Writes the workbook to `path` (through a temporary file: a failure says why under `title` and
// leaves an older file as it was), then opens it as openProtocolFile does. Returns whether both
// succeeded.
bool saveAndOpenProtocol(const spreadsheet::Workbook &book, const QString &path, const QString &title,
                         bool whole = true);

// The unsaved-data question of File > Open, asked before a report replaces the data in memory;
// false: keep the data (the report does not start). No question when nothing is at risk.
bool confirmReplaceData();
// True when no report may start now (a measurement runs); the main window says why itself.
bool reportRefused();

// Opens one data file of a report as the program's current file (PathFileData becomes `path`, then
// the host's openFile); whether it was read. A file not read leaves the state of the file before it.
bool loadReportFile(const QString &path);
// Recomputes the spectrum, band and probe values of `channel` for the current data, so that
// VolumeFieldMax/Mean and ProbeAmpl/Phase describe it.
void recountReportChannel(int32_t channel);

// The report's running state: sets ReportRunning for its life; on every way out clears it again
// and unloads the wait window when it is shown.
class ReportRunScope {
public:
    ReportRunScope();
    ~ReportRunScope();
    // Once the report has read all it reports on: the views show the current channel of the record
    // in memory again (its spectrum, values and read-outs, which the report replaced with those of
    // each channel it wrote), before any box that says how the report ended. The end of the scope
    // does the same where this was not called.
    void restoreViews();
    ReportRunScope(const ReportRunScope &) = delete;
    ReportRunScope &operator=(const ReportRunScope &) = delete;
};

} // namespace reports
