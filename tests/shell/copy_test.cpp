/*
 * Tests the copied picture at two levels. The CopyHeader tests fill the global modValue by hand
 * and call the text builders directly, checking line order, colours and which parts drop out when
 * their value is missing. The CopyCommand tests run the menu commands in a real frmMain and read
 * the result back from the system clipboard. Both fixtures work on global state, so each sets it
 * up before a test and undoes it afterwards.
 */
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/copyCommand.h"
#include "shell/frmMain.h"
#include "shell/viewWindows.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmViewFormaRotor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

using namespace copycmd;

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

class CopyHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.Station = QStringLiteral("S");
        s.Mode = QStringLiteral("R");
        s.RotorSpeedText = u("150,00 об/мин");
        // Each channel gets its own colour, 0x030000 for channel 3 and 0x140000 for channel 20, so
        // a line's colour tells which channel it belongs to.
        for (int c = 1; c <= 32; ++c)
            s.ChannelColor(c) = 0x010000 * c;
    }
    void TearDown() override { resetMeasurementState(); }
    static QStringList texts(const std::vector<HeaderLine> &lines)
    {
        QStringList out;
        for (const HeaderLine &l : lines)
            out << l.text;
        return out;
    }
};

TEST_F(CopyHeader, SharedHeaderLines)
{
    MeasurementState &s = modValue;
    struct Case {
        int32_t agregat;
        const char *first;
    };
    for (const Case &c : {Case{0, "Станция: S"}, Case{2, "Станция: S     Гидроагрегат №2"}}) {
        s.Agregat = c.agregat;
        EXPECT_EQ(copyHeaderLines(s, u("Спектр"), QString()).front().text, u(c.first));
    }
    // No channel shown: four identification lines, two empty lines, the diagram line.
    QStringList t = texts(copyHeaderLines(s, u("Спектр"), QString()));
    ASSERT_EQ(t.size(), 7);
    EXPECT_EQ(t[1], u("Режим: R"));
    EXPECT_EQ(t[2], u("Частота вращения: 150,00 об/мин"));
    EXPECT_TRUE(t[3].startsWith(u("Дата и время: ")));
    EXPECT_EQ(t[4], QString());
    EXPECT_EQ(t[5], QString());
    EXPECT_EQ(t[6], u("Тип диаграмы: Спектр"));

    // One channel on each side of the 16/17 boundary, so the differential case below drops 20 and
    // keeps 3.
    s.Active(3) = s.Active(20) = 1;
    s.ChannelType(3) = 0;
    s.Place(3) = u("ТП");
    s.Direct(3) = u("ВБ");
    std::vector<HeaderLine> lines = copyHeaderLines(s, u("Спектр"), QString());
    // The seven fixed lines plus a channel line and an extra line for each of the two channels: 7
    // + 2 + 2 = 11. The channel lines take indexes 5 and 6, and the extra lines follow as a group
    // at 7 and 8.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5].text, u("Тип измерения: ") + s.TypeNames.at(0) + u("     Место: ТП     Направление: ВБ"));
    EXPECT_EQ(lines[5].color, s.ChannelColor(3));
    EXPECT_EQ(lines[6].color, s.ChannelColor(20));
    EXPECT_EQ(lines[7].text, QString()); // an empty extra line per shown channel
    EXPECT_EQ(lines[8].text, QString());

    lines = copyHeaderLines(s, u("Спектр"), QStringLiteral("x"));
    EXPECT_EQ(lines[7].text, QStringLiteral("x"));
    EXPECT_EQ(lines[7].color, s.ChannelColor(3));
    EXPECT_EQ(lines[8].text, QStringLiteral("x"));
    EXPECT_EQ(lines[8].color, s.ChannelColor(20));

    // Differential inputs: channels 17..32 are never listed.
    s.ChannelDifferential = 1;
    lines = copyHeaderLines(s, u("Спектр"), QStringLiteral("x"));
    EXPECT_EQ(lines.size(), 9u);
    for (const HeaderLine &l : lines)
        EXPECT_NE(l.color, s.ChannelColor(20));
}

