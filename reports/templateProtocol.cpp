#include "reports/templateProtocol.h"

#include "platform/dialogs/dialogs.h"
#include "platform/spreadsheet/xlsxTemplate.h"
#include "reports/folderProtocol.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"
#include "shell/fileCommands.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <memory>

namespace reports {

QString templateKeyStem(const MeasurementState &s, int32_t ch)
{
    const int32_t type = s.ChannelType(ch);
    const QString typeName = type >= 0 && type < s.TypeNames.size() ? s.TypeNames[type] : QString();
    const QChar slash = QLatin1Char('/');
    return QStringLiteral("Varnetrix/") + s.Mode + slash + typeName + slash + s.Place(ch) + slash + s.Direct(ch) + slash;
}

std::vector<std::pair<QString, QString>> templateValues(const MeasurementState &s, int32_t ch)
{
    std::vector<std::pair<QString, QString>> out;
    const auto add = [&](const QString &suffix, int32_t value) { out.emplace_back(suffix, QString::number(value)); };
    // A band value that could not be computed reads "?", never 0.
    const auto addBand = [&](const QString &suffix, int k, bool max) {
        out.emplace_back(suffix, volumeFieldText(s, ch, k, max));
    };
    switch (s.ChannelType(ch)) {
    case 0: {
        addBand(QStringLiteral("ОУ"), 1, true);
        add(QStringLiteral("А"), s.ProbeAmpl(0));
        add(QStringLiteral("Ф"), s.ProbePhase(0));
        const std::optional<double> offset = shaftOffset(s, ch);
        out.emplace_back(QStringLiteral("См"), offset ? spreadsheet::valueText(*offset) : QString());
        break;
    }
    case 1: {
        static const char16_t *const bands[] = {u"ОУ", u"1Гц", u"30Гц", u"200Гц"};
        for (int b = 0; b <= 3; ++b)
            addBand(QString::fromUtf16(bands[b]) + QStringLiteral("/С"), b, false);
        for (int b = 0; b <= 3; ++b)
            addBand(QString::fromUtf16(bands[b]) + QStringLiteral("/М"), b, true);
        add(QStringLiteral("А"), s.ProbeAmpl(0));
        add(QStringLiteral("Ф"), s.ProbePhase(0));
        for (int k = 1; k <= 5; ++k) {
            add(QString::number(k) + QStringLiteral("А"), s.ProbeAmpl(k));
            add(QString::number(k) + QStringLiteral("Ф"), s.ProbePhase(k));
        }
        break;
    }
    default:
        break;
    }
    return out;
}

int fillTemplateChannel(spreadsheet::XlsxTemplate &sheet, const MeasurementState &s, int32_t ch)
{
    const QString stem = templateKeyStem(s, ch);
    int filled = 0;
    for (const auto &[suffix, value] : templateValues(s, ch))
        if (const std::optional<spreadsheet::CellRef> cell = sheet.find(stem + suffix))
            filled += sheet.setValue(*cell, value) ? 1 : 0;
    return filled;
}

namespace {

// Reading and saving a template go on under the wait window: its bar follows the work, and the
// window repaints and takes a Cancel about every 40 ms (the template calls far more often).
spreadsheet::TemplateProgress waitProgress(QWidget *owner)
{
    modValue.WaitInfoText = QStringLiteral("Подождите, идет формирование протокола.");
    frmWait::Show(owner);
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock](int64_t done, int64_t total) {
        if (clock->isValid() && clock->elapsed() < 40 && done < total)
            return !modValue.WaitCancel;
        clock->start();
        if (frmWait *w = frmWait::instance()) {
            w->ProgressBar->setMaximum(1000);
            w->ProgressBar->setValue(static_cast<int>(total > 0 ? std::clamp<int64_t>(done * 1000 / total, 0, 1000) : 0));
        }
        frmWait::DoEvents();
        return !modValue.WaitCancel;
    };
}

void closeWait()
{
    if (modValue.WaitShown)
        frmWait::Unload();
}

} // namespace

void runTemplateProtocol(QWidget *owner)
{
    MeasurementState &s = modValue;
    if (s.ReportRunning || reportRefused())
        return;
    const QString title = QString::fromUtf16(kFolderProtocolTitle);
    const std::optional<QStringList> files = protocolFilesOrSay();
    if (!files || !confirmReplaceData())
        return;
    const std::optional<QString> chosen = dialogs::OpenFileDialog(
        QStringLiteral("Открыть шаблон"), filecmds::dialogStartPath(s.InitDirOpen, QString()),
        filecmds::dialogFilter(kTemplateFilter));
    if (!chosen || chosen->isEmpty())
        return;

    // The report runs from the template's reading on. A template that cannot be copied whole is
    // refused here, before any data file is opened; a Cancel while it is read ends the command.
    ReportRunScope running;
    QString error;
    std::optional<spreadsheet::XlsxTemplate> sheet = spreadsheet::XlsxTemplate::readFile(*chosen, &error, waitProgress(owner));
    closeWait();
    if (!sheet) {
        if (!error.isEmpty())
            dialogs::MsgBox(error, dialogs::vbCritical, title);
        return;
    }
    const QString target =
        askProtocolPath(defaultProtocolName(QFileInfo(*chosen).completeBaseName(), QDate::currentDate()), *chosen);
    if (target.isEmpty())
        return;

    FolderRunSteps steps;
    steps.channel = [&](int, int32_t ch) {
        if (modValue.ChannelOn(ch) == 0)
            return;
        recountReportChannel(ch);
        fillTemplateChannel(*sheet, modValue, ch);
    };
    // Cancelled or not, the keys replaced so far make the protocol. A Cancel while it is saved
    // leaves no file (an older one at the place stays as it was) and says nothing.
    const bool whole = runOverFiles(dataFolderOf(s.PathFileData), *files, owner, steps);
    running.restoreViews();
    const bool saved = sheet->save(target, &error, waitProgress(owner));
    closeWait();
    if (!saved) {
        if (!error.isEmpty())
            dialogs::MsgBox(QStringLiteral("Протокол не записан.") + QStringLiteral("\r\n") + error, dialogs::vbCritical, title);
        return;
    }
    openProtocolFile(target, title, whole);
}

} // namespace reports
