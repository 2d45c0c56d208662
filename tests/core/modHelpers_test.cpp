/*
 * Exercises helpers that join the windows to the shared state in modValue: key filters, channel
 * counts, closing views, dropped files, help and painted backgrounds. Where a helper would open a
 * file, close a view, ask the user or start the help, the test installs a hook, an unloader, a
 * scripted dialog or a recording engine first, then calls the helper and compares what was
 * recorded. The painting tests read single pixels back instead. The fixtures restore the shared
 * state, because hooks and unloaders are global and outlive a test.
 */
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "tests/support/RecordingHelp.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <gtest/gtest.h>

#include <memory>

class Helpers : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    // The installed functions capture locals of a test by reference, so they have to be gone
    // before another test can trigger them. The loop clears ten view slots, whether or not the
    // test used them.
    void TearDown() override
    {
        hooks::OpenFile = nullptr;
        hooks::SelectActiveChannel = nullptr;
        hooks::MainWindow = nullptr;
        for (int v = 0; v < 10; ++v)
            setViewUnloader(static_cast<ViewWindow>(v), nullptr);
        help::setHelpFile(QString());
        resetMeasurementState();
    }
};

TEST_F(Helpers, NumericKeyFilter)
{
    // A kept key comes back unchanged and a rejected one as 0. Besides digits, comma and signs,
    // the control codes for Backspace (8), Enter (13) and Ctrl+V (22) must pass, or the field
    // could not be edited. The point is refused, since the comma is the decimal sign.
    const std::pair<int, int> keys[] = {{'5', '5'}, {',', ','}, {'-', '-'}, {'+', '+'}, {8, 8},  {13, 13},
                                        {22, 22},   {'.', 0},   {' ', 0},   {'a', 0},   {27, 0}, {0x0431, 0}};
    for (const auto &[key, kept] : keys)
        EXPECT_EQ(FilterNumericKey(key), kept) << key;

    QLineEdit field;
    field.installEventFilter(numericKeyFilter());
    // The filter judges single keys, not the number as a whole: letters, point and blank are
    // dropped, and the late minus sign gets through, giving "1,5-".
    QTest::keyClicks(&field, "1a,.5 -x");
    EXPECT_EQ(field.text(), "1,5-");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "1,5");
}

TEST_F(Helpers, ToleranceColorAndPolarBearing)
{
    struct Tol {
        double a, b;
        int32_t colour;
    };
    // The larger of the two magnitudes decides: up to and including 3 gives 0xFF00, from 8 on
    // 0xFF, and anything between 0xFFFF. The pair 7.99 and 7.99 stays at 0xFFFF, so the values
    // aren't added together.
    const Tol tol[] = {{3, 0, 0xFF00},  {3.01, 0, 0xFFFF}, {-8, 0, 0xFF},
                       {7.99, 7.99, 0xFFFF}, {0, -3, 0xFF00}, {1, 8, 0xFF}};
    for (const Tol &t : tol)
        EXPECT_EQ(ToleranceColor(t.a, t.b), t.colour) << t.a << " " << t.b;

    struct Polar {
        double x, y, radius, angle;
    };
    // The angle is a bearing: 0 along positive y and growing clockwise, so positive x is 90,
    // negative y 180 and negative x 270. It differs from the usual mathematical angle, which
    // starts at the x axis and runs the other way.
    const Polar cases[] = {{1, 1, std::sqrt(2.0), 45},  {1, -1, std::sqrt(2.0), 135}, {-1, -1, std::sqrt(2.0), 225},
                           {-1, 1, std::sqrt(2.0), 315}, {0, 5, 5, 0},                 {5, 0, 5, 90},
                           {0, -2, 2, 180},              {-3, 0, 3, 270}};
    for (const Polar &c : cases) {
        // No valid radius or angle is -1, so an output that was not written makes the row fail.
        double r = -1, a = -1;
        PolarFromXY(c.x, c.y, r, a);
        EXPECT_NEAR(r, c.radius, 1e-12) << c.x << " " << c.y;
        EXPECT_NEAR(a, c.angle, 1e-9) << c.x << " " << c.y;
    }
    double r = 7, a = 123.5;
    PolarFromXY(0, 5, r, a);
    EXPECT_EQ(a, 0.0); // exact
    PolarFromXY(0, 0, r, a);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(a, 0.0) << "the angle keeps its previous value";
    // The 0 left by the call before could also be a computed angle, while 42 can only be the value
    // passed in. At the origin there is no direction, so only the radius is written.
    a = 42;
    PolarFromXY(0, 0, r, a);
    EXPECT_EQ(a, 42.0);
}

