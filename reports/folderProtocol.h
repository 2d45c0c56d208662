// What the standard and the template protocol share: the data files of the current file's folder,
// the channels a file has, the shaft offset, and the run over the files with progress and Cancel in
// the wait window.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace reports {

// The title of the standard and template protocols' boxes.
inline constexpr char16_t kFolderProtocolTitle[] = u"Протокол";

// The folder of the current data file (also of one deleted since it was opened).
QString dataFolderOf(const QString &pathFileData);
// The program's data files (*.vnx) in `folder`, by name.
QStringList dataFilesIn(const QString &folder);
// Channels a file has: 16 with differential inputs, else 32.
int32_t channelsConsidered(const MeasurementState &s);

// The checks both commands make before anything starts, in order: a data file is open (else the
// message), the folder holds data files (else the message). The files, or nothing.
std::optional<QStringList> protocolFilesOrSay();

// Runs over `files` of `folder`: each opened as the program's current data file, then, for a file
// that was read, `channel` for every channel it has (on or off); `file` before that for every file.
// The wait window shows the progress (bar at most at its maximum) and Cancel is seen after every
// channel. The wait window is closed at the end. False when the user cancelled.
struct FolderRunSteps {
    std::function<void(int fileIndex, const QString &fileName, bool read)> file;
    std::function<void(int fileIndex, int32_t channel)> channel;
};
bool runOverFiles(const QString &folder, const QStringList &files, QWidget *owner, const FolderRunSteps &steps);

} // namespace reports
