/*
 * Lists the files of one folder that share an ending and opens the one double-clicked. The folder
 * and the pattern are derived from the path in InitDirOpen: the pattern is fixed on loading, while
 * the folder can be set anew through InitialDir. Opening goes through the callbacks of Host, with
 * the chosen path handed over in the shared PathFileData. Place and size are kept in the settings
 * in twips and applied on loading only if they fit the screen.
 */
#include "datafiles/frmViewFiles.h"

#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace fileList {

std::optional<QString> listFolder(const QString &initDirOpen)
{
    if (initDirOpen.isEmpty())
        return std::nullopt;
    const QFileInfo info(initDirOpen);
    if (info.isFile())
        return info.absolutePath();
    // A folder is returned whole; absolutePath, right for a file, would give its parent here.
    if (info.isDir())
        return info.absoluteFilePath();
    return std::nullopt;
}

QString pattern(const QString &initDirOpen)
{
    return QStringLiteral("*.") + initDirOpen.right(3);
}

QStringList files(const QString &folder, const QString &pattern)
{
    // An empty path means the current directory to QDir, so it must not get that far.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

QString pathIn(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

bool geometryApplies(const Geometry &g, int32_t screenWidth, int32_t screenHeight)
{
    // The sums are made in 64 bits because stored values can be as large as int32_t allows. On a
    // 1920 by 1080 screen the limits are 28800 and 16200 twips: left 25000 with width 3900 gives
    // 28900 and is refused.
    return g.left >= 0 && g.top >= 0 && g.width > 870 && g.height > 405 && int64_t{g.left} + g.width < screenWidth &&
           int64_t{g.top} + g.height < screenHeight;
}

} // namespace fileList

namespace {

const QString kApp = QStringLiteral("Varnetrix");
const QString kConfig = QStringLiteral("Config");
// Twips per pixel: 1440 to the inch at 96 pixels to the inch.
constexpr int kTwips = 15;

// A missing, unreadable or too large value becomes -1, which geometryApplies refuses in any of the
// four places, so one bad value discards the whole geometry.
int32_t storedTwips(const char *key)
{
    const auto v = settingsText::toWhole(settings::GetSetting(kApp, kConfig, QString::fromLatin1(key), QStringLiteral("-1")));
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int32_t>(*v) : -1;
}

} // namespace

frmViewFiles::frmViewFiles(QWidget *owner, Host host) : QWidget(owner, Qt::Tool), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmViewFiles"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Файлы"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    layout->addWidget(File1);
    connect(File1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { File1_DblClick(item->text()); });
    resize(kDesignedWidth, kDesignedHeight);
}

frmViewFiles::~frmViewFiles()
{
    Form_Unload();
}

frmViewFiles *frmViewFiles::Show(QWidget *owner, Host host)
{
    // The lambda holds `host` by reference and moves it out, so it has to run before Show returns.
    return showOne([owner, &host] { return new frmViewFiles(owner, std::move(host)); }, &frmViewFiles::Form_Load,
                   ToFront::Raise);
}

void frmViewFiles::InitialDir()
{
    if (const std::optional<QString> f = fileList::listFolder(modValue.InitDirOpen))
        folder_ = *f;
    refill();
}

void frmViewFiles::refill()
{
    // The selection is kept as text because clear() deletes the items.
    const QString selected = File1->currentItem() ? File1->currentItem()->text() : QString();
    File1->clear();
    File1->addItems(fileList::files(folder_, pattern_));
    const QList<QListWidgetItem *> same = File1->findItems(selected, Qt::MatchExactly);
    if (!same.isEmpty())
        File1->setCurrentItem(same.first());
}

void frmViewFiles::Form_Load()
{
    // The pattern is that of the file opened last when the window is shown; it stays while it is open.
    pattern_ = fileList::pattern(modValue.InitDirOpen);
    InitialDir();
    modValue.FilesViewShown = true;

    const fileList::Geometry g{storedTwips("ViewFilesL"), storedTwips("ViewFilesT"), storedTwips("ViewFilesW"),
                               storedTwips("ViewFilesH")};
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && fileList::geometryApplies(g, screen->geometry().width() * kTwips, screen->geometry().height() * kTwips)) {
        move(g.left / kTwips, g.top / kTwips);
        resize(g.width / kTwips, g.height / kTwips);
    }
}

void frmViewFiles::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the callback below, so a path leading back here ends at once.
    unloaded_ = true;
    const auto save = [](const char *key, int value) {
        // Whole pixels survive the round trip: 260 is stored as 3900 and read back as 260.
        settings::SaveSetting(kApp, kConfig, QString::fromLatin1(key), QString::number(int64_t{value} * kTwips));
    };
    save("ViewFilesL", x());
    save("ViewFilesT", y());
    save("ViewFilesW", width());
    save("ViewFilesH", height());
    if (host_.uncheckMenu)
        host_.uncheckMenu();
    settings::SaveSetting(kApp, kConfig, QStringLiteral("ViewFiles"), QStringLiteral("False"));
    modValue.FilesViewShown = false;
    releaseInstance();
}

void frmViewFiles::File1_DblClick(const QString &name)
{
    // Opening from the list is File > Open by another door: refused while measuring, and the data
    // not yet saved are not dropped unasked.
    if (name.isEmpty() || (host_.running && host_.running()))
        return;
    if (host_.askUnsaved && !host_.askUnsaved())
        return;
    // Set only after both questions, so a refused double click leaves the path of the data in
    // memory untouched; openFile takes the path from here.
    modValue.PathFileData = fileList::pathIn(folder_, name);
    if (host_.openFile)
        host_.openFile();
}

void frmViewFiles::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmViewFiles::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Files written or removed meanwhile show when the window is used again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !unloaded_)
        refill();
}
