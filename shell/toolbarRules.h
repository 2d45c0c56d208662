// What the main toolbar, the channel toolbar and the status bar show, computed from the
// measurement state without any widget: button layouts, tooltips, pictures, pressed, enabled and
// visible states, status panel texts, the shortened path, the current-channel selection and the
// right-button stepping through the channels.
#pragma once

#include <QString>
#include <optional>
#include <vector>

struct MeasurementState;

// ---- Layouts ----

struct ToolbarPosition {
    int position = 0;     // from 1
    QString key;          // empty for an unkeyed separator
    QString tooltip;
    bool separator = false;
    bool checkStyle = false;
};

// The main toolbar's 43 positions, in order.
const std::vector<ToolbarPosition> &mainToolbarLayout();
// The channel toolbar's 38 positions, in order; channel i is at position i + 3 with key "Ch" + i.
const std::vector<ToolbarPosition> &channelToolbarLayout();

// The menu command that a main-toolbar button runs; index is the item of a command array
// (mnuWindowArrange 0..2) or -1. Nothing for keys without a command (the spacers).
struct ToolbarCommand {
    QString command;
    int index = -1;
};
std::optional<ToolbarCommand> mainToolbarCommand(const QString &key);

struct StatusPanelInfo {
    QString key;
    QString tooltip;
};
// The status bar's ten panels, in order.
const std::vector<StatusPanelInfo> &statusPanelLayout();

// ---- Channel toolbar ----

// The number of inputs in use: 16 with differential inputs, else 32.
int inputCount(const MeasurementState &s);

// Picture number of channel `channel` (1..32) drawn in palette colour `palette` (1..64) in the
// channel pictures, after the two pictures of Setup and Imposition.
int channelPictureIndex(int palette, int channel);
struct ChannelPicture {
    int palette = 0; // 1..64
    int channel = 0; // 1..32
};
// The palette colour and channel a channel picture shows; nothing for pictures 1, 2 and out of range.
std::optional<ChannelPicture> channelPictureOf(int index);

// The type name of a type code, empty for a code without a name.
QString channelTypeName(const MeasurementState &s, int type);
// Tooltip of a channel button: "type: place direction" when the channel is on, else empty.
QString channelTooltip(const MeasurementState &s, int channel);

struct ChannelButtonState {
    bool visible = false;
    bool enabled = false;
    bool pressed = false;
    QString tooltip;
    int picture = 0;
    bool menuVisible = false;
    std::optional<bool> menuEnabled; // nothing: the menu item's enabled state is left as it is
    bool menuCheck = false;          // check the menu item (an item is never unchecked here)
};

struct ChannelToolbarState {
    std::vector<ChannelButtonState> channels; // channels 1..N at 0..N-1; 17..32 stay as they are
    int current = 0;                          // button pressed and item checked as the current channel; 0 none
    bool imposition = false;
};
ChannelToolbarState channelToolbarState(const MeasurementState &s);

struct SettingWrite {
    QString section;
    QString key;
    QString value;
};

struct ChannelSelection {
    std::vector<std::pair<int, bool>> menuChecks; // (channel item, checked), applied in order
    std::vector<SettingWrite> writes;             // settings to store, in order
};
// Makes channel k (1..32) current and shown under the overlay rules; changes Active and
// FirstChannelActive. A k outside 1..32 changes nothing.
ChannelSelection selectActiveChannel(MeasurementState &s, int k);

// The channel that a release of mouse button `button` (1 left, 2 right) over the channel toolbar
// selects, with `shift` the key-state mask: the next channel that is on upwards, downwards with a
// modifier, wrapping round; 0 when nothing is to be selected.
int steppedChannel(const MeasurementState &s, int button, int shift);

// ---- Status bar ----

struct StatusPanelState {
    QString key;
    bool visible = false;
    QString text;
};
// Panels "DateTime" to "Direction" in order, then "FreqRotor"; every text ends with one blank.
std::vector<StatusPanelState> statusBarPanels(const MeasurementState &s);
// The rotation-speed panel "FreqRotor": the speed of the record in memory (RotorSpeedText, from the
// tachometer marks found in it), shown only while a tachometer channel is on and its marks were
// found; nothing otherwise.
StatusPanelState freqRotorPanel(const MeasurementState &s);

// A date (days since 30.12.1899) in the general date form "dd.MM.yyyy H:mm:ss": without the time
// when it is midnight, without the date on day 0, and empty for 0 itself (no date). The time is
// taken to the millisecond and its seconds are the whole seconds (14:59:49.669 shows 14:59:49).
// Every window that shows a record's or a marker's date shows this text.
QString generalDateText(double date);

// The path as the path panel of the given width (twips) shows it, shortened in the middle with
// " ... " at 90 twips per character, or "-" when not even two characters fit on each side.
QString shortenedPath(const QString &path, double panelWidthTwips);

// The one line a status panel shows of its text: at most its first 512 characters (a longer text
// could not show more on any screen), with line breaks and tabs as blanks.
QString statusPanelLine(const QString &text);
// The width a panel of a status bar `barWidth` pixels wide asks for when its line needs `needed`
// pixels: what it needs, but never more than a quarter of the bar (and not less than 80 pixels of
// it), so that one long text leaves the other panels their room; what does not fit is elided.
int statusPanelWidth(int needed, int barWidth);
// The least width such a panel keeps when the bar is too narrow for all of them: a short text
// (up to an eighth of the bar, at least 60 pixels) stays whole, a longer one may be elided down to
// that; so the long texts give way first.
int statusPanelLeast(int width, int barWidth);

struct StatusPanelClick {
    enum Kind { Nothing, DateEditor, ObjectDialog, ChannelDialog, TachometerSetup, SaveCommand };
    Kind kind = Nothing;
    int focus = 0; // the field to focus in the object or channel dialog, 1..3
};
StatusPanelClick statusPanelClick(const QString &key);
