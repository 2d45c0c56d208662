// What the channel table window decides, as plain functions over its rows and the measurement
// state: Apply's checks and its write pass, the defaults of a type change, the colour kits, how a
// row looks (enabled fields, colours), the synchronisation texts, the printout and the current-channel
// fix-up of the channel command. The window (frmSetupChannels) only reads its controls into rows
// and shows what these return.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MeasurementState;

namespace channeltable {

// One row of the window as its controls stand: row k of a vector is channel k + 1.
struct RowEdit {
    bool on = false;
    int type = -1;  // position of the type list, -1: none
    QString place;
    QString direct;
    QString ku;     // factor text
    QString zero;   // zero-setting text
    int range = -1; // position of the range list
    QString sensor;
    int32_t color = 0; // the colour box's colour
};

// The outcome of Apply's check pass.
struct Refusals {
    bool allOff = true;
    bool kuZero = false;
    bool otmetchick = false;
    bool any() const { return allOff || kuZero || otmetchick; }
};

// A factor text a channel that is on may carry: a finite single-precision number other than 0.
bool factorUsable(const QString &text);
// The check pass over the rows in use.
Refusals checkRows(const std::vector<RowEdit> &rows);
// The message of the first refusal, in the order all off, factor, tachometer marks; empty when none.
QString refusalText(const Refusals &refusals);
// The write pass: the rows in use into the channel table. A factor or zero text that is not a
// number (or a zero beyond 32 bits) leaves the stored value; a tachometer mark gets the factor 1.0;
// the colour is taken only for a channel that is on.
void writeRows(const std::vector<RowEdit> &rows, MeasurementState &s);

// Texts of a stored factor and zero setting.
QString factorText(float ku);
QString zeroText(int32_t zero);

// What a type change puts into the factor and zero fields; no factor: the field keeps its text.
struct TypeDefault {
    std::optional<QString> ku;
    QString zero;
};
TypeDefault typeDefault(int type);

// The eight colour kits of the kit list, in list order (1 to 8).
enum class Kit { Black = 1, Red, Blue, Cyan, White, Color, Rnd, Type };
struct KitEntry {
    Kit kit;
    const char *key;  // "Black"
    const char *text; // "Черный"
};
const std::array<KitEntry, 8> &kits();
std::optional<Kit> kitByText(const QString &text);
// A whole colour from a uniform number in [0, 1): 0 to 16777215.
int32_t randomColour(double uniform);
// Writes the kit into ChannelColor: rows 1 to `rows` (all 32 for "Цветной"); `rowTypes[k]` is the
// type list position of channel k + 1 ("Типовой"); `uniform` draws from [0, 1) ("Случайный").
void applyKit(Kit kit, int rows, const std::vector<int> &rowTypes, MeasurementState &s,
              const std::function<double()> &uniform);

// A palette colour by its number 1 to 64; black for a number outside the palette.
int32_t paletteColour(const MeasurementState &s, int32_t number);
// The colour of a channel type (its palette number in ColorTypeKit); black for no type.
int32_t typeColour(const MeasurementState &s, int type);

// How one row shows (the row enabling): `on` and `type` as the row's check box and type list stand.
struct RowLook {
    bool checkEnabled;   // chkChannel: locked while a measurement ran at opening
    bool fieldsEnabled;  // type, place, direction, zero, sensor, colour box
    bool kuEnabled;      // off for a tachometer mark, whose factor is 1.0
    bool volumeEnabled;
    bool setKuEnabled;   // calibration of a runout channel
    std::optional<int32_t> boxColour; // the curve colour, or none (button face) while off
    int32_t textColour;  // fields of the row
    int32_t captionColour; // the check box's caption: grey while off
};
RowLook rowLook(bool on, int type, bool recordLock, int32_t channelColour, const MeasurementState &s);
// Whether some row in use is on and of type runout (enables the gap and common calibration buttons).
bool anyRunout(const std::vector<RowEdit> &rows);

// ---- Synchronisation ----
QStringList inputModeNames();
QString syncDescription(int mode); // empty for no mode
QStringList adTypeNames();
QStringList subModeEntries(int adType); // level entries for 0, crossing entries otherwise
// The channel list's position for a stored channel with `rows` entries: the last entry when the
// stored channel has none.
int syncChannelPosition(int storedChannel, int rows);
// The threshold a text gives, or none (empty, not a number, outside 16 bits).
std::optional<int16_t> thresholdValue(const QString &text);
// The tab shown at opening for the stored text: 0 for a text outside 0 to 2, and for the second
// channel tab while only 16 inputs are in use.
int initialTab(const QString &stored, int rows);

// ---- Printout ----
struct SyncTexts {
    QString mode, info, type, subMode, channel, threshold;
};
struct PrintLine {
    QString text;
    bool bold = false;
};
// The printed lines, from the channel table, the differential check box and the synchronisation
// controls' texts.
std::vector<PrintLine> printout(const MeasurementState &s, bool differential, const SyncTexts &sync);
inline const QString kPrintFont = QStringLiteral("Courier New Cyr");
constexpr double kPrintPoints = 8.0;

// ---- Channel command ----
// The current channel after the channel table opened: none when the current one is on or no
// input in use is on, else the first input in use that is on.
std::optional<int32_t> channelAfterSetup(const MeasurementState &s);

} // namespace channeltable
