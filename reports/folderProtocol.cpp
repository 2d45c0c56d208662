/*
 * Lists the data files beside the open one and takes them one after another through the caller's
 * steps while a wait window shows progress. protocolFilesOrSay makes the checks and gives the
 * list; runOverFiles then loads the files into the shared modValue, which also carries the wait
 * text and the cancel flag. A run therefore replaces the measurement that was current before it.
 */
#include "reports/folderProtocol.h"

#include "platform/dialogs/dialogs.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace reports {

QString dataFolderOf(const QString &pathFileData)
{
    return pathFileData.isEmpty() ? QString() : QFileInfo(pathFileData).absolutePath();
}

QStringList dataFilesIn(const QString &folder)
{
    // QDir takes an empty path as the working directory, whose files would otherwise be listed.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList({QStringLiteral("*.vnx")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

int32_t channelsConsidered(const MeasurementState &s)
{
    return s.ChannelDifferential == 1 ? 16 : 32;
}

std::optional<QStringList> protocolFilesOrSay()
{
    const QString title = QString::fromUtf16(kFolderProtocolTitle);
    if (modValue.PathFileData.isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Выберите путь расположения файлов данных, для составления протокола!"),
                        dialogs::vbExclamation, title);
        return std::nullopt;
    }
    const QStringList files = dataFilesIn(dataFolderOf(modValue.PathFileData));
    if (files.isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Отсутствуют файлы для формирования протокола!"), dialogs::vbExclamation, title);
        return std::nullopt;
    }
    return files;
}

bool runOverFiles(const QString &folder, const QStringList &files, QWidget *owner, const FolderRunSteps &steps)
{
    MeasurementState &s = modValue;
    s.WaitInfoText = QStringLiteral("Подождите, идет формирование протокола.");
    frmWait &wait = frmWait::Show(owner);
    // Taken once, before loading changes modValue, so the bar keeps one scale for the whole run.
    const int32_t perFile = channelsConsidered(s);
    const int maximum = static_cast<int>(std::min<int64_t>(int64_t(files.size()) * perFile, 1 << 30));
    wait.ProgressBar->setMaximum(maximum);
    // Looks the window up anew, as it may be gone by then. With 16 channels per file, a last file
    // of 3 that has 32 gives 2 * 16 + 32 = 64, held at the maximum of 48.
    const auto progress = [&](int64_t done) {
        if (frmWait *w = frmWait::instance())
            w->ProgressBar->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, maximum)));
    };
    bool cancelled = false;
    for (int i = 0; i < files.size() && !cancelled; ++i) {
        const bool read = loadReportFile(QDir(folder).filePath(files[i]));
        if (steps.file)
            steps.file(i, files[i], read);
        // A file of the other input mode has its own count of channels.
        const int32_t channels = read ? channelsConsidered(s) : 0;
        for (int32_t ch = 1; ch <= channels; ++ch) {
            if (steps.channel)
                steps.channel(i, ch);
            frmWait::DoEvents();
            if (s.WaitCancel) {
                cancelled = true;
                break;
            }
            progress(int64_t(i) * perFile + ch);
        }
        // An unread file has skipped the channel loop, so Cancel is checked and the bar moved by
        // the file's whole share here.
        if (!read) {
            frmWait::DoEvents();
            cancelled = s.WaitCancel;
            progress(int64_t(i + 1) * perFile);
        }
    }
    if (s.WaitShown)
        frmWait::Unload();
    return !cancelled;
}

} // namespace reports
