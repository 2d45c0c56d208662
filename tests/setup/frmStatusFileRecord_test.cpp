// The recording-status window: its texts, share and bar, duration and remembered place as plain
// values, and the window's load, tick, bar pixels, place and self-closing.
#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "platform/disk/diskSpace.h"
#include "platform/settings/settings.h"
#include "setup/frmStatusFileRecord.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace sfr = statusFileRecord;

TEST(StatusFileRecord, Texts)
{
    EXPECT_EQ(sfr::infoText(2097152), QStringLiteral("Длина файла данных: 2 Мб (2 097 152 байт)"));
    EXPECT_EQ(sfr::infoText(14173), QStringLiteral("Длина файла данных: 14 Кб (14 173 байт)"));
    EXPECT_EQ(sfr::durationText(65), QStringLiteral("Продолжительность: 00:01:05"));
    EXPECT_EQ(sfr::durationText(0), QStringLiteral("Продолжительность: "));
    EXPECT_EQ(sfr::lostText(0, 100000), QString()) << "nothing while nothing was lost";
    EXPECT_EQ(sfr::lostText(16792, 100000), QStringLiteral("Потеряно кадров: 16 792 (0,17 с)"));
    EXPECT_EQ(sfr::lostText(14614, 3333.3333333), QStringLiteral("Потеряно кадров: 14 614 (4,38 с)"));
    EXPECT_EQ(sfr::lostText(7, 0), QStringLiteral("Потеряно кадров: 7")) << "no rate, no seconds";
    EXPECT_EQ(sfr::goneText(false), QString()) << "nothing while the file has its name";
    EXPECT_FALSE(sfr::goneText(true).isEmpty());
}

TEST(StatusFileRecord, ShareOfTheFreeSpace)
{
    struct {
        double written, free;
        const char *text;
        int width;
        bool red;
    } cases[] = {
        {9000, 10000, "Занимаемое место на диске: 90,00%", 180, true},
        {8999, 10000, "Занимаемое место на диске: 89,99%", 180, false}, // 179.98 rounds to 180
        {25, 10000, "Занимаемое место на диске: 0,25%", 0, false},      // 0.5 goes to the even 0
        {30000, 10000, "Занимаемое место на диске: 300,00%", 200, true}, // cut at the box's edge
        {5000, 0, "Занимаемое место на диске: ", 200, true},            // no free space known
    };
    for (const auto &c : cases) {
        const sfr::Share s = sfr::share(c.written, c.free, 200);
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.written;
        EXPECT_EQ(s.barWidth, c.width) << c.written;
        EXPECT_EQ(s.red, c.red) << c.written;
    }
}

TEST(StatusFileRecord, DurationAcrossMidnightAndDays)
{
    const double start = 45000.0 + 23.0 / 24 + 59.0 / 1440; // 23:59:00
    const double second = 1.0 / 86400;
    EXPECT_EQ(sfr::elapsedSeconds(start, start + 0.4 * second), 0);
    EXPECT_EQ(sfr::elapsedSeconds(start, start + 5 * second), 5);
    EXPECT_EQ(sfr::elapsedSeconds(start, start + 120 * second), 120) << "past midnight";
    EXPECT_EQ(sfr::elapsedSeconds(start, start + 1.5), 129600) << "a day and a half";
    EXPECT_EQ(sfr::elapsedSeconds(start, start - second), 0);
    EXPECT_EQ(sfr::durationText(129600), QStringLiteral("Продолжительность: 36:00:00"));
}

TEST(StatusFileRecord, StoredPlaceApplies)
{
    struct {
        int32_t x, y;
        bool applies;
    } cases[] = {{-1, -1, false}, {0, 0, true}, {18599, 100, true}, {18600, 100, false}, {100, 14400, false}, {100, -15, false}};
    for (const auto &c : cases)
        EXPECT_EQ(sfr::placeApplies(c.x, c.y, 19200, 15000), c.applies) << c.x << "," << c.y;
}

class StatusWindow : public ::testing::Test {
protected:
    bool recording = true;
    disk::FreeSpace space{1, 512, 0, 1000};
    bool queryWorks = true;

    void SetUp() override
    {
        resetMeasurementState();
        settings::DeleteSetting(kSettingsApp, QStringLiteral("Config"));
        frmStatusFileRecord::setRecordChecked([this] { return recording; });
        disk::setQuery([this](const QString &, disk::FreeSpace &s) {
            if (queryWorks)
                s = space;
            return queryWorks;
        });
    }
    void TearDown() override
    {
        frmStatusFileRecord::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmStatusFileRecord::setRecordChecked({});
        disk::setQuery({});
    }
    static QColor pixel(const frmStatusFileRecord &w, int x, int y) { return w.pctProgress->image().pixelColor(x, y); }
};

