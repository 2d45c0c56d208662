// The probe-frequency and filter tables as their dialogs show and edit them: which channels get a
// row, row labels and colours, the cell texts in harmonic numbers or hertz, reading typed numbers
// and what Apply makes of the grid. Plain functions over the measurement state; the grid dialog
// (setup/frmSetupGrid.h) only shows what they return and hands them what the user typed.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace setupgrid {

// The unit of the table's cells: the index of the option buttons, as stored in the settings.
enum class Unit { Harmonic = 0, Hertz = 1 };

// What makes one table: its entries per channel, captions and widths, and its Apply rule.
struct TableTraits {
    int entries = 0;              // columns after the label column: 7 probes, 4 filters
    QStringList harmonicCaptions; // column captions in harmonic numbers
    QStringList hertzCaptions;    // and in hertz
    int labelWidth = 0;           // twips
    int entryWidth = 0;           // twips
    int gridWidth = 0;            // twips
    // Probe table: a value of 0 or less means no entry (-1), and the "Все" row clears with one.
    // Filter table: values are kept as typed, whatever their sign.
    bool nonPositiveIsNone = false;
    bool allLabelRight = false; // the "Все" label aligned right
};
const TableTraits &probeSpec();
const TableTraits &filterSpec();

// The inputs in use: 16 with differential inputs, else 32.
int inputCount(const MeasurementState &s);
// The channels that get a row, in order: every input in use, or only those that are on when the
// tables hide the channels that are off (VisibleChannels).
std::vector<int> listedChannels(const MeasurementState &s);
// Rows of the grid: the caption row, "Все" and one per listed channel.
int rowCount(const MeasurementState &s);
// The grid row of a listed channel (2 and on); 0 for a channel without a row.
int rowOfChannel(const MeasurementState &s, int ch);
// The row the probe table's hand-over puts the cursor on for the current channel: its own row, or
// that of the nearest listed channel before it, or the "Все" row (1) when there is none.
int handOverRow(const MeasurementState &s);

// "Канал №3 (Виброперемещение: Подпятник X)".
QString rowLabel(const MeasurementState &s, int ch);
// Text colour of a channel's row (0x00BBGGRR): grey for a channel that is off while all channels
// are listed, else the type's colour when rows are coloured by type, else black.
int32_t rowColor(const MeasurementState &s, int ch);

// Whether harmonic numbers can be turned into hertz and back: a positive nominal speed.
bool harmonicUsable(double freqRotorN);
// The text of a stored entry: empty for -1; in hertz two decimals with digit groups; in harmonic
// numbers the nearest whole harmonic ("?" without a usable nominal speed).
QString cellText(float value, Unit unit, double freqRotorN);
// The "Все" row's value as the channel cells show it after Apply: the plain number.
QString plainNumber(double value);

// A typed cell read as a number: blanks (digit groups) ignored, decimal comma, an optional sign.
struct CellNumber {
    enum Kind { Empty, Number, Invalid } kind = Empty;
    double value = 0;
};
CellNumber readCell(const QString &text);

// The grid's editable cells: the "Все" row and the rows of the listed channels, each with one text
// per entry.
struct GridCells {
    std::vector<QString> all;
    std::map<int, std::vector<QString>> channels; // by channel number
};

// Apply's result: the new entries of the listed channels in hertz (-1 none) and the grid as it is
// shown afterwards, or a refusal with its message (then nothing is to be written).
struct ApplyResult {
    bool ok = false;
    QString message;
    std::map<int, std::vector<float>> values;
    GridCells shown;
};
// `captions` name the columns in messages (the captions of the unit shown).
ApplyResult applyGrid(const TableTraits &traits, const GridCells &cells, Unit unit, double freqRotorN,
                      const QStringList &captions);

// The Fs the filter works at: the sampling frequency of the data in memory over its decimation,
// rounded (a decimation below 1 counts as 1).
int32_t filterRate(int32_t freqDesc, int32_t blockScale);
// The tachometer channel the filter asks about: the first input in use that is a tachometer mark,
// is on and has an entry set; 0 when there is none.
int tachometerToAsk(const MeasurementState &s);

} // namespace setupgrid
