// The Varnetrix library: every export, with its C signature. Arrays pass as the address of their
// first element and are owned by the caller; integers are signed 32-bit; text results go into
// caller-owned byte buffers. Status results: 0 for success, otherwise the code of the failed step.
#pragma once

#include <cstdint>

#if defined(VARNETRIX_LIBRARY_BUILD)
#define VARNETRIX_API extern "C" __attribute__((visibility("default")))
#else
#define VARNETRIX_API extern "C"
#endif

// ---- Converter access, acquisition stream, recording, device services -------------------------
//
// Device exports open the E14-140 module through libLusbapi.so and return 0 or the code of the step
// that failed: 1 interface library version, 2 no module interface, 3 no module in virtual slots
// 0..126, 4 device handle, 5 module name, 6 the module is not "E140", 7 USB speed, 8 module
// description, 9 GET_ADC_PARS, 10 SET_ADC_PARS, 11 no memory for the read buffer, 12 the interface
// was not released (replaces any other code), 13 worker thread, 14-16 no memory for the window and
// the channel-table copies, 17 acquisition parameters out of range (frames per block above the window
// rows, no frames, more than 1048576 rows, channel count or range codes outside their bounds),
// 18 aggregate rate above 100 kHz, 19/21 STOP_ADC before/after a direct reading, 20 ReadData,
// 22 CancelIo, 23 START_ADC, 24 ENABLE_TTL_OUT, 25 TTL_IN, 37 TTL_OUT. Codes 26 and up belong to the
// record context.

// Starts the acquisition stream: opens the module, sets the converter for the channels whose
// `channelOn` entry is 1 (gain from `channelVolume`, range code 0..3) and starts the stream thread,
// which keeps the latest `rows` frames. `rate` is the per-channel rate in Hz, given back as set.
// `serial` receives the module's 16 serial characters (no terminating zero is added).
VARNETRIX_API int32_t StartPotok(int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume,
                                 int32_t rows, int32_t *rate, int32_t framesPerBlock, int32_t inputMode,
                                 int32_t synchroAdType, int32_t synchroAdMode, int32_t synchroAdChannel,
                                 int32_t synchroAdPorog, char *serial, int32_t differential);
// Stops the stream thread and releases the module: 0, or 12 when the release failed.
VARNETRIX_API int32_t StopPotok(void);
// Copies the whole window, calibrated per range, into the sample matrix (32 codes per row) for the
// channels that are on. 0 while the stream runs; once the stream thread has ended by itself after a
// failure, 27 + its end code (28 STOP_ADC, 29 ReadData, 30 waiting for a request, 33 START_ADC,
// 34 CancelIo); the copy is made all the same.
VARNETRIX_API int32_t CopySignalData(int16_t *samples);

// Rows of the stream's window that blocks have written so far (at most the window's rows; 0 when
// no stream runs). Until the window is full these are its first rows: the rest still hold the first
// block's means. A copy taken after this call holds at least these rows.
VARNETRIX_API int32_t FilledRowsPotok(void);

// Continuous record to a file and its read-back. File names are the file system's bytes.
//
// Starts the record: opens the module, sets the converter (`rateKHz` aggregate), re-creates
// `fileName` holding just its first `headerSize` bytes (the header the program wrote; a shorter
// file gives 31 and is left as it was) and starts the record thread, which appends every block of
// `wordsPerBlock` raw codes to the file, puts it into a display ring of `ringFrames` frames (cleared
// at each wrap when `clearOnWrap` is 1) and ends by itself after `maxBlocks` blocks. Codes: the
// device codes, 13 (a record runs already, or its thread, or the last one's file is being written
// out), 17 (arguments out of range: no words, a block larger than the ring, more than 1048576 ring
// frames, channel count or range codes outside their bounds, a header above 1 MiB), 26 file not
// re-created, 29 header buffer (or name) memory, 30 file not opened (or not a regular file),
// 31 header not read, 32 header not written, 33 ring memory.
VARNETRIX_API int32_t ReadDataToFile(const char *fileName, int32_t headerSize, int32_t wordsPerBlock,
                                     int32_t maxBlocks, double rateKHz, int32_t channelCount,
                                     const int32_t *channelOn, const int32_t *channelVolume, int32_t inputMode,
                                     int32_t synchroAdType, int32_t synchroAdMode, int32_t synchroAdChannel,
                                     int32_t synchroAdPorog, char *serial, int32_t differential,
                                     int32_t ringFrames, int32_t clearOnWrap);
