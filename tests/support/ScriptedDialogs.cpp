/*
 * Keeps one queue of expected boxes shared by the four kinds of dialog. The expect methods append
 * to its back and return the script for chaining. The provider's calls look just at its front, so
 * the order across kinds counts too, and a match removes the entry. A mismatch fails the test but
 * leaves the queue as it was, so the entry still waiting can fail the test again in the
 * destructor.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    previous_ = dialogs::setProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Scripts can nest, provided they end in the reverse order of their making.
    dialogs::setProvider(previous_);
    for (const Expected &e : expected_)
        ADD_FAILURE() << "expected box never shown: " << e.part.toStdString();
}

ScriptedDialogs &ScriptedDialogs::expectMessage(const QString &textPart, dialogs::Answer answer)
{
    expected_.push_back({Kind::Message, textPart, answer, std::nullopt});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectInput(const QString &promptPart, std::optional<QString> text)
{
    expected_.push_back({Kind::Input, promptPart, dialogs::vbOK, std::move(text)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectFile(std::optional<QString> path)
{
    expected_.push_back({Kind::File, QString(), dialogs::vbOK, std::move(path)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::whileShown(std::function<void()> look)
{
    // The callback goes to the entry queued last, so this call must directly follow the
    // expectation it belongs to.
    if (expected_.empty())
        ADD_FAILURE() << "whileShown without an expected box";
    else
        expected_.back().whileShown = std::move(look);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectColor(std::optional<int32_t> colour)
{
    expected_.push_back({Kind::Color, QString(), dialogs::vbOK, std::nullopt, colour});
    return *this;
}

dialogs::Answer ScriptedDialogs::message(const dialogs::MessageRequest &request)
{
    messages_.append(request);
    // The emptiness test must come first, since front() of an empty deque is undefined.
    if (expected_.empty() || expected_.front().kind != Kind::Message ||
        !request.text.contains(expected_.front().part)) {
        ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": "
                      << request.text.toStdString();
        // A yes/no box has no Cancel and gets No; a box with OK alone can be answered just with
        // OK.
        const int b = request.buttons();
        return b == dialogs::vbYesNo ? dialogs::vbNo : (b == dialogs::vbOKOnly ? dialogs::vbOK : dialogs::vbCancel);
    }
    // Answer and callback are taken out before pop_front() destroys the entry. The entry goes
    // before the callback runs, so a box opened from inside it meets the next expectation.
    const dialogs::Answer a = expected_.front().answer;
    const std::function<void()> look = std::move(expected_.front().whileShown);
    expected_.pop_front();
    if (look)
        look();
    return a;
}

std::optional<QString> ScriptedDialogs::input(const dialogs::InputRequest &request)
{
    if (expected_.empty() || expected_.front().kind != Kind::Input ||
        !request.prompt.contains(expected_.front().part)) {
        ADD_FAILURE() << "unexpected input box: " << request.prompt.toStdString();
        return std::nullopt;
    }
    // Copied, because the entry dies with the pop.
    auto t = expected_.front().text;
    expected_.pop_front();
    return t;
}

std::optional<QString> ScriptedDialogs::file(const dialogs::FileRequest &request)
{
    files_.append(request);
    // Matched by kind alone: the title appears in the failure text but is not compared.
    if (expected_.empty() || expected_.front().kind != Kind::File) {
        ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
        return std::nullopt;
    }
    auto t = expected_.front().text;
    expected_.pop_front();
    return t;
}

std::optional<int32_t> ScriptedDialogs::color(const dialogs::ColorRequest &request)
{
    colors_.append(request);
    if (expected_.empty() || expected_.front().kind != Kind::Color) {
        ADD_FAILURE() << "unexpected colour dialog: " << request.title.toStdString();
        return std::nullopt;
    }
    auto c = expected_.front().colour;
    expected_.pop_front();
    return c;
}
