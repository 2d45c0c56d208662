#include "platform/settings/settings.h"

#include "platform/settings/iniFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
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

using Sections = std::map<QString, Section>; // by name in lower case

struct Application {
    QString name; // as first asked for
    QString file;
    Sections sections;
    // Whether the file has been read (or found not to exist). Until it has, the store holds only
    // the program's own changes, and the file is written only once it can be read again: what it
    // holds is kept, with the changes on top.
    bool read = false;
    bool tried = false;
    std::chrono::steady_clock::time_point lastTry{};
    // What the file lacks of the program's store, gone out with the next write: whether anything
    // changed since the last write, whether the whole application was replaced (deleted, or a
    // configuration restored: nothing of the file stays), and the sections and keys deleted (by
    // name in lower case). Each write reads the file again and writes it whole: what it holds
    // that the program neither changed nor deleted stays.
    bool changed = false;
    bool replaced = false;
    std::set<QString> deletedSections;
    std::set<std::pair<QString, QString>> deletedKeys;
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

QString pathOf(const Section &section, const Key &key)
{
    return section.name.isEmpty() ? key.name : section.name + QLatin1Char('/') + key.name;
}

// A store file's sections; names that differ only in case are one section (and one key), of the
// spelling that sorts first.
Sections sectionsOf(const ini::Entries &entries)
{
    Sections sections;
    for (const auto &[path, text] : entries) {
        const auto [section, key] = ini::splitPath(path);
        Section &s = sections.try_emplace(section.toLower(), Section{section, {}}).first->second;
        s.keys.try_emplace(key.toLower(), Key{key, text});
    }
    return sections;
}

ini::Entries entriesOf(const Sections &sections)
{
    ini::Entries entries;
    for (const auto &[sid, section] : sections)
        for (const auto &[kid, key] : section.keys)
            entries[pathOf(section, key)] = key.text;
    return entries;
}

// The bytes of a file, read by the store itself so that it knows whether the read worked: false
// when the file is there and cannot be read (its folder not reachable, no permission, not a plain
// file, a read error). A file that does not exist reads as empty.
constexpr qint64 kMaxFileBytes = qint64{16} << 20;

bool readBytes(const QString &file, QByteArray &bytes)
{
    bytes.clear();
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, n);
        ok = bytes.size() <= kMaxFileBytes;
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Puts `bytes` under `file` as the store itself checks every step: a temporary file of a name of
// its own beside it, written whole and synced, renamed over the file, the folder synced (a file
// system that cannot sync a folder has nothing more to do). False, with the file as it was and
// nothing left beside it, when a step fails.
bool writeWhole(const QString &file, const QByteArray &bytes)
{
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    static std::atomic<unsigned> serial{0};
    QByteArray temporary;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temporary = QFile::encodeName(file) + ".tmp" + QByteArray::number(::getpid()) + '_' +
                    QByteArray::number(serial.fetch_add(1));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The file keeps the permissions it had.
    struct stat old{};
    if (::stat(QFile::encodeName(file).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), QFile::encodeName(file).constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    int r;
    do
        r = ::fsync(folder);
    while (r != 0 && errno == EINTR);
    const int why = errno;
    ::close(folder);
    return r == 0 || why == EINVAL || why == EROFS;
}

// The program's store over what the file holds now: the file's sections and keys, less what the
// program deleted since its last write (all of it where the application was replaced), with every
// key the program holds on top (in the file's spelling where the file has it).
Sections merged(const Application &app, Sections file)
{
    if (app.replaced)
        file.clear();
    for (const QString &section : app.deletedSections)
        file.erase(section);
    for (const auto &[section, key] : app.deletedKeys) {
        const auto s = file.find(section);
        if (s == file.end())
            continue;
        s->second.keys.erase(key);
        if (s->second.keys.empty())
            file.erase(s);
    }
    for (const auto &[sid, section] : app.sections) {
        Section &s = file.try_emplace(sid, Section{section.name, {}}).first->second;
        for (const auto &[kid, key] : section.keys) {
            auto [k, added] = s.keys.try_emplace(kid, key);
            if (!added)
                k->second.text = key.text;
        }
    }
    return file;
}

// Reads the application's file (again) where it has not been read yet: the store then holds what
// the file holds with the program's changes on top. A file that cannot be read is tried again
// at most every two seconds (reads) or at every write.
void readApplication(Store &st, Application &app, bool now)
{
    if (app.read)
        return;
    const auto clock = std::chrono::steady_clock::now();
    if (!now && app.tried && clock - app.lastTry < std::chrono::seconds(2))
        return;
    app.tried = true;
    app.lastTry = clock;
    app.file = fileOf(folderOf(st), app.name);
    QByteArray bytes;
    if (!readBytes(app.file, bytes))
        return;
    app.sections = merged(app, sectionsOf(ini::parse(bytes).entries));
    app.read = true;
}

Application &application(Store &st, const QString &name)
{
    Application &app = st.applications.try_emplace(name.toLower()).first->second;
    if (app.name.isEmpty())
        app.name = name;
    readApplication(st, app, false);
    return app;
}

const Key *find(const Application &app, const QString &section, const QString &key)
{
    const auto s = app.sections.find(section.toLower());
    if (s == app.sections.end())
        return nullptr;
    const auto k = s->second.keys.find(key.toLower());
    return k == s->second.keys.end() ? nullptr : &k->second;
}

// Writes what the file lacks of an application: the file is read again and written whole with the
// program's changes on top (see merged), so that nothing it holds is lost, not even when it could
// not be read before. A file that cannot be read now is not written (unless the whole application
// was replaced): a write that fails leaves everything to the next one.
bool flush(Store &st, Application &app)
{
    if (!app.changed)
        return true;
    Sections file;
    if (!app.replaced) {
        QByteArray bytes;
        app.file = fileOf(folderOf(st), app.name);
        if (!readBytes(app.file, bytes))
            return false;
        file = sectionsOf(ini::parse(bytes).entries);
    }
    Sections result = merged(app, std::move(file));
    if (!writeWhole(app.file, ini::text(entriesOf(result))))
        return false;
    app.sections = std::move(result);
    app.read = true;
    app.changed = app.replaced = false;
    app.deletedSections.clear();
    app.deletedKeys.clear();
    return true;
}

// Writes every application the file of which lacks something; false when one could not be written.
bool flushAll(Store &st)
{
    bool ok = true;
    for (auto &[id, app] : st.applications)
        ok = flush(st, app) && ok;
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
        s.keys.try_emplace(key.toLower(), Key{key, text}).first->second.text = text;
        a.changed = true;
        return true;
    });
}