// Stops the record (the thread writes the block in hand and the one requested) and closes it:
// 0, 12 when the release failed, or 27 + the thread's end code (28 STOP_ADC, 29 ReadData,
// 30 waiting for a request, 31 writing to the file, 33 START_ADC, 34 CancelIo); a later call gives
// the same code again, also after EndRDTF closed the record. A write the disk took only in part is
// cut back to the last whole frame: the file ends on a frame.
VARNETRIX_API int32_t StopRDTF(void);
// 1 when the record thread has ended by itself and the record has now been closed as by StopRDTF
// (whose code the next StopRDTF gives); otherwise 0.
VARNETRIX_API int32_t EndRDTF(void);
// Gives the ring's page count and page number and unpacks its first `frames` frames into the sample
// matrix, one code per frame to each slot whose `channelOn` entry is 1. Always 0.
VARNETRIX_API int32_t CopySignalDataDllRDTF(int16_t *samples, int32_t frames, int32_t *pageCount,
                                            int32_t *pageNumber, const int32_t *channelOn);
// Unpacks the latest whole frames of the running record into rows 0.. of the sample matrix, oldest
// first and the newest last, one code per frame to each slot whose `channelOn` entry is 1: at most
// `rows` of them (at most 1048576), as many as the ring holds (after a wrap that cleared it, those
// since), and with `fromPageStart` 1 none before the first frame of the page of `rows` frames that
// holds the newest. `firstFrame` receives the frames of the record before the first row, `frames`
// the whole frames recorded so far; the rows after those copied are left as they were. The rows
// copied; 0 when no record runs (both counts 0 then).
VARNETRIX_API int32_t CopyLatestRDTF(int16_t *samples, int32_t rows, int32_t fromPageStart, const int32_t *channelOn,
                                     double *firstFrame, double *frames);
// Leading rows of the ring that hold recorded frames (0 when no record runs): those written into the
// page being filled, or every row once the ring has wrapped without being cleared (the rest still
// hold the page before). `pageNumber` receives the page they belong to. A copy taken after this call
// of the same page holds at least these rows.
VARNETRIX_API int32_t FilledRowsRDTF(int32_t *pageNumber);
// Bytes the record file holds (0 before the first record, the last record's count after it).
VARNETRIX_API double InformationFileData(void);
// Frames the converter module could not hold while the record thread was behind (a disk that kept
// a write waiting, a paused process) and dropped: the file goes on after each such gap with the
// frames that followed it, so its time after a gap is behind by the frames lost there. Gives the
// frames lost in all, the frames of the file before the first gap and the frames lost there (any
// pointer may be null); returns the number of gaps. All 0 while nothing was lost; the last
// record's values after it, until the next record has made its file.
VARNETRIX_API int32_t LostFramesRDTF(double *lostFrames, double *firstGapAt, double *firstGapFrames);
// Whether the record's file has lost its name: 1 while a record runs and its name no longer leads to
// the file being written (deleted, its folder removed, renamed, another file put in its place),
// and after the stop of such a record until SaveFileRDTF has written it out or the next record
// starts; otherwise 0. The record itself goes on: its thread writes into the open file, which the
// stop keeps open when it has no name any more.
VARNETRIX_API int32_t FileGoneRDTF(void);
// Writes out, under `fileName`, everything the file of the record stopped last holds (its header
// and every block that reached it) when that file had lost its name at the stop. The copy is made
// beside `fileName`, with the room for all of it taken first, and takes the name only when whole
// and synced to the disk; the folder is synced after, so the name outlasts a power cut. An
// existing file is never replaced, not even one that appears under the name while the copy is
// made. 0 when written (the record's file is then let go), 13 a record or another write-out runs,
// 17 no file name, 26 the file not made (the folder missing or not writable, a file of that name
// there already), 31 not written whole (the disk full, say) or the folder not synced, 35 no such
// file is held, 36 the held file not read, 37 given up when asked (SaveProgressRDTF). `failure`
// (may be null) receives why a write failed, as WriteFailureRDTF gives it. After a failure the file
// is still held, for another try. A long copy may run on a thread of the caller's own; no record
// starts (ReadDataToFile gives 13) until it has returned.
VARNETRIX_API int32_t SaveFileRDTF(const char *fileName, int32_t *failure);
// Follows the write-out SaveFileRDTF is making, from any thread: 1 while one runs, else 0.
// `written` and `total` (either may be null) receive the bytes written so far and the bytes to
// write (those of the last write-out once it has ended). `cancel` 1 asks the running write-out to
// give up: it ends with 37 before its next chunk, leaves nothing of the copy, and the file stays held.
VARNETRIX_API int32_t SaveProgressRDTF(double *written, double *total, int32_t cancel);
// Why the write to the file that ended the last record failed (its StopRDTF gives 31): 0 none,
// 1 the disk is full, 2 the file is as large as its file system allows, 3 the file or its disk is
// not writable, 4 the device failed (input/output error, a disk gone), 5 no such folder, 6 a file of
// that name exists, 7 another reason. Kept until the next record starts.
VARNETRIX_API int32_t WriteFailureRDTF(void);
// Reads page `firstPage` (from 1) of `rows` frames of a record behind a header of `headerSize`
// bytes into the sample matrix; at `scale` s, every s-th frame of s consecutive pages. Pages past
// the end of the file read as zeros. 0, 17 bad arguments, 34 page memory, 35 file not opened,
// 36 file not read.
VARNETRIX_API int32_t ReadSolidBlock(int32_t rows, int32_t channelCount, int32_t headerSize, int32_t firstPage,
                                     const char *fileName, int32_t differential, const int32_t *channelOn,
                                     int16_t *samples, int32_t scale);

