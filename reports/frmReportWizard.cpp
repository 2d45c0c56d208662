/*
 * Leads the user through five modal steps that choose files, channels and parameters, then writes
 * the protocol into a workbook. The dialogs hold no results of their own: choices go into the
 * shared modValue, and each step reports how it ended through WizardOK and WizardBack. showStep
 * runs one dialog and turns these flags into Next, Back or Cancel. ReportMaster passes it to
 * runWizard, which decides the order of the steps, and afterwards drives writeProtocol with
 * callbacks for loading, recounting, cancelling and progress. Steps 2 to 4 share ReportListStep, a
 * list whose entries can be moved and removed.
 */
#include "reports/frmReportWizard.h"

#include "core/dialogParts.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTitle = QString::fromUtf16(reports::kProtocolTitle);

// The steps' decoration: a sheet with a table, drawn once.
QLabel *decoration(QWidget *parent)
{
    QPixmap pixmap(48, 56);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 90, 120), 1.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(4, 2, 40, 52));
    p.setPen(QPen(QColor(60, 140, 80), 1));
    // Draws six rules, at y = 12, 18, 24, 30, 36 and 42.
    for (int y = 12; y <= 46; y += 6)
        p.drawLine(8, y, 40, y);
    p.drawLine(18, 10, 18, 48);
    p.setBrush(QColor(60, 140, 80));
    p.drawRect(QRectF(8, 6, 32, 4));
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

QPushButton *button(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog a push button is auto-default and would take over Enter when focused. Switched
    // off, Enter stays with the button the step marks by setDefault.
    b->setAutoDefault(false);
    return b;
}

// The frame of every step: the decoration beside the step's text on top, its lists below (when it
// has any, taking the room), its buttons at the bottom right.
void layOutStep(QDialog *step, QWidget *text, QLayout *lists, std::initializer_list<QPushButton *> buttons)
{
    auto *top = new QHBoxLayout;
    top->addWidget(decoration(step));
    top->addWidget(text, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    auto *layout = new QVBoxLayout(step);
    // The spare height goes to the lists; a step without lists gives it to its text, as step 5
    // does with its summary box.
    layout->addLayout(top, lists ? 0 : 1);
    if (lists)
        layout->addLayout(lists, 1);
    layout->addLayout(row);
}

} // namespace

// ---- Step 1 ----

