/*
 * Opens a ТОРВИЛ-8 file by parsing it into a separate record, which reaches modValue only if
 * nothing was refused; the sensor names, the spectral step and the cut to revolutions are then
 * handled in the state.
 */
#include "datafiles/modFileTVL.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "datafiles/fileSource.h"
#include "datafiles/tvlFile.h"
#include "platform/dialogs/dialogs.h"
#include "shell/modRecount.h"

namespace modFileTVL {

bool ReadTvlFile()
{
    MeasurementState &s = modValue;
    const QString path = s.PathFileData;
    vnx::TvlParse parse;
    vnx::FileSource source;
    if (source.open(path))
        parse = vnx::parseTvl(source);
    else
        parse.refusal = {vnx::ForeignProblem::CannotOpen};
    if (!parse.ok()) {
        dialogs::MsgBox(vnx::foreignRefusalMessage(parse.refusal, QStringLiteral("ТОРВИЛ-8"), path),
                        dialogs::vbCritical, QStringLiteral("Ошибка"));
        return false;
    }

    vnx::commitTvl(parse.record);
    // Must follow the commit, since the sensor names are read from the state; only channels with a
    // block in the file are visited.
    for (const vnx::TvlBlock &b : parse.record.blocks)
        ParsePlaceDirect(s.SensorName(b.channel), b.channel);
    // The line count of this record (its step is the file's, then the cut's).
    int32_t n = s.SignalDataN;
    modRecount::AccountStepDesc(n);
    modRecount::CutToRevolutions();
    return true;
}

} // namespace modFileTVL
