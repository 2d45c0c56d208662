// The report wizard without its windows: the texts its steps show, the editing of its lists, the
// loop over the five steps, and the protocol it writes into a workbook. The step windows
// (reports/frmReportWizard.h) and the main window's command only show and wire what is here.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct MeasurementState;

namespace spreadsheet {
class Workbook;
}

namespace wizard {

// ---- Texts ----

// "Канал №03: Биение - ВГП - ВБ": the number in two digits, a prefix by type (none for 5 to 9),
// the place, " - ", the direction.
QString channelString(const MeasurementState &s, int32_t channel);
// The channel number a channel string names (its 8th and 9th characters); 0 when there is none.
int32_t channelNumber(const QString &channelString);
// The channel strings of the channels that are on (1..16 with differential inputs, else 1..32).
QStringList channelsOn(const MeasurementState &s);
// The parameter names step 4 offers for a channel type, in offered order.
QStringList parameterNames(int32_t type);
// Step 4's caption: "Мастер протокола (Шаг 4/2-5)".
QString parametersCaption(int32_t index, int32_t count);
// Step 4's label for a channel string.
QString parametersInfo(const QString &channelString);
// Step 5's summary of the choices, lines ended by CR LF.
QString summaryText(const MeasurementState &s);
// The caption of a channel's block in row 1: place, " - ", type name, " - ", direction.
QString channelCaption(const MeasurementState &s, int32_t channel);
// The parameter names chosen for channel entry j (0-based), up to the first empty one.
QStringList chosenNames(const MeasurementState &s, int32_t j);

// The lists of step 1 to 2: at most this many files.
inline constexpr int kMaxFiles = 101;
// Step 1's message for a folder of `count` files, more than the lists hold.
QString tooManyFilesText(int count);

// ---- List steps ----

// What a list step's buttons allow for a list of `count` entries with `selected` (-1 = none).
struct ListButtons {
    bool up = false;
    bool down = false;
    bool remove = false;
    bool next = false;
};
// `nextOnEmpty`: whether Next stays enabled with an empty list (step 4: the channel gets no columns).
ListButtons listButtons(int count, int selected, bool nextOnEmpty);
// Up and Down: swaps the selected entry with its neighbour; the new selection.
int moveUp(QStringList &list, int selected);
int moveDown(QStringList &list, int selected);
// Remove: the selected entry goes; the entry now at its place is selected, else the new last one
// (-1 when the list is empty).
int removeEntry(QStringList &list, int selected);

// Writes a list back into the shared array of step 2 (files) or step 3 (channels).
void storeFiles(MeasurementState &s, const QStringList &files);
QStringList storedFiles(const MeasurementState &s);
void storeChannels(MeasurementState &s, const QStringList &channels);
QStringList storedChannels(const MeasurementState &s);
// Step 4's Next: the names for channel entry ReportChannelIndex, an empty text after the last.
void storeParameters(MeasurementState &s, const QStringList &names);

// ---- The loop ----

enum class Step { Files = 1, SelectFiles, SelectChannels, SelectParameters, Confirm };
enum class Outcome { Next, Back, Cancel };

// Runs the steps, showing each through `show` (step 4 once per chosen channel, ReportChannelIndex
// set before). Back goes to the step before (step 4 on its first channel to step 3, step 5 to step 4
// for the first channel); Cancel ends. OK on step 5 runs `confirm` (where the protocol goes, asked
// once the folder and files are chosen): false shows step 5 again. True when step 5 was confirmed.
bool runWizard(MeasurementState &s, const std::function<Outcome(Step)> &show,
               const std::function<bool()> &confirm = {});

// ---- The protocol ----

// Where the protocol goes, asked when step 5 is confirmed: the save dialog in the report's folder
// (ReportFolder) with "Протокол <date>.xlsx". An empty text when the user cancels.
QString askProtocolFile(const MeasurementState &s, const QDate &date);

// The value of a chosen parameter of `channel` as the sheet shows it; empty when there is none.
QString parameterValue(const MeasurementState &s, const QString &name, int32_t channel);

// What writing the protocol needs of the program.
struct ProtocolIo {
    std::function<bool(const QString &path)> loadFile; // opens a data file as the current one; read?
    std::function<void(int32_t channel)> recount;       // channel parameters of the current data
    std::function<void(int done, int total)> progress;  // after each channel, once not cancelled
    std::function<bool()> cancelled;                   // lets pending messages run, then asks
};

// Writes the wizard's protocol: the sheet "Протокол" in the text format, the channels' captions in
// row 1 and the chosen names in row 2 (from the channel table in memory), then row i + 3 for file i
// with its regime, a note naming the file and the values of the channels that match the first file.
// A file not read gets its note and nothing else. False when cancelled (the rows written so far stay).
bool writeProtocol(MeasurementState &s, spreadsheet::Workbook &book, const ProtocolIo &io);

} // namespace wizard
