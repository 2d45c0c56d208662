#include "core/modValue.h"

#include "core/oledate.h"

#include <algorithm>
#include <cmath>

MeasurementState modValue;

void resetMeasurementState()
{
    modValue = MeasurementState();
}

void ClearMeasurementData()
{
    MeasurementState &s = modValue;
    s.Polus = 0;
    s.NumberRotorRecord = 0;
    s.StepDesc = 0;
    s.RecordDuration = 0;
    s.Station.clear();
    s.Mode.clear();
    s.Agregat = 0;
    s.FileDateTime = oledate::now();
    s.Imposition = false;
    s.FirstChannelActive = 0;
    for (long j = 0; j <= 27; ++j)
        s.Remark(j) = QStringLiteral("0");
    // Every channel's samples 1..SignalDataN are whole rows of the matrix; never past its end,
    // whatever SignalDataN holds.
    const std::size_t rows = static_cast<std::size_t>(std::clamp<long>(s.SignalDataN, 0, decltype(s.SignalData)::hi2));
    std::fill(s.SignalData.data(), s.SignalData.data() + rows * decltype(s.SignalData)::rows, int16_t(0));
    for (long c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 0;
        s.Active(c) = 0;
        s.ChannelType(c) = 0;
        s.Place(c).clear();
        s.Direct(c).clear();
        s.Ku(c) = 0;
        s.ChannelColor(c) = 0;
        for (long k = 1; k <= 7; ++k)
            s.ProbeFreq(k, c) = -1;
        for (long k = 1; k <= 4; ++k)
            s.Filter(k, c) = -1;
    }
}

void ClearRecordInMemory()
{
    MeasurementState &s = modValue;
    std::fill_n(s.SignalData.data(), s.SignalData.size(), int16_t(0));
    ++s.RecordSerial;
    s.PathFileData.clear();
    s.DataFileInMemory.clear();
    s.SolidRecordLoaded = false;
    s.PageRowsHeld = kEveryRowHeld;
    s.PageFirstFrame = 0;
    s.ShortRecordN = 0;
    s.LiveWindowN = 0;
    s.SelectBegin = 0;
    s.SelectEnd = 0;
    s.MarkCount = 0;
    s.RpmStart = 0;
    s.RpmEnd = 0;
    s.RpmStartPct = 0;
    s.RpmEndPct = 0;
    s.RotorSpeedText.clear();
    s.E140SerialNumber.clear();
    s.FileDateTime = oledate::now();
    // Nothing is held that could be lost.
    s.DataSaved = true;
}

double secondsBeforeFirstRow(const MeasurementState &s)
{
    if (!s.SolidRecordLoaded || s.FreqADC <= 0 || s.ChannelOnCount <= 0 || s.PageFirstFrame <= 0)
        return 0.0;
    return static_cast<double>(s.PageFirstFrame) / (static_cast<double>(s.FreqADC) / s.ChannelOnCount);
}

bool unsavedDataAtRisk(const MeasurementState &s)
{
    return !s.DataSaved && s.ReminderFileSave && !s.SolidRecordLoaded;
}

int32_t inputRangeGain(int32_t range)
{
    return range >= 0 && range <= 3 ? int32_t(1) << (2 * range) : 1;
}

double milliVoltsPerCode(int32_t range)
{
    return kMilliVoltsPerCodeWidest / inputRangeGain(range);
}

double milliVoltsPerCode(const MeasurementState &s, int32_t ch)
{
    return ch >= 1 && ch <= 32 ? milliVoltsPerCode(s.ChannelVolume(ch)) : kMilliVoltsPerCodeWidest;
}

std::array<float, 32> kernelKu(const MeasurementState &s)
{
    std::array<float, 32> ku{};
    // A power of two: the product is exact.
    for (int32_t ch = 1; ch <= 32; ++ch)
        ku[static_cast<std::size_t>(ch - 1)] = s.Ku(ch) * static_cast<float>(inputRangeGain(s.ChannelVolume(ch)));
    return ku;
}

double calibrationCode(const MeasurementState &s, int32_t ch)
{
    if (ch < 1 || ch > 32)
        return 0;
    return static_cast<double>(s.KS(ch)) * inputRangeGain(s.ChannelVolume(ch));
}

std::array<float, 32> kernelKS(const MeasurementState &s)
{
    std::array<float, 32> ks{};
    // KS x a power of two: exact in either width.
    for (int32_t ch = 1; ch <= 32; ++ch)
        ks[static_cast<std::size_t>(ch - 1)] = static_cast<float>(calibrationCode(s, ch));
    return ks;
}

bool volumeFieldComputed(const MeasurementState &s, int32_t ch, int k)
{
    constexpr int32_t kBandsWithoutMemory = 3;
    if (s.VolumeFieldResult == 0)
        return true;
    if (s.VolumeFieldResult != kBandsWithoutMemory || ch < 1 || ch > 32)
        return false;
    const int swing = s.ChannelType(ch) == 0 ? 1 : 0;
    return k == swing;
}

QString volumeFieldText(const MeasurementState &s, int32_t ch, int k, bool max)
{
    if (k < 0 || k > 3 || !volumeFieldComputed(s, ch, k))
        return QStringLiteral("?");
    return QString::number(max ? s.VolumeFieldMax(k) : s.VolumeFieldMean(k));
}

std::optional<double> shaftOffset(const MeasurementState &s, int32_t ch)
{
    if (ch < 1 || ch > 32)
        return std::nullopt;
    const double ku = s.Ku(ch);
    if (ku == 0 || !std::isfinite(ku))
        return std::nullopt;
    const double code =
        s.AccountOffset ? double(s.ChannelZeroCode(ch)) - calibrationCode(s, ch) : double(s.ChannelZeroCode(ch));
    const double offset = std::floor(code * milliVoltsPerCode(s, ch) / ku);
    if (!std::isfinite(offset))
        return std::nullopt;
    return offset;
}
