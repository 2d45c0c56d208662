/*
 * Parses a ЗИНТАР-16 file into a record of its own and commits it to modValue once accepted; the
 * sensor names, the spectral step and the cut follow, all relying on the committed state.
 */
#include "datafiles/modFileZNT.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "datafiles/fileSource.h"
#include "datafiles/zntFile.h"
#include "platform/dialogs/dialogs.h"
#include "shell/modRecount.h"

namespace modFileZNT {

bool ReadZntFile()
{
    MeasurementState &s = modValue;
    const QString path = s.PathFileData;
    vnx::ZntParse parse;
    vnx::FileSource source;
    if (source.open(path))
        parse = vnx::parseZnt(source);
    else
        parse.refusal = {vnx::ForeignProblem::CannotOpen};
    if (!parse.ok()) {
        dialogs::MsgBox(vnx::foreignRefusalMessage(parse.refusal, QStringLiteral("ЗИНТАР-16"), path),
                        dialogs::vbCritical, QStringLiteral("Ошибка"));
        return false;
    }

    vnx::commitZnt(parse.record);
    for (const vnx::ZntBlock &b : parse.record.blocks)
        ParsePlaceDirect(s.SensorName(b.channel), b.channel);
    // Read after the commit, so it is the new record's length, and before the cut, which may
    // shorten it.
    int32_t n = s.SignalDataN;
    modRecount::AccountStepDesc(n);
    modRecount::CutToRevolutions();
    return true;
}

} // namespace modFileZNT
