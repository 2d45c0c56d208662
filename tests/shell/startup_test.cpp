/*
 * Exercises the splash form, the launch counter behind it and the rule of one running instance per
 * user. The first tests drive frmStart in this process, with a factory that stands in for the main
 * window and counts how often it is asked for one. The hand-over test starts this same test binary
 * again as child processes, gives each a role through its environment and follows them by the @@
 * markers on their standard output. The last test starts the built program and watches the
 * settings files it writes. The measurement state and the window factory are shared by the whole
 * process, so the tests that change the factory clear it again.
 */
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "shell/frmStart.h"
#include "shell/splashPictures.h"
#include "shell/startup.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/WaitUntil.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>

namespace {

QString stored(const char *app, const char *section, const char *key)
{
    return settings::GetSetting(app, section, key, "<none>");
}

} // namespace

// Counts hand-overs and owns the windows they create. Members are destroyed in reverse order, so
// the windows go before the settings store, and both outlive TearDown.
class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // The caller gets a plain pointer while `windows` keeps the ownership; nothing else may
        // delete the widget, or it would be freed twice.
        startup::setMainWindowFactory([this] {
            ++made;
            auto *w = new QWidget;
            w->setWindowTitle(MainCaption());
            w->show();
            windows.emplace_back(w);
            return w;
        });
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        startup::setMainWindowFactory(nullptr);
        // This flag belongs to the whole application; true is Qt's default, put back for the tests
        // that follow.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        resetMeasurementState();
    }
    TempSettingsStore store;
    int made = 0;
    std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(Splash, LoadShowsTheNextPictureAndEmptiesTheClipboard)
{
    QGuiApplication::clipboard()->setText("left over");
    struct Case {
        const char *storedBefore; // nullptr: key absent
        int shown;
        const char *storedAfter;
    };
    // The stored number is the picture to show now, and the load stores its successor. Stored "30"
    // shows 30 and leaves "31"; the next load finds 31 out of range, shows 1 and leaves "2".
    // Absent, non-numeric and zero values also start again at 1.
    const Case cases[] = {{nullptr, 1, "2"}, {"30", 30, "31"}, {"31", 1, "2"}, {"7", 7, "8"}, {"abc", 1, "2"}, {"0", 1, "2"}};
    for (const Case &c : cases) {
        if (c.storedBefore)
            settings::SaveSetting("Varnetrix", "Config", "StartUpPicture", c.storedBefore);
        else
            settings::DeleteSetting("Varnetrix", "Config", "StartUpPicture");
        frmStart splash;
        splash.Form_Load();
        EXPECT_EQ(splash.pictureNumber(), c.shown) << (c.storedBefore ? c.storedBefore : "absent");
        EXPECT_EQ(stored("Varnetrix", "Config", "StartUpPicture"), c.storedAfter);
        EXPECT_EQ(splash.lblHPE[0]->text(), splashCaption(c.shown));
        EXPECT_EQ(splash.picture(), splashPicture(c.shown));
        EXPECT_TRUE(modValue.SplashShown);
        EXPECT_TRUE(splash.Timer1->isActive());
        EXPECT_EQ(splash.Timer1->interval(), 1);
        // Closing has to clear SplashShown, otherwise the check after the next load would pass on
        // a leftover value.
        splash.close();
        EXPECT_FALSE(modValue.SplashShown);
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(Splash, LabelsAndShape)
{
    frmStart splash;
    splash.Form_Load();
    EXPECT_EQ(splash.size(), QSize(500, 300));
    EXPECT_EQ(splash.lblVer[0]->text(), QStringLiteral("v 1.12.379"));
    EXPECT_EQ(splash.lblNameProduct[0]->text(), "VARNETRIX");
    EXPECT_EQ(splash.lblVer[0]->geometry(), QRect(24, 16, 465, 17));
    EXPECT_EQ(splash.lblHPE[0]->geometry(), QRect(16, 280, 465, 17));
    EXPECT_EQ(splash.ProgressBar1->geometry(), QRect(16, 264, 465, 17));
    EXPECT_EQ(splash.ProgressBar1->minimum(), 1);
    EXPECT_EQ(splash.ProgressBar1->maximum(), 300);
    // Each caption is a main label, index 0, with four copies moved one pixel up, right, down and
    // left to form an outline. With lblHPE[0] at (16, 280), copy 1 lies at (16, 279) and copy 2 at
    // (17, 280).
    const QPoint offsets[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const auto *group : {&splash.lblNameProduct, &splash.lblRemark, &splash.lblVer, &splash.lblPropertyMain,
                              &splash.lblProperty, &splash.lblHPE}) {
        // A fatal check, because the loop below indexes up to 4.
        ASSERT_EQ(group->size(), 5u);
        for (int i = 1; i <= 4; ++i) {
            const QLabel *copy = (*group)[i];
            EXPECT_EQ(copy->text(), (*group)[0]->text());
            EXPECT_EQ(copy->geometry(), (*group)[0]->geometry().translated(offsets[i]));
        }
    }
    EXPECT_EQ(splash.lblRemark[1]->palette().color(QPalette::WindowText), QColor(0, 0, 0x40));
    EXPECT_EQ(splash.lblHPE[0]->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(splash.lblHPE[3]->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));

    // (6, 6) to (500, 300) with round corners.
    const QRegion shape = splashRegion(7500, 4500);
    EXPECT_TRUE(shape.contains(QPoint(250, 150)));
    EXPECT_TRUE(shape.contains(QPoint(250, 7)));
    EXPECT_FALSE(shape.contains(QPoint(3, 150)));
    // This point is inside the bounding rectangle, which starts near (6, 6), so only the rounding
    // can exclude it.
    EXPECT_FALSE(shape.contains(QPoint(7, 7))) << "corner cut off";
    EXPECT_FALSE(shape.contains(QPoint(250, 301)));
    EXPECT_EQ(splashRegion(7500, 4500, 12, 12).boundingRect().topLeft(), QPoint(8, 8));
}

TEST_F(Splash, ClickHandsOverOnceExceptOnTheCaption)
{
    // Removes the counter so that the first hand-over must take it from absent to 1.
    settings::DeleteSetting("Start");
    frmStart splash;
    splash.Form_Load();
    QTest::mouseClick(splash.lblHPE[0], Qt::LeftButton);
    // Index 2 is one of the outline copies; these lie over or under the main label and must ignore
    // clicks as well.
    QTest::mouseClick(splash.lblHPE[2], Qt::LeftButton);
    EXPECT_EQ(made, 0) << "a click on the caption does nothing";
    EXPECT_TRUE(modValue.SplashShown);

    // Any value other than 1 would do: it makes the reset during the hand-over visible.
    modValue.BlockNumber = 9;
    QTest::mouseClick(splash.lblRemark[0], Qt::LeftButton);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(modValue.SplashShown);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(startup::mainWindow(), windows.front().get());
    EXPECT_EQ(modValue.BlockNumber, 1);
    EXPECT_EQ(stored("Start", "Varnetrix", "Start"), "1") << "the launch counter goes from absent to 1";
    EXPECT_FALSE(modValue.TypeNames.isEmpty()) << "lookup tables built";

    // The form is hidden by now, so the handlers are called directly instead of through mouse
    // events.
    splash.ProgressBar1_Click();
    splash.Form_Click();
    EXPECT_EQ(made, 1) << "the hand-over runs once";

    // The once-only guard belongs to a form, not to the process: a second form hands over again,
    // which makes a second window and raises the counter to 2.
    frmStart second;
    second.Form_Load();
    QTest::mouseClick(second.ProgressBar1, Qt::LeftButton);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(stored("Start", "Varnetrix", "Start"), "2");
}

TEST_F(Splash, FullBarWaitsASecondThenHandsOver)
{
    frmStart splash;
    QElapsedTimer clock;
    clock.start();
    splash.Form_Load();
    // Waits on the real timer; the long limit leaves room for a slow machine, and the wait ends as
    // soon as the pause begins.
    ASSERT_TRUE(waitUntil([&] { return splash.pausing(); }, 20000, 2));
    const qint64 barDone = clock.elapsed();
    EXPECT_EQ(splash.ProgressBar1->value(), 300);
    EXPECT_FALSE(splash.Timer1->isActive());
    EXPECT_TRUE(modValue.SplashShown) << "the splash stays during the pause";
    // The same kind of click hands over while the bar is filling, so this shows that the pause
    // blocks it.
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_EQ(made, 0) << "clicks during the pause do nothing";
    ASSERT_TRUE(waitUntil([&] { return made == 1; }, 20000, 2));
    // barDone is read slightly after the pause began, so the measured span can fall short of the
    // real one; 50 ms of slack absorbs that.
    EXPECT_GE(clock.elapsed() - barDone, frmStart::kPauseMs - 50);
    EXPECT_FALSE(modValue.SplashShown);
}

TEST_F(Splash, PicturesAreDrawnAndCaptioned)
{
    QSet<QByteArray> distinct;
    QSet<QString> captions;
    for (int n = 1; n <= kSplashPictureCount; ++n) {
        const QImage img = splashPicture(n);
        ASSERT_EQ(img.size(), QSize(500, 300));
        // fromRawData does not copy the pixels, which is fine here because img outlives the hash
        // call. Equal digests would mean that two numbers draw the same picture.
        distinct.insert(QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()),
            QCryptographicHash::Sha1));
        EXPECT_FALSE(splashCaption(n).isEmpty());
        captions.insert(splashCaption(n));
    }
    EXPECT_EQ(distinct.size(), kSplashPictureCount);
    EXPECT_LT(captions.size(), kSplashPictureCount) << "several pictures share a caption";
    // A number below the range falls back to picture 1, in line with the stored "0" case above.
    EXPECT_EQ(splashPicture(0), splashPicture(1));
}

