/*
 * Tests the message and input boxes, the extension given to saved names, Qt's Russian texts, the
 * wrapping width of box text and the noun form after a count. The first two tests put a
 * ScriptedDialogs in place of the boxes: answers are queued, calls use them up in that order, and
 * one left over fails the test. The rest call plain functions or build real Qt widgets.
 */
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/inputBox.h"
#include "platform/dialogs/language.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest-spi.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Dialogs, ScriptAnswersInOrderWithDefaultTitle)
{
    ScriptedDialogs script;
    // The queue must match the calls below in order. The first argument need only be part of the
    // prompt, as "сохранены" is here. std::nullopt plays a cancelled input box, which the caller
    // sees as an empty text.
    script.expectMessage("сохранены", dialogs::vbNo).expectInput("Имя", QString("abc")).expectInput("", std::nullopt);
    EXPECT_EQ(dialogs::MsgBox("Данные не сохранены, продолжить?", dialogs::vbYesNo + dialogs::vbQuestion, "Внимание"),
              dialogs::vbNo);
    EXPECT_EQ(dialogs::InputBox("Имя файла"), "abc");
    EXPECT_EQ(dialogs::InputBox("x"), QString());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].title, "Внимание");
    EXPECT_EQ(script.messages()[0].buttons(), dialogs::vbYesNo);
    EXPECT_EQ(script.messages()[0].icon(), dialogs::vbQuestion);
}

TEST(Dialogs, UnexpectedBoxFailsTheTestInsteadOfBlocking)
{
    // The macro passes when its block causes exactly one non-fatal failure containing the given
    // text. The unscripted box must therefore also answer vbNo: another answer would add a second
    // failure from EXPECT_EQ.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            EXPECT_EQ(dialogs::MsgBox("?", dialogs::vbYesNo), dialogs::vbNo);
        },
        "unexpected message box");
    // The script has to be destroyed inside the braces: the leftover expectation is reported as it
    // goes, while the macro is still collecting failures.
    EXPECT_NONFATAL_FAILURE({ ScriptedDialogs script; script.expectMessage("never"); }, "never shown");
}

