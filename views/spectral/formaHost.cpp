/*
 * Looks up view options through one shared, replaceable host, falling back to a fixed table when
 * its option callback is empty.
 */
#include "views/spectral/formaHost.h"

#include <QHash>

namespace forma {

namespace {

int defaultOption(const QString &item)
{
    static const QHash<QString, int> defaults = {
        {QStringLiteral("mnuFormaView"), 1},
        {QStringLiteral("mnuDiagramaViewType"), 1},
        {QStringLiteral("mnuDiagramaView"), 1},
    };
    // Unlisted items read as 0, so "mnuFormaValue" starts switched off.
    return defaults.value(item, 0);
}

} // namespace

FormaViewHost defaultFormaViewHost()
{
    FormaViewHost host;
    // The other two callbacks stay empty; calling one unchecked would throw
    // std::bad_function_call.
    host.optionValue = &defaultOption;
    return host;
}

FormaViewHost &formaViewHost()
{
    static FormaViewHost host = defaultFormaViewHost();
    return host;
}

int formaOption(const char *item)
{
    const QString name = QString::fromLatin1(item);
    const FormaViewHost &host = formaViewHost();
    return host.optionValue ? host.optionValue(name) : defaultOption(name);
}

} // namespace forma
