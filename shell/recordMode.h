// The continuous record of the record command (SolidMode set): the record file named from the
// recording folder and SolidFileName, its header written first, the library's record thread
// started behind it with the recording-status window, the display ring copied on every tick, and
// at the stop the thread ended, the header rewritten with this run's module serial number, the
// record's last page read back from the file and, when the converter module dropped frames while
// the record fell behind, a message saying how many and where.
//
// A record file that loses its name while the record runs (deleted, its folder removed) is noticed
// on the tick within a second: the recording-status window shows it in red and one message says
// that the record goes on. The record does go on, into the file the library keeps open, and at the
// stop all it holds is written out again under the record's name (its folder made anew) or, where
// that cannot be, beside the program's settings; a message says where. Where neither can take it
// (both on one disk too full for a second copy, say), the library keeps holding the file: the
// message says so and offers to choose a folder and write the record out there, as often as it
// takes, and a new record or the end of the program, which would let it go, asks first. Each
// write-out runs on a thread of its own under the wait window, which shows how far it has come and
// can give it up.
//
// The measurement control runs these steps in its command and its tick; what they need of the main
// window comes in through RecordWindow.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace modRecordMode {

// Frames of the library's display ring, and so of the sample matrix a tick fills.
inline constexpr int32_t kRingFrames = 1048576;
// Blocks after which the record thread ends by itself.
inline constexpr int32_t kMaxBlocks = 100000;

// Whether a record name may build the file's path: no path separator ("/" or "\"), no "..", no
// control character. The name comes from the user.
bool solidFileNameAllowed(const QString &name);
// The message that refuses such a name.
QString solidFileNameRefusal();

// The recording folder: InitDirSave, cut back to its folder when it names an existing file (a path
// with a "." in it), ending with "/".
QString recordFolder(const QString &initDirSave);

// The record file's path: the recording folder, the name without its leading and trailing blanks,
// ".vnx".
QString recordFilePath(const QString &initDirSave, const QString &solidFileName);

// Words per block of the record thread: the smallest power of two above FreqADC (more than one and
// at most two seconds of data); 1 for a rate below 1, at most 2^30.
int32_t wordsPerBlock(int32_t freqADC);

// What the converter module dropped during a record (the library's LostFramesRDTF).
struct RecordLoss {
    int32_t gaps = 0;          // places where frames went
    double frames = 0;         // frames lost in all
    double firstGapAt = 0;     // frames of the file before the first gap
    double firstGapFrames = 0; // frames lost there
};
// The library's count for the record that runs or ran last.
RecordLoss recordLoss();

// The message at the stop of a record that lost frames, recorded at `frameRate` frames a second:
// the frames and seconds lost, where the first gap lies (seconds into the file, page and sample of
// the first frame after it, pages of `pageRows` frames as the paging shows them); empty when
// nothing was lost.
QString lossMessage(const RecordLoss &loss, double frameRate, int32_t pageRows);

// Words for why a write failed, from the library's code (WriteFailureRDTF, SaveFileRDTF):
// "диск заполнен", "нет права записи ...", ...; empty for 0.
QString failureReason(int32_t failure);

// The second line of the stop's "Error: " message for a record that ended on a failed write to
// `path` on the disk mounted at `disk`: what happened and where.
QString writeFailureLine(int32_t failure, const QString &path, const QString &disk);

// The message when a running record's file is first found without its name.
QString fileGoneMessage(const QString &path);

// Whether the running record's file has lost its name, as the tick last found (it looks twice a
// second); false when no record runs.
bool recordFileGone();

// Where a record file that lost its name is written out when its own name cannot take it: in
// `folder` (the settings' folder), under the record's file name, or with " (2)", " (3)", ... before
// its extension when that name is taken.
QString besideSettingsPath(const QString &folder, const QString &recordPath);

// When the question about a record held without a name is asked: in the stop whose write-outs
// failed, before a new record (which lets it go) or before the end of the program.
enum class HeldMoment { AtStop, BeforeRecord, BeforeExit };

// What the question says after what went before: that the record is still held and until when, how
// to save it, and what Yes and No do then.
QString heldQuestion(HeldMoment moment);

// What the question before a new record or the end says first: the record file that lost its name.
QString heldLead(const QString &recordPath);

// Where the save dialog for a held record starts: the record's own path while its folder exists,
// else its file name in `settingsFolder`.
QString heldDialogStart(const QString &recordPath, const QString &settingsFolder);

// The wait window's text while the held record is written out to `path`.
QString heldSaveWaitText(const QString &path);

// The wait window's bar during a write-out: kSaveBarSteps steps for the whole.
inline constexpr int kSaveBarSteps = 1000;
int saveBarValue(double written, double total);

// Whether the library holds a record file that every write-out failed to save.
bool recordHeld();

// Before a new record or the end of the program: when a record is held, asks whether to save it
// first (Yes: a folder chosen and the record written out there), to let it go (No) or to cancel.
// True when the new record or the end may go on.
bool AskHeldRecord(HeldMoment moment);

// The words the stop's "Error: " message gets on its second line for the record stopped last
// (empty when there is nothing to add).
QString stopFailureDetail();

// What the record mode needs of the main window.
struct RecordWindow {
    QWidget *owner = nullptr;                         // owner of the status window
    std::function<void()> RefreshStatusBar;           // frmMain.RefreshStatusBar
    std::function<void(bool)> setStatusFileEnabled;   // the menu item mnuViewStatusFile
    std::function<void()> mnuViewBlockLast_Click;     // loads the record's last page
    std::function<void(const QString &)> setDataFilePath; // frmMain.setDataFilePath
};

// The record file before anything starts: a name that cannot build a path is refused with a
// message; a record still held without a name is asked about (AskHeldRecord); an existing file is
// replaced only when the user agrees (OK), and is deleted then.
// PathFileData becomes the path. False when nothing is to start.
bool PrepareRecordFile();

// Starts the record into PathFileData: the record date, the header of the current state written
// first, the header size as the samples' offset, the free space of the recording disk, then the
// library's ReadDataToFile, which fills `serial` (17 bytes). On success the status window opens.
// The library's status; a header that cannot be written gives 32 before the module is opened, and
// the file it left is removed. The record's path and header are kept for its stop.
int32_t StartRecord(const RecordWindow &window, char *serial);

// One tick: the record's latest rows into SignalData, oldest first (SignalDataN of them, or as many
// as the ring holds; with SolidClerData only those of the page being recorded), the rows held
// (PageRowsHeld), their clock (PageFirstFrame) and the page count and current page in pages of
// SignalDataN frames. True when the
// record thread has ended by itself (it is stopped then). Twice a second it also asks whether the
// file still has its name; the first time it has not, a message says so (shown after the tick, so
// that the record keeps being shown under it).
bool CopyRecord();

// The stop: the record thread ended (StopRDTF, whose status is returned), the header of the file
// the start made rewritten in place with the state of the run (its module serial number), the
// status window closed, the item mnuViewStatusFile disabled, and the record's last page read.
// Should the state no longer be the record's, the header the start wrote gets the serial number
// and the state is left alone. A file that lost its name is first written out again (see above),
// and the last page is read from where it went; a message says where, or why nowhere. A record
// that lost frames says so last, once (lossMessage); its file is kept as it is.
int32_t StopRecord(const RecordWindow &window);

} // namespace modRecordMode
