// The values a stored setting may hold: what the program's own dialogs (and the data files whose
// settings the program stores) can set, one row per key of the settings load. The settings load
// takes a stored value outside its row as missing (the key's default), and a named configuration
// holding one is refused whole. The dialogs take their field limits from the constants below, so
// that a value they set is one the load accepts.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace settinglimits {

// ---- The limits the dialogs and the tables share ----
inline constexpr int32_t kRateMin = 122;        // the converter's aggregate rate, Hz (recording setup)
inline constexpr int32_t kRateMax = 100000;
inline constexpr int32_t kRowsMax = 1048576;    // rows of the sample matrix
inline constexpr int32_t kPaletteColours = 64;  // colours of the palette (type colours)
inline constexpr int32_t kChannelTypeMax = 9;   // channel types 0..9 (channel table)
inline constexpr int32_t kInputRangeMax = 3;    // input ranges 0..3 (channel table)
inline constexpr int32_t kLineWidthMax = 5;     // line widths 1..5 (line settings)
inline constexpr int32_t kSpokesMax = 36;       // spokes 1..36 (spoke settings)
inline constexpr int32_t kSpokePoleMax = 360;   // the first spoke's pole 1..360 (spoke settings)
inline constexpr int32_t kSoundRateItemMax = 8; // the sound player's rate list, items 0..8
inline constexpr int32_t kMarkersMax = 100;     // markers of the marker table
inline constexpr int32_t kColourMax = 0xFFFFFF; // colours 0x00BBGGRR

// How the load reads the key's text (the settings store's conversions).
enum class Read { Whole, Short, Single, Real, Leading };
// How the key is named: the name alone; the name and a channel 1..32 (Ku7); the name and an index
// first..last (ColorTypeKit3); the name, an index first..last, "N" and a channel (ProbeFreq2N7).
enum class Form { Plain, Channel, Indexed, Table };

struct Rule {
    const char *section;
    const char *key;
    Form form;
    int first, last; // the index range of Indexed and Table keys
    Read read;
    double lo, hi;   // the value lies within lo..hi
    bool minusOne;   // -1 ("none") is accepted too
};

// Every row, in the order of the settings load.
std::span<const Rule> rules();

// The row of a key (section and key compared without regard to case, as the store compares them);
// nullptr for a key without one. `channel`, when given, receives the channel of a Channel or Table
// key (0 for the others).
const Rule *ruleFor(const QString &section, const QString &key, int *channel = nullptr);

// The value of `text` read as the rule's key is read; none when it is no number of that kind.
std::optional<double> readValue(const Rule &rule, const QString &text);
// Whether a value read for the rule lies within it.
bool accepts(const Rule &rule, double value);

// A channel that is on needs a conversion factor: finite and not 0 (the channel table refuses
// anything else).
bool factorUsable(double ku);

// One stored key and its text.
struct Entry {
    QString section, key, text;
};
// The first entry of a whole store (a named configuration) that holds a value no dialog sets: a
// text that is no number of its key's kind, a value outside its row, or the conversion factor 0 of
// a channel that is on (missing keys taking their defaults). None when every value is acceptable.
std::optional<Entry> firstInvalid(const std::vector<Entry> &store);

// The message that refuses a configuration for that entry.
QString invalidMessage(const Entry &entry);

} // namespace settinglimits