TEST_F(StatusWindow, TickShowsTheRecordAndTheBar)
{
    frmStatusFileRecord *w = frmStatusFileRecord::Show(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(modValue.StatusRecordShown);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Информация файла данных"));
    EXPECT_EQ(pixel(*w, 3, 0), QColor(43, 43, 43)) << "the empty bar";
    EXPECT_EQ(pixel(*w, 3, 5), QColor(68, 68, 68));

    // No free space: the bar is full and red; the state gets the free bytes of each query.
    w->Timer1_Timer();
    EXPECT_EQ(modValue.DiskFreeSpace, 0.0);
    EXPECT_EQ(w->barKind(), sfr::Bar::Red);
    EXPECT_EQ(w->barWidth(), w->pctProgress->width());
    EXPECT_EQ(pixel(*w, w->barWidth() - 1, 0), QColor(255, 153, 153));
    EXPECT_EQ(pixel(*w, 3, 5), QColor(102, 51, 51));
    EXPECT_TRUE(w->lblInfo->text().startsWith(QStringLiteral("Длина файла данных: ")));
    EXPECT_TRUE(w->txtTimeRecord->text().startsWith(QStringLiteral("Продолжительность: ")));

    // A failed query keeps the last counts.
    space.freeClusters = 2000;
    w->Timer1_Timer();
    EXPECT_EQ(modValue.DiskFreeSpace, 1024000.0);
    queryWorks = false;
    w->Timer1_Timer();
    EXPECT_EQ(modValue.DiskFreeSpace, 1024000.0);
    EXPECT_EQ(w->barKind(), sfr::Bar::Blue);
    EXPECT_EQ(frmStatusFileRecord::Show(nullptr), w) << "one window";
}

TEST_F(StatusWindow, ClosesItselfOnceNoRecordRuns)
{
    frmStatusFileRecord::Show(nullptr);
    recording = false;
    frmStatusFileRecord::instance()->Timer1_Timer();
    EXPECT_EQ(frmStatusFileRecord::instance(), nullptr);
    EXPECT_FALSE(modValue.StatusRecordShown);
}

TEST_F(StatusWindow, RemembersItsPlace)
{
    frmStatusFileRecord *w = frmStatusFileRecord::Show(nullptr);
    const QPoint opened = w->pos();
    EXPECT_EQ(opened, frmStatusFileRecord::Show(nullptr)->pos());
    w->move(60, 45);
    frmStatusFileRecord::Unload();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX")),
              QStringLiteral("900"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordY")),
              QStringLiteral("675"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    w = frmStatusFileRecord::Show(nullptr);
    EXPECT_EQ(w->pos(), QPoint(60, 45));
    frmStatusFileRecord::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A place off the screen is not applied.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX"),
                          QStringLiteral("999999"));
    w = frmStatusFileRecord::Show(nullptr);
    EXPECT_EQ(w->pos(), opened) << "it stays where it opened";
}

// Over a main window it opens in the lower right corner of the view area (room left there for the
// lost-frame line), clear of the menu bar, the toolbar with its Stop button and the status bar; a
// stored place over them (the screen's top left corner) is not taken, one inside the view area is.
TEST_F(StatusWindow, OpensClearOfTheMainWindowsBars)
{
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("Файл"));
    QToolBar *toolbar = main.addToolBar(QStringLiteral("Главная"));
    toolbar->addAction(QStringLiteral("Останов измерений"));
    main.setCentralWidget(new QWidget);
    main.statusBar()->showMessage(QStringLiteral("Готово"));
    main.setGeometry(0, 0, 780, 560);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QWidget *view = main.centralWidget();
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    auto onScreen = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX"), QStringLiteral("0"));
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordY"), QStringLiteral("0"));

    frmStatusFileRecord *w = frmStatusFileRecord::Show(&main);
    ASSERT_NE(w, nullptr);
    const int highest = sfr::layout(0, true, true).window.height(); // with both red lines
    EXPECT_EQ(w->pos(), QPoint(area.x() + area.width() - 12 - w->width(), area.y() + area.height() - 12 - highest));
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    for (const QWidget *bar : {static_cast<const QWidget *>(main.menuBar()), static_cast<const QWidget *>(toolbar),
                               static_cast<const QWidget *>(main.statusBar())})
        EXPECT_FALSE(onScreen(bar).intersects(w->frameGeometry())) << bar->metaObject()->className();

    // Moved inside the view area and closed: it opens there again.
    const QPoint inside = area.topLeft() + QPoint(30, 20);
    w->move(inside);
    frmStatusFileRecord::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmStatusFileRecord::Show(&main)->pos(), inside);
}

