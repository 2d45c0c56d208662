// Stands in for the desktop's spreadsheet application for the life of the object: records every
// workbook the program opens and answers with `succeed`.
#pragma once

#include "platform/spreadsheet/spreadsheet.h"

#include <QStringList>

class RecordingOpener final : public spreadsheet::Opener {
public:
    RecordingOpener() : previous_(spreadsheet::setOpener(this)) {}
    ~RecordingOpener() override { spreadsheet::setOpener(previous_); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    bool open(const QString &path) override
    {
        opened << path;
        return succeed;
    }

    QStringList opened;
    bool succeed = true;

private:
    spreadsheet::Opener *previous_ = nullptr;
};
