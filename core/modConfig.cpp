/*
 * Carries the program's settings between the settings store and the shared state in modValue.
 * Loading reads text by section and key, converts and range-checks it, falls back to a default,
 * and puts the result into modValue or, through the ConfigLoadSeam, into menu check marks and
 * toolbars. Saving writes the measurement set-up back as text under the same sections and keys,
 * after putting the user's own set-up in force. LoadConfig is the entry at start: it looks at how
 * the last run ended, may reset the store, and then loads. The notices on failed reads and writes
 * share file-level flags, so that a repeated write failure does not repeat its message.
 */
#include "core/modConfig.h"

#include <QDir>

#include "core/fftBlockSizes.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "setup/acquisitionSetup.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The closing slash lets a file name be appended directly, as in /home/user/ plus the name.
QString defaultDataFolder()
{
    return QDir::homePath() + QLatin1Char('/');
}

Q_LOGGING_CATEGORY(lcConfig, "varnetrix.settings")

using namespace settingsText;

// Reads the keys of one section with the value forms of the store. A text that does not convert,
// or a value outside what the program's dialogs set (the key's row of settinglimits), gives the
// default (and a note in the log).
class Section {
public:
    explicit Section(const char *name) : name_(QString::fromLatin1(name)) {}

    // Gives the stored text as it is: no conversion, no range check and no note in the log.
    QString text(const QString &key, const QString &def = QString()) const
    {
        return settings::GetSetting(kSettingsApp, name_, key, def);
    }
    // The default goes in twice: as the value for a failed read and as the text for an absent key.
    // An absent key therefore takes the same path through conversion and range check as a stored
    // one.
    int32_t whole(const QString &key, int32_t def) const { return read(key, def, toWhole, wholeText(def)); }
    int16_t shortInt(const QString &key, int16_t def) const { return read(key, def, toShort, wholeText(def)); }
    // A count whose excess has a defined reading: held within lo..hi.
    int32_t count(const QString &key, int32_t def, int32_t lo, int32_t hi) const
    {
        const QString stored = text(key, wholeText(def));
        // An excess is cut to the limit instead of being replaced by the default: with limits
        // 0..100, a stored 250 gives 100 and -5 gives 0. Text that does not convert gives def,
        // also held within the limits, without a log note.
        return std::clamp(toWhole(stored).value_or(def), lo, hi);
    }
    float single(const QString &key, float def) const { return read(key, def, toSingle, singleText(def)); }
    double real(const QString &key, double def) const { return read(key, def, toDouble, doubleText(def)); }
    // A Boolean's default reads as the text the program writes for it ("True", "False": "1" and
    // "0" read the same), so that storing the default back is no change.
    bool boolean(const QString &key, bool def) const { return read(key, def, toBool, boolText(def)); }
    // Differs from whole() in the converter, leadingWhole; the channel colours and line widths are
    // read this way.
    int32_t leading(const QString &key, int32_t def) const { return read(key, def, leadingWhole, wholeText(def)); }
    // An absent key reads as the text "0" whatever def is; def is returned when the read fails.
    // The marker loop passes 0, so both cases agree there.
    double date(const QString &key, double def) const { return read(key, def, toDate, wholeText(0)); }

private:
    // Common path of the typed readers: fetch the text, convert it, check it against the key's
    // rule, and return either the value or def. The converter returns an optional, and an empty
    // one means that the text was unreadable.
    template <typename T, typename Convert>
    T read(const QString &key, T def, Convert convert, const QString &defText) const
    {
        const QString stored = text(key, defText);
        if (const auto value = convert(stored)) {
            // The rule is looked up by section and key together, since names such as StatusBar
            // occur in several sections. A key without a rule is accepted with whatever value
            // converted.
            const settinglimits::Rule *rule = settinglimits::ruleFor(name_, key);
            // The comparison is made in double so that one kind of rule serves whole numbers,
            // fractions and Booleans; a 32-bit whole number fits in a double exactly.
            if (!rule || settinglimits::accepts(*rule, static_cast<double>(*value)))
                return static_cast<T>(*value);
            qCWarning(lcConfig) << "setting outside its range" << name_ << key << stored << "- the default is used";
            return def;
        }
        qCWarning(lcConfig) << "unreadable setting" << name_ << key << stored << "- the default is used";
        return def;
    }

    QString name_;
};

// Builds a numbered key: num("Ku", 3) gives Ku3. Load and save must pass the same name and index,
// or the stored value is not found again.
QString num(const char *name, long i)
{
    return QString::fromLatin1(name) + QString::number(i);
}

// Two-dimensional keys: ProbeFreq3N12.
QString num2(const char *name, long k, long channel)
{
    return QString::fromLatin1(name) + QString::number(k) + QLatin1Char('N') + QString::number(channel);
}

// Gives exactly 50 characters: "0" becomes "0" and 49 spaces, and a text of 60 loses its last 10.
// The cut is needed because leftJustified by itself pads short text but leaves longer text at its
// length.
QString fixedText50(QString text)
{
    text.truncate(50);
    return text.leftJustified(50, QLatin1Char(' '));
}

