// Connects the recompute step and the measurement control to the windows that take part in them:
// each view's redraw calls, the orbit view's spectra, the data-file module's line spacing, and the
// main window's menu states. Run once when the main window is made; running it again is harmless.
#pragma once

namespace modRecount {

void connectRecountToWindows();

} // namespace modRecount
