// A help engine for tests: installs itself, records every command and shows no window.
#pragma once

#include "platform/help/help.h"

#include <QList>
#include <QString>

class RecordingHelp final : public help::Engine {
public:
    struct Call {
        QString file;
        int command;
        QString key;
    };
    RecordingHelp() { previous_ = help::setEngine(this); }
    ~RecordingHelp() override { help::setEngine(previous_); }
    RecordingHelp(const RecordingHelp &) = delete;
    RecordingHelp &operator=(const RecordingHelp &) = delete;

    void command(QWidget *, const QString &file, int command, const QString &key) override
    {
        calls.append({file, command, key});
    }
    QList<Call> calls;

private:
    help::Engine *previous_ = nullptr;
};
