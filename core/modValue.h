// The process-wide measurement state: the channel table, the measurement settings, the sample
// matrix, the kernels' results, the lookup tables, the window-open flags and the values that
// windows hand over to each other. Every window and module reads and writes `modValue` directly.
//
// Arrays keep their index bounds (channels 1..32, samples from 1, spectra from 0, ...) through
// Arr/Arr2; two-dimensional arrays have the first index fastest in memory, so the arrays that go
// to the library pass data() as they are. At process start every member is 0, empty or False,
// except the few constants set below; the start-up, the lookup tables and the settings load give
// the rest their start values.
#pragma once

#include "core/arrays.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// Two-dimensional array whose first dimension (Lo1..Hi1) is fixed and whose second (from Lo2) is
// sized at run time; first index fastest, like Arr2.
template <typename T, long Lo1, long Hi1, long Lo2 = 1>
class ResizableArr2 {
public:
    static_assert(Hi1 >= Lo1);
    static constexpr long lo1 = Lo1, hi1 = Hi1, lo2 = Lo2;
    static constexpr std::size_t rows = static_cast<std::size_t>(Hi1 - Lo1 + 1);

    // Second dimension becomes Lo2..hi; a hi below Lo2 empties the array. Contents are zeroed.
    void resize(long hi)
    {
        cols_ = hi >= Lo2 ? static_cast<std::size_t>(hi - Lo2 + 1) : 0;
        v_.assign(rows * cols_, T());
    }
    long hi2() const { return Lo2 + static_cast<long>(cols_) - 1; }
    std::size_t cols() const { return cols_; }
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }

    T &operator()(long i, long j) { return v_[offset(i, j)]; }
    const T &operator()(long i, long j) const { return v_[offset(i, j)]; }
    std::size_t offset(long i, long j) const
    {
        arrays_detail::check(i, Lo1, Hi1);
        arrays_detail::check(j, Lo2, hi2());
        return static_cast<std::size_t>(i - Lo1) + static_cast<std::size_t>(j - Lo2) * rows;
    }
    T *data() { return v_.data(); }
    const T *data() const { return v_.data(); }

private:
    std::size_t cols_ = 0;
    std::vector<T> v_;
};

// PageRowsHeld when no row of the page is known to hold no sample.
inline constexpr int32_t kEveryRowHeld = std::numeric_limits<int32_t>::max();

// The user's channel table and the measurement values that belong with it, held apart while the
// record shown is described by a table the program made up for it: a WAVE file carries no channel
// table, so its channels are shown as voltages with factor 1 and every other channel off. While
// held, these are what the settings store keeps (SaveConfig writes them), what the next measurement
// starts with and what the recording setup counts channels by; the record shown keeps its own.
struct UserSetup {
    Arr<int32_t, 1, 32> ChannelOn, Active, ChannelType, Zero, ChannelVolume, ChannelColor, ChannelY, ChannelYm;
    Arr<QString, 1, 32> Place, Direct, SensorName;
    Arr<float, 1, 32> Ku, KS;
    int32_t ChannelDifferential = 0, ChannelOnCount = 0, FirstChannelActive = 0;
    bool Imposition = false;
    int32_t SignalDataN = 0, FreqDesc = 0, BlockSizeFFTa = 0, ViewStyle = 0;
    double StepDesc = 0, FreqRotorN = 0, FreqOneGarmonic = 0;
};

// The set-up of the next measurement: the machine (poles, mains, revolutions), the cyclic record's
// rows and the rate that fits the revolutions into them, the refresh period, the mode, the
// converter rate of the continuous record and its file's name, with the values derived from them
// worked out. It is what the recording setup applied (or the settings load read, or an opened file
// brought whole); the settings store keeps it, the recording setup shows it, and a measurement's
// start puts it in force. The state's own fields of the same names describe the record in memory,
// which may be another one (a file opened, a live record stopped short). Changed only through
// acquisition::setApplied (setup/acquisitionSetup.h).
struct AcquisitionSetup {
    int32_t Polus = 0, FreqSety = 0, NumberRotorRecord = 0;
    double FreqRotorN = 0;      // FreqSety x 120 / Polus, rpm
    double FreqOneGarmonic = 0; // FreqRotorN / 60, Hz
    int32_t CycleRows = 0;      // rows per channel of a cyclic record (the recording setup's cyclic count)
    int32_t CycleRate = 0;      // per-channel rate of a cyclic record, Hz
    float TimeRefresh = 0;      // display refresh period, s
    bool SolidMode = false;     // the next record is a continuous one to a file
    int32_t FreqADC = 0;        // converter rate of the continuous record, Hz
    QString SolidFileName;      // base name of the continuous record's file
    bool operator==(const AcquisitionSetup &) const = default;
};

