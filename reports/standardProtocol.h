// The standard protocol (Report > Протокол): for every data file of the current file's folder three
// rows of the sheet "Протокол", one block of columns per channel that is on, with its place, type and
// direction and the values that suit its type.
#pragma once

#include "core/modValue.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace spreadsheet {
class Workbook;
}

namespace reports {

// A new workbook as the protocol starts it: its sheet named "Протокол", every cell in the text
// format, A1 active.
void startStandardWorkbook(spreadsheet::Workbook &book);

// Column 1 of the file's third row (3i + 3, i from 0): the regime with the note "Файл: " and the
// file's name; a file that was not read gets the note alone.
void writeStandardFile(spreadsheet::Workbook &book, int fileIndex, const QString &fileName, bool read,
                       const MeasurementState &s);

// The block of `channel` from `column` on, in rows 3i + 1 to 3i + 3, from the state after the
// channel's values were recomputed; returns its width (runout 5, vibration 12, tachometer mark 3,
// any other type 1).
int writeStandardChannel(spreadsheet::Workbook &book, int fileIndex, int column, const MeasurementState &s,
                         int32_t channel);

// The label of a probe-frequency column: the set frequency with up to seven significant digits, or
// the frequency of the peak found in the "Standard" format, followed by " Гц".
QString probeFrequencyLabel(float frequency, float found);

// Report > Протокол.
void runStandardProtocol(QWidget *owner);

} // namespace reports
