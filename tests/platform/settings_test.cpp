#include "platform/settings/settings.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <utility>
#include <vector>

using settings::DeleteSetting;
using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;

TEST(SettingsStore, DefaultsWhenMissingAndTextsKeptExactly)
{
    TempSettingsStore temp;
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "72"), "72");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), QString());

    const QString tricky[] = {"", "C:\\", "a, b", "@Variant(x)", " lead; \"q\" = 1 ", "строка\nвторая", "0,25", "[x]"};
    int n = 0;
    for (const QString &value : tricky)
        SaveSetting("Varnetrix", "Config", QString("K%1").arg(n++), value);
    // A fresh look at the files, as the next start would see them.
    settings::setStoreFolder(temp.path());
    n = 0;
    for (const QString &value : tricky)
        EXPECT_EQ(GetSetting("Varnetrix", "Config", QString("K%1").arg(n++), "default"), value);
    EXPECT_TRUE(settings::lastWriteOk());
}

TEST(SettingsStore, FirstWriteCreatesTheFolder)
{
    TempSettingsStore temp;
    settings::setStoreFolder(temp.path() + "/a/b");
    SaveSetting("Start", "Varnetrix", "Start", "1");
    EXPECT_TRUE(settings::lastWriteOk());
    EXPECT_TRUE(QFileInfo::exists(temp.path() + "/a/b/Start.ini"));
}

TEST(SettingsStore, NamesIgnoreCase)
{
    TempSettingsStore temp;
    SaveSetting("Varnetrix", "Channel", "Ku1", "5");
    EXPECT_EQ(GetSetting("varnetrix", "CHANNEL", "ku1"), "5");
    SaveSetting("VARNETRIX", "channel", "KU1", "6");
    const auto all = GetAllSettings("Varnetrix", "Channel");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].first, "Ku1") << "the first spelling stays";
    EXPECT_EQ(all[0].second, "6");
    DeleteSetting("Varnetrix", "CHANNEL", "ku1");
    EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Ku1", "gone"), "gone");
    EXPECT_EQ(QDir(temp.path()).entryList({"*.ini"}), QStringList{"Varnetrix.ini"});
}

TEST(SettingsStore, DeletesAndListsOneApplicationOnly)
{
    TempSettingsStore temp;
    SaveSetting("Start", "Varnetrix", "Start", "41");
    SaveSetting("Varnetrix", "Recent", "2", "b");
    SaveSetting("Varnetrix", "Recent", "1", "a");
    SaveSetting("Varnetrix", "Config", "GoodRun", "1");

    const auto recent = GetAllSettings("Varnetrix", "Recent");
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0], qMakePair(QString("1"), QString("a")));
    EXPECT_EQ(recent[1], qMakePair(QString("2"), QString("b")));
    EXPECT_TRUE(GetAllSettings("Varnetrix", "Nothing").isEmpty());

    DeleteSetting("Varnetrix", "recent");
    EXPECT_TRUE(GetAllSettings("Varnetrix", "Recent").isEmpty());
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "GoodRun"), "1");

    DeleteSetting("Varnetrix");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "GoodRun", "0"), "0");
    EXPECT_TRUE(settings::GetAllSections("Varnetrix").isEmpty());
    EXPECT_EQ(GetSetting("Start", "Varnetrix", "Start"), "41");
}

TEST(SettingsStore, BatchWritesOnceAtTheEnd)
{
    TempSettingsStore temp;
    const QString file = settings::applicationFile("Varnetrix");
    {
        settings::Batch batch;
        SaveSetting("Varnetrix", "Config", "A", "1");
        {
            settings::Batch inner;
            SaveSetting("Varnetrix", "Config", "B", "2");
        }
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "B"), "2");
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    settings::setStoreFolder(temp.path());
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "A"), "1");
}