// What one channel's band values (AccountVolumeField) are computed from: the samples as the
// recompute step last found them (its pass, SamplesGeneration, of the record RecordSerial; 0 while
// no pass has found the samples of that record), the channel with its type and size of a code, the
// window and selection, the rows and their rate, the nominal speed, whether a spectrum is made, the
// tachometer marks and the line spacing of the range between them. Values computed from other
// inputs are not those of the state.
struct BandValuesKey {
    uint64_t samples = 0;
    uint32_t record = 0;
    int32_t ch = 0;
    int32_t type = -1;
    float ku = 0;
    int32_t begin = 0, end = 0, selBegin = 0, selEnd = 0, n = 0, rate = 0, blockSize = 0;
    int32_t windowEnd = 0; // the window's end as set; `end` is as far as its rows hold samples
    double rpm = 0;
    int32_t markCount = 0;
    uint64_t marks = 0; // a digest of the marks
    double step = 0;    // the whole range's line spacing (the rate over the rows between the marks)
    bool operator==(const BandValuesKey &) const = default;
    // The same channel of the same record over the same window and selection with the same
    // settings: all but the samples, the rows of the window that hold them (more with every tick
    // while a measurement's window fills) and what the marks in them give, which move on with
    // every tick of a measurement.
    bool sameView(const BandValuesKey &o) const
    {
        BandValuesKey a = *this, b = o;
        a.samples = b.samples = 0;
        a.end = b.end = 0;
        a.markCount = b.markCount = 0;
        a.marks = b.marks = 0;
        a.step = b.step = 0;
        return a == b;
    }
};

// One channel's band values with what they were computed from.
struct BandValuesHeld {
    bool known = false;  // false: none held
    BandValuesKey key;
    int32_t result = 0;  // AccountVolumeField's result: which values were computed (bandComputed)
    std::array<int32_t, 4> max{}, mean{};
};

// What a read-out shows of the current channel's band values: those of the samples in memory, the
// earlier ones of the same channel, record and range while a measurement runs and the newest are
// being computed, or none yet (pending). Nothing measured is the state's own (RecordEmpty).
struct ShownBands {
    bool pending = true;
    int32_t result = 0;
    std::array<int32_t, 4> max{}, mean{};
};

struct MeasurementState {
    // ---- Samples and view window ----
    // Sample matrix of raw signed converter codes, (channel 1..32, sample 1..1048576): one row of
    // 32 codes per sampling instant, 64 MiB in one block.
    Arr2<int16_t, 1, 32, 1, 1048576> SignalData;
    int32_t SignalDataN = 0;  // samples per channel in use, at most 1048576
    int32_t SignalBegin = 1;  // first sample (from 1) of the time window shown
    int32_t SignalEnd = 0;    // last sample of the time window shown
    int32_t SelectBegin = 0;  // first sample of the selection; 0 = none
    int32_t SelectEnd = 0;    // last sample of the selection; 0 = none
    int32_t SignalStep = 0;   // scroll step of the oscillogram and orbit views, samples
    // A live measurement stopped before its window was full keeps only the rows acquired
    // (ShortRecordN, then SignalDataN); the next live start takes its window (LiveWindowN) again
    // while SignalDataN still holds ShortRecordN. Both 0: none. Never stored.
    int32_t ShortRecordN = 0;
    int32_t LiveWindowN = 0;
    // On a page of a continuous record (SolidRecordLoaded), how many rows from row 1 on hold
    // samples: those recorded so far while a record fills the page it shows (its ring starts empty,
    // and empty again after a wrap that clears it), or those the record's file holds on a page read
    // from it (fewer on its last page, none on a page past the end or one not read); kEveryRowHeld
    // when no row is known to be empty. Counted from the first row, so that a setting that gives the
    // record another row count afterwards (the recording setup, a named configuration) neither drops
    // rows that hold samples nor takes in the empty ones. Set by the record's tick and by the page
    // reader; without a continuous record in memory it means nothing. Views draw and analyse only
    // these rows (rowsHeld). Never stored.
    int32_t PageRowsHeld = kEveryRowHeld;
    // On a page of a continuous record (SolidRecordLoaded), the frames of the record before row 1:
    // (page - 1) x scale x SignalDataN on a page read from its file (solidPageFirstFrame), and
    // while a record runs the frames before the oldest of the latest rows it shows. The clock of
    // every row counts from it (secondsBeforeFirstRow). Set by the record's tick and by the page
    // reader; without a continuous record in memory it means nothing. Never stored.
    int64_t PageFirstFrame = 0;
    // Which record the samples in memory are: takes a new value whenever another record replaces
    // them (a data file read, the start of a measurement, a stop that keeps fewer rows, the record
    // setup applied), never over the ticks of one measurement nor by paging through one continuous
    // record. A window of a view taken from one record is not carried over to
    // the next. Never stored.
    uint32_t RecordSerial = 0;
    // Per pixel column {largest, smallest} code of the drawn span, (1..2, 1..width).
    ResizableArr2<int32_t, 1, 2> DataBuildSignal;

