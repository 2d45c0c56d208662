// The per-user settings store: applications holding sections of keys with text values, names
// compared without regard to case (a file holding two keys whose names differ only in case keeps
// both; a read gives the one spelled as asked, else the first). Each application is one INI file
// in the store folder (Varnetrix.ini, Start.ini, ...), so deleting or restoring one application
// never touches another.
// The program uses it from the user-interface thread; every function may be called from any thread
// (one lock guards the store; the write-failure handler runs outside it, on the thread that wrote).
#pragma once

#include <QList>
#include <QtGlobal>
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
// Notes that the program holds `text` for a key as though it had read it there (a value that it
// derives from what it read, and derives again at every read): storing that text changes nothing.
void NoteSetting(const QString &application, const QString &section, const QString &key, const QString &text);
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
// Restoring sets every key of `path` and deletes every other key the store had read (see below); it
// is written as every change is.
bool exportApplication(const QString &application, const QString &path);
bool importApplication(const QString &application, const QString &path);

// What the store writes: only what the program changed. For each key it knows whether the program
// set or deleted it since the last write that reached the file; a key the program only read, or
// read as missing (its default), is never written, and storing the text the store last gave the
// program for a key (read, defaulted or stored) changes nothing. Every write reads the file again
// and puts just those changes over what it holds then, so that a key edited in the file meanwhile
// (by hand, by another run of the program) keeps its edit unless the program changes that key
// afterwards. Deleting a section or the whole application deletes the keys of it that the store had
// read from the file (and those the program stored), not keys the file gained since.
//
// The file is edited, not written anew (see iniFormat.h): the lines of other keys keep their bytes.
// The new text goes to a temporary file beside the file (its target's, where the file is a symbolic
// link, which stays), synced and renamed over it, under a lock on the folder that other runs of the
// program take too. A text the reader would not take back (larger than the reader reads, or not
// reading as it should) is not written. Temporary files that a run killed while writing left behind
// go at the next write.
//
// A file that cannot be read (its folder not reachable, no permission, something that is no file in
// its place, larger than the reader takes) is never written: the store answers every read with its
// default (or what the program stored) until the file can be read, which every write tries again;
// the write that finds it readable puts only the changes of this run over what it holds.
// Reads answer from what the store read last, with the program's changes on top, whether or not
// they reached the file. A write that fails leaves its changes to the next write (of any change, or
// the end of a batch). What is still not written when the folder is changed (setStoreFolder) or the
// program ends is lost.
//
// False when the last write failed to reach a file, and why.
bool lastWriteOk();
enum class WriteFailure {
    None,
    NotRead,    // the file could not be read, so it was not written
    NotWritten, // the folder or the disk did not take it
    TooLarge,   // the file would grow past what the reader reads
};
WriteFailure lastWriteFailure();
// The largest file the store reads (and so writes).
constexpr qint64 kMaxFileBytes = qint64{16} << 20;

// Whether the store holds what the application's file holds: the file has been read (or found not
// to exist). When it has not, it is tried again now.
bool readOk(const QString &application);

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
