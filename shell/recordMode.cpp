#include "shell/recordMode.h"

#include "core/blanks.h"
#include "core/libraryBinding.h"
#include "core/modFormat.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "datafiles/modFile.h"
#include "datafiles/paging.h"
#include "platform/dialogs/dialogs.h"
#include "platform/disk/diskSpace.h"
#include "platform/settings/settings.h"
#include "reports/frmWait.h"
#include "setup/frmStatusFileRecord.h"
#include "shell/fileCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <system_error>

namespace modRecordMode {

namespace {

const QString kWarning = QStringLiteral("Внимание");
// The library's status for a record header that could not be written.
constexpr int32_t kHeaderNotWritten = 32;

// How often the tick asks whether the record's file still has its name.
constexpr qint64 kNameLookMs = 500;
// The library's status for a record that ended on a failed write (27 + its end code 4).
constexpr int32_t kWriteFailed = 31;

// The record that runs, fixed at its start: the stop closes this file, whatever the state names
// by then, and the header it writes there is this record's own.
struct RunningRecord {
    QString path;
    vnx::HeaderRecord header; // as written at the start
    double frameRate = 0;     // frames a second
    int32_t pageRows = 0;     // frames of a page as the paging shows the record (SignalDataN)
    uint64_t id = 0;          // which record this is (0: none runs)
    bool fileGone = false;    // the file had no name at the last look
    bool goneTold = false;    // the message about it was given
    QElapsedTimer sinceLook;  // since the last look at the file's name
};
RunningRecord g_record;
uint64_t g_records = 0;
// The second line of the last stop's "Error: " message.
QString g_stopDetail;

// The folder the mount of which holds `path` (or the nearest folder above it that exists).
QString diskOf(const QString &path)
{
    QFileInfo at(path);
    while (!at.exists() && at.absolutePath() != at.absoluteFilePath())
        at = QFileInfo(at.absolutePath());
    const QStorageInfo storage(at.absoluteFilePath());
    return storage.isValid() ? storage.rootPath() : at.absolutePath();
}

// Where a record file that lost its name went at the stop, and what the message says.
struct WrittenOut {
    QString path; // empty: nowhere
    QString message;
};

// The library's status of a write-out the user gave up.
constexpr int32_t kSaveCancelled = 37;

// The record whose file the library still holds without a name, after every write-out failed:
// the name it had and the header its file gets once it is written out.
struct HeldRecord {
    QString path;
    vnx::HeaderRecord header;
};
std::optional<HeldRecord> g_held;

// The library's write-out of the held file under `path`, on a thread of its own, while the wait
// window shows how far it has come and the user interface answers (the wait window lets through
// nothing but its own Cancel, which asks the library to give the copy up).
int32_t saveHeldFile(const QString &path, int32_t &failure)
{
    using namespace std::chrono_literals;
    const QByteArray name = QFile::encodeName(path);
    // Bound here, on the user-interface thread, so that a missing export is told here.
    double total = 0;
    if (dll::SaveProgressRDTF(nullptr, &total, 0) < 0 || dll::SaveFileRDTF(nullptr, nullptr) < 0) {
        failure = 0;
        return dll::kNotBound;
    }
    failure = 0;
    std::future<int32_t> copy;
    try {
        copy = std::async(std::launch::async,
                          [name, &failure] { return dll::SaveFileRDTF(name.constData(), &failure); });
    } catch (const std::system_error &) {
        // No thread to be had: the copy runs here, the window waiting for it.
        return dll::SaveFileRDTF(name.constData(), &failure);
    }
    MeasurementState &s = modValue;
    s.WaitInfoText = heldSaveWaitText(path);
    frmWait::Show();
    if (frmWait *w = frmWait::instance())
        w->ProgressBar->setRange(0, kSaveBarSteps);
    while (copy.wait_for(40ms) != std::future_status::ready) {
        frmWait::DoEvents();
        double written = 0;
        dll::SaveProgressRDTF(&written, &total, s.WaitCancel ? 1 : 0);
        if (frmWait *w = frmWait::instance())
            w->ProgressBar->setValue(saveBarValue(written, total));
    }
    const int32_t status = copy.get();
    if (s.WaitShown)
        frmWait::Unload();
    return status;
}

// Writes the held file out under `path`, its folder made anew; the reason when it could not.
bool writeOutUnder(const QString &path, QString &reason, bool *cancelled = nullptr)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        reason = failureReason(6);
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        reason = QStringLiteral("папку не удалось создать");
        return false;
    }
    int32_t failure = 0;
    const int32_t status = saveHeldFile(path, failure);
    if (status == 0)
        return true;
    if (cancelled)
        *cancelled = status == kSaveCancelled;
    reason = status == kSaveCancelled ? QStringLiteral("сохранение отменено")
             : failure != 0           ? failureReason(failure)
                                      : QStringLiteral("код ") + QString::number(status);
    return false;
}

