// The File menu's plain parts: the recent-file list, the dialogs' titles, filters and start paths.
// The commands themselves are methods of the main window (shell/fileCommands.cpp); everything they
// decide that a test would want to check is here, without a window.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace filecmds {

// The recent list: entries 1..9 as indexes 0..8, the newest first, empty = unused.
using RecentList = std::array<QString, 9>;

// The list after `path` was used: it moves to the top from where it stood (compared exactly, case
// counting), or is put there with the last entry dropped. The others keep their order.
RecentList recentAfterUse(const RecentList &list, const QString &path);

// A path of more than 50 characters as its first 10, " ... " and its last 36.
QString shortenedPath(const QString &path);
// The caption of recent item k: "&k path", the digit being the item's access key.
QString recentCaption(int k, const QString &path);

// The file dialogs' titles.
inline constexpr char16_t kOpenTitle[] = u"Открыть";
inline constexpr char16_t kSaveTitle[] = u"Сохранение";
inline constexpr char16_t kExportTitle[] = u"Экспорт";

// The dialogs' filters in the "description|patterns|description|patterns" form.
inline constexpr char16_t kOpenFilter[] =
    u"Все поддерживаемые типы|*.tvl;*.znt;*.vnx;*.wav|Varnetrix (*.vnx)|*.vnx|ЗИНТАР-16 (*.znt)|*.znt|"
    u"ТОРВИЛ-8 (*.tvl)|*.tvl|WAVE файлы (*.wav)|*.wav|Все файлы (*.*)|*.*";
inline constexpr char16_t kSaveFilter[] = u"Файлы данных (*.vnx)|*.vnx|Все файлы (*.*)|*.*";
inline constexpr char16_t kExportFilter[] = u"WAVE (*.wav)|*.wav|Все файлы (*.*)|*.*";

// A "description|patterns|..." filter as the file dialogs take it: "description (patterns)" per
// entry, separated by ";;". A pattern list in brackets at the end of a description is replaced by
// the entry's own patterns; "*.*" becomes "*", so that names without a dot are listed too.
QString dialogFilter(QStringView filter);

// The name an open dialog proposes from `path` (the file opened last, or a folder ending in a
// separator), among the names `patterns` list (the dialog's first filter entry, "*.vnx"; compared
// without regard to case, as the opening compares the ending): the file's own name when they list
// it, else the first file of its folder (by name) that they list; nothing when there is none. A name
// they do not list is never proposed.
QString presetFileName(const QString &path, const QStringList &patterns);

// The name a save dialog proposes for a file of the kind `extension` ("vnx", "wav") from `path` (the
// file opened last, or a folder ending in a separator): the file's own name with that extension in
// place of its own (a record keeps its name in another kind), else the first file of the folder (by
// name) with that extension; nothing when there is none.
QString savePresetName(const QString &path, const QString &extension);

// The names the open dialogs list first: every kind the program opens, and what an import takes.
QStringList openPatterns();
QStringList importPatterns();

// The question asked before an existing file is replaced by Save or Export. Export names the file
// when it is a data file of the program's other kinds (its last three letters "vnx", "znt" or
// "tvl"), which the WAVE copy would destroy; otherwise the usual question.
QString replaceQuestion(const QString &path, bool exportWave);

// Where a file dialog starts: the folder `initial` names (itself when it is a folder, else the
// folder of the file it names, when that exists; none for a relative path) with `name` in it.
QString dialogStartPath(const QString &initial, const QString &name);

} // namespace filecmds