// Reads all 32 inputs (single-ended, range 0, 32 kHz) for `frames` frames (1..65535) and gives each
// input's mean raw code; `means` is left as it was on failure.
VARNETRIX_API int32_t ReadDataChannels(double *means, int32_t frames);
// Describes the interface library, the module and its ADC parameters in eight zero-terminated
// Windows-1251 texts (buffers of at least 1000 bytes; lines end with a line feed). Texts 3 to 7 are
// written only for the parts the module has. 11 when the memory to make the texts could not be had.
VARNETRIX_API int32_t MainInfoE140(char *text1, char *text2, char *text3, char *text4, char *text5, char *text6,
                                   char *text7, char *text8);
// Digital lines: output enable (low byte, nonzero enables), the 16 input lines, the 16 output lines.
VARNETRIX_API int32_t DigitalLinesEnableTtlOut(int32_t enable);
VARNETRIX_API int32_t DigitalLinesTtlIn(int32_t *lines);
VARNETRIX_API int32_t DigitalLinesTtlOut(int32_t lines);

// Version of this library: 1.9.12.
VARNETRIX_API int32_t VarnetrixVersionDLL(int32_t *major, int32_t *minor, int32_t *revision);

// ---- Kernels: FFT, data windows, spectra, band values, filters, spectral peaks ----------------
// Sample matrices are rows of 32 signed 16-bit codes, channel fastest (sample s of channel ch at
// (s - 1) * 32 + (ch - 1)). Per-channel tables pass the address of channel 1's entry. A `ku` (mV per
// unit) scales codes of 1.25 mV, the code at the widest input range (+-10 V); the program passes
// Ku x 4^range for a channel at range code 1..3, whose codes are 1.25 / 4^range mV. A program
// Boolean crosses as a 32-bit value of which only the low byte is tested. All return 0 but the two
// filters, which say whether they filtered, and AccountVolumeField, which says when it had no memory.

// Threads the long kernels (transforms, the stream copy, window values, marks, spectra, envelopes)
// spread one call over, the calling thread included: 1 keeps every call on the calling thread, 0
// (the default) one per core. The results never depend on it. Returns the setting before.
VARNETRIX_API int32_t KernelThreads(int32_t count);

// In-place radix-2 transform of (re[k], im[k]) over min(n, limit) points, a power of two; sign +1
// forward, -1 inverse; no scaling. limit 0 does nothing.
VARNETRIX_API int32_t FFT(double *re, double *im, int32_t n, int32_t sign, int32_t limit);
// Multiplies rows 0..rows-1 of all 32 channels by data window 1..9 (other codes: no change).
VARNETRIX_API int32_t FillBpfWindow(int16_t *samples, int32_t rows, int32_t type);

// Amplitudes of lines 1 .. min(count, b)/2 - 1 of a transform over b points into amp[k - 1].
VARNETRIX_API int32_t AccountSpectr(const double *re, const double *im, double *amp, int32_t count, float ku,
                                    int32_t *max, int32_t b);