void save(const char *section, const QString &key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), key, text);
}

} // namespace

// In differential mode only channels 1 to 16 are counted, so rows 17 to 32 that are still marked
// as on add nothing: with all 32 on, the result is 16 there and 32 otherwise. ChannelDifferential
// and the ChannelOn rows must be loaded before the call.
void ConfigLoadSeam::CountChannelsOn()
{
    MeasurementState &s = modValue;
    const long last = s.ChannelDifferential == 1 ? 16 : 32;
    int32_t n = 0;
    for (long i = 1; i <= last; ++i)
        if (s.ChannelOn(i) == 1)
            ++n;
    s.ChannelOnCount = n;
}

// Besides returning the caption it sets SpectrGridCount, so it has to run after each change of
// ScaleSpectr for the two to agree. A scale outside 0..3 gives an empty caption and leaves the
// grid count as it was.
QString ConfigLoadSeam::SpectrRangeCaption()
{
    MeasurementState &s = modValue;
    static const char *const captions[] = {"0-10Гц", "0-100Гц", "0-1кГц", "0-10кГц"};
    // Parallel to captions, with the same index: the count starts at 10 and grows by 9 with each
    // tenfold wider range. A new range needs an entry in both arrays and a wider check below.
    static const int32_t grid[] = {10, 19, 28, 37};
    if (s.ScaleSpectr < 0 || s.ScaleSpectr > 3)
        return QString();
    s.SpectrGridCount = grid[s.ScaleSpectr];
    return QString::fromUtf8(captions[s.ScaleSpectr]);
}

// n refers to the caller's own variable; LoadConfigReg passes the SignalDataN of modValue itself.
// The returned line count is read from modValue after the recount, so it is the fresh one.
int32_t ConfigLoadSeam::AccountStepDesc(int32_t &n)
{
    modRecount::AccountStepDesc(n);
    return modValue.SpectrLines;
}

// The recount takes no arguments and leaves its result in modValue, from where it is returned.
int32_t ConfigLoadSeam::AccountRefreshBlock()
{
    modMeasurement::AccountRefreshBlock();
    return modValue.RefreshBlock;
}

