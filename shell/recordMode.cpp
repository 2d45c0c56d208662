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
#include "setup/frmStatusFileRecord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace modRecordMode {

namespace {

const QString kWarning = QStringLiteral("Внимание");
// The library's status for a record header that could not be written.
constexpr int32_t kHeaderNotWritten = 32;

// The record that runs, fixed at its start: the stop closes this file, whatever the state names
// by then, and the header it writes there is this record's own.
struct RunningRecord {
    QString path;
    vnx::HeaderRecord header; // as written at the start
    double frameRate = 0;     // frames a second
};
RunningRecord g_record;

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

QString lossMessage(const RecordLoss &loss, double frameRate)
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
    const double page = std::floor(loss.firstGapAt / kRingFrames);
    const double sample = loss.firstGapAt - page * kRingFrames + 1;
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

bool PrepareRecordFile()
{
    MeasurementState &s = modValue;
    const QString name = trimBlanks(s.SolidFileName);
    if (!solidFileNameAllowed(name)) {
        dialogs::MsgBox(solidFileNameRefusal(), dialogs::vbExclamation, kWarning);
        return false;
    }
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
    // The header goes first: the library copies it into the file it re-creates. A failed write has
    // shown its message; the file it left (empty or cut short) goes, and the start is refused with
    // the library's status for a header not written, before the module is opened.
    modFile::FillDataFileHeader();
    if (!modFile::WriteDataFileHeader(s.PathFileData)) {
        QFile::remove(s.PathFileData);
        return kHeaderNotWritten;
    }
    g_record = {s.PathFileData, modFile::DataFileHeader,
                s.ChannelOnCount > 0 ? static_cast<double>(s.FreqADC) / s.ChannelOnCount : 0.0};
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
        g_record.header.E140SerialNumber = dll::fromAnsi(serial, 16);
        frmStatusFileRecord::Show(window.owner);
    }
    return status;
}

bool CopyRecord()
{
    MeasurementState &s = modValue;
    // The rows the ring holds, asked before the copy, which holds at least these of that page. A
    // page that has begun since then holds its first rows only (none known: none drawn), unless
    // the ring is not cleared at a wrap, when the page before fills the rest.
    int32_t filledPage = 0;
    const int32_t filled = dll::FilledRowsRDTF(&filledPage);
    dll::CopySignalDataDllRDTF(s.SignalData.data(), kRingFrames, &s.BlockCount, &s.BlockNumber, s.ChannelOn.data());
    int32_t held = filled;
    if (filled < 0)
        held = kRingFrames; // not known: every row, as before
    else if (filledPage != s.BlockNumber)
        held = s.SolidClerData == 1 ? 0 : kRingFrames;
    s.RowsNotRecorded = std::max(0, s.SignalDataN - held);
    return dll::EndRDTF() == 1;
}

int32_t StopRecord(const RecordWindow &window)
{
    MeasurementState &s = modValue;
    const int32_t status = dll::StopRDTF();
    const QString loss = lossMessage(recordLoss(), g_record.frameRate);
    // The header was written before the module was opened; it gets this run's serial number now,
    // in place, the samples behind it untouched. A file that has gone is not made anew. While the
    // state still belongs to the record, the header is filled from it; state that belongs to
    // anything else never reaches the record's file.
    const bool ownState = s.PathFileData == g_record.path;
    if (QFileInfo(g_record.path).isFile()) {
        if (ownState) {
            modFile::FillDataFileHeader();
        } else {
            modFile::DataFileHeader = g_record.header;
            modFile::DataFileOffset = vnx::HeaderSize;
        }
        modFile::WriteDataFileHeader(g_record.path);
    }
    if (s.StatusRecordShown)
        frmStatusFileRecord::Unload();
    if (window.setStatusFileEnabled)
        window.setStatusFileEnabled(false);
    // The pages are those the file holds now: the blocks written after the last tick (the one in
    // hand at the stop and the one requested) may begin a page the ring never showed. The last page
    // is read back from the file, over the rows it holds.
    if (ownState) {
        paging::sizePagesFromFile(s, QFileInfo(g_record.path).size());
        if (window.mnuViewBlockLast_Click)
            window.mnuViewBlockLast_Click();
    } else {
        s.RowsNotRecorded = 0;
    }
    g_record = {};
    if (!loss.isEmpty())
        dialogs::MsgBox(loss, dialogs::vbExclamation, kWarning);
    return status;
}

} // namespace modRecordMode
