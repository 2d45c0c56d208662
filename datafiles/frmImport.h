// The channel import window "Импорт": copies one channel, its samples and its settings, from
// another data file of the program's own format into a chosen channel of the measurement in
// memory, so that one record can be assembled from channels measured in separate runs.
#pragma once

#include "core/modValue.h"
#include "datafiles/header.h"
#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

namespace channelImport {

// The channels listed: 16 with differential inputs of the measurement in memory, else 32.
int listedChannels(const MeasurementState &s);

struct Item {
    int channel; // 1..32
    QString text;
};
// The source's channels that are on (among those listed and those its own inputs use):
// "Канал №03 <type> <place> <direction>".
std::vector<Item> sourceItems(const vnx::HeaderRecord &source, const MeasurementState &s);
// Every channel of the measurement: "Канал №05", with type, place and direction when it is on.
std::vector<Item> destinationItems(const MeasurementState &s);

// The lines "label source/current" of the record values in which the source differs, in order.
QString differenceLines(const vnx::HeaderRecord &source, const MeasurementState &s);

// The byte of sample `sample` (from 1) of the source channel that has `before` channels on
// before it, with `n` samples per channel.
int64_t sampleOffset(int before, int32_t n, int32_t sample);
// How many channels before `channel` are on in the source (among those its inputs use).
int channelsBefore(const vnx::HeaderRecord &source, int channel);
// The length a cyclic source needs: header and one block per channel on.
int64_t neededLength(const vnx::HeaderRecord &source);

// The version messages: empty when the source's version is the program's.
QString versionMessage(int32_t major, int32_t minor);

} // namespace channelImport

class frmImport : public QWidget, public ToolWindow<frmImport> {
    Q_OBJECT
public:
    struct Host {
        std::function<bool()> running;          // a measurement runs: nothing is imported
        std::function<void()> refresh;          // main menu, channel bar and status bar
    };

    static frmImport *Show(QWidget *owner, Host host);

    void ListBuild();
    void Form_Load();
    void cmdOpen_Click();
    void cmdOK_Click();
    void cmdClose_Click();

    QListWidget *lstSource = nullptr;
    QListWidget *lstDestination = nullptr;
    QPushButton *cmdOpen = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdClose = nullptr;

    // The source file opened last with success (empty before).
    QString sourcePath() const { return source_path_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmImport(QWidget *owner, Host host);
    void failureEnd();
    void updateImportEnabled();
    bool refusedForContinuousMemory();
    Host host_;
    vnx::HeaderRecord source_{};
    QString source_path_;
    bool opened_ = false;
};