    // ---- Open file and record identity ----
    QString PathFileData;                // full path of the current data file
    // The data file whose samples are in memory (empty: none, as after a live measurement or the
    // record setup applied). PathFileData names the file to open or save while a command runs; a
    // file that cannot be opened puts PathFileData back to this one. Never stored.
    QString DataFileInMemory;
    bool DataSaved = true;               // the samples in memory are saved
    // The samples in memory are the empty record: nothing measured, read from a file, imported or
    // pasted since the program started (StartUpMainPrepare sets it) or since they were last cleared
    // (ClearRecordInMemory). Such a record holds nothing to lose, whatever DataSaved says after a
    // setting was changed. Without that knowledge the samples count as data. Never stored.
    bool RecordEmpty = false;
    // The user's set-up, while the record shown is described by a table made up for it (a WAVE
    // file); none otherwise. Never stored itself: the settings store holds it.
    std::optional<UserSetup> UserSetupHeld;
    int32_t FileVersionMajor = 0;        // program version stored in the loaded file
    int32_t FileVersionMinor = 0;        // header format version (12 current)
    int32_t FileVersionRevision = 0;
    QString E140SerialNumber;            // serial number of the recording module, up to 16 characters
    double FileDateTime = 0;             // date and time of the record (days since 30.12.1899)
    double RecordDuration = 0;           // record duration, s
    QString InitDirOpen;                 // path of the data file opened or imported last
    QString InitDirSave;                 // path chosen last for saving or exporting

    // ---- Continuous recording and paging ----
    bool SolidMode = false;              // the record command records continuously to a file (the stored choice)
    bool SolidRecordLoaded = false;      // the samples in memory are a page of a continuous record on disk
                                         // (one opened, or the one being recorded); never stored
    QString SolidFileName;               // base name of the continuous-record file, up to 25 characters
    // The set-up of the next measurement (AcquisitionSetup). None until the settings are loaded (the
    // program loads them before anything measures); until then the values in force serve.
    std::optional<AcquisitionSetup> Applied;
    int32_t FreqADC = 0;                 // aggregate converter rate of continuous recording, Hz
    int32_t BlockCount = 0;              // length of a continuous record in pages
    int32_t BlockNumber = 1;             // current page, from 1
    int32_t SolidDataOffset = 0;         // byte offset of the first sample in the record file
    double SolidSamples = 0;             // samples per channel in the record file
    int32_t SolidClerData = 0;           // non-zero: the library clears its ring when a record wraps
    int32_t BlockScale = 1;              // decimation (a power of two) of the shown page
    int32_t SolidPageScale = 1;          // decimation of the page in memory: BlockScale when it was read,
                                         // 1 for the ring of the record that runs; never stored
    double DiskFreeSpace = 0;            // free bytes on the recording disk
    int32_t RefreshBlock = 0;            // samples per display refresh during acquisition

    // ---- Channel table, per channel 1..32 ----
    Arr<int32_t, 1, 32> ChannelOn;              // 1 = acquired, 0 = off
    Arr<int32_t, 1, 32> Active;                 // 1 = shown in the views
    Arr<int32_t, 1, 32> ChannelType;            // type code 0..9 (names in TypeNames)
    Arr<QString, 1, 32> Place;                  // measuring place
    Arr<QString, 1, 32> Direct;                 // measuring direction
    Arr<float, 1, 32> Ku;                       // conversion factor, mV per unit of the type
    Arr<int32_t, 1, 32> Zero;                   // zero setting, mV
    Arr<float, 1, 32> KS;                       // mean code at the calibration gap (runout)
    Arr<int32_t, 1, 32> ChannelVolume;          // input range code 0..3 (names in RangeNames)
    Arr<int32_t, 1, 32> ChannelColor;           // curve colour 0x00BBGGRR
    Arr<QString, 1, 32> SensorName;             // sensor description
    Arr<int32_t, 1, 32> ChannelY;               // zero line in the oscillogram, pixels; 1000000 = not set
    Arr<int32_t, 1, 32> ChannelYm;              // amplitude scale in the oscillogram; -1 = automatic
    Arr2<float, 1, 4, 1, 32> Filter;            // (k, channel) filter frequencies, Hz; -1 = off
    Arr<int32_t, 1, 32> ChannelLineWidthSignal; // line width in the oscillogram
    Arr<int32_t, 1, 32> ChannelLineWidthSpectr; // line width in the spectrum views
    Arr2<float, 1, 7, 1, 32> ProbeFreq;         // (k, channel) probe frequencies, Hz; -1 = empty
    int32_t FirstChannelActive = 0;             // the current channel, 1..32
    int32_t ChannelDifferential = 0;            // 1 = 16 differential inputs, else 32 single-ended
    int32_t ChannelOnCount = 0;                 // channels on among the 16 or 32 in use
    // Mean code of each channel at the two calibration positions, (channel 1..32, position 1..2).
    Arr2<double, 1, 32, 1, 2> CalibrationReadings;

