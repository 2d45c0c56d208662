/*
 * Builds one host table on first use; callers share it by reference, so a handler assigned there
 * serves all later calls.
 */
#include "views/signal/signalHost.h"

namespace signalview {

SignalViewHost defaultSignalViewHost()
{
    SignalViewHost host;
    host.optionOn = [](const QString &item) { return item == QLatin1String("mnuSignalStatusBarParameter"); };
    host.cursorItemChecked = [](int) { return false; };
    return host;
}

SignalViewHost &signalViewHost()
{
    static SignalViewHost host = defaultSignalViewHost();
    return host;
}

} // namespace signalview