QString goneHead(const QString &path)
{
    return QStringLiteral("Файл записи во время записи перестал существовать под своим именем:") + QLatin1Char('\n')
           + path + QLatin1Char('\n');
}

// The stop of a record whose file lost its name: all the library holds of it written out under the
// record's name, else beside the settings (unless the user gave the first copy up).
WrittenOut writeOutAgain(const QString &path)
{
    const QString head = goneHead(path);
    QString here;
    bool cancelled = false;
    if (writeOutUnder(path, here, &cancelled))
        return {path, head + QStringLiteral("Всё записанное сохранено заново под этим именем.")};
    const QString beside = besideSettingsPath(settings::storeFolder(), path);
    QString there = QStringLiteral("нет свободного имени");
    if (cancelled)
        there = QStringLiteral("не сохранялось");
    else if (!beside.isEmpty() && writeOutUnder(beside, there, &cancelled))
        return {beside, head + QStringLiteral("Под этим именем сохранить записанное не удалось: ") + here
                            + QStringLiteral(".\nВсё записанное сохранено рядом с настройками программы:\n") + beside};
    return {QString(),
            head + QStringLiteral("Записанное сохранить не удалось.\n") + path + QStringLiteral(": ") + here
                + QStringLiteral(".\n") + (beside.isEmpty() ? settings::storeFolder() : beside) + QStringLiteral(": ")
                + there + QLatin1Char('.')};
}

// The held file, once written out under `path`, gets the header of its record.
void putHeldHeader(const QString &path, const vnx::HeaderRecord &header)
{
    const vnx::HeaderRecord current = modFile::DataFileHeader;
    const int32_t offset = modFile::DataFileOffset;
    modFile::DataFileHeader = header;
    modFile::WriteDataFileHeader(path);
    modFile::DataFileHeader = current;
    modFile::DataFileOffset = offset;
}

// The answer to the question about the held record, and where it went when it was saved.
struct HeldAnswer {
    dialogs::Answer answer = dialogs::vbNo;
    QString saved; // empty: not saved, still held unless the answer lets it go
};

// Asks about the held record (`lead` first) until the user has saved it or answered otherwise: Yes
// chooses a file with the save dialog and writes the record out there; a dialog cancelled or a write
// that failed asks again, with the reason.
HeldAnswer askAboutHeld(QString lead, HeldMoment moment)
{
    const int buttons = moment == HeldMoment::AtStop ? dialogs::vbYesNo : dialogs::vbYesNoCancel;
    const QString first = lead;
    for (;;) {
        const dialogs::Answer answer =
            dialogs::MsgBox(lead + heldQuestion(moment), buttons + dialogs::vbExclamation, kWarning);
        if (answer != dialogs::vbYes)
            return {answer, QString()};
        const QString start = g_held ? heldDialogStart(g_held->path, settings::storeFolder()) : QString();
        const std::optional<QString> chosen = dialogs::SaveFileDialog(
            QStringLiteral("Сохранение записанного"), start, filecmds::dialogFilter(filecmds::kSaveFilter));
        if (!chosen || chosen->isEmpty()) {
            lead = first;
            continue;
        }
        QString reason;
        if (writeOutUnder(*chosen, reason))
            return {answer, *chosen};
        lead = QStringLiteral("Под именем\n") + *chosen + QStringLiteral("\nсохранить записанное не удалось: ") + reason
               + QStringLiteral(".\n");
    }
}

using blanks::trimBlanks;

} // namespace

QString solidFileNameRefusal()
{
    return QStringLiteral("Недопустимое имя файла записи.") + QLatin1Char('\n')
           + QStringLiteral("Имя не должно содержать знаков \"/\", \"\\\", \"..\" и управляющих символов.");
}