    // ---- Measurement settings and object data ----
    int32_t Polus = 0;               // rotor poles
    int32_t FreqSety = 0;            // mains frequency, Hz
    int32_t NumberRotorRecord = 0;   // revolutions to record
    double FreqRotorN = 0;           // nominal rotor speed, rpm
    double StepDesc = 0;             // spectral line spacing, Hz
    double FreqOneGarmonic = 0;      // first-harmonic (rotation) frequency, Hz
    int32_t FreqDesc = 0;            // sampling frequency per channel of the data in memory, Hz
    int32_t FreqDescR = 0;           // acquisition sampling frequency per channel, Hz
    float TimeRefresh = 0;           // display refresh period during acquisition, s
    int32_t BlockSizeFFT = 0;        // FFT block size in use; 0 = none
    int32_t BlockSizeFFTa = 0;       // FFT block size for analysis
    int32_t BlockSizeFFTr = 0;       // FFT block size while recording
    int16_t InputMode = 0;           // start synchronisation: 0 none, 1 digital start, 2 per frame, 3 analog
    int16_t SynchroAdType = 0;       // analog synchronisation: 0 level, 1 crossing
    int16_t SynchroAdMode = 0;       // analog sub-mode 0 or 1
    int16_t SynchroAdChannel = 0;    // channel of analog synchronisation, from 1
    int16_t SynchroAdPorog = 0;      // analog synchronisation threshold, codes
    QString Station;                 // station name
    int32_t Agregat = 0;             // unit (generator set) number
    QString Mode;                    // operating regime
    Arr<QString, 0, 27> Remark;      // further values of the object and regime description
    int32_t Clearance = 0;           // calibration gap of the runout sensors, µm
    bool Imposition = false;         // channels drawn overlaid
    int32_t ViewStyle = 0;           // window layout 0..7

    // ---- Program parameters, view settings and tool settings ----
    bool VisibleChannels = false;       // probe and filter tables show only channels that are on
    bool ColorType = false;             // channels coloured by their type
    bool FileLastLoad = false;          // open the last file at start
    bool AutoY0 = false;                // automatic zero lines in the oscillogram
    bool ViewRealTime = false;          // time axis as clock time
    bool StatusFilterConst = false;     // the spectrum kernel measures the constant component
    bool AccountOffset = false;         // subtract KS in read-outs
    bool StatusFilterBienie = false;    // low-pass the runout channels after a measurement
    bool SignalParameterMax = false;    // show maximum and mean pairs of the band values
    bool ReminderConvertFile = false;   // message after an older file was converted
    bool ReminderOverload = false;      // overload warning after each acquisition cycle
    bool ReminderClearenceMin = false;  // warning when a runout gap is below ValueClearenceMin
    bool ReminderClearenceMax = false;  // warning when a runout gap is above ValueClearenceMax
    bool ReminderFileSave = false;      // ask before unsaved data are discarded
    int32_t ValueClearenceMin = 0;      // lower gap limit, µm
    int32_t ValueClearenceMax = 0;      // upper gap limit, µm
    bool SaveProbe = false;             // keep the ProbeFreq table when a file is loaded
    bool SaveFilter = false;            // keep the Filter table when a file is loaded
    bool Advice = false;                // show the tips window at start
    int32_t AdviceN = 0;                // number of the next tip
    int32_t ScaleSpectr = 0;            // spectrum frequency range 0..3
    int32_t SpectrGridCount = 0;        // divisions of the logarithmic frequency axis
    int32_t FreqDescWaveN = 0;          // index 0..8 of the sound player's sample rate
    int16_t SpectrViewType = 0;         // spectrum view: 0 bars, 1 graph
    int16_t SpectrumViewType = 0;       // cascade view: 0 bars, 1 graph
    bool TraectoriaOtmetchick = false;  // the orbit view marks the tachometer pulses
    int32_t ColorLineOtmetchick = 0;      // tachometer mark lines, 0x00BBGGRR
    int32_t ColorLinePorogOtmetchick = 0; // tachometer threshold line
    int32_t ColorLineCenterSignal = 0;    // oscillogram centre line
    int32_t ColorBeginPoint = 0;          // begin-point marker
    int32_t ColorLineY0Signal = 0;        // zero line
    int32_t ColorGrid = 0;                // grids of all views
    int32_t ColorLineSynchro = 0;         // synchronisation threshold line
    int32_t ColorCarsetSpectrum = 0;      // cascade frame
    int32_t ColorText = 0;                // view texts
    int32_t ColorLinesGarmonic = 0;       // harmonic lines
    int32_t ColorLinesProbeFreq = 0;      // probe-frequency lines
    Arr<int32_t, 0, 9> ColorTypeKit;      // palette index (1..64) of each channel type's colour
    int16_t ColorBackKitSel = 0;          // background set of the views, 0..5
    // Background gradient sets (set 1..5, column 1..6): start red, green, blue, then their change
    // over the picture height; sets 1..4 built in, set 5 the user's.
    Arr2<int32_t, 1, 5, 1, 6> ColorBackKit;
    int32_t OtmetchickAuto = 0;     // non-zero: automatic mark threshold
    int32_t OtmetchickLevel = 0;    // mark threshold, codes
    int32_t OtmetchickDirect = 0;   // mark polarity, +1 or -1
    int32_t OtmetchickDrebezg = 0;  // dead time after a mark, samples
    int32_t OtmetchickNoise = 0;    // smallest swing accepted by the automatic detection, codes
    int32_t SpicaN = 0;             // spokes drawn in the polar rotor view, 1..36
    int32_t SpicaP = 0;             // pole (1..360) at which the first spoke starts
    int32_t SpicaD = 0;             // spoke numbering: 0 "левое" (counter-clockwise), 1 "правое" (clockwise)
    int32_t SpicaV = 0;             // non-zero: spokes shown
    QString SensorTestName;         // sensor name of the sensor-characteristic tool
    QString SensorRem;              // remark of the sensor-characteristic tool
    int32_t RazbrosIOP = 0;         // allowed spread of the sensor characteristic, %

