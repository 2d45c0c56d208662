#include "setup/frmConfig.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace modReg {

namespace {

// The mark Save leaves in the store, and so in every configuration saved since: section Config,
// key ConfigurationFile, the application's name.
const QString kMarkSection = QStringLiteral("Config");
const QString kMarkKey = QStringLiteral("ConfigurationFile");
// The key every run of the program writes first (LoadConfig); a configuration saved before the mark
// existed is recognised by it.
const QString kRunKey = QStringLiteral("GoodRun");
// A store is a few hundred kilobytes at most; a larger file is not read.
constexpr qint64 kMaxConfigurationBytes = 16 * 1024 * 1024;

// The text the store writes: UTF-8 lines, each a section header "[name]" or a "key=value" entry
// (values with line breaks are escaped onto one line), blank lines between. Anything else (binary
// bytes, another kind of text) is not a store, however much of it the INI reader would accept.
bool storeText(const QByteArray &bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError())
        return false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (const QChar c : line)
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                return false;
        const QStringView entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')) && entry.size() > 2)
            continue;
        if (entry.indexOf(QLatin1Char('=')) > 0)
            continue;
        return false;
    }
    return true;
}

// The stored text of a key of the file's section, sections and keys compared without regard to
// case (as the store compares them); empty when absent.
QString fileValue(QSettings &file, const QString &section, const QString &key)
{
    for (const QString &group : file.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        file.beginGroup(group);
        const QStringList keys = file.childKeys();
        file.endGroup();
        for (const QString &k : keys)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return file.value(group + QLatin1Char('/') + k).toString();
    }
    return {};
}

// A store file that names `application` in the mark, or holds the key of a run.
bool recognised(const QString &fileName, const QString &application)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable() || info.size() == 0 || info.size() > kMaxConfigurationBytes)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxConfigurationBytes + 1);
    if (file.error() != QFile::NoError || bytes.size() > kMaxConfigurationBytes || !storeText(bytes))
        return false;
    QSettings source(fileName, QSettings::IniFormat);
    if (source.status() != QSettings::NoError)
        return false;
    return fileValue(source, kMarkSection, kMarkKey).compare(application, Qt::CaseInsensitive) == 0 ||
           !fileValue(source, kMarkSection, kRunKey).isEmpty();
}

// Every key of the store file with its text, as the store reads it (a value with commas that the
// INI reader splits is the one text it was).
std::vector<settinglimits::Entry> storeEntries(const QString &fileName)
{
    std::vector<settinglimits::Entry> entries;
    QSettings file(fileName, QSettings::IniFormat);
    for (const QString &group : file.childGroups()) {
        file.beginGroup(group);
        for (const QString &key : file.childKeys()) {
            const QVariant value = file.value(key);
            const QString text = value.typeId() == QMetaType::QStringList
                                     ? value.toStringList().join(QStringLiteral(", "))
                                     : value.toString();
            entries.push_back({group, key, text});
        }
        file.endGroup();
    }
    return entries;
}

} // namespace

bool isConfigurationFile(const QString &fileName)
{
    return recognised(fileName, kSettingsApp);
}

std::optional<settinglimits::Entry> invalidSetting(const QString &fileName)
{
    return settinglimits::firstInvalid(storeEntries(fileName));
}

bool SaveRegistryKey(const QString &keyPath, const QString &fileName)
{
    settings::SaveSetting(keyPath, kMarkSection, kMarkKey, keyPath);
    return settings::exportApplication(keyPath, fileName);
}

bool RestoreRegistryKey(const QString &keyPath, const QString &fileName, std::optional<settinglimits::Entry> *invalid)
{
    if (invalid)
        invalid->reset();
    if (!recognised(fileName, keyPath))
        return false;
    if (std::optional<settinglimits::Entry> bad = invalidSetting(fileName)) {
        if (invalid)
            *invalid = std::move(bad);
        return false;
    }
    return settings::importApplication(keyPath, fileName);
}

} // namespace modReg

