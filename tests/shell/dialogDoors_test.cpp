/*
 * Runs menu commands whose windows may be modal, in which case runCommand does not return until
 * the window is closed. The test therefore acts from a timer started beforehand: its ticks look
 * for the window by title, record its width and the width its title needs, and send Escape. The
 * results come back through local variables, which are checked after the wait for the window to
 * close.
 */
#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/dialogs/windowRules.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class DialogDoorsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [] {});
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        for (int c = 1; c <= 4; ++c)
            modValue.ChannelOn(c) = 1;
        // Kept equal to the number of ChannelOn entries set above.
        modValue.ChannelOnCount = 4;
    }
};

// Finds a window by its exact title among the visible top-level ones; a closed or hidden window
// counts as gone and gives null.
QWidget *shownWindow(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// Each dialog and tool window with a cancelling button, opened by its command: Escape pressed in
// the control that has the focus closes it, and it is as wide as its title needs.
TEST_F(DialogDoorsTest, EscapeClosesEachDialogAndEachShowsItsWholeTitle)
{
    struct Door {
        const char *command;
        const char *title;
        bool asksForAFile = false; // its load opens a file dialog first (answered: cancelled)
    };
    const Door doors[] = {
        {"mnuSetupRecord", "Настройка измерений"},
        {"mnuSetupCheckF", "Проверочные частоты"},
        {"mnuSetupFiltr", "Фильтр"},
        {"mnuSetupObject", "Описание режима"},
        {"mnuSetupParameters", "Параметры"},
        {"mnuSetupSpectrumAnalyser", "Спектральный анализ"},
        {"mnuSetupOtmetchick", "Отметчик"},
        {"mnuServiceEvaluation", "Оценка вибрационного состояния"},
        {"mnuHelpAbout", "О программе"},
        {"mnuHelpAdvice", "Совет дня"},
        {"mnuFileImport", "Импорт", true},
        {"mnuViewMarker", "Маркеры"},
    };
    for (const Door &d : doors) {
        SCOPED_TRACE(d.command);
        const QString title = QString::fromUtf8(d.title);
        ASSERT_TRUE(commands::available(QString::fromLatin1(d.command)));
        if (QWidget *open = shownWindow(title)) // the tips open with the main window
            open->close();
        ASSERT_EQ(shownWindow(title), nullptr);
        bool pressed = false;
        int width = 0, need = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = shownWindow(title);
            if (!w || pressed)
                return;
            // Set before the key is sent, so a tick that arrives while Escape is being handled
            // does not press twice.
            pressed = true;
            width = w->width();
            need = windowrules::titleBarWidth(w, QApplication::font());
            // With no focused control the key goes to the window itself.
            QWidget *target = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        ScriptedDialogs boxes;
        if (d.asksForAFile)
            boxes.expectFile(std::nullopt);
        poll.start(5);
        main_->runCommand(QString::fromLatin1(d.command)); // a modal one returns once it is closed
        // A window that is not modal can still be open here, so the wait lets the timer find and
        // close it; after a modal one closed by Escape the condition already holds.
        EXPECT_TRUE(waitUntil([&] { return pressed && !shownWindow(title); }, 5000));
        poll.stop();
        EXPECT_GE(width, need);
        // Carries out pending deleteLater calls, so no closed window lingers when the next door
        // opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
