/*
 * Exercises the rules behind the toolbars, the status bar and the tray icon as plain functions,
 * with no window or widget created. Some cases read fixed layout and command tables; others fill
 * fields of the one global measurement state and compare the button, panel or selection data
 * worked out from it. Selecting a channel also changes that state, so the results are checked both
 * in the returned value and in the state. The fixture resets the state around a test, but within a
 * test later steps often build on what earlier ones left.
 */
#include "core/modLookup.h"
#include "core/modValue.h"
#include "shell/modIconToTask.h"
#include "shell/toolbarRules.h"

#include <gtest/gtest.h>

#include <set>

class ToolbarRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first: the tables and values set below must land in a fresh state, not
        // be wiped by it.
        resetMeasurementState();
        InitLookupTables();
        s.ChannelDifferential = 0;
        // Types 0 to 9 get colours 1 to 10, so types differ in their picture numbers; a test that
        // needs another colour overrides one entry.
        for (int t = 0; t <= 9; ++t)
            s.ColorTypeKit(t) = t + 1;
        s.FirstChannelActive = 1;
    }
    void TearDown() override { resetMeasurementState(); }
    // A reference to the global, not a copy, so what a test writes here lasts until the next
    // reset.
    MeasurementState &s = modValue;
};

TEST_F(ToolbarRules, LayoutsHaveEveryPositionInOrder)
{
    const auto &main = mainToolbarLayout();
    ASSERT_EQ(main.size(), 43u);
    std::set<int> separators;
    for (size_t i = 0; i < main.size(); ++i) {
        EXPECT_EQ(main[i].position, int(i) + 1);
        // A spacer is told by its key alone, "Block" and one more character. It must have no
        // command, while a button with any other key must have one.
        const bool spacer = main[i].key.startsWith("Block") && main[i].key.size() == 6;
        if (main[i].separator) {
            separators.insert(main[i].position);
        } else {
            EXPECT_EQ(mainToolbarCommand(main[i].key).has_value(), !spacer) << main[i].key.toStdString();
        }
    }
    EXPECT_EQ(separators, (std::set<int>{1, 3, 6, 8, 16, 23, 31, 36, 38, 43}));
    // A separator may carry a key too: index 15 is position 16 and index 22 is position 23, both
    // in the set above.
    EXPECT_EQ(main[15].key, "Block4");
    EXPECT_EQ(main[22].key, "Block7");
    EXPECT_TRUE(main[1].checkStyle);
    EXPECT_EQ(main[1].tooltip, "Пуск измерений (F9)");
    EXPECT_EQ(main[28].tooltip, "Диаграмма формы ротора  (Ctrl + F6)");
    EXPECT_FALSE(mainToolbarCommand("Block2").has_value());
    // Key and command are spelt differently here, so the command has to be looked up and cannot be
    // built from the key.
    EXPECT_EQ(mainToolbarCommand("Traectoria")->command, "mnuViewTraectoia");
    EXPECT_EQ(mainToolbarCommand("ProbeFreq")->command, "mnuSetupCheckF");
    EXPECT_EQ(mainToolbarCommand("WinVertical")->index, 2);

    const auto &ch = channelToolbarLayout();
    ASSERT_EQ(ch.size(), 38u);
    EXPECT_EQ(ch[1].key, "Setup");
    EXPECT_EQ(ch[1].tooltip, "Настройка каналов (F2)");
    // Channel N stands at index N + 2 and position N + 3: Ch7 at index 9 and position 10, Ch32 at
    // index 34.
    EXPECT_EQ(ch[9].key, "Ch7");
    EXPECT_EQ(ch[9].position, 10);
    EXPECT_EQ(ch[34].key, "Ch32");
    EXPECT_EQ(ch[36].key, "Imposition");
    EXPECT_TRUE(ch[35].separator && ch[37].separator && ch[2].separator && ch[0].separator);

    const auto &panels = statusPanelLayout();
    ASSERT_EQ(panels.size(), 10u);
    EXPECT_EQ(panels[2].tooltip, "Гидроагрегат ст. №");
    EXPECT_EQ(panels[8].key, "FileData");
}

