// The set-up of the next measurement (AcquisitionSetup in core/modValue.h): what the recording
// setup shows, what a measurement's start puts in force and what the settings store keeps are one
// set, held in MeasurementState::Applied and changed only here.
//
// Where a set-up comes from:
// - the recording setup's Apply (its own checks made);
// - the settings load (at start and when a named configuration is opened): the stored values read
//   as the recording setup reads them, a cycle its checks refuse replaced by the largest count that
//   fits, and written back when that changed anything;
// - an opened data file of the program: the set-up it was recorded with (its machine, and the
//   cycle's rows of a cyclic record or the converter rate of a continuous one) is taken whole when
//   the recording setup's checks accept it on both tabs with the file's channels, and not at all
//   otherwise. The mode, the refresh period and the record's name stay the user's: a record shown
//   never changes how the next one is made.
#pragma once

#include "core/modValue.h"

#include <QObject>

#include <cstdint>

namespace acquisition {

// The rows per channel a measurement with the set-up takes: the cycle's rows, or the 1048576 rows a
// continuous record's ring shows.
int32_t rowsOf(const AcquisitionSetup &a);
// Its per-channel rate over `channelsOn` channels: the cycle's rate, or the converter rate shared by
// the channels (rounded half to even); 0 without a channel.
int32_t rateOf(const AcquisitionSetup &a, int32_t channelsOn);

// The set-up with its derived values worked out from its fields, as the recording setup works them
// out: the speed, the first harmonic's frequency and the cycle's rate (fields below 1 leave them 0).
AcquisitionSetup workedOut(AcquisitionSetup a);

// Whether the recording setup accepts the set-up over `channelsOn` channels on both tabs: poles,
// mains and revolutions whole numbers from 1, the cycle's rows a count its list offers, the
// converter rate of the cycle within 122..100000 Hz, the continuous record's rate one its slider
// offers, a refresh period its list offers, a record name it takes, and a channel to measure.
bool accepted(const AcquisitionSetup &a, int32_t channelsOn);

// The set-up the values in force describe, read as the recording setup reads them: a field below 1
// takes its default (72 poles, 50 Hz, 17 revolutions); the cycle's rows are those of a cyclic
// record in force when its checks accept them, else the largest count that fits the converter's
// range over the set-up's channels; a refresh period or converter rate its lists lack, the item it
// shows for them; a name it refuses, "Varnetrix". Derived values worked out.
AcquisitionSetup fromState(const MeasurementState &s);

// The set-up of the next measurement: the one applied, or before the settings were loaded the one
// the values in force describe.
AcquisitionSetup applied(const MeasurementState &s);
// Makes `a` the set-up of the next measurement; windows that show it hear of it (Notifier).
void setApplied(MeasurementState &s, const AcquisitionSetup &a);

// Puts the set-up in force in the state's own fields: the machine and its derived values, the mode,
// the refresh period, the converter rate, the record's name, the per-channel rate over the channels
// on (FreqDescR) and the refresh block. The rows and every value of the record in memory stay.
void putInForce(MeasurementState &s, const AcquisitionSetup &a);

// The empty record (the recording setup applied, the settings loaded) described by the set-up `a`
// put in force: its rows, its rate, its duration, the window over all of it and the spectral
// spacing.
void describeEmptyRecord(MeasurementState &s, const AcquisitionSetup &a);

// After the settings load: the stored set-up read (fromState) becomes the applied one and is put
// in force over the empty record; the keys whose text it changes are written back.
void takeStored(MeasurementState &s);

// After a data file was read into the state: whether it is one of the program's own records, and
// of which kind.
enum class FileKind { OwnCyclic, OwnContinuous, Other };
// Takes the set-up the file was recorded with when it is accepted whole (see above); true when it
// was taken. The record's own values in the state stay as the reader left them.
bool takeFromFile(MeasurementState &s, FileKind kind);

// The state's fields that putting a set-up in force overwrites (and the rows and rates of the record
// in memory beside them), kept so that they can be put back: a start that does not go ahead, the
// settings written from the applied set-up while another record is shown.
class FieldsInForce {
public:
    explicit FieldsInForce(const MeasurementState &s);
    void restore(MeasurementState &s) const;

private:
    int32_t polus_, freqSety_, numberRotorRecord_, freqDescR_, freqDesc_, refreshBlock_, freqADC_;
    int32_t signalDataN_, liveWindowN_, shortRecordN_, spectrLines_;
    double freqRotorN_, freqOneGarmonic_, stepDesc_;
    float timeRefresh_;
    bool solidMode_;
    QString solidFileName_;
};

// While one lives, the state's set-up fields hold the applied set-up (with the rows, rate and line
// spacing of the empty record it describes), so that the settings written meanwhile are the
// applied set-up's; the values of the record in memory come back when it goes. Before the settings
// were loaded it changes nothing.
class AppliedForStoring {
public:
    explicit AppliedForStoring(MeasurementState &s);
    ~AppliedForStoring();
    AppliedForStoring(const AppliedForStoring &) = delete;
    AppliedForStoring &operator=(const AppliedForStoring &) = delete;

private:
    MeasurementState &s_;
    FieldsInForce kept_;
};

// Tells the windows that show the applied set-up that it has changed.
class Notifier : public QObject {
    Q_OBJECT
public:
    static Notifier &instance();
signals:
    void appliedChanged();

private:
    Notifier() = default;
};

} // namespace acquisition