TEST_F(Helpers, ParsePlaceDirectTakesTheFirstListedName)
{
    // The names searched for come from the lookup tables, which must be filled before the first
    // call. When no listed name occurs, the whole text is stored instead: "Статор 2 стык" has a
    // place but no direction, and "датчик 7" has neither.
    InitLookupTables();
    ParsePlaceDirect(QString::fromUtf8("Статор 2 стык"), 4);
    EXPECT_EQ(modValue.Place(4), QString::fromUtf8("Статор"));
    EXPECT_EQ(modValue.Direct(4), QString::fromUtf8("Статор 2 стык"));
    EXPECT_EQ(modValue.SensorName(4), QString::fromUtf8("Статор 2 стык"));

    // Place and direction are picked out separately from one text, here НГП and ВБ. The words
    // around them don't get into either field.
    ParsePlaceDirect(QString::fromUtf8("Д3 НГП Горизонтальное ВБ"), 32);
    EXPECT_EQ(modValue.Place(32), QString::fromUtf8("НГП"));
    EXPECT_EQ(modValue.Direct(32), QString::fromUtf8("ВБ"));

    ParsePlaceDirect(QString::fromUtf8("датчик 7"), 1);
    EXPECT_EQ(modValue.Place(1), QString::fromUtf8("датчик 7"));
    EXPECT_EQ(modValue.Direct(1), QString::fromUtf8("датчик 7"));
    ParsePlaceDirect(QString::fromUtf8("вгп"), 2); // case-sensitive
    EXPECT_EQ(modValue.Place(2), QString::fromUtf8("вгп"));
}

TEST_F(Helpers, ChannelCountsCaptionAndCurrentChannelGuard)
{
    MeasurementState &s = modValue;
    s.ChannelOn(1) = 1;
    s.ChannelOn(2) = 2; // only exactly 1 counts as on
    s.ChannelOn(16) = 1;
    s.ChannelOn(17) = 1;
    // In differential mode channel 17 is left out, so channels 1 and 16 give 2. With the flag at 0
    // it counts as well and the result is 3. Channel 2 holds the value 2 and is counted in neither
    // case.
    s.ChannelDifferential = 1;
    CountChannelsOn();
    EXPECT_EQ(s.ChannelOnCount, 2);
    s.ChannelDifferential = 0;
    CountChannelsOn();
    EXPECT_EQ(s.ChannelOnCount, 3);

    // The call returns the caption and also sets SpectrGridCount. For the unknown scale 4 the
    // caption is empty and the count is still 37, as after the row before.
    const std::tuple<int32_t, const char *, int32_t> ranges[] = {
        {0, "0-10Гц", 10}, {1, "0-100Гц", 19}, {2, "0-1кГц", 28}, {3, "0-10кГц", 37}, {4, "", 37}};
    for (const auto &[scale, caption, grid] : ranges) {
        s.ScaleSpectr = scale;
        EXPECT_EQ(SpectrRangeCaption(), QString::fromUtf8(caption));
        EXPECT_EQ(s.SpectrGridCount, grid);
    }

    QList<int32_t> selected;
    hooks::SelectActiveChannel = [&](int32_t ch) { selected << ch; };
    s.ChannelOn.fill(0);
    s.ChannelOn(5) = 1;
    s.ChannelOn(9) = 1;
    s.Active(5) = 2; // on and shown only when the two values share a bit
    // Channel 5 is on but not shown, since 1 & 2 is 0, and channel 9 is not shown yet either. The
    // hook therefore gets the first channel that is on, 5. It only records the number, so the
    // state changes later only through the lines below.
    EnsureActiveChannel();
    EXPECT_EQ(selected, QList<int32_t>{5});
    s.Active(9) = 1;
    EnsureActiveChannel();
    EXPECT_EQ(selected, QList<int32_t>{5}) << "channel 9 is on and shown: nothing to do";
    s.ChannelOn.fill(0);
    EnsureActiveChannel();
    EXPECT_EQ(selected, QList<int32_t>{5}) << "no channel on: nothing to do";
}