TEST(SettingsStore, ExportAndImportAWholeApplication)
{
    TempSettingsStore temp;
    SaveSetting("Varnetrix", "Config", "Polus", "48");
    SaveSetting("Varnetrix", "Channel", "Place1", "ВГП");
    SaveSetting("Start", "Varnetrix", "Start", "3");
    const QString saved = temp.path() + "/saved.cfg";
    ASSERT_TRUE(settings::exportApplication("Varnetrix", saved));

    SaveSetting("Varnetrix", "Config", "Polus", "72");
    SaveSetting("Varnetrix", "Config", "Extra", "x");
    ASSERT_TRUE(settings::importApplication("Varnetrix", saved));
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "48");
    EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Place1"), "ВГП");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Extra", "none"), "none");
    EXPECT_EQ(GetSetting("Start", "Varnetrix", "Start"), "3");

    EXPECT_FALSE(settings::importApplication("Varnetrix", temp.path() + "/missing.cfg"));
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "48");
}

TEST(SettingsStore, CorruptFileGivesDefaultsWithoutCrashing)
{
    TempSettingsStore temp;
    QFile f(settings::applicationFile("Varnetrix"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray junk("[Config\nPolus=\"unterminated\n\x01\x02\xff\xfe=\n[=]\n=x\nFreqSety=60\n");
    junk.append(QByteArray(5000, '\0'));
    f.write(junk);
    f.close();
    settings::setStoreFolder(temp.path());
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Agregat", "1"), "1");
    SaveSetting("Varnetrix", "Config", "Agregat", "2");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Agregat", "1"), "2");
    EXPECT_TRUE(settings::lastWriteOk());
    // The write replaced the file: the next start reads it.
    settings::setStoreFolder(temp.path());
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Agregat", "1"), "2");
}

namespace {

// A store folder that can be made unwritable and writable again: on a read-only disk of its own
// (where one can be mounted here; root writes through any file mode) or under a file, where no
// folder can be made, not even by root. An empty folder where the way cannot be had here.
enum class Way { ReadOnlyDisk, UnderAFile };

struct SwitchableFolder {
    QString folder;
    std::function<void(bool)> writable;
};

SwitchableFolder switchableFolder(Way way, const TempSettingsStore &temp, SmallFileSystem &disk)
{
    if (way == Way::ReadOnlyDisk) {
        if (!disk.available()) {
            std::cout << "read-only disk left out: " << disk.reason() << std::endl;
            return {};
        }
        return {QString::fromStdString(disk.path("store")),
                [&disk](bool on) { ASSERT_TRUE(disk.setReadOnly(!on)); }};
    }
    const QString blocker = temp.path() + QStringLiteral("/blocker");
    return {blocker + QStringLiteral("/store"), [blocker](bool on) {
                if (on) {
                    ASSERT_TRUE(QFile::remove(blocker));
                } else {
                    ASSERT_TRUE(QDir(blocker).removeRecursively());
                    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
                }
            }};
}

} // namespace

// A store whose folder cannot be written: on a read-only disk of its own (where one can be mounted
// here; root writes through any file mode) or under a file, where no folder can be made. Every write
// that fails is told with the folder, a batch once at its end; what was stored reads back while the
// program runs; and once the folder can be written again, the next write takes every change made
// meanwhile to the file.
TEST(SettingsStore, WritesThatFailAreToldAndKeptUntilTheFolderTakesThemAll)
{
    for (const Way way : {Way::ReadOnlyDisk, Way::UnderAFile}) {
        SCOPED_TRACE(way == Way::ReadOnlyDisk ? "read-only disk" : "under a file");
        TempSettingsStore temp;
        SmallFileSystem disk(1 << 20);
        const SwitchableFolder store = switchableFolder(way, temp, disk);
        if (store.folder.isEmpty())
            continue;
        const QString &folder = store.folder;
        const std::function<void(bool)> &writable = store.writable;
        settings::setStoreFolder(folder);
        SaveSetting("Varnetrix", "Config", "Old", "0");
        EXPECT_TRUE(settings::lastWriteOk());
        writable(false);

        QStringList told;
        const auto previous = settings::setWriteFailureHandler([&told](const QString &f) { told << f; });
        SaveSetting("Varnetrix", "Config", "A", "1");
        EXPECT_FALSE(settings::lastWriteOk());
        EXPECT_EQ(told, QStringList{folder});
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "A"), "1") << "kept in memory";
        {
            const settings::Batch batch;
            SaveSetting("Varnetrix", "Config", "B", "2");
            SaveSetting("Varnetrix", "Config", "C", "3");
            DeleteSetting("Varnetrix", "Config", "Old");
            EXPECT_EQ(told.size(), 1) << "not before the batch ends";
        }
        EXPECT_EQ(told.size(), 2) << "a batch is told once";
        EXPECT_FALSE(settings::lastWriteOk());
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "B"), "2");
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Old", "gone"), "gone");

        writable(true);
        SaveSetting("Varnetrix", "Config", "D", "4");
        EXPECT_TRUE(settings::lastWriteOk());
        EXPECT_EQ(told.size(), 2);
        settings::setWriteFailureHandler(previous);

        // A fresh look at the file: every change made while it could not be written.
        settings::setStoreFolder(folder);
        for (const auto &[key, value] : {std::pair{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}})
            EXPECT_EQ(GetSetting("Varnetrix", "Config", key), value) << key;
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Old", "gone"), "gone");
        settings::setStoreFolder(temp.path());
    }
}