frmReport01Files::frmReport01Files(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmReport01Files"));
    setWindowTitle(QStringLiteral("Мастер протокола (Шаг 1)"));
    setModal(true);

    lblInfo = new QLabel(QStringLiteral("Выберите папку содержащую файлы данных, предназначенных для формирования отчета."), this);
    lblInfo->setWordWrap(true);
    drvReport = new QComboBox(this);
    drvReport->setObjectName(QStringLiteral("drvReport"));
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirListReport = new QTreeView(this);
    dirListReport->setObjectName(QStringLiteral("dirListReport"));
    // setModel gives the view a new selection model, so it has to come before the connection to
    // selectionModel() below, and before the columns are hidden.
    dirListReport->setModel(folders_);
    // Column 0 holds the folder name; the size, type and date columns after it are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c)
        dirListReport->hideColumn(c);
    dirListReport->header()->hide();
    filListReport = new QListWidget(this);
    filListReport->setObjectName(QStringLiteral("filListReport"));
    // Nothing is picked here: the whole list goes on to step 2, where single files can be dropped.
    filListReport->setSelectionMode(QAbstractItemView::NoSelection);
    cmbTypeFiles = new QComboBox(this);
    cmbTypeFiles->setObjectName(QStringLiteral("cmbTypeFiles"));
    cmbNext = button(QStringLiteral("Далее >"), this, "cmbNext");
    cmdCancel = button(QStringLiteral("Отмена"), this, "cmdCancel");
    cmbNext->setDefault(true);

    auto *left = new QVBoxLayout;
    left->addWidget(drvReport);
    left->addWidget(dirListReport, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(filListReport, 1);
    right->addWidget(cmbTypeFiles);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    layOutStep(this, lblInfo, lists, {cmbNext, cmdCancel});
    resize(620, 420);

    connect(cmbTypeFiles, &QComboBox::currentIndexChanged, this, [this] { cmbTypeFiles_Click(); });
    connect(drvReport, &QComboBox::currentIndexChanged, this, [this] { drvReport_Change(); });
    connect(dirListReport->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { dirListReport_Change(); });
    connect(cmbNext, &QPushButton::clicked, this, [this] { cmbNext_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The folders are read in the background: the chosen one is shown once its parents are there.
    dialogparts::keepChosenFolderInView(dirListReport, folders_);
    // Runs after the connections, which is why Form_Load blocks signals while it fills the boxes.
    Form_Load();
}

void frmReport01Files::Form_Load()
{
    {
        // Without the block the first added volume would run drvReport_Change and list the files
        // of its root for nothing.
        const QSignalBlocker block(drvReport);
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
            if (volume.isValid() && volume.isReady())
                drvReport->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
        // Prefers the system's root volume and falls back to the first entry when that is not
        // among the mounted ones.
        const int root = drvReport->findData(QDir::rootPath());
        drvReport->setCurrentIndex(root >= 0 ? root : 0);
    }
    // Holds to the end of the function, so the file list is filled once, by setFolder, and not
    // while the box is still being built.
    const QSignalBlocker block(cmbTypeFiles);
    cmbTypeFiles->addItem(QStringLiteral("Файлы Varnetrix (*.vnx)"));
    cmbTypeFiles->addItem(QStringLiteral("Все файлы (*.*)"));
    cmbTypeFiles->setCurrentIndex(0);
    // The folder list starts where the open dialog was used last: the folder of the open file.
    const QString root = drvReport->currentData().toString();
    folders_->setRootPath(root.isEmpty() ? QDir::rootPath() : root);
    dirListReport->setRootIndex(folders_->index(folders_->rootPath()));
    // The home folder is the fallback when neither stored path leads to an existing folder.
    QString start = QDir::homePath();
    for (const QString &path : {modValue.PathFileData, modValue.InitDirOpen}) {
        const QFileInfo info(path);
        // It is the parent folder that must exist, so a data file that has since been deleted
        // still leads to its folder: /data/run/a.vnx gives /data/run. A path that is itself a
        // folder is taken as it is.
        if (!path.isEmpty() && info.isAbsolute() && QFileInfo(info.absolutePath()).isDir()) {
            start = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
            break;
        }
    }
    setFolder(start);
}

void frmReport01Files::cmbTypeFiles_Click()
{
    fillFiles();
}

void frmReport01Files::drvReport_Change()
{
    const QString root = drvReport->currentData().toString();
    if (root.isEmpty())
        return;
    // The tree is moved to the new volume first, so that setFolder finds the folder below the root
    // being shown.
    folders_->setRootPath(root);
    dirListReport->setRootIndex(folders_->index(root));
    setFolder(root);
}

void frmReport01Files::dirListReport_Change()
{
    const QModelIndex current = dirListReport->currentIndex();
    if (!current.isValid())
        return;
    folder_ = folders_->filePath(current);
    fillFiles();
}

void frmReport01Files::setFolder(const QString &path)
{
    // Set even when the model has no index for the path: the file list depends on folder_ and not
    // on the tree.
    folder_ = QDir::cleanPath(path);
    const QModelIndex index = folders_->index(folder_);
    if (index.isValid()) {
        // Keeps dirListReport_Change from running, which would fill the file list a second time.
        const QSignalBlocker block(dirListReport->selectionModel());
        dirListReport->setCurrentIndex(index);
        dirListReport->expand(index);
        dialogparts::showChosenFolder(dirListReport);
    }
    fillFiles();
}

void frmReport01Files::fillFiles()
{
    filListReport->clear();
    if (folder_.isEmpty())
        return;
    const QString pattern = cmbTypeFiles->currentIndex() == 0 ? QStringLiteral("*.vnx") : QStringLiteral("*");
    // Reads the folder directly, without its subfolders, and includes hidden and system files. The
    // names come without a path.
    filListReport->addItems(
        QDir(folder_).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase));
}

void frmReport01Files::cmbNext_Click()
{
    QStringList files;
    // Takes the names shown, so the filter in cmbTypeFiles decides what goes into the report.
    for (int i = 0; i < filListReport->count(); ++i)
        files << filListReport->item(i)->text();
    if (files.isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Отсутствуют файлы для формирования протокола!"), dialogs::vbExclamation, kTitle);
        return;
    }
    // Checked before anything is stored; the step stays open and the former choice in modValue is
    // untouched.
    if (files.size() > wizard::kMaxFiles) {
        dialogs::MsgBox(wizard::tooManyFilesText(files.size()), dialogs::vbExclamation, kTitle);
        return;
    }
    wizard::storeFiles(modValue, files);
    // The stored names have no path; this folder is what step 2 joins them with to load a file.
    modValue.ReportFolder = folder_;
    modValue.WizardOK = true;
    accept();
}

void frmReport01Files::cmdCancel_Click()
{
    // WizardOK is not set, which showStep reads as Cancel. Closing the window by its title bar
    // ends the same way.
    reject();
}

// ---- List steps ----

ReportListStep::ReportListStep(QWidget *owner, const QString &caption, const QString &info) : QDialog(owner)
{
    // Form_Load is left to the derived constructors: called from here, BuildList would not reach
    // their versions, as the derived part does not exist yet.
    setWindowTitle(caption);
    setModal(true);
    lblInfo = new QLabel(info, this);
    lblInfo->setWordWrap(true);
    lstList = new QListWidget(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    cmdUp = button(QStringLiteral("Переместить вверх"), this, "cmdUp");
    cmdDown = button(QStringLiteral("Перместить вниз"), this, "cmdDown");
    cmdRemove = button(QStringLiteral("Исключить из списка"), this, "cmdRemove");
    cmdPrevious = button(QStringLiteral("< Назад"), this, "cmdPrevious");
    cmbNext = button(QStringLiteral("Далее >"), this, "cmbNext");
    cmdCancel = button(QStringLiteral("Отмена"), this, "cmdCancel");
    cmbNext->setDefault(true);

    auto *side = new QVBoxLayout;
    side->addWidget(cmdUp);
    side->addWidget(cmdDown);
    side->addWidget(cmdRemove);
    side->addStretch(1);
    auto *lists = new QHBoxLayout;
    lists->addWidget(lstList, 1);
    lists->addLayout(side);
    layOutStep(this, lblInfo, lists, {cmdPrevious, cmbNext, cmdCancel});
    resize(560, 380);

    connect(lstList, &QListWidget::currentRowChanged, this, [this] { lstList_Click(); });
    connect(cmdUp, &QPushButton::clicked, this, [this] { cmdUp_Click(); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { cmdDown_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmbNext, &QPushButton::clicked, this, [this] { cmbNext_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void ReportListStep::Form_Load()
{
    BuildList();
    if (lstList->count() > 0)
        lstList->setCurrentRow(0);
    // Sets all four buttons here because lstList_Click handles two of them, and an empty list
    // sends no row change at all.
    const wizard::ListButtons b = wizard::listButtons(lstList->count(), lstList->currentRow(), nextWhenEmpty());
    cmdUp->setEnabled(b.up);
    cmdDown->setEnabled(b.down);
    cmdRemove->setEnabled(b.remove);
    cmbNext->setEnabled(b.next);
}

void ReportListStep::fill(const QStringList &list)
{
    // Keeps lstList_Click from running on a half-built list. Refilling also loses the current row,
    // so callers select one again afterwards.
    const QSignalBlocker block(lstList);
    lstList->clear();
    lstList->addItems(list);
}

QStringList ReportListStep::entries() const
{
    QStringList list;
    for (int i = 0; i < lstList->count(); ++i)
        list << lstList->item(i)->text();
    return list;
}

void ReportListStep::lstList_Click()
{
    // Moving depends on the current row, so these two follow the selection. Remove and Next are
    // set by Form_Load and when the list runs empty.
    const wizard::ListButtons b = wizard::listButtons(lstList->count(), lstList->currentRow(), nextWhenEmpty());
    cmdUp->setEnabled(b.up);
    cmdDown->setEnabled(b.down);
}

void ReportListStep::swapEntries(int a, int b)
{
    // Rebuilds the list from its texts and hands the new order to storeList at once, without
    // waiting for Next.
    QStringList list = entries();
    list.swapItemsAt(a, b);
    fill(list);
    storeList(list);
}

void ReportListStep::cmdUp_Click()
{
    const int i = lstList->currentRow();
    // The first row cannot go up, and -1 means no row is current.
    if (i <= 0 || i >= lstList->count())
        return;
    swapEntries(i - 1, i);
    // The selection follows the moved entry: with row 2 current, rows 1 and 2 change places and
    // row 1 becomes current, so repeated presses carry the same entry upwards.
    lstList->setCurrentRow(i - 1);
    lstList_Click();
}

void ReportListStep::cmdDown_Click()
{
    const int i = lstList->currentRow();
    // The last row cannot go down: of three entries rows 0 and 1 pass.
    if (i < 0 || i >= lstList->count() - 1)
        return;
    swapEntries(i, i + 1);
    lstList->setCurrentRow(i + 1);
    lstList_Click();
}

void ReportListStep::cmdRemove_Click()
{
    if (lstList->count() == 0)
        return;
    QStringList list = entries();
    // Takes the entry out of the copy and gives the row to select next, negative when there is
    // none.
    const int selected = wizard::removeEntry(list, lstList->currentRow());
    fill(list);
    if (selected >= 0)
        lstList->setCurrentRow(selected);
    // The step has no way to add an entry, so an emptied list leaves nothing to remove and nothing
    // to go on with.
    if (list.isEmpty()) {
        cmdRemove->setEnabled(false);
        cmbNext->setEnabled(false);
    }
    // Needed when the last entry goes: no row is selected then, so no signal would update the move
    // buttons.
    lstList_Click();
    storeList(list);
}

void ReportListStep::cmdPrevious_Click()
{
    // Both flags are needed: showStep looks at WizardOK first and would take WizardBack alone for
    // a Cancel.
    modValue.WizardBack = true;
    modValue.WizardOK = true;
    accept();
}

void ReportListStep::cmbNext_Click()
{
    modValue.WizardOK = true;
    accept();
}

void ReportListStep::cmdCancel_Click()
{
    reject();
}

// A list step bound to the shared state by two functions, one that reads the entries and one that
// writes them. They are stored before the body runs, because Form_Load already calls read_ through
// BuildList.
ReportStoredListStep::ReportStoredListStep(QWidget *owner, const char *name, const QString &caption,
                                           const QString &info, Read read, Write write)
    : ReportListStep(owner, caption, info), read_(read), write_(write)
{
    setObjectName(QLatin1String(name));
    Form_Load();
}

void ReportStoredListStep::BuildList()
{
    fill(read_(modValue));
}

void ReportStoredListStep::storeList(const QStringList &list)
{
    // Runs after every move and removal, so modValue matches the list whichever button closes the
    // step.
    write_(modValue, list);
}

// ---- Step 2 ----

frmReport02SelectFiles::frmReport02SelectFiles(QWidget *owner)
    : ReportStoredListStep(owner, "frmReport02SelectFiles", QStringLiteral("Мастер протокола (Шаг 2)"),
                           QStringLiteral("Выберите и отсортируйте необходимые файлы для формирования отчета."),
                           wizard::storedFiles, wizard::storeFiles)
{
}

void frmReport02SelectFiles::cmbNext_Click()
{
    MeasurementState &s = modValue;
    // With no files left there is no first file to take the channels from.
    if (s.ReportFileCount < 1)
        return;
    // The channels to choose from are those of the first file: it becomes the current file.
    if (!reports::loadReportFile(QDir(s.ReportFolder).filePath(s.ReportFiles(0))))
        return; // its reader has said why; another first file can be chosen
    // Step 3 reads its list while it is being constructed, so the channels must be stored before
    // this step closes. Going back here and pressing Next again replaces a channel selection made
    // earlier.
    wizard::storeChannels(s, wizard::channelsOn(s));
    ReportStoredListStep::cmbNext_Click();
}

// ---- Step 3 ----

frmReport03SelectChannels::frmReport03SelectChannels(QWidget *owner)
    : ReportStoredListStep(owner, "frmReport03SelectChannels", QStringLiteral("Мастер протокола (Шаг 3)"),
                           QStringLiteral("Выберите и отсортируйте необходимые каналы для формирования отчета."),
                           wizard::storedChannels, wizard::storeChannels)
{
}

// ---- Step 4 ----

frmReport04SelectParameters::frmReport04SelectParameters(QWidget *owner)
    : ReportListStep(owner, QStringLiteral("Мастер протокола (Шаг 4)"),
                     QStringLiteral("Выберите и отсортируйте необходимые параметры для формирования отчета."))
{
    setObjectName(QStringLiteral("frmReport04SelectParameters"));
    // Replaces the plain caption given to the base with one made from the channel's position and
    // the channel count.
    setWindowTitle(wizard::parametersCaption(modValue.ReportChannelIndex, modValue.ReportChannelCount));
    Form_Load();
}

void frmReport04SelectParameters::BuildList()
{
    const MeasurementState &s = modValue;
    // ReportChannelIndex counts from 1 and ReportChannels from 0: index 1 reads entry 0. Outside
    // the 32 entries the name stays empty.
    const int32_t j = s.ReportChannelIndex - 1;
    const QString channel = j >= 0 && j <= 31 ? s.ReportChannels(j) : QString();
    lblInfo->setText(wizard::parametersInfo(channel));
    const int32_t n = wizard::channelNumber(channel);
    // A channel number of 0 means the name gave no channel; the list is then empty and ChannelType
    // is not asked.
    fill(n != 0 ? wizard::parameterNames(s.ChannelType(n)) : QStringList());
}

void frmReport04SelectParameters::cmbNext_Click()
{
    // Takes the names in the order shown, and before the base handler closes the step.
    wizard::storeParameters(modValue, entries());
    ReportListStep::cmbNext_Click();
}

// ---- Step 5 ----

frmReport05OK::frmReport05OK(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmReport05OK"));
    setWindowTitle(kTitle);
    setModal(true);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    // Lines longer than the box (a channel's parameter names) wrap: the box never scrolls sideways.
    // A sideways scroll left the short lines out of view (the box looked empty, the long lines cut
    // at the left) until the box was made wider; it took no more than a second click on the step
    // before's "Далее >", which lands where this box's horizontal scroll bar would be.
    txtInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The names of a channel stand close together, each followed by its tab.
    txtInfo->setTabStopDistance(txtInfo->fontMetrics().horizontalAdvance(QStringLiteral("    ")));
    cmdPrevious = button(QStringLiteral("< Назад"), this, "cmdPrevious");
    cmdOK = button(QStringLiteral("OK"), this, "cmdOK");
    cmdCancel = button(QStringLiteral("Отмена"), this, "cmdCancel");
    cmdOK->setDefault(true);

    // No lists are passed, so the summary box takes the free height.
    layOutStep(this, txtInfo, nullptr, {cmdPrevious, cmdOK, cmdCancel});
    resize(560, 420);

    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    Form_Load();
}

void frmReport05OK::Form_Load()
{
    QString text = wizard::summaryText(modValue);
    // Reduces each CR LF pair to a single line feed, the line break that plain text in the box
    // uses.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtInfo->setPlainText(text);
}

void frmReport05OK::cmdPrevious_Click()
{
    // Leaves as the Back button of the list steps does, with both flags set.
    modValue.WizardBack = true;
    modValue.WizardOK = true;
    accept();
}

void frmReport05OK::cmdOK_Click()
{
    modValue.WizardOK = true;
    accept();
}

void frmReport05OK::cmdCancel_Click()
{
    reject();
}

// ---- The command ----

namespace wizard {

// Each dialog lives just for its case, so going back builds a new one, filled from modValue. Both
// flags must be false on entry: neither this function nor the dialogs clear them.
Outcome showStep(Step step, QWidget *owner)
{
    // The result of exec is ignored; the flags tell Back from Next, which accept alone could not.
    auto run = [](QDialog &dialog) { dialog.exec(); };
    switch (step) {
    case Step::Files: {
        frmReport01Files w(owner);
        run(w);
        break;
    }
    case Step::SelectFiles: {
        frmReport02SelectFiles w(owner);
        run(w);
        break;
    }
    case Step::SelectChannels: {
        frmReport03SelectChannels w(owner);
        run(w);
        break;
    }
    case Step::SelectParameters: {
        frmReport04SelectParameters w(owner);
        run(w);
        break;
    }
    case Step::Confirm: {
        frmReport05OK w(owner);
        run(w);
        break;
    }
    }
    // WizardOK comes first: without it the step was cancelled or closed, whatever WizardBack
    // holds.
    if (!modValue.WizardOK)
        return Outcome::Cancel;
    return modValue.WizardBack ? Outcome::Back : Outcome::Next;
}

void ReportMaster(QWidget *owner, const std::function<Outcome(Step)> &show)
{
    // An empty `show` runs the real dialogs; a caller that passes its own function decides the
    // outcome of each step itself.
    MeasurementState &s = modValue;
    // Refuses a second report while one is running; the wait window lets events through, so the
    // command could be given again meanwhile.
    if (s.ReportRunning || reports::reportRefused())
        return;
    // The wizard replaces the data in memory with the files it reports on.
    if (!reports::confirmReplaceData())
        return;

    // Lives to the end of the function, so its destructor also runs on the early return after a
    // cancelled wizard.
    reports::ReportRunScope running;
    QString path;
    // The last argument asks for the protocol's file and answers false when no name was given. It
    // fills `path` by reference, for the save at the end.
    const bool confirmed =
        runWizard(s, show ? show : std::function<Outcome(Step)>([owner](Step step) { return showStep(step, owner); }),
                  [&path] {
                      path = askProtocolFile(modValue, QDate::currentDate());
                      return !path.isEmpty();
                  });
    if (!confirmed)
        return;

    spreadsheet::Workbook book;
    s.WaitInfoText = QStringLiteral("Подождите, идет формирование протокола.");
    frmWait &wait = frmWait::Show(owner);
    // One unit per file and channel: 3 files with 4 channels give 12. At least 1, because a
    // progress bar whose minimum and maximum are both 0 shows a busy animation.
    const int total = std::max(1, int(s.ReportFileCount) * int(s.ReportChannelCount));
    wait.ProgressBar->setMinimum(0);
    wait.ProgressBar->setValue(0);
    wait.ProgressBar->setMaximum(total);

    ProtocolIo io;
    io.loadFile = [](const QString &file) { return reports::loadReportFile(file); };
    io.recount = [](int32_t channel) { reports::recountReportChannel(channel); };
    // Events are handled before the flag is read; otherwise a click on Cancel would wait in the
    // queue while the protocol is being written.
    io.cancelled = [] {
        frmWait::DoEvents();
        return modValue.WaitCancel;
    };
    // The window is looked up on each call, as it may have gone while events were handled. The
    // value is capped because QProgressBar ignores one above its maximum.
    io.progress = [](int done, int) {
        if (frmWait *w = frmWait::instance())
            w->ProgressBar->setValue(std::min(done, w->ProgressBar->maximum()));
    };
    const bool whole = writeProtocol(s, book, io);
    // The wait window may already be closed at this point, so it is unloaded just when still
    // shown.
    if (s.WaitShown)
        frmWait::Unload();
    // Done here and not left to the end of the scope, so the views are back before the save and
    // its message boxes.
    running.restoreViews();
    // The workbook is written after a Cancel too, with the rows done so far. Not opened, the box
    // that says where it was written tells the user that it was formed.
    if (reports::saveAndOpenProtocol(book, path, kTitle, whole) && whole)
        dialogs::MsgBox(QStringLiteral("Протокол успешно сформирован."), dialogs::vbInformation, kTitle);
}

} // namespace wizard