TEST_F(ToolbarRules, ChannelButtonsByOnStateAndVisibleChannels)
{
    s.ChannelOn(4) = 1;
    s.ChannelType(4) = 3;
    s.ColorTypeKit(3) = 41;
    s.Place(4) = "Верхний";
    s.Direct(4) = "+X";
    s.Active(4) = 1;
    s.ChannelOn(6) = 0;
    s.Active(6) = 1; // shown although off: still pressed
    s.FirstChannelActive = 4;
    // What one channel's button and menu entry should be. An empty menuEnabled means the state
    // gives no enabling for the entry, which is not the same as false.
    struct Case {
        bool visibleChannels;
        int channel;
        bool visible, enabled, pressed, menuVisible;
        std::optional<bool> menuEnabled;
        const char *tooltip;
    };
    // Enabled follows ChannelOn and pressed follows Active, which channel 6 keeps apart by being
    // active but off. With VisibleChannels set, a channel that is off disappears from the bar and
    // the menu instead of being greyed.
    const Case cases[] = {
        {false, 4, true, true, true, true, true, "Отметчик: Верхний +X"},
        {false, 5, true, false, false, true, false, ""},
        {false, 6, true, false, true, true, false, ""},
        {true, 4, true, true, true, true, std::nullopt, "Отметчик: Верхний +X"},
        {true, 5, false, false, false, false, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "VisibleChannels " << c.visibleChannels << " channel " << c.channel);
        s.VisibleChannels = c.visibleChannels;
        const ChannelToolbarState t = channelToolbarState(s);
        ASSERT_EQ(t.channels.size(), 32u);
        const ChannelButtonState &b = t.channels[c.channel - 1];
        EXPECT_EQ(b.visible, c.visible);
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.pressed, c.pressed);
        EXPECT_EQ(b.menuCheck, c.pressed);
        EXPECT_EQ(b.menuVisible, c.menuVisible);
        EXPECT_EQ(b.menuEnabled, c.menuEnabled);
        EXPECT_EQ(b.tooltip, QString::fromUtf8(c.tooltip));
        EXPECT_EQ(t.current, 4);
    }
    // Each palette colour has a run of 32 pictures, one per channel. Channel 4 has type 3 and so
    // colour 41: 40 * 32 + 2 + 4 = 1286.
    EXPECT_EQ(channelToolbarState(s).channels[3].picture, (41 - 1) * 32 + 2 + 4);
    s.ChannelDifferential = 1;
    // Differential inputs halve the channels, so the list itself gets shorter; code that indexes
    // it must go by its size, not by 32.
    EXPECT_EQ(channelToolbarState(s).channels.size(), 16u);
}

TEST_F(ToolbarRules, PictureIndexRuleRoundTrips)
{
    // The ends and a middle value of both ranges, so a slip of one at a run's edge shows: palette
    // 1 channel 32 is 34, palette 2 would begin at 35.
    for (int p : {1, 17, 64})
        for (int i : {1, 9, 32}) {
            const auto pic = channelPictureOf(channelPictureIndex(p, i));
            ASSERT_TRUE(pic);
            EXPECT_EQ(pic->palette, p);
            EXPECT_EQ(pic->channel, i);
        }
    // Valid pictures run from 3 (palette 1, channel 1) to 2050 (palette 64, channel 32); 2 and
    // 2051 lie just outside and give no value.
    EXPECT_FALSE(channelPictureOf(2));
    EXPECT_FALSE(channelPictureOf(channelPictureIndex(64, 32) + 1));
    s.ChannelOn(1) = 1;
    s.ChannelType(1) = 12; // a code without a name or colour
    // The type has no colour of its own, so the picture falls back to palette 1. The tooltip keeps
    // its colon and spaces although type, place and direction are empty.
    EXPECT_EQ(channelToolbarState(s).channels[0].picture, channelPictureIndex(1, 1));
    EXPECT_EQ(channelTooltip(s, 1), ":  ");
}