    // ---- Library results ----
    Arr<int32_t, 1, 32> SignalPeak;       // largest deviation from ChannelZeroCode over the window
    Arr<int32_t, 1, 32> SignalMean;       // mean code over the window
    Arr<int32_t, 1, 32> SignalLast;       // last code of the window minus ChannelZeroCode
    Arr<int32_t, 1, 33> ChannelZeroCode;  // constant component in codes (slot 33 unused)
    Arr<double, 0, 1048575> SpectrRe;     // FFT work arrays
    Arr<double, 0, 1048575> SpectrIm;
    Arr<double, 0, 1048575> SpectrSaveRe; // the current channel's spectrum, kept for phases and bands
    Arr<double, 0, 1048575> SpectrSaveIm;
    Arr<double, 1, 524288> SpectrAmp;     // amplitude spectrum of the current channel
    Arr<double, 1, 524288> SpectrAmpSave; // copy kept by the cascade view while it computes
    int32_t SpectrLines = 0;              // number of spectral lines
    int32_t SpectrMax = 0;                // largest amplitude of the last spectrum
    // The whole analysed range's spectrum of the same channel, kept apart for the values derived
    // from it (first harmonic, probe peaks, band values) while the FFT block in use is shorter than
    // the points the range is stretched onto and those values are wanted (SpectrWholeApart): the
    // arrays above then hold the spectrum of the block, which the spectrum view shows. Otherwise
    // these are not read (valueSpectrum chooses): the spectrum above is the whole range's, or no
    // value is shown until a parameter bar switched on recomputes them.
    Arr<double, 0, 1048575> SpectrWholeSaveRe;
    Arr<double, 0, 1048575> SpectrWholeSaveIm;
    Arr<double, 1, 524288> SpectrWholeAmp;
    double StepDescWhole = 0;             // its line spacing, Hz
    int32_t SpectrLinesWhole = 0;         // its number of lines
    int32_t SpectrMaxWhole = 0;           // its largest amplitude
    bool SpectrWholeApart = false;        // the arrays above hold the whole range's spectrum
    int32_t MarkCount = 0;                // tachometer marks found
    Arr<int32_t, 0, 10000> Marks;         // marks as sample rows counted from 0, at most 9999
    double RpmStart = 0;                  // rotation speed at the start of the record, rpm
    double RpmEnd = 0;                    // rotation speed at the end of the record, rpm
    int32_t RpmStartPct = 0;              // RpmStart in per cent of FreqRotorN
    int32_t RpmEndPct = 0;                // RpmEnd in per cent of FreqRotorN
    int32_t NumberRotorCut = 0;           // whole revolutions after cutting
    Arr<int32_t, 0, 3> VolumeFieldMax;    // largest per-revolution peak-to-peak in four bands
    Arr<int32_t, 0, 3> VolumeFieldMean;   // mean per-revolution peak-to-peak in four bands
    // AccountVolumeField's result for the values above: 0 all computed, 3 no memory for the bands
    // (only the swings of the samples computed), any other code none (4: the library computed
    // nothing; volumeFieldComputed).
    int32_t VolumeFieldResult = 0;
    // The current channel's band values as the parameter bar and the read-out window show them,
    // computed beside the window's thread while a measurement runs or the range is long (they
    // arrive later), with the inputs they were computed from; and the inputs last asked for. The
    // recompute step takes a new SamplesGeneration at every full pass: the samples may have
    // changed. Never stored.
    BandValuesHeld CurrentBands;
    BandValuesKey BandsAsked;
    uint64_t SamplesGeneration = 0;
    // The record (RecordSerial) whose samples the last full pass found: from a measurement's start
    // to its first tick the matrix still holds the record before, and no band values are made of
    // it.
    uint32_t SamplesRecord = 0;
    Arr<int32_t, 0, 7> ProbeAmpl;         // 0 first harmonic, 1..7 peaks near the probe frequencies
    Arr<int32_t, 0, 7> ProbePhase;        // their phases, degrees 0..359
    Arr2<float, 1, 7, 1, 32> ProbeFreqFound; // (k, channel) frequency of the peak found, Hz
    int32_t FormaRotorCount = 0;                   // rotor shapes found, one per revolution
    Arr<double, 0, 99> FormaRotorRpm;              // per shape: rotation speed, rpm (0 = average shape)
    Arr<double, 0, 99> FormaRmsMean;               // per shape: mean pole RMS value
    Arr<double, 0, 99> FormaDistortion;            // per shape: degree of distortion, %
    Arr2<double, 0, 99, 0, 199> FormaPolusRms;     // (shape, pole) RMS value of the pole's section
    Arr2<double, 0, 99, 0, 199> FormaPolusPercent; // (shape, pole) deviation from the shape's mean, %
    Arr<double, 0, 199> FormaPercentMin;           // per pole, smallest per cent over the shapes
    Arr<double, 0, 199> FormaPercentMax;           // per pole, largest per cent over the shapes
    Arr2<double, 0, 99, 0, 9> FormaGarmonicAmpl;   // (shape, harmonic) amplitude
    Arr2<double, 0, 99, 0, 9> FormaGarmonicPhase;  // (shape, harmonic) phase, whole degrees 0..359
    double FormaGarmonicMax = 0;                   // largest shape-harmonic amplitude
    // The rotor-shape computation the arrays above come from: its result (0 they hold its shape,
    // 1..7 why none was found) and the record it ran on (RecordSerial then). Never stored.
    int32_t FormaRotorResult = 0;
    uint32_t FormaRotorRecord = 0;

