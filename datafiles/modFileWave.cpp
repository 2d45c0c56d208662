/*
 * Converts between WAVE files and modValue. Reading parses the file into a separate record,
 * commits it to the state only once the checks have passed, and then has the spectral step
 * recomputed for the new length. Both writers build the complete file image in memory and hand it
 * to writeWhole, which puts it in place of the target in one step.
 */
#include "datafiles/modFileWave.h"

#include "core/modValue.h"
#include "core/oledate.h"
#include "datafiles/fileSource.h"
#include "datafiles/waveFile.h"
#include "platform/dialogs/dialogs.h"
#include "shell/modRecount.h"

#include <QFileInfo>
#include <QSaveFile>

namespace modFileWave {

namespace {

bool writeWhole(const QString &path, const QByteArray &image, QString *reason)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(image) == image.size();
    // Kept before commit(), which can set its own text; that later text is preferred below when
    // there is one.
    if (reason)
        *reason = file.errorString();
    ok = ok && file.commit();
    if (!ok) {
        if (reason && !file.errorString().isEmpty())
            *reason = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

} // namespace

bool ReadWaveFile()
{
    MeasurementState &s = modValue;
    const QString path = s.PathFileData;
    vnx::WaveParse parse;
    vnx::FileSource source;
    if (source.open(path))
        parse = vnx::parseWave(source);
    else
        parse.refusal = {vnx::WaveProblem::CannotOpen};
    if (!parse.ok()) {
        dialogs::MsgBox(vnx::waveRefusalMessage(parse.refusal, path), dialogs::vbCritical, QStringLiteral("Ошибка"));
        return false;
    }
    // Only a warning: the shortened record is still committed.
    if (parse.record.resampling.tooBig)
        dialogs::MsgBox(QStringLiteral("Файл слишком большой!"), dialogs::vbExclamation, QStringLiteral("Внимание"));
    vnx::commitWave(parse.record, oledate::fromDateTime(QFileInfo(path).lastModified()));
    int32_t n = s.SignalDataN;
    modRecount::AccountStepDesc(n);
    return true;
}

bool ExportWaveFile(const QString &target)
{
    const MeasurementState &s = modValue;
    const QString title = QStringLiteral("Экспорт");
    // A state without samples is refused with the same message as one without channels, before the
    // target is touched.
    if (vnx::exportChannels(s).empty() || s.SignalDataN < 1) {
        dialogs::MsgBox(QStringLiteral("Нет данных для экспорта: ни один канал не включён."), dialogs::vbCritical, title);
        return false;
    }
    QString reason;
    if (!writeWhole(target, vnx::exportImage(s), &reason)) {
        dialogs::MsgBox(QStringLiteral("Невозможно сохранить файл!") + QStringLiteral("\r\n") + target +
                            QStringLiteral("\r\n") + reason,
                        dialogs::vbCritical, title);
        return false;
    }
    return true;
}

bool WriteChannelWaveFile(const QString &Path, int32_t Rate)
{
    const QByteArray image = vnx::channelSoundImage(modValue, Rate);
    // With an empty image writeWhole is not called, so an existing file at Path stays as it is.
    return !image.isEmpty() && writeWhole(Path, image, nullptr);
}

} // namespace modFileWave
