#include "platform/settings/settings.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NoOverride.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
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

// The first read of an application that cannot be had (a folder without permission, its folder not
// reachable, something that is no file in the file's place) costs the file nothing: the store starts
// from the program's changes, a write while the file still cannot be read fails and is told, and the
// write that finds the file again keeps every key it holds, with the changes (stores and deletes) on
// top; a key the program read as missing and stored back at its default is no change; from then on
// the store reads what the file holds. Run as root, the folder without permission shuts the file
// only while the test's thread runs without the capabilities that let root past it (NoOverride).
TEST(SettingsStore, AFirstReadThatFailsCostsTheFileNoKey)
{
    enum class Shut { NoPermission, FolderUnreachable, NoFileInItsPlace };
    for (const Shut shut : {Shut::NoPermission, Shut::FolderUnreachable, Shut::NoFileInItsPlace}) {
        SCOPED_TRACE(shut == Shut::NoPermission        ? "no permission"
                     : shut == Shut::FolderUnreachable ? "folder unreachable"
                                                       : "no file in its place");
        std::optional<NoOverride> asUser;
        if (shut == Shut::NoPermission && !withoutOverride(asUser))
            continue;
        TempSettingsStore temp;
        const QString share = temp.path() + "/share", folder = share + "/store";
        const QString file = folder + "/Varnetrix.ini";
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            // The file as the store of earlier versions (plain QSettings) wrote it.
            QSettings before(file, QSettings::IniFormat);
            before.setValue("Config/Polus", "36");
            before.setValue("Channel/Ku1", "7,5");
            before.setValue("Channel/Place 1", "ВГП, верх");
            before.setValue("Recent/1", "a.vnx");
            before.setValue("Recent/2", "b.vnx");
        }
        const QString away = temp.path() + "/away";
        const auto reachable = [&](bool on) {
            if (shut == Shut::NoPermission) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), on ? 0755 : 0), 0);
            } else if (shut == Shut::FolderUnreachable) {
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
        EXPECT_FALSE(settings::readOk("Varnetrix"));
        int told = 0;
        const auto previous = settings::setWriteFailureHandler([&told](const QString &) { ++told; });
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "72"), "72") << "not read: the default";
        EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Ku1", "10"), "10");
        // A whole-configuration save of what was read: no change.
        SaveSetting("Varnetrix", "Config", "Polus", "72");
        SaveSetting("Varnetrix", "Channel", "Ku1", "10");
        EXPECT_EQ(told, 0) << "nothing to write";
        SaveSetting("Varnetrix", "Config", "A", "1");
        EXPECT_FALSE(settings::lastWriteOk()) << "a file that cannot be read is not written";
        EXPECT_EQ(settings::lastWriteFailure(), settings::WriteFailure::NotRead);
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
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "none"), "36") << "read with the write";
        settings::setWriteFailureHandler(previous);

        const std::map<QString, QString> expected{{"Config/Polus", "36"},   {"Channel/Ku1", "\"7,5\""},
                                                  {"Recent/1", "a.vnx"},    {"Config/A", "1"},
                                                  {"Config/B", "2"},        {"Channel/Place%201", "\"ВГП, верх\""}};
        EXPECT_EQ(fileEntries(file), expected);
        settings::setStoreFolder(folder);
        EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Place 1"), "ВГП, верх");
        EXPECT_EQ(GetSetting("Varnetrix", "Channel", "Ku1"), "7,5");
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

