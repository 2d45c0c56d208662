// The per-user settings store: applications holding sections of keys with text values, names
// compared without regard to case. Each application is one INI file in the store folder
// (Varnetrix.ini, Start.ini, ...), so deleting or restoring one application never touches another.
// Used from the user-interface thread only.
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

// Writes an application's whole store to `path` / replaces it with the contents of `path`. False
// when the file cannot be written or read as a store (the store is then left as it was).
bool exportApplication(const QString &application, const QString &path);
bool importApplication(const QString &application, const QString &path);

// False when the last write of any application failed to reach its file. A change that did not reach
// its file stays in the store for the rest of the session (it reads back as stored), and every later
// write tries the file again with all such changes.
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
