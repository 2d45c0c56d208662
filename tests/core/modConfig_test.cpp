#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/iniFormat.h"
#include "platform/settings/settings.h"
#include "tests/support/NoOverride.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace {

// Stands in for the main window: records what the load does to menus, bars and handlers.
class RecordingSeam : public ConfigLoadSeam {
public:
    // Keyed by menu name. A menu the load never touched counts as unchecked, so an expected true
    // can come only from a call.
    std::map<QString, bool> checked;
    // Holds the opposite of what setMenuEnabled is given: true means the load has explicitly
    // switched the menu off.
    std::map<QString, bool> disabled;
    // The last index given for each menu array. The tests read it with at(), which throws when the
    // load never set the array, so a forgotten call cannot pass for index 0.
    std::map<QString, int> items;
    // The bars start hidden, the opposite of their defaults, so the default test sees true only if
    // the load really showed them.
    bool toolbarMain = false, toolbarChannels = false, statusBar = false;
    int filesViewShown = 0, impositionClicks = 0;
    // Every call is kept in order. Comparing with a vector of one element checks both the type
    // passed and that the handler ran exactly once per load.
    std::vector<int16_t> spectrTypes, spectrumTypes;

    void setMenuChecked(const QString &m, bool c) override { checked[m] = c; }
    bool isMenuChecked(const QString &m) const override
    {
        auto it = checked.find(m);
        return it != checked.end() && it->second;
    }
    void setMenuEnabled(const QString &m, bool e) override { disabled[m] = !e; }
    void checkMenuItem(const QString &a, int i) override { items[a] = i; }
    void setToolbarMainVisible(bool v) override { toolbarMain = v; }
    void setToolbarChannelsVisible(bool v) override { toolbarChannels = v; }
    void setStatusBarVisible(bool v) override { statusBar = v; }
    void showFilesView() override { ++filesViewShown; }
    void SpectrViewTypeChange(int16_t t) override { spectrTypes.push_back(t); }
    void SpectrumViewTypeChange(int16_t t) override { spectrumTypes.push_back(t); }
    // Behaves as a toggle, not a setter: each call flips the check mark and copies it to
    // modValue.Imposition. The load must therefore compare the present state with the stored one
    // before calling it, because a needless second click would undo the first.
    void mnuViewImposition_Click() override
    {
        ++impositionClicks;
        checked["mnuViewImposition"] = !isMenuChecked("mnuViewImposition");
        modValue.Imposition = checked["mnuViewImposition"];
    }
};

// Writes the text exactly as given, without the formatting the save applies, so a test can plant
// malformed or out-of-range values.
void store(const char *section, const QString &key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), key, text);
}
QString stored(const char *section, const QString &key, const QString &def = QStringLiteral("<none>"))
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, def);
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { freshState(); }
    void TearDown() override { resetMeasurementState(); }
    // Called by SetUp and also in the middle of tests, where it stands for a new start of the
    // program: whatever modValue holds after the next load must then come from the store or the
    // defaults. The lookup tables are initialised after the reset, so that the load finds them
    // ready.
    static void freshState()
    {
        resetMeasurementState();
        InitLookupTables();
    }
    // A store of its own for each test, as the framework builds a new fixture object every time.
    // Tests that move the store elsewhere return it to temp.path() before they end.
    TempSettingsStore temp;
    RecordingSeam seam;
};

// Boolean keys that set option menus: section, key, menu, default.
struct MenuKey {
    // The menu name is listed apart from the key because it does not always follow from it:
    // Config/ViewFiles drives mnuFileFiles, and Spectr/ViewLinesProbeFreq drives
    // mnuSpectrLinesProbeFreq.
    const char *section, *key, *menu;
    bool def;
};
// A key is identified by section and name together. BeginPoint, for example, defaults to false
// under Signal and to true under Traectoria, and StatusBar stands in four sections.
const MenuKey kMenuKeys[] = {
    {"Config", "ViewToolbarMain", "mnuViewToolbarMain", true},
    {"Config", "ViewToolbarChannels", "mnuViewToolbarChannels", true},
    {"Config", "ViewStatusBar", "mnuViewStatusBar", true},
    {"Config", "ViewFiles", "mnuFileFiles", false},
    {"Signal", "StatusBarParameter", "mnuSignalStatusBarParameter", true},
    {"Signal", "Control", "mnuSignalControl", true},
    {"Signal", "StatusBar", "mnuSignalStatusBar", true},
    {"Signal", "ScaleX", "mnuSignalScaleX", true},
    {"Signal", "ScaleY", "mnuSignalScaleY", true},
    {"Signal", "Otmetchick", "mnuSignalOtmetchick", true},
    {"Signal", "OtmetchickLine", "mnuSignalOtmetchickLine", true},
    {"Signal", "SignalViewColorProperty", "mnuSignalViewColorProperty", true},
    {"Signal", "LineCenter", "mnuSignalLineCenter", false},
    {"Signal", "LineZero", "mnuSignalLineZero", true},
    {"Signal", "BeginPoint", "mnuSignalBeginPoint", false},
    {"Spectr", "StatusBarParameter", "mnuSpectrStatusBarParameter", true},
    {"Spectr", "StatusBar", "mnuSpectrStatusBar", true},
    {"Spectr", "ViewLinesProbeFreq", "mnuSpectrLinesProbeFreq", false},
    {"Spectrum", "StatusBar", "mnuSpectrumStatusBar", true},
    {"Traectoria", "StatusBar", "mnuTraectoriaStatusBar", true},
    {"Traectoria", "Cursor", "mnuTraectoriaCursor", false},
    {"Traectoria", "CenterRotor", "mnuTraectoriaCenterRotor", true},
    {"Traectoria", "TraectoriaFirstGarmonic", "mnuTraectoriaFirstGarmonic", false},
    {"Traectoria", "TraectoriaOtmetchick", "mnuTraectoriaOtmetchick", true},
    {"Traectoria", "BeginPoint", "mnuTraectoriaBeginPoint", true},
    {"FormaRotor", "FormaViewColor", "mnuFormaViewColor", false},
    {"FormaRotor", "FormaViewScale", "mnuFormaViewScale", false},
    {"FormaRotor", "FormaValue", "mnuFormaValue", false},
    {"FormaRotor", "DiagramaViewColor", "mnuDiagramaViewColor", false},
    {"FormaRotor", "DiagramaViewScale", "mnuDiagramaViewScale", false},
    {"FormaRotor", "DiagramaValue", "mnuDiagramaValue", false},
    {"FormaRotor", "SpectrFormsValue", "mnuSpectrFormsValue", false},
};

// Menu arrays: section, key, array, stored default, item checked by default, a stored value.
struct ItemKey {
    const char *section, *key, *array;
    // defItem is what the load must pass to checkMenuItem when the key is missing. kNoItem is
    // passed like any index, so the load makes the call even when no item is to be checked.
    int defItem, value;
};
// The value in each row differs from defItem, so a load that ignores the key fails the round trip.
// ColorBackKitSel also stands in kShortKeys and must have the same default and value there, since
// both tables write the same key.
const ItemKey kItemKeys[] = {
    {"Signal", "Cursor", "mnuSignalCursor", ConfigLoadSeam::kNoItem, 2},
    {"Spectr", "Cursor", "mnuSpectrCursor", ConfigLoadSeam::kNoItem, 1},
    {"Spectr", "ViewGarmonic", "mnuSpectrGarmonicaN", 0, 3},
    {"Spectr", "Evaluation", "mnuSpectrEvaluation", ConfigLoadSeam::kNoItem, 2},
    {"Config", "ColorBackKitSel", "mnuViewColorBack", 1, 4},
    {"FormaRotor", "FormaView", "mnuFormaView", 1, 2},
    {"FormaRotor", "DiagramaViewType", "mnuDiagramaViewType", 1, 2},
    {"FormaRotor", "DiagramaView", "mnuDiagramaView", 1, 2},
};