namespace {

// A store folder holding one settings file, as a fresh start of the program finds it.
struct StoreWithFile {
    TempSettingsStore temp;
    QString folder, file;
    explicit StoreWithFile(const QByteArray &bytes)
        : folder(temp.path() + QStringLiteral("/store")), file(folder + QStringLiteral("/Varnetrix.ini"))
    {
        QDir().mkpath(folder);
        writeFile(file, bytes);
        settings::setStoreFolder(folder);
    }
};

ino_t inodeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A write changes the lines of the keys the program changed and no other byte: comments, blank lines,
// blanks round `=`, the order of keys, and texts the form reads as lists stay as they were written.
// A text stored that the file already gives its key leaves the file alone (not even rewritten); a
// changed key gets its new text on its own line, a deleted key's line goes, a new key goes into its
// section among the keys after which its name comes, a new section among the sections by its name.
TEST(SettingsStore, AWriteChangesOnlyTheLinesOfTheKeysChanged)
{
    const QByteArray original = "; settings of unit 2\n"
                                "[Channel]\n"
                                "Ku1 = \"7,5\"\n"
                                "Ku2=10\n"
                                "SensorName1=S-3\n"
                                "\n"
                                "[Config]\n"
                                "List=a,b,,c\n"
                                "Commas=,,,,\n"
                                "Polus=36 ; poles\n"
                                "Station=GES-7\n";
    struct Case {
        const char *what;
        std::function<void()> change;
        QByteArray expected; // empty: the file as it was, not written again
    };
    const auto save = [](const char *section, const char *key, const QString &text) {
        return [=] { SaveSetting("Varnetrix", section, key, text); };
    };
    QByteArray withPolus = original, withStation = original, withoutKu2 = original, withAgregat = original,
               withSignal = original, withColor = original;
    withPolus.replace("Polus=36 ; poles\n", "Polus=48\n");
    withStation.replace("Station=GES-7\n", "Station=\"\xD0\x93\xD0\xAD\xD0\xA1-7, 2\"\n");
    withoutKu2.replace("Ku2=10\n", "");
    withAgregat.replace("[Config]\n", "[Config]\nAgregat=2\n");
    withSignal += "\n[Signal]\nScaleX=False\n";
    withColor.replace("[Config]\n", "[Color]\nColorGrid=255\n\n[Config]\n");
    const Case cases[] = {
        {"the text the file gives", save("Config", "Polus", "36"), {}},
        {"a list as the file gives it", save("Config", "List", "a, b, , c"), {}},
        {"in another case", save("CONFIG", "polus", "36"), {}},
        {"a changed text", save("Config", "Polus", "48"), withPolus},
        {"a text that needs quotes", save("Config", "Station", "ГЭС-7, 2"), withStation},
        {"a deleted key", [] { DeleteSetting("Varnetrix", "Channel", "Ku2"); }, withoutKu2},
        {"a new key", save("Config", "Agregat", "2"), withAgregat},
        {"a new last section", save("Signal", "ScaleX", "False"), withSignal},
        {"a new section between", save("Color", "ColorGrid", "255"), withColor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StoreWithFile store(original);
        const ino_t before = inodeOf(store.file);
        c.change();
        EXPECT_TRUE(settings::lastWriteOk());
        EXPECT_EQ(readFile(store.file), c.expected.isEmpty() ? original : c.expected);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(inodeOf(store.file), before) << "not written again";
        }
    }
}

// A key the program only read, or read as missing, never reaches the file: storing the text the store
// gave it (the file's, or the default it asked with) changes nothing, however often. A file that
// does not exist is not made for it.
TEST(SettingsStore, StoringWhatWasReadOrDefaultedChangesNothing)
{
    TempSettingsStore temp;
    const QString file = settings::applicationFile("Varnetrix");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "72"), "72");
    SaveSetting("Varnetrix", "Config", "Polus", "72");
    SaveSetting("Varnetrix", "Config", "POLUS", "72");
    EXPECT_FALSE(QFileInfo::exists(file)) << "nothing to write";
    SaveSetting("Varnetrix", "Config", "Polus", "36");
    SaveSetting("Varnetrix", "Config", "Polus", "72");
    EXPECT_EQ(readFile(file), "[Config]\nPolus=72\n") << "a change back is a change";
    // A key never read nor stored: stored at once, whatever its text.
    SaveSetting("Varnetrix", "Config", "Agregat", "1");
    EXPECT_EQ(readFile(file), "[Config]\nAgregat=1\nPolus=72\n");
}

