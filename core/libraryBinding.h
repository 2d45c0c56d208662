// The program's binding of the Varnetrix library: one wrapper per export, in namespace dll, with the
// export's own C signature. The library file is opened by name (found beside the program through the
// run path) at the first call of any export, and each export is looked up at its own first call and
// kept. A library or export that cannot be found is reported once, in a message box naming it; the
// wrapper then does nothing and returns dll::kNotBound (InformationFileData: 0.0), which every caller
// treats as a failure code.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace dll {

// The wrapper passes the library's own return value on unchanged, so a caller cannot tell this -1
// from a -1 the library itself returned. It also says nothing about the output parameters: when
// the export is not bound, the arrays and variables behind the pointers are left as they were, so
// they must not be read as results.
inline constexpr int32_t kNotBound = -1;

// X(result, name, typed parameters, arguments, result when not bound), in the library's order.
#define VARNETRIX_EXPORTS(X)                                                                                         \
    X(int32_t, StartPotok,                                                                                            \
      (int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume, int32_t rows, int32_t *rate,     \
       int32_t framesPerBlock, int32_t inputMode, int32_t synchroAdType, int32_t synchroAdMode,                       \
       int32_t synchroAdChannel, int32_t synchroAdPorog, char *serial, int32_t differential),                         \
      (channelCount, channelOn, channelVolume, rows, rate, framesPerBlock, inputMode, synchroAdType, synchroAdMode,   \
       synchroAdChannel, synchroAdPorog, serial, differential),                                                       \
      kNotBound)                                                                                                      \
    X(int32_t, StopPotok, (), (), kNotBound)                                                                          \
    X(int32_t, CopySignalData, (int16_t *samples), (samples), kNotBound)                                             \
    X(int32_t, FilledRowsPotok, (), (), kNotBound)                                                                    \
    X(int32_t, ReadDataToFile,                                                                                        \
      (const char *fileName, int32_t headerSize, int32_t wordsPerBlock, int32_t maxBlocks, double rateKHz,            \
       int32_t channelCount, const int32_t *channelOn, const int32_t *channelVolume, int32_t inputMode,               \
       int32_t synchroAdType, int32_t synchroAdMode, int32_t synchroAdChannel, int32_t synchroAdPorog, char *serial,  \
       int32_t differential, int32_t ringFrames, int32_t clearOnWrap),                                                \
      (fileName, headerSize, wordsPerBlock, maxBlocks, rateKHz, channelCount, channelOn, channelVolume, inputMode,    \
       synchroAdType, synchroAdMode, synchroAdChannel, synchroAdPorog, serial, differential, ringFrames, clearOnWrap), \
      kNotBound)                                                                                                      \
    X(int32_t, StopRDTF, (), (), kNotBound)                                                                           \
    X(int32_t, EndRDTF, (), (), kNotBound)                                                                            \
    X(int32_t, CopySignalDataDllRDTF,                                                                                 \
      (int16_t *samples, int32_t frames, int32_t *pageCount, int32_t *pageNumber, const int32_t *channelOn),         \
      (samples, frames, pageCount, pageNumber, channelOn), kNotBound)                                                 \
    X(int32_t, CopyLatestRDTF,                                                                                        \
      (int16_t *samples, int32_t rows, int32_t fromPageStart, const int32_t *channelOn, double *firstFrame,           \
       double *frames),                                                                                               \
      (samples, rows, fromPageStart, channelOn, firstFrame, frames), kNotBound)                                       \
    X(int32_t, FilledRowsRDTF, (int32_t *pageNumber), (pageNumber), kNotBound)                                       \
    X(double, InformationFileData, (), (), 0.0)                                                                       \
    X(int32_t, LostFramesRDTF, (double *lostFrames, double *firstGapAt, double *firstGapFrames),                     \
      (lostFrames, firstGapAt, firstGapFrames), kNotBound)                                                            \
    X(int32_t, FileGoneRDTF, (), (), kNotBound)                                                                       \
    X(int32_t, SaveFileRDTF, (const char *fileName, int32_t *failure), (fileName, failure), kNotBound)               \
    X(int32_t, WriteFailureRDTF, (), (), kNotBound)                                                                   \
    X(int32_t, SaveProgressRDTF, (double *written, double *total, int32_t cancel), (written, total, cancel),        \
      kNotBound)                                                                                                      \
    X(int32_t, ReadSolidBlock,                                                                                        \
      (int32_t rows, int32_t channelCount, int32_t headerSize, int32_t firstPage, const char *fileName,               \
       int32_t differential, const int32_t *channelOn, int16_t *samples, int32_t scale),                              \
      (rows, channelCount, headerSize, firstPage, fileName, differential, channelOn, samples, scale), kNotBound)       \
    X(int32_t, ReadDataChannels, (double *means, int32_t frames), (means, frames), kNotBound)                          \
    X(int32_t, MainInfoE140,                                                                                          \
      (char *text1, char *text2, char *text3, char *text4, char *text5, char *text6, char *text7, char *text8),       \
      (text1, text2, text3, text4, text5, text6, text7, text8), kNotBound)                                            \
    X(int32_t, DigitalLinesEnableTtlOut, (int32_t enable), (enable), kNotBound)                                       \
    X(int32_t, DigitalLinesTtlIn, (int32_t *lines), (lines), kNotBound)                                              \
    X(int32_t, DigitalLinesTtlOut, (int32_t lines), (lines), kNotBound)                                               \
    X(int32_t, VarnetrixVersionDLL, (int32_t *major, int32_t *minor, int32_t *revision), (major, minor, revision),   \
      kNotBound)                                                                                                      \
    X(int32_t, FFT, (double *re, double *im, int32_t n, int32_t sign, int32_t limit), (re, im, n, sign, limit),       \
      kNotBound)                                                                                                      \
    X(int32_t, FillBpfWindow, (int16_t *samples, int32_t rows, int32_t type), (samples, rows, type), kNotBound)      \
    X(int32_t, AccountSpectr,                                                                                         \
      (const double *re, const double *im, double *amp, int32_t count, float ku, int32_t *max, int32_t b),                        \
      (re, im, amp, count, ku, max, b), kNotBound)                                                                    \
    X(int32_t, IntegralSpectr, (double *amp, int32_t count, double step, int32_t *max), (amp, count, step, max),      \
      kNotBound)                                                                                                      \
    X(int32_t, CopyData, (double *out, const int16_t *samples, int32_t first, int32_t last, int32_t ch),                    \
      (out, samples, first, last, ch), kNotBound)                                                                     \
    X(int32_t, AccountSpectrFull,                                                                                     \
      (double *re, double *im, double *saveRe, double *saveIm, double *amp, int32_t selBegin, int32_t selEnd,         \
       int32_t begin, int32_t end, int32_t capacity, int32_t n, const int16_t *samples, int32_t ch, int32_t *zeroCode,      \
       const int32_t *types, int32_t constFlag, int32_t blockSize, double *step, int32_t rate, int32_t *lines,              \
       int32_t *max, const float *ku, int32_t markCount, const int32_t *marks, int32_t ampFlag),                                  \
      (re, im, saveRe, saveIm, amp, selBegin, selEnd, begin, end, capacity, n, samples, ch, zeroCode, types,          \
       constFlag, blockSize, step, rate, lines, max, ku, markCount, marks, ampFlag),                                  \
      kNotBound)                                                                                                      \
    X(int32_t, AccountSpectrFullCodes,                                                                                     \
      (double *re, double *im, double *saveRe, double *saveIm, double *amp, int32_t selBegin, int32_t selEnd,         \
       int32_t begin, int32_t end, int32_t capacity, int32_t n, const int16_t *samples, int32_t ch, int32_t *zeroCode,      \
       const int32_t *types, int32_t constFlag, int32_t blockSize, double *step, int32_t rate, int32_t *lines,              \
       int32_t *max, const float *ku, int32_t markCount, const int32_t *marks, int32_t ampFlag, const int16_t *codes, int32_t codeCount),                                  \
      (re, im, saveRe, saveIm, amp, selBegin, selEnd, begin, end, capacity, n, samples, ch, zeroCode, types,          \
       constFlag, blockSize, step, rate, lines, max, ku, markCount, marks, ampFlag, codes, codeCount),                                  \
      kNotBound)                                                                                                      \
    X(int32_t, AccountZeroCodes,                                                                                      \
      (int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int32_t capacity, int32_t n,                     \
       const int16_t *samples, uint32_t channels, int32_t *zeroCode, const int32_t *types, int32_t constFlag,          \
       int32_t markCount, const int32_t *marks),                                                                      \
      (selBegin, selEnd, begin, end, capacity, n, samples, channels, zeroCode, types, constFlag, markCount, marks),  \
      kNotBound)                                                                                                      \
    X(int32_t, AccountSpectrRange,                                                                                    \
      (int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int32_t capacity, int32_t n, int32_t markCount,   \
       const int32_t *marks, int32_t *start, int32_t *stop, int32_t *revolutions, int32_t *points),                    \
      (selBegin, selEnd, begin, end, capacity, n, markCount, marks, start, stop, revolutions, points), kNotBound)      \
    X(int32_t, AccountSpectrLines,                                                                                    \
      (int32_t rate, int32_t v, int32_t capacity, int32_t blockSize, double *step, int32_t *lines),                   \
      (rate, v, capacity, blockSize, step, lines), kNotBound)                                                         \
    X(int32_t, AccountDataBuildSpectr,                                                                                \
      (int32_t rate, int32_t width, int32_t height, double scale, int32_t n, const double *amp, int32_t lines,              \
       int32_t begin, int32_t end, double step, int32_t *columns, double *pixPerLine1, double *pixPerLine2,           \
       double *pixPerLine3, double *pixPerLine4, const int32_t *units1, const int32_t *units2, const int32_t *units3, const int32_t *units4,  \
       const int32_t *gridCount),                                                                                           \
      (rate, width, height, scale, n, amp, lines, begin, end, step, columns, pixPerLine1, pixPerLine2, pixPerLine3,   \
       pixPerLine4, units1, units2, units3, units4, gridCount),                                                       \
      kNotBound)                                                                                                      \
    X(int32_t, AccountVolumeField,                                                                                    \
      (int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,           \
       const int16_t *samples, int32_t *volMax, int32_t *volMean, int32_t n, double *re, double *im, const double *saveRe,        \
       const double *saveIm, double step, int32_t lines, double rpm, int32_t blockSize, int32_t markCount, const int32_t *marks), \
      (ch, ku, types, begin, end, selBegin, selEnd, samples, volMax, volMean, n, re, im, saveRe, saveIm, step, lines, \
       rpm, blockSize, markCount, marks),                                                                             \
      kNotBound)                                                                                                      \
    X(int32_t, AccountVolumeFieldRows,                                                                                \
      (int32_t ch, const float *ku, const int32_t *types, int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,           \
       const int16_t *codes, int32_t codesFirst, int32_t codeCount, int32_t *volMax, int32_t *volMean, int32_t n, double *re,    \
       double *im, const double *saveRe, const double *saveIm, double step, int32_t lines, double rpm, int32_t blockSize,       \
       int32_t markCount, const int32_t *marks),                                                                      \
      (ch, ku, types, begin, end, selBegin, selEnd, codes, codesFirst, codeCount, volMax, volMean, n, re, im, saveRe, \
       saveIm, step, lines, rpm, blockSize, markCount, marks),                                                        \
      kNotBound)                                                                                                      \
    X(int32_t, AccountFilter,                                                                                         \
      (const int32_t *on, const float *filters, double *re, double *im, int16_t *samples, int32_t n, int32_t rate,               \
       int32_t blockSize),                                                                                            \
      (on, filters, re, im, samples, n, rate, blockSize), kNotBound)                                                  \
    X(int32_t, FilterSensorBienie,                                                                                    \
      (const int32_t *on, const int32_t *types, int32_t n, double *re, double *im, int16_t *samples, int32_t rate),              \
      (on, types, n, re, im, samples, rate), kNotBound)                                                               \
    X(int32_t, AccountProbe,                                                                                          \
      (int32_t ch, int32_t lines, int32_t *ampl, int32_t *phase, const float *probeFreq, float *found, const int32_t *types,      \
       double f1, double step, const double *amp, const double *saveRe, const double *saveIm),                                          \
      (ch, lines, ampl, phase, probeFreq, found, types, f1, step, amp, saveRe, saveIm), kNotBound)                    \
    X(int32_t, AccountFirstHarmonic,                                                                                  \
      (int32_t ch, const float *ku, const int32_t *types, const int16_t *samples, int32_t n, int32_t capacity,        \
       int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd, int32_t markCount, const int32_t *marks,         \
       int32_t rate, double f1, double step, int32_t lines, const double *amp, int32_t *ampl, int32_t *phase),        \
      (ch, ku, types, samples, n, capacity, begin, end, selBegin, selEnd, markCount, marks, rate, f1, step, lines,    \
       amp, ampl, phase),                                                                                             \
      kNotBound)                                                                                                      \
    X(int32_t, CopyFirstHarmonicRows,                                                                                 \
      (int32_t ch, const int16_t *samples, int32_t n, int32_t capacity, int32_t begin, int32_t end, int32_t selBegin, \
       int32_t selEnd, int32_t markCount, const int32_t *marks, int16_t *out, int32_t room, int32_t *count),         \
      (ch, samples, n, capacity, begin, end, selBegin, selEnd, markCount, marks, out, room, count), kNotBound)       \
    X(int32_t, AccountFirstHarmonicRows,                                                                              \
      (int32_t ch, const float *ku, const int32_t *types, const int16_t *rows, int32_t count, int32_t rate,          \
       double f1, double step, int32_t lines, const double *amp, int32_t *ampl, int32_t *phase),                     \
      (ch, ku, types, rows, count, rate, f1, step, lines, amp, ampl, phase), kNotBound)                              \
    X(int32_t, Otmetchick,                                                                                            \
      (const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types, int32_t *markCount, int32_t *marks, int32_t rate, double rpmNominal, double *rpmStart, double *rpmEnd, int32_t *pctStart, int32_t *pctEnd, int32_t autoMode, int32_t *level, int32_t *direct, int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd, int32_t deadTime, int32_t noise),                                                                              \
      (samples, n, on, types, markCount, marks, rate, rpmNominal, rpmStart, rpmEnd, pctStart, pctEnd, autoMode,       \
       level, direct, begin, end, selBegin, selEnd, deadTime, noise),                                                 \
      kNotBound)                                                                                                      \
    X(int32_t, CutSignal,                                                                                             \
      (int16_t *samples, int32_t n, const int32_t *on, int32_t markCount, const int32_t *marks, int32_t *revolutions, int32_t *rate, int32_t rateAcq, double *step, double *f1, double rpmNominal, double *duration),                \
      (samples, n, on, markCount, marks, revolutions, rate, rateAcq, step, f1, rpmNominal, duration), kNotBound)      \
    X(int32_t, ShiftSignal,                                                                                           \
      (int16_t *samples, int32_t n, int32_t ch, int32_t angle, int32_t markCount, int32_t *sixth),                   \
      (samples, n, ch, angle, markCount, sixth), kNotBound)                                                           \
    X(int32_t, FormaRotorAccount,                                                                                     \
      (int32_t window, const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types, int32_t rate, int32_t *poles, int32_t *revolutions, double *rpm, double *rms, double *percent, double *rmsMean, double *distortion, double *percentMin, double *percentMax, double *harmAmpl, double *harmPhase, double *harmMax),                 \
      (window, samples, n, on, types, rate, poles, revolutions, rpm, rms, percent, rmsMean, distortion, percentMin,   \
       percentMax, harmAmpl, harmPhase, harmMax),                                                                     \
      kNotBound)                                                                                                      \
    X(int32_t, AccountSignalMax,                                                                                      \
      (const int16_t *samples, int32_t first, int32_t last, int32_t *peak, const int32_t *on, const int32_t *zeroCode, int32_t *mean, int32_t *lastValue),                                                                                           \
      (samples, first, last, peak, on, zeroCode, mean, lastValue), kNotBound)                                         \
    X(int32_t, AccountWindowValues,                                                                                   \
      (int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end, int32_t capacity, int32_t n,                     \
       const int16_t *samples, uint32_t channels, int32_t *zeroCode, const int32_t *types, int32_t constFlag,         \
       int32_t markCount, const int32_t *marks, int32_t first, int32_t last, int32_t *peak, const int32_t *on,        \
       int32_t *mean, int32_t *lastValue, int32_t ch, int16_t *out, int32_t room, int32_t *count, int32_t *fitted),  \
      (selBegin, selEnd, begin, end, capacity, n, samples, channels, zeroCode, types, constFlag, markCount, marks,   \
       first, last, peak, on, mean, lastValue, ch, out, room, count, fitted),                                        \
      kNotBound)                                                                                                      \
    X(int32_t, AccountDataBuildSignal,                                                                                \
      (int32_t width, int32_t y0, double xStep, double yScale, int32_t index, const int16_t *samples, int32_t n, int32_t first, int32_t last, const float *ku, const int32_t *zero, const int32_t *range, const int32_t *zeroCode, int32_t *envelope),  \
      (width, y0, xStep, yScale, index, samples, n, first, last, ku, zero, range, zeroCode, envelope), kNotBound)     \
    X(int32_t, AccountDataBuildSignals,                                                                               \
      (int32_t width, int32_t count, const int32_t *indexes, const int32_t *y0s, double xStep, const double *yScales, const int16_t *samples, int32_t n, int32_t first, int32_t last, const float *ku, const int32_t *zero, const int32_t *range, const int32_t *zeroCode, int32_t *envelopes), \
      (width, count, indexes, y0s, xStep, yScales, samples, n, first, last, ku, zero, range, zeroCode, envelopes),     \
      kNotBound)                                                                                                      \
    X(int32_t, ControlClearance,                                                                                      \
      (int32_t n, const int16_t *samples, const int32_t *on, const int32_t *types, const float *ks, const float *ku, int32_t clearance, int32_t *low, int32_t *high, const int32_t *peak, int32_t minGap, int32_t maxGap),                                   \
      (n, samples, on, types, ks, ku, clearance, low, high, peak, minGap, maxGap), kNotBound)