TEST(StartUpMain, CountsLaunchesFromAnyStoredText)
{
    // There is no fixture here, so the test brings its own settings store and clears the factory
    // itself.
    TempSettingsStore store;
    int made = 0;
    startup::setMainWindowFactory([&] {
        ++made;
        return nullptr;
    });
    settings::SaveSetting("Start", "Varnetrix", "Start", "41");
    StartUpMain();
    EXPECT_EQ(settings::GetSetting("Start", "Varnetrix", "Start"), "42");
    EXPECT_EQ(made, 1);
    // The factory refers to the local `made`, so it must not stay installed after this test
    // returns.
    startup::setMainWindowFactory(nullptr);
    startup::RaiseMainWindow(); // no main window: nothing happens
}

// ---- One instance per user ----

TEST(SingleInstance, TheLockGoesToOneHolderAtATime)
{
    QTemporaryDir dir;
    // Held by pointer so that the lock can be released in the middle of the test.
    auto first = std::make_unique<startup::SingleInstance>(dir.path());
    EXPECT_TRUE(first->claim());
    startup::SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim());
    first.reset(); // the first instance ends
    startup::SingleInstance third(dir.path());
    EXPECT_TRUE(third.claim());

    // Nobody listening: a later start gets no answer and gives up.
    QTemporaryDir empty;
    // A fresh directory, so that no instance from the steps above can answer.
    startup::SingleInstance lonely(empty.path());
    EXPECT_FALSE(lonely.askToRaise(200));
}