TEST_F(ToolbarRules, SelectingUnderTheOverlayRules)
{
    // Overlay off: only the chosen channel stays shown.
    s.Active(2) = 1;
    s.Active(7) = 1;
    ChannelSelection sel = selectActiveChannel(s, 5);
    for (int i = 1; i <= 32; ++i)
        EXPECT_EQ(s.Active(i), i == 5 ? 1 : 0) << i;
    EXPECT_EQ(s.FirstChannelActive, 5);
    // 33 entries for 32 channels, with the chosen channel's tick last: a caller applying them in
    // order ends with channel 5 ticked.
    ASSERT_EQ(sel.menuChecks.size(), 33u);
    EXPECT_EQ(sel.menuChecks.back(), std::make_pair(5, true));
    EXPECT_EQ(sel.writes.size(), 32u + 3u);
    EXPECT_EQ(sel.writes.back().section, "Config");
    EXPECT_EQ(sel.writes.back().value, "5");
    // The last two writes store the outcome, first the channel's own flag and then the current
    // channel, as text.
    EXPECT_EQ(sel.writes[sel.writes.size() - 2].key, "Active5");
    EXPECT_EQ(sel.writes[sel.writes.size() - 2].value, "1");

    // Overlay on, 2 and 5 shown, 2 current: 2 goes, 5 becomes current; 5 then stays.
    s.Imposition = true;
    s.Active(2) = 1;
    s.FirstChannelActive = 2;
    // Channel 5 is still shown from the first part, so there is another channel to take over as
    // current. Only the toggled channel gets a menu change here, not all 32.
    sel = selectActiveChannel(s, 2);
    EXPECT_EQ(s.Active(2), 0);
    EXPECT_EQ(s.FirstChannelActive, 5);
    EXPECT_EQ(sel.menuChecks, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(sel.writes.front().key, "Active2");
    EXPECT_EQ(sel.writes.front().value, "0");
    // Channel 5 is now the last one shown. Hiding it would leave no current channel, so choosing
    // it again changes nothing.
    selectActiveChannel(s, 5);
    EXPECT_EQ(s.Active(5), 1);
    EXPECT_EQ(s.FirstChannelActive, 5);

    // Overlay on, a channel not shown is added and becomes current.
    sel = selectActiveChannel(s, 9);
    EXPECT_EQ(s.Active(5), 1);
    EXPECT_EQ(s.Active(9), 1);
    EXPECT_EQ(s.FirstChannelActive, 9);
    EXPECT_EQ(sel.menuChecks, (std::vector<std::pair<int, bool>>{{9, true}}));

    // A number above 32 is ignored: no settings are written and the current channel stays.
    sel = selectActiveChannel(s, 33);
    EXPECT_TRUE(sel.writes.empty());
    EXPECT_EQ(s.FirstChannelActive, 9);
}

TEST_F(ToolbarRules, RightButtonStepsThroughChannelsThatAreOn)
{
    // One right-click step: shift holds the modifier keys, where any non-zero value means
    // downwards, and an expected 0 means no step is made.
    struct Case {
        const char *name;
        std::vector<int> on;
        int current, button, shift;
        bool overlay, differential;
        int expected;
    };
    // The search goes round past the ends: from 9 upwards it comes to 3, from 3 downwards to 9.
    // With 16 inputs it wraps within 1 to 16, so going down from 5 finds 12 and passes over 20.
    const Case cases[] = {
        {"upwards", {3, 5, 9}, 5, 2, 0, false, false, 9},
        {"downwards with a modifier", {3, 5, 9}, 5, 2, 1, false, false, 3},
        {"upwards wraps to the lowest", {3, 5, 9}, 9, 2, 0, false, false, 3},
        {"downwards wraps to the highest", {3, 5, 9}, 3, 2, 4, false, false, 9},
        {"no other channel on", {5}, 5, 2, 0, false, false, 0},
        {"overlay on", {3, 5, 9}, 5, 2, 0, true, false, 0},
        {"left button", {3, 5, 9}, 5, 1, 0, false, false, 0},
        {"16 inputs: channel 20 is not searched", {5, 20}, 5, 2, 0, false, true, 0},
        {"16 inputs downwards", {5, 12, 20}, 5, 2, 2, false, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one state, so channels switched on by the case before must be cleared.
        for (int i = 1; i <= 32; ++i)
            s.ChannelOn(i) = 0;
        for (int i : c.on)
            s.ChannelOn(i) = 1;
        s.FirstChannelActive = c.current;
        s.Imposition = c.overlay;
        s.ChannelDifferential = c.differential ? 1 : 0;
        EXPECT_EQ(steppedChannel(s, c.button, c.shift), c.expected);
    }
}

TEST_F(ToolbarRules, StatusPanelsFromTheState)
{
    s.ChannelType(3) = 1;
    s.FirstChannelActive = 3;
    // Eight of the ten panels in the layout are worked out from the state; the file path panel is
    // not among them.
    std::vector<StatusPanelState> p = statusBarPanels(s);
    ASSERT_EQ(p.size(), 8u);
    const char *keys[] = {"DateTime", "Station", "Agregat", "Mode", "Type", "Place", "Direction", "FreqRotor"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[i].key, keys[i]);
        // Only the type has a text in a fresh state. The others are empty, and an empty panel is
        // hidden.
        EXPECT_EQ(p[i].visible, i == 4) << keys[i];
    }
    EXPECT_EQ(p[4].text, "Вибрация ");

    // Days with the time as a fraction: 45000 is 15.03.2023 and .5 is noon.
    s.FileDateTime = 45000.5;
    s.Station = "Саяно-Шушенская";
    s.Agregat = 7;
    s.Mode = "Холостой ход";
    s.Place(3) = "Верхний подшипник";
    s.Direct(3) = "+Y";
    p = statusBarPanels(s);
    const char *texts[] = {"15.03.2023 12:00:00 ", "Саяно-Шушенская ", "г/а №7 ", "Холостой ход ", "Вибрация ",
                           "Верхний подшипник ", "+Y "};
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(p[i].visible) << keys[i];
        EXPECT_EQ(p[i].text, QString::fromUtf8(texts[i]));
    }
    // The speed of the record in memory: shown while a tachometer channel is on and its marks were
    // found, nothing otherwise.
    const QString speed = QString::fromUtf8("83,35 об/мин (100%) ");
    s.RotorSpeedText = speed;
    s.MarkCount = 12;
    EXPECT_FALSE(freqRotorPanel(s).visible) << "no tachometer channel";
    // Channel 5 is not the current channel, which is 3: a tachometer on any channel that is on
    // will do.
    s.ChannelOn(5) = 1;
    s.ChannelType(5) = 3;
    EXPECT_TRUE(freqRotorPanel(s).visible);
    EXPECT_EQ(freqRotorPanel(s).text, speed);
    EXPECT_EQ(statusBarPanels(s)[7].text, speed);
    s.MarkCount = 0;
    EXPECT_FALSE(freqRotorPanel(s).visible) << "no marks";
    EXPECT_TRUE(freqRotorPanel(s).text.isEmpty());
    s.MarkCount = 12;
    s.ChannelOn(5) = 2;
    EXPECT_FALSE(freqRotorPanel(s).visible) << "a channel is on only when it is 1";

    // A whole number gives the date alone and a value below 1 the time alone; a quarter of a day
    // is 6 hours, written without a leading zero.
    EXPECT_EQ(generalDateText(45000), "15.03.2023");
    EXPECT_EQ(generalDateText(0.25), "6:00:00");
}