// The order of the reads matters: several steps compute from fields that must already be loaded,
// such as the channel count from the channel switches and ChannelDifferential. When moving a read,
// check which seam calls and defaults below use the field.
void LoadConfigReg(ConfigLoadSeam &seam)
{
    MeasurementState &s = modValue;
    // Creating a Section reads nothing; it keeps the name, and the store is asked key by key.
    const Section config("Config"), channel("Channel"), probe("ProbeFreq"), filter("Filter"), remark("Remark"),
        signal("Signal"), spectr("Spectr"), spectrum("Spectrum"), traectoria("Traectoria"),
        parameters("Parameters"), color("Color"), synchro("Synchro"), sensor("Sensor"), otmetchick("Otmetchick"),
        forma("FormaRotor"), marker("Marker");
    const auto menu = [&seam](const char *name, bool checked) {
        seam.setMenuChecked(QString::fromLatin1(name), checked);
    };
    // Marks one item of a numbered menu array, whereas menu() above sets a single named item on or
    // off.
    const auto item = [&seam](const char *array, int index) {
        seam.checkMenuItem(QString::fromLatin1(array), index);
    };

    s.ScaleSpectr = config.whole("ScaleSpectr", 2);
    // The returned caption is not used here; the call is made for SpectrGridCount. With the
    // default scale 2 it sets 28.
    seam.SpectrRangeCaption();
    for (long t = 0; t <= 9; ++t)
        s.ColorTypeKit(t) = config.whole(num("ColorTypeKit", t), s.ColorTypeKitDefault(t));

    // All 32 rows are read whatever the input mode, because ChannelDifferential is loaded after
    // this loop and the upper rows must survive a later save.
    for (long i = 1; i <= 32; ++i) {
        s.ChannelOn(i) = channel.whole(num("Channel", i), 1);
        s.Active(i) = channel.whole(num("Active", i), 0);
        s.ChannelType(i) = channel.whole(num("Type", i), 1);
        s.Place(i) = channel.text(num("Place", i));
        s.Direct(i) = channel.text(num("Direct", i));
        // The default of 10 is also the value that replaces an unusable factor further down.
        s.Ku(i) = channel.single(num("Ku", i), 10);
        s.Zero(i) = channel.whole(num("Zero", i), 0);
        s.KS(i) = channel.single(num("KS", i), 0);
        s.ChannelVolume(i) = channel.whole(num("Volume", i), 0);
        s.SensorName(i) = channel.text(num("SensorName", i));
        for (long k = 1; k <= 7; ++k)
            s.ProbeFreq(k, i) = probe.single(num2("ProbeFreq", k, i), -1);
        for (long k = 1; k <= 4; ++k)
            s.Filter(k, i) = filter.single(num2("Filter", k, i), -1);
        // Channels are numbered from 1 and the default colours from 0, so channel 1 takes entry 0
        // and channel 32 takes entry 31.
        s.ChannelColor(i) = channel.leading(num("ChannelColor", i), s.DefaultChannelColors(i - 1));
        s.ChannelLineWidthSignal(i) = channel.leading(num("ChannelLineWidthSignal", i), 1);
        s.ChannelLineWidthSpectr(i) = channel.leading(num("ChannelLineWidthSpectr", i), 1);
        // The oscillogram's zero lines and scales, which it reads again when it opens: held from
        // the start, so that a whole-configuration save stores the user's own, not blanks.
        s.ChannelY(i) = channel.whole(num("ChannelY", i), 1000000);
        s.ChannelYm(i) = channel.whole(num("ChannelYm", i), -1);
    }
    // A channel that is on takes no conversion factor the channel table refuses.
    for (long i = 1; i <= 32; ++i)
        if (s.ChannelOn(i) == 1 && !settinglimits::factorUsable(s.Ku(i)))
            s.Ku(i) = 10;
    // At least one channel must be active after a load. In an empty store all 32 Active keys read
    // as 0, so channel 1 is taken; several active channels are left as they were read.
    if (std::none_of(s.Active.begin(), s.Active.end(), [](int32_t a) { return a == 1; })) {
        s.Active(1) = 1;
        // Derived from what was read (the next load derives it again): no change to store.
        settings::NoteSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Active1"), QStringLiteral("1"));
    }

    s.ChannelDifferential = channel.whole("ChannelDifferential", 0);
    // Must follow both the channel loop and the line above: a count made earlier would use the
    // previous input mode and could be 32 where 16 is the most.
    seam.CountChannelsOn();

    s.SignalDataN = config.whole("SignalDataN", 32768);
    // The window starts as the whole record, counted from 1 with both ends included: 1 to 32768 by
    // default.
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    seam.AccountStepDesc(s.SignalDataN);
    // A size off the spectrum-analyser's list (stored from a data file by an earlier version) is
    // the one the dialog shows for it.
    s.BlockSizeFFTa = fftBlockSizes::shown(config.whole("BlockSizeFFTa", 1048576));
    s.BlockSizeFFTr = fftBlockSizes::shown(config.whole("BlockSizeFFTr", 1048576));
    // BlockSizeFFT has no key of its own: each load starts it from BlockSizeFFTa, and SaveConfig
    // stores only the two sizes above.
    s.BlockSizeFFT = s.BlockSizeFFTa;
    s.Station = config.text("Station");
    s.Agregat = config.whole("Agregat", 1);
    s.Mode = config.text("Mode");
    // The first folder the file dialogs and the continuous record use: the user's home folder (the
    // root of the system drive on the platform these settings came from).
    s.InitDirOpen = config.text("InitDirOpen", defaultDataFolder());
    s.InitDirSave = config.text("InitDirSave", defaultDataFolder());
    s.FreqDescWaveN = config.whole("FreqDescWaveN", 8);
    s.Polus = config.whole("Polus", 72);
    s.FreqSety = config.whole("FreqSety", 50);
    s.FreqRotorN = config.real("FreqRotorN", 83.3);
    s.FreqOneGarmonic = config.real("FreqOneGarmonic", 1.38);
    s.NumberRotorRecord = config.whole("NumberRotorRecord", 17);
    s.StepDesc = config.real("StepDesc", 0.082);
    s.FreqDesc = config.whole("FreqDesc", 2677);
    s.FreqDescR = config.whole("FreqDescR", 2677);
    s.TimeRefresh = config.single("TimeRefresh", 0.25f);
    s.SolidMode = config.boolean("SolidMode", false);
    s.SolidFileName = config.text("SolidFileName", QStringLiteral("Varnetrix"));
    s.FreqADC = config.whole("FreqADC", 32000);
    // Called once TimeRefresh and FreqADC are in modValue, so that the recount works on the loaded
    // values and not on those from before.
    seam.AccountRefreshBlock();

    for (long j = 0; j <= 27; ++j)
        s.Remark(j) = remark.text(num("Remark", j));

    s.Clearance = config.whole("Clearance", 2500);
    s.FirstChannelActive = config.whole("FirstChannelActive", 1);

    // Read once and used twice, so that the menu check mark and the toolbar itself cannot start
    // out of step. The same holds for the other toolbar and the status bar.
    const bool toolbarMain = config.boolean("ViewToolbarMain", true);
    menu("mnuViewToolbarMain", toolbarMain);
    seam.setToolbarMainVisible(toolbarMain);
    const bool toolbarChannels = config.boolean("ViewToolbarChannels", true);
    menu("mnuViewToolbarChannels", toolbarChannels);
    seam.setToolbarChannelsVisible(toolbarChannels);
    const bool statusBar = config.boolean("ViewStatusBar", true);
    menu("mnuViewStatusBar", statusBar);
    seam.setStatusBarVisible(statusBar);
    menu("mnuFileFiles", config.boolean("ViewFiles", false));
    // The check mark is asked back from the menu, so the view opens according to what the item
    // really shows.
    if (seam.isMenuChecked(QStringLiteral("mnuFileFiles")))
        seam.showFilesView();
    s.ViewStyle = config.whole("ViewStyle", 1);

    menu("mnuSignalStatusBarParameter", signal.boolean("StatusBarParameter", true));
    menu("mnuSignalControl", signal.boolean("Control", true));
    menu("mnuSignalStatusBar", signal.boolean("StatusBar", true));
    menu("mnuSignalScaleX", signal.boolean("ScaleX", true));
    menu("mnuSignalScaleY", signal.boolean("ScaleY", true));
    item("mnuSignalCursor", signal.whole("Cursor", -1)); // -1: no cursor item
    menu("mnuSignalOtmetchick", signal.boolean("Otmetchick", true));
    menu("mnuSignalOtmetchickLine", signal.boolean("OtmetchickLine", true));
    menu("mnuSignalViewColorProperty", signal.boolean("SignalViewColorProperty", true));
    menu("mnuSignalLineCenter", signal.boolean("LineCenter", false));
    menu("mnuSignalLineZero", signal.boolean("LineZero", true));
    menu("mnuSignalBeginPoint", signal.boolean("BeginPoint", false));

    menu("mnuSpectrStatusBarParameter", spectr.boolean("StatusBarParameter", true));
    menu("mnuSpectrStatusBar", spectr.boolean("StatusBar", true));
    item("mnuSpectrCursor", spectr.whole("Cursor", -1));
    item("mnuSpectrGarmonicaN", spectr.shortInt("ViewGarmonic", 0));
    menu("mnuSpectrLinesProbeFreq", spectr.boolean("ViewLinesProbeFreq", false));
    s.SpectrViewType = spectr.shortInt("SpectrViewType", 1);
    // Called after the field is set, with the same value, so that the view and the stored type
    // agree; the Spectrum section below follows the same pattern.
    seam.SpectrViewTypeChange(s.SpectrViewType);
    // Here a stored 0 stands for no item, unlike the cursor keys, whose default is -1. It is
    // turned into kNoItem, while a value such as 2 goes through as item 2.
    const int32_t evaluation = spectr.whole("Evaluation", 0);
    item("mnuSpectrEvaluation", evaluation == 0 ? ConfigLoadSeam::kNoItem : evaluation);

    menu("mnuSpectrumStatusBar", spectrum.boolean("StatusBar", true));
    s.SpectrumViewType = spectrum.shortInt("SpectrumViewType", 1);
    seam.SpectrumViewTypeChange(s.SpectrumViewType);

    menu("mnuTraectoriaStatusBar", traectoria.boolean("StatusBar", true));
    menu("mnuTraectoriaCursor", traectoria.boolean("Cursor", false));
    menu("mnuTraectoriaCenterRotor", traectoria.boolean("CenterRotor", true));
    menu("mnuTraectoriaFirstGarmonic", traectoria.boolean("TraectoriaFirstGarmonic", false));
    // Kept in modValue as well as in the menu, so both are set from one read.
    s.TraectoriaOtmetchick = traectoria.boolean("TraectoriaOtmetchick", true);
    menu("mnuTraectoriaOtmetchick", s.TraectoriaOtmetchick);
    menu("mnuTraectoriaBeginPoint", traectoria.boolean("BeginPoint", true));

    // The overlay command toggles its item and takes Imposition from the new check, so it runs only
    // when the item differs from the stored value: at start (item unchecked) exactly when True, and
    // after a restored configuration it brings an overlay that is already on into line.
    const bool imposition = config.boolean("Imposition", false);
    // Set directly because the command below is skipped when the item already matches. When it
    // does run, as with a stored True and an unchecked item, it arrives at the same value.
    s.Imposition = imposition;
    if (seam.isMenuChecked(QStringLiteral("mnuViewImposition")) != imposition)
        seam.mnuViewImposition_Click();
    // The item keeps the check mark given to it above; without an overlay it is only made
    // unavailable.
    if (!imposition)
        seam.setMenuEnabled(QStringLiteral("mnuSignalViewColorProperty"), false);

    s.VisibleChannels = parameters.boolean("VisibleChannels", true);
    s.ColorType = parameters.boolean("ColorType", true);
    s.FileLastLoad = parameters.boolean("FileLastLoad", false);
    s.AutoY0 = parameters.boolean("AutoY0", true);
    s.ViewRealTime = parameters.boolean("ViewRealTime", false);
    s.AccountOffset = parameters.boolean("AccountOffset", true);
    s.StatusFilterConst = parameters.boolean("StatusFilterConst", true);
    s.StatusFilterBienie = parameters.boolean("StatusFilterBienie", false);
    s.SignalParameterMax = parameters.boolean("SignalParameterMax", true);
    s.SolidClerData = parameters.whole("SolidClerData", 0);
    s.ReminderConvertFile = parameters.boolean("ReminderConvertFile", true);
    s.ReminderOverload = parameters.boolean("ReminderOverload", true);
    s.ReminderClearenceMin = parameters.boolean("ReminderClearenceMin", true);
    s.ValueClearenceMin = parameters.whole("ValueClearenceMin", 500);
    s.ReminderClearenceMax = parameters.boolean("ReminderClearenceMax", true);
    s.ValueClearenceMax = parameters.whole("ValueClearenceMax", 4000);
    s.ReminderFileSave = parameters.boolean("ReminderFileSave", true);

    s.ColorLineOtmetchick = color.whole("ColorLineOtmetchick", 65535);
    s.ColorLinePorogOtmetchick = color.whole("ColorLinePorogOtmetchick", 65280);
    s.ColorLineCenterSignal = color.whole("ColorLineCenterSignal", 16776960);
    s.ColorBeginPoint = color.whole("ColorBeginPoint", 16711680);
    s.ColorLineY0Signal = color.whole("ColorLineY0Signal", 4144959);
    s.ColorGrid = color.whole("ColorGrid", 4144959);
    s.ColorLineSynchro = color.whole("ColorLineSynchro", 255);
    s.ColorCarsetSpectrum = color.whole("ColorCarsetSpectrum", 12632256);
    s.ColorText = color.whole("ColorText", 4144959);
    s.ColorLinesGarmonic = color.whole("ColorLinesGarmonic", 16777215);
    s.ColorLinesProbeFreq = color.whole("ColorLinesProbeFreq", 16711935);

    s.SaveProbe = config.boolean("SaveProbe", false);
    s.SaveFilter = config.boolean("SaveFilter", false);

    s.InputMode = synchro.shortInt("InputMode", 0);
    s.SynchroAdType = synchro.shortInt("SynchroAdType", 0);
    s.SynchroAdMode = synchro.shortInt("SynchroAdMode", 0);
    // The default is the last channel of the input mode, 16 or 32, so ChannelDifferential must
    // already be loaded.
    s.SynchroAdChannel = synchro.shortInt("SynchroAdChannel", s.ChannelDifferential == 1 ? 16 : 32);
    s.SynchroAdPorog = synchro.shortInt("SynchroAdPorog", 1000);

    s.ColorBackKitSel = config.shortInt("ColorBackKitSel", 1);
    item("mnuViewColorBack", s.ColorBackKitSel);
    // Only row 5 of the background table comes from the store, as six colours under ColorBackKit1
    // to ColorBackKit6; the other rows are not touched here.
    for (long j = 1; j <= 6; ++j)
        s.ColorBackKit(5, j) = config.whole(num("ColorBackKit", j), 0);

    s.SensorTestName = sensor.text("SensorName", QStringLiteral("-"));
    s.SensorRem = sensor.text("SensorRem");
    s.RazbrosIOP = sensor.whole("RazbrosIOP", 10);

    s.OtmetchickAuto = otmetchick.whole("OtmetchickAuto", 1);
    s.OtmetchickLevel = otmetchick.whole("OtmetchickLevel", 100);
    s.OtmetchickDirect = otmetchick.whole("OtmetchickDirect", 1);
    s.OtmetchickDrebezg = otmetchick.whole("OtmetchickDrebezg", 10);
    s.OtmetchickNoise = otmetchick.whole("OtmetchickNoise", 100);

    // The items set through menu() and item() in this block have no copy in modValue: after
    // loading, the menu holds their state.
    item("mnuFormaView", forma.whole("FormaView", 1));
    menu("mnuFormaViewColor", forma.boolean("FormaViewColor", false));
    menu("mnuFormaViewScale", forma.boolean("FormaViewScale", false));
    menu("mnuFormaValue", forma.boolean("FormaValue", false));
    s.SpicaN = forma.whole("SpicaN", 8);
    s.SpicaP = forma.whole("SpicaP", 1);
    s.SpicaD = forma.whole("SpicaD", 1);
    s.SpicaV = forma.whole("SpicaV", 1);
    item("mnuDiagramaViewType", forma.whole("DiagramaViewType", 1));
    item("mnuDiagramaView", forma.whole("DiagramaView", 1));
    menu("mnuDiagramaViewColor", forma.boolean("DiagramaViewColor", false));
    menu("mnuDiagramaViewScale", forma.boolean("DiagramaViewScale", false));
    menu("mnuDiagramaValue", forma.boolean("DiagramaValue", false));
    menu("mnuSpectrFormsValue", forma.boolean("SpectrFormsValue", false));

    s.Advice = config.boolean("Advice", true);
    s.AdviceN = config.whole("AdviceN", 0);

    // More markers than the table holds: its 100 are loaded.
    s.MarkerN = marker.count("MarkerN", 0, 0, settinglimits::kMarkersMax);
    // Markers are numbered from 1. With MarkerN at 0 nothing is read, and entries beyond MarkerN
    // keep what they held before.
    for (long n = 1; n <= s.MarkerN; ++n) {
        s.MarkerDate(n) = marker.date(num("MarkerDate", n), 0);
        // Padded to the fixed 50 characters that marker remarks have here; an absent remark
        // becomes "0" and 49 spaces.
        s.MarkerRemark(n) = fixedText50(marker.text(num("MarkerRemark", n), QStringLiteral("0")));
        s.MarkerColor(n) = marker.whole(num("MarkerColor", n), 0);
        s.MarkerOn(n) = marker.whole(num("MarkerOn", n), 1);
        s.MarkerShift(n) = marker.whole(num("MarkerShift", n), 0);
    }
}

