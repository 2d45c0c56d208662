/*
 * Checks the notice window from its arithmetic up to its behaviour on screen. The layout tests
 * feed noticeLayout fake text metrics and compare positions in twips, 15 to a pixel. The window
 * tests then show real notices through TextWarning and compare pixels, visibility and
 * modValue.NoticeShown, which follows the life of the window. Long tasks reach the same window
 * through ShowNotice and CloseNotice once the hooks are installed. The window and the flag are
 * shared by the whole process, so each window test ends by unloading and resetting them.
 */
#include "core/modValue.h"
#include "reports/frmWait.h"
#include "reports/frmWarning.h"
#include "reports/notice.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// 100 twips per character, 300 for a 'W', so that drawn width and character count disagree.
NoticeMetrics fakeMetrics()
{
    // The first function measures width and the second gives the line height, a constant 240 twips
    // or 16 pixels.
    return {[](const QString &s) {
                double w = 0;
                for (QChar c : s)
                    w += c == u'W' ? 300 : 100;
                return w;
            },
            [](const QString &) { return 240.0; }};
}

// One row of the table: three input lines and the expected result. The reference is the number, 1
// to 3, of the line that sets the width, and positions holds only the lines that are drawn, from
// top to bottom, so empty ones have no entry.
struct LayoutCase {
    const char *name;
    QString l1, l2, l3;
    int reference;
    double width, height;
    std::vector<std::pair<double, double>> positions; // x, y of each drawn line
};

} // namespace

// The width is the reference line's drawn width plus 900, and the height is the drawn rows plus
// two, times 240. For "ab", "cd", "efg" that gives 300 + 900 = 1200 and 5 * 240 = 1200. Each line
// is centred, so "ab" starts at (1200 - 200) / 2 = 500. The reference is the line with the most
// characters: "abc" wins over "WW" although "WW" is drawn 600 wide, and therefore starts further
// left, at 300.
TEST(NoticeLayout, ReferenceLineSizeAndRows)
{
    const LayoutCase cases[] = {
        {"three empty lines", "", "", "", 1, 900, 480, {}},
        {"only line 3 takes the first row", "", "", "abc", 3, 1200, 720, {{450, 240}}},
        {"2, 2, 3 characters follow line 3", "ab", "cd", "efg", 3, 1200, 1200, {{500, 240}, {500, 480}, {450, 720}}},
        {"count, not drawn width", "WW", "ii", "abc", 3, 1200, 1200, {{300, 240}, {500, 480}, {450, 720}}},
        {"ties keep the earlier line", "abc", "def", "", 1, 1200, 960, {{450, 240}, {450, 480}}},
        {"line 2 empty", "abcd", "", "xy", 1, 1300, 960, {{450, 240}, {550, 480}}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        const NoticeLayout l = noticeLayout(c.l1, c.l2, c.l3, fakeMetrics(), 15000, 12000);
        EXPECT_EQ(l.reference, c.reference);
        EXPECT_DOUBLE_EQ(l.width, c.width);
        EXPECT_DOUBLE_EQ(l.height, c.height);
        // The notice is centred across the screen but sits a third of the way down the free
        // height: a 1200 by 720 notice on 15000 by 12000 lands at 6900, 3760.
        EXPECT_DOUBLE_EQ(l.left, (15000 - c.width) / 2);
        EXPECT_DOUBLE_EQ(l.top, (12000 - c.height) / 3);
        // A wrong number of lines ends the test here, before the loop could index past the end of
        // positions.
        ASSERT_EQ(l.lines.size(), c.positions.size());
        for (size_t i = 0; i < l.lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(l.lines[i].x, c.positions[i].first) << i;
            EXPECT_DOUBLE_EQ(l.lines[i].y, c.positions[i].second) << i;
        }
    }
}

TEST(NoticeLayout, ShapeCutsTopAndLeftBy100Twips)
{
    // Twips are cut, not rounded: 100 / 15 = 6.67 gives 6, and 3010 / 15 = 200.67 gives 200. The
    // second point of a QRect is inclusive, so a width of 200 pixels ends at 199.
    EXPECT_EQ(noticeShapeRect(3000, 1500), QRect(QPoint(6, 6), QPoint(199, 99)));
    EXPECT_EQ(noticeShapeRect(3010, 1514), QRect(QPoint(6, 6), QPoint(199, 99)));
}

class NoticeWindow : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override
    {
        frmWarning::Unload();
        // Deferred deletions wait for an event loop, which a test does not run, so they are
        // carried out explicitly before the state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetMeasurementState();
    }

    // Rows of the picture (in pixels) that hold text pixels.
    static std::vector<int> textRows(const QImage &img)
    {
        std::vector<int> rows;
        // The bottom right corner stands for the background, which holds as long as no text
        // reaches it.
        const QRgb background = img.pixel(img.width() - 1, img.height() - 1);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != background) {
                    rows.push_back(y);
                    // One differing pixel is enough, so each row is listed once and in rising
                    // order; front and back are then the top and bottom of the text.
                    break;
                }
        return rows;
    }
};

