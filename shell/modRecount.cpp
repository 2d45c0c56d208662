#include "shell/modRecount.h"

#include "core/libraryBinding.h"
#include "core/modValue.h"
#include "reports/notice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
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

// AccountSpectrFull for channel ch; `amplitudes` decides whether the transform is made.
void channelSpectrum(int32_t ch, bool amplitudes)
{
    MeasurementState &s = modValue;
    observe(Step::ChannelSpectr, ch);
    dll::AccountSpectrFull(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(),
                           s.SpectrAmp.data(), s.SelectBegin, s.SelectEnd, s.SignalBegin, s.SignalEnd, kMatrixRows,
                           s.SignalDataN, s.SignalData.data(), ch, s.ChannelZeroCode.data(), s.ChannelType.data(),
                           s.StatusFilterConst ? -1 : 0, s.BlockSizeFFT, &s.StepDesc, s.FreqDesc, &s.SpectrLines,
                           &s.SpectrMax, s.Ku.data(), s.MarkCount, s.Marks.data(), amplitudes ? -1 : 0);
}

bool amplitudesWanted()
{
    return modValue.SpectrViewShown || menuChecked("mnuSignalStatusBarParameter");
}

bool parameterBarShown()
{
    return menuChecked("mnuSignalStatusBarParameter") || menuChecked("mnuSpectrStatusBarParameter");
}

void probeValues(int32_t ch)
{
    MeasurementState &s = modValue;
    dll::AccountProbe(ch, s.SpectrLines, s.ProbeAmpl.data(), s.ProbePhase.data(), s.ProbeFreq.data(),
                      s.ProbeFreqFound.data(), s.ChannelType.data(), s.FreqOneGarmonic, s.StepDesc,
                      s.SpectrAmp.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data());
}

void probe(int32_t ch)
{
    observe(Step::Probe, ch);
    probeValues(ch);
}

// The pass has found the tachometer marks of the data and window the oscillogram draws (set in
// step 5, cleared when the pass ends): its drawing uses them instead of finding them again.
bool g_marksKnown = false;

void marks()
{
    MeasurementState &s = modValue;
    observe(Step::Marks);
    dll::Otmetchick(s.SignalData.data(), s.SignalDataN, s.ChannelOn.data(), s.ChannelType.data(), &s.MarkCount,
                    s.Marks.data(), s.FreqDesc, s.FreqRotorN, &s.RpmStart, &s.RpmEnd, &s.RpmStartPct,
                    &s.RpmEndPct, s.OtmetchickAuto, &s.OtmetchickLevel, &s.OtmetchickDirect, s.SignalBegin,
                    s.SignalEnd, s.SelectBegin, s.SelectEnd, s.OtmetchickDrebezg, s.OtmetchickNoise);
}

// The constant component of the orbit's partner: all that the pass needs of its spectrum (the
// current channel's spectrum, made right after it, replaces everything else it would leave).
void partnerZeroCode(int32_t partner)
{
    MeasurementState &s = modValue;
    observe(Step::ChannelSpectr, partner);
    dll::AccountZeroCodes(s.SelectBegin, s.SelectEnd, s.SignalBegin, s.SignalEnd, kMatrixRows, s.SignalDataN,
                          s.SignalData.data(), uint32_t(1) << (partner - 1), s.ChannelZeroCode.data(),
                          s.ChannelType.data(), s.StatusFilterConst ? -1 : 0, s.MarkCount, s.Marks.data());
}

// Step 5: the window values of the shown rows and the tachometer marks.
void windowValuesAndMarks()
{
    MeasurementState &s = modValue;
    observe(Step::SignalMax);
    // Only rows of the record: those beyond SignalDataN hold an older record's samples.
    const int32_t first = std::max<int32_t>(s.SignalBegin, 1);
    const int32_t last = std::min(s.SignalEnd, s.SignalDataN);
    if (last >= first)
        dll::AccountSignalMax(s.SignalData.data(), first, last, s.SignalPeak.data(), s.ChannelOn.data(),
                              s.ChannelZeroCode.data(), s.SignalMean.data(), s.SignalLast.data());
    marks();
}