// A delete is kept for the next write even where the store does not hold the key: when the file
// could not be read, the key may be in it.
void DeleteSetting(const QString &app, const QString &section, const QString &key)
{
    change(app, [&](Application &a) {
        bool held = false;
        if (const auto s = a.sections.find(section.toLower()); s != a.sections.end()) {
            held = s->second.keys.erase(key.toLower()) > 0;
            if (s->second.keys.empty())
                a.sections.erase(s);
        }
        if (!held && a.read)
            return false;
        a.deletedKeys.insert({section.toLower(), key.toLower()});
        a.changed = true;
        return true;
    });
}

void DeleteSetting(const QString &app, const QString &section)
{
    change(app, [&](Application &a) {
        if (a.sections.erase(section.toLower()) == 0 && a.read)
            return false;
        a.deletedSections.insert(section.toLower());
        // Keys of the section deleted before it need not be.
        std::erase_if(a.deletedKeys, [&section](const auto &k) { return k.first == section.toLower(); });
        a.changed = true;
        return true;
    });
}

void DeleteSetting(const QString &app)
{
    change(app, [](Application &a) {
        a.sections.clear();
        a.replaced = a.changed = true;
        a.deletedSections.clear();
        a.deletedKeys.clear();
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
    Application &a = application(st, app);
    // A store that could not read its file holds only part of the configuration.
    readApplication(st, a, true);
    if (!a.read && !a.replaced)
        return false;
    return writeWhole(path, ini::text(entriesOf(a.sections)));
}

bool importApplication(const QString &app, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QByteArray bytes;
    if (!readBytes(path, bytes))
        return false;
    ini::Parsed parsed = ini::parse(bytes);
    if (parsed.formatError)
        return false;
    Sections sections = sectionsOf(parsed.entries);
    change(app, [&sections](Application &a) {
        a.sections = std::move(sections);
        a.replaced = a.changed = true;
        a.deletedSections.clear();
        a.deletedKeys.clear();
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
