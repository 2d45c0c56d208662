// The record mode's file: its name and path, the question before replacing a file, the block size.
#include "core/modValue.h"
#include "shell/recordMode.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modRecordMode;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        s.InitDirSave = dir.path();
        s.PathFileData = QStringLiteral("/earlier/file.vnx");
    }
    void TearDown() override { resetMeasurementState(); }
    QTemporaryDir dir;
    MeasurementState &s = modValue;
};

} // namespace

TEST(RecordMode, NamesThatCouldLeaveTheFolderAreRefused)
{
    const struct {
        QString name;
        bool allowed;
    } cases[] = {
        {"run1", true},
        {QStringLiteral("Запись 5"), true},
        {"run.1", true},
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {"x..y", false},
        {"a\tb", false},
        {QStringLiteral("a") + QChar(0x7F), false},
        {QStringLiteral("a") + QChar(0x85), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(solidFileNameAllowed(c.name), c.allowed) << c.name.toStdString();
}

TEST(RecordMode, PathFromTheRecordingFolderAndTheName)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/last.vnx", "x");
    ASSERT_TRUE(QDir(d).mkdir("data.2024"));
    const struct {
        QString initDirSave, name, path;
    } cases[] = {
        {d, " run1 ", d + "/run1.vnx"},
        {d + "/", "run1", d + "/run1.vnx"},
        {d + "/last.vnx", "run1", d + "/run1.vnx"},                // a file: cut back to its folder
        {d + "/data.2024", "run1", d + "/data.2024/run1.vnx"},     // a folder with a dot stays
        {d + "/missing.vnx", "run1", d + "/missing.vnx/run1.vnx"}, // nothing to cut
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordFilePath(c.initDirSave, c.name), c.path) << c.initDirSave.toStdString();
}

TEST(RecordMode, BlockHoldsMoreThanOneSecond)
{
    EXPECT_EQ(wordsPerBlock(32000), 32768);
    EXPECT_EQ(wordsPerBlock(32768), 65536);
    EXPECT_EQ(wordsPerBlock(100000), 131072);
    EXPECT_EQ(wordsPerBlock(0), 1);
    EXPECT_EQ(wordsPerBlock(2147483647), 1 << 30);
}

TEST_F(RecordFileTest, ARefusedNameStartsNothing)
{
    s.SolidFileName = QStringLiteral("../run1");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Недопустимое имя файла записи"));
    EXPECT_FALSE(PrepareRecordFile());
    EXPECT_EQ(s.PathFileData, "/earlier/file.vnx");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RecordFileTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    s.SolidFileName = QStringLiteral(" run1 ");
    const QString path = dir.filePath("run1.vnx");
    writeFile(path, "old samples");
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Имеется файл:\n") + path + QStringLiteral("\nЗаменить файл?"),
                            dialogs::vbCancel);
        EXPECT_FALSE(PrepareRecordFile());
        EXPECT_EQ(boxes.messages().front().title, QStringLiteral("Внимание"));
    }
    EXPECT_EQ(readFile(path), "old samples");
    EXPECT_EQ(s.PathFileData, "/earlier/file.vnx");
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Заменить файл?"), dialogs::vbOK);
        EXPECT_TRUE(PrepareRecordFile());
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(s.PathFileData, path);
}

TEST_F(RecordFileTest, AFileThatCannotBeDeletedIsNotRecordedOver)
{
    s.SolidFileName = QStringLiteral("run1");
    const QString path = dir.filePath("run1.vnx");
    ASSERT_TRUE(QDir(dir.path()).mkdir("run1.vnx")); // a folder of that name cannot be removed as a file
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Заменить файл?"), dialogs::vbOK);
    boxes.expectMessage(QStringLiteral("Невозможно удалить файл:\n") + path);
    EXPECT_FALSE(PrepareRecordFile());
    EXPECT_EQ(s.PathFileData, "/earlier/file.vnx");
}
