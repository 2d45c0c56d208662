#include "platform/settings/settings.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