// Boolean members the load reads (SaveConfig writes none of these except where noted).
struct BoolKey {
    const char *section, *key;
    // A pointer to member lets one loop store, load and compare all rows: s.*k.member picks the
    // field of whichever state is being checked.
    bool MeasurementState::*member;
    bool def;
};
// Traectoria/TraectoriaOtmetchick is in kMenuKeys as well: one key sets both a menu and a member.
// Its default must be the same in both tables, or the round trip would write two different texts
// to it and the second would win.
const BoolKey kBoolKeys[] = {
    {"Parameters", "VisibleChannels", &MeasurementState::VisibleChannels, true},
    {"Parameters", "ColorType", &MeasurementState::ColorType, true},
    {"Parameters", "FileLastLoad", &MeasurementState::FileLastLoad, false},
    {"Parameters", "AutoY0", &MeasurementState::AutoY0, true},
    {"Parameters", "ViewRealTime", &MeasurementState::ViewRealTime, false},
    {"Parameters", "AccountOffset", &MeasurementState::AccountOffset, true},
    {"Parameters", "StatusFilterConst", &MeasurementState::StatusFilterConst, true},
    {"Parameters", "StatusFilterBienie", &MeasurementState::StatusFilterBienie, false},
    {"Parameters", "SignalParameterMax", &MeasurementState::SignalParameterMax, true},
    {"Parameters", "ReminderConvertFile", &MeasurementState::ReminderConvertFile, true},
    {"Parameters", "ReminderOverload", &MeasurementState::ReminderOverload, true},
    {"Parameters", "ReminderClearenceMin", &MeasurementState::ReminderClearenceMin, true},
    {"Parameters", "ReminderClearenceMax", &MeasurementState::ReminderClearenceMax, true},
    {"Parameters", "ReminderFileSave", &MeasurementState::ReminderFileSave, true},
    {"Config", "SolidMode", &MeasurementState::SolidMode, false},
    {"Config", "SaveProbe", &MeasurementState::SaveProbe, false},
    {"Config", "SaveFilter", &MeasurementState::SaveFilter, false},
    {"Config", "Advice", &MeasurementState::Advice, true},
    {"Traectoria", "TraectoriaOtmetchick", &MeasurementState::TraectoriaOtmetchick, true},
};

// 32-bit whole members that are not per channel: section, key, member, default, a stored value.
struct WholeKey {
    const char *section, *key;
    int32_t MeasurementState::*member;
    int32_t def, value;
};
// A stored value must differ from the default, or a key that is never read would go unnoticed. It
// must also be one the load accepts, because values off a key's list are replaced by the default.
// A new row has to meet both conditions.
const WholeKey kWholeKeys[] = {
    {"Config", "ScaleSpectr", &MeasurementState::ScaleSpectr, 2, 0},
    {"Channel", "ChannelDifferential", &MeasurementState::ChannelDifferential, 0, 1},
    {"Config", "SignalDataN", &MeasurementState::SignalDataN, 32768, 65536},
    {"Config", "BlockSizeFFTa", &MeasurementState::BlockSizeFFTa, 1048576, 8192},
    {"Config", "BlockSizeFFTr", &MeasurementState::BlockSizeFFTr, 1048576, 4096},
    {"Config", "Agregat", &MeasurementState::Agregat, 1, 7},
    {"Config", "FreqDescWaveN", &MeasurementState::FreqDescWaveN, 8, 3},
    {"Config", "Polus", &MeasurementState::Polus, 72, 48},
    {"Config", "FreqSety", &MeasurementState::FreqSety, 50, 60},
    {"Config", "NumberRotorRecord", &MeasurementState::NumberRotorRecord, 17, 5},
    {"Config", "FreqDesc", &MeasurementState::FreqDesc, 2677, 5000},
    {"Config", "FreqDescR", &MeasurementState::FreqDescR, 2677, 4000},
    {"Config", "FreqADC", &MeasurementState::FreqADC, 32000, 64000},
    {"Config", "Clearance", &MeasurementState::Clearance, 2500, 1800},
    {"Config", "FirstChannelActive", &MeasurementState::FirstChannelActive, 1, 5},
    {"Config", "ViewStyle", &MeasurementState::ViewStyle, 1, 6},
    {"Parameters", "SolidClerData", &MeasurementState::SolidClerData, 0, 1},
    {"Parameters", "ValueClearenceMin", &MeasurementState::ValueClearenceMin, 500, 300},
    {"Parameters", "ValueClearenceMax", &MeasurementState::ValueClearenceMax, 4000, 5000},
    {"Color", "ColorLineOtmetchick", &MeasurementState::ColorLineOtmetchick, 65535, 1},
    {"Color", "ColorLinePorogOtmetchick", &MeasurementState::ColorLinePorogOtmetchick, 65280, 2},
    {"Color", "ColorLineCenterSignal", &MeasurementState::ColorLineCenterSignal, 16776960, 3},
    {"Color", "ColorBeginPoint", &MeasurementState::ColorBeginPoint, 16711680, 4},
    {"Color", "ColorLineY0Signal", &MeasurementState::ColorLineY0Signal, 4144959, 5},
    {"Color", "ColorGrid", &MeasurementState::ColorGrid, 4144959, 6},
    {"Color", "ColorLineSynchro", &MeasurementState::ColorLineSynchro, 255, 7},
    {"Color", "ColorCarsetSpectrum", &MeasurementState::ColorCarsetSpectrum, 12632256, 8},
    {"Color", "ColorText", &MeasurementState::ColorText, 4144959, 9},
    {"Color", "ColorLinesGarmonic", &MeasurementState::ColorLinesGarmonic, 16777215, 10},
    {"Color", "ColorLinesProbeFreq", &MeasurementState::ColorLinesProbeFreq, 16711935, 11},
    {"Sensor", "RazbrosIOP", &MeasurementState::RazbrosIOP, 10, 15},
    {"Otmetchick", "OtmetchickAuto", &MeasurementState::OtmetchickAuto, 1, 0},
    {"Otmetchick", "OtmetchickLevel", &MeasurementState::OtmetchickLevel, 100, 250},
    {"Otmetchick", "OtmetchickDirect", &MeasurementState::OtmetchickDirect, 1, -1},
    {"Otmetchick", "OtmetchickDrebezg", &MeasurementState::OtmetchickDrebezg, 10, 20},
    {"Otmetchick", "OtmetchickNoise", &MeasurementState::OtmetchickNoise, 100, 50},
    {"FormaRotor", "SpicaN", &MeasurementState::SpicaN, 8, 12},
    {"FormaRotor", "SpicaP", &MeasurementState::SpicaP, 1, 30},
    {"FormaRotor", "SpicaD", &MeasurementState::SpicaD, 1, 0},
    {"FormaRotor", "SpicaV", &MeasurementState::SpicaV, 1, 0},
    {"Config", "AdviceN", &MeasurementState::AdviceN, 0, 12},
};

// The 16-bit members need a table of their own, because a pointer to an int16_t member cannot be
// held in a WholeKey.
struct ShortKey {
    const char *section, *key;
    int16_t MeasurementState::*member;
    int16_t def, value;
};
const ShortKey kShortKeys[] = {
    {"Spectr", "SpectrViewType", &MeasurementState::SpectrViewType, 1, 0},
    {"Spectrum", "SpectrumViewType", &MeasurementState::SpectrumViewType, 1, 0},
    {"Synchro", "InputMode", &MeasurementState::InputMode, 0, 3},
    {"Synchro", "SynchroAdType", &MeasurementState::SynchroAdType, 0, 1},
    {"Synchro", "SynchroAdMode", &MeasurementState::SynchroAdMode, 0, 1},
    {"Synchro", "SynchroAdChannel", &MeasurementState::SynchroAdChannel, 32, 16},
    {"Synchro", "SynchroAdPorog", &MeasurementState::SynchroAdPorog, 1000, -200},
    {"Config", "ColorBackKitSel", &MeasurementState::ColorBackKitSel, 1, 4},
};

} // namespace