TEST_F(Helpers, CloseAllViewsUnloadsOpenViewsInOrder)
{
    MeasurementState &s = modValue;
    QStringList unloaded;
    // Builds an unloader that notes its name and clears the shown flag of its view, as
    // CloseAllViews relies on the unloader for that. The name and the flag pointer are copied
    // because they are parameters of this lambda and are gone when the unloader runs.
    auto view = [&](ViewWindow v, const char *name, bool *flag) {
        setViewUnloader(v, [&unloaded, name, flag] {
            unloaded << name;
            *flag = false;
        });
    };
    view(ViewWindow::Signal, "Signal", &s.SignalViewShown);
    view(ViewWindow::Spectr, "Spectr", &s.SpectrViewShown);
    view(ViewWindow::InfoADC, "InfoADC", &s.InfoADCShown);
    view(ViewWindow::Console, "Console", &s.ConsoleShown);
    view(ViewWindow::Parameters, "Parameters", &s.ParametersViewShown);
    // Spectr has an unloader but its flag stays false, so it must not appear in the list.
    // Parameters is set first here yet unloaded last: the order comes from CloseAllViews.
    s.ParametersViewShown = s.SignalViewShown = s.InfoADCShown = s.ConsoleShown = true;
    s.FormaRotorViewShown = true; // open but never registered: left alone
    CloseAllViews();
    EXPECT_EQ(unloaded, (QStringList{"Signal", "InfoADC", "Console", "Parameters"}));
    EXPECT_FALSE(s.SignalViewShown || s.InfoADCShown || s.ConsoleShown || s.ParametersViewShown);
    EXPECT_TRUE(s.FormaRotorViewShown);
}

TEST_F(Helpers, DropFileOpen)
{
    MeasurementState &s = modValue;
    int opened = 0;
    // The hook takes no argument: the dropped path travels in PathFileData. A refused drop must
    // therefore leave both the old path and the counter as they were.
    hooks::OpenFile = [&] { ++opened; };
    s.PathFileData = "/data/old.vnx";
    {
        ScriptedDialogs script;
        script.expectMessage(QString::fromUtf8("Невозможно загрузить больше одного файла!"));
        DropFileOpen(QStringList{"/a.vnx", "/b.vnx"});
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.messages()[0].title, "DragDrop");
        EXPECT_EQ(script.messages()[0].icon(), dialogs::vbExclamation);
    }
    EXPECT_EQ(s.PathFileData, "/data/old.vnx");
    EXPECT_EQ(opened, 0);

    // Unsaved data together with the reminder option brings up the yes/no question. No keeps the
    // old path and opens nothing; Yes stores the new path and opens it once.
    s.DataSaved = false;
    s.ReminderFileSave = true;
    {
        ScriptedDialogs script;
        script.expectMessage(QString::fromUtf8("Данные не сохранены, продолжить?"), dialogs::vbNo);
        DropFileOpen(QStringList{"/a.vnx"});
        EXPECT_EQ(script.messages()[0].buttons(), dialogs::vbYesNo);
    }
    EXPECT_EQ(s.PathFileData, "/data/old.vnx");
    EXPECT_EQ(opened, 0);
    {
        ScriptedDialogs script;
        script.expectMessage(QString::fromUtf8("Данные не сохранены"), dialogs::vbYes);
        // The overload for drag data has to turn the file URL into a plain local path before it
        // follows the same rules.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/data/new.vnx")});
        DropFileOpen(&data);
    }
    EXPECT_EQ(s.PathFileData, "/data/new.vnx");
    EXPECT_EQ(opened, 1);

    s.SolidRecordLoaded = true; // a continuous record is on disk: nothing to ask
    {
        // No answer is scripted, as no question is expected. DataSaved is still false, so it is
        // the loaded record that suppresses it. The empty list changes nothing: the counter rises
        // by one for two calls and the path stays that of the first.
        ScriptedDialogs script;
        DropFileOpen(QStringList{"/data/c.tvl"});
        DropFileOpen(QStringList{});
    }
    EXPECT_EQ(s.PathFileData, "/data/c.tvl");
    EXPECT_EQ(opened, 2);
}

