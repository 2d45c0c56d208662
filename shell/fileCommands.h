// The File menu's plain parts: the recent-file list, the dialogs' titles, filters and start paths.
// The commands themselves are methods of the main window (shell/fileCommands.cpp); everything they
// decide that a test would want to check is here, without a window.
#pragma once

#include <QString>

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

// The file name a directory search for `path` gives: the name of the file when `path` names one,
// the first file of the folder (by name) when `path` is a folder ending in a separator, else empty.
QString presetFileName(const QString &path);

// The name the Export dialog proposes: the name of the file opened last (presetFileName) with the
// extension ".wav" in place of its own.
QString exportPresetName(const QString &initDirOpen);

// The question asked before an existing file is replaced by Save or Export. Export names the file
// when it is a data file of the program's other kinds (its last three letters "vnx", "znt" or
// "tvl"), which the WAVE copy would destroy; otherwise the usual question.
QString replaceQuestion(const QString &path, bool exportWave);

// Where a file dialog starts: the folder `initial` names (itself when it is a folder, else the
// folder of the file it names, when that exists; none for a relative path) with `name` in it.
QString dialogStartPath(const QString &initial, const QString &name);

} // namespace filecmds