// Divides line i (amp[i - 1], i = 1..count) by 2*pi*i*step and multiplies it by 1000.
VARNETRIX_API int32_t IntegralSpectr(double *amp, int32_t count, double step, int32_t *max);
// Codes of channel ch, samples first..last, into out[0..last-first].
VARNETRIX_API int32_t CopyData(double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch);
// Spectrum of channel ch over whole revolutions of the window or selection. The range of v samples
// is stretched onto u points (the power of two at or above v, at most capacity / 2) and the first m
// of them are transformed (m the largest power of two at or below blockSize, all u when blockSize is
// at least u): being v / u samples apart, they give lines rate x u / (v x m) Hz apart, rate / v for
// the whole stretch. `lines` counts the lines below half the record's rate, (m x v / u) div 2; above
// it the stretched points hold only images of the repeated samples. A range longer than u points
// skips samples instead: only its lines below m / 2 have amplitudes (amp holds zeros above them).
VARNETRIX_API int32_t AccountSpectrFull(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                        int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                        int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                        int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                        int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                        int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                        int32_t ampFlag);
// AccountSpectrFull, reading channel ch's codes of the analysed range from codes (codeCount of them,
// as AccountWindowValues copies them) instead of the matrix's rows when they are that range's: the
// same values, bit for bit.
VARNETRIX_API int32_t AccountSpectrFullCodes(double *re, double *im, double *saveRe, double *saveIm, double *amp,
                                             int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                             int32_t capacity, int32_t n, const int16_t *samples, int32_t ch,
                                             int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                             int32_t blockSize, double *step, int32_t rate, int32_t *lines,
                                             int32_t *max, const float *ku, int32_t markCount, const int32_t *marks,
                                             int32_t ampFlag, const int16_t *codes, int32_t codeCount);
// The constant components that AccountSpectrFull would give the channels of `channels` (bit ch-1
// for channel ch), without touching the work arrays: the recompute step takes the orbit partner's
// this way.
VARNETRIX_API int32_t AccountZeroCodes(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                       int32_t capacity, int32_t n, const int16_t *samples, uint32_t channels,
                                       int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                       int32_t markCount, const int32_t *marks);
// The range AccountSpectrFull analyses for the same window, selection, rows and marks: its first and
// last sample (from 1) and the whole revolutions between them (1 without two marks inside), and the
// points its spectrum stretches it onto (the power of two at or above it, at most capacity / 2; 0
// for a range of 16 samples or fewer). Any pointer may be null. Result: 0.
VARNETRIX_API int32_t AccountSpectrRange(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                         int32_t capacity, int32_t n, int32_t markCount, const int32_t *marks,
                                         int32_t *start, int32_t *stop, int32_t *revolutions, int32_t *points);
// The line spacing and the line count AccountSpectrFull gives a range of v samples at blockSize
// (rate / v and v div 2 for a block that holds the whole stretch; at 0 or below, where no spectrum
// is made, those of the whole stretch likewise), so that whoever counts the lines counts those the
// spectrum writes. Nothing is written for v or capacity at 0 or below. Result: 0.
VARNETRIX_API int32_t AccountSpectrLines(int32_t rate, int32_t v, int32_t capacity, int32_t blockSize, double *step,
                                         int32_t *lines);
// One bar top per pixel column 0..width on the decade frequency axis.
VARNETRIX_API int32_t AccountDataBuildSpectr(int32_t rate, int32_t width, int32_t height, double scale, int32_t n,
                                             const double *amp, int32_t lines, int32_t begin, int32_t end,
                                             double step, int32_t *columns, double *pixPerLine1,
                                             double *pixPerLine2, double *pixPerLine3, double *pixPerLine4,
                                             const int32_t *units1, const int32_t *units2, const int32_t *units3,
                                             const int32_t *units4, const int32_t *gridCount);

// Records of any row count from 2 to 1048576. The spectrum of a range that is no power of two is that
// of the range stretched onto the power of two above it (AccountSpectrFull). The band values are
// taken from the samples of the range, its strong waves fitted and kept whole and the rest carried on
// by linear prediction (or by its mirror image), so that they do not depend on where the range starts
// or ends
// (AccountVolumeField). The two filters transform exactly the n rows: the FFT where n is a power of
// two, otherwise the discrete transform of those n points, made with power-of-two FFTs as a
// convolution with a chirp (Bluestein's method; buffers of its own of 80 to 144 bytes a row, for the
// call). Their lines are k x rate / n Hz either way, and a record is filtered as one period of
// itself, as a power-of-two record always was: its ends are not extended, so a filtered record that
// does not end as it began rings near its ends at any row count.