    // ---- Lookup tables (built once by InitLookupTables) ----
    std::vector<int32_t> ScaleSteps;   // 1-2-5 series of scale values, 0..ScaleStepsMax
    int32_t ScaleStepsMax = 0;
    QStringList TypeNames;             // channel type names by type code
    int32_t TypeNamesMax = 0;
    QStringList RangeNames;            // input-range names by range code
    QStringList RangeNames2;           // the same names, for the second range list
    int32_t RangeNamesMax = 0;
    Arr<int32_t, 1, 64> PaletteRGB;    // named colours, 0x00BBGGRR
    Arr<QString, 1, 64> PaletteName;   // "Russian / English" names of the palette colours
    Arr<int32_t, 0, 9> ColorTypeKitDefault; // default palette index of each channel type
    QStringList PlaceNames;            // measuring places offered for Place
    int32_t PlaceNamesMax = 0;
    QStringList DirectNames;           // measuring directions offered for Direct
    int32_t DirectNamesMax = 0;
    QStringList StationNames;          // station names offered for Station
    int32_t StationNamesMax = 0;
    QStringList ModeNames;             // operating regimes offered for Mode
    int32_t ModeNamesMax = 0;
    Arr<int32_t, 0, 31> DefaultChannelColors; // default curve colour of channel i at i - 1

    // ---- Window-open flags: set by the window's load, cleared by its unload ----
    bool SignalViewShown = false;        // frmViewSignal
    bool SpectrViewShown = false;        // frmViewSpectr
    bool SpectrumViewShown = false;      // frmViewSpectrum
    bool TraectoriaViewShown = false;    // frmViewTraectoria
    bool SplashShown = false;            // frmStart
    bool WaitShown = false;              // frmWait
    bool LinekaShown = false;            // frmServiceLineka
    bool NoticeShown = false;            // frmWarning
    bool FormaRotorViewShown = false;    // frmViewFormaRotor
    bool FormaRotorDiagramShown = false; // frmViewFormaRotorDiagram
    bool FormaRotorSpectrShown = false;  // frmViewFormaRotorSpectr
    bool ConsoleShown = false;           // frmViewConsole
    bool ColorPropertyShown = false;     // frmViewColorProperty
    bool FilesViewShown = false;         // frmViewFiles
    bool FilePropertyShown = false;      // frmViewFileProperty
    bool SetupProbeShown = false;        // frmSetupProbe
    bool SetupFilterShown = false;       // frmSetupFilter
    bool PlayerShown = false;            // frmPlayerSound
    bool InfoADCShown = false;           // frmViewInfoADC
    bool StatusRecordShown = false;      // frmStatusFileRecord
    bool MarkerViewShown = false;        // frmViewMarker
    bool ParametersViewShown = false;    // frmViewParameters

    // ---- Marker list, markers 1..100 ----
    int32_t MarkerN = 0;                 // markers in use, 0..100
    Arr<double, 1, 100> MarkerDate;      // time of each marker
    Arr<QString, 1, 100> MarkerRemark;   // caption, always 50 characters (blank-padded)
    Arr<int32_t, 1, 100> MarkerColor;    // colour 0x00BBGGRR
    Arr<int32_t, 1, 100> MarkerOn;       // 1 = shown
    Arr<int32_t, 1, 100> MarkerShift;    // vertical offset of the caption, twips

    // ---- Report wizard ----
    bool ReportRunning = false;          // a protocol is being produced
    bool WizardOK = false;               // set by a wizard step's buttons
    bool WizardBack = false;
    QString ReportFolder;                // folder chosen in step 1
    Arr<QString, 0, 100> ReportFiles;    // chosen files in protocol order
    int32_t ReportFileCount = 0;
    Arr<QString, 0, 31> ReportChannels;  // chosen channel captions
    int32_t ReportChannelCount = 0;
    int32_t ReportChannelIndex = 0;      // channel (from 1) whose parameters step 4 edits
    // (channel entry 0..31, parameter 0..10) ordered parameter names; an empty text ends a list.
    Arr2<QString, 0, 31, 0, 10> ReportParams;