TEST_F(CopyHeader, OscillogramHeader)
{
    MeasurementState &s = modValue;
    s.Station.clear();
    // With neither station nor unit the first line disappears altogether, leaving no empty one; a
    // unit alone keeps it, still behind its five spaces.
    EXPECT_TRUE(signalMeasurementBlock(s, false).startsWith(u("Режим: R\r\n")));
    s.Agregat = 3;
    EXPECT_TRUE(signalMeasurementBlock(s, false).startsWith(u("     Гидроагрегат №3\r\nРежим: R\r\n")));
    EXPECT_FALSE(signalMeasurementBlock(s, false).contains(u("Частота вращения")));
    EXPECT_TRUE(signalMeasurementBlock(s, true).contains(u("\r\nЧастота вращения: 150,00 об/мин\r\nДата и время: ")));
    s.Station = QStringLiteral("S");
    s.Agregat = 0;
    s.Mode.clear();
    EXPECT_TRUE(signalMeasurementBlock(s, false).startsWith(u("Станция: S\r\nДата и время: ")));

    s.ChannelType(5) = 1;
    // Place and direction are unset and the extra text is empty, so the result stops after the
    // type name, with no trailing tab or line break.
    const QString bare = signalChannelText(s, 5, true, QString());
    EXPECT_EQ(bare, u("Канал №05\tТип измерения: ") + s.TypeNames.at(1));
    s.Place(5) = u("ВП");
    s.Direct(5) = u("НБ");
    const QString full = signalChannelText(s, 5, true, u("Размах: 12"));
    EXPECT_EQ(full, bare + u("\tМесто: ВП     Направление: НБ\r\nРазмах: 12\r\n"));
    EXPECT_EQ(full.split(QStringLiteral("\r\n")).size(), 3); // the last line empty
    EXPECT_FALSE(signalChannelText(s, 5, false, u("Размах: 12")).contains(u("Размах")));
}

TEST_F(CopyHeader, OrbitHeader)
{
    MeasurementState &s = modValue;
    s.Agregat = 2;
    s.FirstChannelActive = 3;
    s.Place(4) = u("ТП");
    QStringList lines = orbitHeaderText(s).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], u("Станция: S     Гидроагрегат №2"));
    EXPECT_EQ(lines[1], u("Режим: R"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_TRUE(lines[6].contains(u("\tМесто: ТП\tНаправление: ")));
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], u("Траектория"));
    // Channel 32: no next channel, line 6 is left out.
    s.FirstChannelActive = 32;
    lines = orbitHeaderText(s).split(QStringLiteral("\r\n"));
    // Without the second channel's line everything after it moves up one index: the empty line
    // from 7 to 6, the title from 8 to 7.
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], u("Траектория"));
}

// The command in the main window.
class CopyCommand : public ::testing::Test {
protected:
    // The replacements are registered before the window is created and loaded, so they already
    // apply during the load. Views the load may have opened are then closed and pending events
    // handled, so that a test starts without an open view.
    void SetUp() override
    {
        mainwindowstate::start();
        settings::SaveSetting(kSettingsApp, "Config", "ViewStyle", "0");
        commands::overrideProcedure("RecountAll", [] {});
        commands::overrideProcedure("RecountSpectr", [] {});
        commands::overrideProcedure("FindTachometerMarks", [] {});
        viewwin::overrideRotorShape([] {
            modValue.Polus = 12;
            modValue.FormaRotorCount = 2;
            return 0;
        });
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        CloseAllViews();
        QApplication::processEvents();
    }
    // The window goes first, while the replacements are still in place; only then is the shape
    // override cleared, by passing an empty function, and the shared state left.
    void TearDown() override
    {
        main_.reset();
        viewwin::overrideRotorShape({});
        mainwindowstate::leave();
    }
    QImage clipboardImage() const { return QApplication::clipboard()->image(); }

    // Constructed with the fixture, before SetUp stores a setting, and declared ahead of main_, so
    // it is destroyed after it.
    TempSettingsStore temp;
    std::unique_ptr<frmMain> main_;
};