// Peak-to-peak values of channel ch over the analysed range (the window or selection, from its first
// to its last tachometer mark when it holds two): overall and in the bands up to 1 Hz, 1-30 Hz and
// 30-200 Hz, each with its mean per revolution (the band up to 1 Hz: per 2-second stretch at the
// nominal speed rpm, 0 without one). The overall swing and its mean are those of the samples. The
// bands come from the samples as well, not from saveRe/saveIm, and read what the bands of a long
// record of the same signal read over the range's rows; the range's rate is step x rows (step: the
// line spacing of the whole range's spectrum, as AccountSpectrFull gives it for an FFT block at least
// as long as the range). The range's rows are carried on to the power of two P at or above their
// count by their own mirror image, and its cosine transform (the discrete transform of those rows
// followed by their mirror image, lines at j x rate / 2P Hz) gives each line to the band of the
// nearest line of the cosine transform of the range's own rows (lines at j x step / 2 Hz; a band
// that holds the spectrum's lines up to L holds that transform's lines up to 2L, L1, L30 and L200
// being the whole parts of 1, 30 and 200 Hz over step). Up to eight strong waves are fitted to its
// lines up to 300 Hz in frequency, amplitude and phase (each fitted again with the others taken out,
// so that two waves the range tells apart are kept apart); a wave more than 2 % from each band edge,
// and either a line of the range's spectrum from each or a whole period in the range, is taken out of
// the rows and added back whole to the band it lies in, unless it lies up to 1 Hz, has a whole period
// in the range and is weaker than 3 % of the strongest such wave (the weak peak that lines off the
// range's own spectrum leave there). What is left is carried on beyond both ends
// by linear prediction (Burg's method, order 32, fitted to the 2048 rows nearest each end):
// - the band up to 1 Hz from the rest resampled down to 16-32 rows a second (its lines tapered away
//   from 40 % to 90 % of that rate's half, and from the rows at the centres of blocks of a power of
//   two of rows), carried on to four times its rows from 8 rows in from each end, read on a grid of
//   64 points a second and more (each extreme through the parabola of its neighbours), over every
//   row; it and the band 1-30 Hz meet at 1 Hz itself there, not at the spectrum's line;
// - the band 1-30 Hz the same way at 170-340 rows a second (2048 rows at least, when the range has
//   them), carried on to twice its rows, read on a grid of 500 points a second and more (the rows
//   themselves below about 1000 Hz); a line within 15 % of 30 Hz whose frequency moves over the
//   range (its lines spread over more than two lines of the range's spectrum beyond a steady line's)
//   and that reaches the edge or comes nearer to it than the square root of its pace is fitted
//   there as a sweep (its frequency and pace, then amplitude and phase on the rows' second
//   differences), taken out before the prediction and added back over the rows carried on as it
//   sweeps on, the waves taken whole about it going back to the rows for this band;
// - the band 30-200 Hz at the full rate: a range of up to two stretches of about a second (4096 to
//   32,768 rows, the power of two at or above the rate) carried on whole to twice its rows, a longer
//   one from its cosine transform with a stretch at each end (8192 rows at least, or half the range)
//   carried on so, by order 64 on a range longer than 131,072 rows, whose outer three quarters stand
//   for it there; or from the cosine transform alone where that swings less.
// A continuation that leaves four times the reach of the rows it carries on is carried on again
// with the predictor's poles drawn in (and as their mean where even that goes astray).
// Where the waves taken whole leave a line standing about the 1 Hz edge (within two lines of the
// range's spectrum and half a hertz, with 0.5 % of the energy of the strongest line or more, and
// not level with the lines beyond it), the range cannot tell its waves apart there: nothing is
// taken whole, and the band 1-30 Hz is the cosine transform's, on a range longer than 131,072 rows
// with its end stretches carried on at the full rate as for the band 30-200 Hz.
// A range shorter than 64 rows is neither fitted nor carried on: its bands are the cosine
// transform's. The bands 1-30 Hz and 30-200 Hz are read one period of the 30 Hz edge in from each
// end (every row of a range shorter than three periods), their means over the revolutions (blocks of
// rows div revolutions rows) that lie there at least half, or over every revolution whole when none
// does. One forward FFT of P points in re and im for the fit and one more where a wave is taken, one
// inverse for a range longer than two stretches; the resampled bands take transforms of P / D and
// of two or four times the resampled rows, read on grids of those times U points, and the stretches
// transforms of twice their rows, in buffers of their own; the lines kept (up to 300 Hz and to the
// coarse rates' half) take 24 bytes a line. blockSize only tells whether there is a spectrum: at 0 or
// below, for a range of 16 rows or fewer or a step that is no positive number the three bands are 0;
// lines is not used. re and im hold at least the power of two at or above n elements; they end
// holding saveRe/saveIm's first n elements and zeros above. Result: 0, or 3 when the memory (or a
// worker thread, or memory on one) for the bands could not be had: the three bands and their means
// are 0 then (the swings of the samples are written); 4 when not even the swings of the samples were
// computed (volMax and volMean hold what they held, a vibration channel's bands 0). No exception
// leaves the call.
VARNETRIX_API int32_t AccountVolumeField(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                         int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *samples,
                                         int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im,
                                         const double *saveRe, const double *saveIm, double step, int32_t lines,
                                         double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks);