TEST_F(Helpers, MainCaptionAndWindowAlpha)
{
    // The program's own version, the one its data files carry; not the library's 1.9.12.
    const ProgramVersion v = programVersion();
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision), QStringLiteral("1.12.379"));
    EXPECT_EQ(programVersionText(), QStringLiteral("1.12.379"));
    const QString caption = MainCaption();
    EXPECT_EQ(caption, QStringLiteral("Varnetrix v1.12.379 (вибродиагностика гидроагрегатов)"));
    EXPECT_TRUE(QRegularExpression("^Varnetrix v\\d+\\.\\d+\\.\\d+ \\(.+\\)$").match(caption).hasMatch());

    // Alpha runs from 0 to 255 and opacity from 0 to 1, so 128 becomes about 0.502. The margin
    // allows for rounding when the window stores the value. A null window, as in the last call,
    // must be accepted.
    QWidget w;
    SetWindowAlpha(&w, 128);
    EXPECT_NEAR(w.windowOpacity(), 128 / 255.0, 0.01);
    SetWindowAlpha(&w, 255);
    EXPECT_NEAR(w.windowOpacity(), 1.0, 0.01);
    SetWindowAlpha(nullptr, 0);
}

TEST_F(Helpers, ShowHelpSendsTheFourCommands)
{
    RecordingHelp engine;
    {
        ScriptedDialogs script;
        script.expectMessage("No Help File Available");
        // A name made only of blanks counts as no help file: the user gets a message and the
        // engine is not called.
        help::setHelpFile("   ");
        ShowHelp(nullptr, 3);
        EXPECT_EQ(script.messages()[0].style, dialogs::vbOKOnly);
    }
    EXPECT_TRUE(engine.calls.isEmpty());

    help::setHelpFile("/opt/varnetrix/Varnetrix.html");
    // These four commands reach the engine unchanged, in order and with an empty key. Command 1
    // below gives a message instead, which is why the count stays at 4.
    for (int16_t command : {3, 4, 261, 2})
        ShowHelp(nullptr, command);
    {
        ScriptedDialogs script;
        script.expectMessage("Invalid Help Command Value");
        ShowHelp(nullptr, 1);
    }
    ASSERT_EQ(engine.calls.size(), 4);
    const int expected[] = {3, 4, 261, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(engine.calls[i].command, expected[i]);
        EXPECT_EQ(engine.calls[i].file, "/opt/varnetrix/Varnetrix.html");
        EXPECT_TRUE(engine.calls[i].key.isEmpty());
    }
}