// A key edited in the file from outside, or by another run of the program sharing the folder, keeps
// its edit until this run changes that key: a write of another key reads the file again and puts
// only its own change over it, a key the outside removed stays removed and one it added stays; a
// whole-configuration save of the text this run read earlier is no change. The other run is a
// process of its own that writes through its own store.
TEST(SettingsStore, AnEditFromOutsideOrAnotherRunKeepsItsEdit)
{
    StoreWithFile store("[Config]\nPolus=36\nStation=GES-7\n");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "36");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Station"), "GES-7");

    writeFile(store.file, "[Config]\nPolus=48\nExtra=1\n");
    SaveSetting("Varnetrix", "Signal", "ScaleX", "False");
    EXPECT_EQ(readFile(store.file), "[Config]\nPolus=48\nExtra=1\n\n[Signal]\nScaleX=False\n");
    SaveSetting("Varnetrix", "Config", "Polus", "36");
    SaveSetting("Varnetrix", "Config", "Station", "GES-7");
    EXPECT_EQ(readFile(store.file), "[Config]\nPolus=48\nExtra=1\n\n[Signal]\nScaleX=False\n")
        << "the texts read before the edit, stored back: no change";
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "48") << "the store reads what the write found";

    // Another run, from here on: it sets the station.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        settings::setStoreFolder(store.folder);
        SaveSetting("Varnetrix", "Config", "Station", "GES-9");
        ::_exit(settings::lastWriteOk() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SaveSetting("Varnetrix", "Signal", "ScaleY", "False");
    SaveSetting("Varnetrix", "Config", "Polus", "40");
    EXPECT_EQ(readFile(store.file),
              "[Config]\nPolus=40\nExtra=1\nStation=GES-9\n\n[Signal]\nScaleX=False\nScaleY=False\n");
}

// Keys whose names differ only in case (a file edited by hand, or written by another program) stay
// two keys through every write; a read gives the one spelled as asked, else the first, and a store
// changes that one.
TEST(SettingsStore, KeysDifferingOnlyInCaseStayTwoKeys)
{
    StoreWithFile store("[Config]\nPolus=36\npolus=40\n");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "36");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "polus"), "40");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "POLUS"), "36");
    SaveSetting("Varnetrix", "Config", "Agregat", "2");
    EXPECT_EQ(readFile(store.file), "[Config]\nAgregat=2\nPolus=36\npolus=40\n");
    SaveSetting("Varnetrix", "Config", "polus", "44");
    EXPECT_EQ(readFile(store.file), "[Config]\nAgregat=2\nPolus=36\npolus=44\n");
    settings::setStoreFolder(store.folder);
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "polus"), "44");
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "36");
}

// A settings file that is a symbolic link (to a file in another folder, relative or through a second
// link, or to a file not there yet) is written through it: the link stays as it was, its target is
// replaced whole (a new file renamed over it, never written in place), and nothing is left beside
// either.
TEST(SettingsStore, AFileBehindALinkIsWrittenThroughIt)
{
    struct Case {
        const char *what;
        QString link;   // what the store's file links to
        QString second; // a second link in the store folder, to the target ("" none)
        bool targetThere;
    };
    const Case cases[] = {
        {"a relative link", "../real/settings.ini", "", true},
        {"through a second link", "link2", "../real/settings.ini", true},
        {"to a file not there yet", "../real/settings.ini", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempSettingsStore temp;
        const QString folder = temp.path() + "/store", real = temp.path() + "/real";
        const QString target = real + "/settings.ini", file = folder + "/Varnetrix.ini";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(real));
        if (c.targetThere)
            writeFile(target, "[Config]\nPolus=36\n");
        ASSERT_EQ(::symlink(QFile::encodeName(c.link).constData(), QFile::encodeName(file).constData()), 0);
        if (!c.second.isEmpty())
            ASSERT_EQ(::symlink(QFile::encodeName(c.second).constData(),
                                QFile::encodeName(folder + "/link2").constData()), 0);
        const ino_t before = inodeOf(target);
        settings::setStoreFolder(folder);
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus", "none"), c.targetThere ? "36" : "none");
        SaveSetting("Varnetrix", "Config", "Agregat", "2");
        EXPECT_TRUE(settings::lastWriteOk());
        EXPECT_TRUE(QFileInfo(file).isSymLink()) << "the link stays";
        char text[256] = {};
        EXPECT_EQ(QString::fromUtf8(text, ::readlink(QFile::encodeName(file).constData(), text, sizeof text - 1)), c.link);
        EXPECT_EQ(QFileInfo(file).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        EXPECT_EQ(readFile(target), c.targetThere ? "[Config]\nAgregat=2\nPolus=36\n" : "[Config]\nAgregat=2\n");
        if (c.targetThere) {
            EXPECT_NE(inodeOf(target), before) << "replaced whole";
        }
        EXPECT_EQ(QDir(real).entryList(QDir::Files), QStringList{"settings.ini"});
        QStringList inStore{"Varnetrix.ini"};
        if (!c.second.isEmpty())
            inStore.prepend("link2");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System), inStore);
        settings::setStoreFolder(temp.path());
    }
}