// The reference for all defaults: nothing is stored, so every value compared here comes from the
// load itself. The other tests reuse these numbers, such as 72 for Polus and 10 for Ku, to tell
// that a key was missing or refused.
TEST_F(ConfigTest, EmptyStoreGivesEveryDefault)
{
    LoadConfigReg(seam);
    const MeasurementState &s = modValue;

    for (const MenuKey &k : kMenuKeys)
        EXPECT_EQ(seam.isMenuChecked(k.menu), k.def) << k.menu;
    for (const ItemKey &k : kItemKeys)
        EXPECT_EQ(seam.items.at(k.array), k.defItem) << k.array;
    for (const BoolKey &k : kBoolKeys)
        EXPECT_EQ(s.*k.member, k.def) << k.key;
    for (const WholeKey &k : kWholeKeys)
        EXPECT_EQ(s.*k.member, k.def) << k.key;
    for (const ShortKey &k : kShortKeys)
        EXPECT_EQ(s.*k.member, k.def) << k.key;

    for (long i = 1; i <= 32; ++i) {
        EXPECT_EQ(s.ChannelOn(i), 1);
        // No channel is marked active in an empty store, so the load activates channel 1 itself.
        // It does so only when none is marked: the save test marks channels 3, 6, 9 and so on, and
        // there channel 1 stays inactive.
        EXPECT_EQ(s.Active(i), i == 1 ? 1 : 0) << "channel 1 made active";
        EXPECT_EQ(s.ChannelType(i), 1);
        EXPECT_EQ(s.Ku(i), 10.0f);
        EXPECT_EQ(s.KS(i), 0.0f);
        EXPECT_EQ(s.Zero(i), 0);
        EXPECT_EQ(s.ChannelVolume(i), 0);
        EXPECT_TRUE(s.Place(i).isEmpty() && s.Direct(i).isEmpty() && s.SensorName(i).isEmpty());
        EXPECT_EQ(s.ProbeFreq(1, i), -1.0f);
        EXPECT_EQ(s.ProbeFreq(7, i), -1.0f);
        EXPECT_EQ(s.Filter(4, i), -1.0f);
        // The built-in colours count from 0 and the channels from 1, hence i - 1.
        EXPECT_EQ(s.ChannelColor(i), s.DefaultChannelColors(i - 1));
        EXPECT_EQ(s.ChannelLineWidthSignal(i), 1);
        EXPECT_EQ(s.ChannelLineWidthSpectr(i), 1);
    }
    for (long t = 0; t <= 9; ++t)
        EXPECT_EQ(s.ColorTypeKit(t), s.ColorTypeKitDefault(t));
    // A derived count: all 32 channels are on by default and ChannelDifferential is 0, so all 32
    // inputs count.
    EXPECT_EQ(s.ChannelOnCount, 32);
    // Follows from ScaleSpectr: 28 for the default 2, while the round trip below stores 0 and gets
    // 10.
    EXPECT_EQ(s.SpectrGridCount, 28);
    EXPECT_EQ(s.SignalBegin, 1);
    // The shown range is not a key: it starts at 1 and ends at SignalDataN, here 32768.
    EXPECT_EQ(s.SignalEnd, 32768);
    EXPECT_EQ(s.BlockSizeFFT, 1048576);
    EXPECT_DOUBLE_EQ(s.FreqRotorN, 83.3);
    EXPECT_DOUBLE_EQ(s.FreqOneGarmonic, 1.38);
    EXPECT_DOUBLE_EQ(s.StepDesc, 0.082);
    EXPECT_EQ(s.TimeRefresh, 0.25f);
    // Derived from the refresh time and the rate: 0.25 s at 2677 Hz is about 669 frames, and 512
    // is the largest power of two within that. In the same way 1000 frames give 512 and 200 frames
    // give 128 in the tests below.
    EXPECT_EQ(s.RefreshBlock, 512);
    EXPECT_EQ(s.SolidFileName, "Varnetrix");
    EXPECT_EQ(s.InitDirOpen, QDir::homePath() + "/");
    EXPECT_EQ(s.InitDirSave, QDir::homePath() + "/");
    EXPECT_TRUE(s.Station.isEmpty() && s.Mode.isEmpty() && s.Remark(27).isEmpty());
    EXPECT_EQ(s.SensorTestName, "-");
    EXPECT_TRUE(s.SensorRem.isEmpty());
    for (long j = 1; j <= 6; ++j)
        EXPECT_EQ(s.ColorBackKit(5, j), 0);
    EXPECT_EQ(s.MarkerN, 0);

    EXPECT_TRUE(seam.toolbarMain && seam.toolbarChannels && seam.statusBar);
    EXPECT_EQ(seam.filesViewShown, 0);
    // The view handlers run even when the stored type is missing, once each and with the default
    // type.
    EXPECT_EQ(seam.spectrTypes, std::vector<int16_t>{1});
    EXPECT_EQ(seam.spectrumTypes, std::vector<int16_t>{1});
    EXPECT_EQ(seam.impositionClicks, 0);
    EXPECT_FALSE(s.Imposition);
    // This menu follows the overlay: it is off while Imposition is off and is enabled again when
    // the overlay is switched on.
    EXPECT_TRUE(seam.disabled["mnuSignalViewColorProperty"]);
    // Defaults must stay in memory. Written to the file, they would look like the user's own
    // choices from then on.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()) << "the load writes nothing";
}

// Plants a value other than the default for every key in the tables, then checks members, menus
// and values derived from them after one load. The texts are made with the settingsText helpers or
// written by hand, not by SaveConfig, so this test covers the reading side alone.
TEST_F(ConfigTest, KeysOfTheirOwnWritersRoundTrip)
{
    using namespace settingsText;
    // Storing the opposite of each default makes an unread key visible whichever way its default
    // goes.
    for (const MenuKey &k : kMenuKeys)
        store(k.section, k.key, boolText(!k.def));
    for (const ItemKey &k : kItemKeys)
        store(k.section, k.key, wholeText(k.value));
    for (const BoolKey &k : kBoolKeys)
        store(k.section, k.key, boolText(!k.def));
    for (const WholeKey &k : kWholeKeys)
        store(k.section, k.key, wholeText(k.value));
    for (const ShortKey &k : kShortKeys)
        store(k.section, k.key, wholeText(k.value));
    // Gives 60 down to 51, ten different values that the load accepts; 0 and 65 are refused, as
    // the fall-back test shows.
    for (long t = 0; t <= 9; ++t)
        store("Config", QString("ColorTypeKit%1").arg(t), wholeText(60 - t));
    for (long j = 1; j <= 6; ++j)
        store("Config", QString("ColorBackKit%1").arg(j), wholeText(j * 40));
    store("Config", "InitDirSave", "/home/u/Отчеты");
    store("Config", "SolidFileName", "Запись");
    store("Sensor", "SensorName", "ДВ-1");
    store("Sensor", "SensorRem", "проверка");
    // Only the leading number counts: the words after 255 are ignored.
    store("Channel", "ChannelColor3", "255 красный");
    // Line widths are read as a leading number with a decimal point and then rounded: "2.6" gives
    // 3, while "3,9" stops at the comma and also gives 3, not 4. Factors such as Ku are read
    // differently: there the comma is the decimal sign, and "7,5" means 7.5.
    store("Channel", "ChannelLineWidthSignal3", "2.6");
    store("Channel", "ChannelLineWidthSpectr3", "3,9");
    // MarkerN limits how many markers are read. The remark of marker 3 is stored below but must
    // stay out of the state.
    store("Marker", "MarkerN", "2");
    // Loaded as a day number counted from 30.12.1899: 25.03.2021 is day 44280, and 18:00 is three
    // quarters of a day, which gives 44280.75.
    store("Marker", "MarkerDate1", "25.03.2021 18:00:00");
    store("Marker", "MarkerRemark1", "Пуск");
    store("Marker", "MarkerColor1", "255");
    store("Marker", "MarkerOn1", "0");
    store("Marker", "MarkerShift1", "-300");
    // Marker remarks have a fixed length of 50: these 60 characters are cut to 50, and the four
    // letters of the first remark are padded with spaces.
    store("Marker", "MarkerRemark2", QString(60, QChar('x')));
    store("Marker", "MarkerRemark3", "beyond MarkerN");

    LoadConfigReg(seam);
    const MeasurementState &s = modValue;
    for (const MenuKey &k : kMenuKeys)
        EXPECT_EQ(seam.isMenuChecked(k.menu), !k.def) << k.menu;
    for (const ItemKey &k : kItemKeys)
        EXPECT_EQ(seam.items.at(k.array), k.value) << k.array;
    for (const BoolKey &k : kBoolKeys)
        EXPECT_EQ(s.*k.member, !k.def) << k.key;
    for (const WholeKey &k : kWholeKeys)
        EXPECT_EQ(s.*k.member, k.value) << k.key;
    for (const ShortKey &k : kShortKeys)
        EXPECT_EQ(s.*k.member, k.value) << k.key;
    for (long t = 0; t <= 9; ++t)
        EXPECT_EQ(s.ColorTypeKit(t), 60 - t);
    for (long j = 1; j <= 6; ++j)
        EXPECT_EQ(s.ColorBackKit(5, j), j * 40);
    // The stored colours go only into set 5. Sets below it are built in, and a load must not write
    // over them.
    EXPECT_EQ(s.ColorBackKit(4, 6), 222) << "built-in sets stay";
    EXPECT_EQ(s.InitDirSave, "/home/u/Отчеты");
    EXPECT_EQ(s.SolidFileName, "Запись");
    EXPECT_EQ(s.SensorTestName, "ДВ-1");
    EXPECT_EQ(s.SensorRem, "проверка");
    EXPECT_EQ(s.ChannelColor(3), 255);
    EXPECT_EQ(s.ChannelLineWidthSignal(3), 3);
    EXPECT_EQ(s.ChannelLineWidthSpectr(3), 3) << "a leading number stops at the comma";

    EXPECT_EQ(seam.filesViewShown, 1);
    EXPECT_FALSE(seam.toolbarMain || seam.toolbarChannels || seam.statusBar);
    EXPECT_EQ(seam.spectrTypes, std::vector<int16_t>{0});
    EXPECT_EQ(seam.spectrumTypes, std::vector<int16_t>{0});
    EXPECT_EQ(s.ChannelOnCount, 16) << "ChannelDifferential 1 counts 16 inputs";
    EXPECT_EQ(s.SpectrGridCount, 10);
    EXPECT_EQ(s.SignalEnd, 65536);
    // The current block size follows BlockSizeFFTa, stored as 8192 here, and not BlockSizeFFTr,
    // stored as 4096.
    EXPECT_EQ(s.BlockSizeFFT, 8192);
    EXPECT_EQ(s.RefreshBlock, 512) << "0,25 s at 4000 Hz: 1000 frames";

    ASSERT_EQ(s.MarkerN, 2);
    EXPECT_DOUBLE_EQ(s.MarkerDate(1), 44280.75);
    EXPECT_EQ(s.MarkerRemark(1), QString("Пуск").leftJustified(50, ' '));
    EXPECT_EQ(s.MarkerColor(1), 255);
    EXPECT_EQ(s.MarkerOn(1), 0);
    EXPECT_EQ(s.MarkerShift(1), -300);
    EXPECT_EQ(s.MarkerRemark(2), QString(50, QChar('x')));
    // Marker 2 has only a remark stored, so its other fields take their defaults: date 0 and
    // switched on.
    EXPECT_EQ(s.MarkerDate(2), 0);
    EXPECT_EQ(s.MarkerOn(2), 1);
    EXPECT_TRUE(s.MarkerRemark(3).isEmpty());
}

