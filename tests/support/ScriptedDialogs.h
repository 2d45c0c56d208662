// Scripted boxes for tests: queue the boxes a test expects, in order, with the answer to give.
// A box that was not expected fails the test (and is answered with its cancelling button), so no
// test ever blocks on a modal window; expectations left unused fail the test when the script ends.
#pragma once

#include "platform/dialogs/dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class ScriptedDialogs final : public dialogs::Provider {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // A message box whose text contains `textPart` (empty matches any), answered with `answer`.
    ScriptedDialogs &expectMessage(const QString &textPart, dialogs::Answer answer = dialogs::vbOK);
    // An input box answered with `text`, or cancelled when `text` is nothing.
    ScriptedDialogs &expectInput(const QString &promptPart, std::optional<QString> text);
    // A file dialog answered with `path`, or cancelled when `path` is nothing.
    ScriptedDialogs &expectFile(std::optional<QString> path);
    // A colour dialog answered with `colour` (0x00BBGGRR), or cancelled when it is nothing.
    ScriptedDialogs &expectColor(std::optional<int32_t> colour);
    // Runs `look` while the box expected last is up, before it is answered (to look at the state
    // the user sees behind it).
    ScriptedDialogs &whileShown(std::function<void()> look);

    // Every box shown so far, in order.
    const QList<dialogs::MessageRequest> &messages() const { return messages_; }
    // Every file dialog shown so far, in order.
    const QList<dialogs::FileRequest> &files() const { return files_; }
    bool allUsed() const { return expected_.empty(); }

    dialogs::Answer message(const dialogs::MessageRequest &request) override;
    std::optional<QString> input(const dialogs::InputRequest &request) override;
    std::optional<QString> file(const dialogs::FileRequest &request) override;
    std::optional<int32_t> color(const dialogs::ColorRequest &request) override;
    // Every colour dialog shown so far, in order.
    const QList<dialogs::ColorRequest> &colors() const { return colors_; }

private:
    enum class Kind { Message, Input, File, Color };
    struct Expected {
        Kind kind;
        QString part;
        dialogs::Answer answer = dialogs::vbOK;
        std::optional<QString> text;
        std::optional<int32_t> colour;
        std::function<void()> whileShown;
    };
    std::deque<Expected> expected_;
    QList<dialogs::MessageRequest> messages_;
    QList<dialogs::FileRequest> files_;
    QList<dialogs::ColorRequest> colors_;
    dialogs::Provider *previous_ = nullptr;
};
