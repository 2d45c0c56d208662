// The signal editing commands and the marker list, apart from any window: each edit works on the
// measurement state and says whether it changed anything; the main window's handlers ask, call and
// recompute. The text of Copy values comes from a function with progress and cancel callbacks.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace signaledit {

// The selection clipped to the samples in use 1..SignalDataN; none when nothing is left of it
// (no selection, or a longer selection of which at most one sample lies in the record).
struct Range {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t length() const { return end - begin + 1; }
};
std::optional<Range> usableSelection(const MeasurementState &s);

// ---- Delete ----
// Why a deletion of the selection cannot be made (the message to show), or none when it can.
std::optional<QString> deleteRefusal(const MeasurementState &s);
// Cuts the selection out of every channel that is on and stretches the rest back to N samples;
// FreqDesc grows by N / M, StepDesc = FreqDesc / N; the selection is cleared, DataSaved cleared.
bool deleteSelection(MeasurementState &s);

// ---- Smoothly, Zero, Memory, Paste (the current channel) ----
bool smoothSelection(MeasurementState &s);
bool zeroSelection(MeasurementState &s);
// The selected samples of the current channel; none without a usable selection.
std::optional<std::vector<int16_t>> copySelection(const MeasurementState &s);
// Writes the buffer from the selection's first sample on, clipped at the record's end.
bool pasteBuffer(MeasurementState &s, const std::vector<int16_t> &buffer);

// ---- Shift ----
struct ShiftAngle {
    enum Kind { None, OutOfRange, Angle } kind = None;
    int32_t degrees = 0;
};
// The answer of the angle box: empty or not a number -> None; else the nearest whole angle (halves
// to even), OutOfRange when that lies outside -360..360 ("360,4" is 360, "360,6" is refused).
ShiftAngle parseShiftAngle(const QString &answer);
// The input box's preset from the stored angle text: the number when it is not 0, else empty.
QString shiftPreset(const QString &stored);

// ---- Copy values ----
// The values of the whole record as text: the measurement header, three column-header lines and one
// line per sample, in chunks of 1024 samples. `chunkDone` is called after each chunk (and may let
// the wait window run); when `cancelled` then says so, the text ends with the chunks done.
struct CopyCallbacks {
    std::function<void()> chunkDone;
    std::function<bool()> cancelled;
};
// The number of chunks the progress counts (N / 1024 rounded, at least the chunks that cover N).
int32_t copyChunkCount(int32_t n);
QString copyValuesText(const MeasurementState &s, const CopyCallbacks &callbacks = {});

// ---- Markers ----
inline constexpr int kMarkerSlots = 100;
inline constexpr int kMarkerRemarkLength = 50;
// The caption as stored: its first 50 characters, blank-padded to 50.
QString markerRemarkField(const QString &text);
// Adds a marker at `now` from the prepared slot MarkerN + 1: its colour (255 when unset) and the
// prepared caption (trimmed; "Маркер №n" when empty). False at 100 markers.
bool markerAdd(MeasurementState &s, double now);
// Deletes marker r (1..MarkerN): later markers and the prepared slot move down; the freed slot keeps
// its colour. False for the empty row.
bool markerDelete(MeasurementState &s, int r);
// Clears every marker (the prepared slot keeps what it holds).
bool markerClear(MeasurementState &s);
// The slot a grid row edits: markers and the prepared slot; none for the empty row at 100 markers.
std::optional<int> markerEditSlot(const MeasurementState &s, int row);
// The caption offset from an answer: the nearest whole 32-bit number; none otherwise.
std::optional<int32_t> markerShiftValue(const QString &answer);
// Writes MarkerN and the fields of markers 1..MarkerN to section "Marker".
void saveMarkers(const MeasurementState &s);

} // namespace signaledit