// Fills the state with values that differ between channels, saves it, checks a few stored texts,
// then loads into a cleared state and compares. Values that vary with the channel number show up
// an index that is off by one, which equal values would hide.
TEST_F(ConfigTest, SaveConfigRoundTripsThroughTheLoad)
{
    MeasurementState &s = modValue;
    s.Polus = 48;
    s.FreqSety = 60;
    s.NumberRotorRecord = 9;
    // Fifteen significant digits, as many as the stored text keeps, so this value can be compared
    // exactly after the load. FreqRotorN below has seventeen and comes back slightly changed.
    s.StepDesc = 0.0512345678901234;
    s.FreqDesc = 5000;
    s.FreqDescR = 4000;
    s.FreqOneGarmonic = 1.25;
    s.Station = "Саяно-Шушенская ГЭС";
    s.Agregat = 4;
    s.Mode = "Выбег";
    s.FirstChannelActive = 7;
    s.BlockSizeFFTa = 65536;
    s.BlockSizeFFTr = 16384;
    for (long i = 1; i <= 32; ++i) {
        // Odd channels are on: 16 of the 32. Because ChannelDifferential is 1, only the first 16
        // inputs count, which leaves 8 for ChannelOnCount.
        s.ChannelOn(i) = i % 2;
        s.Active(i) = i % 3 == 0 ? 1 : 0;
        s.ChannelType(i) = i % 10;
        s.Place(i) = QString("Место %1").arg(i);
        // Channel 5 carries a comma, a semicolon, spaces and quotes, characters that could be
        // taken for syntax in a settings file. The text must come back unchanged.
        s.Direct(i) = i == 5 ? QString("a, b; \"c\"") : QString("ВБ");
        s.Ku(i) = 0.1f * i + 1.0f / 3;
        s.Zero(i) = -i;
        s.KS(i) = 1234.567f + i;
        s.ChannelColor(i) = 0x00102030 + i;
        // Gives 0 to 3. The load replaces values such as -2 and 99 by 0, so the test data has to
        // stay inside the range to survive the round trip.
        s.ChannelVolume(i) = i % 4;
        s.SensorName(i) = QString("Д%1").arg(i);
        s.ChannelY(i) = 100 + i;
        s.ChannelYm(i) = -1;
        s.ChannelLineWidthSignal(i) = 1 + i % 3;
        s.ChannelLineWidthSpectr(i) = 2;
        // The seventh frequency is -1, the same value a missing key gives. The others are 1/k + i:
        // for k = 2 and channel 3 that is 3.5, the text checked below.
        for (long k = 1; k <= 7; ++k)
            s.ProbeFreq(k, i) = k == 7 ? -1.0f : 1.0f / k + i;
        for (long k = 1; k <= 4; ++k)
            s.Filter(k, i) = 0.95f * k;
    }
    for (long j = 0; j <= 27; ++j)
        s.Remark(j) = QString::number(j * 11);
    // A line break inside a value: the store must keep it as part of this key's text and not let
    // it end the entry.
    s.Remark(27) = "длинное\nпримечание";
    s.ChannelDifferential = 1;
    s.SignalDataN = 131072;
    s.InputMode = 3;
    s.SynchroAdType = 1;
    s.SynchroAdMode = 1;
    s.SynchroAdChannel = 12;
    s.SynchroAdPorog = -1500;
    s.ViewStyle = 5;
    s.SolidMode = true;
    s.FreqADC = 100000;
    s.FreqRotorN = 136.36363636363637;
    s.TimeRefresh = 0.05f;
    s.Clearance = 1500;
    s.SaveProbe = true;
    s.SaveFilter = true;
    s.Imposition = false;
    s.InitDirOpen = "/data/ГЭС/file.vnx";
    s.PathFileData = "/data/ГЭС/current.vnx";

    SaveConfig();
    EXPECT_EQ(stored("Config", "SolidMode"), "True");
    EXPECT_EQ(stored("Config", "Imposition"), "False");
    // Numbers are stored with a decimal comma, so 0.05 becomes "0,05". Existing files use this
    // form, and a change to it would make them unreadable.
    EXPECT_EQ(stored("Config", "TimeRefresh"), "0,05");
    EXPECT_EQ(stored("Config", "FreqOneGarmonic"), "1,25");
    EXPECT_EQ(stored("Channel", "ChannelY4"), "104");
    EXPECT_EQ(stored("Channel", "ChannelYm4"), "-1");
    EXPECT_EQ(stored("Config", "PathFileData"), "/data/ГЭС/current.vnx");
    // In these keys the number of the value comes first and the channel follows the N: value 2 of
    // channel 3.
    EXPECT_EQ(stored("ProbeFreq", "ProbeFreq2N3"), "3,5");
    EXPECT_EQ(stored("Filter", "Filter1N32"), "0,95");

    // Must be a copy: s refers to modValue itself, which freshState clears and the load fills
    // again. Compared through s, the state would only be checked against itself.
    const MeasurementState before = s;
    freshState();
    LoadConfigReg(seam);
    const MeasurementState &a = modValue;
// Compares a member, in many cases a whole array, and prints its name on failure. Ku, KS,
// ProbeFreq and FreqRotorN are left out because their texts keep too few digits for exact
// equality.
#define SAME(m) EXPECT_EQ(a.m, before.m) << #m
    SAME(Polus); SAME(FreqSety); SAME(NumberRotorRecord); SAME(StepDesc); SAME(FreqDesc); SAME(FreqDescR);
    SAME(FreqOneGarmonic); SAME(Station); SAME(Agregat); SAME(Mode); SAME(Imposition); SAME(FirstChannelActive);
    SAME(BlockSizeFFTa); SAME(BlockSizeFFTr); SAME(ChannelOn); SAME(Active); SAME(ChannelType); SAME(Place);
    SAME(Direct); SAME(Zero); SAME(ChannelColor); SAME(ChannelVolume); SAME(SensorName);
    SAME(ChannelLineWidthSignal); SAME(ChannelLineWidthSpectr); SAME(Filter); SAME(Remark);
    SAME(ChannelDifferential); SAME(SignalDataN); SAME(InputMode); SAME(SynchroAdType); SAME(SynchroAdMode);
    SAME(SynchroAdChannel); SAME(SynchroAdPorog); SAME(ViewStyle); SAME(SolidMode); SAME(FreqADC);
    SAME(TimeRefresh); SAME(Clearance); SAME(SaveProbe); SAME(SaveFilter); SAME(InitDirOpen);
#undef SAME
    // Numbers come back to the precision of their texts: 7 significant digits for 32-bit floats,
    // 15 for 64-bit floats.
    for (long i = 1; i <= 32; ++i) {
        EXPECT_NEAR(a.Ku(i), before.Ku(i), 1e-6 * std::abs(before.Ku(i))) << i;
        EXPECT_NEAR(a.KS(i), before.KS(i), 1e-6 * std::abs(before.KS(i))) << i;
        for (long k = 1; k <= 7; ++k)
            EXPECT_NEAR(a.ProbeFreq(k, i), before.ProbeFreq(k, i), 1e-6 * std::abs(before.ProbeFreq(k, i)));
    }
    // The text keeps 136.363636363636, which is about 4e-13 below the saved value: inside this
    // tolerance, but not equal, as the next check confirms.
    EXPECT_NEAR(a.FreqRotorN, before.FreqRotorN, 1e-12);
    EXPECT_NE(a.FreqRotorN, before.FreqRotorN) << "the 16th digit is not kept";
    EXPECT_EQ(a.ChannelOnCount, 8);
    EXPECT_EQ(a.BlockSizeFFT, 65536);
    EXPECT_EQ(a.SignalEnd, 131072);
    EXPECT_EQ(a.RefreshBlock, 128) << "0,05 s at 4000 Hz: 200 frames";
    EXPECT_EQ(a.ChannelY(4), 104) << "the zero lines are held from the load, so that a later save stores them back";
    EXPECT_EQ(a.ChannelYm(4), -1);
    EXPECT_TRUE(a.PathFileData.isEmpty()) << "read at start by the main window, not by the load";
}