// The temporary files that runs killed while writing left beside the file go at the next write:
// those of processes that no longer run; a running process's, and files of other names, stay. A
// read alone removes nothing.
TEST(SettingsStore, TemporariesOfAKilledRunGoAtTheNextWrite)
{
    StoreWithFile store("[Config]\nPolus=36\n");
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString dead = store.file + QStringLiteral(".tmp%1_3").arg(gone);
    const QString running = store.file + QStringLiteral(".tmp1_0"); // process 1 always runs
    const QString other = store.file + QStringLiteral(".tmpnotes");
    for (const QString &path : {dead, running, other})
        writeFile(path, QByteArray(4096, 'x'));
    EXPECT_EQ(GetSetting("Varnetrix", "Config", "Polus"), "36");
    EXPECT_TRUE(QFileInfo::exists(dead)) << "a read removes nothing";
    SaveSetting("Varnetrix", "Config", "Polus", "48");
    EXPECT_TRUE(settings::lastWriteOk());
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// The store never writes a file its reader would refuse. A text the form reads as a list keeps its
// bytes, so a file of 9 MiB of commas stays 9 MiB (joined by ", " it would pass the 16 MiB the
// reader takes). A change that would take the file past that is not written: the write fails and is
// told as too large, the file stays as it was, and the change is kept and written with the next
// write that fits. A file larger than the reader takes is not read, and so never written.
TEST(SettingsStore, NoWriteMakesAFileTheReaderRefuses)
{
    {
        QByteArray commas = "[Config]\nCommas=" + QByteArray(9 << 20, ',') + "\nPolus=36\n";
        StoreWithFile store(commas);
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Commas").size(), 2 * (9 << 20));
        SaveSetting("Varnetrix", "Config", "Polus", "48");
        EXPECT_TRUE(settings::lastWriteOk());
        commas.replace("Polus=36", "Polus=48");
        EXPECT_EQ(readFile(store.file), commas);
    }
    {
        const qsizetype room = 40;
        const QByteArray big =
            "[Config]\nBig=" + QByteArray(settings::kMaxFileBytes - 23 - room, 'x') + "\nPolus=36\n";
        ASSERT_EQ(big.size(), settings::kMaxFileBytes - room);
        StoreWithFile store(big);
        QStringList told;
        const auto previous = settings::setWriteFailureHandler([&told](const QString &f) { told << f; });
        SaveSetting("Varnetrix", "Config", "Station", QString(room, QLatin1Char('s')));
        EXPECT_FALSE(settings::lastWriteOk());
        EXPECT_EQ(settings::lastWriteFailure(), settings::WriteFailure::TooLarge);
        EXPECT_EQ(told, QStringList{store.folder});
        EXPECT_EQ(readFile(store.file), big);
        EXPECT_EQ(GetSetting("Varnetrix", "Config", "Station").size(), room) << "held for the program";
        SaveSetting("Varnetrix", "Config", "Big", "small");
        EXPECT_TRUE(settings::lastWriteOk());
        EXPECT_EQ(readFile(store.file), "[Config]\nBig=small\nPolus=36\nStation=" + QByteArray(room, 's') + "\n");
        settings::setWriteFailureHandler(previous);
    }
    {
        const QByteArray over = "[Config]\nBig=" + QByteArray(settings::kMaxFileBytes, 'x') + "\n";
        StoreWithFile store(over);
        EXPECT_FALSE(settings::readOk("Varnetrix"));
        const auto previous = settings::setWriteFailureHandler({});
        SaveSetting("Varnetrix", "Config", "Polus", "48");
        EXPECT_EQ(settings::lastWriteFailure(), settings::WriteFailure::NotRead);
        EXPECT_EQ(readFile(store.file), over);
        settings::setWriteFailureHandler(previous);
    }
}
