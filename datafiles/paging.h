// Paging through a continuous record: the page and scale commands of the main window, the page
// reader behind them, and what the page controls show. A page is SignalDataN frames of the record
// file PathFileData; at scale s it shows every s-th frame of s consecutive scale-1 pages.
//
// The main window's handlers (mnuViewBlockFirst_Click ...) call the matching command here, then
// SubReadSolidBlock; its RefreshToolbarMainMenuSolidBlock applies solidBlockControls.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace paging {

// Pages of the record at the current scale: BlockCount / BlockScale rounded up.
int32_t solidBlockPages(int32_t blockCount, int32_t blockScale);

// The eight commands' changes of the paging state; none checks bounds (the controls are disabled
// where a command would leave the record).
void BlockFirst(MeasurementState &s);    // page 1
void BlockPrevious(MeasurementState &s); // page - 1
void BlockNext(MeasurementState &s);     // page + 1
void BlockLast(MeasurementState &s);     // the last page at this scale
void BlockMin(MeasurementState &s);      // the smallest power of two above BlockCount: one page; page 1
void BlockMinus(MeasurementState &s);    // scale x 2; page 1
void BlockPlus(MeasurementState &s);     // scale / 2; page 1
void BlockMax(MeasurementState &s);      // scale 1; page 1

// The per-channel rate of the page shown: FreqADC / ChannelOnCount / BlockScale, rounded (a half
// to the even neighbour); nothing when there is no channel or no scale.
bool solidBlockRate(int32_t freqADC, int32_t channelOnCount, int32_t blockScale, int32_t &rate);

// What RefreshToolbarMainMenuSolidBlock shows: the eight commands' enabled states, the page and
// scale fields, the visibility of the whole group, and whether Save is enabled.
struct SolidBlockControls {
    bool visible = false;
    bool first = false, previous = false, next = false, last = false;
    bool min = false, minus = false, plus = false, max = false;
    bool pageField = false, scaleField = false;
    QString pageText, scaleText;
    bool save = true;
};
// `recording`: the record command is checked (a measurement runs).
SolidBlockControls solidBlockControls(const MeasurementState &s, bool recording);

// The whole frames a record file of `fileLength` bytes holds behind a header of `dataOffset` bytes,
// `channels` codes a frame: 0 for a file shorter than its header or no channel. An incomplete last
// frame is not one.
int64_t wholeFrames(int64_t fileLength, int64_t dataOffset, int32_t channels);

// The rows of a page that hold frames of the file, from the first: the page of `rows` rows that
// begins with scale-1 page `firstPage` (from 1) and takes every `scale`-th frame of `scale` such
// pages, as the library reads it, of a record of `frames` whole frames. The other rows read as
// zeros and are no samples.
int32_t pageRowsHeld(int64_t frames, int32_t rows, int64_t firstPage, int32_t scale);

// Reads page `firstPage` (from 1, in scale-1 pages) of PathFileData into SignalData through the
// library, with SignalDataN rows, ChannelOnCount, SolidDataOffset, ChannelDifferential, ChannelOn
// and BlockScale; the library's status. The rows past the file's end (its length taken as the page
// is read) hold no samples (PageRowsHeld); nor does any row of a page that could not be read. The
// rows' clock starts (firstPage - 1) x SignalDataN frames into the record (PageFirstFrame).
int32_t ReadSolidPage(int32_t firstPage);

// The pages of SignalDataN (`rows`) frames that `frames` frames of a record fill, the last one in
// part: at least one, at most what 32 bits hold. While a record runs, the page being recorded.
int32_t pagesOfFrames(int64_t frames, int32_t rows);

// The page layout of the continuous record in memory after its file has grown (the record just
// stopped): SolidSamples and BlockCount from the file's length now, with pages of SignalDataN rows;
// at least one page.
void sizePagesFromFile(MeasurementState &s, int64_t fileLength);

// Loads the current page (the body of frmMain.SubReadSolidBlock): the notice "Подождите, идет
// чтение данных ...", FreqDesc and FreqDescR of the page, the main window's commands refreshed,
// the page read, the notice closed; then the recompute step, or the library's message on a
// failure (the sample matrix holds what the library left). Returns the library's status.
int32_t SubReadSolidBlock();

// What SubReadSolidBlock needs of the main window, installed by it.
struct Hooks {
    std::function<void()> refreshToolbarMainMenu; // frmMain.RefreshToolbarMainMenu
    std::function<void()> recountAll;             // RecountAll
};
// Installs the hooks; returns the previous ones.
Hooks setHooks(Hooks hooks);

} // namespace paging
