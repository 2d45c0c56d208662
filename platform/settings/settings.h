// The per-user settings store: applications holding sections of keys with text values, names
// compared without regard to case. Each application is one INI file in the store folder
// (Varnetrix.ini, Start.ini, ...), so deleting or restoring one application never touches another.
// The program uses it from the user-interface thread; every function may be called from any thread
// (one lock guards the store; the write-failure handler runs outside it, on the thread that wrote).
#pragma once

#include <QList>
#include <QPair>
#include <functional>
#include <QString>
#include <QStringList>

namespace settings {

// The folder of the store: the user's configuration folder unless pointed elsewhere (tests use a
// temporary folder). An empty folder restores the user's one. Pending writes go out first.
void setStoreFolder(const QString &folder);
QString storeFolder();
// The INI file that holds an application.
QString applicationFile(const QString &application);

// The stored text, or `defaultText` when the key, its section or the application does not exist.
QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultText = QString());
// Creates the application, section and key as needed and stores the text.
void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &text);
// Removes one key, a whole section, or the whole application.
void DeleteSetting(const QString &application, const QString &section, const QString &key);
void DeleteSetting(const QString &application, const QString &section);
void DeleteSetting(const QString &application);
// Every key of a section with its text, in the order the store keeps them (sorted by key).
QList<QPair<QString, QString>> GetAllSettings(const QString &application, const QString &section);
QStringList GetAllSections(const QString &application);

// Writes an application's whole store, as the program holds it (changes not yet written included),
// to `path`; false when that file cannot be written, or when the application's own file could not
// be read (the store would then hold only part of it). Replaces the application's store with the
// contents of `path`; false, with the store left as it was, when `path` cannot be read as a store.
// The replaced store is written as every change is (see lastWriteOk).
bool exportApplication(const QString &application, const QString &path);
bool importApplication(const QString &application, const QString &path);

// False when the last write failed to reach a file. The store holds every application it has read
// (from its file, when first used) with the program's changes, and every read answers from there: the
// latest text stored, or the default of what was deleted, whether or not it reached the file and
// whatever has become of the file. Every write reads the file again and puts it whole, with the
// program's changes on top, through a temporary file that is synced and renamed over it, so that
// nothing the file holds is lost and a failed step leaves the file as it was. A file that cannot be
// read (its folder not reachable, no permission) is never written: when the first read fails the
// store starts from the program's changes alone, and the write that finds the file readable again
// keeps what it holds (and the store reads it from then on). A write that fails leaves its changes
// to the next write (of any change, or the end of a batch). What is still not written when the
// folder is changed (setStoreFolder) or the program ends is lost.
bool lastWriteOk();

// Called with the store's folder after every write that did not reach its file (at the change, or
// when a batch ends); the program tells the user. Returns the previous one.
using WriteFailureHandler = std::function<void(const QString &folder)>;
WriteFailureHandler setWriteFailureHandler(WriteFailureHandler handler);

// Every change is written to its file at once; inside a batch (nestable) the files are written
// once, when the outermost batch ends.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
};

} // namespace settings
