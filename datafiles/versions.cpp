#include "datafiles/versions.h"

#include "core/fftBlockSizes.h"

#include <cmath>
#include <limits>

namespace vnx {

int countChannelsOn(const int32_t *channelOn, int32_t differential)
{
    const int last = differential == 1 ? 16 : Channels;
    int count = 0;
    for (int c = 0; c < last; ++c)
        count += channelOn[c] == 1;
    return count;
}

int countChannelsOn(const HeaderRecord &record, int version)
{
    // Before version 11 the file has no differential flag: the default (32 inputs) stands.
    return countChannelsOn(record.ChannelOn.data(), version >= 11 ? record.ChannelDifferential : 0);
}

bool channelInUse(const HeaderRecord &record, int version, int channel)
{
    const int last = version >= 11 && record.ChannelDifferential == 1 ? 16 : Channels;
    return channel >= 1 && channel <= last && record.ChannelOn[static_cast<std::size_t>(channel - 1)] == 1;
}

bool isContinuous(const HeaderRecord &record, int version)
{
    return version >= 11 && record.SolidMode != 0;
}

void setHeaderDefaults(MeasurementState &s)
{
    s.FreqDescR = s.FreqDesc;
    // Derived from the values in the state before anything of the file is read. No poles: no speed.
    s.FreqRotorN = s.Polus != 0 ? static_cast<double>(s.FreqSety) * 120.0 / s.Polus : 0.0;
    s.FreqOneGarmonic = s.FreqRotorN / 60.0;

    s.BlockSizeFFT = s.BlockSizeFFTa = s.BlockSizeFFTr = MaxSamples;
    // The revolutions of a cut describe the samples they were cut from: the new file's samples are
    // uncut until a reader (or the user) cuts them.
    s.NumberRotorCut = 0;
    // A data file's channel table is its measurement's own and becomes the stored one: no user's
    // set-up stays held apart from the table of a record shown before (a WAVE file).
    s.UserSetupHeld.reset();
    // Nor do the tachometer marks and the speed of the record before describe the new samples: they
    // are found again in them (the open does so once the reader is done).
    s.MarkCount = 0;
    s.RpmStart = s.RpmEnd = 0;
    s.RpmStartPct = s.RpmEndPct = 0;
    s.RotorSpeedText.clear();

    for (int c = 1; c <= Channels; ++c) {
        s.Zero(c) = 0;
        s.KS(c) = 0;
        s.ChannelVolume(c) = 0;
        s.SensorName(c).clear();
        s.ChannelY(c) = 1000000;
        s.ChannelYm(c) = -1;
        s.ProbeFreq(6, c) = -1;
        s.ProbeFreq(7, c) = -1;
        s.Filter(4, c) = -1;
    }

    s.ChannelDifferential = 0;
    s.InputMode = s.SynchroAdType = s.SynchroAdMode = 0;
    s.SynchroAdChannel = 32;
    s.SynchroAdPorog = 1000;
    s.ViewStyle = 1;
    s.E140SerialNumber = QStringLiteral("?");
    s.SolidFileName = QStringLiteral("Varnetrix");
    s.SolidRecordLoaded = false;
    s.FreqADC = 32000;
    s.BlockCount = 0;
    s.BlockNumber = 1;
    s.BlockScale = 1;
    s.MarkerN = 0;

    const QString blankRemark(MarkerRemarkWidth, u' ');
    for (int i = 1; i <= Markers; ++i) {
        s.MarkerDate(i) = 0;
        s.MarkerRemark(i) = blankRemark;
        s.MarkerColor(i) = 0;
        s.MarkerOn(i) = 0;
        s.MarkerShift(i) = 0;
    }
}

Refusal checkHeader(const HeaderRecord &r, int version)
{
    auto outside = [](int64_t v, int64_t lo, int64_t hi) { return v < lo || v > hi; };

    // A channel in use must have a type and a range the program can work with; a channel that is
    // off is given safe values by the mapping, and a current channel outside 1..32 becomes the
    // first channel that is on.
    for (int c = 1; c <= Channels; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        if (!channelInUse(r, version, c))
            continue;
        if (outside(r.ChannelType[i], 0, 9))
            return {Problem::ChannelType, r.ChannelType[i], c};
        if (version >= 2 && outside(r.ChannelVolume[i], 0, 3))
            return {Problem::InputRange, r.ChannelVolume[i], c};
    }
    if (version >= 2) {
        for (int32_t v : {r.InputMode, r.SynchroAdType, r.SynchroAdMode, r.SynchroAdChannel, r.SynchroAdPorog})
            if (outside(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()))
                return {Problem::Synchro, v};
    }
    if (version >= 6 && outside(r.ViewStyle, 0, 7))
        return {Problem::ViewStyle, r.ViewStyle};
    if (version >= 12 && outside(r.MarkerN, 0, Markers))
        return {Problem::MarkerCount, r.MarkerN};
    if (countChannelsOn(r, version) == 0)
        return {Problem::NoChannelOn};
    // A continuous record takes its length from the file, not from this field.
    if (!isContinuous(r, version) && outside(r.SignalDataN, 1, MaxSamples))
        return {Problem::SampleCount, r.SignalDataN};
    return {};
}

void convertHeader(const HeaderRecord &r, int version, MeasurementState &s)
{
    const int v = version;
    s.FileVersionMajor = r.FileVersionMajor;
    s.FileVersionMinor = r.FileVersionMinor;
    s.FileVersionRevision = r.FileVersionRevision;

    s.Polus = r.Polus;
    s.FreqSety = r.FreqSety;
    s.NumberRotorRecord = r.NumberRotorRecord;
    s.StepDesc = r.StepDesc;
    s.RecordDuration = r.RecordDuration;
    s.FreqDesc = r.FreqDesc;
    if (v >= 3) {
        s.FreqDescR = r.FreqDescR;
        s.FreqRotorN = r.FreqRotorN;
        s.FreqOneGarmonic = r.FreqOneGarmonic;
    }
    s.Station = trimBlanks(r.Station);
    s.Agregat = r.Agregat;
    s.Mode = trimBlanks(r.Mode);
    s.FileDateTime = r.FileDateTime;
    s.Imposition = r.Imposition != 0;
    s.FirstChannelActive = r.FirstChannelActive;
    // Only the sizes the spectrum-analyser dialog offers are used: a size off its list becomes the
    // one the dialog shows for it, so the spectra, the dialog, the settings and the next saved file
    // agree.
    using fftBlockSizes::shown;
    if (v == 5) {
        // Version 5 kept one block size for every use.
        s.BlockSizeFFT = s.BlockSizeFFTa = s.BlockSizeFFTr = shown(r.BlockSizeFFT);
    } else if (v >= 6) {
        s.BlockSizeFFT = shown(r.BlockSizeFFT);
        s.BlockSizeFFTa = shown(r.BlockSizeFFTa);
        s.BlockSizeFFTr = shown(r.BlockSizeFFTr);
    }

    for (int c = 1; c <= Channels; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        s.ChannelOn(c) = r.ChannelOn[i];
        s.Active(c) = r.Active[i];
        s.ChannelType(c) = r.ChannelType[i];
        s.Place(c) = trimBlanks(r.Place[i]);
        s.Direct(c) = trimBlanks(r.Direct[i]);
        // A tachometer mark channel always reads 1.25.
        s.Ku(c) = r.ChannelType[i] == 3 ? 1.25f : r.Ku[i];
        if (v >= 10)
            s.Zero(c) = r.Zero[i];
        if (v >= 1)
            s.KS(c) = r.KS[i];
        s.ChannelColor(c) = r.ChannelColor[i];
        if (v >= 2)
            s.ChannelVolume(c) = r.ChannelVolume[i];
        // Codes the program indexes by (type names, colours, ranges): a channel not in use with a
        // code outside them gets the default (the checks refused such a channel in use).
        if (s.ChannelType(c) < 0 || s.ChannelType(c) > 9)
            s.ChannelType(c) = 0;
        if (s.ChannelVolume(c) < 0 || s.ChannelVolume(c) > 3)
            s.ChannelVolume(c) = 0;
        if (v >= 4)
            s.SensorName(c) = trimBlanks(r.SensorName[i]);
        if (v >= 5) {
            s.ChannelY(c) = r.ChannelY[i];
            s.ChannelYm(c) = r.ChannelYm[i];
        }
        if (!s.SaveProbe)
            for (int k = 1; k <= probeSlots(v); ++k)
                s.ProbeFreq(k, c) = r.probe(k, c);
        if (!s.SaveFilter)
            for (int k = 1; k <= filterSlots(v); ++k)
                s.Filter(k, c) = r.filter(k, c);
    }
    if (v >= 11)
        s.ChannelDifferential = r.ChannelDifferential;
    // A current channel the program cannot show (a foreign file's import can save 0): the first
    // channel that is on.
    if (s.FirstChannelActive < 1 || s.FirstChannelActive > Channels) {
        for (int c = 1; c <= Channels; ++c)
            if (channelInUse(r, v, c)) {
                s.FirstChannelActive = c;
                break;
            }
    }

    s.SignalDataN = r.SignalDataN;
    if (v >= 2) {
        // Checked to fit 16 bits before the mapping.
        s.InputMode = static_cast<int16_t>(r.InputMode);
        s.SynchroAdType = static_cast<int16_t>(r.SynchroAdType);
        s.SynchroAdMode = static_cast<int16_t>(r.SynchroAdMode);
        s.SynchroAdChannel = static_cast<int16_t>(r.SynchroAdChannel);
        s.SynchroAdPorog = static_cast<int16_t>(r.SynchroAdPorog);
    }
    if (v >= 6)
        s.ViewStyle = r.ViewStyle;
    if (v >= 7)
        s.E140SerialNumber = trimBlanks(r.E140SerialNumber);
    if (v >= 11) {
        s.SolidRecordLoaded = r.SolidMode != 0;
        s.SolidFileName = r.SolidFileName;  // all 25 characters, trailing blanks included
        s.FreqADC = r.FreqADC;
    }

    const auto remarks = splitRemark(r.Remark);
    for (int j = 0; j <= RemarkFields; ++j)
        s.Remark(j) = remarks[static_cast<std::size_t>(j)];

    if (v >= 12) {
        s.MarkerN = r.MarkerN;
        for (int i = 1; i <= r.MarkerN && i <= Markers; ++i) {
            const auto m = static_cast<std::size_t>(i - 1);
            s.MarkerDate(i) = r.MarkerDate[m];
            s.MarkerRemark(i) = r.MarkerRemark[m];
            s.MarkerColor(i) = r.MarkerColor[m];
            s.MarkerOn(i) = r.MarkerOn[m];
            s.MarkerShift(i) = r.MarkerShift[m];
        }
    }

    if (isContinuous(r, v)) {
        s.ChannelOnCount = countChannelsOn(s.ChannelOn.data(), s.ChannelDifferential);
        if (s.ChannelOnCount > 0) {
            const auto rate = static_cast<int32_t>(std::nearbyint(static_cast<double>(s.FreqADC) / s.ChannelOnCount));
            s.FreqDesc = s.FreqDescR = rate;
        }
    }
}

} // namespace vnx