TEST_F(Helpers, F1OpensTheHelpContentsFromAnyWindow)
{
    RecordingHelp engine;
    help::setHelpFile("/opt/varnetrix/Varnetrix.html");
    auto owner = std::make_unique<QObject>(); // the main window's part: the key lives with it
    InstallHelpKey(owner.get());
    InstallHelpKey(owner.get()); // once is enough: one press, one help

    // A tool window with a text field, a view inside a multiple-document area, and a modal dialog.
    QWidget tool;
    auto *field = new QLineEdit(&tool);
    tool.show();
    QMdiArea area;
    auto *view = new QWidget;
    auto *picture = new QWidget(view);
    area.addSubWindow(view)->show();
    area.show();
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    auto *number = new QSpinBox(&dialog);
    dialog.show();

    // The keypad flag doesn't matter, but Shift or Ctrl makes F1 a different key combination. A
    // held key opens the help only once, so presses marked as auto-repeat are ignored.
    struct Press {
        QWidget *to;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool helps;
    } presses[] = {
        {field, Qt::NoModifier, false, true},      {picture, Qt::NoModifier, false, true},
        {number, Qt::NoModifier, false, true},     {&dialog, Qt::KeypadModifier, false, true},
        {field, Qt::ShiftModifier, false, false},  {number, Qt::ControlModifier, false, false},
        {picture, Qt::NoModifier, true, false},
    };
    int expected = 0;
    for (const Press &p : presses) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, p.modifiers, QString(), p.autoRepeat);
        // Sending the event directly reaches the widget without focus or an active window, so the
        // modal dialog can't block the other rows.
        QApplication::sendEvent(p.to, &press);
        expected += p.helps ? 1 : 0;
        // Counting after each press catches one that opens the help twice, for example while an
        // unhandled key travels up through the parents. The test stops there because later totals
        // would be wrong too.
        ASSERT_EQ(engine.calls.size(), expected) << p.to->metaObject()->className() << " " << int(p.modifiers)
                                                 << (p.autoRepeat ? " held" : "");
    }
    for (const RecordingHelp::Call &call : engine.calls) {
        EXPECT_EQ(call.command, help::HELP_CONTENTS);
        EXPECT_EQ(call.file, "/opt/varnetrix/Varnetrix.html");
    }

    // The key as the window system delivers it, through the window to the widget with the focus.
    dialog.close();
    // An application-modal dialog blocks input to other windows, so it had to be closed before
    // this step. The key is now sent to the native window, which exists because the tool was
    // shown, and Qt passes it to the focused field.
    field->setFocus();
    QTest::keyClick(tool.windowHandle(), Qt::Key_F1);
    EXPECT_EQ(engine.calls.size(), expected + 1);

    // Other keys go on to their widgets; without the main window F1 does nothing.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
    owner.reset();
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(engine.calls.size(), expected + 1);
}

TEST_F(Helpers, RulerRegionIsAHollowFrame)
{
    // Window at (100, 100), 300 x 200; borders of 4 pixels and a 26-pixel title bar.
    const QRect window(100, 100, 300, 200);
    // Both rectangles are in screen coordinates, while the region counts from the corner of the
    // window. The client area thus starts at (104 - 100, 126 - 100) = (4, 26) and its last pixel
    // is (4 + 292 - 1, 26 + 170 - 1) = (295, 195).
    const QRect client(104, 126, 292, 170);
    const QRegion frame = rulerRegion(window, client, {});
    EXPECT_TRUE(frame.contains(QPoint(0, 0)));
    EXPECT_TRUE(frame.contains(QPoint(150, 10)));  // title bar
    EXPECT_TRUE(frame.contains(QPoint(2, 100)));   // left border
    EXPECT_TRUE(frame.contains(QPoint(299, 199))); // bottom right corner
    EXPECT_FALSE(frame.contains(QPoint(4, 26)));   // client area
    EXPECT_FALSE(frame.contains(QPoint(295, 195)));
    // A control at (10, 10) of the client area stays solid.
    const QRegion withControl = rulerRegion(window, client, {QRect(114, 136, 20, 10)});
    // The control is also given in screen coordinates: (114, 136) becomes (14, 36), and with a
    // width of 20 it covers columns 14 to 33. Column 18 is solid, column 44 is already
    // see-through.
    EXPECT_TRUE(withControl.contains(QPoint(14 + 4, 10 + 26)));
    EXPECT_FALSE(withControl.contains(QPoint(40 + 4, 10 + 26)));

    QWidget ruler;
    ruler.resize(200, 100);
    SetRulerRegion(&ruler);
    // Without a mask Qt returns an empty region, and the next check would then pass by itself.
    EXPECT_FALSE(ruler.mask().isEmpty());
    EXPECT_FALSE(ruler.mask().contains(QPoint(100, 50))) << "the client area is see-through";
}

