/*
 * Exercises what the report commands share: naming a protocol file, asking for its path, saving
 * and opening it, the scope of a report run, and the host callbacks that read and recount data.
 * State passes through the global modValue and reportHost(), so the fixture resets both around a
 * test. Dialogs are scripted in the order they should appear, a recording opener stands in for the
 * spreadsheet application, and files go into a temporary folder. The path test depends on its
 * order, because a choice made in one dialog decides where a later one starts.
 */
#include "core/modValue.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace reports;

class ProtocolOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        frmWait::Unload();
        // The tests install lambdas that refer to their own locals. Those locals are gone once the
        // body ends, so the host is emptied here before anything can call it.
        reportHost() = ReportHost();
        resetMeasurementState();
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // As a fixture member it exists before SetUp and outlives TearDown, so the folder remembered
    // by a test is kept for exactly that test.
    TempSettingsStore store;
    QTemporaryDir dir;
};

TEST_F(ProtocolOutput, SaveDialogStartsInTheReportFolderAndKeepsTheChosenOne)
{
    EXPECT_EQ(defaultProtocolName(QStringLiteral("Протокол"), QDate(2026, 3, 7)), "Протокол 2026-03-07.xlsx");
    modValue.ReportFolder = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    {
        ScriptedDialogs boxes;
        // std::nullopt plays Cancel, which comes back as an empty path.
        boxes.expectFile(std::nullopt);
        EXPECT_EQ(askProtocolPath(QStringLiteral("Протокол 2026-03-07.xlsx")), QString()) << "Cancel";
        ASSERT_EQ(boxes.files().size(), 1);
        EXPECT_TRUE(boxes.files()[0].save);
        EXPECT_EQ(boxes.files()[0].startPath, path(QStringLiteral("Протокол 2026-03-07.xlsx")));
        EXPECT_TRUE(boxes.files()[0].filter.contains(QStringLiteral("*.xlsx")));
    }
    {
        ScriptedDialogs boxes;
        boxes.expectFile(path(QStringLiteral("out/итог"))); // no extension
        // The missing extension is added: "out/итог" comes back as "out/итог.xlsx".
        EXPECT_EQ(askProtocolPath(QStringLiteral("p.xlsx")), path(QStringLiteral("out/итог.xlsx")));
    }
    // With ReportFolder empty, the folder can only come from the choice made in the dialog above.
    modValue.ReportFolder.clear();
    EXPECT_EQ(QDir(protocolFolder()), QDir(path(QStringLiteral("out")))) << "the folder chosen last is kept";
    // A start folder given by the caller comes before it, when it exists.
    {
        ScriptedDialogs boxes;
        // Both dialogs are cancelled, so neither changes the remembered folder. The second call
        // names a folder that does not exist and falls back to "out".
        boxes.expectFile(std::nullopt).expectFile(std::nullopt);
        askProtocolPath(QStringLiteral("p.xlsx"), QString(), dir.path());
        askProtocolPath(QStringLiteral("p.xlsx"), QString(), path(QStringLiteral("gone")));
        ASSERT_EQ(boxes.files().size(), 2);
        EXPECT_EQ(boxes.files()[0].startPath, path(QStringLiteral("p.xlsx")));
        EXPECT_EQ(boxes.files()[1].startPath, path(QStringLiteral("out/p.xlsx")));
    }
}

TEST_F(ProtocolOutput, ExistingFileIsReplacedOnlyAfterTheQuestionAndTheTemplateIsRefused)
{
    const QString old = path(QStringLiteral("old.xlsx"));
    const QString templ = path(QStringLiteral("шаблон.xlsx"));
    writeFile(old, "old");
    writeFile(templ, "template");
    ScriptedDialogs boxes;
    // The script in order: the template is picked and refused, the old file is picked and the
    // question is answered Cancel, then it is picked again and confirmed. Each refusal leads to a
    // new dialog, three in all.
    boxes.expectFile(templ)
        .expectMessage(QStringLiteral("Шаблон"))
        .expectFile(old)
        .expectMessage(QStringLiteral("Заменить?"), dialogs::vbCancel)
        .expectFile(old)
        .expectMessage(QStringLiteral("Заменить?"), dialogs::vbOK);
    // The template is passed with "/./" in its path, so a plain comparison of strings would not
    // recognise it as the file chosen in the dialog.
    EXPECT_EQ(askProtocolPath(QStringLiteral("p.xlsx"), dir.path() + QStringLiteral("/./шаблон.xlsx")), old);
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.files()[1].startPath, templ) << "the dialog comes again at the refused name";
    EXPECT_EQ(readFile(old), "old") << "nothing is written by the question";
}

