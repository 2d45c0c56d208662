#include "platform/settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace settings {
namespace {

// An application as the program holds it: every section and key with its text, read from the file
// when the application is first used and changed by the program from then on. Reads come from here
// alone, so they give the latest text the program stored whether or not it reached the file, and
// whatever becomes of the file meanwhile (a folder that vanishes, a disk that turns read-only).
struct Key {
    QString name; // as first stored
    QString text;
};

struct Section {
    QString name; // as first stored
    std::map<QString, Key> keys; // by name in lower case
};

struct Application {
    QString file;
    std::map<QString, Section> sections; // by name in lower case
    // What the file lacks of the program's store: the keys stored or deleted since the last write
    // ("Section/Key" as spelled in the file, by section and key in lower case), or, after a failed
    // write or a change of whole sections, everything (the next write writes the whole store).
    std::map<std::pair<QString, QString>, QString> touched;
    bool whole = false;

    bool written() const { return !whole && touched.empty(); }
};

struct Store {
    // Everything below is used under the lock; the failure handler runs outside it.
    std::mutex lock;
    QString folder;
    // Applications by their name in lower case.
    std::map<QString, Application> applications;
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

using Lock = std::lock_guard<std::mutex>;

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Varnetrix");
}

QString folderOf(const Store &st)
{
    return st.folder.isEmpty() ? userFolder() : st.folder;
}

QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// The stored spelling of a name that matches `name` without regard to case.
QString match(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

QString fileOf(const QString &folder, const QString &application)
{
    const QString name = safeName(application) + QStringLiteral(".ini");
    const QDir dir(folder);
    // An application keeps the file it was first stored in, whatever the case of the name asked.
    const QString existing = match(dir.entryList({QStringLiteral("*.ini")}, QDir::Files), name);
    return dir.filePath(existing.isEmpty() ? name : existing);
}

QString text(const QVariant &value)
{
    // A hand-edited value with commas reads back as a list; keep it as the one text it was.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// Splits a QSettings key "Section/Key" (a key outside any section has no "/").
std::pair<QString, QString> split(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? std::pair{QString(), path} : std::pair{path.left(slash), path.mid(slash + 1)};
}

QString pathOf(const Section &section, const Key &key)
{
    return section.name.isEmpty() ? key.name : section.name + QLatin1Char('/') + key.name;
}

// The sections of a store file (read by QSettings); names that differ only in case are one section,
// of the spelling QSettings lists first.
std::map<QString, Section> readFile(QSettings &file)
{
    std::map<QString, Section> sections;
    for (const QString &path : file.allKeys()) {
        const auto [section, key] = split(path);
        Section &s = sections.try_emplace(section.toLower(), Section{section, {}}).first->second;
        s.keys.try_emplace(key.toLower(), Key{key, text(file.value(path))});
    }
    return sections;
}

Application &application(Store &st, const QString &name)
{
    const QString id = name.toLower();
    auto it = st.applications.find(id);
    if (it == st.applications.end()) {
        Application app;
        app.file = fileOf(folderOf(st), name);
        QSettings file(app.file, QSettings::IniFormat);
        app.sections = readFile(file);
        it = st.applications.emplace(id, std::move(app)).first;
    }
    return it->second;
}

const Key *find(const Application &app, const QString &section, const QString &key)
{
    const auto s = app.sections.find(section.toLower());
    if (s == app.sections.end())
        return nullptr;
    const auto k = s->second.keys.find(key.toLower());
    return k == s->second.keys.end() ? nullptr : &k->second;
}

// Writes through a QSettings of its own made for this one write, so that its status tells how this
// write went. A file that cannot be read as a store gives the first object made on it a format
// error that it keeps for good and that would hide a failed write: then a second one, made while
// the first lives (objects on one file in one process share what they hold), starts without it.
bool writeFile(const QString &file, const std::function<void(QSettings &)> &change)
{
    auto writer = std::make_unique<QSettings>(file, QSettings::IniFormat);
    std::unique_ptr<QSettings> first;
    if (writer->status() != QSettings::NoError) {
        first = std::move(writer);
        writer = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    change(*writer);
    writer->sync();
    return writer->status() != QSettings::AccessError;
}

// The whole store written over whatever the file holds.
void writeWhole(QSettings &file, const std::map<QString, Section> &sections)
{
    file.clear();
    for (const auto &[sid, section] : sections)
        for (const auto &[kid, key] : section.keys)
            file.setValue(pathOf(section, key), key.text);
}

// Writes what the file lacks of an application: the keys touched since the last write, or the whole
// store. A write that fails leaves the whole store to the next one.
bool flush(Application &app)
{
    if (app.written())
        return true;
    const bool ok = writeFile(app.file, [&app](QSettings &file) {
        if (app.whole) {
            writeWhole(file, app.sections);
            return;
        }
        for (const auto &[id, path] : app.touched) {
            if (const Key *key = find(app, id.first, id.second))
                file.setValue(path, key->text);
            else
                file.remove(path);
        }
    });
    app.touched.clear();
    app.whole = !ok;
    return ok;
}

// Writes every application the file of which lacks something; false when one could not be written.
bool flushAll(Store &st)
{
    bool ok = true;
    for (auto &[id, app] : st.applications)
        ok = flush(app) && ok;
    return ok;
}

// After a change: to the files at once (with everything a failed write left), unless a batch
// collects the changes. False when the write failed and the program is to be told.
bool commit(Store &st)
{
    if (st.batchDepth > 0)
        return true;
    st.writeOk = flushAll(st);
    return st.writeOk;
}

// Tells the program that a write failed; not again while it is being told. Called without the lock.
void tellFailure()
{
    Store &st = store();
    WriteFailureHandler handler;
    QString folder;
    {
        const Lock lock(st.lock);
        if (!st.onFailure || st.telling)
            return;
        st.telling = true;
        handler = st.onFailure;
        folder = folderOf(st);
    }
    handler(folder);
    const Lock lock(st.lock);
    st.telling = false;
}

// Runs a change of an application under the lock (`body` returns false when it changed nothing),
// then tells a failed write.
template <typename Change>
void change(const QString &name, Change &&body)
{
    Store &st = store();
    bool written = true;
    {
        const Lock lock(st.lock);
        if (!body(application(st, name)))
            return;
        written = commit(st);
    }
    if (!written)
        tellFailure();
}

} // namespace

void setStoreFolder(const QString &folder)
{
    Store &st = store();
    const Lock lock(st.lock);
    // The last try for the folder left; what still cannot be written goes with it.
    flushAll(st);
    st.applications.clear();
    st.folder = folder;
}

QString storeFolder()
{
    Store &st = store();
    const Lock lock(st.lock);
    return folderOf(st);
}

QString applicationFile(const QString &application)
{
    return fileOf(storeFolder(), application);
}

QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &defaultText)
{
    Store &st = store();
    const Lock lock(st.lock);
    const Key *found = find(application(st, app), section, key);
    return found ? found->text : defaultText;
}

void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &text)
{
    change(app, [&](Application &a) {
        Section &s = a.sections.try_emplace(section.toLower(), Section{section, {}}).first->second;
        Key &k = s.keys.try_emplace(key.toLower(), Key{key, text}).first->second;
        k.text = text;
        // A key deleted and stored again in another spelling before the write: the whole store
        // goes out, so that the file keeps one spelling.
        QString &touched = a.touched[{section.toLower(), key.toLower()}];
        if (!touched.isEmpty() && touched != pathOf(s, k))
            a.whole = true;
        touched = pathOf(s, k);
        return true;
    });
}

void DeleteSetting(const QString &app, const QString &section, const QString &key)
{
    change(app, [&](Application &a) {
        const auto s = a.sections.find(section.toLower());
        if (s == a.sections.end())
            return false;
        const auto k = s->second.keys.find(key.toLower());
        if (k == s->second.keys.end())
            return false;
        a.touched[{section.toLower(), key.toLower()}] = pathOf(s->second, k->second);
        s->second.keys.erase(k);
        if (s->second.keys.empty())
            a.sections.erase(s);
        return true;
    });
}

void DeleteSetting(const QString &app, const QString &section)
{
    change(app, [&](Application &a) {
        if (a.sections.erase(section.toLower()) == 0)
            return false;
        a.whole = true;
        return true;
    });
}

void DeleteSetting(const QString &app)
{
    change(app, [](Application &a) {
        a.sections.clear();
        a.whole = true;
        return true;
    });
}

QList<QPair<QString, QString>> GetAllSettings(const QString &app, const QString &section)
{
    Store &st = store();
    const Lock lock(st.lock);
    QList<QPair<QString, QString>> result;
    const Application &a = application(st, app);
    const auto s = a.sections.find(section.toLower());
    if (s == a.sections.end())
        return result;
    for (const auto &[id, key] : s->second.keys)
        result.append({key.name, key.text});
    std::sort(result.begin(), result.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    return result;
}

QStringList GetAllSections(const QString &app)
{
    Store &st = store();
    const Lock lock(st.lock);
    QStringList result;
    for (const auto &[id, section] : application(st, app).sections)
        if (!section.name.isEmpty())
            result << section.name;
    result.sort();
    return result;
}

bool exportApplication(const QString &app, const QString &path)
{
    Store &st = store();
    const Lock lock(st.lock);
    const Application &a = application(st, app);
    return writeFile(path, [&a](QSettings &file) { writeWhole(file, a.sections); });
}

bool importApplication(const QString &app, const QString &path)
{
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
        return false;
    QSettings source(path, QSettings::IniFormat);
    if (source.status() != QSettings::NoError)
        return false;
    std::map<QString, Section> sections = readFile(source);
    change(app, [&sections](Application &a) {
        a.sections = std::move(sections);
        a.whole = true;
        return true;
    });
    return true;
}

bool lastWriteOk()
{
    Store &st = store();
    const Lock lock(st.lock);
    return st.writeOk;
}

WriteFailureHandler setWriteFailureHandler(WriteFailureHandler handler)
{
    Store &st = store();
    const Lock lock(st.lock);
    return std::exchange(st.onFailure, std::move(handler));
}

Batch::Batch()
{
    Store &st = store();
    const Lock lock(st.lock);
    ++st.batchDepth;
}

Batch::~Batch()
{
    Store &st = store();
    bool written = true;
    {
        const Lock lock(st.lock);
        if (--st.batchDepth == 0) {
            st.writeOk = flushAll(st);
            written = st.writeOk;
        }
    }
    if (!written)
        tellFailure();
}

} // namespace settings
