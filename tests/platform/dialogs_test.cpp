#include "platform/dialogs/dialogs.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(Dialogs, ScriptAnswersInOrderWithDefaultTitle)
{
    ScriptedDialogs script;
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
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            EXPECT_EQ(dialogs::MsgBox("?", dialogs::vbYesNo), dialogs::vbNo);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE({ ScriptedDialogs script; script.expectMessage("never"); }, "never shown");
}

TEST(Dialogs, SavedNameWithoutExtensionTakesTheFiltersExtension)
{
    struct Case {
        const char *path;
        const char *filter;
        const char *expected;
    };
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
