// The main window's side of the continuous record: the record mode's steps installed into the
// measurement control, with the main window's status bar, its status-file item and its last-page
// command; and the services the data files, the page reader and the recording-status window take
// from the main window.
#include "shell/frmMain.h"

#include "core/modValue.h"
#include "datafiles/dataFileServices.h"
#include "datafiles/paging.h"
#include "setup/frmStatusFileRecord.h"
#include "shell/commandTable.h"
#include "shell/measurement.h"
#include "shell/recordMode.h"

#include <QAction>

void frmMain::installRecordServices()
{
    modFile::installDataFileServices();
    paging::setHooks({[this] { RefreshToolbarMainMenu(); }, [] { commands::RecountAll(); }});
    frmStatusFileRecord::setRecordChecked([this] {
        const QAction *record = menuItem(QStringLiteral("mnuFileRecord"));
        return record && record->isChecked();
    });

    auto window = [this] {
        modRecordMode::RecordWindow w;
        w.owner = this;
        w.RefreshStatusBar = [this] { RefreshStatusBar(); };
        w.setStatusFileEnabled = [this](bool on) { setItemEnabled(QStringLiteral("mnuViewStatusFile"), -1, on); };
        w.mnuViewBlockLast_Click = [this] { mnuViewBlockLast_Click(); };
        w.setDataFilePath = [this](const QString &path) { setDataFilePath(path); };
        return w;
    };
    modMeasurement::RecordMode mode;
    // The record's file becomes the open data file (a later file that cannot be opened returns to it).
    mode.prepare = [this](modMeasurement::MeasurementSeam &) {
        if (!modRecordMode::PrepareRecordFile())
            return false;
        setDataFilePath(modValue.PathFileData);
        return true;
    };
    mode.start = [window](modMeasurement::MeasurementSeam &, char *serial) {
        return modRecordMode::StartRecord(window(), serial);
    };
    mode.copy = [](modMeasurement::MeasurementSeam &) { return modRecordMode::CopyRecord(); };
    mode.stop = [window](modMeasurement::MeasurementSeam &) { return modRecordMode::StopRecord(window()); };
    mode.stopDetail = [] { return modRecordMode::stopFailureDetail(); };
    modMeasurement::setRecordMode(std::move(mode));
}

void frmMain::removeRecordServices()
{
    modMeasurement::setRecordMode({});
    paging::setHooks({});
    frmStatusFileRecord::setRecordChecked({});
}
