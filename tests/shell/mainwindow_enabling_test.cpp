/*
 * Checks the rules that say which menu items, toolbar buttons and status panels are enabled,
 * without building a main window. The rules are plain functions that read the shared modValue and
 * return a list of settings. menuStates turns that list into a map from item name to state, so
 * that a case can look up single items. One function goes by the type of the current channel, the
 * other by whether a measurement runs. The fixture first turns 32 channels on with a type that
 * changes nothing, so a case has to set the channels it depends on.
 */
#include "core/modValue.h"
#include "shell/commandEnabling.h"

#include <gtest/gtest.h>
#include <map>

namespace {

std::map<QString, bool> menuStates(const std::vector<enabling::Setting> &settings)
{
    std::map<QString, bool> out;
    // An item with an index gets it appended to its name: mnuFileRecentFile with index 9 becomes
    // mnuFileRecentFile9. A negative index marks an item without one.
    for (const auto &s : settings)
        if (s.target == enabling::Target::MenuItem)
            out[s.index < 0 ? s.name : s.name + QString::number(s.index)] = s.enabled;
    return out;
}

class EnablingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // Type 2 makes byChannelType return an empty list and is no tachometer for byRunningState,
        // so whatever a test sees comes from the channels it sets itself.
        for (int i = 1; i <= 32; ++i) {
            modValue.ChannelOn(i) = 1;
            modValue.ChannelType(i) = 2;
        }
    }
    // modValue outlives the test, so the channels set here must not reach the next one.
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(EnablingTest, ByTypeOfTheCurrentChannel)
{
    struct Case {
        int channel, type, nextType;
        bool changes, tachometerLine, spectr, spectrum, orbit, forma;
    };
    const Case cases[] = {
        {5, 0, 0, true, false, true, true, true, false},     // runout pair
        {5, 0, 1, true, false, true, true, false, false},    // runout next to vibration: no orbit
        {30, 0, 0, true, false, true, true, true, false},    // 30 and 31 pair
        {31, 0, 0, true, false, true, true, false, false},   // 31 and 32 never pair
        {32, 1, 0, true, false, true, true, false, false},
        {7, 1, 1, true, false, true, true, true, false},     // vibration pair
        {7, 3, 3, true, true, false, false, false, false},   // tachometer
        {7, 4, 4, true, false, true, false, false, true},    // coil
        {7, 5, 5, true, false, true, true, false, false},    // voltage
        {7, 2, 2, false, false, false, false, false, false}, // strain: nothing changes
        {7, 6, 6, false, false, false, false, false, false},
        {7, 9, 9, false, false, false, false, false, false},
        {7, 12, 0, false, false, false, false, false, false}, // a code out of range changes nothing
        {0, 0, 0, false, false, false, false, false, false},  // no current channel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " type " << c.type);
        modValue.FirstChannelActive = c.channel;
        if (c.channel >= 1 && c.channel <= 32)
            modValue.ChannelType(c.channel) = c.type;
        // Channel 32 has no neighbour and channel 0 is no channel, so the type of the next one is
        // written for channels 1 to 31.
        if (c.channel >= 1 && c.channel < 32)
            modValue.ChannelType(c.channel + 1) = c.nextType;
        const auto settings = enabling::byChannelType(modValue);
        // An empty list means that the states stay as they are, which differs from a list that
        // disables everything.
        ASSERT_EQ(!settings.empty(), c.changes);
        if (!c.changes)
            continue;
        // The lookups below use at, which throws for an item the rules left out, so a missing item
        // fails the test instead of reading as disabled.
        auto m = menuStates(settings);
        EXPECT_EQ(m.at("mnuSignalOtmetchick"), c.tachometerLine);
        EXPECT_EQ(m.at("mnuViewSpectr"), c.spectr);
        EXPECT_EQ(m.at("mnuViewSpectrum"), c.spectrum);
        EXPECT_EQ(m.at("mnuViewTraectoia"), c.orbit);
        EXPECT_EQ(m.at("mnuViewFormaRotor"), c.forma);
        EXPECT_EQ(m.at("mnuViewFormaRotorDiagram"), c.forma);
        EXPECT_EQ(m.at("mnuViewFormaRotorSpectr"), c.forma);
        // Each view item has its toolbar button with the same state; the signal view is never touched.
        for (const auto &s : settings)
            if (s.target == enabling::Target::ToolButton) {
                // The button Traectoria belongs to the item mnuViewTraectoia, spelt differently;
                // the other buttons carry the item's name without mnuView.
                EXPECT_EQ(s.enabled, m.at(s.name == "Traectoria" ? QStringLiteral("mnuViewTraectoia")
                                                                  : QStringLiteral("mnuView") + s.name));
            }
        EXPECT_EQ(m.count("mnuViewSignal"), 0u);
        modValue.ChannelType(c.channel) = 2;
    }
}

TEST_F(EnablingTest, ByRunningState)
{
    for (bool running : {false, true}) {
        auto m = menuStates(enabling::byRunningState(modValue, running));
        for (const char *item : {"mnuFileOpen", "mnuFileSave", "mnuFileFiles", "mnuFileImport", "mnuFileExport",
                                 "mnuFileCopy", "mnuFileProperty", "mnuFileRecentFile1", "mnuFileRecentFile9",
                                 "mnuFileExit", "mnuReport", "mnuSetupReAccount", "mnuSetupConfigs",
                                 "mnuServiceDetectSensor", "mnuServiceOtm", "mnuHelpADC", "mnuServiceDigitalLines",
                                 "mnuServicePlayerSound"})
            EXPECT_EQ(m.at(item), !running) << item;
        // The count catches a button or panel dropped from the rules, which the loop alone would
        // pass over.
        int others = 0;
        for (const auto &s : enabling::byRunningState(modValue, running))
            if (s.target != enabling::Target::MenuItem) {
                EXPECT_EQ(s.enabled, !running) << s.name.toStdString();
                ++others;
            }
        EXPECT_EQ(others, 6); // Open, Save, Copy, ADC buttons; DateTime and FileData panels
    }
}

TEST_F(EnablingTest, ArtificialTachometerOffWhileATachometerChannelIsOn)
{
    struct Case {
        int channel, on, differential;
        bool enabled;
    };
    const Case cases[] = {
        {3, 1, 0, false},  // a tachometer channel that is on
        {3, 0, 0, true},   // ... that is off
        {20, 1, 0, false},
        {20, 1, 1, true},  // beyond the 16 differential inputs
    };
    for (const Case &c : cases) {
        modValue.ChannelType(c.channel) = 3;
        modValue.ChannelOn(c.channel) = c.on;
        modValue.ChannelDifferential = c.differential;
        EXPECT_EQ(menuStates(enabling::byRunningState(modValue, false)).at("mnuServiceOtm"), c.enabled)
            << "channel " << c.channel;
        // While measuring the item is disabled whatever the channel is, even in the cases that
        // enable it at rest.
        EXPECT_FALSE(menuStates(enabling::byRunningState(modValue, true)).at("mnuServiceOtm"));
        // With type 2 the channel drops out of the rule, so the on flag this case leaves behind
        // has no effect on the next.
        modValue.ChannelType(c.channel) = 2;
    }
}

} // namespace