// Checks first whether the store can be read, then how the last run ended, and loads last, so that
// a reset chosen by the user is already in effect when the values are read.
void LoadConfig(ConfigLoadSeam &seam)
{
    if (!settings::readOk(kSettingsApp)) {
        // How the last run ended is not known, and the program runs on its defaults: it says so
        // rather than asking about a last run that may well have ended normally.
        ShowSettingsNotRead(settings::storeFolder());
    } else {
        // An absent key or a text that is not a number counts as 0 too, so the question below also
        // appears then.
        const int32_t goodRun =
            toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("GoodRun"),
                                         QStringLiteral("0")))
                .value_or(0);
        if (goodRun == 0) {
            const QString question = QStringLiteral("Последний раз программа ") + dialogs::productTitle() +
                                     QStringLiteral(" была завершена не корректно.") + QLatin1Char('\n') +
                                     QStringLiteral("Запустить программу в защищенном режиме?");
            // The protected mode consists of clearing the stored settings: ResetConfig leaves the
            // list of recent files, and the load below then finds defaults for the rest. Any
            // answer but Yes keeps the settings.
            if (dialogs::MsgBox(question, dialogs::vbYesNo + dialogs::vbExclamation, QStringLiteral("Внимание")) ==
                dialogs::vbYes)
                ResetConfig();
        }
    }
    // Marks this run as not yet ended. It must come after the read above, which would otherwise
    // find 0 at every start, and after ResetConfig, which would delete it. A non-zero value has to
    // be stored at a normal end for the next start to skip the question.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("0"));
    LoadConfigReg(seam);
}

