#include "platform/settings/settings.h"

#include "platform/settings/iniFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace settings {
namespace {

// A key the program changed since the last write that reached the file, by its path in lower case:
// the text it stored (with the path as it spelled it), or the spellings deleted.
struct Change {
    std::optional<std::pair<QString, QString>> set;
    bool removeAll = false;        // deleted by its name: every spelling the file has
    std::set<QString> removeExact; // deleted with its section or application: the spellings read
};

// An application as the program holds it: its file as read last, and the program's changes since
// the last write that reached it. Reads answer from here alone, so they give the latest text the
// program stored whether or not it reached the file, and whatever becomes of the file meanwhile.
struct Application {
    QString name; // as first asked for
    QString file;
    // Whether the file has been read (or found not to exist). Until it has, `base` is empty and
    // the file is not written.
    bool read = false;
    bool tried = false;
    ini::Document base;
    // The paths of `base` by their lower-case form, each list in the order of the paths.
    std::map<QString, QStringList> spellings;
    std::map<QString, Change> changes;
    // The text the program last had for each key it read or stored (its default where the key was
    // missing), by lower-case path: storing it again changes nothing.
    std::map<QString, QString> told;
};

struct Store {
    // Everything below is used under the lock; the failure handler runs outside it.
    std::mutex lock;
    QString folder;
    // Applications by their name in lower case.
    std::map<QString, Application> applications;
    int batchDepth = 0;
    WriteFailure failure = WriteFailure::None;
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

QString fileOf(const QString &folder, const QString &application)
{
    const QString name = safeName(application) + QStringLiteral(".ini");
    const QDir dir(folder);
    // An application keeps the file it was first stored in, whatever the case of the name asked.
    for (const QString &existing : dir.entryList({QStringLiteral("*.ini")}, QDir::Files))
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(existing);
    return dir.filePath(name);
}

QString pathOf(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

std::map<QString, QStringList> spellingsOf(const ini::Entries &entries)
{
    // In the order of the paths, which is mostly that of their lower-case forms too: each is tried
    // after the one before.
    std::map<QString, QStringList> spellings;
    auto after = spellings.end();
    for (const auto &[path, text] : entries) {
        const auto at = spellings.try_emplace(after, path.toLower());
        at->second.append(path);
        after = std::next(at);
    }
    return spellings;
}

// The bytes of a file, read by the store itself so that it knows whether the read worked: false
// when the file is there and cannot be read (its folder not reachable, no permission, not a plain
// file, larger than the store reads, a read error). A file that does not exist reads as empty.
bool readBytes(const QString &file, QByteArray &bytes)
{
    bytes.clear();
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    if (ok)
        bytes.reserve(static_cast<qsizetype>(st.st_size));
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

// The file a path leads to through its symbolic links (the path itself when it is none): the file
// a write replaces, so that the link stays. A link that leads nowhere leads to the file it names.
QByteArray linkTarget(const QByteArray &path)
{
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(at.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (n <= 0 || n >= target.size())
            return at;
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : at.left(slash + 1));
        }
        at = target;
    }
    return at;
}

// The temporary files a write makes beside `file`: "<name>.tmp<pid>_<n>".
QByteArray temporaryName(const QByteArray &file, unsigned serial)
{
    return file + ".tmp" + QByteArray::number(::getpid()) + '_' + QByteArray::number(serial);
}

// Removes the temporary files of writes beside `file` that their run left when it was killed: those
// of processes that no longer run (a run that still runs may be writing its own now).
void removeLeftTemporaries(const QByteArray &file)
{
    const QFileInfo info(QFile::decodeName(file));
    const QDir dir = info.absoluteDir();
    static const QRegularExpression suffix(QStringLiteral("^\\.tmp(\\d+)_\\d+$"));
    const QString name = info.fileName();
    for (const QString &entry : dir.entryList({name + QStringLiteral(".tmp*")},
                                              QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = suffix.match(QStringView(entry).sliced(name.size()));
        if (!m.hasMatch())
            continue;
        bool number = false;
        const long pid = m.captured(1).toLong(&number);
        if (!number || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink(QFile::encodeName(dir.filePath(entry)).constData());
    }
}

// Puts `bytes` under `file` (its target, where it is a symbolic link) as the store itself checks
// every step: a temporary file of a name of its own beside it, written whole and synced, renamed
// over the file, the folder synced (a file system that cannot sync a folder has nothing more to
// do). False, with the file as it was and nothing left beside it, when a step fails.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray file = linkTarget(QFile::encodeName(path));
    const QFileInfo info(QFile::decodeName(file));
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    removeLeftTemporaries(file);
    static std::atomic<unsigned> serial{0};
    QByteArray temporary;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temporary = temporaryName(file, serial.fetch_add(1));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The file keeps the permissions it had.
    struct stat old{};
    if (::stat(file.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), file.constData()) == 0;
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

// Holds the store folder locked against the writes of other runs of the program, from the read of
// the file to its replacement, so that no run puts its changes over a text that lacks another's.
// A folder that cannot be locked (not there yet, a file system without locks), or a lock not had
// within a second (a run that hangs holding it), lets the write go on without it.
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        using namespace std::chrono_literals;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > until) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // closing lets the lock go
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_;
};

void setBase(Application &app, ini::Document document)
{
    app.base = std::move(document);
    app.spellings = spellingsOf(app.base.entries);
    app.read = true;
}

// The spellings of a file after `edits` were made in it (its paths in the order of their names).
void applyEdits(std::map<QString, QStringList> &spellings, const ini::Edits &edits)
{
    for (const auto &[path, text] : edits) {
        const QString lower = path.toLower();
        QStringList &paths = spellings[lower];
        const auto at = std::lower_bound(paths.begin(), paths.end(), path);
        const bool there = at != paths.end() && *at == path;
        if (text && !there)
            paths.insert(at, path);
        else if (!text && there)
            paths.erase(at);
        if (paths.isEmpty())
            spellings.erase(lower);
    }
}

// Reads the application's file where it has not been read yet: the first time it is used, and
// again when asked (`again`).
void readApplication(Store &st, Application &app, bool again)
{
    if (app.read || (app.tried && !again))
        return;
    app.tried = true;
    app.file = fileOf(folderOf(st), app.name);
    QByteArray bytes;
    if (readBytes(app.file, bytes))
        setBase(app, ini::read(bytes));
}

Application &application(Store &st, const QString &name)
{
    Application &app = st.applications.try_emplace(name.toLower()).first->second;
    if (app.name.isEmpty())
        app.name = name;
    readApplication(st, app, false);
    return app;
}

// The spelling of a key that the store answers with: among those `spellings` has for it (less the
// ones `change` deletes), the one spelled as `path` where there is one, else the first; empty when
// none is left.
QString spellingFor(const std::map<QString, QStringList> &spellings, const QString &lower, const QString &path,
                    const Change *change)
{
    if (change && change->removeAll)
        return QString();
    const auto s = spellings.find(lower);
    if (s == spellings.end())
        return QString();
    const auto live = [change](const QString &p) { return !change || change->removeExact.count(p) == 0; };
    if (s->second.contains(path) && live(path))
        return path;
    for (const QString &p : s->second)
        if (live(p))
            return p;
    return QString();
}

// What the store holds for a key: the path as spelled and its text; nothing where it holds none.
std::optional<std::pair<QString, QString>> held(const Application &app, const QString &lower, const QString &path)
{
    const auto c = app.changes.find(lower);
    const Change *change = c == app.changes.end() ? nullptr : &c->second;
    if (change && change->set)
        return change->set;
    const QString spelling = spellingFor(app.spellings, lower, path, change);
    if (spelling.isEmpty())
        return std::nullopt;
    return std::pair{spelling, app.base.entries.at(spelling)};
}

// A key deleted with its section or application: the spellings the store holds for it go.
void forget(Application &app, const QString &lower)
{
    Change &change = app.changes[lower];
    if (change.set)
        change.removeExact.insert(change.set->first);
    change.set.reset();
    if (const auto s = app.spellings.find(lower); s != app.spellings.end())
        for (const QString &p : s->second)
            change.removeExact.insert(p);
    app.told.erase(lower);
}

// Every key the store holds, by lower-case path.
std::set<QString> heldKeys(const Application &app)
{
    std::set<QString> keys;
    for (const auto &[lower, paths] : app.spellings)
        keys.insert(lower);
    for (const auto &[lower, change] : app.changes)
        keys.insert(lower);
    return keys;
}

// The program's changes as edits of a file that reads as `document` (its spellings given):
// each stored key under the spelling the file has for it (the one spelled as stored, else the
// first), else as the program spelled it; each deleted key in the spellings it was deleted in.
ini::Edits editsFor(const Application &app, const ini::Document &document,
                    const std::map<QString, QStringList> &spellings)
{
    ini::Edits edits;
    for (const auto &[lower, change] : app.changes) {
        std::set<QString> removed;
        const auto s = spellings.find(lower);
        if (change.removeAll && s != spellings.end())
            removed.insert(s->second.begin(), s->second.end());
        for (const QString &p : change.removeExact)
            if (document.entries.count(p))
                removed.insert(p);
        if (change.set) {
            QString target = change.set->first;
            if (!document.entries.count(target) && s != spellings.end())
                target = s->second.front();
            removed.erase(target);
            edits[target] = change.set->second;
        }
        for (const QString &p : removed)
            edits[p] = std::nullopt;
    }
    return edits;
}

// Writes the program's changes of an application into its file: the file is read again and the
// changes are put over what it holds now. A file that cannot be read is not written.
WriteFailure flush(Store &st, Application &app)
{
    if (app.changes.empty())
        return WriteFailure::None;
    const QString folder = folderOf(st);
    const FolderLock lock(folder);
    app.file = fileOf(folder, app.name);
    QByteArray bytes;
    if (!readBytes(app.file, bytes))
        return WriteFailure::NotRead;
    // The text the store read last needs no reading again.
    ini::Document fresh;
    const bool same = app.read && bytes == app.base.bytes;
    if (!same)
        fresh = ini::read(bytes);
    const ini::Document &document = same ? app.base : fresh;
    std::map<QString, QStringList> freshSpellings;
    if (!same)
        freshSpellings = spellingsOf(fresh.entries);
    const ini::Edits edits = editsFor(app, document, same ? app.spellings : freshSpellings);
    ini::Written written = ini::write(document, edits, kMaxFileBytes);
    if (written.failure == ini::Written::Failure::TooLarge)
        return WriteFailure::TooLarge;
    if (written.failure != ini::Written::Failure::None)
        return WriteFailure::NotWritten;
    if (written.unchanged) {
        if (!same) {
            app.base = std::move(fresh);
            app.spellings = std::move(freshSpellings);
        }
    } else {
        if (!writeWhole(app.file, written.document.bytes))
            return WriteFailure::NotWritten;
        // The file now reads as it did with the edits made: its spellings follow them.
        std::map<QString, QStringList> spellings = same ? std::move(app.spellings) : std::move(freshSpellings);
        applyEdits(spellings, edits);
        app.base = std::move(written.document);
        app.spellings = std::move(spellings);
    }
    app.read = true;
    app.changes.clear();
    return WriteFailure::None;
}

// Writes every application that has changes; the failure of the first that could not be written.
WriteFailure flushAll(Store &st)
{
    WriteFailure failure = WriteFailure::None;
    for (auto &[id, app] : st.applications) {
        const WriteFailure f = flush(st, app);
        if (failure == WriteFailure::None)
            failure = f;
    }
    return failure;
}

// After a change: to the files at once (with everything a failed write left), unless a batch
// collects the changes. False when the write failed and the program is to be told.
bool commit(Store &st)
{
    if (st.batchDepth > 0)
        return true;
    st.failure = flushAll(st);
    return st.failure == WriteFailure::None;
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
    Application &a = application(st, app);
    const QString path = pathOf(section, key);
    const QString lower = path.toLower();
    const auto found = held(a, lower, path);
    const QString text = found ? found->second : defaultText;
    a.told.insert_or_assign(lower, text);
    return text;
}

void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &text)
{
    change(app, [&](Application &a) {
        const QString path = pathOf(section, key);
        const QString lower = path.toLower();
        // What the program has for the key: what it stored or deleted since the last write, else
        // what it was told, else what the file held.
        const auto found = held(a, lower, path);
        std::optional<QString> current = found ? std::optional(found->second) : std::nullopt;
        if (const auto t = a.told.find(lower); t != a.told.end() && !a.changes.count(lower))
            current = t->second;
        a.told.insert_or_assign(lower, text);
        if (current == text)
            return false;
        Change &c = a.changes[lower];
        c.set = {found ? found->first : path, text};
        return true;
    });
}

void NoteSetting(const QString &app, const QString &section, const QString &key, const QString &text)
{
    Store &st = store();
    const Lock lock(st.lock);
    application(st, app).told.insert_or_assign(pathOf(section, key).toLower(), text);
}

void DeleteSetting(const QString &app, const QString &section, const QString &key)
{
    change(app, [&](Application &a) {
        const QString lower = pathOf(section, key).toLower();
        Change &c = a.changes[lower];
        c.set.reset();
        c.removeAll = true;
        a.told.erase(lower);
        return true;
    });
}

void DeleteSetting(const QString &app, const QString &section)
{
    change(app, [&](Application &a) {
        const QString wanted = section.toLower();
        bool any = false;
        for (const QString &lower : heldKeys(a))
            if (ini::splitPath(lower).first == wanted) {
                forget(a, lower);
                any = true;
            }
        return any;
    });
}

void DeleteSetting(const QString &app)
{
    change(app, [](Application &a) {
        for (const QString &lower : heldKeys(a))
            forget(a, lower);
        a.told.clear();
        return !a.changes.empty();
    });
}

QList<QPair<QString, QString>> GetAllSettings(const QString &app, const QString &section)
{
    Store &st = store();
    const Lock lock(st.lock);
    const Application &a = application(st, app);
    const QString wanted = section.toLower();
    QList<QPair<QString, QString>> result;
    for (const QString &lower : heldKeys(a)) {
        if (ini::splitPath(lower).first != wanted)
            continue;
        if (const auto found = held(a, lower, QString()))
            result.append({ini::splitPath(found->first).second, found->second});
    }
    std::sort(result.begin(), result.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    return result;
}

QStringList GetAllSections(const QString &app)
{
    Store &st = store();
    const Lock lock(st.lock);
    const Application &a = application(st, app);
    std::map<QString, QString> sections; // by lower-case name, the first spelling held
    for (const QString &lower : heldKeys(a))
        if (const auto found = held(a, lower, QString())) {
            const QString name = ini::splitPath(found->first).first;
            if (!name.isEmpty())
                sections.try_emplace(name.toLower(), name);
        }
    QStringList result;
    for (const auto &[lower, name] : sections)
        result << name;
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
    if (!a.read)
        return false;
    const ini::Written written = ini::write(a.base, editsFor(a, a.base, a.spellings), kMaxFileBytes);
    if (written.failure != ini::Written::Failure::None)
        return false;
    return writeWhole(path, written.unchanged ? a.base.bytes : written.document.bytes);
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
    change(app, [&parsed](Application &a) {
        for (const QString &lower : heldKeys(a))
            forget(a, lower);
        a.told.clear();
        for (const auto &[p, text] : parsed.entries) {
            Change &c = a.changes[p.toLower()];
            c.set = {p, text};
        }
        return true;
    });
    return true;
}

bool lastWriteOk()
{
    Store &st = store();
    const Lock lock(st.lock);
    return st.failure == WriteFailure::None;
}

WriteFailure lastWriteFailure()
{
    Store &st = store();
    const Lock lock(st.lock);
    return st.failure;
}

bool readOk(const QString &app)
{
    Store &st = store();
    const Lock lock(st.lock);
    Application &a = application(st, app);
    readApplication(st, a, true);
    return a.read;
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
            st.failure = flushAll(st);
            written = st.failure == WriteFailure::None;
        }
    }
    if (!written)
        tellFailure();
}

} // namespace settings
