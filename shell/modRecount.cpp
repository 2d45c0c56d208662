#include "shell/modRecount.h"

#include "shell/bandValues.h"

#include "core/formaReport.h"
#include "core/libraryBinding.h"
#include "core/modValue.h"
#include "reports/notice.h"
#include "views/signal/signalDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace modRecount {

namespace {

constexpr int32_t kMatrixRows = 1048576; // capacity of the sample matrix in rows
constexpr int32_t kTachometer = 3;
constexpr int kStepCount = static_cast<int>(Step::NoticeClose) + 1;

std::array<std::function<void()>, kStepCount> &windowCalls()
{
    static std::array<std::function<void()>, kStepCount> calls;
    return calls;
}

std::function<bool(const char *)> &menuQuery()
{
    static std::function<bool(const char *)> query;
    return query;
}

std::function<void()> &speedPanelCall()
{
    static std::function<void()> call;
    return call;
}

std::function<void(Step, int32_t)> &observer()
{
    static std::function<void(Step, int32_t)> o;
    return o;
}

void observe(Step step, int32_t argument = 0)
{
    if (observer())
        observer()(step, argument);
}

// Runs a window's step: observed, then the window's own call when it registered one.
void window(Step step)
{
    observe(step);
    if (const auto &call = windowCalls()[static_cast<std::size_t>(step)])
        call();
}

bool validChannel(int32_t ch)
{
    return ch >= 1 && ch <= 32;
}

// Whether the spectrum of the FFT block in use leaves part of the analysed range out: the block is
// shorter than the points the range is stretched onto. The values derived from the spectrum then
// need the whole range's spectrum apart.
bool blockShorterThanRange()
{
    const MeasurementState &s = modValue;
    // No range is stretched onto more than half the matrix's rows: a block of that many holds it.
    if (s.BlockSizeFFT <= 0 || s.BlockSizeFFT >= kMatrixRows / 2)
        return false;
    int32_t points = 0;
    dll::AccountSpectrRange(s.SelectBegin, s.SelectEnd, s.SignalBegin, windowEndHeld(s), kMatrixRows, s.SignalDataN,
                            s.MarkCount, s.Marks.data(), nullptr, nullptr, nullptr, &points);
    return s.BlockSizeFFT < points;
}

// Channel codes of the analysed range side by side, as the window values' walk copies them (none:
// null, 0): the spectra read them instead of the matrix's rows.
struct RangeCodes {
    const int16_t *codes = nullptr;
    int32_t count = 0;
};

// The spectrum of channel ch over the whole analysed range, as the default FFT size gives it, into
// the arrays kept for the values (SpectrWhole...); the constant component into zeroCode.
void wholeRangeSpectrum(int32_t ch, int32_t *zeroCode, RangeCodes codes = {})
{
    MeasurementState &s = modValue;
    dll::AccountSpectrFullCodes(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrWholeSaveRe.data(),
                                s.SpectrWholeSaveIm.data(), s.SpectrWholeAmp.data(), s.SelectBegin, s.SelectEnd,
                                s.SignalBegin, windowEndHeld(s), kMatrixRows, s.SignalDataN, s.SignalData.data(), ch,
                                zeroCode, s.ChannelType.data(), s.StatusFilterConst ? -1 : 0, kMatrixRows,
                                &s.StepDescWhole, s.FreqDesc, &s.SpectrLinesWhole, &s.SpectrMaxWhole,
                                kernelKu(s).data(), s.MarkCount, s.Marks.data(), -1, codes.codes, codes.count);
}

// The spectrum of channel ch at the FFT block size in use, which the spectrum view shows; the
// constant component into zeroCode.
void blockSpectrum(int32_t ch, bool amplitudes, int32_t *zeroCode, RangeCodes codes = {})
{
    MeasurementState &s = modValue;
    dll::AccountSpectrFullCodes(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(),
                                s.SpectrAmp.data(), s.SelectBegin, s.SelectEnd, s.SignalBegin, windowEndHeld(s),
                                kMatrixRows, s.SignalDataN, s.SignalData.data(), ch, zeroCode, s.ChannelType.data(),
                                s.StatusFilterConst ? -1 : 0, s.BlockSizeFFT, &s.StepDesc, s.FreqDesc, &s.SpectrLines,
                                &s.SpectrMax, kernelKu(s).data(), s.MarkCount, s.Marks.data(), amplitudes ? -1 : 0,
                                codes.codes, codes.count);
}

// The spectra of channel ch: that of the block in use, and the whole range's apart when the block
// leaves part of it out and amplitudes are made (`apart`, decided by the caller). The work arrays
// end with the block's transform.
void channelSpectra(int32_t ch, bool amplitudes, bool apart, int32_t *zeroCode, RangeCodes codes = {})
{
    if (apart)
        wholeRangeSpectrum(ch, zeroCode, codes);
    blockSpectrum(ch, amplitudes, zeroCode, codes);
}

bool amplitudesWanted()
{
    return modValue.SpectrViewShown || menuChecked("mnuSignalStatusBarParameter");
}

bool parameterBarShown()
{
    return menuChecked("mnuSignalStatusBarParameter") || menuChecked("mnuSpectrStatusBarParameter");
}

// Whether the whole range's spectrum is made apart for the values derived from the spectrum: the
// transform is made, the block leaves part of the range out, and something reads the values (the
// recomputation of one channel's values always; a pass or the smaller step while a parameter bar,
// which shows them, is on: switching a bar on recomputes).
bool wholeSpectrumApart(bool amplitudes, bool values)
{
    return amplitudes && values && blockShorterThanRange();
}

// AccountSpectrFull for channel ch; `amplitudes` decides whether the transform is made, `values`
// whether the values derived from it are wanted.
void channelSpectrum(int32_t ch, bool amplitudes, bool values)
{
    MeasurementState &s = modValue;
    observe(Step::ChannelSpectr, ch);
    const bool apart = wholeSpectrumApart(amplitudes, values);
    channelSpectra(ch, amplitudes, apart, s.ChannelZeroCode.data());
    s.SpectrWholeApart = apart;
}

// The first harmonic and the probe peaks, from the whole analysed range's spectrum; without two
// tachometer marks to bound the range, which then need not hold whole revolutions, the first
// harmonic is fitted at its own frequency instead of read from the nearest line: over the channel's
// codes of the range copied beforehand (`rows`, `count` of them), or, where none were (0), over the
// samples themselves.
void probeValues(int32_t ch, const int16_t *rows = nullptr, int32_t count = 0)
{
    MeasurementState &s = modValue;
    const ValueSpectrum v = valueSpectrum(s);
    dll::AccountProbe(ch, v.lines, s.ProbeAmpl.data(), s.ProbePhase.data(), s.ProbeFreq.data(),
                      s.ProbeFreqFound.data(), s.ChannelType.data(), s.FreqOneGarmonic, v.step, v.amp, v.saveRe,
                      v.saveIm);
    if (count > 0)
        dll::AccountFirstHarmonicRows(ch, kernelKu(s).data(), s.ChannelType.data(), rows, count, s.FreqDesc,
                                      s.FreqOneGarmonic, v.step, v.lines, v.amp, s.ProbeAmpl.data(),
                                      s.ProbePhase.data());
    else
        dll::AccountFirstHarmonic(ch, kernelKu(s).data(), s.ChannelType.data(), s.SignalData.data(), s.SignalDataN,
                                  kMatrixRows, s.SignalBegin, windowEndHeld(s), s.SelectBegin, s.SelectEnd,
                                  s.MarkCount, s.Marks.data(), s.FreqDesc, s.FreqOneGarmonic, v.step, v.lines, v.amp,
                                  s.ProbeAmpl.data(), s.ProbePhase.data());
}

// Room for channel codes of the analysed range, kept from one pass to the next; false where there
// is no memory for it.
bool roomForRangeRows(std::vector<int16_t> &rows)
{
    const auto needed = static_cast<std::size_t>(std::clamp<int32_t>(modValue.SignalDataN, 0, kMatrixRows));
    try {
        if (rows.size() < needed)
            rows.resize(needed);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void probe(int32_t ch)
{
    observe(Step::Probe, ch);
    probeValues(ch);
}

// The pass has found the tachometer marks of the data and window the oscillogram draws (set when
// the pass has found them, cleared when it ends): its drawing uses them instead of finding them
// again.
bool g_marksKnown = false;

void marks()
{
    MeasurementState &s = modValue;
    observe(Step::Marks);
    dll::Otmetchick(s.SignalData.data(), rowsHeld(s), s.ChannelOn.data(), s.ChannelType.data(), &s.MarkCount,
                    s.Marks.data(), s.FreqDesc, s.FreqRotorN, &s.RpmStart, &s.RpmEnd, &s.RpmStartPct,
                    &s.RpmEndPct, s.OtmetchickAuto, &s.OtmetchickLevel, &s.OtmetchickDirect, s.SignalBegin,
                    windowEndHeld(s), s.SelectBegin, s.SelectEnd, s.OtmetchickDrebezg, s.OtmetchickNoise);
}

// The rotation-speed text of the speeds the marks just found gave; empty without a tachometer
// channel.
void rotorSpeed()
{
    MeasurementState &s = modValue;
    if (FindOtmetchickChannel() == 0) {
        s.RotorSpeedText.clear();
        return;
    }
    s.RpmStart = std::max(s.RpmStart, 0.0);
    s.RpmEnd = std::max(s.RpmEnd, 0.0);
    s.RotorSpeedText = signalview::rotorSpeedText(s.RpmStart, s.RpmEnd, s.RpmStartPct, s.RpmEndPct);
}

// The constant components of the channels of `mask` (bit ch-1 for channel ch), as the spectrum would
// leave them, without the spectrum itself.
void zeroCodes(uint32_t mask)
{
    MeasurementState &s = modValue;
    dll::AccountZeroCodes(s.SelectBegin, s.SelectEnd, s.SignalBegin, windowEndHeld(s), kMatrixRows, s.SignalDataN,
                          s.SignalData.data(), mask, s.ChannelZeroCode.data(), s.ChannelType.data(),
                          s.StatusFilterConst ? -1 : 0, s.MarkCount, s.Marks.data());
}

// The constant component of channel ch alone, where it is all that the pass needs of its spectrum:
// the orbit's partner (the current channel's spectrum, made right after it, replaces everything
// else its spectrum would leave), or the current channel for the read-out window.
void channelZeroCode(int32_t ch)
{
    observe(Step::ChannelSpectr, ch);
    zeroCodes(uint32_t(1) << (ch - 1));
}

// The constant components of the channels of `mask`, the window values of the shown rows and, for
// channel ch, its codes of the analysed range in `rows`, in one walk over the rows; the codes
// copied (none where the range reaches past the window's rows or there is no memory for them), and
// in `fitted` whether the first harmonic is fitted over them.
RangeCodes zeroCodesAndWindowValues(uint32_t mask, int32_t ch, std::vector<int16_t> &rows, bool &fitted)
{
    MeasurementState &s = modValue;
    observe(Step::SignalMax);
    const int32_t first = std::max<int32_t>(s.SignalBegin, 1);
    const int32_t last = windowEndHeld(s);
    const bool copy = roomForRangeRows(rows);
    int32_t count = 0, fit = 0;
    dll::AccountWindowValues(s.SelectBegin, s.SelectEnd, s.SignalBegin, last, kMatrixRows, s.SignalDataN,
                             s.SignalData.data(), mask, s.ChannelZeroCode.data(), s.ChannelType.data(),
                             s.StatusFilterConst ? -1 : 0, s.MarkCount, s.Marks.data(), first, last,
                             s.SignalPeak.data(), s.ChannelOn.data(), s.SignalMean.data(), s.SignalLast.data(), ch,
                             copy ? rows.data() : nullptr, copy ? static_cast<int32_t>(rows.size()) : 0,
                             copy ? &count : nullptr, &fit);
    fitted = count > 0 && fit != 0;
    return RangeCodes{count > 0 ? rows.data() : nullptr, count};
}

// The window values of the shown rows.
void windowValues()
{
    MeasurementState &s = modValue;
    observe(Step::SignalMax);
    // Only rows of the record: those beyond SignalDataN hold an older record's samples (and those
    // of a continuous record not yet recorded, none).
    const int32_t first = std::max<int32_t>(s.SignalBegin, 1);
    const int32_t last = windowEndHeld(s);
    if (last >= first)
        dll::AccountSignalMax(s.SignalData.data(), first, last, s.SignalPeak.data(), s.ChannelOn.data(),
                              s.ChannelZeroCode.data(), s.SignalMean.data(), s.SignalLast.data());
}

// The orbit pairs the current channel with the next one; none after the last input.
int32_t orbitPartner()
{
    const int32_t ch = modValue.FirstChannelActive;
    return validChannel(ch) && ch < lastInput() ? ch + 1 : 0;
}

// What one pass computes, from the windows that are open.
struct Analysis {
    int32_t ch = 0;            // the current channel, 0 when there is none
    bool marks = false;        // the tachometer marks, before everything measured against them
    int32_t partner = 0;       // the orbit's second channel (its constant component), 0 for none
    bool spectrum = false;     // the current channel's spectrum
    bool zeroCode = false;     // without the spectrum, the current channel's constant component
    bool probe = false;        // the spectral peaks of the parameter bars
    bool windowValues = false; // the window values of the oscillogram and the orbit
};

Analysis analysisOfPass(bool running)
{
    const MeasurementState &s = modValue;
    Analysis a;
    a.ch = validChannel(s.FirstChannelActive) ? s.FirstChannelActive : 0;
    a.windowValues = s.SignalViewShown || s.TraectoriaViewShown;
    a.probe = parameterBarShown() && a.ch;
    // The spectrum whenever anything reads it: the spectral views and the orbit, and the probe
    // values of the parameter bars, which are taken from it whatever view is open.
    a.spectrum = (s.SignalViewShown || s.SpectrViewShown || s.TraectoriaViewShown || a.probe) && a.ch;
    a.partner = s.TraectoriaViewShown ? orbitPartner() : 0;
    // The read-out window subtracts the current channel's constant component whatever else is open.
    a.zeroCode = !a.spectrum && s.ParametersViewShown && a.ch;
    // The spectrum's revolutions, its phases and the constant components are measured against the
    // marks of the samples they are taken from, so the marks come first. Whatever is open, a pass
    // while no measurement runs finds them too: the samples, the channel table or the mark settings
    // may have changed, and the status bar's speed, the protocols and the copy headers read the
    // speed of the record in memory. While a measurement runs only the views' need costs a search.
    a.marks = a.windowValues || a.spectrum || a.zeroCode || !running;
    return a;
}

// Where the window values and the spectrum are both wanted: the constant components the window
// values use (the orbit partner's and the current channel's), the window values and the current
// channel's codes of the analysed range in one walk over the rows; then the channel's spectrum read
// from those codes, and the probe values with the first harmonic fitted over them. The kernels
// spread a long range's work over the library's threads; each row of the matrix holds every
// channel, so a walk over the rows reads them all, and one walk instead of four (the constant
// components', the window values', the spectrum's and the fit's) is what the pass saves. The
// values are those of the steps one after another; the step observer sees the steps in their order.
// Returns the codes the walk copied (none when it could not keep them), for the band values.
RangeCodes windowValuesThenSpectrum(const Analysis &a)
{
    MeasurementState &s = modValue;
    const int32_t ch = a.ch;
    if (a.partner)
        observe(Step::ChannelSpectr, a.partner);
    observe(Step::ChannelSpectr, ch);
    if (a.probe)
        observe(Step::Probe, ch);
    const uint32_t mask = (uint32_t(1) << (ch - 1)) | (a.partner ? uint32_t(1) << (a.partner - 1) : 0u);
    static std::vector<int16_t> rangeRows;
    bool fitted = false;
    const RangeCodes codes = zeroCodesAndWindowValues(mask, ch, rangeRows, fitted);
    const bool amplitudes = amplitudesWanted();
    const bool apart = wholeSpectrumApart(amplitudes, parameterBarShown());
    channelSpectra(ch, amplitudes, apart, s.ChannelZeroCode.data(), codes);
    s.SpectrWholeApart = apart;
    if (a.probe)
        probeValues(ch, fitted ? codes.codes : nullptr, fitted ? codes.count : 0);
    return codes;
}

// The marks, the spectra and constant components, the probe values and the window values. The
// orbit's second channel comes before the current one (only its constant component is needed), so
// that the shared spectral arrays end with the current channel's spectrum for the spectrum view, the
// probe values and the parameter bars. Returns the current channel's codes of the analysed range
// where the pass's walk copied them (valid until the next pass), else none.
RangeCodes analyse(const Analysis &a)
{
    if (a.marks)
        marks();
    g_marksKnown = a.marks && a.windowValues;
    if (a.spectrum && a.windowValues)
        return windowValuesThenSpectrum(a);
    if (a.partner)
        channelZeroCode(a.partner);
    if (a.spectrum)
        AccountChannelSpectr(a.ch);
    else if (a.zeroCode)
        channelZeroCode(a.ch);
    if (a.probe)
        probe(a.ch);
    if (a.windowValues)
        windowValues();
    return {};
}

// The samples as the passes find them: process-wide, so that values of an earlier state's samples
// never pass for those of this one.
uint64_t g_samplesGeneration = 0;

// Whether a window shows the current channel's band values: the oscillogram's parameter bar or the
// read-out window, on a runout or vibration channel.
bool bandValuesShown(int32_t ch)
{
    const MeasurementState &s = modValue;
    if (!validChannel(ch) || (s.ChannelType(ch) != 0 && s.ChannelType(ch) != 1))
        return false;
    return (s.SignalViewShown && menuChecked("mnuSignalStatusBarParameter")) || s.ParametersViewShown;
}

void pass()
{
    MeasurementState &s = modValue;
    const bool running = measurementRunning();
    // The samples may have changed since the pass before: band values of those are not these.
    s.SamplesGeneration = ++g_samplesGeneration;
    s.SamplesRecord = s.RecordSerial;

    // The notice belongs to the pass only while no measurement runs.
    if (!running && !s.NoticeShown) {
        observe(Step::NoticeShow);
        ShowNotice(QStringLiteral("Подождите, идет обработка данных ..."), QString(), QString());
    }

    const Analysis analysis = analysisOfPass(running);
    const RangeCodes rangeCodes = analyse(analysis);
    // The rotation speed of the marks found, and the main window's speed panel with it.
    if (analysis.marks) {
        rotorSpeed();
        if (speedPanelCall())
            speedPanelCall()();
    }

    // The current channel's band values for the read-outs that show them: at once where cheap, else
    // asked of the band-values worker with the channel's codes of the range. Those the walk above
    // copied are taken as they are; otherwise the channel's rows are copied (beside this thread on a
    // long range). The worker gets the request after the views are drawn: nothing writes the samples
    // while a copy runs, and the worker does not compete with the drawing.
    bandValues::Asked bands;
    if (bandValuesShown(analysis.ch)) {
        observe(Step::VolumeField, analysis.ch);
        bands = bandValues::ensure(running, rangeCodes.codes, rangeCodes.count);
    }

    // The spectral views, then the oscillogram.
    if (s.SpectrViewShown) {
        window(Step::SpectrBuild);
        if (menuChecked("mnuSpectrStatusBarParameter"))
            window(Step::SpectrOutStatusBarParameter);
    }
    if (s.SpectrumViewShown)
        window(Step::SpectrumBuild);
    if (s.SignalViewShown) {
        window(Step::SignalSetMaxValueMas);
        window(Step::SignalAccountChannelY0);
        window(Step::SignalBuild);
        if (menuChecked("mnuSignalStatusBarParameter"))
            window(Step::SignalOutStatusBarParameter);
    }
    if (s.TraectoriaViewShown)
        window(Step::TraectoriaBuild);
    g_marksKnown = false;
    // The copy of the rows has ended before anything below can let window events run (the probe
    // and filter tables are rebuilt so), which may change the samples.
    bands.submit();

    // Rotor shape: the views and the console's report show the shape of the samples in memory, or
    // why they have none (a failed computation leaves its arrays partly written, and the rest of
    // another record's).
    if (s.FormaRotorViewShown || s.FormaRotorDiagramShown || s.FormaRotorSpectrShown || s.ConsoleShown) {
        const int32_t r = AccountFormaRotor();
        observe(Step::FormaRotorAccount, r);
        if (s.FormaRotorViewShown)
            window(Step::FormaRotorInitData);
        if (s.FormaRotorDiagramShown)
            window(Step::FormaRotorDiagramInitData);
        if (s.FormaRotorSpectrShown)
            window(Step::FormaRotorSpectrInitData);
        if (s.ConsoleShown)
            window(Step::ConsoleFormaRotorReport);
    }

    // The tool windows; the probe and filter tables are rebuilt only while no measurement runs.
    if (s.FilePropertyShown)
        window(Step::FilePropertyOutData);
    if (s.PlayerShown)
        window(Step::PlayerBuildWaveFile);
    if (!running && s.SetupProbeShown)
        window(Step::SetupProbeReload);
    if (!running && s.SetupFilterShown)
        window(Step::SetupFilterReload);
    if (s.ColorPropertyShown)
        window(Step::ColorPropertyOutInfoColor);
    if (s.ParametersViewShown)
        window(Step::ParametersOutData);
    if (s.MarkerViewShown)
        window(Step::MarkerRecordRows);

    if (!running && s.NoticeShown) {
        observe(Step::NoticeClose);
        CloseNotice();
    }
}

bool g_inPass = false;
bool g_passAsked = false;

} // namespace

QString stepName(Step step)
{
    static const char *const names[kStepCount] = {
        "NoticeShow",
        "ChannelSpectr",
        "Probe",
        "VolumeField",
        "SignalMax",
        "Marks",
        "CutSignal",
        "SpectrBuild",
        "SpectrOutStatusBarParameter",
        "SpectrumBuild",
        "SignalSetMaxValueMas",
        "SignalAccountChannelY0",
        "SignalBuild",
        "SignalOutStatusBarParameter",
        "TraectoriaBuild",
        "FormaRotorAccount",
        "FormaRotorInitData",
        "FormaRotorDiagramInitData",
        "FormaRotorSpectrInitData",
        "ConsoleFormaRotorReport",
        "FilePropertyOutData",
        "PlayerBuildWaveFile",
        "SetupProbeReload",
        "SetupFilterReload",
        "ColorPropertyOutInfoColor",
        "ParametersOutData",
        "MarkerRecordRows",
        "NoticeClose",
    };
    const int i = static_cast<int>(step);
    return i >= 0 && i < kStepCount ? QString::fromLatin1(names[i]) : QString();
}

void setWindowCall(Step step, std::function<void()> call)
{
    const int i = static_cast<int>(step);
    if (i >= 0 && i < kStepCount)
        windowCalls()[static_cast<std::size_t>(i)] = std::move(call);
}

void setMenuCheckedQuery(std::function<bool(const char *)> query)
{
    menuQuery() = std::move(query);
}

bool menuChecked(const char *menuItem)
{
    return menuQuery() ? menuQuery()(menuItem) : false;
}

bool measurementRunning()
{
    return menuChecked("mnuFileRecord");
}

void setSpeedPanelCall(std::function<void()> call)
{
    speedPanelCall() = std::move(call);
}

void FindMarksAndSpeed()
{
    marks();
    rotorSpeed();
}

bool marksKnownInPass()
{
    return g_marksKnown;
}

bool passRunning()
{
    return g_inPass;
}

void setStepObserver(std::function<void(Step, int32_t)> o)
{
    observer() = std::move(o);
}

int32_t lastInput()
{
    return modValue.ChannelDifferential == 1 ? 16 : 32;
}

void RecountAll()
{
    if (g_inPass) {
        g_passAsked = true;
        return;
    }
    g_inPass = true;
    struct Reset {
        ~Reset()
        {
            g_inPass = false;
            g_marksKnown = false;
        }
    } reset;
    // One more pass for a request made during the pass, none for requests made during that one.
    for (int passes = 0; passes < 2; ++passes) {
        g_passAsked = false;
        pass();
        if (!g_passAsked)
            break;
    }
    g_passAsked = false;
}

void RecountSpectr()
{
    MeasurementState &s = modValue;
    const int32_t ch = s.FirstChannelActive;
    if (!validChannel(ch) || s.ChannelType(ch) == kTachometer)
        return;
    AccountChannelSpectr(ch);
    if (parameterBarShown())
        probe(ch);
    if (s.SpectrViewShown) {
        window(Step::SpectrBuild);
        if (menuChecked("mnuSpectrStatusBarParameter"))
            window(Step::SpectrOutStatusBarParameter);
    }
    if (menuChecked("mnuSignalStatusBarParameter") && s.SignalViewShown)
        window(Step::SignalOutStatusBarParameter);
    if (s.SpectrumViewShown)
        window(Step::SpectrumBuild);
    if (s.TraectoriaViewShown)
        window(Step::TraectoriaBuild);
}

void RecountChannelParameters(int32_t ch)
{
    if (!validChannel(ch))
        return;
    // The band values are taken from the transform: it is made whether or not a view shows it.
    channelSpectrum(ch, true, true);
    observe(Step::VolumeField, ch);
    MeasurementState &s = modValue;
    BandValuesHeld values;
    bandValues::computeHere(s, ch, values);
    s.VolumeFieldResult = values.result;
    std::copy(values.max.begin(), values.max.end(), s.VolumeFieldMax.data());
    std::copy(values.mean.begin(), values.mean.end(), s.VolumeFieldMean.data());
    // The current channel's: those the read-outs show too.
    if (ch == s.FirstChannelActive)
        s.CurrentBands = values;
    probe(ch);
}

void RecountChannelProbe(int32_t ch)
{
    if (!validChannel(ch))
        return;
    channelSpectrum(ch, true, true);
    probe(ch);
}

void AccountChannelSpectr(int32_t ch)
{
    if (!validChannel(ch))
        return;
    channelSpectrum(ch, amplitudesWanted(), parameterBarShown());
}

void AccountOrbitSpectra()
{
    const int32_t ch = modValue.FirstChannelActive;
    if (!validChannel(ch))
        return;
    if (const int32_t next = orbitPartner())
        channelZeroCode(next);
    AccountChannelSpectr(ch);
}

void CutToRevolutions()
{
    MeasurementState &s = modValue;
    marks();
    observe(Step::CutSignal);
    dll::CutSignal(s.SignalData.data(), rowsHeld(s), s.ChannelOn.data(), s.MarkCount, s.Marks.data(),
                   &s.NumberRotorCut, &s.FreqDesc, s.FreqDescR, &s.StepDesc, &s.FreqOneGarmonic, s.FreqRotorN,
                   &s.RecordDuration);
    marks();
}

int32_t AccountFormaRotor()
{
    MeasurementState &s = modValue;
    const int32_t r = dll::FormaRotorAccount(
        0, s.SignalData.data(), rowsHeld(s), s.ChannelOn.data(), s.ChannelType.data(), s.FreqDesc, &s.Polus,
        &s.FormaRotorCount, s.FormaRotorRpm.data(), s.FormaPolusRms.data(), s.FormaPolusPercent.data(),
        s.FormaRmsMean.data(), s.FormaDistortion.data(), s.FormaPercentMin.data(), s.FormaPercentMax.data(),
        s.FormaGarmonicAmpl.data(), s.FormaGarmonicPhase.data(), &s.FormaGarmonicMax);
    keepFormaRotorResult(s, r);
    return r;
}

void AccountStepDesc(int32_t &n)
{
    MeasurementState &s = modValue;
    // No samples: no spacing to derive (and no division by them).
    if (n <= 0)
        return;
    // The spacing and the count of the lines the spectrum of n rows writes at the block in use,
    // counted by the spectrum's own rule. No block size ("Нет"): no spectrum is made, and the
    // spacing is the record's own, so that nothing keeps the values of the record before.
    double step = 0;
    int32_t lines = 0;
    if (dll::AccountSpectrLines(s.FreqDesc, n, kMatrixRows, s.BlockSizeFFT, &step, &lines) != 0)
        return;
    s.StepDesc = step;
    s.SpectrLines = lines;
}

int32_t FindOtmetchickChannel()
{
    const MeasurementState &s = modValue;
    for (int32_t i = 1; i <= lastInput(); ++i)
        if (s.ChannelType(i) == kTachometer && s.ChannelOn(i) != 0)
            return i;
    return 0;
}

int32_t CountChannelsActive()
{
    const MeasurementState &s = modValue;
    int32_t n = 0;
    for (int32_t i = 1; i <= lastInput(); ++i)
        if (s.ChannelOn(i) == 1 && s.Active(i) != 0)
            ++n;
    return n;
}

} // namespace modRecount
