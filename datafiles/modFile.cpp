/*
 * Carries a measurement between the shared state modValue and a data file on disk. Opening lets
 * the loader fill the state, then publishes the new sample offset, reads the first page of a
 * continuous record and has the spectral step recomputed, in that order. Saving copies the state
 * into DataFileHeader, encodes it and puts the samples behind it. WriteDataFileHeader writes
 * whatever DataFileHeader holds, so FillDataFileHeader must run first. Opening and filling both
 * set DataFileOffset, and SizeSolidBlocks measures from it.
 */
#include "datafiles/modFile.h"

#include "core/modValue.h"
#include "datafiles/fileSource.h"
#include "datafiles/loader.h"
#include "datafiles/versions.h"
#include "platform/dialogs/dialogs.h"
#include "reports/notice.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

namespace modFile {

vnx::HeaderRecord DataFileHeader;
vnx::HeaderRecord DataFileProbe;
int32_t DataFileOffset = vnx::HeaderSize;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The function-local static is built on first use, so setServices works even when called while
// another module's globals are being initialised.
Services &services()
{
    static Services s;
    return s;
}

void showLibraryError(int32_t status)
{
    if (services().showLibraryError)
        services().showLibraryError(status);
    else
        dialogs::MsgBox(QStringLiteral("Error #%1").arg(status), dialogs::vbCritical, QStringLiteral("Varnetrix"));
}

// Writes all `size` bytes. A write the disk takes only in part is followed by one for the rest,
// which fails with the disk's own reason in errorString (the part alone sets none).
bool writeWhole(QFileDevice &file, const char *data, qint64 size)
{
    // With size 14173 and a first write that takes 8192, the second call asks for the remaining
    // 5981 from data + 8192. A result of 0 counts as failure just like -1, since repeating it
    // might never finish.
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void showSaveError(const QString &what, const QString &path, const QString &reason)
{
    dialogs::MsgBox(what + kCrLf + path + kCrLf + reason, dialogs::vbCritical, QStringLiteral("Сохранение"));
}

} // namespace

// Replaces the whole set: a member left empty in `s` uninstalls that service, so a caller that
// changes one must carry the others over.
Services setServices(Services s)
{
    return std::exchange(services(), std::move(s));
}

int32_t ReadSolidFirstPage()
{
    return services().readSolidFirstPage ? services().readSolidFirstPage() : 0;
}

bool OpenDataFile()
{
    MeasurementState &s = modValue;
    const bool report = s.ReportRunning;
    if (!report)
        ShowNotice(QStringLiteral("Подождите, идет чтение файла ..."), QString(), QString());

    const QString path = s.PathFileData;
    vnx::LoadResult result;
    vnx::FileSource source;
    // When the open fails the loader does not run, so DataFileProbe still holds the start of an
    // earlier file.
    if (source.open(path))
        result = vnx::loadDataFile(source, s, &DataFileProbe);
    else
        result.refusal = {vnx::Problem::CannotOpen};

    if (!result.ok()) {
        if (!report)
            CloseWaitWindow();
        dialogs::MsgBox(vnx::refusalMessage(result, path), dialogs::vbCritical, QStringLiteral("Открытие"));
        // The caller goes no further with a refused file, so nothing else would close the notice.
        CloseNotice();
        return false;
    }
    // Set only for an accepted file; after a refusal the offset still belongs to the file before.
    DataFileOffset = result.dataOffset;

    // A failed page read is reported but does not fail the open: the header and page sizes are in
    // the state already, and the result is still true.
    if (result.continuous) {
        // The loader has sized the pages; the first one comes from the library.
        if (const int32_t status = ReadSolidFirstPage(); status != 0)
            showLibraryError(status);
    }
    // The spectral step and line count of this record (a continuous one's page), never those of
    // the record before.
    if (services().accountStepDesc)
        services().accountStepDesc(s.SignalDataN);

    // The revision number takes no part in the comparison. The conversion exists in the state
    // only; the file on disk keeps its old version until it is saved.
    if (s.ReminderConvertFile && (s.FileVersionMinor != vnx::ProgramMinor || s.FileVersionMajor != vnx::ProgramMajor)) {
        if (!report)
            CloseWaitWindow();
        dialogs::MsgBox(QStringLiteral("Файл версии %1.%2 успешно конвертирован до текущей версии %3.%4")
                            .arg(s.FileVersionMajor)
                            .arg(s.FileVersionMinor)
                            .arg(vnx::ProgramMajor)
                            .arg(vnx::ProgramMinor),
                        dialogs::vbInformation, QStringLiteral("Конвертор"));
    }
    CloseNotice();
    return true;
}

void SetHeaderDefaults()
{
    vnx::setHeaderDefaults(modValue);
}

void SizeSolidBlocks()
{
    std::error_code ec;
    const auto length = std::filesystem::file_size(fsPath(modValue.PathFileData), ec);
    // A length that cannot be read is taken as the offset itself, that is, a header with no sample
    // bytes behind it. The error_code overload keeps a missing file from throwing.
    vnx::sizeSolidBlocks(modValue, ec ? DataFileOffset : static_cast<int64_t>(length), DataFileOffset);
}

void FillDataFileHeader()
{
    MeasurementState &s = modValue;
    vnx::HeaderRecord &h = DataFileHeader;
    DataFileOffset = vnx::HeaderSize;
    h.Magic = QString::fromLatin1(vnx::Magic);
    s.FileVersionMajor = h.FileVersionMajor = vnx::ProgramMajor;
    s.FileVersionMinor = h.FileVersionMinor = vnx::ProgramMinor;
    s.FileVersionRevision = h.FileVersionRevision = vnx::ProgramRevision;

    h.Polus = s.Polus;
    h.FreqSety = s.FreqSety;
    h.NumberRotorRecord = s.NumberRotorRecord;
    h.StepDesc = s.StepDesc;
    h.RecordDuration = static_cast<float>(s.RecordDuration);
    h.FreqDesc = s.FreqDesc;
    h.FreqDescR = s.FreqDescR;
    h.FreqRotorN = s.FreqRotorN;
    h.FreqOneGarmonic = s.FreqOneGarmonic;
    h.Station = s.Station;
    h.Agregat = s.Agregat;
    h.Mode = s.Mode;
    h.FileDateTime = s.FileDateTime;
    // True is stored as -1, not 1, here and in SolidMode below.
    h.Imposition = s.Imposition ? -1 : 0;
    h.FirstChannelActive = s.FirstChannelActive;
    h.BlockSizeFFT = s.BlockSizeFFT;
    h.BlockSizeFFTa = s.BlockSizeFFTa;
    h.BlockSizeFFTr = s.BlockSizeFFTr;

    // State accessors count channels from 1 and the record's arrays from 0, so channel 17 lands in
    // element 16; probe() and filter() take the 1-based numbers.
    const int last = s.ChannelDifferential == 1 ? 16 : vnx::Channels;
    for (int c = 1; c <= last; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        h.ChannelOn[i] = s.ChannelOn(c);
        h.Active[i] = s.Active(c);
        h.ChannelType[i] = s.ChannelType(c);
        h.Place[i] = s.Place(c);
        h.Direct[i] = s.Direct(c);
        h.Ku[i] = s.Ku(c);
        h.Zero[i] = s.Zero(c);
        h.KS[i] = s.KS(c);
        h.ChannelColor[i] = s.ChannelColor(c);
        h.ChannelVolume[i] = s.ChannelVolume(c);
        h.SensorName[i] = vnx::trimBlanks(s.SensorName(c));
        h.ChannelY[i] = s.ChannelY(c);
        h.ChannelYm[i] = s.ChannelYm(c);
        for (int k = 1; k <= vnx::ProbeSlots; ++k)
            h.probe(k, c) = s.ProbeFreq(k, c);
        for (int k = 1; k <= vnx::FilterSlots; ++k)
            h.filter(k, c) = s.Filter(k, c);
    }
    h.ChannelDifferential = s.ChannelDifferential;
    h.SignalDataN = s.SignalDataN;
    h.InputMode = s.InputMode;
    h.SynchroAdType = s.SynchroAdType;
    h.SynchroAdMode = s.SynchroAdMode;
    h.SynchroAdChannel = s.SynchroAdChannel;
    h.SynchroAdPorog = s.SynchroAdPorog;
    h.ViewStyle = s.ViewStyle;
    h.E140SerialNumber = s.E140SerialNumber;
    h.SolidMode = s.SolidRecordLoaded ? -1 : 0;
    h.SolidFileName = s.SolidFileName;
    h.FreqADC = s.FreqADC;
    h.Remark = vnx::packRemark(s.Remark.data());

    // The format has room for 100 markers.
    const int markers = std::clamp(s.MarkerN, 0, vnx::Markers);
    // The clamped count matches the entries filled below: 130 markers in the state give 100 here,
    // and a negative count gives 0.
    h.MarkerN = markers;
    for (int i = 1; i <= markers; ++i) {
        const auto m = static_cast<std::size_t>(i - 1);
        h.MarkerDate[m] = s.MarkerDate(i);
        h.MarkerRemark[m] = s.MarkerRemark(i);
        h.MarkerColor[m] = s.MarkerColor(i);
        h.MarkerOn[m] = s.MarkerOn(i);
        h.MarkerShift[m] = s.MarkerShift(i);
    }
}

bool WriteDataFileHeader(const QString &FileName)
{
    unsigned char bytes[vnx::HeaderSize];
    vnx::encodeHeader(DataFileHeader, vnx::FormatVersion, bytes);
    QFile file(FileName);
    // Read-write keeps the file's length: the samples of a continuous record stay behind the header.
    bool ok = file.open(QIODevice::ReadWrite);
    ok = ok && writeWhole(file, reinterpret_cast<const char *>(bytes), vnx::HeaderSize);
    // Pushes buffered bytes out now, so that a full disk is noticed here; close() returns no
    // result.
    ok = ok && file.flush();
    // Taken before close(), which may clear the text. Once a step fails the later ones are
    // skipped, so this is the failed step's reason.
    const QString reason = file.errorString();
    file.close();
    if (!ok)
        showSaveError(QStringLiteral("Невозможно сохранить заголовок файла данных!"), FileName, reason);
    return ok;
}

bool SaveDataFile()
{
    MeasurementState &s = modValue;
    FillDataFileHeader();

    // Counted from the same state that writeCyclicBody reads below, so the channels on and
    // SignalDataN must not change in between. Three channels of 1024 two-byte codes give 6144
    // bytes, or 20317 with the header.
    const int64_t bodyBytes = vnx::cyclicBodyBytes(s);
    const auto total = static_cast<std::size_t>(vnx::HeaderSize + bodyBytes);
    const auto image = std::make_unique_for_overwrite<unsigned char[]>(total);
    vnx::encodeHeader(DataFileHeader, vnx::FormatVersion, image.get());
    // The body written here is planar: the file is a cyclic record whatever the state says.
    vnx::putInteger(image.get() + vnx::fieldOffset(vnx::FormatVersion, vnx::Field::SolidMode), 0);
    vnx::writeCyclicBody(s, image.get() + vnx::HeaderSize);

    QSaveFile file(s.PathFileData);
    // The reason is the one of the step that failed, read before anything else (the cancel below
    // puts its own text in its place).
    QString reason;
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && writeWhole(file, reinterpret_cast<const char *>(image.get()), static_cast<qint64>(total));
    ok = ok && file.commit();
    if (!ok) {
        reason = file.errorString();
        file.cancelWriting();
        showSaveError(QStringLiteral("Невозможно сохранить файл данных!"), s.PathFileData, reason);
    }
    return ok;
}

} // namespace modFile
