// What every window of the program does as the platform's dialogs do, whichever way it was built:
// Escape cancels or closes a window that has a cancelling button, and a window with a title bar is
// at least as wide as the window manager needs to show its whole title. Installed once on the
// application; each window keeps its own handlers (the button's click does what it always does).
#pragma once

class QAbstractButton;
class QFont;
class QString;
class QWidget;

namespace windowrules {

// The button that cancels or closes `window`: a shown and enabled button of the window itself (not
// of a window inside it) named cmdCancel or cmdClose, else the first whose text is "Отмена" or
// "Закрыть"; nullptr when it has none.
QAbstractButton *cancellingButton(QWidget *window);

// The width a title bar needs for a title `textWidth` pixels wide, in a bar `barHeight` pixels
// high: the text, the window's icon and its three buttons (each about as wide as the bar is high)
// and a margin of a bar's height at both ends.
int titleBarWidth(int textWidth, int barHeight);
// The same for `window`'s title, measured in the bold form of `font` (the window manager's title
// font is not known to the program; bold measures at least as wide as its usual one).
int titleBarWidth(const QWidget *window, const QFont &font);

// `window` widened, when it is narrower, to the width its title needs (a window of fixed size keeps
// a fixed size, the new one). Windows without a title bar, and shaped ones, are left alone.
void fitTitle(QWidget *window);

// Installs the rules on the running application, once.
void install();

} // namespace windowrules