// Texts that cannot be read as the key's type count as missing. Good keys are stored after the bad
// ones, because one failed conversion must not end the load.
TEST_F(ConfigTest, UnreadableTextsFallBackAndTheLoadGoesOn)
{
    store("Config", "ScaleSpectr", "широкий");
    store("Config", "Polus", "abc");
    // An empty text is no number either: the rate becomes the default 50, not 0.
    store("Config", "FreqSety", "");
    // With the comma as the decimal sign, two commas make no number. The factor falls back to 10
    // instead of being read as 1.2.
    store("Channel", "Ku3", "1,2,3");
    // One more than the largest 32-bit whole number.
    store("Channel", "Type4", "2147483648");
    store("Config", "FreqRotorN", "83.3.1");
    // SolidMode defaults to false and Signal/Control to true. Together they show that an
    // unreadable flag takes its own default and is not simply read as false.
    store("Config", "SolidMode", "Tru");
    store("Signal", "Control", "да");
    // Fits 32 bits but not the 16-bit member. The default 1000 is expected, not the 4464 that
    // would be left after cutting off the upper bits.
    store("Synchro", "SynchroAdPorog", "70000");
    store("Marker", "MarkerN", "1");
    // A bad date costs only the date: it becomes 0, while the colour of the same marker is still
    // read.
    store("Marker", "MarkerDate1", "вчера");
    store("Marker", "MarkerColor1", "12");
    // Keys after the bad ones still load.
    store("Config", "AdviceN", "5");
    store("Otmetchick", "OtmetchickNoise", "77");

    LoadConfigReg(seam);
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.ScaleSpectr, 2);
    EXPECT_EQ(s.SpectrGridCount, 28);
    EXPECT_EQ(s.Polus, 72);
    EXPECT_EQ(s.FreqSety, 50);
    EXPECT_EQ(s.Ku(3), 10.0f);
    EXPECT_EQ(s.ChannelType(4), 1);
    EXPECT_DOUBLE_EQ(s.FreqRotorN, 83.3);
    EXPECT_FALSE(s.SolidMode);
    EXPECT_TRUE(seam.isMenuChecked("mnuSignalControl"));
    EXPECT_EQ(s.SynchroAdPorog, 1000);
    EXPECT_EQ(s.MarkerDate(1), 0);
    EXPECT_EQ(s.MarkerColor(1), 12);
    EXPECT_EQ(s.AdviceN, 5);
    EXPECT_EQ(s.OtmetchickNoise, 77);
}

// A stored value that none of the program's dialogs sets (a code off its list, a count or rate of 0
// or below, a channel beyond 32, the factor 0 of a channel that is on) is taken as missing: the key's
// default, and every other key as stored. More markers than the table holds load its 100.
TEST_F(ConfigTest, ValuesNoDialogSetsFallBackToTheirDefaults)
{
    // The functions in the table capture this reference and run after the load, so they read the
    // loaded values and not those present when the table was built.
    MeasurementState &s = modValue;
    struct Case {
        const char *section, *key, *text;
        // Returns double so that whole numbers of different widths and floats fit into one table;
        // each value listed converts to double without loss.
        std::function<double()> value;
        double def;
    };
    const Case cases[] = {
        {"Config", "ScaleSpectr", "9", [&] { return s.ScaleSpectr; }, 2},
        {"Config", "ColorTypeKit0", "0", [&] { return s.ColorTypeKit(0); }, double(s.ColorTypeKitDefault(0))},
        {"Config", "ColorTypeKit9", "65", [&] { return s.ColorTypeKit(9); }, double(s.ColorTypeKitDefault(9))},
        {"Channel", "Type2", "15", [&] { return s.ChannelType(2); }, 1},
        {"Channel", "Type4", "77", [&] { return s.ChannelType(4); }, 1},
        {"Channel", "Volume2", "-2", [&] { return s.ChannelVolume(2); }, 0},
        {"Channel", "Volume3", "99", [&] { return s.ChannelVolume(3); }, 0},
        {"Channel", "Ku5", "0", [&] { return s.Ku(5); }, 10},
        {"Channel", "ChannelLineWidthSignal6", "9", [&] { return s.ChannelLineWidthSignal(6); }, 1},
        {"ProbeFreq", "ProbeFreq2N7", "0", [&] { return s.ProbeFreq(2, 7); }, -1},
        {"Config", "SignalDataN", "-5", [&] { return s.SignalDataN; }, 32768},
        {"Config", "BlockSizeFFTa", "-8", [&] { return s.BlockSizeFFTa; }, 1048576},
        {"Config", "BlockSizeFFTr", "2097152", [&] { return s.BlockSizeFFTr; }, 1048576},
        {"Config", "FreqDescWaveN", "12", [&] { return s.FreqDescWaveN; }, 8},
        {"Config", "Polus", "0", [&] { return s.Polus; }, 72},
        {"Config", "FreqSety", "-50", [&] { return s.FreqSety; }, 50},
        {"Config", "NumberRotorRecord", "0", [&] { return s.NumberRotorRecord; }, 17},
        {"Config", "FreqDesc", "0", [&] { return s.FreqDesc; }, 2677},
        {"Config", "FreqDescR", "-1", [&] { return s.FreqDescR; }, 2677},
        {"Config", "FreqRotorN", "0", [&] { return s.FreqRotorN; }, 83.3},
        {"Config", "TimeRefresh", "-0,25", [&] { return s.TimeRefresh; }, 0.25},
        {"Config", "FreqADC", "200000", [&] { return s.FreqADC; }, 32000},
        {"Config", "FirstChannelActive", "999", [&] { return s.FirstChannelActive; }, 1},
        {"Config", "ViewStyle", "-1", [&] { return s.ViewStyle; }, 1},
        {"Spectr", "SpectrViewType", "7", [&] { return s.SpectrViewType; }, 1},
        {"Synchro", "SynchroAdChannel", "0", [&] { return s.SynchroAdChannel; }, 32},
        {"Synchro", "InputMode", "9", [&] { return s.InputMode; }, 0},
        {"Config", "ColorBackKitSel", "6", [&] { return s.ColorBackKitSel; }, 1},
        {"Otmetchick", "OtmetchickDirect", "0", [&] { return s.OtmetchickDirect; }, 1},
        {"FormaRotor", "SpicaN", "100", [&] { return s.SpicaN; }, 8},
        {"FormaRotor", "SpicaP", "0", [&] { return s.SpicaP; }, 1},
    };
    for (const Case &c : cases)
        store(c.section, QString::fromLatin1(c.key), QString::fromLatin1(c.text));
    // Beside them, values the dialogs set are kept.
    store("Channel", "Type3", "9");
    store("Channel", "Channel8", "0");
    // The counterpart of Ku5 in the table: channel 5 is on, so its factor 0 is replaced by 10,
    // whereas here the channel is off and the 0 stays.
    store("Channel", "Ku8", "0"); // a channel that is off
    store("Otmetchick", "OtmetchickNoise", "77");
    // Too many markers are treated differently from other bad values: the count is cut to 100 and
    // does not fall back to its default 0.
    store("Marker", "MarkerN", "250");
    // Writes 101 markers, one more than the table holds, so the entry just past its end exists in
    // the store while the load has to stop at 100.
    for (int n = 1; n <= 101; ++n)
        store("Marker", QString("MarkerShift%1").arg(n), QString::number(n));

    LoadConfigReg(seam);
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.value(), c.def) << c.section << "/" << c.key << " = " << c.text;
    // The derived values must come from the replaced settings, not from the stored texts:
    // SignalEnd is 32768 and not -5, and the block size 1048576 and not -8.
    EXPECT_EQ(s.SpectrGridCount, 28);
    EXPECT_EQ(s.SignalEnd, 32768);
    EXPECT_EQ(s.BlockSizeFFT, 1048576);
    EXPECT_EQ(seam.items["mnuViewColorBack"], 1);
    EXPECT_EQ(s.ChannelType(3), 9);
    EXPECT_EQ(s.Ku(8), 0.0f);
    EXPECT_EQ(s.OtmetchickNoise, 77);
    EXPECT_EQ(s.MarkerN, 100);
    EXPECT_EQ(s.MarkerShift(100), 100);
}