namespace {

// The file's own entries, "Section/Key" -> text, read line by line apart from the store (the keys
// and texts of the test need no quoting).
std::map<QString, QString> fileEntries(const QString &path)
{
    std::map<QString, QString> result;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return result;
    QString section;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            result[section + QLatin1Char('/') + line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return result;
}

// What the store should hold, kept apart: "section/key" in lower case -> text.
using Model = std::map<QString, QString>;

QString modelKey(const QString &section, const QString &key)
{
    return (section + QLatin1Char('/') + key).toLower();
}

} // namespace

// Settings that cannot be written stay in the program's hands: through a run of changes made while
// the folder cannot be written (texts stored over and over, keys, sections and the whole
// application deleted, a configuration restored), every read gives what the program last stored
// and the file keeps what it held; the first write once the folder can be written again takes them
// all, and a new start reads them.
TEST(SettingsStore, ChangesHeldWhileTheFolderCannotBeWrittenReadBackAndReachTheFileTogether)
{
    for (const Way way : {Way::ReadOnlyDisk, Way::UnderAFile}) {
        SCOPED_TRACE(way == Way::ReadOnlyDisk ? "read-only disk" : "under a file");
        TempSettingsStore temp;
        SmallFileSystem disk(1 << 20);
        const SwitchableFolder store = switchableFolder(way, temp, disk);
        if (store.folder.isEmpty())
            continue;
        const QString &folder = store.folder;
        const std::function<void(bool)> &writable = store.writable;
        settings::setStoreFolder(folder);
        Model model;
        const auto save = [&model](const char *section, const char *key, const char *value) {
            SaveSetting("Varnetrix", section, key, value);
            model[modelKey(section, key)] = value;
        };
        save("Config", "Polus", "72");
        save("Config", "Old", "x");
        save("Channel", "Ku1", "10");
        save("Recent", "1", "a.vnx");
        ASSERT_TRUE(settings::lastWriteOk());
        const QString file = settings::applicationFile("Varnetrix");
        ASSERT_EQ(fileEntries(file).size(), 4u);

        // A configuration to restore while the folder is shut.
        const QString saved = temp.path() + QStringLiteral("/saved.cfg");
        {
            QSettings cfg(saved, QSettings::IniFormat);
            cfg.setValue("Config/Polus", "48");
            cfg.setValue("Signal/ScaleX", "False");
        }

        writable(false);
        // What the file holds while it cannot be written: the disk keeps it, the folder under a file has gone.
        const std::map<QString, QString> shut = fileEntries(file);
        EXPECT_EQ(shut.size(), way == Way::ReadOnlyDisk ? 4u : 0u);
        int told = 0;
        const auto previous = settings::setWriteFailureHandler([&told](const QString &) { ++told; });

        const QStringList sections{"Config", "Channel", "Recent", "Signal", "Marker"};
        const QStringList keys{"Polus", "Old", "Ku1", "Ku2", "1", "2", "ScaleX", "MarkerN", "New"};
        const auto readsAsModel = [&](const char *step, bool fileShut) {
            SCOPED_TRACE(step);
            for (const QString &section : sections) {
                Model inSection;
                for (const auto &[k, v] : model)
                    if (k.startsWith(section.toLower() + QLatin1Char('/')))
                        inSection[k] = v;
                for (const QString &key : keys) {
                    const auto it = model.find(modelKey(section, key));
                    // Read in another case than stored: names ignore case.
                    EXPECT_EQ(GetSetting("VARNETRIX", section.toUpper(), key.toLower(), "<none>"),
                              it == model.end() ? QString("<none>") : it->second)
                        << (section + QLatin1Char('/') + key).toStdString();
                }
                Model listed;
                for (const auto &[k, v] : GetAllSettings("Varnetrix", section))
                    listed[modelKey(section, k)] = v;
                EXPECT_EQ(listed, inSection) << section.toStdString();
                EXPECT_EQ(!settings::GetAllSections("Varnetrix").filter(section, Qt::CaseInsensitive).isEmpty(),
                          !inSection.empty())
                    << section.toStdString();
            }
            if (fileShut) {
                EXPECT_EQ(fileEntries(file), shut) << "the file is left as it was";
            }
        };

        save("Config", "Polus", "60");
        EXPECT_FALSE(settings::lastWriteOk());
        readsAsModel("a text stored over another", true);
        save("config", "POLUS", "64");
        save("Channel", "Ku2", "5");
        readsAsModel("stored again, in another case", true);
        DeleteSetting("Varnetrix", "Config", "old");
        model.erase(modelKey("Config", "Old"));
        readsAsModel("a key deleted", true);
        DeleteSetting("Varnetrix", "Channel");
        std::erase_if(model, [](const auto &e) { return e.first.startsWith("channel/"); });
        readsAsModel("a section deleted", true);
        save("Channel", "Ku1", "7");
        readsAsModel("a key of the deleted section stored again", true);
        {
            const settings::Batch batch;
            DeleteSetting("Varnetrix");
            model.clear();
            save("Recent", "1", "b.vnx");
            save("Marker", "MarkerN", "0");
        }
        readsAsModel("the application deleted and stored again", true);
        ASSERT_TRUE(settings::importApplication("Varnetrix", saved));
        model = {{"config/polus", "48"}, {"signal/scalex", "False"}};
        readsAsModel("a configuration restored", true);
        save("Config", "New", "1");
        DeleteSetting("Varnetrix", "Signal", "ScaleX");
        model.erase("signal/scalex");
        readsAsModel("changed after the restore", true);
        EXPECT_EQ(told, 10) << "every write that failed, a batch once";
        EXPECT_FALSE(settings::lastWriteOk());

        // The folder can be written again: the next write takes every change held.
        writable(true);
        save("Channel", "Ku2", "3");
        EXPECT_TRUE(settings::lastWriteOk());
        readsAsModel("written", false);
        Model inFile;
        for (const auto &[k, v] : fileEntries(file))
            inFile[k.toLower()] = v;
        EXPECT_EQ(inFile, model) << "the file holds them all";
        settings::setWriteFailureHandler(previous);

        // A new start of the program reads them.
        settings::setStoreFolder(folder);
        readsAsModel("a new start", false);
        settings::setStoreFolder(temp.path());
    }
}

// The store used from several threads at once: each thread's texts read back as it stored them,
// and the file holds them all.
TEST(SettingsStore, ThreadsStoringAtOnceKeepEveryText)
{
    TempSettingsStore temp;
    constexpr int kThreads = 4, kKeys = 20;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int k = 0; k < kKeys; ++k) {
                const QString section = QStringLiteral("T%1").arg(t), key = QStringLiteral("K%1").arg(k);
                SaveSetting("Varnetrix", section, key, QString::number(t * 1000 + k));
                if (GetSetting("Varnetrix", section, key) != QString::number(t * 1000 + k))
                    ++wrong;
                if (k % 10 == 9) {
                    const settings::Batch batch;
                    DeleteSetting("Varnetrix", section, QStringLiteral("K%1").arg(k - 1));
                }
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    const std::map<QString, QString> inFile = fileEntries(settings::applicationFile("Varnetrix"));
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k) {
            const QString path = QStringLiteral("T%1/K%2").arg(t).arg(k);
            const auto it = inFile.find(path);
            if (k % 10 == 8)
                EXPECT_TRUE(it == inFile.end()) << path.toStdString();
            else
                EXPECT_TRUE(it != inFile.end() && it->second == QString::number(t * 1000 + k)) << path.toStdString();
        }
}