namespace {
// Each kind of message has its own flag, so that having shown one does not hold back another. They
// last until resetSettingsWriteNotice clears them.
bool g_settingsNotWrittenShown = false;
// Set by the message about reading; it also silences later write failures that have the same
// cause.
bool g_settingsNotReadShown = false;
bool g_settingsTooLargeShown = false;
// The program is ending (a SettingsEnding lives) / the message of that end has been shown.
int g_ending = 0;
bool g_settingsLostShown = false;

// The opening shared by the three messages about failed writing. The folder is shown with the
// platform's own separators, and the closing line break lets the caller add its sentence directly.
QString settingsFolderLines(const QString &folder)
{
    return QStringLiteral("Настройки программы не удалось записать в папку:") + QLatin1Char('\n')
           + QDir::toNativeSeparators(folder) + QLatin1Char('\n');
}
} // namespace

QString settingsNotWrittenText(const QString &folder)
{
    return settingsFolderLines(folder)
           + QStringLiteral("Программа продолжает работу с настройками в памяти и запишет их, когда папка станет "
                            "доступна для записи.");
}

// Has its own opening because it speaks of reading, and settingsFolderLines speaks of writing.
QString settingsNotReadText(const QString &folder)
{
    return QStringLiteral("Настройки программы не удалось прочитать из папки:") + QLatin1Char('\n')
           + QDir::toNativeSeparators(folder) + QLatin1Char('\n')
           + QStringLiteral("Программа работает с параметрами по умолчанию (коэффициенты преобразования каналов, "
                            "число полюсов ротора и другие), пока настройки не удастся прочитать: откройте доступ "
                            "к папке и перезапустите программу.")
           + QLatin1Char('\n')
           + QStringLiteral("Записанные настройки остаются как есть; изменения, сделанные сейчас, будут записаны в "
                            "них, когда папка станет доступна.");
}

