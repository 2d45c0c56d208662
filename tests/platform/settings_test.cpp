#include "platform/settings/settings.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <utility>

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
}

// A store whose folder cannot be written: on a read-only disk of its own (where one can be mounted
// here; root writes through any file mode) or under a file, where no folder can be made. Every write
// that fails is told with the folder, a batch once at its end; what was stored reads back for the
// session; and once the folder can be written again, the next write takes every change made
// meanwhile to the file.
TEST(SettingsStore, WritesThatFailAreToldAndKeptUntilTheFolderTakesThemAll)
{
    enum class Way { ReadOnlyDisk, UnderAFile };
    for (const Way way : {Way::ReadOnlyDisk, Way::UnderAFile}) {
        SCOPED_TRACE(way == Way::ReadOnlyDisk ? "read-only disk" : "under a file");
        TempSettingsStore temp;
        SmallFileSystem disk(1 << 20);
        QString folder;
        std::function<void(bool)> writable;
        if (way == Way::ReadOnlyDisk) {
            if (!disk.available()) {
                std::cout << "read-only disk left out: " << disk.reason() << std::endl;
                continue;
            }
            folder = QString::fromStdString(disk.path("store"));
            writable = [&disk](bool on) { ASSERT_TRUE(disk.setReadOnly(!on)); };
        } else {
            const QString blocker = temp.path() + QStringLiteral("/blocker");
            folder = blocker + QStringLiteral("/store");
            // A file where the folder's own folder was.
            writable = [blocker](bool on) {
                if (on) {
                    ASSERT_TRUE(QFile::remove(blocker));
                } else {
                    ASSERT_TRUE(QDir(blocker).removeRecursively());
                    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
                }
            };
        }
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
