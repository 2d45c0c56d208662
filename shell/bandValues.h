// The current channel's band values as the oscillogram's parameter bar and the read-out window show
// them (CurrentBands of the measurement state), kept apart from those the reports and the orbit
// recompute for a channel of their own (VolumeFieldMax, VolumeFieldMean).
//
// A vibration channel's band values take tens of milliseconds on a long range, more than a live
// tick may spend: while a measurement runs, and on a range of kRowsComputedHere rows or more, they
// are computed on the program's band-values worker (bandWorker.h) from a copy of the channel's rows
// and of the inputs, and shown when they arrive; the window's thread never waits for them. Values
// are tagged with everything they were computed from (BandValuesKey): values of another record,
// page, channel, range, selection or setting are never shown. What is shown meanwhile: while a
// measurement runs, the values of the same channel, record, range and settings from the samples of
// an earlier tick; otherwise (and when there are none) the values read as pending. A runout
// channel's values (the swing of its samples) and a short range's while nothing runs are computed
// at once on the window's thread.
#pragma once

#include "core/modValue.h"
#include "shell/bandWorker.h"

#include <functional>
#include <optional>

namespace bandValues {

// Ranges from this many rows on are computed beside the window's thread even while no measurement
// runs (a window must not freeze while a long record's values are computed).
inline constexpr int32_t kRowsComputedHere = 1 << 17;

// The inputs of channel ch's band values in the state now (ch 1..32).
BandValuesKey keyOf(const MeasurementState &s, int32_t ch);

// What the read-outs show of the current channel's band values now (see the top of this file).
ShownBands shown(const MeasurementState &s, bool running);

// A request made by ensure() whose copy of the rows may still run beside this thread: the copy
// reads the sample matrix, so it must end before anything writes the matrix. The request goes to
// the worker when the copy has ended: at submit() or when the object is destroyed.
class Asked {
public:
    Asked() = default;
    Asked(Asked &&) = default;
    Asked &operator=(Asked &&other) noexcept;
    ~Asked();
    void submit();
    // How long the request waits after the computation before it started (0: none; none asked).
    double paceSeconds() const { return request_ ? request_->paceSeconds : 0.0; }

private:
    friend Asked ensure(bool running, const int16_t *rangeCodes, int32_t rangeCount);
    std::optional<bandworker::Request> request_;
    bandworker::ColumnCopy copy_;
};

// Makes sure the current channel's band values (runout or vibration) are, or will be, those of the
// state now: nothing when they are held or asked for already; computed here at once where cheap
// (a runout channel; a vibration channel while no measurement runs over fewer rows than
// kRowsComputedHere), else asked of the worker. `rangeCodes`, when given: the current channel's
// codes of the analysed range of the samples now (`rangeCount` of them, as the pass's walk copied
// them), which the request takes instead of copying the channel's rows from the matrix; codes of
// another count than the range's rows are not taken.
[[nodiscard]] Asked ensure(bool running, const int16_t *rangeCodes = nullptr, int32_t rangeCount = 0);

// What the read-outs show of the current channel's band values, asked for first when needed (the
// parameter bar's and the read-out window's call).
ShownBands forReadOut();

// Channel ch's band values computed on this thread into `out`, with the shared work arrays (the
// values of the reports, the orbit and the cheap cases of ensure()); from `codes` (channel ch's codes
// of rows codesFirst .. codesFirst + codeCount - 1, the analysed range within them) where given,
// else from the sample matrix.
void computeHere(MeasurementState &s, int32_t ch, BandValuesHeld &out, const int16_t *codes = nullptr,
                 int32_t codesFirst = 0, int32_t codeCount = 0);

// Takes the values the worker has finished into the state when they are of the current channel,
// record, range and settings and newer than those held; true when the state changed.
bool takeArrived();
// Waits until the values last asked for have arrived and takes them.
void waitForAsked();
// The windows' refresh, run on the window's thread after values arrived and were taken. Until a
// window system runs there is nobody to tell.
void setArrivedCall(std::function<void()> call);
// Drops what was asked for and what has arrived (tests).
void forget();

} // namespace bandValues
