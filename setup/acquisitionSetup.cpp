#include "setup/acquisitionSetup.h"

#include "core/modConfig.h"
#include "core/settingLimits.h"
#include "setup/frmSetupRec.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"

#include <algorithm>
#include <cmath>

namespace acquisition {

namespace {

constexpr int32_t kPolusDefault = 72;
constexpr int32_t kMainsDefault = 50;
constexpr int32_t kRevolutionsDefault = 17;
constexpr int32_t kRowsDefault = 32768;

bool listed(const std::vector<int32_t> &items, int32_t value)
{
    return std::find(items.begin(), items.end(), value) != items.end();
}

// The item of the refresh list a period is (a stored single-precision value may lie a hair off it).
bool refreshListed(float period)
{
    for (float item : setupRec::refreshValues())
        if (std::fabs(item - period) <= item * 1e-6f)
            return true;
    return false;
}

bool machineWhole(const AcquisitionSetup &a)
{
    return a.Polus >= 1 && a.FreqSety >= 1 && a.NumberRotorRecord >= 1;
}

// The cycle's part of the recording setup's checks: its rows a listed count, its converter rate over
// the channels within 122..100000 Hz.
bool cycleAccepted(const AcquisitionSetup &a, int32_t channelsOn)
{
    if (!machineWhole(a) || !listed(setupRec::samplesItems(), a.CycleRows))
        return false;
    const setupRec::Derived d = setupRec::derive(a.Polus, a.FreqSety, a.NumberRotorRecord, a.CycleRows, channelsOn);
    return setupRec::rateVerdict(d.total) == setupRec::Rate::Accepted;
}

// Whether a record's rate per channel is the one a cycle gives: the module makes the nearest rate
// it can, within a few per cent; counts the list offers lie a factor of two apart at least.
bool rateAgrees(int32_t cycleRate, int32_t recordRate)
{
    return cycleRate >= 1 && recordRate >= 1 && std::abs(recordRate - cycleRate) <= cycleRate / 20;
}

} // namespace

int32_t rowsOf(const AcquisitionSetup &a)
{
    return a.SolidMode ? settinglimits::kRowsMax : a.CycleRows;
}

int32_t rateOf(const AcquisitionSetup &a, int32_t channelsOn)
{
    if (!a.SolidMode)
        return a.CycleRate;
    if (channelsOn <= 0)
        return 0;
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(a.FreqADC) / channelsOn));
}

AcquisitionSetup workedOut(AcquisitionSetup a)
{
    if (!machineWhole(a)) {
        a.FreqRotorN = a.FreqOneGarmonic = 0;
        a.CycleRate = 0;
        return a;
    }
    const setupRec::Derived d = setupRec::derive(a.Polus, a.FreqSety, a.NumberRotorRecord, std::max(a.CycleRows, 1), 1);
    a.FreqRotorN = d.freqRotorN;
    a.FreqOneGarmonic = d.freqRotorN / 60.0;
    a.CycleRate = a.CycleRows >= 1 ? d.freqDescR : 0;
    return a;
}

bool accepted(const AcquisitionSetup &a, int32_t channelsOn)
{
    return channelsOn >= 1 && cycleAccepted(a, channelsOn)
           && a.FreqADC == setupRec::sliderFreq(setupRec::sliderPosition(a.FreqADC)) && refreshListed(a.TimeRefresh)
           && setupRec::nameVerdict(a.SolidFileName) == setupRec::Name::Ok;
}

AcquisitionSetup fromState(const MeasurementState &s)
{
    AcquisitionSetup a;
    a.Polus = s.Polus >= 1 ? s.Polus : kPolusDefault;
    a.FreqSety = s.FreqSety >= 1 ? s.FreqSety : kMainsDefault;
    a.NumberRotorRecord = s.NumberRotorRecord >= 1 ? s.NumberRotorRecord : kRevolutionsDefault;
    const std::vector<float> periods = setupRec::refreshValues();
    a.TimeRefresh = periods[static_cast<std::size_t>(
        setupRec::itemNotAbove(std::vector<double>(periods.begin(), periods.end()), s.TimeRefresh))];
    a.SolidMode = s.SolidMode;
    a.FreqADC = setupRec::sliderFreq(setupRec::sliderPosition(s.FreqADC));
    const QString name = setupRec::trimBlanks(s.SolidFileName);
    a.SolidFileName = setupRec::nameVerdict(name) == setupRec::Name::Ok ? name : QStringLiteral("Varnetrix");

    // The rows in force are a cycle's only while the mode is the cyclic one and the record in memory
    // was made that way (not a page of a continuous record, nor a WAVE file's).
    const int32_t channels = setupChannelsOn(s);
    if (!s.SolidMode && !s.SolidRecordLoaded && !s.UserSetupHeld) {
        a.CycleRows = liveWindowRows(s);
        if (cycleAccepted(a, channels))
            return workedOut(a);
    }
    a.CycleRows = kRowsDefault;
    if (channels >= 1) {
        const int item = setupRec::cyclicSamplesItem(0, a.Polus, a.FreqSety, a.NumberRotorRecord, channels);
        a.CycleRows = setupRec::samplesItems()[static_cast<std::size_t>(item)];
    }
    return workedOut(a);
}

AcquisitionSetup applied(const MeasurementState &s)
{
    return s.Applied ? *s.Applied : fromState(s);
}

void setApplied(MeasurementState &s, const AcquisitionSetup &a)
{
    s.Applied = a;
    emit Notifier::instance().appliedChanged();
}