// Unlike settingsNotWrittenText it promises no later writing. The 16 MB is part of the text and
// not taken from a constant, so it has to be kept equal to the store's limit by hand.
QString settingsTooLargeText(const QString &folder)
{
    return settingsFolderLines(folder)
           + QStringLiteral("Файл настроек стал бы больше 16 МБ, и программа не смогла бы его прочитать. Программа "
                            "продолжает работу с настройками в памяти.");
}

QString settingsLostText(const QString &folder)
{
    return settingsFolderLines(folder)
           + QStringLiteral("Программа завершает работу; изменения настроек, которые не удалось записать, будут "
                            "потеряны.");
}

// Picks the message by state and cause: while the program is ending, the one about lost changes;
// otherwise the one for the kind of the last failure. Each is shown once per flag, since one
// unwritable folder can make many saves fail.
void ShowSettingsNotWritten(const QString &folder)
{
    if (g_ending > 0) {
        if (g_settingsLostShown)
            return;
        // Raised before the box opens, so that another failure reported while the user is still
        // reading does not open a second box. The other flags are raised in the same order.
        g_settingsLostShown = true;
        dialogs::MsgBox(settingsLostText(folder), dialogs::vbExclamation, QStringLiteral("Внимание"));
        return;
    }
    switch (settings::lastWriteFailure()) {
    case settings::WriteFailure::NotRead:
        // The message at start said that the settings are written once they can be read.
        if (g_settingsNotReadShown)
            return;
        // If no message about reading has been shown, this failure is reported with the general
        // text below.
        break;
    case settings::WriteFailure::TooLarge:
        if (g_settingsTooLargeShown)
            return;
        g_settingsTooLargeShown = true;
        dialogs::MsgBox(settingsTooLargeText(folder), dialogs::vbExclamation, QStringLiteral("Внимание"));
        return;
    default:
        break;
    }
    if (g_settingsNotWrittenShown)
        return;
    g_settingsNotWrittenShown = true;
    dialogs::MsgBox(settingsNotWrittenText(folder), dialogs::vbExclamation, QStringLiteral("Внимание"));
}