// AccountVolumeField reading channel ch's codes of rows codesFirst .. codesFirst + codeCount - 1
// (from 1) side by side in `codes` instead of the sample matrix's column: the same values bit for
// bit, with the same arrays, for the rows it is given. Result as AccountVolumeField's; 4 (nothing
// written) when the analysed range does not lie within those rows; with no codes, what
// AccountVolumeField gives without samples.
VARNETRIX_API int32_t AccountVolumeFieldRows(int32_t ch, const float *ku, const int32_t *types, int32_t begin,
                                             int32_t end, int32_t selBegin, int32_t selEnd, const int16_t *codes,
                                             int32_t codesFirst, int32_t codeCount, int32_t *volMax,
                                             int32_t *volMean, int32_t n, double *re, double *im,
                                             const double *saveRe, const double *saveIm, double step,
                                             int32_t lines, double rpm, int32_t blockSize, int32_t markCount,
                                             const int32_t *marks);
// The two filters rewrite the first n rows in place; re and im are work arrays of n elements.
// Result: 0 filtered (also when no channel was to be filtered); otherwise the samples are left as
// they were: 1 fewer than two rows, 2 a rate below 1 Hz, 3 no memory for the transform of a row
// count that is no power of two (or for a step of it: no exception leaves either call), 4 an array
// missing.
//
// Frequency-domain filter of every enabled channel with a filter set (four values per channel, -1
// off: high-pass, low-pass, notch, single line). The single line kept is the one nearest the
// frequency; blockSize is not used (all n rows are transformed).
VARNETRIX_API int32_t AccountFilter(const int32_t *on, const float *filters, double *re, double *im,
                                    int16_t *samples, int32_t n, int32_t rate, int32_t blockSize);
// Low-passes every enabled runout channel (type 0) below 20 Hz.
VARNETRIX_API int32_t FilterSensorBienie(const int32_t *on, const int32_t *types, int32_t n, double *re,
                                         double *im, int16_t *samples, int32_t rate);

// First-harmonic and probe-frequency peaks of channel ch with their phases. A frequency f lies
// x = f / step lines up; its peak is searched from w lines below the line under x (its whole part)
// to w lines above the line nearest x, w being half the lines between two harmonics
// (trunc(0.5 x f1 / step)) but at least 1, so that the nearest line is always among the candidates;
// never past line `lines` (amp[k - 1] holds line k, so amp is read up to amp[lines - 1]). A
// frequency nearer line 0 than line 1 is not searched. ampl[0] and phase[0] are the first
// harmonic's, ampl[k] and phase[k] probe k's (1..7, a probe at -1 left out), each found probe's line
// frequency written over its nominal one in `found`; a phase only where the amplitude exceeds 1.
VARNETRIX_API int32_t AccountProbe(int32_t ch, int32_t lines, int32_t *ampl, int32_t *phase, const float *probeFreq,
                                   float *found, const int32_t *types, double f1, double step, const double *amp,
                                   const double *saveRe, const double *saveIm);