// Adds a 200 x 100 picture box and a colour kit with easily traced numbers to the reset state.
class Background : public Helpers {
protected:
    void SetUp() override
    {
        Helpers::SetUp();
        MeasurementState &s = modValue;
        // The first three numbers are the red, green and blue of the start colour, the last three
        // the change of each. The gradient covers half of the change, so it ends near 10 + 50, 20
        // + 30 and 30 - 20, that is (60, 50, 10).
        const int32_t kit[6] = {10, 20, 30, 100, 60, -40};
        for (int c = 1; c <= 6; ++c)
            s.ColorBackKit(1, c) = kit[c - 1];
        s.ColorBackKitSel = 1;
        box.resize(200, 100);
        box.setBackColor(Qt::white);
    }
    QRgb at(int x, int y) const { return box.image().pixel(x, y); }
    PictureBox box;
};

TEST_F(Background, ModesPaintTheirGradientAndKeepIt)
{
    PaintBackground(box, 1);
    EXPECT_EQ(at(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(at(199, 0), qRgb(10, 20, 30));
    // The last row is half the increments further: 10 + 99 * 100 / 100 / 2 = 59.5.
    const QColor bottom(at(50, 99));
    EXPECT_NEAR(bottom.red(), 60, 1);
    EXPECT_NEAR(bottom.green(), 50, 1);
    EXPECT_NEAR(bottom.blue(), 10, 1);
    ASSERT_FALSE(box.picture().isNull());
    EXPECT_EQ(box.picture(), box.image());
    // Blackening the drawing must not reach the kept picture, or Cls would have nothing to
    // restore.
    box.image().fill(Qt::black);
    box.Cls();
    EXPECT_EQ(at(0, 0), qRgb(10, 20, 30)) << "clearing restores the kept background";

    // Mode 0 runs to the middle row and back: rows 10 and 90 are both 40 away from row 50, where
    // the full (60, 50, 10) is reached.
    PaintBackground(box, 0);
    EXPECT_EQ(at(5, 0), qRgb(10, 20, 30));
    EXPECT_EQ(at(5, 10), at(5, 90)) << "mirrored about the middle";
    EXPECT_EQ(at(5, 50), qRgb(60, 50, 10));

    PaintBackground(box, 2); // wider than high: one rectangle per column step
    // Mode 2 runs inwards from the edges, so opposite corners have the start colour and the centre
    // is furthest along, at a red of about 60.
    EXPECT_EQ(at(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(at(199, 99), qRgb(10, 20, 30));
    const QColor centre(at(100, 50));
    EXPECT_NEAR(centre.red(), 60, 1);
    EXPECT_GT(QColor(at(50, 50)).red(), QColor(at(10, 50)).red());
}

TEST_F(Background, ComponentsClampAndSmallOrPlainPictures)
{
    modValue.ColorBackKit(1, 1) = 250; // red reaches 255 half-way down
    PaintBackground(box, 1);
    // Without the limit, red in the last row would be 250 + 99 * 100 / 100 / 2 = 299.5. A
    // component has to be held at 255, as it must fit in one byte.
    EXPECT_EQ(QColor(at(0, 99)).red(), 255);
    modValue.ColorBackKit(1, 2) = 5;
    modValue.ColorBackKit(1, 5) = -100; // green would fall below 0
    // Green would be 5 - 99 * 100 / 100 / 2 = -44.5 in the last row and is held at 0.
    PaintBackground(box, 1);
    EXPECT_EQ(QColor(at(0, 99)).green(), 0);

    // Kit 0 means a plain background. The picture kept by the call before must be dropped, or Cls
    // would bring the old gradient back.
    modValue.ColorBackKitSel = 0;
    PaintBackground(box, 1);
    EXPECT_TRUE(box.picture().isNull());

    modValue.ColorBackKitSel = 1;
    // At a height of 50 the box is too low for a gradient and gets a written notice instead, and
    // no picture is kept. The text is black on white, so dark pixels show that it was drawn;
    // asking for just over 10 of them leaves room for different fonts.
    box.resize(200, 50);
    box.setForeColor(Qt::black);
    PaintBackground(box, 0);
    EXPECT_TRUE(box.picture().isNull());
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            dark += qGray(at(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10) << "\"Окно мало!\" is written at the top left";
    EXPECT_EQ(at(199, 49), qRgb(255, 255, 255));

    // A strip lower than a line of the font, or narrower than the notice, shows no part of it.
    const QFontMetrics fm(box.font());
    const int noticeWidth = fm.horizontalAdvance(QString::fromUtf8("Окно мало!"));
    // The sizes are taken from the font in use, so the first is one pixel too low and the second
    // one pixel too narrow on any machine. The whole strip is searched for ink, since a cut-off
    // notice could leave pixels anywhere.
    for (const QSize size : {QSize(200, fm.height() - 1), QSize(noticeWidth - 1, 50), QSize(200, 3)}) {
        box.resize(size);
        PaintBackground(box, 0);
        int ink = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ink += qGray(at(x, y)) < 128 ? 1 : 0;
        EXPECT_EQ(ink, 0) << size.width() << " x " << size.height();
    }
    // The first two numbers are the room available, the last two the room needed. An exact fit
    // counts as fitting; one pixel less in either direction does not.
    EXPECT_TRUE(smallPictureNoticeFits(100, 15, 100, 15));
    EXPECT_FALSE(smallPictureNoticeFits(99, 15, 100, 15));
    EXPECT_FALSE(smallPictureNoticeFits(100, 14, 100, 15));
}

TEST(HandleFileDrag, AcceptsFilesAndHandsTheDropOn)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.vnx"))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    int dropped = 0;
    // Adds up the URLs instead of the calls, so a total of 1 shows that the drop arrived once and
    // with its data.
    const auto onDrop = [&](const QMimeData *data) { dropped += data->urls().size(); };

    QDragEnterEvent enterFiles(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // The event is set to not accepted beforehand, so that a later acceptance can only come from
    // the handler.
    enterFiles.setAccepted(false);
    EXPECT_TRUE(handleFileDrag(&enterFiles, onDrop));
    EXPECT_TRUE(enterFiles.isAccepted());

    QDragEnterEvent enterText(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enterText.setAccepted(false);
    // The return value says that the event was dealt with, not that the drag was accepted: here it
    // is true although the text is refused.
    EXPECT_TRUE(handleFileDrag(&enterText, onDrop));
    EXPECT_FALSE(enterText.isAccepted()) << "a drag without files is not taken";

    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(handleFileDrag(&drop, onDrop));
    EXPECT_EQ(dropped, 1);

    QEvent other(QEvent::MouseMove);
    // For an event that is no drag or drop the result is false, so the caller can go on with its
    // normal handling, and onDrop is not called.
    EXPECT_FALSE(handleFileDrag(&other, onDrop));
    EXPECT_EQ(dropped, 1);
}
