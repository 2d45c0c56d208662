/*
 * Keeps one host object, made on first use and shared by all callers, and looks its functions up
 * anew at each refresh.
 */
#include "setup/setupHost.h"

namespace setuphost {

SetupHost &setupHost()
{
    static SetupHost host;
    return host;
}

void RefreshToolbarChannels()
{
    if (setupHost().RefreshToolbarChannels)
        setupHost().RefreshToolbarChannels();
}

void RefreshToolbarMainMenu()
{
    if (setupHost().RefreshToolbarMainMenu)
        setupHost().RefreshToolbarMainMenu();
}

void RefreshStatusBar()
{
    if (setupHost().RefreshStatusBar)
        setupHost().RefreshStatusBar();
}

} // namespace setuphost