TEST_F(ToolbarRules, PathShorteningInTheMiddle)
{
    const QString path60 = QString("C:\\Data\\").leftJustified(60, 'x');
    struct Case {
        double width;
        QString path;
        QString expected;
    };
    // A character counts as 90 units of width: 3600 gives n = 40, less 5 for the dots and their
    // spaces is 35, and half of that is h. Halves round to the even number, so 17.5 and 18.5 both
    // give 18. The tail is one character longer than the head, and with h at 1 only a dash is
    // left.
    const Case cases[] = {
        {3600, path60, path60.left(18) + " ... " + path60.right(19)}, // n 40, h 17.5 -> 18
        {3645, path60, path60.left(18) + " ... " + path60.right(19)}, // n 40.5 -> 40
        {3735, path60, path60.left(18) + " ... " + path60.right(19)}, // n 41.5 -> 42, h 18.5 -> 18
        {5400, path60, path60},                                       // exactly fits
        {720, path60, path60.left(2) + " ... " + path60.right(3)},     // n 8, h 1.5 -> 2
        {630, path60, "-"},                                           // n 7, h 1
        {0, path60, "-"},
        {3600, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortenedPath(c.path, c.width), c.expected) << c.width;
}

TEST_F(ToolbarRules, PanelClicksOpenTheirEditors)
{
    struct Case {
        const char *key;
        StatusPanelClick::Kind kind;
        int focus;
    };
    // The focus numbers start again at 1 in each dialog; 0 goes with clicks that have no field to
    // choose.
    const Case cases[] = {
        {"DateTime", StatusPanelClick::DateEditor, 0},   {"Station", StatusPanelClick::ObjectDialog, 1},
        {"Agregat", StatusPanelClick::ObjectDialog, 2},  {"Mode", StatusPanelClick::ObjectDialog, 3},
        {"Type", StatusPanelClick::ChannelDialog, 1},    {"Place", StatusPanelClick::ChannelDialog, 2},
        {"Direction", StatusPanelClick::ChannelDialog, 3}, {"FreqRotor", StatusPanelClick::TachometerSetup, 0},
        {"FileData", StatusPanelClick::SaveCommand, 0},  {"Start", StatusPanelClick::Nothing, 0},
    };
    for (const Case &c : cases) {
        const StatusPanelClick click = statusPanelClick(c.key);
        EXPECT_EQ(click.kind, c.kind) << c.key;
        EXPECT_EQ(click.focus, c.focus) << c.key;
    }
}

TEST(TrayIconRules, TipFramesAndMouseActions)
{
    EXPECT_EQ(modIconToTask::TipText(1, 12, 379), "Varnetrix v1.12.379");
    // The variable holds the frame to show next, and the call returns it and moves it on. Frames 2
    // to 15 make a round of 14, so the fifteenth tick is back at 2 and leaves 3 waiting.
    int32_t frame = 2;
    std::vector<int> shown;
    for (int tick = 0; tick < 15; ++tick)
        shown.push_back(modIconToTask::NextFrame(frame));
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2}));
    // A stop keeps the frame; the next measurement goes on with the following one.
    EXPECT_EQ(modIconToTask::NextFrame(frame), 3);
    frame = 0; // never a frame: starts again at the first
    EXPECT_EQ(modIconToTask::NextFrame(frame), 2);
    using modIconToTask::IconAction;
    EXPECT_EQ(modIconToTask::ActionFor(514), IconAction::AboutBox);
    EXPECT_EQ(modIconToTask::ActionFor(517), IconAction::FileMenu);
    // The codes around the two that act must do nothing, or one click would trigger an action more
    // than once.
    for (int other : {512, 513, 515, 516, 518})
        EXPECT_EQ(modIconToTask::ActionFor(other), IconAction::Nothing) << other;
}