// Run as a child process by the hand-over test below; skipped in a normal run.
TEST(SingleInstanceChild, Role)
{
    // The role decides which side of the hand-over this process plays; without one, as in a normal
    // run, the test skips itself.
    const QString role = qEnvironmentVariable("VARNETRIX_INSTANCE_ROLE");
    const QString dir = qEnvironmentVariable("VARNETRIX_INSTANCE_DIR");
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a child of SingleInstanceHandOver";
    startup::SingleInstance instance(dir);
    if (role == "second") {
        // False means that an earlier instance holds the lock and this start should end. The
        // parent tells the two outcomes apart by the marker.
        if (frmStart::Form_Initialize(instance))
            std::cout << "@@ALONE" << std::endl;
        else
            std::cout << "@@ENDED" << std::endl;
        return;
    }
    ASSERT_TRUE(frmStart::Form_Initialize(instance));
    startup::setMainWindowFactory([] {
        auto *w = new QWidget;
        w->setWindowTitle(MainCaption());
        // Starts minimised so that the raise has a visible effect to report.
        w->showMinimized();
        return w;
    });
    StartUpMain();
    QWidget *main = startup::mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->isMinimized());
    bool raised = false;
    QObject::connect(&instance, &startup::SingleInstance::raiseRequested, [&] {
        startup::RaiseMainWindow();
        raised = true;
        // Printed after the raise, so the marker carries the resulting window state. std::endl
        // flushes, which the parent needs because it reads the pipe while this process is still
        // running.
        std::cout << "@@RAISED minimized=" << main->isMinimized() << std::endl;
    });
    std::cout << "@@READY" << std::endl;
    // Besides waiting, this runs the event loop; without it the request from the second start
    // would not be delivered.
    QTRY_VERIFY_WITH_TIMEOUT(raised, 30000);
    delete main;
    startup::setMainWindowFactory(nullptr);
}