    // ---- Hand-over between windows ----
    QString UnitName;                    // display unit chosen for the current channel and value
    int32_t UnitDivisor = 0;             // divisor of UnitName (1, 1000, 10000 or 1000000)
    QString WaitInfoText;                // text of the wait window
    bool WaitCancel = false;             // Cancel pressed in the wait window
    int32_t SetupChannelsFocus = 0;      // channel table field to focus: 1 type, 2 place, 3 direction
    int32_t SetupObjectFocus = 0;        // object dialog field to focus: 1 station, 2 unit, 3 regime
    int32_t LineChannel = 0;             // channel whose colour and line widths the line dialog edits
    int32_t ProbePanel = 0;              // probe panel clicked in the spectrum view
    Arr<QString, 1, 32> LegendText;      // per-channel text of the channel legend
    // Where LegendText was read: the sample under the bound cursor (0: nowhere), the record it
    // belonged to (RecordSerial) and the unit divisor of the values. Never stored.
    int32_t LegendSample = 0;
    uint32_t LegendRecord = 0;
    int32_t LegendDivisor = 1;
    QString RotorSpeedText;              // rotation-speed text of the current data
    bool SpectrCopyMode = false;         // the spectrum view is drawing its clipboard copy
};

extern MeasurementState modValue;

// Puts the whole state back to its process-start values (tests).
void resetMeasurementState();

// Clears the record identity, the object data and the channel table before a foreign file fills
// the state; the samples 1..SignalDataN of every channel become 0.
void ClearMeasurementData();

// The samples in memory become an empty record that no file holds (the record setup applied): every
// code of the matrix 0, another record for every window (RecordSerial), and nothing left of the
// record before: no data file (PathFileData, DataFileInMemory), no page of a continuous record, no
// rows kept short by a live stop, no selection, no tachometer marks nor rotation speed, no module
// serial number; dated now. The empty record holds nothing to lose, so it counts as saved: no
// unsaved-data question is asked about it. The channel table, the object data, the markers and
// the settings stay.
void ClearRecordInMemory();

// The rows 1..rowsHeld(s) of the record that hold samples: SignalDataN, but on a page of a
// continuous record only the rows recorded so far or held by its file (PageRowsHeld).
inline int32_t rowsHeld(const MeasurementState &s)
{
    if (!s.SolidRecordLoaded)
        return s.SignalDataN;
    return std::clamp(s.PageRowsHeld, 0, std::max(s.SignalDataN, 0));
}

// Frames of a continuous record before the first row of page `page` (from 1) at scale `scale` (every
// scale-th frame of scale pages), pages of `rows` rows: (page - 1) x scale x rows. A page is the
// record length in memory (SignalDataN) wherever it comes from: a file, the stop of a record, a
// record that runs. 0 for a page before the first or without rows.
inline int64_t solidPageFirstFrame(int64_t page, int32_t scale, int32_t rows)
{
    if (page < 1 || rows < 1)
        return 0;
    return (page - 1) * std::max(1, scale) * static_cast<int64_t>(rows);
}

// Seconds of the record before the first row in memory: on a page of a continuous record its
// PageFirstFrame at the record's frame rate (FreqADC / ChannelOnCount); 0 otherwise or without a rate.
double secondsBeforeFirstRow(const MeasurementState &s);

// The window's last row that holds samples: SignalEnd, but on a page of a continuous record the
// rows not recorded (or past the end of its file) are left out of every value and drawing.
inline int32_t windowEndHeld(const MeasurementState &s)
{
    return std::min(s.SignalEnd, rowsHeld(s));
}

// The spectrum the values are derived from (the first harmonic, the probe peaks, the band values):
// that of the whole analysed range, as at the default FFT size, whatever block size the spectrum
// view shows, once the recompute step has made the values. It is the spectrum view's own unless
// the recompute step kept it apart.
struct ValueSpectrum {
    const double *amp;    // line k at amp[k - 1]
    const double *saveRe; // complex line k at [k]
    const double *saveIm;
    double step;          // Hz between lines
    int32_t lines;        // lines 0 .. lines - 1
    int32_t blockSize;    // the FFT block the band values take: the whole range (the matrix's rows), 0 for none
};
inline ValueSpectrum valueSpectrum(const MeasurementState &s)
{
    const int32_t block = s.BlockSizeFFT > 0 ? static_cast<int32_t>(decltype(s.SignalData)::hi2) : 0;
    if (s.SpectrWholeApart)
        return {s.SpectrWholeAmp.data(), s.SpectrWholeSaveRe.data(), s.SpectrWholeSaveIm.data(), s.StepDescWhole,
                s.SpectrLinesWhole, block};
    return {s.SpectrAmp.data(), s.SpectrSaveRe.data(), s.SpectrSaveIm.data(), s.StepDesc, s.SpectrLines, block};
}