TEST_F(NoticeWindow, LoadShowAndRelayout)
{
    frmWarning &w = frmWarning::Show();
    EXPECT_TRUE(modValue.NoticeShown);
    EXPECT_FALSE(w.isVisible()) << "no empty frame before the first layout";

    w.TextWarning("ПЕРЕГРУЗКА !!!", "Зазор меньше допустимого: 1, 3", "Зазор больше допустимого: 7");
    EXPECT_TRUE(w.isVisible());
    EXPECT_NEAR(w.windowOpacity(), 128.0 / 255.0, 0.01);
    const double lineHeight = w.metrics().textHeight("x");
    // The lines have 14, 30 and 27 characters, so the second one sets the width.
    EXPECT_EQ(w.layout().reference, 2);
    // Three drawn lines plus two spare rows make five line heights, divided by 15 to get pixels.
    EXPECT_EQ(w.height(), int(std::nearbyint(lineHeight * 5 / 15)));
    EXPECT_EQ(w.shapeRect().topLeft(), QPoint(6, 6));
    // The close picture keeps its left edge 345 twips, or 23 pixels, from the right edge of the
    // layout, so it moves whenever the width changes.
    EXPECT_EQ(w.closePicture()->pos(), QPoint(int(std::nearbyint((w.layout().width - 345) / 15)), 12));
    const QSize first = w.size();

    // The same window is laid out again with one line, so its height falls to 1 + 2 = 3 line
    // heights.
    w.TextWarning("", "Подождите, идет чтение файла ...", "");
    EXPECT_NE(w.size(), first);
    EXPECT_EQ(w.height(), int(std::nearbyint(lineHeight * 3 / 15)));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(w.x(), (screen.width() - w.width()) / 2.0, 1.0);
    EXPECT_NEAR(w.y(), (screen.height() - w.height()) / 3.0, 1.0);
    // Only the new single line is drawn, on the first row.
    const std::vector<int> rows = textRows(w.picture());
    ASSERT_FALSE(rows.empty());
    // The first text row lies between one and two line heights from the top. The checks allow a
    // pixel for rounding, and a leftover second or third line would push the last row past the
    // limit.
    const int row = qRound(lineHeight / 15);
    EXPECT_GE(rows.front(), row - 1);
    EXPECT_LE(rows.back(), 2 * row + 1);
}

TEST_F(NoticeWindow, ClosePictureAndUnloadClearTheFlag)
{
    frmWarning::Show().TextWarning("a", "", "");
    QTest::mouseClick(frmWarning::instance()->closePicture(), Qt::LeftButton);
    EXPECT_FALSE(modValue.NoticeShown);
    // The click has already cleared the instance, so a reference kept from an earlier Show must
    // not be used after it.
    EXPECT_EQ(frmWarning::instance(), nullptr);

    frmWarning::Show().TextWarning("b", "", "");
    EXPECT_TRUE(modValue.NoticeShown);
    frmWarning::Unload();
    EXPECT_FALSE(modValue.NoticeShown);
    // A second Unload without a window is harmless and leaves the flag cleared.
    frmWarning::Unload();
    EXPECT_FALSE(modValue.NoticeShown);
}

TEST_F(NoticeWindow, LongTasksReachTheWindowsThroughTheNoticeCalls)
{
    // Without this call ShowNotice and the two close calls are not connected to the real windows.
    installNoticeWindows();
    ShowNotice("Подождите, идет чтение файла ...");
    ASSERT_NE(frmWarning::instance(), nullptr);
    EXPECT_TRUE(frmWarning::instance()->isVisible());
    EXPECT_EQ(frmWarning::instance()->layout().lines.size(), 1u);
    CloseNotice();
    EXPECT_EQ(frmWarning::instance(), nullptr);
    EXPECT_FALSE(modValue.NoticeShown);

    // A caller that holds the notice back by setting the flag gets no window.
    modValue.NoticeShown = true;
    ShowNotice("Подождите, идет обработка данных ...");
    EXPECT_EQ(frmWarning::instance(), nullptr);
    // No window was created that could clear the flag on closing, so whoever set it has to clear
    // it.
    modValue.NoticeShown = false;

    frmWait::Show();
    CloseWaitWindow();
    EXPECT_EQ(frmWait::instance(), nullptr);
    EXPECT_FALSE(modValue.WaitShown);
    // The hooks outlast the test, so they are emptied to keep later tests in the process from
    // opening windows.
    setNoticeHooks({});
}

// The notice stays over the program's windows but never over a modal message or dialog: it steps
// aside while one is up (one shown then, or laid out anew meanwhile) and comes back when it closes.
TEST_F(NoticeWindow, NeverOverAModalBox)
{
    QWidget main;
    main.show();
    frmWarning &w = frmWarning::Show(&main);
    w.TextWarning("ПЕРЕГРУЗКА !!!", "", "");
    ASSERT_TRUE(w.isVisible());

    for (Qt::WindowModality modality : {Qt::ApplicationModal, Qt::WindowModal}) {
        SCOPED_TRACE(modality);
        // The box is a child of main because a window modal dialog blocks its parent window, and
        // it is destroyed at the end of each pass, before the next modality is tried.
        QDialog box(&main);
        box.setWindowModality(modality);
        box.show();
        EXPECT_FALSE(w.isVisible());
        // The overload check lays it out again on the next tick: still out of the way.
        w.TextWarning("ПЕРЕГРУЗКА !!!", "В канале №3 возможно задевание датчика о вал!", "");
        EXPECT_FALSE(w.isVisible());
        box.hide();
        // The notice returns as soon as the box is hidden, without the test running the event
        // loop, and shows the two lines it was given while out of sight.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.layout().lines.size(), 2u);
    }

    // A notice opened while a modal box is up waits for it to close.
    frmWarning::Unload();
    QDialog box(&main);
    box.setModal(true);
    box.show();
    frmWarning &later = frmWarning::Show(&main);
    later.TextWarning("Подождите, идет чтение файла ...", "", "");
    EXPECT_FALSE(later.isVisible());
    box.hide();
    EXPECT_TRUE(later.isVisible());
    // A notice closed meanwhile does not come back.
    box.show();
    // Unloading while the box is up must also drop the pending return, or hiding the box would
    // bring back a closed notice.
    frmWarning::Unload();
    box.hide();
    EXPECT_EQ(frmWarning::instance(), nullptr);
    EXPECT_FALSE(modValue.NoticeShown);
}