// Runs the child role above in separate processes that share one directory, and with it one lock
// and one socket.
class SingleInstanceHandOver : public ::testing::Test {
protected:
    QProcess *child(const QString &role)
    {
        auto *p = new QProcess;
        processes.emplace_back(p);
        // Starts from the inherited environment so that the child still finds its libraries and
        // other settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VARNETRIX_INSTANCE_ROLE", role);
        env.insert("VARNETRIX_INSTANCE_DIR", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // The filter limits the child to the role test; without it the child would run this
        // fixture too and start children of its own.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceChild.Role"});
        return p;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early, so children may still be running at this point.
        for (auto &p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    // Declared before the processes and so destroyed after them: the directory outlives the
    // children that use it.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SingleInstanceHandOver, SecondStartRaisesTheFirstAndEnds)
{
    QProcess *first = child("first");
    QByteArray out;
    // Each read drains the pipe and a marker may arrive in pieces, so the output is accumulated
    // before it is searched.
    QTRY_VERIFY_WITH_TIMEOUT((out += first->readAllStandardOutput()).contains("@@READY"), 30000);

    // Any other text on the socket is refused: the first instance raises nothing.
    {
        QLocalSocket stranger;
        // This temporary object only supplies the socket path; it does not claim the lock.
        stranger.connectToServer(startup::SingleInstance(dir.path()).socketPath());
        ASSERT_TRUE(stranger.waitForConnected(5000));
        stranger.write("show me everything\n");
        stranger.waitForBytesWritten(5000);
        // Passes if nothing arrives within half a second or the connection closes without data.
        EXPECT_FALSE(stranger.waitForReadyRead(500) && stranger.bytesAvailable() > 0);
    }
    out += first->readAllStandardOutput();
    EXPECT_FALSE(out.contains("@@RAISED"));

    QProcess *second = child("second");
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().contains("@@ENDED"));

    // The first instance ends by itself once it has been raised; exit code 0 also means that the
    // assertions inside the child held.
    ASSERT_TRUE(first->waitForFinished(30000));
    out += first->readAllStandardOutput();
    EXPECT_TRUE(out.contains("@@RAISED minimized=0")) << out.toStdString();
    EXPECT_EQ(first->exitCode(), 0) << out.toStdString();
}

TEST_F(SingleInstanceHandOver, ProgramGoesOnFromTheSplashToTheMainWindow)
{
    const QString program = QCoreApplication::applicationDirPath() + "/Varnetrix";
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "program not built";
    QTemporaryDir config, runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString store = config.path() + "/Varnetrix/Varnetrix.ini";
    // The temporary QSettings is destroyed at the end of this statement, which writes the file
    // before the program starts. The preset 1 also makes the later change to 0 visible.
    QSettings(store, QSettings::IniFormat).setValue("Config/GoodRun", "1"); // no protected-mode question
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    // The main window's load marks the run as running: GoodRun becomes 0 until a normal exit.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(store, QSettings::IniFormat).value("Config/GoodRun").toString() == "0", 30000);
    // Still running, so the 0 was not left behind by a start that had already ended.
    EXPECT_EQ(p.state(), QProcess::Running);
    // The program gets no chance for a normal exit, so the launch counter read below must have
    // been written during the start.
    p.kill();
    p.waitForFinished(5000);
    QFile counter(config.path() + "/Varnetrix/Start.ini");
    ASSERT_TRUE(counter.open(QIODevice::ReadOnly));
    EXPECT_TRUE(counter.readAll().contains("Start=1"));
}