// The first read of an application that cannot be had (its folder not reachable, something that is
// no file in the file's place) costs the file nothing: the store starts from the program's changes,
// a write while the file still cannot be read fails and is told, and the write that finds the file
// again keeps every key it holds, with the changes (stores and deletes) on top; from then on the
// store reads what the file holds.
TEST(SettingsStore, AFirstReadThatFailsCostsTheFileNoKey)
{
    enum class Shut { FolderUnreachable, NoFileInItsPlace };
    for (const Shut shut : {Shut::FolderUnreachable, Shut::NoFileInItsPlace}) {
        SCOPED_TRACE(shut == Shut::FolderUnreachable ? "folder unreachable" : "no file in its place");
        TempSettingsStore temp;
        const QString share = temp.path() + "/share", folder = share + "/store";
        const QString file = folder + "/Varnetrix.ini";
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            // The file as the store of earlier versions (plain QSettings) wrote it.
            QSettings before(file, QSettings::IniFormat);
            before.setValue("Config/Polus", "72");
            before.setValue("Channel/Ku1", "10");
            before.setValue("Channel/Place 1", "ВГП, верх");
            before.setValue("Recent/1", "a.vnx");
            before.setValue("Recent/2", "b.vnx");
        }
        const QString away = temp.path() + "/away";
        const auto reachable = [&](bool on) {
            if (shut == Shut::FolderUnreachable) {
                // A share that has gone: a file where its folder was.
                if (on) {
                    ASSERT_TRUE(QFile::remove(share));
                    ASSERT_TRUE(QDir().rename(away, share));
                } else {
                    ASSERT_TRUE(QDir().rename(share, away));
                    ASSERT_TRUE(QFile(share).open(QIODevice::WriteOnly));
                }
            } else {
                // The file put aside and a folder of its name in its place.
                if (on) {
                    ASSERT_TRUE(QDir(file).removeRecursively());
                    ASSERT_TRUE(QFile::rename(away, file));
                } else {
                    ASSERT_TRUE(QFile::rename(file, away));
                    ASSERT_TRUE(QDir().mkpath(file + "/inside"));
                }
            }
        };
        reachable(false);
        settings::setStoreFolder(folder);
        int told = 0;
        const auto previous = settings::setWriteFailureHandler([&told](const QString &) { ++told; });
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "none"), "none") << "not read";
        SaveSetting("Varnetrix", "Config", "A", "1");
        EXPECT_FALSE(settings::lastWriteOk()) << "a file that cannot be read is not written";
        DeleteSetting("Varnetrix", "Recent", "2");
        EXPECT_EQ(told, 2);
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "A"), "1");
        if (shut == Shut::NoFileInItsPlace) {
            EXPECT_TRUE(QFileInfo(file + "/inside").isDir()) << "what stands in the file's place is left alone";
        }

        reachable(true);
        SaveSetting("Varnetrix", "Config", "B", "2");
        EXPECT_TRUE(settings::lastWriteOk());
        EXPECT_EQ(told, 2);
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "none"), "72") << "read with the write";
        settings::setWriteFailureHandler(previous);

        const std::map<QString, QString> expected{{"Config/Polus", "72"},   {"Channel/Ku1", "10"},
                                                  {"Recent/1", "a.vnx"},    {"Config/A", "1"},
                                                  {"Config/B", "2"},        {"Channel/Place%201", "\"ВГП, верх\""}};
        EXPECT_EQ(fileEntries(file), expected);
        settings::setStoreFolder(folder);
        EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Place 1"), "ВГП, верх");
        EXPECT_EQ(GetSetting("Varnetrix", "Recent", "2", "gone"), "gone");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Varnetrix.ini"}) << "nothing left beside it";
        settings::setStoreFolder(temp.path());
    }
}

