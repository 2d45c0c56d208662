/*
 * Runs the import window, which copies one channel's settings and samples from a data file into a
 * channel of modValue. cmdOpen_Click checks a file and, once it has passed, keeps its header and
 * path and sets opened_; failureEnd withdraws that state. cmdOK_Click needs it, and opens the file
 * again for the samples, so it repeats the checks that may have gone stale in between. ListBuild
 * redraws both lists from the kept header and modValue after either step.
 */
#include "datafiles/frmImport.h"

#include "core/modFormat.h"
#include "datafiles/versions.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/fileCommands.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("Импорт");

void message(const QString &text, int icon)
{
    dialogs::MsgBox(text, icon, kTitle);
}

bool ask(const QString &text)
{
    // Any answer but Yes counts as a refusal.
    return dialogs::MsgBox(text, dialogs::vbYesNo + dialogs::vbExclamation, kTitle) == dialogs::vbYes;
}

} // namespace

frmImport::frmImport(QWidget *owner, Host host) : QWidget(owner, Qt::Tool), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Источник"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Приёмник"), this), 0, 1);
    lstSource = new QListWidget(this);
    lstSource->setObjectName(QStringLiteral("lstSource"));
    lstDestination = new QListWidget(this);
    lstDestination->setObjectName(QStringLiteral("lstDestination"));
    grid->addWidget(lstSource, 1, 0);
    grid->addWidget(lstDestination, 1, 1);
    auto *buttons = new QHBoxLayout;
    cmdOpen = new QPushButton(QStringLiteral("Открыть"), this);
    cmdOK = new QPushButton(QStringLiteral("Импорт"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(cmdOpen);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(cmdOpen, &QPushButton::clicked, this, &frmImport::cmdOpen_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmImport::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmImport::cmdClose_Click);
    // Both lists report here because the import button needs a row chosen in each.
    connect(lstSource, &QListWidget::currentRowChanged, this, &frmImport::updateImportEnabled);
    connect(lstDestination, &QListWidget::currentRowChanged, this, &frmImport::updateImportEnabled);
    // An explicit size sets Qt's WA_Resized, so placeWindow keeps this size instead of fitting the
    // window to its contents.
    resize(620, 420);
}

frmImport *frmImport::Show(QWidget *owner, Host host)
{
    // A new window is on screen before it loads: its load asks for the source file at once.
    return showOne([owner, &host] { return new frmImport(owner, std::move(host)); },
                   [](frmImport *w) {
                       windowplace::placeWindow(w);
                       w->show();
                       w->Form_Load();
                   },
                   ToFront::Raise);
}

void frmImport::ListBuild()
{
    lstSource->clear();
    lstDestination->clear();
    if (opened_)
        for (const channelImport::Item &item : channelImport::sourceItems(source_, modValue)) {
            auto *row = new QListWidgetItem(item.text, lstSource);
            // Source rows skip unused channels, so a row number does not give the channel: with 2
            // and 5 on, row 1 is channel 5. The number therefore travels with the item.
            row->setData(Qt::UserRole, item.channel);
        }
    for (const channelImport::Item &item : channelImport::destinationItems(modValue))
        new QListWidgetItem(item.text, lstDestination);
    if (lstSource->count() > 0)
        lstSource->setCurrentRow(0);
    if (lstDestination->count() > 0)
        lstDestination->setCurrentRow(0);
    // Called directly as well, since a list that stays empty signals no row change.
    updateImportEnabled();
}

void frmImport::Form_Load()
{
    opened_ = false;
    // With opened_ false this fills only the destination list, which is then visible behind the
    // file dialog.
    ListBuild();
    lstSource->setEnabled(false);
    updateImportEnabled();
    cmdOpen_Click();
}

void frmImport::updateImportEnabled()
{
    cmdOK->setEnabled(opened_ && lstSource->isEnabled() && lstSource->currentRow() >= 0 &&
                      lstDestination->currentRow() >= 0);
}

void frmImport::failureEnd()
{
    // source_ keeps its old header, but it is not read while opened_ is false. The destination
    // list stays as it is.
    opened_ = false;
    source_path_.clear();
    lstSource->clear();
    lstSource->setEnabled(false);
    updateImportEnabled();
}

bool frmImport::refusedForContinuousMemory()
{
    // The pages of a continuous record are read through the channel table an import would change.
    if (!modValue.SolidRecordLoaded)
        return false;
    message(QStringLiteral("Импорт в непрерывную запись невозможен."), dialogs::vbCritical);
    return true;
}

void frmImport::cmdOpen_Click()
{
    using namespace channelImport;
    MeasurementState &s = modValue;
    // `running` may be unset, so it is tested before it is called.
    if (host_.running && host_.running())
        return;
    if (refusedForContinuousMemory()) {
        failureEnd();
        return;
    }
    // Answering No leaves a source opened earlier in use, whereas cancelling the file dialog below
    // drops it.
    if (unsavedDataAtRisk(s) && !ask(QStringLiteral("Данные не сохранены, продолжить?")))
        return;
    const std::optional<QString> chosen = dialogs::OpenFileDialog(
        kTitle,
        filecmds::dialogStartPath(s.InitDirOpen, filecmds::presetFileName(s.InitDirOpen, filecmds::importPatterns())),
        filecmds::dialogFilter(u"Все поддерживаемые типы|*.tvl;*.znt;*.vnx|Varnetrix (*.vnx)|*.vnx|"
                               u"ЗИНТАР-16 (*.znt)|*.znt|ТОРВИЛ-8 (*.tvl)|*.tvl|Все файлы (*.*)|*.*"));
    if (!chosen) {
        failureEnd();
        return;
    }
    if (chosen->isEmpty())
        return;
    // The measurement keeps its own name: a later save or page read must not reach the source.
    const QString path = *chosen;
    // Only the last three characters count, in either case, so "A.VNX" passes. The znt and tvl
    // files the dialog lists are turned down here.
    if (path.right(3).toLower() != u"vnx") {
        message(QStringLiteral("Файл неподдерживаемого формата для импорта."), dialogs::vbExclamation);
        failureEnd();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failureEnd();
        return;
    }
    // Only the header's bytes are read now; the samples wait for cmdOK_Click.
    const Source read = readSource(file.read(vnx::headerSize(vnx::ProgramMinor)), file.size());
    if (read.refusal != SourceRefusal::None) {
        message(refusalMessage(read), dialogs::vbCritical);
        failureEnd();
        return;
    }
    const vnx::HeaderRecord &source = read.header;
    const QString lines = differenceLines(source, s);
    if (!lines.isEmpty() &&
        !ask(QStringLiteral("Источник отличается от приемника!\r\n\r\n") + lines + QStringLiteral("\r\nПродолжить?"))) {
        failureEnd();
        return;
    }
    // Unlike the differences above, this one cannot be waved through: all channels of the
    // measurement share one sample count.
    if (source.SignalDataN != s.SignalDataN) {
        message(QStringLiteral("Размерность данных источника отличается от приемника.\r\nИмпорт невозможен."),
                dialogs::vbCritical);
        failureEnd();
        return;
    }
    // Kept only after every check has passed. opened_ and the enabled list must both come before
    // ListBuild, which lists the source only when opened_ is set and ends by testing both for the
    // import button.
    source_ = source;
    source_path_ = path;
    opened_ = true;
    s.InitDirOpen = path;
    settings::SaveSetting(QStringLiteral("Varnetrix"), QStringLiteral("Config"), QStringLiteral("InitDirOpen"), path);
    commands::FilesViewInitialDir();
    lstSource->setEnabled(true);
    ListBuild();
}

void frmImport::cmdOK_Click()
{
    using namespace channelImport;
    MeasurementState &s = modValue;
    if ((host_.running && host_.running()) || !opened_ || !lstSource->currentItem() || lstDestination->currentRow() < 0)
        return;
    if (refusedForContinuousMemory())
        return;
    const int src = lstSource->currentItem()->data(Qt::UserRole).toInt();
    const int dst = lstDestination->currentRow() + 1;
    // Keeps the indexes below in range. An item without a number reads as 0 and is refused, and
    // the destination limit is that of the measurement now in memory, which may differ from when
    // the list was built.
    if (src < 1 || src > 32 || dst < 1 || dst > listedChannels(s))
        return;
    // Only a channel that is on is asked about; one that is off is filled at once.
    if (s.ChannelOn(dst) == 1 && !ask(QStringLiteral("Импортировать данные в канал №%1").arg(dst)))
        return;
    // The measurement may have been replaced since the source was opened.
    const int32_t n = source_.SignalDataN;
    if (n != s.SignalDataN) {
        message(QStringLiteral("Размерность данных источника отличается от приемника.\r\nИмпорт невозможен."),
                dialogs::vbCritical);
        return;
    }
    // The samples first: a source that changed or vanished meanwhile leaves the measurement as it was.
    std::vector<int16_t> samples;
    {
        QFile file(source_path_);
        // With channels 2 and 5 on and n = 1000, channel 5 has one block before it and starts at
        // header + 2000.
        const int64_t at = sampleOffset(channelsBefore(source_, src), n, 1);
        if (file.open(QIODevice::ReadOnly) && file.size() >= neededLength(source_) && file.seek(at))
            samples = channelSamples(source_, file.read(qint64{n} * 2));
        // A failure to open, a file now too short, a failed seek and a short read all leave
        // `samples` empty, so this one test covers them.
        if (samples.empty()) {
            message(QStringLiteral("Не удалось прочитать файл источника.\r\nИмпорт невозможен."), dialogs::vbCritical);
            return;
        }
    }
    const std::size_t i = static_cast<std::size_t>(src - 1);
    // No return follows from here on, so the channel's settings and samples change together.
    s.ChannelOn(dst) = 1;
    s.ChannelType(dst) = source_.ChannelType[i];
    s.Place(dst) = vnx::trimBlanks(source_.Place[i]);
    s.Direct(dst) = vnx::trimBlanks(source_.Direct[i]);
    s.Ku(dst) = source_.Ku[i];
    s.Zero(dst) = source_.Zero[i];
    s.KS(dst) = source_.KS[i];
    s.ChannelColor(dst) = source_.ChannelColor[i];
    s.ChannelVolume(dst) = source_.ChannelVolume[i];
    s.SensorName(dst) = vnx::trimBlanks(source_.SensorName[i]);
    // With SaveProbe set the destination keeps its own probe frequencies; SaveFilter does the same
    // for its filters.
    if (!s.SaveProbe)
        for (int k = 1; k <= vnx::ProbeSlots; ++k)
            s.ProbeFreq(k, dst) = source_.probe(k, src);
    if (!s.SaveFilter)
        for (int k = 1; k <= vnx::FilterSlots; ++k)
            s.Filter(k, dst) = source_.filter(k, src);
    for (int32_t j = 1; j <= n; ++j)
        s.SignalData(dst, j) = samples[static_cast<std::size_t>(j - 1)];
    // Counted afresh rather than raised by one, because the destination may have been on already.
    s.ChannelOnCount = vnx::countChannelsOn(s.ChannelOn.data(), s.ChannelDifferential);
    // The assembled record is not on disk yet.
    s.DataSaved = false;
    s.RecordEmpty = false;
    if (host_.refresh)
        host_.refresh();
    commands::RecountAll();
    // Shows the destination's new type and place; the selection returns to the first row of each
    // list.
    ListBuild();
}

void frmImport::closeEvent(QCloseEvent *event)
{
    // Closing discards the source; the channels taken stay in the measurement.
    releaseInstance();
    QWidget::closeEvent(event);
}

void frmImport::cmdClose_Click()
{
    // Goes through closeEvent, so the instance is released before WA_DeleteOnClose deletes the
    // window.
    close();
}
