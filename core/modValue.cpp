/*
 * Holds the one global measurement state and the functions that clear it, exchange the user's
 * set-up with it and derive values from its fields. The clearing functions work on modValue
 * directly; the others take the state as an argument. Conversions of converter codes build on
 * inputRangeGain, which gives the size of a code, the library's factors and the calibration level,
 * and shaftOffset combines these. Functions that take a channel number test it for 1..32 before
 * indexing, so 0 can stand for no channel.
 */
#include "core/modValue.h"

#include "core/oledate.h"

#include <algorithm>
#include <cmath>

MeasurementState modValue;

void resetMeasurementState()
{
    // The lookup tables go too, so InitLookupTables has to run again before they are used.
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
    // The first index runs fastest, so the rows in use form one block from the start: 1000 rows
    // are 32000 codes. Rows beyond them keep their contents.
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
    // Results tagged with the old serial, such as held band values, no longer match this record.
    ++s.RecordSerial;
    s.PathFileData.clear();
    s.DataFileInMemory.clear();
    s.SolidRecordLoaded = false;
    s.PageRowsHeld = kEveryRowHeld;
    s.PageFirstFrame = 0;
    // If these two stayed set, liveWindowRows could still hand back the window of the earlier
    // measurement.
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
    // No cut describes the empty record's rows.
    s.NumberRotorCut = 0;
    // Nothing is held that could be lost.
    s.DataSaved = true;
    s.RecordEmpty = true;
}

double secondsBeforeFirstRow(const MeasurementState &s)
{
    if (!s.SolidRecordLoaded || s.FreqADC <= 0 || s.ChannelOnCount <= 0 || s.PageFirstFrame <= 0)
        return 0.0;
    // Divided as doubles because the frame rate need not be whole: 100000 Hz over 3 channels is
    // 33333.33 frames a second, so 1000000 frames last 30 s.
    return static_cast<double>(s.PageFirstFrame) / (static_cast<double>(s.FreqADC) / s.ChannelOnCount);
}

bool unsavedDataAtRisk(const MeasurementState &s)
{
    return !s.DataSaved && s.ReminderFileSave && !s.SolidRecordLoaded && !s.RecordEmpty;
}

namespace {
// Every field of the set-up, in the same order for both sides: f(field of UserSetup, field of the state).
template <typename Setup, typename State, typename F>
void eachSetupField(Setup &u, State &s, F &&f)
{
    // Copying and exchanging both run through this list. A field added to UserSetup but not here
    // would be left behind without any error.
    f(u.ChannelOn, s.ChannelOn);
    f(u.Active, s.Active);
    f(u.ChannelType, s.ChannelType);
    f(u.Zero, s.Zero);
    f(u.ChannelVolume, s.ChannelVolume);
    f(u.ChannelColor, s.ChannelColor);
    f(u.ChannelY, s.ChannelY);
    f(u.ChannelYm, s.ChannelYm);
    f(u.Place, s.Place);
    f(u.Direct, s.Direct);
    f(u.SensorName, s.SensorName);
    f(u.Ku, s.Ku);
    f(u.KS, s.KS);
    f(u.ChannelDifferential, s.ChannelDifferential);
    f(u.ChannelOnCount, s.ChannelOnCount);
    f(u.FirstChannelActive, s.FirstChannelActive);
    f(u.Imposition, s.Imposition);
    f(u.SignalDataN, s.SignalDataN);
    f(u.FreqDesc, s.FreqDesc);
    f(u.BlockSizeFFTa, s.BlockSizeFFTa);
    f(u.ViewStyle, s.ViewStyle);
    f(u.StepDesc, s.StepDesc);
    f(u.FreqRotorN, s.FreqRotorN);
    f(u.FreqOneGarmonic, s.FreqOneGarmonic);
}
} // namespace

UserSetup userSetupOf(const MeasurementState &s)
{
    UserSetup u;
    eachSetupField(u, s, [](auto &mine, const auto &theirs) { mine = theirs; });
    return u;
}

void exchangeUserSetup(UserSetup &held, MeasurementState &s)
{
    eachSetupField(held, s, [](auto &mine, auto &theirs) {
        using std::swap;
        swap(mine, theirs);
    });
}

void restoreUserSetup(MeasurementState &s)
{
    if (!s.UserSetupHeld)
        return;
    // Must come before the reset, which destroys the held object. By then that object contains the
    // set-up that was in force, and this is what gets dropped.
    exchangeUserSetup(*s.UserSetupHeld, s);
    s.UserSetupHeld.reset();
}

int32_t setupChannelsOn(const MeasurementState &s)
{
    return s.UserSetupHeld ? s.UserSetupHeld->ChannelOnCount : s.ChannelOnCount;
}

int32_t revolutionsInRange(const MeasurementState &s)
{
    // Five marks bound four revolutions; with no mark or one there is no interval to count.
    return s.MarkCount - 1 >= 1 ? s.MarkCount - 1 : s.NumberRotorRecord;
}

int32_t recordRevolutions(const MeasurementState &s)
{
    return s.NumberRotorCut >= 1 ? s.NumberRotorCut : revolutionsInRange(s);
}

int32_t inputRangeGain(int32_t range)
{
    // Two bits of shift per code give 4^range: code 3 is 1 << 6 = 64. The test also keeps the
    // shift count from being negative or too large.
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
    // Ku 10 at range code 2 becomes 160, and 1.25 / 160 equals the true 0.078125 mV per code
    // divided by 10.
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

bool bandComputed(int32_t result, int32_t type, int k)
{
    constexpr int32_t kBandsWithoutMemory = 3;
    if (result == 0)
        return true;
    if (result != kBandsWithoutMemory)
        return false;
    // Type 0 is the runout channel, whose swing sits in slot 1; the other types have it in slot 0.
    const int swing = type == 0 ? 1 : 0;
    return k == swing;
}

bool volumeFieldComputed(const MeasurementState &s, int32_t ch, int k)
{
    if (ch < 1 || ch > 32)
        return s.VolumeFieldResult == 0;
    return bandComputed(s.VolumeFieldResult, s.ChannelType(ch), k);
}

QString volumeFieldText(const MeasurementState &s, int32_t ch, int k, bool max)
{
    // Testing k first keeps the reads below inside 0..3, since bandComputed accepts any k when the
    // result is 0.
    if (k < 0 || k > 3 || !volumeFieldComputed(s, ch, k))
        return QStringLiteral("?");
    return QString::number(max ? s.VolumeFieldMax(k) : s.VolumeFieldMean(k));
}

std::optional<double> shaftOffset(const MeasurementState &s, int32_t ch)
{
    if (ch < 1 || ch > 32)
        return std::nullopt;
    const double ku = s.Ku(ch);
    // An infinite Ku has to be refused here: dividing by it would give a finite 0 and pass the
    // later check.
    if (ku == 0 || !std::isfinite(ku))
        return std::nullopt;
    const double code =
        s.AccountOffset ? double(s.ChannelZeroCode(ch)) - calibrationCode(s, ch) : double(s.ChannelZeroCode(ch));
    // Zero code 500, KS 100, range code 0, Ku 8 and AccountOffset on give 400 x 1.25 / 8 = 62.5,
    // so 62. Negative values also go down, -62.5 to -63.
    const double offset = std::floor(code * milliVoltsPerCode(s, ch) / ku);
    if (!std::isfinite(offset))
        return std::nullopt;
    return offset;
}