// A write that does not fit on its disk fails and is told, and the file keeps what it held, whole
// (the new text goes to a file of its own first, and takes the file's place only once written and
// synced); nothing is left beside it. Once there is room, the change is written.
TEST(SettingsStore, AWriteThatDoesNotFitLeavesTheFileWhole)
{
    TempSettingsStore temp;
    SmallFileSystem disk(64 << 10);
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    const QString folder = QString::fromStdString(disk.path("store"));
    settings::setStoreFolder(folder);
    SaveSetting("Varnetrix", "Config", "Polus", "72");
    ASSERT_TRUE(settings::lastWriteOk());
    const QString file = settings::applicationFile("Varnetrix");
    QFile filler(QString::fromStdString(disk.path("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    SaveSetting("Varnetrix", "Config", "Long", QString(20000, QLatin1Char('x')));
    EXPECT_FALSE(settings::lastWriteOk());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the file as it was";
    f.close();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Varnetrix.ini"});

    ASSERT_TRUE(filler.remove());
    SaveSetting("Varnetrix", "Config", "Agregat", "2");
    EXPECT_TRUE(settings::lastWriteOk());
    settings::setStoreFolder(folder);
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Long").size(), 20000);
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "72");
    settings::setStoreFolder(temp.path());
}

namespace {

// A key read through QSettings, as the store before read it (a text split into a list at its
// commas is the one text it was).
QString qsettingsText(QSettings &file, const QString &path)
{
    const QVariant value = file.value(path);
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(", ") : value.toString();
}

} // namespace

// Files already on users' machines were written by QSettings' INI form: the store reads them as
// QSettings reads them, writes files QSettings reads back the same, and, for the same keys, writes
// the very bytes QSettings writes (names with blanks, Cyrillic and slashes; texts with quotes,
// commas, escapes, control characters, NUL, non-BMP characters, a leading `@`; keys outside any
// section and a section named General). Hand-edited files (comments, blanks round `=`, quotes,
// lines continued, keys given twice, a section given twice) read as QSettings reads them too.
TEST(SettingsStore, FilesReadAndWriteAsTheIniFormatOfEarlierVersions)
{
    TempSettingsStore temp;
    const std::vector<std::pair<QString, QString>> entries{
        {"Config/Polus", "72"},
        {"Config/Place 1", "ВГП"},
        {"Config/Ключ с пробелом", "строка\nвторая"},
        {"Config/Path", "C:\\Data\\run 1.vnx"},
        {"Config/List", "a, b,c"},
        {"Config/At", "@Variant(x)"},
        {"Config/Quoted", " lead; \"q\" = 1 "},
        {"Config/Trailing", "x "},
        {"Config/Decimal", "0,25"},
        {"Config/Bracket", "[x]"},
        {"Config/Empty", ""},
        {"Config/Controls", QString("\t\a\x01") + "2f\x7f"},
        {"Config/Nul", QString("a") + QChar(0) + "1b"},
        {"Config/Wide", QString::fromUtf8("€ 𝄞 ё")},
        {"Config/Semicolon", ";x"},
        {"General/G", "gen"},
        {"Раздел 2/k", "v"},
        {"a/b/c", "deep"},
        {"Top", "outside any section"},
    };
    const QString byQt = temp.path() + "/qt/Varnetrix.ini";
    {
        QSettings qt(byQt, QSettings::IniFormat);
        for (const auto &[path, text] : entries)
            qt.setValue(path, text);
    }
    // Read by the store.
    settings::setStoreFolder(temp.path() + "/qt");
    for (const auto &[path, text] : entries) {
        const auto [section, key] = std::pair{path.section('/', 0, 0), path.section('/', 1)};
        const bool outside = !path.contains('/');
        EXPECT_EQ(GetSetting("Varnetrix", outside ? QString() : section, outside ? path : key, "<none>"), text)
            << path.toStdString();
    }
    // Written by the store: the same bytes, read back by QSettings the same.
    settings::setStoreFolder(temp.path() + "/store");
    {
        const settings::Batch batch;
        for (const auto &[path, text] : entries) {
            const bool outside = !path.contains('/');
            SaveSetting("Varnetrix", outside ? QString() : path.section('/', 0, 0), outside ? path : path.section('/', 1),
                        text);
        }
    }
    ASSERT_TRUE(settings::lastWriteOk());
    const QString byStore = settings::applicationFile("Varnetrix");
    QFile a(byQt), b(byStore);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());
    {
        QSettings qt(byStore, QSettings::IniFormat);
        EXPECT_EQ(qt.status(), QSettings::NoError);
        for (const auto &[path, text] : entries)
            EXPECT_EQ(qsettingsText(qt, path), text) << path.toStdString();
    }

    // Hand-edited: every key as QSettings reads it.
    const QString edited = temp.path() + "/edited/Varnetrix.ini";
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/edited"));
    QFile e(edited);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.write("\xEF\xBB\xBF; a comment\n"
            "top = 1\n"
            "[Config]\n"
            "  Polus  =  48  \n"
            "Name=\"  quoted  \" ; and a comment\n"
            "Cut=a;b\n"
            "List = x , \"y, z\" ,w\n"
            "Escapes=\\x41\\101\\q\\\\\\\"\n"
            "Continued=one\\\r\ntwo\n"
            "Twice=1\n"
            "Twice=2\n"
            "no equals sign here\n"
            "Cyr=\xD0\xB2\xD0\xB5\xD1\x80\xD1\x85\n"
            "Invalid=@Invalid()\n"
            "Bytes=@ByteArray(abc)\n"
            "[general]\n"
            "g=root\n"
            "[%General]\n"
            "h=named\n"
            "[Config]\n"
            "Again=3\n"
            "Tab=x\\t \n"
            "Blanks=a ,\\t, \" b \" \n"
            "[With%20Blank]\n"
            "k%U0439=4\n"
            "[%25general]\n"
            "p=5\n");
    e.close();
    settings::setStoreFolder(temp.path() + "/edited");
    QSettings qt(edited, QSettings::IniFormat);
    const QStringList keys = qt.allKeys();
    EXPECT_GE(keys.size(), 18);
    for (const QString &path : keys) {
        const bool outside = !path.contains('/');
        EXPECT_EQ(GetSetting("Varnetrix", outside ? QString() : path.section('/', 0, 0),
                             outside ? path : path.section('/', 1), "<none>"),
                  qsettingsText(qt, path))
            << path.toStdString();
    }
    int held = 0;
    for (const QString &section : settings::GetAllSections("Varnetrix"))
        held += GetAllSettings("Varnetrix", section).size();
    held += GetAllSettings("Varnetrix", QString()).size();
    EXPECT_EQ(held, keys.size()) << "no key QSettings does not read";
    settings::setStoreFolder(temp.path());
}