// Does not test its flag, so each call shows the message; the flag is for ShowSettingsNotWritten.
void ShowSettingsNotRead(const QString &folder)
{
    g_settingsNotReadShown = true;
    dialogs::MsgBox(settingsNotReadText(folder), dialogs::vbExclamation, QStringLiteral("Внимание"));
}

// Ending is counted, so these objects may be nested. The first takes the count from 0 to 1 and
// allows the message about lost changes again; a second, from 1 to 2, leaves the flag alone, so
// the message is not repeated inside the same ending.
SettingsEnding::SettingsEnding()
{
    if (g_ending++ == 0)
        g_settingsLostShown = false;
}

// When the count is back at 0, for instance because the end was called off, failures get the
// ordinary messages again.
SettingsEnding::~SettingsEnding()
{
    --g_ending;
}

// Until this has run, a failed write does not reach ShowSettingsNotWritten from the store.
void InstallSettingsWriteNotice()
{
    settings::setWriteFailureHandler([](const QString &folder) { ShowSettingsNotWritten(folder); });
}

// Lets each message appear once more. The count of endings is left alone, because it belongs to
// the SettingsEnding objects still alive.
void resetSettingsWriteNotice()
{
    g_settingsNotWrittenShown = false;
    g_settingsNotReadShown = false;
    g_settingsTooLargeShown = false;
    g_settingsLostShown = false;
}