// Steps 2 to 5 with the current channel's spectrum made on a worker thread while this thread takes
// the constant components, the window values and the marks; this thread then waits for it and
// takes the probe values. The values are those of the steps one after another: the spectrum reads
// the marks as they were before step 5 (a copy) and writes its constant component into a copy of
// the table (this thread computes the same values for the window values, from the same range);
// nothing else is shared but the samples, which nobody writes meanwhile. The step observer sees
// the steps in their order.
void spectraBesideWindowValues(int32_t ch, int32_t partner, bool probeWanted)
{
    MeasurementState &s = modValue;
    if (partner)
        observe(Step::ChannelSpectr, partner);
    observe(Step::ChannelSpectr, ch);

    // Bound on this thread, so that a missing export is reported here and not from the worker.
    double none = 0;
    int32_t noneInt = 0;
    float noneKu = 0;
    const bool bound = dll::AccountSpectrFull(&none, &none, &none, &none, &none, 0, 0, 0, 0, 0, 0, s.SignalData.data(),
                                              ch, &noneInt, s.ChannelType.data(), 0, 0, &none, 0, &noneInt, &noneInt,
                                              &noneKu, 0, &noneInt, 0)
                       == 0;

    const std::vector<int32_t> marksBefore(s.Marks.data(), s.Marks.data() + s.Marks.size());
    const int32_t markCount = s.MarkCount;
    std::array<int32_t, 32> zeroCodes{};
    std::copy(s.ChannelZeroCode.data(), s.ChannelZeroCode.data() + 32, zeroCodes.begin());
    const bool amplitudes = amplitudesWanted();
    const int32_t selBegin = s.SelectBegin, selEnd = s.SelectEnd, begin = s.SignalBegin, end = s.SignalEnd;
    const int32_t n = s.SignalDataN, blockSize = s.BlockSizeFFT, rate = s.FreqDesc;
    const int32_t constFlag = s.StatusFilterConst ? -1 : 0;
    auto spectrumWork = [&] {
        dll::AccountSpectrFull(s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(),
                               s.SpectrAmp.data(), selBegin, selEnd, begin, end, kMatrixRows, n, s.SignalData.data(),
                               ch, zeroCodes.data(), s.ChannelType.data(), constFlag, blockSize, &s.StepDesc, rate,
                               &s.SpectrLines, &s.SpectrMax, s.Ku.data(), markCount, marksBefore.data(),
                               amplitudes ? -1 : 0);
    };
    std::thread worker;
    if (bound) {
        try {
            worker = std::thread(spectrumWork);
        } catch (const std::system_error &) {
            spectrumWork(); // no thread to be had: one after the other
        }
    }

    // The constant components the window values use: the partner's and the current channel's (which
    // the spectrum, when it can be made at all, gives the same value).
    const uint32_t mask = (bound ? uint32_t(1) << (ch - 1) : 0u) | (partner ? uint32_t(1) << (partner - 1) : 0u);
    dll::AccountZeroCodes(selBegin, selEnd, begin, end, kMatrixRows, n, s.SignalData.data(), mask,
                          s.ChannelZeroCode.data(), s.ChannelType.data(), constFlag, markCount, s.Marks.data());
    if (probeWanted)
        observe(Step::Probe, ch);
    windowValuesAndMarks();

    if (worker.joinable())
        worker.join();
    s.ChannelZeroCode(ch) = zeroCodes[static_cast<std::size_t>(ch - 1)];
    if (probeWanted)
        probeValues(ch);
}

// The orbit pairs the current channel with the next one; none after the last input.
int32_t orbitPartner()
{
    const int32_t ch = modValue.FirstChannelActive;
    return validChannel(ch) && ch < lastInput() ? ch + 1 : 0;
}

