// What the setup dialogs need of the main window: refreshing its channel toolbar, its main toolbar
// and menus, and its status bar after the channel table or the type colours changed. The main window
// fills these in; tests put in their own. An unset function does nothing.
#pragma once

#include <functional>

namespace setuphost {

struct SetupHost {
    std::function<void()> RefreshToolbarChannels;
    std::function<void()> RefreshToolbarMainMenu;
    std::function<void()> RefreshStatusBar;
};

SetupHost &setupHost();

// Each runs the host's function when it is set.
void RefreshToolbarChannels();
void RefreshToolbarMainMenu();
void RefreshStatusBar();

} // namespace setuphost