namespace configs {

namespace {
QString &override()
{
    static QString folder;
    return folder;
}
} // namespace

QString folder()
{
    if (!override().isEmpty())
        return override();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Configs");
}

void setFolder(const QString &f)
{
    override() = f;
}

bool nameAllowed(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString nameRefusal()
{
    return QStringLiteral("Недопустимое название конфигурации.") + QLatin1Char('\n') +
           QStringLiteral("Название не должно содержать знаков \"/\", \"\\\", \"*\", \"?\", управляющих символов и не "
                          "может быть \".\" или \"..\".");
}

QStringList list(const QString &f)
{
    return QDir(f).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDir::Name | QDir::IgnoreCase);
}

} // namespace configs

namespace {

const QString kTitle = QStringLiteral("Конфигурации");

// The file copied under the new name; the target is replaced only once the copy is complete.
bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = source.readAll();
    if (source.error() != QFile::NoError)
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(content) != content.size())
        return false;
    return target.commit();
}

} // namespace

frmConfig::frmConfig(QWidget *owner, Host host) : QWidget(owner, Qt::Dialog), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);

    lstConfig = new QListWidget(this);
    lstConfig->setObjectName(QStringLiteral("lstConfig"));
    connect(lstConfig, &QListWidget::itemDoubleClicked, this, [this] { cmdOpen_Click(); });
    cmdOpen = new QPushButton(QStringLiteral("Открыть"), this);
    cmdSave = new QPushButton(QStringLiteral("Сохранить"), this);
    cmdDelete = new QPushButton(QStringLiteral("Удалить"), this);
    cmdRename = new QPushButton(QStringLiteral("Изменить"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdOpen, cmdSave, cmdDelete, cmdRename, cmdClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(4, 1);
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(lstConfig, 1);
    outer->addLayout(buttons);
    resize(420, 300);
}

frmConfig *frmConfig::Show(QWidget *owner, Host host)
{
    return showOne([owner, &host] { return new frmConfig(owner, std::move(host)); }, &frmConfig::Form_Load);
}

void frmConfig::Form_Load()
{
    folder_ = configs::folder();
    ConfigData();
}

void frmConfig::ConfigData()
{
    QDir().mkpath(folder_);
    const QStringList names = configs::list(folder_);
    const bool any = !names.isEmpty();
    cmdOpen->setEnabled(any);
    cmdDelete->setEnabled(any);
    cmdRename->setEnabled(any);
    lstConfig->clear();
    lstConfig->addItems(names);
    lstConfig->setCurrentRow(-1);
}

QString frmConfig::selected() const
{
    const QListWidgetItem *item = lstConfig->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void frmConfig::cmdSave_Click()
{
    const QString name = dialogs::InputBox(QStringLiteral("Введите название сохраняемой конфигурации:"), kTitle);
    if (name.isEmpty())
        return;
    if (!configs::nameAllowed(name)) {
        dialogs::MsgBox(configs::nameRefusal(), dialogs::vbExclamation, kTitle);
        return;
    }
    const QString path = folder_ + QLatin1Char('/') + name;
    if (QFileInfo::exists(path) &&
        dialogs::MsgBox(QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"),
                        dialogs::vbOKCancel + dialogs::vbExclamation, kTitle) != dialogs::vbOK)
        return;
    // The old file goes only when the new one is complete.
    if (!modReg::SaveRegistryKey(kSettingsApp, path))
        dialogs::MsgBox(QStringLiteral("Не удалось сохранить конфигурацию:") + QLatin1Char('\n') + path,
                        dialogs::vbCritical, kTitle);
    ConfigData();
}

void frmConfig::cmdOpen_Click()
{
    const QString name = selected();
    if (name.isEmpty() || !configs::nameAllowed(name))
        return;
    const QString path = folder_ + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        return;
    // The running measurement keeps the channel table and the settings it started with.
    if (modRecount::measurementRunning()) {
        dialogs::MsgBox(QStringLiteral("Во время измерений конфигурацию открыть нельзя."), dialogs::vbExclamation, kTitle);
        return;
    }
    // The configuration brings its own channel table, rates and row count: the samples in memory
    // cannot be read through them, so they go. Unsaved ones only when the user says so; No keeps
    // the samples, the settings in force and the stored ones.
    if (unsavedDataAtRisk(modValue)
        && dialogs::MsgBox(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYesNo + dialogs::vbExclamation,
                           QStringLiteral("Внимание"))
               != dialogs::vbYes)
        return;
    // A configuration whose values no dialog of the program sets is refused whole, naming the value.
    std::optional<settinglimits::Entry> invalid;
    if (!modReg::RestoreRegistryKey(kSettingsApp, path, &invalid)) {
        dialogs::MsgBox(invalid ? settinglimits::invalidMessage(*invalid)
                                : QStringLiteral("Файл не является сохраненной конфигурацией:") + QLatin1Char('\n') + path,
                        dialogs::vbCritical, kTitle);
        return;
    }
    openedOverRecord();
    if (host_.reload)
        host_.reload();
    // The line spacing of the empty record's rows at its rate: the one stored is that of whatever
    // record was shown when the configuration was saved.
    int32_t rows = modValue.SignalDataN;
    modRecount::AccountStepDesc(rows);
    // The oscillogram at 1:1 over the whole new record.
    if (modValue.SignalViewShown)
        commands::callView(commands::ViewMethod::SignalResetZoom);
    commands::RecountAll();
}

void frmConfig::openedOverRecord()
{
    // An empty record of no file, as at a start with these settings: the reload reads its rows, its
    // rate and its table from the configuration, and no view keeps anything of the record before.
    // The configuration's table is the user's from now on: none is held apart.
    MeasurementState &s = modValue;
    s.UserSetupHeld.reset();
    ClearRecordInMemory();
}

void frmConfig::cmdDelete_Click()
{
    QString name = selected();
    if (name.isEmpty() && lstConfig->count() > 0)
        name = lstConfig->item(0)->text();
    if (name.isEmpty() || !configs::nameAllowed(name))
        return;
    if (dialogs::MsgBox(QStringLiteral("Удалить конфигурацию: ") + name, dialogs::vbOKCancel + dialogs::vbExclamation,
                        kTitle) == dialogs::vbOK)
        QFile::remove(folder_ + QLatin1Char('/') + name);
    ConfigData();
}

void frmConfig::cmdRename_Click()
{
    const QString old = selected();
    if (old.isEmpty() || !configs::nameAllowed(old))
        return;
    const QString name = dialogs::InputBox(QStringLiteral("Введите новое название конфигурации:"), kTitle, old);
    if (name.isEmpty() || name == old)
        return;
    if (!configs::nameAllowed(name)) {
        dialogs::MsgBox(configs::nameRefusal(), dialogs::vbExclamation, kTitle);
        return;
    }
    const QString from = folder_ + QLatin1Char('/') + old;
    const QString to = folder_ + QLatin1Char('/') + name;
    if (QFileInfo::exists(to) &&
        dialogs::MsgBox(QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"),
                        dialogs::vbOKCancel + dialogs::vbExclamation, kTitle) != dialogs::vbOK)
        return;
    if (copyFile(from, to))
        QFile::remove(from);
    else
        dialogs::MsgBox(QStringLiteral("Не удалось переименовать конфигурацию:") + QLatin1Char('\n') + from,
                        dialogs::vbCritical, kTitle);
    ConfigData();
}

void frmConfig::cmdClose_Click()
{
    close();
}

void frmConfig::closeEvent(QCloseEvent *event)
{
    // A later Show opens the dialog anew, even before this one is deleted.
    releaseInstance();
    QWidget::closeEvent(event);
}