// The first harmonic of channel ch at its own frequency, where no two tachometer marks bound the
// analysed range (the window or selection, inside the n rows held, as AccountSpectrFull takes it):
// the range then need not hold whole revolutions, and the line nearest the first harmonic
// (AccountProbe) reads a wave that falls between two lines up to a third low. The wave is fitted by
// least squares, c + a cos(2 pi f t) + b sin(2 pi f t) over every row of the range, t from its
// first row, at f = f1, unless the unit turns at another speed: where the fit takes at least 2 %
// more of the signal's energy at the frequency where it takes the most within three quarters of a
// line of the largest line AccountProbe searches about f1 (a line of the spectrum given by step,
// lines and amp; at least half a wave over the range), f is that frequency. It is looked for over
// means of blocks of rows: rate / (16 fh) rows a block (whole), fh the highest frequency searched,
// but no more than a 64th of the range and at least enough for 65536 means or fewer. So the search
// averages whenever rate / (16 fh) is 2 or more and the range holds 128 rows or more, and always
// over a range of more than 65536 rows; the fit itself takes every row. ampl[0] becomes the wave's
// peak-to-peak in the channel's units (whole, truncated), phase[0] the negative of its angle at the first row, in whole degrees 0..359, where
// the amplitude exceeds 1 (else 0), as AccountProbe gives them for a line. Over 3 revolutions and
// more this is the amplitude of the fitted first harmonic within the rounding; over fewer the wave
// is told ever less well from the constant and from its neighbours, and below half a revolution it
// is not fitted. With a range bounded by marks, for a channel of another type than runout (0) or
// vibration (1), a range of 16 rows or fewer or a first harmonic nearer line 0 than line 1, ampl
// and phase are left as they were. Result: 0, or 3 when the memory for the channel's codes of the
// range (2 bytes a row) or for the search (8 bytes a point, at most 65536 points) could not be had:
// ampl and phase are then left as they were.
VARNETRIX_API int32_t AccountFirstHarmonic(int32_t ch, const float *ku, const int32_t *types, const int16_t *samples,
                                           int32_t n, int32_t capacity, int32_t begin, int32_t end, int32_t selBegin,
                                           int32_t selEnd, int32_t markCount, const int32_t *marks, int32_t rate,
                                           double f1, double step, int32_t lines, const double *amp, int32_t *ampl,
                                           int32_t *phase);
// AccountFirstHarmonic in two steps, so that the walk over the rows can be made before the spectrum
// whose lines the fit needs (the recompute step has the codes from the walk of AccountWindowValues,
// which copies the same ones where it says the range is fitted): CopyFirstHarmonicRows puts channel
// ch's codes over the range AccountFirstHarmonic fits into out[0 .. *count) and sets *count (0,
// nothing copied, where that range is bounded by marks, holds 16 rows or fewer, or more than
// `room`); AccountFirstHarmonicRows then fits those `count` codes and gives what AccountFirstHarmonic
// gives for the same samples, bit for bit (nothing where count is 16 or fewer). Result: 0, or 3 as
// AccountFirstHarmonic.
VARNETRIX_API int32_t CopyFirstHarmonicRows(int32_t ch, const int16_t *samples, int32_t n, int32_t capacity,
                                            int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                                            int32_t markCount, const int32_t *marks, int16_t *out, int32_t room,
                                            int32_t *count);
VARNETRIX_API int32_t AccountFirstHarmonicRows(int32_t ch, const float *ku, const int32_t *types, const int16_t *rows,
                                               int32_t count, int32_t rate, double f1, double step, int32_t lines,
                                               const double *amp, int32_t *ampl, int32_t *phase);

// ---- Kernels: tachometer marks, resampling, rotor shape, window values, display envelopes -----

// Tachometer marks of the record (row indexes from 0, at most 9999) and the rotation speeds at the
// start and the end of the window or selection. Result: 0 found; 1 no tachometer channel on; 2 more
// than one; 3 more than 9999 marks; 4 no mark; 5 one mark; 6 start speed above 10000 rpm; 7 start
// speed above 10 x nominal; 8 end speed above 10 x nominal; 9 automatic mode: swing below noise.
// On every code but 0 the mark count, speeds and percentages are 0.
VARNETRIX_API int32_t Otmetchick(const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types,
                                 int32_t *markCount, int32_t *marks, int32_t rate, double rpmNominal,
                                 double *rpmStart, double *rpmEnd, int32_t *pctStart, int32_t *pctEnd,
                                 int32_t autoMode, int32_t *level, int32_t *direct, int32_t begin, int32_t end,
                                 int32_t selBegin, int32_t selEnd, int32_t deadTime, int32_t noise);

// Resamples every channel that is on to the whole revolutions between the first and the last mark
// and adjusts rate, line step, first harmonic and duration. Result: 0 resampled, 1 fewer than two
// usable marks (only the rate-derived values are reset).
VARNETRIX_API int32_t CutSignal(int16_t *samples, int32_t n, const int32_t *on, int32_t markCount,
                                const int32_t *marks, int32_t *revolutions, int32_t *rate, int32_t rateAcq,
                                double *step, double *f1, double rpmNominal, double *duration);