// Stores the measurement set-up: the Config, Channel, ProbeFreq, Filter, Remark and Synchro
// sections, of which Config only in part. Menu states, colours, markers and the other sections
// that LoadConfigReg reads are not written here. The three guard objects are destroyed in reverse
// order, so the batch ends first and the record's set-up comes back last.
void SaveConfig()
{
    // While a record described by a table made up for it is shown (a WAVE file), the user's set-up
    // held apart is what is stored, not the record's: it is put in force for the writing only.
    struct HeldInForce {
        MeasurementState &s;
        // Swaps the held set-up with the one in modValue; with nothing held, both the constructor
        // and the destructor do nothing.
        explicit HeldInForce(MeasurementState &state) : s(state)
        {
            if (s.UserSetupHeld)
                exchangeUserSetup(*s.UserSetupHeld, s);
        }
        // The second exchange undoes the first, also when the function is left early, so the
        // record shown gets its own table back.
        ~HeldInForce()
        {
            if (s.UserSetupHeld)
                exchangeUserSetup(*s.UserSetupHeld, s);
        }
    } held(modValue);
    // The set-up stored is the one the next measurement takes, never the rows and rates of a record
    // shown (a file opened, a live record stopped short).
    const acquisition::AppliedForStoring applied(modValue);
    const MeasurementState &s = modValue;
    settings::Batch batch;

    // Each value is written in the text form that its reader in LoadConfigReg expects, under the
    // same section and key. A mismatch would make the next load fall back to the default.
    save("Config", "Polus", wholeText(s.Polus));
    save("Config", "FreqSety", wholeText(s.FreqSety));
    save("Config", "NumberRotorRecord", wholeText(s.NumberRotorRecord));
    save("Config", "StepDesc", doubleText(s.StepDesc));
    save("Config", "FreqDesc", wholeText(s.FreqDesc));
    save("Config", "FreqDescR", wholeText(s.FreqDescR));
    save("Config", "FreqOneGarmonic", doubleText(s.FreqOneGarmonic));
    save("Config", "Station", s.Station);
    save("Config", "Agregat", wholeText(s.Agregat));
    save("Config", "Mode", s.Mode);
    save("Config", "Imposition", boolText(s.Imposition));
    save("Config", "FirstChannelActive", wholeText(s.FirstChannelActive));
    save("Config", "BlockSizeFFTa", wholeText(s.BlockSizeFFTa));
    save("Config", "BlockSizeFFTr", wholeText(s.BlockSizeFFTr));

    // All 32 rows are stored, including channels that are off or unused in differential mode, so
    // their settings are there when they are needed again.
    for (long i = 1; i <= 32; ++i) {
        save("Channel", num("Channel", i), wholeText(s.ChannelOn(i)));
        save("Channel", num("Active", i), wholeText(s.Active(i)));
        save("Channel", num("Type", i), wholeText(s.ChannelType(i)));
        save("Channel", num("Place", i), s.Place(i));
        save("Channel", num("Direct", i), s.Direct(i));
        save("Channel", num("Ku", i), singleText(s.Ku(i)));
        save("Channel", num("Zero", i), wholeText(s.Zero(i)));
        save("Channel", num("KS", i), singleText(s.KS(i)));
        save("Channel", num("ChannelColor", i), wholeText(s.ChannelColor(i)));
        save("Channel", num("Volume", i), wholeText(s.ChannelVolume(i)));
        save("Channel", num("SensorName", i), s.SensorName(i));
        save("Channel", num("ChannelY", i), wholeText(s.ChannelY(i)));
        save("Channel", num("ChannelYm", i), wholeText(s.ChannelYm(i)));
        save("Channel", num("ChannelLineWidthSignal", i), wholeText(s.ChannelLineWidthSignal(i)));
        save("Channel", num("ChannelLineWidthSpectr", i), wholeText(s.ChannelLineWidthSpectr(i)));
        for (long k = 1; k <= 7; ++k)
            save("ProbeFreq", num2("ProbeFreq", k, i), singleText(s.ProbeFreq(k, i)));
        for (long k = 1; k <= 4; ++k)
            save("Filter", num2("Filter", k, i), singleText(s.Filter(k, i)));
    }

    for (long j = 0; j <= 27; ++j)
        save("Remark", num("Remark", j), s.Remark(j));

    save("Channel", QStringLiteral("ChannelDifferential"), wholeText(s.ChannelDifferential));
    // The row count comes from liveWindowRows and not straight from the SignalDataN field, unlike
    // the neighbouring values, which are copied as they stand.
    save("Config", QStringLiteral("SignalDataN"), wholeText(liveWindowRows(s)));

    save("Synchro", QStringLiteral("InputMode"), wholeText(s.InputMode));
    save("Synchro", QStringLiteral("SynchroAdType"), wholeText(s.SynchroAdType));
    save("Synchro", QStringLiteral("SynchroAdMode"), wholeText(s.SynchroAdMode));
    save("Synchro", QStringLiteral("SynchroAdChannel"), wholeText(s.SynchroAdChannel));
    save("Synchro", QStringLiteral("SynchroAdPorog"), wholeText(s.SynchroAdPorog));

    save("Config", QStringLiteral("ViewStyle"), wholeText(s.ViewStyle));
    save("Config", QStringLiteral("SolidMode"), boolText(s.SolidMode));
    save("Config", QStringLiteral("FreqADC"), wholeText(s.FreqADC));
    save("Config", QStringLiteral("FreqRotorN"), doubleText(s.FreqRotorN));
    save("Config", QStringLiteral("TimeRefresh"), singleText(s.TimeRefresh));
    save("Config", QStringLiteral("Clearance"), wholeText(s.Clearance));
    save("Config", QStringLiteral("SaveProbe"), boolText(s.SaveProbe));
    save("Config", QStringLiteral("SaveFilter"), boolText(s.SaveFilter));
    save("Config", QStringLiteral("InitDirOpen"), s.InitDirOpen);
    // With no data file in memory there is no path to store: the last one stays for the next start.
    if (!s.PathFileData.isEmpty())
        save("Config", QStringLiteral("PathFileData"), s.PathFileData);
}

// Clears the whole store of the program except the list of recent files, which is read out first
// and put back afterwards. modValue is not changed: the defaults take effect with the next load.
void ResetConfig()
{
    settings::Batch batch;
    const QString recent = QStringLiteral("Recent");
    QStringList files;
    // Must be read before the deletion below. Keys run from 1 to 9 and the list from 0, hence n -
    // 1 when writing back.
    for (int n = 1; n <= 9; ++n)
        files << settings::GetSetting(kSettingsApp, recent, QString::number(n));
    settings::DeleteSetting(kSettingsApp);
    for (int n = 1; n <= 9; ++n)
        settings::SaveSetting(kSettingsApp, recent, QString::number(n), files[n - 1]);
    // Gives the emptied store one active channel, the same choice that LoadConfigReg makes when it
    // finds none.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Active1"), QStringLiteral("1"));
}

// Sets the starting state, counts the launch and builds the lookup tables. The counter is kept
// under kLaunchCounterApp, apart from the kSettingsApp that ResetConfig clears.
void StartUpMainPrepare()
{
    modValue.BlockNumber = 1;
    // Nothing measured or read yet: the samples in memory hold nothing to lose.
    modValue.RecordEmpty = true;
    const QString section = QStringLiteral("Varnetrix"), key = QStringLiteral("Start");
    // A counter that cannot be read is not counted on: one more than nothing would replace it.
    if (settings::readOk(kLaunchCounterApp)) {
        // A counter that is not a number starts again from 0.
        const double starts =
            toDouble(settings::GetSetting(kLaunchCounterApp, section, key, QStringLiteral("0"))).value_or(0);
        // A stored 41 becomes 42, and an absent counter becomes 1.
        settings::SaveSetting(kLaunchCounterApp, section, key, doubleText(starts + 1));
    }
    InitLookupTables();
}