// A block size off the analyser's list, stored from a data file by an earlier version, loads as the
// size the dialog shows for it.
TEST_F(ConfigTest, BlockSizesOffTheAnalysersListLoadAsTheDialogShowsThem)
{
    // Neither number is a size on the list. 1000 goes down to 512, the power of two below it,
    // while 300 goes up to 512, the smallest size.
    store("Config", "BlockSizeFFTa", "1000");
    store("Config", "BlockSizeFFTr", "300");
    LoadConfigReg(seam);
    EXPECT_EQ(modValue.BlockSizeFFTa, 512);
    EXPECT_EQ(modValue.BlockSizeFFT, 512);
    EXPECT_EQ(modValue.BlockSizeFFTr, 512) << "a positive size never turns the spectrum off";
    // 0 is a choice of its own, the one shown as "Нет", and must not be raised to the smallest
    // size as 300 was.
    store("Config", "BlockSizeFFTr", "0");
    LoadConfigReg(seam);
    EXPECT_EQ(modValue.BlockSizeFFTr, 0) << "\"Нет\" stays";
}

// Since the overlay can only be toggled, these steps check that the load clicks exactly when the
// stored state and the present one differ: off to on is one click, on to on none, on to off a
// second one.
TEST_F(ConfigTest, StoredOverlayIsSwitchedOnOnceAndKeptOnReload)
{
    store("Config", "Imposition", "True");
    LoadConfigReg(seam);
    EXPECT_EQ(seam.impositionClicks, 1);
    EXPECT_TRUE(seam.isMenuChecked("mnuViewImposition"));
    EXPECT_TRUE(modValue.Imposition);
    EXPECT_FALSE(seam.disabled["mnuSignalViewColorProperty"]);

    // A restored configuration meets the overlay already on: it stays on.
    LoadConfigReg(seam);
    EXPECT_EQ(seam.impositionClicks, 1);
    EXPECT_TRUE(modValue.Imposition);

    // A restored configuration without the overlay switches it off.
    store("Config", "Imposition", "False");
    // The menu is still checked from the loads before while the store now says False, so this load
    // has to click once more.
    LoadConfigReg(seam);
    EXPECT_EQ(seam.impositionClicks, 2);
    EXPECT_FALSE(seam.isMenuChecked("mnuViewImposition"));
    EXPECT_FALSE(modValue.Imposition);
    EXPECT_TRUE(seam.disabled["mnuSignalViewColorProperty"]);
}

// Fills several sections, among them one the tables here do not list, to show that the reset
// clears whatever it finds. What remains is the recent-file list and the mark that shows channel
// 1. The launch counter belongs to another application name and is out of the reset's reach.
TEST_F(ConfigTest, ResetKeepsTheRecentListAndShowsChannelOne)
{
    settings::SaveSetting(kLaunchCounterApp, "Varnetrix", "Start", "12");
    store("Recent", "1", "/data/a.vnx");
    store("Recent", "3", "/data/c.vnx");
    store("Config", "GoodRun", "1");
    store("Config", "Polus", "48");
    store("Channel", "Active5", "1");
    store("Lineka", "LinekaL", "100");

    ResetConfig();
    EXPECT_EQ(stored("Recent", "1"), "/data/a.vnx");
    // The list is written back as nine entries, so an entry that was never stored exists
    // afterwards with an empty text.
    EXPECT_EQ(stored("Recent", "2"), "") << "empty entries are written back too";
    EXPECT_EQ(stored("Recent", "3"), "/data/c.vnx");
    EXPECT_EQ(stored("Recent", "9"), "");
    EXPECT_EQ(stored("Channel", "Active1"), "1");
    EXPECT_EQ(stored("Config", "GoodRun"), "<none>");
    EXPECT_EQ(stored("Config", "Polus"), "<none>");
    EXPECT_EQ(stored("Lineka", "LinekaL"), "<none>");
    // The Channel section is there only because of Active1; everything else it held is gone.
    EXPECT_EQ(settings::GetAllSections(kSettingsApp), (QStringList{"Channel", "Recent"}));
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "12");

    LoadConfigReg(seam);
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_EQ(modValue.Active(1), 1);
    EXPECT_EQ(modValue.Active(5), 0);
}

// A start counts as following a normal end only if GoodRun reads as 1. In any other case the user
// is asked: Yes resets the settings, so Polus returns to 72, and No keeps the stored 48.
TEST_F(ConfigTest, ProtectedModeQuestionAfterAnImproperEnd)
{
    const char *question = "Последний раз программа Varnetrix была завершена не корректно.\n"
                           "Запустить программу в защищенном режиме?";
    struct Case {
        const char *goodRun; // nullptr: missing
        bool asked;
        // Used only when the question is expected; in the row with "1" it merely fills the field.
        dialogs::Answer answer;
        int32_t polusAfter;
    };
    const Case cases[] = {
        {nullptr, true, dialogs::vbYes, 72},
        {nullptr, true, dialogs::vbNo, 48},
        {"0", true, dialogs::vbYes, 72},
        {"0", true, dialogs::vbNo, 48},
        {"1", false, dialogs::vbOK, 48},
        {"junk", true, dialogs::vbNo, 48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goodRun ? c.goodRun : "missing");
        // Each case starts from an empty store; otherwise the mark written by the case before
        // would stand in for the missing one.
        settings::DeleteSetting(kSettingsApp);
        if (c.goodRun)
            store("Config", "GoodRun", c.goodRun);
        store("Config", "Polus", "48");
        freshState();
        ScriptedDialogs script;
        if (c.asked)
            script.expectMessage(QString::fromUtf8(question), c.answer);
        // Reads the mark, asks if needed and then leaves it at 0 for as long as the run lasts. A
        // run that started from "1" is therefore found unfinished by the next start unless the
        // mark is set again.
        LoadConfig(seam);
        if (c.asked) {
            ASSERT_EQ(script.messages().size(), 1);
            EXPECT_EQ(script.messages()[0].text, QString::fromUtf8(question));
            EXPECT_EQ(script.messages()[0].title, "Внимание");
            EXPECT_EQ(script.messages()[0].buttons(), dialogs::vbYesNo);
            EXPECT_EQ(script.messages()[0].icon(), dialogs::vbExclamation);
        }
        // A missing mark read as 0 stays missing (no change to store); the next start reads 0.
        EXPECT_EQ(stored("Config", "GoodRun", "0"), "0") << "the next start finds this run not ended";
        EXPECT_EQ(modValue.Polus, c.polusAfter);
    }
}

TEST_F(ConfigTest, StartUpCountsLaunchesApartFromTheSettings)
{
    // Leftovers of earlier work, set away from the expected values so that StartUpMainPrepare has
    // to change both.
    modValue.BlockNumber = 9;
    modValue.RecordEmpty = false;
    StartUpMainPrepare();
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "1");
    EXPECT_EQ(modValue.BlockNumber, 1);
    EXPECT_TRUE(modValue.RecordEmpty) << "a start holds nothing measured: the read-outs show \"-\"";
    EXPECT_EQ(modValue.TypeNamesMax, 9);
    StartUpMainPrepare();
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "2");
    // A count that is no number is taken as 0, so the next start stores 1.
    settings::SaveSetting(kLaunchCounterApp, "Varnetrix", "Start", "много");
    StartUpMainPrepare();
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "1");
    // The counter has a file of its own, which is why deleting the settings, as the reset does,
    // leaves it alone.
    EXPECT_NE(settings::applicationFile(kLaunchCounterApp), settings::applicationFile(kSettingsApp));
    EXPECT_TRUE(settings::GetAllSections(kSettingsApp).isEmpty());
}