// The rows of the next live window: the window of a measurement that stopped short while
// SignalDataN still holds the rows it kept; otherwise SignalDataN (a cut, the recording setup or a
// file of another length has chosen a new length since). This, not the rows a short stop kept, is
// the window length the settings store.
inline int32_t liveWindowRows(const MeasurementState &s)
{
    if (s.LiveWindowN > 0 && s.SignalDataN == s.ShortRecordN)
        return s.LiveWindowN;
    return s.SignalDataN;
}

// ---- The size of a converter code ----
// The converter gives 1.25 mV per code at ±10 V (range code 0) and 1.25 / 4^r mV at range code r,
// where it amplifies by 4^r. Every value in a channel's units comes from its codes through these:
// the program's own conversions through milliVoltsPerCode, the library's kernels (which take
// 1.25 / ku as the units per code of every channel) through kernelKu.

// mV per code at ±10 V: the converter's widest range, at which the calibration readings are taken.
inline constexpr double kMilliVoltsPerCodeWidest = 1.25;

// The gain of an input range code: 1, 4, 16 or 64. A code outside 0..3 counts as ±10 V (gain 1),
// as the library's display envelope counts it.
int32_t inputRangeGain(int32_t range);
// The true size of one code in mV at an input range code: 1.25 / 4^r.
double milliVoltsPerCode(int32_t range);
// The true size of one code of channel ch (1..32) in mV at its range; 1.25 for no channel.
double milliVoltsPerCode(const MeasurementState &s, int32_t ch);
// What the library's kernels take as `ku` (mV per unit), channel ch at index ch - 1: Ku(ch) x 4^r,
// so that their 1.25 / ku is the true units per code of each channel at its range.
std::array<float, 32> kernelKu(const MeasurementState &s);
// The calibration level KS(ch) (a mean code read at ±10 V) in codes of channel ch's range:
// KS x 4^r, the code the channel gives at the calibration gap. 0 for no channel.
double calibrationCode(const MeasurementState &s, int32_t ch);
// calibrationCode of every channel, channel ch at index ch - 1, as the library's gap check takes it.
std::array<float, 32> kernelKS(const MeasurementState &s);
// The shaft offset of a runout channel in its units (µm), the largest whole number not above
// (ChannelZeroCode - calibrationCode) x the code's true mV at the channel's range / Ku, the
// calibration level left out unless AccountOffset; nothing for Ku 0 or a result that is no number.
std::optional<double> shaftOffset(const MeasurementState &s, int32_t ch);

// Nothing measured: the samples in memory are the empty record (RecordEmpty: nothing measured, read,
// imported or pasted since the start, or cleared since). Every read-out of a measured value then
// shows kNothingMeasured, never the zeros in memory; a measured 0 still reads 0. A value still
// being computed reads kValuePending.
inline bool nothingMeasured(const MeasurementState &s)
{
    return s.RecordEmpty;
}
inline const QString kNothingMeasured = QStringLiteral("-");
inline const QString kValuePending = QStringLiteral("…");

// Whether VolumeFieldMax(k) and VolumeFieldMean(k) (k 0..3) of channel ch were computed by the last
// band values' call: all of them when it gave 0; without memory for the bands (3) only the swing
// of the samples (k 0 of a vibration channel, 1 of a runout channel); none after any other result.
// A value not computed is shown as not computed ("?"), never as the 0 the library left there.
bool volumeFieldComputed(const MeasurementState &s, int32_t ch, int k);
// The same rule for a result of the band values' call and a channel of `type`.
bool bandComputed(int32_t result, int32_t type, int k);
// The text of such a value: the number, or "?" when it was not computed.
QString volumeFieldText(const MeasurementState &s, int32_t ch, int k, bool max);

// True when replacing the samples in memory would lose data the user has not saved and wants to be
// asked about: not saved, the reminder on, not a page of a continuous record (which is on disk) and
// not the empty record (RecordEmpty: a setting changed over it leaves nothing to save).
// The one rule of every unsaved-data question (opening a file, the record command, the recording
// setup's clearing, the exit).
bool unsavedDataAtRisk(const MeasurementState &s);

// ---- The user's set-up held apart (UserSetup) ----
// A copy of the state's set-up fields.
UserSetup userSetupOf(const MeasurementState &s);
// Exchanges the set-up fields of `held` with those of the state: what was held is in force, and
// what was in force is held.
void exchangeUserSetup(UserSetup &held, MeasurementState &s);
// The held set-up back in force (the record shown goes, or a measurement starts): nothing is held
// afterwards. Without a held set-up nothing changes.
void restoreUserSetup(MeasurementState &s);
// The channels on in the set-up the next measurement takes: the held set-up's while one is held,
// else ChannelOnCount.
int32_t setupChannelsOn(const MeasurementState &s);
// The revolutions the record in memory holds, for the protocols: those of the cut when it was cut
// to whole revolutions (NumberRotorCut), else those between the first and the last tachometer mark
// of the analysed range, as the parameter bar counts them (revolutionsInRange).
int32_t recordRevolutions(const MeasurementState &s);
// The revolutions between the first and the last tachometer mark of the analysed range (MarkCount
// - 1); without two marks the revolutions to record (NumberRotorRecord).
int32_t revolutionsInRange(const MeasurementState &s);