void pass()
{
    MeasurementState &s = modValue;
    const bool running = measurementRunning();
    const int32_t ch = s.FirstChannelActive;

    // 1. The notice belongs to the pass only while no measurement runs.
    if (!running && !s.NoticeShown) {
        observe(Step::NoticeShow);
        ShowNotice(QStringLiteral("Подождите, идет обработка данных ..."), QString(), QString());
    }

    // 2.-5. The spectra, the probe values, the window values and the marks. The orbit's second
    // channel comes first (only its constant component is needed), so that the shared spectral
    // arrays end with the current channel's spectrum for the spectrum view, the probe values and
    // the parameter bars.
    const bool spectrum = (s.SignalViewShown || s.SpectrViewShown || s.TraectoriaViewShown) && validChannel(ch);
    const int32_t partner = s.TraectoriaViewShown ? orbitPartner() : 0;
    const bool windowValues = s.SignalViewShown || s.TraectoriaViewShown;
    const bool probeWanted = parameterBarShown() && validChannel(ch);
    // Side by side only where the work outweighs starting a thread (a few hundred microseconds on
    // a busy machine): the results are the same either way.
    constexpr int32_t kRowsWorthAThread = 1 << 17;
    if (spectrum && windowValues && s.SignalDataN >= kRowsWorthAThread) {
        spectraBesideWindowValues(ch, partner, probeWanted);
    } else {
        if (partner)
            partnerZeroCode(partner);
        if (spectrum)
            AccountChannelSpectr(ch);
        if (probeWanted)
            probe(ch);
        if (windowValues)
            windowValuesAndMarks();
    }
    g_marksKnown = windowValues;
    // 6.-9. The spectral views and the oscillogram.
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

    // 10. Rotor shape: the views are reinitialised only from a successful computation.
    if (s.FormaRotorViewShown || s.FormaRotorDiagramShown || s.FormaRotorSpectrShown) {
        const int32_t r = dll::FormaRotorAccount(
            0, s.SignalData.data(), s.SignalDataN, s.ChannelOn.data(), s.ChannelType.data(), s.FreqDesc, &s.Polus,
            &s.FormaRotorCount, s.FormaRotorRpm.data(), s.FormaPolusRms.data(), s.FormaPolusPercent.data(),
            s.FormaRmsMean.data(), s.FormaDistortion.data(), s.FormaPercentMin.data(), s.FormaPercentMax.data(),
            s.FormaGarmonicAmpl.data(), s.FormaGarmonicPhase.data(), &s.FormaGarmonicMax);
        observe(Step::FormaRotorAccount, r);
        if (r == 0) {
            if (s.FormaRotorViewShown)
                window(Step::FormaRotorInitData);
            if (s.FormaRotorDiagramShown)
                window(Step::FormaRotorDiagramInitData);
            if (s.FormaRotorSpectrShown)
                window(Step::FormaRotorSpectrInitData);
        }
    }

    // 11.-16. The tool windows.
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

    // 17.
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
        "FilePropertyOutData",
        "PlayerBuildWaveFile",
        "SetupProbeReload",
        "SetupFilterReload",
        "ColorPropertyOutInfoColor",
        "ParametersOutData",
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

bool marksKnownInPass()
{
    return g_marksKnown;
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
    MeasurementState &s = modValue;
    if (!validChannel(ch))
        return;
    // The band values are taken from the transform: it is made whether or not a view shows it.
    channelSpectrum(ch, true);
    observe(Step::VolumeField, ch);
    dll::AccountVolumeField(ch, s.Ku.data(), s.ChannelType.data(), s.SignalBegin, s.SignalEnd, s.SelectBegin,
                            s.SelectEnd, s.SignalData.data(), s.VolumeFieldMax.data(), s.VolumeFieldMean.data(),
                            s.SignalDataN, s.SpectrRe.data(), s.SpectrIm.data(), s.SpectrSaveRe.data(),
                            s.SpectrSaveIm.data(), s.StepDesc, s.SpectrLines, s.FreqRotorN, s.BlockSizeFFT,
                            s.MarkCount, s.Marks.data());
    probe(ch);
}

void AccountChannelSpectr(int32_t ch)
{
    if (!validChannel(ch))
        return;
    channelSpectrum(ch, amplitudesWanted());
}

void AccountOrbitSpectra()
{
    const int32_t ch = modValue.FirstChannelActive;
    if (!validChannel(ch))
        return;
    if (const int32_t next = orbitPartner())
        partnerZeroCode(next);
    AccountChannelSpectr(ch);
}

void CutToRevolutions()
{
    MeasurementState &s = modValue;
    marks();
    observe(Step::CutSignal);
    dll::CutSignal(s.SignalData.data(), s.SignalDataN, s.ChannelOn.data(), s.MarkCount, s.Marks.data(),
                   &s.NumberRotorCut, &s.FreqDesc, s.FreqDescR, &s.StepDesc, &s.FreqOneGarmonic, s.FreqRotorN,
                   &s.RecordDuration);
    marks();
}

void AccountStepDesc(int32_t &n)
{
    MeasurementState &s = modValue;
    // No samples: no spacing to derive (and no division by them).
    if (n <= 0)
        return;
    if (s.BlockSizeFFT >= n) {
        s.StepDesc = static_cast<double>(s.FreqDesc) / n;
        s.SpectrLines = static_cast<int32_t>(std::nearbyint(n / 2.0));
    } else if (s.BlockSizeFFT != 0) {
        s.StepDesc = static_cast<double>(s.FreqDesc) / s.BlockSizeFFT;
        s.SpectrLines = static_cast<int32_t>(std::nearbyint(s.BlockSizeFFT / 2.0));
    }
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