// A launch counter that cannot be read (something that is no file in its file's place) is not
// counted on: one more than nothing would replace the user's count once the file is back.
TEST_F(ConfigTest, ALaunchCounterThatCannotBeReadIsLeftAsItIs)
{
    settings::SaveSetting(kLaunchCounterApp, "Varnetrix", "Start", "41");
    // The real file is moved aside and a folder takes its name. Reading then fails for any user,
    // root included, which removing permissions would not guarantee.
    const QString file = settings::applicationFile(kLaunchCounterApp), away = file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(file, away));
    ASSERT_TRUE(QDir().mkpath(file));
    settings::setStoreFolder(temp.path()); // the next start
    StartUpMainPrepare();
    EXPECT_EQ(modValue.BlockNumber, 1);
    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(QFile::rename(away, file));
    // If the start above had counted from nothing, a 1 would be waiting in memory and this write
    // would carry it into the restored file, over the 41.
    settings::SaveSetting(kLaunchCounterApp, "Other", "Key", "1"); // a write once the file is back
    // Setting the folder again makes the store read the file anew, so the check below sees what is
    // on disk and not what is in memory.
    settings::setStoreFolder(temp.path());
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "41");
    StartUpMainPrepare();
    EXPECT_EQ(settings::GetSetting(kLaunchCounterApp, "Varnetrix", "Start"), "42");
}

// The reset while the settings cannot be written (a file where the store folder's folder was): the
// load sees the reset store at once, and the next start too once a write has reached the file.
TEST_F(ConfigTest, ResetWhileTheStoreCannotBeWrittenIsWhatTheLoadsRead)
{
    const QString blocker = temp.path() + QStringLiteral("/blocker");
    const QString folder = blocker + QStringLiteral("/store");
    // The store lies one level below blocker, so that the whole parent can later be replaced by a
    // plain file. No folder can then be created under that name, whatever rights the test runs
    // with.
    settings::setStoreFolder(folder);
    store("Recent", "1", "/data/a.vnx");
    store("Config", "Polus", "48");
    store("Channel", "Active5", "1");
    store("Channel", "Ku5", "2,5");
    ASSERT_TRUE(settings::lastWriteOk());
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    // No message is wanted for the failing writes here. The earlier handler is kept and put back
    // once writing works again.
    const auto previous = settings::setWriteFailureHandler({});

    ResetConfig();
    EXPECT_FALSE(settings::lastWriteOk());
    // The file is out of reach, so these values come from the store's memory, where the reset has
    // already taken effect although nothing could be written.
    LoadConfigReg(seam);
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_EQ(modValue.Active(5), 0);
    EXPECT_EQ(modValue.Active(1), 1);
    EXPECT_FLOAT_EQ(modValue.Ku(5), 10.f);
    EXPECT_EQ(stored("Recent", "1"), "/data/a.vnx");
    EXPECT_EQ(settings::GetAllSections(kSettingsApp), (QStringList{"Channel", "Recent"}));

    ASSERT_TRUE(QFile::remove(blocker));
    // An ordinary write of one key is enough to bring the pending reset to the file along with it.
    store("Config", "GoodRun", "1");
    EXPECT_TRUE(settings::lastWriteOk());
    settings::setWriteFailureHandler(previous);
    settings::setStoreFolder(folder); // the next start
    freshState();
    LoadConfigReg(seam);
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_EQ(modValue.Active(5), 0);
    EXPECT_FLOAT_EQ(modValue.Ku(5), 10.f);
    EXPECT_EQ(stored("Recent", "1"), "/data/a.vnx");
    // Config is back only because of GoodRun. Had the old keys returned with that write, Polus
    // would have loaded as 48 above.
    EXPECT_EQ(settings::GetAllSections(kSettingsApp), (QStringList{"Channel", "Config", "Recent"}));
    settings::setStoreFolder(temp.path());
}

// The messages about settings that cannot be written name the folder. While the program runs it
// goes on with the settings in memory and writes them once the folder takes them (said once a
// session); as the program ends, the changes not written are lost (said once that end, whether or
// not the first was shown).
TEST_F(ConfigTest, SettingsNotWrittenSaidWhileRunningAndAtTheEnd)
{
    const QString folder = QStringLiteral("/media/usb/store");
    const QString lines = QStringLiteral("Настройки программы не удалось записать в папку:\n/media/usb/store\n");
    EXPECT_EQ(settingsNotWrittenText(folder),
              lines + QStringLiteral("Программа продолжает работу с настройками в памяти и запишет их, когда папка "
                                     "станет доступна для записи."));
    EXPECT_EQ(settingsLostText(folder),
              lines + QStringLiteral("Программа завершает работу; изменения настроек, которые не удалось записать, "
                                     "будут потеряны."));
    for (const bool toldBefore : {false, true}) {
        SCOPED_TRACE(toldBefore ? "told while running" : "first told at the end");
        // The mark that a message was shown lasts for the whole process, so both passes, and the
        // tests that follow, have to start with it cleared.
        resetSettingsWriteNotice();
        ScriptedDialogs boxes;
        if (toldBefore) {
            boxes.expectMessage(settingsNotWrittenText(folder));
            ShowSettingsNotWritten(folder);
            ShowSettingsNotWritten(folder);
        }
        {
            // While this object lives, the program counts as ending, and the same call shows the
            // text about lost changes instead. Its scope is the inner block, so the next pass runs
            // in the normal state again.
            const SettingsEnding ending;
            boxes.expectMessage(settingsLostText(folder));
            ShowSettingsNotWritten(folder);
            // Repeated calls bring no further box, neither here nor above: the total is two when
            // the user was told while running and one otherwise.
            ShowSettingsNotWritten(folder);
        }
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.messages().size(), toldBefore ? 2 : 1);
        for (const dialogs::MessageRequest &m : boxes.messages()) {
            EXPECT_EQ(m.title, QStringLiteral("Внимание"));
            EXPECT_EQ(m.icon(), dialogs::vbExclamation);
        }
        EXPECT_EQ(boxes.messages().back().text, settingsLostText(folder));
    }
    resetSettingsWriteNotice();
}

namespace {

// The settings of a user who set the program up, as earlier versions of the program left them:
// every key of the whole-configuration save (close to 900), with the user's own values (36 poles, a
// conversion factor of 7,5 and sensor S-3 on channel 1, station GES-7, the last file), a few
// option keys, the recent-file list and the mark of a normal end. Written into `folder`.
void writeUsersSettings(const QString &folder, const char *goodRun)
{
    // A separate recorder, so that the calls made by this preparing load do not mix with those the
    // test itself looks at.
    RecordingSeam seam;
    {
        // The defaults, loaded from a store of their own that is then forgotten, so that the save
        // below writes every key.
        const TempSettingsStore defaults;
        LoadConfigReg(seam);
    }
    settings::setStoreFolder(folder);
    // The user's values stay in modValue after this function returns. Callers run freshState
    // before their own load; without it 36 poles could be seen even if the load had read nothing.
    MeasurementState &s = modValue;
    s.Polus = 36;
    s.Ku(1) = 7.5f;
    s.SensorName(1) = QStringLiteral("S-3");
    s.Station = QStringLiteral("GES-7");
    s.PathFileData = QStringLiteral("/data/ГЭС-7/run1.vnx");
    SaveConfig();
    store("Signal", "ScaleX", "False");
    store("Recent", "1", "/data/ГЭС-7/run1.vnx");
    store("Recent", "2", "/data/ГЭС-7/run0.vnx");
    store("Config", "GoodRun", goodRun);
    // A failed ASSERT leaves only this helper; the calling test goes on and has to notice the
    // missing settings by its own checks.
    ASSERT_TRUE(settings::lastWriteOk());
}

// Reads the file directly, past the store, so the tests compare what is on disk and not what the
// store holds in memory. A file that cannot be opened gives an empty set.
settings::ini::Entries entriesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? settings::ini::parse(f.readAll()).entries : settings::ini::Entries{};
}

} // namespace

