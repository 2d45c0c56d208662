/*
 * Takes a protocol from the choice of its file to the opened workbook, and keeps the program's
 * state in order while a report replaces the data in memory. askProtocolPath settles the path;
 * saveAndOpenProtocol writes the workbook there and hands over to openProtocolFile. While a
 * ReportRunScope lives, loadReportFile and recountReportChannel work on the shared modValue. Each
 * recount raises a flag that the scope uses to decide whether the views must be recomputed at the
 * end.
 */
#include "reports/protocolOutput.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/frmWait.h"
#include "shell/commandTable.h"
#include "shell/fileCommands.h"
#include "shell/modRecount.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace reports {

namespace {

const QString kApp = QStringLiteral("Varnetrix");
const QString kSection = QStringLiteral("Report");
const QString kFolderKey = QStringLiteral("ProtocolFolder");

// Accepts a folder or a file path: a path that is not a folder yields its parent when that exists,
// so the path of an open data file gives the folder holding it. Relative paths yield nothing,
// since they would depend on the process's current directory.
QString existingFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isRelative())
        return {};
    if (info.isDir())
        return info.absoluteFilePath();
    const QFileInfo parent(info.absolutePath());
    return parent.isDir() ? parent.absoluteFilePath() : QString();
}

// Two paths that name the same file (the canonical form when the file exists).
bool samePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath() is empty for a missing file, so without the fallback two different
    // missing files would compare equal.
    const QString ca = fa.exists() ? fa.canonicalFilePath() : QDir::cleanPath(fa.absoluteFilePath());
    const QString cb = fb.exists() ? fb.canonicalFilePath() : QDir::cleanPath(fb.absoluteFilePath());
    return ca == cb;
}

} // namespace

ReportHost &reportHost()
{
    static ReportHost host;
    return host;
}

QString defaultProtocolName(const QString &stem, const QDate &date)
{
    return stem + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

QString protocolFolder()
{
    const MeasurementState &s = modValue;
    // The order is the priority: the first candidate that leads to an existing folder wins.
    for (const QString &candidate : {settings::GetSetting(kApp, kSection, kFolderKey), s.ReportFolder, s.PathFileData,
                                     s.InitDirSave}) {
        const QString folder = existingFolder(candidate);
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::homePath();
}

QString askProtocolPath(const QString &defaultFileName, const QString &refusedPath, const QString &startFolder)
{
    const QString title = QString::fromUtf16(kSaveProtocolTitle);
    const QString filter = filecmds::dialogFilter(kProtocolFilter);
    const QString folder = !startFolder.isEmpty() && QFileInfo(startFolder).isDir() ? startFolder : protocolFolder();
    QString start = QDir(folder).filePath(defaultFileName);
    for (;;) {
        const std::optional<QString> chosen = dialogs::SaveFileDialog(title, start, filter);
        if (!chosen || chosen->isEmpty())
            return {};
        const QString path = dialogs::withDefaultSuffix(*chosen, filter);
        // The next round of the dialog opens on the name just tried, suffix included, instead of
        // the default one.
        start = path;
        // Tested before the replace question, so the user is never asked to confirm overwriting
        // the refused file.
        if (samePath(path, refusedPath)) {
            dialogs::MsgBox(QStringLiteral("Шаблон не заменяется протоколом. Выберите для протокола другой файл."),
                            dialogs::vbExclamation, title);
            continue;
        }
        if (QFileInfo(path).isDir())
            continue;
        // Asked about the path after the suffix was added: "a" picked in the dialog may become
        // "a.xlsx", and it is that file which would be replaced.
        if (QFileInfo::exists(path) &&
            dialogs::MsgBox(QStringLiteral("Файл с таким именем уже существует. Заменить?"),
                            dialogs::vbOKCancel + dialogs::vbExclamation, title) != dialogs::vbOK)
            continue;
        // Reached only with an accepted path, so a cancelled dialog leaves the remembered folder
        // alone.
        settings::SaveSetting(kApp, kSection, kFolderKey, QFileInfo(path).absolutePath());
        return path;
    }
}

QString writtenProtocolText(const QString &path, bool whole)
{
    const QString crlf = QStringLiteral("\r\n");
    return (whole ? QStringLiteral("Протокол успешно сформирован.") + crlf : QString()) +
           QStringLiteral("Протокол записан в файл") + crlf + QDir::toNativeSeparators(path) + crlf +
           QStringLiteral("Открыть его не удалось: нет программы для просмотра книг (*.xlsx).");
}

bool openProtocolFile(const QString &path, const QString &title, bool whole)
{
    if (spreadsheet::OpenWorkbook(path))
        return true;
    dialogs::MsgBox(writtenProtocolText(path, whole), whole ? dialogs::vbInformation : dialogs::vbExclamation, title);
    return false;
}

bool saveAndOpenProtocol(const spreadsheet::Workbook &book, const QString &path, const QString &title, bool whole)
{
    QString error;
    if (!spreadsheet::saveXlsx(book, path, &error)) {
        dialogs::MsgBox(QStringLiteral("Протокол не записан в файл") + QStringLiteral("\r\n") +
                            QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + error,
                        dialogs::vbCritical, title);
        return false;
    }
    return openProtocolFile(path, title, whole);
}

bool confirmReplaceData()
{
    if (!unsavedDataAtRisk(modValue))
        return true;
    return dialogs::MsgBox(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYesNo + dialogs::vbExclamation,
                           QStringLiteral("Внимание")) == dialogs::vbYes;
}

bool reportRefused()
{
    // With no hook installed, nothing refuses the report.
    return hooks::OpenFileRefused && hooks::OpenFileRefused();
}

bool loadReportFile(const QString &path)
{
    // Set before the call because openFile takes no argument and finds the file through
    // PathFileData. The path stays changed even when the file is not read.
    modValue.PathFileData = path;
    const ReportHost &host = reportHost();
    return host.openFile && host.openFile();
}

namespace {
// A channel's values were recomputed for the report that runs: the shared spectrum and values are
// that channel's, not the current one's.
bool g_channelRecounted = false;
} // namespace

void recountReportChannel(int32_t channel)
{
    // Raised whichever recount runs below, because both replace the shared values with those of
    // this channel.
    g_channelRecounted = true;
    const ReportHost &host = reportHost();
    if (host.recountChannel)
        host.recountChannel(channel);
    else
        modRecount::RecountChannelParameters(channel);
}

ReportRunScope::ReportRunScope()
{
    // ReportRunning and the recount flag are global, so scopes must not nest: an inner one would
    // clear both while the outer report still runs.
    modValue.ReportRunning = true;
    g_channelRecounted = false;
}

ReportRunScope::~ReportRunScope()
{
    modValue.ReportRunning = false;
    if (modValue.WaitShown)
        frmWait::Unload();
    restoreViews();
}

void ReportRunScope::restoreViews()
{
    // Reading and clearing in one step makes a second call do nothing, so the destructor does not
    // recompute after an explicit restoreViews(). A recount made in between raises the flag again,
    // and the destructor then restores once more.
    if (std::exchange(g_channelRecounted, false))
        commands::RecountAll();
}

} // namespace reports