bool solidFileNameAllowed(const QString &name)
{
    if (name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString recordFolder(const QString &initDirSave)
{
    QString folder = initDirSave;
    if (folder.contains(QLatin1Char('.'))) {
        const QFileInfo named(folder);
        if (named.isFile())
            folder.chop(named.fileName().size());
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString recordFilePath(const QString &initDirSave, const QString &solidFileName)
{
    return recordFolder(initDirSave) + trimBlanks(solidFileName) + QStringLiteral(".vnx");
}

int32_t wordsPerBlock(int32_t freqADC)
{
    int32_t words = 1;
    while (words <= freqADC && words < (1 << 30))
        words <<= 1;
    return words;
}

RecordLoss recordLoss()
{
    RecordLoss loss;
    loss.gaps = std::max(0, dll::LostFramesRDTF(&loss.frames, &loss.firstGapAt, &loss.firstGapFrames));
    if (loss.gaps == 0)
        loss = RecordLoss{};
    return loss;
}

QString lossMessage(const RecordLoss &loss, double frameRate, int32_t pageRows)
{
    if (loss.gaps < 1 || !(loss.frames >= 1.0))
        return QString();
    const bool rate = frameRate > 0.0 && std::isfinite(frameRate);
    auto count = [](double n) { return formatPattern(n, u"### ### ### ### ###").trimmed(); };
    auto seconds = [&](double frames) { return formatStandard(frames / frameRate) + QStringLiteral(" с"); };
    QString text = QStringLiteral("Запись потеряла кадры: модуль не удержал данные, пока запись в файл задерживалась.");
    text += QLatin1Char('\n') + QStringLiteral("Потеряно кадров: ") + count(loss.frames);
    if (rate)
        text += QStringLiteral(" (") + seconds(loss.frames) + QLatin1Char(')');
    text += QStringLiteral(", разрывов: ") + count(loss.gaps) + QLatin1Char('.');
    // The first frame after the gap, as the paging shows it: the page and the sample in it.
    const int32_t rows = std::max(1, pageRows);
    const double page = std::floor(loss.firstGapAt / rows);
    const double sample =
        loss.firstGapAt - static_cast<double>(solidPageFirstFrame(static_cast<int64_t>(page) + 1, 1, rows)) + 1;
    text += QLatin1Char('\n') + QStringLiteral("Первый разрыв: ");
    if (rate)
        text += seconds(loss.firstGapAt) + QStringLiteral(" от начала записи (");
    text += QStringLiteral("блок ") + count(page + 1) + QStringLiteral(", отсчет ") + count(sample);
    if (rate)
        text += QLatin1Char(')');
    text += QStringLiteral(", потеряно кадров: ") + count(loss.firstGapFrames) + QLatin1Char('.');
    text += QLatin1Char('\n') + QStringLiteral("Файл сохранен. Потерянных кадров в нем нет, поэтому время после "
                                                "разрыва сдвинуто на их длительность.");
    return text;
}

QString failureReason(int32_t failure)
{
    switch (failure) {
    case 0: return QString();
    case 1: return QStringLiteral("диск заполнен");
    case 2: return QStringLiteral("файл достиг наибольшего размера, который допускает диск");
    case 3: return QStringLiteral("нет права записи (диск только для чтения или доступ запрещён)");
    case 4: return QStringLiteral("ошибка ввода-вывода (диск отключён или неисправен)");
    case 5: return QStringLiteral("папка не найдена");
    case 6: return QStringLiteral("файл с таким именем уже есть");
    default: return QStringLiteral("ошибка записи");
    }
}

QString writeFailureLine(int32_t failure, const QString &path, const QString &disk)
{
    if (failure == 1)
        return QStringLiteral("Диск ") + disk + QStringLiteral(" заполнен: запись в файл ") + path
               + QStringLiteral(" прекращена.");
    const QString reason = failure == 0 ? failureReason(7) : failureReason(failure);
    return QStringLiteral("Запись в файл ") + path + QStringLiteral(" прекращена: ") + reason + QLatin1Char('.');
}

QString fileGoneMessage(const QString &path)
{
    return QStringLiteral("Файл записи больше не существует под своим именем (удалён, переименован или удалена его "
                          "папка):\n")
           + path
           + QStringLiteral("\nЗапись продолжается. При останове всё записанное будет сохранено заново под тем же "
                            "именем или, если это невозможно, рядом с настройками программы.");
}

bool recordFileGone()
{
    return g_record.id != 0 && g_record.fileGone;
}

QString besideSettingsPath(const QString &folder, const QString &recordPath)
{
    const QFileInfo record(recordPath);
    const QString base = record.completeBaseName().isEmpty() ? QStringLiteral("Varnetrix") : record.completeBaseName();
    const QString suffix = record.suffix().isEmpty() ? QString() : QLatin1Char('.') + record.suffix();
    const QDir dir(folder);
    for (int n = 1; n <= 999; ++n) {
        const QString name = n == 1 ? base + suffix : base + QStringLiteral(" (%1)").arg(n) + suffix;
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return QString();
}

QString heldQuestion(HeldMoment moment)
{
    const QString how = QStringLiteral("Освободите место на диске или выберите папку на другом диске.\n");
    switch (moment) {
    case HeldMoment::AtStop:
        return QStringLiteral("Записанное по-прежнему хранится программой, но ни под каким именем на диске: оно "
                              "будет потеряно при начале новой записи или при выходе из программы. ")
               + how + QStringLiteral("Выбрать папку и сохранить записанное сейчас?");
    case HeldMoment::BeforeRecord:
        return QStringLiteral("Новая запись заменит его, и записанное будет потеряно. ") + how
               + QStringLiteral("Сохранить записанное перед новой записью?\n(Да - выбрать папку и сохранить, Нет - "
                                "начать запись без сохранения.)");
    case HeldMoment::BeforeExit:
        return QStringLiteral("С окончанием работы программы записанное будет потеряно. ") + how
               + QStringLiteral("Сохранить записанное перед выходом?\n(Да - выбрать папку и сохранить, Нет - "
                                "закончить работу без сохранения.)");
    }
    return QString();
}

QString heldLead(const QString &recordPath)
{
    return QStringLiteral("Записанное в файл\n") + recordPath
           + QStringLiteral("\nне сохранено: файл во время записи перестал существовать под своим именем, а "
                            "сохранить записанное не удалось.\n");
}

QString heldDialogStart(const QString &recordPath, const QString &settingsFolder)
{
    const QFileInfo record(recordPath);
    if (!recordPath.isEmpty() && QFileInfo(record.absolutePath()).isDir())
        return recordPath;
    return QDir(settingsFolder).filePath(record.fileName());
}

QString heldSaveWaitText(const QString &path)
{
    return QStringLiteral("Подождите, идет сохранение записанного:\n") + path;
}

int saveBarValue(double written, double total)
{
    if (!(total > 0.0) || !(written > 0.0))
        return 0;
    return static_cast<int>(std::floor(std::min(written / total, 1.0) * kSaveBarSteps));
}

bool recordHeld()
{
    // The library is asked only once the program knows that a write-out failed.
    return g_held.has_value() && g_record.id == 0 && dll::FileGoneRDTF() == 1;
}

bool AskHeldRecord(HeldMoment moment)
{
    if (!recordHeld()) {
        g_held.reset();
        return true;
    }
    const HeldAnswer held = askAboutHeld(heldLead(g_held->path), moment);
    if (held.answer == dialogs::vbCancel)
        return false;
    if (!held.saved.isEmpty()) {
        putHeldHeader(held.saved, g_held->header);
        g_held.reset();
        dialogs::MsgBox(QStringLiteral("Всё записанное сохранено:\n") + held.saved, dialogs::vbInformation,
                        dialogs::productTitle());
    }
    return true;
}

QString stopFailureDetail()
{
    return g_stopDetail;
}

bool PrepareRecordFile()
{
    MeasurementState &s = modValue;
    const QString name = trimBlanks(s.SolidFileName);
    if (!solidFileNameAllowed(name)) {
        dialogs::MsgBox(solidFileNameRefusal(), dialogs::vbExclamation, kWarning);
        return false;
    }
    if (!AskHeldRecord(HeldMoment::BeforeRecord))
        return false;
    const QString path = recordFilePath(s.InitDirSave, name);
    if (QFileInfo::exists(path)) {
        if (dialogs::MsgBox(QStringLiteral("Имеется файл:") + QLatin1Char('\n') + path + QLatin1Char('\n')
                                + QStringLiteral("Заменить файл?"),
                            dialogs::vbOKCancel + dialogs::vbExclamation, kWarning) != dialogs::vbOK)
            return false;
        // A file that stays would keep its old samples behind the new header.
        if (!QFile::remove(path)) {
            dialogs::MsgBox(QStringLiteral("Невозможно удалить файл:") + QLatin1Char('\n') + path,
                            dialogs::vbExclamation, kWarning);
            return false;
        }
    }
    s.PathFileData = path;
    return true;
}

int32_t StartRecord(const RecordWindow &window, char *serial)
{
    MeasurementState &s = modValue;
    s.FileDateTime = oledate::now();
    // The record's rate per channel is the converter's rate shared by the channels on now; the rate
    // the recording setup worked out holds only while the channel table it saw stays, and the file,
    // the views and the speed during the record all take it from here.
    if (int32_t rate = 0; paging::solidBlockRate(s.FreqADC, s.ChannelOnCount, 1, rate))
        s.FreqDescR = std::max(1, rate);
    // The header goes first: the library copies it into the file it re-creates. A failed write has
    // shown its message; the file it left (empty or cut short) goes, and the start is refused with
    // the library's status for a header not written, before the module is opened.
    modFile::FillDataFileHeader();
    // Its rate is the record's, not that of the samples in memory until the record replaces them.
    modFile::DataFileHeader.FreqDesc = s.FreqDescR;
    if (!modFile::WriteDataFileHeader(s.PathFileData)) {
        QFile::remove(s.PathFileData);
        return kHeaderNotWritten;
    }
    g_record = {};
    g_record.path = s.PathFileData;
    g_record.header = modFile::DataFileHeader;
    g_record.frameRate = s.ChannelOnCount > 0 ? static_cast<double>(s.FreqADC) / s.ChannelOnCount : 0.0;
    g_record.pageRows = s.SignalDataN;
    s.SolidDataOffset = modFile::DataFileOffset;
    if (window.RefreshStatusBar)
        window.RefreshStatusBar();
    if (window.setStatusFileEnabled)
        window.setStatusFileEnabled(true);

    disk::FreeSpace space;
    s.DiskFreeSpace = disk::GetDiskFreeSpace(s.InitDirSave, space) ? disk::freeBytes(space) : 0.0;

    const QByteArray file = QFile::encodeName(s.PathFileData);
    const int32_t status = dll::ReadDataToFile(
        file.constData(), modFile::DataFileOffset, wordsPerBlock(s.FreqADC), kMaxBlocks, s.FreqADC / 1000.0,
        s.ChannelOnCount, s.ChannelOn.data(), s.ChannelVolume.data(), s.InputMode, s.SynchroAdType, s.SynchroAdMode,
        s.SynchroAdChannel, s.SynchroAdPorog, serial, s.ChannelDifferential, kRingFrames, s.SolidClerData);
    if (status == 0) {
        // The library has let go of a record it held: the new one runs.
        g_held.reset();
        g_record.header.E140SerialNumber = dll::fromAnsi(serial, 16);
        g_record.id = ++g_records;
        g_record.sinceLook.start();
        frmStatusFileRecord::Show(window.owner);
    } else {
        g_record = {};
    }
    return status;
}

bool CopyRecord()
{
    MeasurementState &s = modValue;
    // The latest rows of the record, oldest first and ending at the newest, as many as a page holds
    // (SignalDataN) and the ring still has, with their own clock: the frames before the first. When
    // the previous data are to be cleared at each page (SolidClerData), only the rows of the page
    // being recorded, from its first. The page field shows that page, one of SignalDataN frames as
    // the paging shows the record after the stop.
    const int32_t rows = std::clamp(s.SignalDataN, 0, kRingFrames);
    double first = 0, frames = 0;
    const int32_t copied = dll::CopyLatestRDTF(s.SignalData.data(), rows, s.SolidClerData == 1 ? 1 : 0,
                                               s.ChannelOn.data(), &first, &frames);
    s.PageRowsHeld = std::max(0, copied);
    s.PageFirstFrame = static_cast<int64_t>(first);
    s.BlockCount = s.BlockNumber = paging::pagesOfFrames(static_cast<int64_t>(frames), rows);
    // Whether the file still has its name; the first time it has not, the message, given after this
    // tick so that the ticks go on under it (unless the record has stopped by then).
    if (g_record.id != 0 && g_record.sinceLook.isValid() && g_record.sinceLook.elapsed() >= kNameLookMs) {
        g_record.sinceLook.restart();
        g_record.fileGone = dll::FileGoneRDTF() == 1;
        if (g_record.fileGone && !g_record.goneTold) {
            g_record.goneTold = true;
            const uint64_t id = g_record.id;
            const QString text = fileGoneMessage(g_record.path);
            QTimer::singleShot(0, QCoreApplication::instance(), [id, text] {
                if (g_record.id == id)
                    dialogs::MsgBox(text, dialogs::vbExclamation, kWarning);
            });
        }
    }
    return dll::EndRDTF() == 1;
}

int32_t StopRecord(const RecordWindow &window)
{
    MeasurementState &s = modValue;
    const int32_t status = dll::StopRDTF();
    const QString loss = lossMessage(recordLoss(), g_record.frameRate, g_record.pageRows);
    // A record that ended on a failed write: what happened, for the stop's message.
    g_stopDetail = status == kWriteFailed
                       ? writeFailureLine(dll::WriteFailureRDTF(), g_record.path, diskOf(g_record.path))
                       : QString();
    const bool ownState = s.PathFileData == g_record.path;
    // A file that has lost its name is written out again from what the library holds of it, and
    // from here on the record is that file.
    QString file = g_record.path;
    QString goneMessage;
    if (dll::FileGoneRDTF() == 1) {
        const WrittenOut out = writeOutAgain(g_record.path);
        file = out.path;
        goneMessage = out.message;
        if (file.isEmpty()) {
            // Nowhere: the library keeps holding the record, and the user is told so and may choose
            // where it goes now.
            if (ownState)
                modFile::FillDataFileHeader();
            g_held = HeldRecord{g_record.path, ownState ? modFile::DataFileHeader : g_record.header};
            const HeldAnswer held = askAboutHeld(out.message + QLatin1Char('\n'), HeldMoment::AtStop);
            file = held.saved;
            goneMessage.clear();
            if (!file.isEmpty()) {
                g_held.reset();
                goneMessage = goneHead(g_record.path) + QStringLiteral("Всё записанное сохранено:\n") + file;
            }
        }
        if (ownState && !file.isEmpty() && file != g_record.path) {
            s.PathFileData = file;
            if (window.setDataFilePath)
                window.setDataFilePath(file);
        }
    }
    const bool fileThere = !file.isEmpty() && QFileInfo(file).isFile();
    // The header was written before the module was opened; it gets this run's serial number now,
    // in place, the samples behind it untouched. While the state still belongs to the record, the
    // header is filled from it; state that belongs to anything else never reaches the record's file.
    if (fileThere) {
        if (ownState) {
            modFile::FillDataFileHeader();
        } else {
            modFile::DataFileHeader = g_record.header;
            modFile::DataFileOffset = vnx::HeaderSize;
        }
        modFile::WriteDataFileHeader(file);
    }
    if (s.StatusRecordShown)
        frmStatusFileRecord::Unload();
    if (window.setStatusFileEnabled)
        window.setStatusFileEnabled(false);
    // The pages are those the file holds now: the blocks written after the last tick (the one in
    // hand at the stop and the one requested) may begin a page the ring never showed. The last page
    // is read back from the file, over the rows it holds; a record that could be written out nowhere
    // keeps what the last tick showed.
    if (ownState && fileThere) {
        paging::sizePagesFromFile(s, QFileInfo(file).size());
        if (window.mnuViewBlockLast_Click)
            window.mnuViewBlockLast_Click();
    } else if (!ownState) {
        s.PageRowsHeld = kEveryRowHeld;
    }
    g_record = {};
    if (!goneMessage.isEmpty())
        dialogs::MsgBox(goneMessage, dialogs::vbExclamation, kWarning);
    if (!loss.isEmpty())
        dialogs::MsgBox(loss, dialogs::vbExclamation, kWarning);
    return status;
}

} // namespace modRecordMode