TEST_F(ProtocolOutput, SavedProtocolIsOpenedAndAFailureSaysWhyAndKeepsTheOldFile)
{
    spreadsheet::Workbook book;
    book.setValue({1, 2}, QStringLiteral("ВГП - Биение - ВБ"));
    RecordingOpener opener;
    const QString target = path(QStringLiteral("p.xlsx"));
    EXPECT_TRUE(saveAndOpenProtocol(book, target, QStringLiteral("Протокол")));
    EXPECT_EQ(opener.opened, QStringList{target});
    EXPECT_TRUE(QFileInfo(target).size() > 0);

    // Cannot be written: a missing folder; a name taken by a folder with a file in it.
    const QString taken = path(QStringLiteral("taken.xlsx"));
    QDir(dir.path()).mkpath(QStringLiteral("taken.xlsx"));
    // The file inside makes the folder non-empty; its content, read back after the loop, shows
    // that the failed save left the folder alone.
    writeFile(taken + QStringLiteral("/kept"), "old protocol");
    for (const QString &target : {path(QStringLiteral("missing/p.xlsx")), taken}) {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("не записан"));
        EXPECT_FALSE(saveAndOpenProtocol(book, target, QStringLiteral("Протокол")));
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
        EXPECT_EQ(boxes.messages()[0].title, "Протокол");
        // More than one line break means at least three lines of text in the box.
        EXPECT_GT(boxes.messages()[0].text.count(QStringLiteral("\r\n")), 1) << "where and why";
    }
    EXPECT_EQ(readFile(taken + QStringLiteral("/kept")), "old protocol");
    EXPECT_EQ(opener.opened.size(), 1) << "a file not written is not opened";

    // Written, but no application opens it: the box says that it was written and where, under the
    // title it is given; a protocol cut short by Cancel is not called a success.
    opener.succeed = false;
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Открыть его не удалось")).expectMessage(QStringLiteral("Открыть его не удалось"));
    EXPECT_FALSE(openProtocolFile(target, QStringLiteral("Протокол")));
    // The last argument marks a protocol cut short: the icon turns from information to exclamation
    // and the word for success is left out, but the path is still given.
    EXPECT_FALSE(openProtocolFile(target, QStringLiteral("Протокол"), false));
    ASSERT_EQ(boxes.messages().size(), 2);
    EXPECT_EQ(boxes.messages()[0].title, "Протокол");
    EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbInformation);
    EXPECT_EQ(boxes.messages()[0].text, writtenProtocolText(target, true));
    EXPECT_TRUE(writtenProtocolText(target, true).startsWith("Протокол успешно сформирован.\r\n"));
    EXPECT_TRUE(writtenProtocolText(target, true).contains(QDir::toNativeSeparators(target)));
    EXPECT_EQ(boxes.messages()[1].icon(), dialogs::vbExclamation);
    EXPECT_FALSE(boxes.messages()[1].text.contains("успешно"));
    EXPECT_TRUE(boxes.messages()[1].text.contains(QDir::toNativeSeparators(target)));
}

TEST_F(ProtocolOutput, RunScopeClearsTheStateOnEveryWayOut)
{
    {
        ReportRunScope scope;
        EXPECT_TRUE(modValue.ReportRunning);
        frmWait::Show();
    }
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
    EXPECT_EQ(frmWait::instance(), nullptr);

    // The scope's destructor runs while the exception unwinds the block, so the flags are cleared
    // without any code in the failing report.
    EXPECT_THROW(
        {
            ReportRunScope scope;
            frmWait::Show();
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
}

TEST_F(ProtocolOutput, ReportFilesOpenThroughTheHostAndTheDataQuestionComesFirst)
{
    QStringList asked;
    bool read = false;
    reportHost().openFile = [&] {
        // The callback takes no arguments: loadReportFile has to put the path into
        // modValue.PathFileData before it calls the host, and it returns the host's answer.
        asked << modValue.PathFileData;
        return read;
    };
    EXPECT_FALSE(loadReportFile(QStringLiteral("/data/a.vnx")));
    read = true;
    EXPECT_TRUE(loadReportFile(QStringLiteral("/data/b.vnx")));
    EXPECT_EQ(asked, (QStringList{"/data/a.vnx", "/data/b.vnx"}));

    int recounted = 0;
    reportHost().recountChannel = [&](int32_t ch) { recounted = ch; };
    recountReportChannel(7);
    EXPECT_EQ(recounted, 7);

    modValue.DataSaved = true;
    EXPECT_TRUE(confirmReplaceData()) << "nothing at risk: no question";
    // Unsaved data together with the reminder switched on brings up the question; No stops the
    // caller and Yes lets it go on.
    modValue.DataSaved = false;
    modValue.ReminderFileSave = true;
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbNo)
        .expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
    EXPECT_FALSE(confirmReplaceData());
    EXPECT_TRUE(confirmReplaceData());
}