// A start whose settings cannot be read (a folder without permission: run as root, only while the
// test's thread has no capability to pass it; something that is no file in the file's place) costs
// the user no value. No question about the last run (how it ended is not known); one message says
// that the settings could not be read, names the folder and that the program runs on its defaults;
// the program does run on them. A setup dialog's OK (the whole configuration, at defaults) and an
// option changed meanwhile write nothing. Once the file can be read, the next change writes this
// run's changes and nothing else: every other key keeps the user's value.
TEST_F(ConfigTest, AStartWhoseSettingsCannotBeReadCostsTheUserNoValue)
{
    enum class Shut { NoPermission, NoFileInItsPlace };
    for (const Shut shut : {Shut::NoPermission, Shut::NoFileInItsPlace}) {
        const QString way = shut == Shut::NoPermission ? QStringLiteral("permission") : QStringLiteral("place");
        SCOPED_TRACE(way.toStdString());
        // Holds the dropped capability for one pass of the loop. It stays empty for the other way
        // of shutting the store, which needs no special rights.
        std::optional<NoOverride> asUser;
        if (shut == Shut::NoPermission && !withoutOverride(asUser))
            continue;
        // Each way gets its own folder, so the second pass does not start from the file the first
        // one changed.
        const QString folder = temp.path() + QLatin1Char('/') + way, file = folder + QStringLiteral("/Varnetrix.ini");
        writeUsersSettings(folder, "1");
        const settings::ini::Entries users = entriesOf(file);
        // Guards the final comparison: with only a few keys in the file, "every other key is kept"
        // would prove little.
        ASSERT_GT(users.size(), 890u);
        EXPECT_EQ(users.at("Config/Polus"), "36");
        EXPECT_EQ(users.at("Channel/Ku1"), "7,5");
        const QString away = folder + QStringLiteral(".away");
        // Opens or shuts access to the settings, either by the folder's permissions or by putting
        // a folder in the file's place. Opening must undo the shutting exactly, because the final
        // comparison expects the same file back.
        const auto readable = [&](bool on) {
            if (shut == Shut::NoPermission) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), on ? 0755 : 0), 0);
            } else if (on) {
                ASSERT_TRUE(QDir(file).removeRecursively());
                ASSERT_TRUE(QFile::rename(away, file));
            } else {
                ASSERT_TRUE(QFile::rename(file, away));
                ASSERT_TRUE(QDir().mkpath(file));
            }
        };

        // The next start, the settings out of reach.
        freshState();
        readable(false);
        // Comes after the file was put out of reach. In the other order the store could have read
        // the settings while they were still available.
        settings::setStoreFolder(folder);
        resetSettingsWriteNotice();
        InstallSettingsWriteNotice();
        {
            ScriptedDialogs boxes;
            boxes.expectMessage(settingsNotReadText(folder));
            LoadConfig(seam);
            ASSERT_EQ(boxes.messages().size(), 1) << "no question about the last run";
            EXPECT_EQ(boxes.messages()[0].text,
                      QStringLiteral("Настройки программы не удалось прочитать из папки:\n") + folder +
                          QStringLiteral("\nПрограмма работает с параметрами по умолчанию (коэффициенты преобразования "
                                         "каналов, число полюсов ротора и другие), пока настройки не удастся "
                                         "прочитать: откройте доступ к папке и перезапустите программу.\nЗаписанные "
                                         "настройки остаются как есть; изменения, сделанные сейчас, будут записаны в "
                                         "них, когда папка станет доступна."));
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Внимание"));
            EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbExclamation);
            EXPECT_EQ(modValue.Polus, 72) << "the defaults";
            EXPECT_FLOAT_EQ(modValue.Ku(1), 10.f);
            // A setup dialog's OK, and an option of this run.
            SaveConfig();
            // A real change made by the user, unlike the defaults in the save before it. It is
            // held in memory and reaches the file once reading works again.
            store("Signal", "ScaleY", "False");
            EXPECT_EQ(settings::lastWriteFailure(), settings::WriteFailure::NotRead);
            EXPECT_TRUE(boxes.allUsed()) << "the writes held back are not told again";
        }
        if (shut == Shut::NoFileInItsPlace) {
            EXPECT_TRUE(QFileInfo(file).isDir()) << "what stands in the file's place is left alone";
        }

        readable(true);
        store("Spectr", "StatusBar", "False");
        EXPECT_TRUE(settings::lastWriteOk());
        // Starts from the user's own entries and adds three changes: the mark set at the start,
        // the option changed while the file was shut and the one changed just now. Polus has to
        // stay 36 although SaveConfig ran while it was 72, because a default that merely stands in
        // for an unread value is not a change.
        settings::ini::Entries expected = users;
        expected["Config/GoodRun"] = "0";
        expected["Signal/ScaleY"] = "False";
        expected["Spectr/StatusBar"] = "False";
        EXPECT_EQ(entriesOf(file), expected) << "every other key with the user's value";
        settings::setWriteFailureHandler({});
        resetSettingsWriteNotice();
        settings::setStoreFolder(temp.path());
    }
}

// A whole-configuration save (a setup dialog's OK) right after the load stores the values it read:
// the file is not written, not even anew. On an empty store it writes nothing either: the load's
// defaults are no change, nor is channel 1 made current because none was.
TEST_F(ConfigTest, SavingTheConfigurationTheLoadReadChangesNothing)
{
    const QString folder = temp.path() + QStringLiteral("/user"), file = folder + QStringLiteral("/Varnetrix.ini");
    writeUsersSettings(folder, "1");
    // The exact bytes of the file, compared at the end together with its inode number.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct stat was{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &was), 0);
    freshState();
    settings::setStoreFolder(folder);
    LoadConfigReg(seam);
    EXPECT_EQ(modValue.Polus, 36);
    SaveConfig();
    struct stat now{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
    // Equal bytes alone would not show a rewrite with the same content; a file replaced by a new
    // one would have another inode number.
    EXPECT_EQ(now.st_ino, was.st_ino) << "not written";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    const QString empty = temp.path() + QStringLiteral("/empty");
    settings::setStoreFolder(empty);
    freshState();
    LoadConfigReg(seam);
    // The load has just made channel 1 active in modValue, which differs from what the empty store
    // holds. The save must still not take this for the user's change and create a file.
    SaveConfig();
    EXPECT_FALSE(QFileInfo::exists(empty + QStringLiteral("/Varnetrix.ini")));
    settings::setStoreFolder(temp.path());
}

// The protected mode's reset deletes the keys the store read from the file, and only those: a key
// another run added while the question was up stays, and so does the recent-file list; channel 1
// is marked shown.
TEST_F(ConfigTest, AResetDeletesOnlyTheKeysTheStoreRead)
{
    const QString folder = temp.path() + QStringLiteral("/user"), file = folder + QStringLiteral("/Varnetrix.ini");
    writeUsersSettings(folder, "0");
    freshState();
    settings::setStoreFolder(folder);
    {
        ScriptedDialogs boxes;
        // The action runs while the question is open: after the store has read the file and before
        // the answer Yes starts the reset. It appends to the file directly, as another running
        // program would, so the store knows nothing of the new section.
        boxes.expectMessage(QStringLiteral("Запустить программу в защищенном режиме?"), dialogs::vbYes)
            .whileShown([&] {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("\n[Other]\nStation=GES-9\n");
            });
        LoadConfig(seam);
        EXPECT_TRUE(boxes.allUsed());
    }
    EXPECT_EQ(modValue.Polus, 72);
    // The full content after the reset, so any old key left behind fails the comparison too.
    // GoodRun is present because the start sets it again after the deletion, and entries 3 to 9
    // are written back empty.
    const settings::ini::Entries expected{
        {"Channel/Active1", "1"},     {"Config/GoodRun", "0"},      {"Other/Station", "GES-9"},
        {"Recent/1", "/data/ГЭС-7/run1.vnx"}, {"Recent/2", "/data/ГЭС-7/run0.vnx"},
        {"Recent/3", ""}, {"Recent/4", ""}, {"Recent/5", ""}, {"Recent/6", ""}, {"Recent/7", ""},
        {"Recent/8", ""}, {"Recent/9", ""}};
    EXPECT_EQ(entriesOf(file), expected);
    settings::setStoreFolder(temp.path());
}

// A change that would take the settings file past what the store reads is not written, and its
// message says why, once a run: the file would grow too large to be read.
TEST_F(ConfigTest, AWriteTooLargeForTheFileIsSaidOnce)
{
    const QString folder = temp.path() + QStringLiteral("/big");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(folder + QStringLiteral("/Varnetrix.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The section line, the key and the line ends take 14 bytes, so the file stops 86 bytes
        // short of the limit: still readable, but with no room for a value of 200 characters.
        f.write("[Config]\nBig=" + QByteArray(settings::kMaxFileBytes - 100, 'x') + "\n");
    }
    settings::setStoreFolder(folder);
    resetSettingsWriteNotice();
    InstallSettingsWriteNotice();
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(settingsTooLargeText(folder));
        // Both this write and the next one would pass the limit. Only the first brings up the
        // message.
        store("Config", "Station", QString(200, QLatin1Char('s')));
        store("Config", "Mode", QString(200, QLatin1Char('m')));
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.messages().size(), 1) << "once a run";
        EXPECT_EQ(boxes.messages()[0].text,
                  QStringLiteral("Настройки программы не удалось записать в папку:\n") + folder +
                      QStringLiteral("\nФайл настроек стал бы больше 16 МБ, и программа не смогла бы его прочитать. "
                                     "Программа продолжает работу с настройками в памяти."));
    }
    EXPECT_EQ(stored("Config", "Station").size(), 200) << "kept in memory";
    settings::setWriteFailureHandler({});
    resetSettingsWriteNotice();
    settings::setStoreFolder(temp.path());
}