TEST_F(StatusWindow, DraggedByAFreeSpotAndClosedByItsImage)
{
    frmStatusFileRecord *w = frmStatusFileRecord::Show(nullptr);
    w->move(100, 100);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), w->mapToGlobal(QPointF(40, 50)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    EXPECT_EQ(w->pos(), QPoint(120, 130));
    QTest::mouseClick(w->imgClose, Qt::LeftButton);
    EXPECT_EQ(frmStatusFileRecord::instance(), nullptr);
    EXPECT_FALSE(modValue.StatusRecordShown);
}

// Every line whole: the texts the report found cut, the largest values a record at 100 kHz reaches
// (a day and more of one channel, all of it lost, a file a hundred times the free space), and a
// percentage beyond even that, for which the window widens. Each text is measured in its own
// control's font; no line runs under the close image or out of the window.
TEST_F(StatusWindow, EveryLineIsWholeAtTheLargestValues)
{
    frmStatusFileRecord *w = frmStatusFileRecord::Show(nullptr);
    ASSERT_NE(w, nullptr);
    const QSize opened = w->size();
    auto expectWhole = [&](const char *what) {
        struct {
            QWidget *control;
            QString text;
            int margins;
        } lines[] = {{w->lblInfo, w->lblInfo->text(), 0},
                     {w->lblFreeSpase, w->lblFreeSpase->text(), 0},
                     {w->txtTimeRecord, w->txtTimeRecord->text(), 4}, // a frameless edit box's own margins
                     {w->lblGone, w->lblGone->text(), 0},
                     {w->lblLost, w->lblLost->text(), 0}};
        for (const auto &l : lines) {
            if (l.text.isEmpty())
                continue;
            const int needed = l.control->fontMetrics().horizontalAdvance(l.text) + l.margins;
            EXPECT_GE(l.control->width(), needed) << what << ": " << l.text.toStdString();
            EXPECT_LE(l.control->geometry().right(), w->width() - 1) << what << ": " << l.text.toStdString();
            EXPECT_FALSE(l.control->geometry().intersects(w->imgClose->geometry())) << what << ": " << l.text.toStdString();
        }
        EXPECT_LE(w->imgClose->geometry().right(), w->width() - 1) << what;
        for (const QLabel *red : {w->lblGone, w->lblLost})
            if (red->isVisible()) {
                EXPECT_LE(red->geometry().bottom(), w->height() - 1) << what;
                EXPECT_GT(red->geometry().top(), w->txtTimeRecord->geometry().bottom()) << what;
            }
        if (w->lblGone->isVisible() && w->lblLost->isVisible()) {
            EXPECT_FALSE(w->lblGone->geometry().intersects(w->lblLost->geometry())) << what;
        }
    };

    // The line the report found cut, as the first tick shows it.
    sfr::Reading r;
    r.written = 11286365;
    r.diskFree = 4.0e9;
    r.seconds = 500;
    w->showReading(r);
    EXPECT_EQ(w->lblInfo->text(), QStringLiteral("Длина файла данных: 11 Мб (11 286 365 байт)"));
    EXPECT_FALSE(w->lblLost->isVisible()) << "no lost-frame line while none were lost";
    EXPECT_FALSE(w->lblGone->isVisible()) << "no red line while the file has its name";
    expectWhole("11 MB");
    EXPECT_EQ(w->size(), opened) << "sized for the largest values from the start";

    // A record of 100000 blocks of 131072 codes at 100 kHz: 36:24:32 long.
    const sfr::Reading top = sfr::largestReading();
    EXPECT_EQ(top.written, 14173.0 + 2.0 * 131072 * 100000);
    EXPECT_EQ(top.seconds, 131072);
    w->showReading(top);
    EXPECT_EQ(w->lblInfo->text(), QStringLiteral("Длина файла данных: 24 Гб (26 214 414 173 байт)"));
    EXPECT_EQ(w->txtTimeRecord->text(), QStringLiteral("Продолжительность: 36:24:32"));
    EXPECT_EQ(w->lblLost->text(), QStringLiteral("Потеряно кадров: 13 107 200 000 (131 072,00 с)"));
    EXPECT_TRUE(w->lblLost->isVisible());
    EXPECT_EQ(w->lblGone->text(), sfr::goneText(true));
    EXPECT_TRUE(w->lblGone->isVisible());
    expectWhole("largest");
    EXPECT_EQ(w->width(), opened.width()) << "as wide as it opened";
    EXPECT_EQ(w->height(), opened.height() + 40) << "a line more for the file without its name, one for the frames lost";

    // Only a few bytes free: the window widens for the percentage.
    sfr::Reading tight = top;
    tight.diskFree = 4096;
    w->showReading(tight);
    EXPECT_EQ(w->lblFreeSpase->text(), QStringLiteral("Занимаемое место на диске: 640 000 346,02%"));
    expectWhole("tight disk");
    EXPECT_EQ(w->barWidth(), w->pctProgress->width()) << "the bar fills the wider box";
}