void putInForce(MeasurementState &s, const AcquisitionSetup &a)
{
    s.Polus = a.Polus;
    s.FreqSety = a.FreqSety;
    s.NumberRotorRecord = a.NumberRotorRecord;
    s.FreqRotorN = a.FreqRotorN;
    s.FreqOneGarmonic = a.FreqOneGarmonic;
    s.SolidMode = a.SolidMode;
    s.TimeRefresh = a.TimeRefresh;
    s.FreqADC = a.FreqADC;
    s.SolidFileName = a.SolidFileName;
    // Without a channel a continuous record has no rate per channel; the one in force stays (nothing
    // can be recorded anyway).
    if (const int32_t rate = rateOf(a, s.ChannelOnCount); rate >= 1)
        s.FreqDescR = rate;
    modMeasurement::AccountRefreshBlock();
}

void describeEmptyRecord(MeasurementState &s, const AcquisitionSetup &a)
{
    const int32_t rows = rowsOf(a);
    s.SignalDataN = rows;
    s.ShortRecordN = s.LiveWindowN = 0;
    s.FreqDesc = s.FreqDescR;
    s.RecordDuration = s.FreqDescR > 0 ? static_cast<double>(rows) / s.FreqDescR : 0.0;
    s.SignalBegin = 1;
    s.SignalEnd = rows;
    int32_t n = rows;
    modRecount::AccountStepDesc(n);
}

void takeStored(MeasurementState &s)
{
    const AcquisitionSetup read = fromState(s);
    // What the store held, field by field, as the load read it.
    AcquisitionSetup held = read;
    held.Polus = s.Polus;
    held.FreqSety = s.FreqSety;
    held.NumberRotorRecord = s.NumberRotorRecord;
    held.TimeRefresh = s.TimeRefresh;
    held.FreqADC = s.FreqADC;
    held.SolidFileName = s.SolidFileName;
    const int32_t rate = rateOf(read, s.ChannelOnCount);
    const bool valuesHeld = liveWindowRows(s) == rowsOf(read) && (rate < 1 || (s.FreqDescR == rate && s.FreqDesc == rate));
    setApplied(s, read);
    putInForce(s, read);
    describeEmptyRecord(s, read);
    if (!valuesHeld || !(held == read))
        SaveConfig();
}

bool takeFromFile(MeasurementState &s, FileKind kind)
{
    if (!s.Applied || kind == FileKind::Other)
        return false;
    AcquisitionSetup c = *s.Applied;
    c.Polus = s.Polus;
    c.FreqSety = s.FreqSety;
    c.NumberRotorRecord = s.NumberRotorRecord;
    if (kind == FileKind::OwnCyclic)
        c.CycleRows = s.SignalDataN;
    else
        c.FreqADC = s.FreqADC;
    c = workedOut(c);
    if (!accepted(c, s.ChannelOnCount))
        return false;
    // A cyclic record's rows are its cycle only where they and its machine give the rate it was
    // recorded at: a measurement stopped before its window filled holds fewer rows at the rate of the
    // whole cycle, and those rows are no cycle anybody set (a listed count or not).
    if (kind == FileKind::OwnCyclic && !rateAgrees(c.CycleRate, s.FreqDescR))
        return false;
    if (!(c == *s.Applied))
        setApplied(s, c);
    return true;
}

FieldsInForce::FieldsInForce(const MeasurementState &s)
    : polus_(s.Polus), freqSety_(s.FreqSety), numberRotorRecord_(s.NumberRotorRecord), freqDescR_(s.FreqDescR),
      freqDesc_(s.FreqDesc), refreshBlock_(s.RefreshBlock), freqADC_(s.FreqADC), signalDataN_(s.SignalDataN),
      liveWindowN_(s.LiveWindowN), shortRecordN_(s.ShortRecordN), spectrLines_(s.SpectrLines),
      freqRotorN_(s.FreqRotorN), freqOneGarmonic_(s.FreqOneGarmonic), stepDesc_(s.StepDesc),
      timeRefresh_(s.TimeRefresh), solidMode_(s.SolidMode), solidFileName_(s.SolidFileName)
{
}

void FieldsInForce::restore(MeasurementState &s) const
{
    s.Polus = polus_;
    s.FreqSety = freqSety_;
    s.NumberRotorRecord = numberRotorRecord_;
    s.FreqDescR = freqDescR_;
    s.FreqDesc = freqDesc_;
    s.RefreshBlock = refreshBlock_;
    s.FreqADC = freqADC_;
    s.SignalDataN = signalDataN_;
    s.LiveWindowN = liveWindowN_;
    s.ShortRecordN = shortRecordN_;
    s.SpectrLines = spectrLines_;
    s.FreqRotorN = freqRotorN_;
    s.FreqOneGarmonic = freqOneGarmonic_;
    s.StepDesc = stepDesc_;
    s.TimeRefresh = timeRefresh_;
    s.SolidMode = solidMode_;
    s.SolidFileName = solidFileName_;
}

AppliedForStoring::AppliedForStoring(MeasurementState &s) : s_(s), kept_(s)
{
    if (!s.Applied)
        return;
    const AcquisitionSetup &a = *s.Applied;
    putInForce(s, a);
    const int32_t rows = rowsOf(a);
    s.SignalDataN = rows;
    s.ShortRecordN = s.LiveWindowN = 0;
    s.FreqDesc = s.FreqDescR;
    s.StepDesc = rows > 0 ? static_cast<double>(s.FreqDescR) / rows : 0.0;
}

AppliedForStoring::~AppliedForStoring()
{
    kept_.restore(s_);
}

Notifier &Notifier::instance()
{
    // Never destroyed: windows may still disconnect from it while the program ends.
    static auto *notifier = new Notifier;
    return *notifier;
}

} // namespace acquisition