// Rotates channel ch (from 1) circularly by an angle of rotation in degrees. Writes 0 into
// cleared[0]: pass a scratch variable there, not the marks. Result: 0.
VARNETRIX_API int32_t ShiftSignal(int16_t *samples, int32_t n, int32_t ch, int32_t angle, int32_t markCount,
                                  int32_t *cleared);

// Rotor shape from the coil (type 4) and tachometer (type 3) channels. Two-dimensional outputs have
// the revolution index fastest: (r, pole) at pole * 100 + r, (r, harmonic) at harmonic * 100 + r.
// The coil's mean, from which the pole count and every pole value are measured, is taken over the
// whole revolutions (the first mark up to the row before the last), at any rate and record length.
// Result: 0 computed; 1 no coil channel; 2 no tachometer channel; 3 the tachometer never passes
// its level; 4 the coil keeps its sign to the end after a pulse; 5 less than one revolution;
// 6 more than 99 revolutions; 7 more than 199 poles; 8 no pole in the first revolution (nothing
// written beyond the revolution count).
VARNETRIX_API int32_t FormaRotorAccount(int32_t window, const int16_t *samples, int32_t n, const int32_t *on,
                                        const int32_t *types, int32_t rate, int32_t *poles, int32_t *revolutions,
                                        double *rpm, double *rms, double *percent, double *rmsMean,
                                        double *distortion, double *percentMin, double *percentMax,
                                        double *harmAmpl, double *harmPhase, double *harmMax);

// Per channel that is on, over samples first..last (from 1): the largest |code - zeroCode|, the mean
// code and the last code minus zeroCode. Result: 0.
VARNETRIX_API int32_t AccountSignalMax(const int16_t *samples, int32_t first, int32_t last, int32_t *peak,
                                       const int32_t *on, const int32_t *zeroCode, int32_t *mean,
                                       int32_t *lastValue);
// AccountZeroCodes for the channels of `channels`, then AccountSignalMax over samples first..last
// with the constant components so found: the values of those calls one after the other, bit for
// bit, taken in one walk over the window's rows where the analysed range lies within them (else the
// calls are made one after the other). In that walk, where count is given, channel ch's codes of the
// analysed range go into out when it holds them (room codes), *count becomes their number (else 0)
// and *fitted 1 where the first harmonic is fitted over that range (AccountFirstHarmonicRows: not
// bounded by marks, more than 16 rows), else 0. Result: 0.
VARNETRIX_API int32_t AccountWindowValues(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                          int32_t capacity, int32_t n, const int16_t *samples, uint32_t channels,
                                          int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                          int32_t markCount, const int32_t *marks, int32_t first, int32_t last,
                                          int32_t *peak, const int32_t *on, int32_t *mean, int32_t *lastValue,
                                          int32_t ch, int16_t *out, int32_t room, int32_t *count, int32_t *fitted);

// Envelope of channel index (from 0) over samples first..last: per pixel column the pair
// {largest, smallest} screen row; 65536 in both marks a column without samples. Samples beyond n
// are not read; columns are held to 0..width-1. Result: 0.
VARNETRIX_API int32_t AccountDataBuildSignal(int32_t width, int32_t y0, double xStep, double yScale, int32_t index,
                                             const int16_t *samples, int32_t n, int32_t first, int32_t last,
                                             const float *ku, const int32_t *zero, const int32_t *range,
                                             const int32_t *zeroCode, int32_t *envelope);
// The envelopes of `count` channels over one window in one walk over the rows, each exactly as
// AccountDataBuildSignal gives it: channel indexes[k] (0..31) with zero line y0s[k] and scale
// yScales[k] into envelopes[k * 2 * width ...].
VARNETRIX_API int32_t AccountDataBuildSignals(int32_t width, int32_t count, const int32_t *indexes, const int32_t *y0s,
                                              double xStep, const double *yScales, const int16_t *samples, int32_t n,
                                              int32_t first, int32_t last, const float *ku, const int32_t *zero,
                                              const int32_t *range, const int32_t *zeroCode, int32_t *envelopes);

// Gap check of the runout channels (type 0) that are on: low/high flags per channel against minGap
// and maxGap (µm); ks is the calibration level in codes of the size ku scales. Result: 1 when a
// channel that is on has peak >= 8191, else 0.
VARNETRIX_API int32_t ControlClearance(int32_t n, const int16_t *samples, const int32_t *on, const int32_t *types,
                                       const float *ks, const float *ku, int32_t clearance, int32_t *low,
                                       int32_t *high, const int32_t *peak, int32_t minGap, int32_t maxGap);