// Uses the first three items of a list entry and ignores the other two. The parameters and the
// arguments are each wrapped in parentheses, so their commas do not split them and an entry counts
// as five macro arguments. The entry of StopPotok, for example, becomes a declaration that returns
// int32_t and takes nothing. The wrappers do not test pointers, counts or array sizes; what the
// caller gives goes straight to the library, whose own requirements therefore apply to the caller.
#define VARNETRIX_DECLARE_WRAPPER(result, name, params, args, unbound) result name params;
// To add or change an export, edit its list entry: this declaration, the index, the name, the type
// and the wrapper all follow from it, while the signature check in the source file needs its own
// line. Keep the arguments in the order of the parameters. Two int32_t arguments swapped there
// would still compile and pass the signature check, and the library would get them the wrong way
// round. The order of the entries only sets the internal index, so moving one changes no caller.
VARNETRIX_EXPORTS(VARNETRIX_DECLARE_WRAPPER)
#undef VARNETRIX_DECLARE_WRAPPER

// How many exports the library has.
int exportCount();

// The library file the binding opens; setting it forgets every binding made so far (for tests).
QString libraryFile();
// A bare name is looked for by dlopen and then beside the program; a name with a slash is opened
// exactly as given. The same name may be set again to retry after a failure, and a failure is then
// reported anew. The earlier library stays loaded but the wrappers no longer lead to it: after a
// change to another file, StopPotok goes to the new library, so what StartPotok began in the
// earlier one should be stopped before the change.
void setLibraryFile(const QString &file);

// The texts of the two binding failures.
QString missingLibraryText(const QString &file, const QString &reason);
// Both functions only build the text and show nothing, so the wording can be had without a real
// failure. For libVarnetrix.so and FFT this one gives "В библиотеке libVarnetrix.so нет функции
// FFT."
QString missingExportText(const QString &file, const QString &exportName);

// A Windows-1251 text from one of the library's byte buffers (up to its first zero or `size` bytes).
QString fromAnsi(const char *text, std::size_t size);

} // namespace dll
