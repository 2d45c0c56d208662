// The record mode's file: its name and path, the question before replacing a file, the block size.
#include "core/modValue.h"
#include "shell/recordMode.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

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

// A record file that lost its name goes beside the settings under its own name, or the first
// numbered one that is free; nothing there is replaced.
TEST(RecordMode, PlaceBesideTheSettingsNeverTakesANameInUse)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(besideSettingsPath(d, "/gone/run1.vnx"), d + "/run1.vnx");
    writeFile(d + "/run1.vnx", "x");
    ASSERT_TRUE(QDir(d).mkdir("run1 (2).vnx")); // a folder takes a name as well
    EXPECT_EQ(besideSettingsPath(d, "/gone/run1.vnx"), d + "/run1 (3).vnx");
    EXPECT_EQ(besideSettingsPath(d, "/gone/data.2024.vnx"), d + "/data.2024.vnx");
}

// The save dialog for a held record starts at the record's own name while its folder is there, else
// with that name beside the settings; the wait window's bar never leaves its range (nothing to
// write, more written than announced, an unknown size).
TEST(RecordMode, TheHeldRecordsDialogAndBar)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("run1.vnx"));
    EXPECT_EQ(heldDialogStart(record, QStringLiteral("/settings")), record);
    EXPECT_EQ(heldDialogStart(dir.filePath(QStringLiteral("gone/run1.vnx")), QStringLiteral("/settings")),
              QStringLiteral("/settings/run1.vnx"));

    const struct {
        double written, total;
        int value;
    } cases[] = {
        {0, 1000, 0},
        {1, 1000, 1},
        {999, 1000, 999},
        {1000, 1000, kSaveBarSteps},
        {2000, 1000, kSaveBarSteps},
        {500, 0, 0},
        {262144, 3 * 262144.0, 333},
        {1, std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(saveBarValue(c.written, c.total), c.value) << c.written << " of " << c.total;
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

TEST(RecordMode, ALossIsToldWithItsFramesSecondsAndFirstGap)
{
    const QString head = QStringLiteral(
        "Запись потеряла кадры: модуль не удержал данные, пока запись в файл задерживалась.\n");
    const QString tail = QStringLiteral(
        "\nФайл сохранен. Потерянных кадров в нем нет, поэтому время после разрыва сдвинуто на их длительность.");
    const struct {
        RecordLoss loss;
        double rate;
        QString text;
        int32_t pageRows = 1048576;
    } cases[] = {
        {{0, 0, 0, 0}, 100000, QString()},
        // One gap at 6.5536 s of a 100 kHz channel.
        {{1, 16792, 655360, 16792}, 100000,
         head + QStringLiteral("Потеряно кадров: 16 792 (0,17 с), разрывов: 1.\n"
                               "Первый разрыв: 6,55 с от начала записи (блок 1, отсчет 655 361), потеряно кадров: 16 792.")
             + tail},
        // Three gaps, the first on the third page: 2097161 frames at 25000 a second are 83.886 s.
        {{3, 50000, 2097161, 20000}, 25000,
         head + QStringLiteral("Потеряно кадров: 50 000 (2,00 с), разрывов: 3.\n"
                               "Первый разрыв: 83,89 с от начала записи (блок 3, отсчет 10), потеряно кадров: 20 000.")
             + tail},
        // The same gap on pages of 16384 rows: 2097161 = 128 x 16384 + 9, page 129.
        {{3, 50000, 2097161, 20000}, 25000,
         head + QStringLiteral("Потеряно кадров: 50 000 (2,00 с), разрывов: 3.\n"
                               "Первый разрыв: 83,89 с от начала записи (блок 129, отсчет 10), потеряно кадров: 20 000.")
             + tail,
         16384},
        // Without a rate no seconds are told.
        {{1, 5, 0, 5}, 0,
         head + QStringLiteral("Потеряно кадров: 5, разрывов: 1.\n"
                               "Первый разрыв: блок 1, отсчет 1, потеряно кадров: 5.")
             + tail},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lossMessage(c.loss, c.rate, c.pageRows), c.text) << c.loss.frames;
}