TEST_F(CopyCommand, NoActiveWindowLeavesTheClipboard)
{
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    main_->runCommand("mnuFileCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(frmCopy::instance(), nullptr);
}

TEST_F(CopyCommand, UnknownTagGivesTheWhiteCanvasWithTheStamp)
{
    auto *other = new QWidget;
    // A tag that matches no view gives the command nothing to draw, which leaves the bare canvas
    // and the stamp.
    other->setProperty("Tag", QStringLiteral("ViewSomethingElse"));
    QMdiSubWindow *sub = main_->mdiArea()->addSubWindow(other);
    sub->show();
    main_->mdiArea()->setActiveSubWindow(sub);
    main_->runCommand("mnuFileCopy");
    const QImage img = clipboardImage();
    ASSERT_EQ(img.size(), QSize(689, 201));
    EXPECT_EQ(frmCopy::instance(), nullptr);
    // The stamp ends at the right edge of row 0's text line; the rest is white.
    const QFontMetrics fm(QApplication::font());
    // The text is right-aligned, so it starts at the canvas width less the text width; this holds
    // only if measured in the font the stamp is drawn in.
    const int x0 = 689 - fm.horizontalAdvance(stampText());
    bool inked = false;
    for (int x = x0; x < 689 && !inked; ++x)
        for (int y = 0; y < fm.height(); ++y)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                inked = true;
                break;
            }
    EXPECT_TRUE(inked);
    for (int x = 0; x < x0 - 1; x += 7)
        for (int y = 0; y < 201; y += 5)
            ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    EXPECT_TRUE(stampText().startsWith(QStringLiteral("Varnetrix v") + programVersionText()));
    delete sub;
}

TEST_F(CopyCommand, RotorShapeViewUnderItsHeader)
{
    MeasurementState &s = modValue;
    s.ColorBackKitSel = 1;
    s.Active(1) = 1;
    s.ChannelColor(1) = 0x0000FF;
    main_->runCommand("mnuViewFormaRotor");
    frmViewFormaRotor *v = frmViewFormaRotor::instance();
    ASSERT_NE(v, nullptr);
    // The copy takes the active subwindow, and the view is its child widget, so the parent is what
    // must be activated.
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(v->parentWidget()));
    EXPECT_TRUE(main_->menuItem(QStringLiteral("mnuFormaCopy"))->isEnabled());
    // Kept from before the command, which copies the plot on plain white, to check afterwards that
    // the window has its own background back.
    const QImage screen = v->pctForma->image().copy();

    main_->runCommand("mnuFormaCopy");
    const QImage first = clipboardImage();
    const QFontMetrics fm(QApplication::font());
    // One active channel gives nine rows; with a text height of 15, for example, the plot would
    // start at y = 135.
    const int header = 9 * fm.height(); // 4 + 1 lines, one channel line, one extra line, 1 + 1 lines
    ASSERT_EQ(first.width(), v->pctForma->width());
    ASSERT_EQ(first.height(), v->pctForma->height() + header);
    // Below the header, the plot on plain white: the frame's corner in the grid colour, white inside.
    EXPECT_EQ(first.pixel(0, header) & 0xFFFFFF, v->pctForma->image().pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(first.pixel(5, header + 5) & 0xFFFFFF, 0xFFFFFFu);
    // The window shows its gradient again.
    EXPECT_FALSE(v->pctForma->picture().isNull());
    EXPECT_EQ(v->pctForma->image(), screen);

    main_->runCommand("mnuFileCopy");
    EXPECT_EQ(clipboardImage(), first);
}

TEST_F(CopyCommand, RefusedWhileMeasuring)
{
    main_->runCommand("mnuViewFormaRotor");
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // A running Timer1 is what marks a measurement in progress; it is stopped again before the
    // check, so it does not run on into the teardown.
    main_->Timer1.start(1000);
    main_->runCommand("mnuFormaCopy");
    main_->Timer1.stop();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

} // namespace
