#include "shell/fileCommands.h"

#include "core/modValue.h"
#include "datafiles/modFile.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "reports/frmReportWizard.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace filecmds {

RecentList recentAfterUse(const RecentList &list, const QString &path)
{
    const auto found = std::find(list.begin(), list.end(), path);
    // Entries above the one moved (or all but the last) go down one place.
    const auto last = found == list.end() ? list.end() - 1 : found;
    RecentList out = list;
    std::copy_backward(list.begin(), last, out.begin() + (last - list.begin()) + 1);
    out[0] = path;
    return out;
}

QString shortenedPath(const QString &path)
{
    return path.size() > 50 ? path.left(10) + QStringLiteral(" ... ") + path.right(36) : path;
}

QString recentCaption(int k, const QString &path)
{
    return QStringLiteral("&%1 %2").arg(k).arg(shortenedPath(path));
}

QString dialogFilter(QStringView filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
    const QStringList parts = filter.toString().split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

bool listedBy(const QString &name, const QStringList &patterns)
{
    return QDir::match(patterns, name);
}

// The folder `path` stands for: itself when it ends in a separator, else the folder of the file it
// names; empty when neither exists.
QString folderOf(const QString &path)
{
    const QFileInfo info(path);
    const bool folderForm = path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
    if (folderForm)
        return info.isDir() ? path : QString();
    return info.isFile() ? info.absolutePath() : QString();
}

QString firstListed(const QString &folder, const QStringList &patterns)
{
    if (folder.isEmpty())
        return {};
    const QStringList files = QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : files.front();
}

} // namespace

QString presetFileName(const QString &path, const QStringList &patterns)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isFile() && listedBy(info.fileName(), patterns))
        return info.fileName();
    return firstListed(folderOf(path), patterns);
}

QString savePresetName(const QString &path, const QString &extension)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isFile()) {
        const QString name = info.fileName();
        const QString base = info.suffix().isEmpty() ? name : info.completeBaseName();
        return base + QLatin1Char('.') + extension;
    }
    return firstListed(folderOf(path), {QStringLiteral("*.") + extension});
}

QStringList openPatterns()
{
    return {QStringLiteral("*.tvl"), QStringLiteral("*.znt"), QStringLiteral("*.vnx"), QStringLiteral("*.wav")};
}

QStringList importPatterns()
{
    // The import takes the program's own files only.
    return {QStringLiteral("*.vnx")};
}

QString replaceQuestion(const QString &path, bool exportWave)
{
    const QString ending = path.right(3).toLower();
    if (exportWave && (ending == QLatin1String("vnx") || ending == QLatin1String("znt") || ending == QLatin1String("tvl")))
        return QStringLiteral("Файл \"%1\" является файлом данных. Записать на его место файл WAVE?")
            .arg(QFileInfo(path).fileName());
    return QStringLiteral("Файл с таким именем уже существует. Заменить?");
}

QString dialogStartPath(const QString &initial, const QString &name)
{
    QString folder;
    // A stored path of another system ("C:\\") names no folder here.
    if (!initial.isEmpty() && QFileInfo(initial).isAbsolute()) {
        const QFileInfo info(initial);
        if (info.isDir())
            folder = info.absoluteFilePath();
        else if (QFileInfo(info.absolutePath()).isDir())
            folder = info.absolutePath();
    }
    if (folder.isEmpty())
        return name;
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

} // namespace filecmds

using namespace filecmds;

namespace {

const QString kApp = QStringLiteral("Varnetrix");

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The save and export dialogs: the name of the file opened last as a data file or a WAVE file (or
// the first such file of its folder), the folder chosen last for saving; the chosen path becomes InitDirSave. A path that names an existing file is used only
// after the replace question; Cancel there shows the dialog again. The old file stays on disk: the
// writer replaces it only once the new one is complete.
std::optional<QString> chooseTarget(const QString &title, QStringView filter, bool exportWave)
{
    MeasurementState &s = modValue;
    QString start = dialogStartPath(
        s.InitDirSave, savePresetName(s.InitDirOpen, exportWave ? QStringLiteral("wav") : QStringLiteral("vnx")));
    for (;;) {
        const std::optional<QString> path = dialogs::SaveFileDialog(title, start, dialogFilter(filter));
        if (!path || path->isEmpty())
            return std::nullopt;
        s.InitDirSave = *path;
        settings::SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("InitDirSave"), *path);
        if (!QFileInfo::exists(*path))
            return path;
        if (dialogs::MsgBox(replaceQuestion(*path, exportWave), dialogs::vbOKCancel + dialogs::vbExclamation, title) ==
            dialogs::vbOK)
            return path;
        start = *path;
    }
}

} // namespace

// ---- The open data file ----

void frmMain::setDataFilePath(const QString &path)
{
    modValue.DataFileInMemory = path;
    modValue.PathFileData = path;
}

QString frmMain::dataFilePath() const
{
    return modValue.DataFileInMemory;
}

// ---- File menu ----

void frmMain::mnuFileSave_Click()
{
    MeasurementState &s = modValue;
    if (s.SolidRecordLoaded && !s.PathFileData.isEmpty()) {
        // A continuous record stays where it was recorded; only its header takes the current state.
        modFile::FillDataFileHeader();
        modFile::WriteDataFileHeader(s.PathFileData);
        return;
    }
    const std::optional<QString> path = chooseTarget(QString::fromUtf16(kSaveTitle), kSaveFilter, false);
    if (!path)
        return;
    const WaitCursor wait;
    // The writer takes its target from PathFileData; a failed write (reported by the writer) leaves
    // the open file, the recent list and DataSaved as they were.
    const QString previous = s.PathFileData;
    s.PathFileData = *path;
    if (!modFile::SaveDataFile()) {
        s.PathFileData = previous;
        return;
    }
    setDataFilePath(*path);
    AddNewRecentFile();
    OutPathFileDataToStatusBar();
    s.DataSaved = true;
}

void frmMain::mnuFileExport_Click()
{
    if (!commands::exportAvailable())
        return;
    const std::optional<QString> path = chooseTarget(QString::fromUtf16(kExportTitle), kExportFilter, true);
    if (!path)
        return;
    const WaitCursor wait;
    commands::exportWaveFile(*path);
}

void frmMain::mnuFileImport_Click()
{
    commands::showWindow(u"frmImport", *this);
}

// ---- Report menu ----

void frmMain::mnuReportMaster_Click()
{
    // The wizard opens every file it reports on as File > Open does; the last one stays current.
    wizard::ReportMaster(this);
}

void frmMain::mnuFileFiles_Click()
{
    QAction *item = menuItem(QStringLiteral("mnuFileFiles"));
    if (!commands::windowAvailable(u"frmViewFiles"))
        return;
    const bool on = !item->isChecked();
    item->setChecked(on);
    if (on)
        commands::showWindow(u"frmViewFiles", *this);
    else
        commands::closeWindow(u"frmViewFiles");
    // The window's unload clears the check itself.
    settings::SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("ViewFiles"),
                          item->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void frmMain::mnuFileProperty_Click()
{
    if (modValue.PathFileData.isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Нет открытого файла!"), dialogs::vbCritical, QStringLiteral("Свойства"));
        return;
    }
    commands::showWindow(u"frmViewFileProperty", *this);
}
