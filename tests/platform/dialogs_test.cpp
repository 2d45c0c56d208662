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
