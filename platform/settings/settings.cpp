#include "platform/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <map>
#include <memory>
#include <utility>

namespace settings {
namespace {

struct Store {
    QString folder;
    // Open applications by their name in lower case.
    std::map<QString, std::unique_ptr<QSettings>> open;
    int batchDepth = 0;
    bool writeOk = true;
    WriteFailureHandler onFailure;
    bool telling = false; // the handler runs
};

Store &store()
{
    static Store instance;
    return instance;
}

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Varnetrix");
}

QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// Writes an open application to its file; false when the file could not be written. A QSettings
// keeps its first failure for good, so one that failed gives way to a new one over the same file,
// made while the old one still lives: the new one shares what the old one holds and the file does
// not (the changes stay in memory), and its own write tells how this attempt went.
bool syncOne(std::unique_ptr<QSettings> &s)
{
    if (s->status() != QSettings::AccessError) {
        s->sync();
        if (s->status() != QSettings::AccessError)
            return true;
    }
    auto fresh = std::make_unique<QSettings>(s->fileName(), QSettings::IniFormat);
    fresh->sync();
    const bool ok = fresh->status() != QSettings::AccessError;
    s = std::move(fresh);
    return ok;
}

// Tells the program that a write failed; not again while it is being told.
void tellFailure()
{
    Store &st = store();
    if (!st.onFailure || st.telling)
        return;
    st.telling = true;
    const WriteFailureHandler handler = st.onFailure;
    handler(storeFolder());
    st.telling = false;
}

// Writes every open application; false when one could not be written.
bool syncAll()
{
    bool ok = true;
    for (auto &[name, s] : store().open)
        ok = syncOne(s) && ok;
    return ok;
}

QSettings &open(const QString &application)
{
    Store &st = store();
    const QString id = application.toLower();
    auto it = st.open.find(id);
    if (it == st.open.end()) {
        auto s = std::make_unique<QSettings>(applicationFile(application), QSettings::IniFormat);
        it = st.open.emplace(id, std::move(s)).first;
    }
    return *it->second;
}

// After a change: to the file at once, unless a batch collects the changes.
void commit(const QString &application)
{
    Store &st = store();
    if (st.batchDepth > 0)
        return;
    open(application);
    st.writeOk = syncOne(st.open[application.toLower()]);
    if (!st.writeOk)
        tellFailure();
}

// The stored spelling of a section or key that matches `name` without regard to case.
QString match(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

QString storedSection(QSettings &s, const QString &section)
{
    const QString found = match(s.childGroups(), section);
    return found.isEmpty() ? section : found;
}

// Full path "section/key" under which the key is (or would be) stored.
QString storedPath(QSettings &s, const QString &section, const QString &key)
{
    const QString exact = section + QLatin1Char('/') + key;
    if (s.contains(exact))
        return exact;
    const QString group = storedSection(s, section);
    s.beginGroup(group);
    const QString found = match(s.childKeys(), key);
    s.endGroup();
    return group + QLatin1Char('/') + (found.isEmpty() ? key : found);
}

QString text(const QVariant &value)
{
    // A hand-edited value with commas reads back as a list; keep it as the one text it was.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

void setStoreFolder(const QString &folder)
{
    // The last try for the folder left; what still cannot be written goes with it.
    syncAll();
    store().open.clear();
    store().folder = folder;
}

QString storeFolder()
{
    return store().folder.isEmpty() ? userFolder() : store().folder;
}

QString applicationFile(const QString &application)
{
    const QString name = safeName(application) + QStringLiteral(".ini");
    const QDir dir(storeFolder());
    // An application keeps the file it was first stored in, whatever the case of the name asked.
    const QString existing = match(dir.entryList({QStringLiteral("*.ini")}, QDir::Files), name);
    return dir.filePath(existing.isEmpty() ? name : existing);
}

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultText)
{
    QSettings &s = open(application);
    const QString path = storedPath(s, section, key);
    const QVariant value = s.value(path);
    return value.isValid() ? text(value) : defaultText;
}

void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &text)
{
    QSettings &s = open(application);
    s.setValue(storedPath(s, section, key), text);
    commit(application);
}

void DeleteSetting(const QString &application, const QString &section, const QString &key)
{
    QSettings &s = open(application);
    const QString path = storedPath(s, section, key);
    if (!s.contains(path))
        return;
    s.remove(path);
    commit(application);
}

void DeleteSetting(const QString &application, const QString &section)
{
    QSettings &s = open(application);
    const QString group = match(s.childGroups(), section);
    if (group.isEmpty())
        return;
    s.remove(group);
    commit(application);
}

void DeleteSetting(const QString &application)
{
    open(application).clear();
    commit(application);
}

QList<QPair<QString, QString>> GetAllSettings(const QString &application, const QString &section)
{
    QList<QPair<QString, QString>> result;
    QSettings &s = open(application);
    const QString group = match(s.childGroups(), section);
    if (group.isEmpty())
        return result;
    s.beginGroup(group);
    for (const QString &key : s.childKeys())
        result.append({key, text(s.value(key))});
    s.endGroup();
    return result;
}

QStringList GetAllSections(const QString &application)
{
    return open(application).childGroups();
}

bool exportApplication(const QString &application, const QString &path)
{
    QSettings &s = open(application);
    s.sync();
    QByteArray content;
    QFile file(applicationFile(application));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        content = file.readAll();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return false;
    return out.commit();
}

bool importApplication(const QString &application, const QString &path)
{
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
        return false;
    QSettings source(path, QSettings::IniFormat);
    if (source.status() != QSettings::NoError)
        return false;
    const QStringList keys = source.allKeys();
    QSettings &s = open(application);
    s.clear();
    for (const QString &key : keys)
        s.setValue(key, text(source.value(key)));
    commit(application);
    return store().writeOk;
}

bool lastWriteOk()
{
    return store().writeOk;
}

WriteFailureHandler setWriteFailureHandler(WriteFailureHandler handler)
{
    return std::exchange(store().onFailure, std::move(handler));
}

Batch::Batch()
{
    ++store().batchDepth;
}

Batch::~Batch()
{
    if (--store().batchDepth == 0) {
        store().writeOk = syncAll();
        if (!store().writeOk)
            tellFailure();
    }
}

} // namespace settings
