/*
 * Answers option queries through one shared, replaceable table of callbacks, falling back to
 * built-in defaults when the option callback is empty.
 */
#include "views/spectral/spectrHost.h"

#include <QHash>

namespace spectrview {

namespace {

int defaultOption(const QString &item)
{
    static const QHash<QString, int> defaults = {
        {QStringLiteral("mnuSpectrStatusBarParameter"), 1},
        {QStringLiteral("mnuSpectrStatusBar"), 1},
        {QStringLiteral("mnuSpectrCursor"), -1},
        {QStringLiteral("mnuSpectrGarmonicaN"), 0},
        {QStringLiteral("mnuSpectrLinesProbeFreq"), 0},
        {QStringLiteral("mnuSpectrViewType"), 1},
        {QStringLiteral("mnuSpectrEvaluation"), 0},
        {QStringLiteral("mnuSpectrumStatusBar"), 1},
        {QStringLiteral("mnuSpectrumViewType"), 1},
    };
    // An item missing from the table reads 0, the same as a toggle that is off.
    return defaults.value(item, 0);
}

} // namespace

SpectrViewHost defaultSpectrViewHost()
{
    SpectrViewHost host;
    host.optionValue = &defaultOption;
    return host;
}

SpectrViewHost &spectrViewHost()
{
    // Built on first use and returned by reference, so callbacks assigned to it take effect for
    // later spectrOption calls.
    static SpectrViewHost host = defaultSpectrViewHost();
    return host;
}

int spectrOption(const char *item)
{
    const QString name = QString::fromLatin1(item);
    const SpectrViewHost &host = spectrViewHost();
    return host.optionValue ? host.optionValue(name) : defaultOption(name);
}

} // namespace spectrview