TEST(Dialogs, SavedNameWithoutExtensionTakesTheFiltersExtension)
{
    struct Case {
        const char *path;
        const char *filter;
        const char *expected;
    };
    // A lone trailing dot counts as no extension, so "test1." gets .vnx without a second dot. An
    // extension already typed stays even if the filter names another, and (*) alone adds nothing.
    const Case cases[] = {
        {"/data/test1", "Файлы данных (*.vnx)", "/data/test1.vnx"},
        {"/data/test1.", "Файлы данных (*.vnx)", "/data/test1.vnx"},
        {"/data/test1.vnx", "Файлы данных (*.vnx)", "/data/test1.vnx"},
        {"/data/sound.wav", "Файлы данных (*.vnx)", "/data/sound.wav"},
        {"/data/test1", "Звук (*.wav);;Все файлы (*)", "/data/test1.wav"},
        {"/data/test1", "Все файлы (*)", "/data/test1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dialogs::withDefaultSuffix(QString::fromUtf8(c.path), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.expected))
            << c.path << " / " << c.filter;
}

TEST(Dialogs, StandardDialogsSpeakRussian)
{
    ASSERT_TRUE(dialogs::loadQtTranslations()) << "Qt's Russian translations (qt6-translations-l10n) are missing";
    EXPECT_TRUE(dialogs::loadQtTranslations()) << "a second call keeps the one translator";
    // The dialog the Open and Save commands show: its labels and buttons.
    QFileDialog dialog(nullptr, QStringLiteral("Открыть"));
    // A native dialog has no Qt labels or buttons to find, so Qt's own must be chosen before
    // findChildren looks inside.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    // The & marks the shortcut letter and its place varies with the translation, so it is dropped
    // before comparing.
    for (const QAbstractButton *button : dialog.findChildren<QDialogButtonBox *>().value(0)->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Открыть"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Look in:"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("File name:"))) << texts.join(u'|').toStdString();
    // A message box's standard buttons.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
}

TEST(Dialogs, BoxTextWrapsAtHalfTheScreenAndNeverPastIt)
{
    struct Case {
        // All in pixels; beside is the room the box needs next to the text. The usual limit is
        // half the screen: 1680 / 2 = 840. On a 600 pixel screen half would be 300, yet 360 is
        // kept; on 300 pixels that cannot fit, so 300 - 40 = 260 is left. A zero text width still
        // gives 1.
        int oneLine, screen, beside, width;
    };
    const Case cases[] = {
        {1776, 1680, 40, 840}, // the gap prompt on 1680 x 1050
        {1776, 1366, 40, 683}, // and on 1366 x 768
        {200, 1680, 40, 200},  // a short prompt keeps its one line
        {700, 600, 40, 360},   // a small screen still leaves a readable width
        {700, 300, 40, 260},   // but never more than the screen holds
        {0, 1680, 40, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dialogs::boxTextWidth(c.oneLine, c.screen, c.beside), c.width)
            << c.oneLine << " " << c.screen << " " << c.beside;
}

TEST(Dialogs, LongInputBoxPromptWrapsAndTheBoxStaysOnTheScreen)
{
    const QString prompt = QStringLiteral(
        "Введите величину тарировочного зазора между валом и датчиками биения. Величина зазора должна быть больше "
        "величины биения вала (чтобы непроизошло задевания головки датчика об вал) и находится в диапазоне "
        "500-3000 мкм. Рекомендуемая величина - 2000 мкм.");
    QRect frame;
    QRect screen;
    int promptLines = 0;
    QString proposed;
    // InputBox returns only once its box is closed, so the steps that measure and answer the box
    // are queued first and run in the box's own event loop. They fill the locals above by
    // reference for the checks after the call.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        screen = box->screen()->availableGeometry();
        frame = box->frameGeometry();
        const auto *label = box->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        promptLines = label->height() / label->fontMetrics().lineSpacing();
        auto *entry = box->findChild<QLineEdit *>();
        ASSERT_NE(entry, nullptr);
        // Must be read before setText replaces it. Answering 2000 where 2500 was proposed shows
        // that the entry's text is returned, not the default.
        proposed = entry->text();
        entry->setText(QStringLiteral("2000"));
        QTest::keyClick(entry, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs::InputBox(prompt, QStringLiteral("Зазор"), QStringLiteral("2500")), QStringLiteral("2000"));
    EXPECT_EQ(proposed, QStringLiteral("2500"));
    // Had the timer not run, both rectangles would be null and contains() would return false.
    EXPECT_TRUE(screen.contains(frame)) << frame.width() << " x " << frame.height();
    EXPECT_GE(promptLines, 3) << "the prompt wraps";

    // Escape cancels: the empty text.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(dialogs::InputBox(QStringLiteral("Введите описание маркера\n(не более 50 символов)"),
                                QStringLiteral("Маркер"), QStringLiteral("Маркер №1")),
              QString());
}

// The form of a noun after a count, by the count's last two digits: 1 файл, 2-4 файла, 5-20
// файлов, 21 файл, 22 файла, 111-114 файлов, 101 файл ...
TEST(Dialogs, NounFormAfterACount)
{
    // The teens override the last digit: 111 ends in 11 and takes файлов, while 101 takes файл. A
    // negative count goes by its size: -23 is judged as 23, though the sign stays in the text.
    struct {
        int64_t n;
        const char *text;
    } cases[] = {{0, "0 файлов"},      {1, "1 файл"},          {2, "2 файла"},    {3, "3 файла"},
                 {4, "4 файла"},       {5, "5 файлов"},        {10, "10 файлов"}, {11, "11 файлов"},
                 {12, "12 файлов"},    {14, "14 файлов"},      {15, "15 файлов"}, {20, "20 файлов"},
                 {21, "21 файл"},      {22, "22 файла"},       {25, "25 файлов"}, {101, "101 файл"},
                 {111, "111 файлов"},  {112, "112 файлов"},    {114, "114 файлов"}, {122, "122 файла"},
                 {1000000, "1000000 файлов"}, {-1, "-1 файл"}, {-12, "-12 файлов"}, {-23, "-23 файла"}};
    for (const auto &c : cases)
        EXPECT_EQ(dialogs::countText(c.n, u"файл", u"файла", u"файлов"), QString::fromUtf8(c.text)) << c.n;
}
