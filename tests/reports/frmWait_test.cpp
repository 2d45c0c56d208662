/*
 * Checks the wait window that a long task keeps up while it works. The task puts its text in
 * modValue.WaitInfoText, calls Show, then after each unit calls DoEvents and looks at
 * modValue.WaitCancel, and at the end calls Unload. The tests check that Cancel gets through
 * during DoEvents while clicks, shortcuts and timers of the main window do not, and that a modal
 * box raised by a step can still be answered. WaitShown and WaitCancel live in the shared state,
 * so the fixture unloads the window and resets them.
 */
#include "core/modValue.h"
#include "reports/frmWait.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Queues a click instead of delivering it at once as QTest::mouseClick does, so that it arrives
// only when the code under test handles events. The queue takes ownership of both events, which is
// why they are made with new and not deleted here.
void postClick(QWidget *w)
{
    const QPointF local = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(local);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    // The held buttons are those left after the event, so a release of the only button carries
    // NoButton.
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

} // namespace

class WaitWindow : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override
    {
        frmWait::Unload();
        resetMeasurementState();
    }
};

TEST_F(WaitWindow, LoadClearsCancelAndShowingAgainChangesNothing)
{
    modValue.WaitCancel = true; // left from an earlier use
    modValue.WaitInfoText = "Подождите, идет формирование протокола.";
    frmWait &w = frmWait::Show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(modValue.WaitShown);
    EXPECT_FALSE(modValue.WaitCancel);
    EXPECT_EQ(w.lblInfo->text(), "Подождите, идет формирование протокола.");
    EXPECT_EQ(w.cmdCancel->text(), "Отмена");

    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(modValue.WaitCancel);
    EXPECT_TRUE(modValue.WaitShown) << "Cancel does not close the window";
    // A second Show on a loaded window neither reads the new text nor clears WaitCancel. If it
    // cleared the flag, a nested step that calls Show would lose the user's Cancel.
    modValue.WaitInfoText = "Копирование данных сигнала в буфер обмена";
    EXPECT_EQ(&frmWait::Show(), &w);
    EXPECT_EQ(w.lblInfo->text(), "Подождите, идет формирование протокола.");
    EXPECT_TRUE(modValue.WaitCancel);

    frmWait::Unload();
    EXPECT_FALSE(modValue.WaitShown);
    EXPECT_EQ(frmWait::instance(), nullptr);
    frmWait::Unload(); // a caller whose window is already gone
    EXPECT_FALSE(modValue.WaitShown);
}

TEST_F(WaitWindow, CancelStopsTheLoopAndNothingElseRunsMeanwhile)
{
    // Stand-ins for the main window's toolbar button, its F9 command and its acquisition timer.
    QWidget main;
    auto *toolbarButton = new QPushButton("Record", &main);
    int buttonClicks = 0, shortcutRuns = 0, timerTicks = 0;
    QObject::connect(toolbarButton, &QPushButton::clicked, [&] { ++buttonClicks; });
    auto *command = new QAction(&main);
    command->setShortcut(Qt::Key_F9);
    // An application shortcut fires from whichever window of the program is active, so merely
    // having the wait window in front would not stop it.
    command->setShortcutContext(Qt::ApplicationShortcut);
    main.addAction(command);
    QObject::connect(command, &QAction::triggered, [&] { ++shortcutRuns; });
    main.show();
    main.activateWindow();
    // The key check below needs an active window, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
    // An interval of 0 makes the timer due on every pass of the event loop, so even one ordinary
    // pass during the wait would show up in timerTicks.
    timer.start(0);

    // The check of the stand-ins themselves: without the wait window they all run.
    QTest::mouseClick(toolbarButton, Qt::LeftButton);
    QTest::keyClick(&main, Qt::Key_F9);
    QCoreApplication::processEvents();
    ASSERT_EQ(buttonClicks, 1);
    ASSERT_EQ(shortcutRuns, 1);
    ASSERT_GT(timerTicks, 0);
    buttonClicks = shortcutRuns = timerTicks = 0;

    modValue.WaitInfoText = "Подождите, идет формирование протокола.";
    frmWait &w = frmWait::Show(&main);
    w.ProgressBar->setMaximum(10);
    int unitsDone = 0;
    // Units 1 and 2 finish and set the bar to 1 and 2. In unit 3 the clicks are queued, DoEvents
    // delivers Cancel and the loop breaks before setValue, which leaves unitsDone at 3 and the bar
    // at 2.
    for (int unit = 1; unit <= 10; ++unit) {
        ++unitsDone;
        if (unit == 3) {
            postClick(toolbarButton);
            // Unlike the posted clicks, this key is delivered immediately, so the shortcut must be
            // held off outside DoEvents as well.
            QTest::keyClick(&main, Qt::Key_F9);
            postClick(w.cmdCancel);
        }
        // The queued Cancel can arrive only here, so the flag has to be tested after this call and
        // before the next unit starts.
        frmWait::DoEvents();
        if (modValue.WaitCancel)
            break;
        w.ProgressBar->setValue(unit);
    }
    EXPECT_EQ(unitsDone, 3);
    EXPECT_EQ(w.ProgressBar->value(), 2);
    EXPECT_TRUE(modValue.WaitCancel);
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_EQ(shortcutRuns, 0);
    EXPECT_EQ(timerTicks, 0);

    if (modValue.WaitShown)
        frmWait::Unload();
    QCoreApplication::processEvents();
    EXPECT_GT(timerTicks, 0) << "the timer runs again once the window is gone";
    QTest::mouseClick(toolbarButton, Qt::LeftButton);
    // The count is 1 and not 2: the toolbar click queued during the wait was dropped, not put off
    // until the window closed.
    EXPECT_EQ(buttonClicks, 1);
}

TEST_F(WaitWindow, ModalBoxOfAStepTakesItsAnswer)
{
    // A reader refusing a file in the middle of a report shows its box while the window is loaded;
    // the box must take its answer or the report could not go on.
    frmWait::Show();
    QMessageBox box(QMessageBox::Critical, "Открытие", "Файл не является файлом данных", QMessageBox::Ok);
    // The box is shown with show and an explicit modality, because exec would block the test in a
    // loop of its own before the click could be made.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Through the box's window, as the window system delivers a click.
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    // The click goes to the box's window, so the button's centre has to be converted into the
    // box's coordinates.
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(&box, ok->rect().center()));
    EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Ok));
}
