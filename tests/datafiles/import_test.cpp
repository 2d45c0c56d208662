// Channel import: the checks of the source file with their messages, the differences question,
// the channel copied with its settings and samples, and the measurement keeping its own name.
#include "core/modValue.h"
#include "datafiles/frmImport.h"
#include "platform/settings/settings.h"
#include "tests/datafiles/fixtures.h"
#include "tests/datafiles/support.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The message for format 1.11 against the current 1.12. PlainTexts compares it with what
// versionMessage builds, and RefusedSources with what the dialog shows, so both must change with
// the wording.
const QString kOld = QStringLiteral("Файл данных сформирован в младшей версии (v1.11) программы, чем текущая.\r\n"
                                    "Импорт невозможен.");

// Each test starts from a small measurement in memory that has its own path and a saved mark, then
// runs the real form against scripted dialogs. Because path and mark are known values, a test can
// tell whether an import touched them.
class Import : public ::testing::Test {
protected:
    // A member, so it is constructed before SetUp and lives until after TearDown; the settings
    // that the form writes are read back within the test.
    TempSettingsStore store;
    QTemporaryDir dir;

    // The order matters: reset first, then load, and only then the three values below, so that
    // neither the reset nor the load can replace them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
        // The measurement in memory: channels 1..3 of 64 samples.
        ASSERT_TRUE(dftest::loadBytes(fixtures::fileBytes(fixtures::sample(12, 3, 64))).ok());
        // The index is the channel type code, so a list row showing "T4" proves that the channel's
        // type is 4.
        modValue.TypeNames = QStringList{"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
        modValue.PathFileData = QStringLiteral("/data/own.vnx");
        // Set to true so that the copy test can see a successful import turn it to false.
        modValue.DataSaved = true;
    }
    // Googletest runs this even after a failed ASSERT, so the form is unloaded however the test
    // ended.
    void TearDown() override { frmImport::Unload(); }

    // A source with channels 1 and 3 on; channel 3 holds 1000 + s.
    static fixtures::VnxFile source(int samples = 64)
    {
        // The arrays of VnxFile count from 0 and those of modValue from 1, so ChannelOn[1] below
        // turns off channel 2.
        fixtures::VnxFile f = fixtures::sample(12, 3, samples);
        f.ChannelOn[1] = 0;
        // The body holds blocks only for channels that are on. It is rebuilt as channel 1's block
        // followed directly by channel 3's, with no gap for channel 2.
        f.body.clear();
        for (int s = 1; s <= samples; ++s)
            f.body.push_back(fixtures::code(1, s));
        for (int s = 1; s <= samples; ++s)
            f.body.push_back(static_cast<int16_t>(1000 + s));
        return f;
    }
    // A failed write is recorded with EXPECT because ASSERT can't be used in a function that
    // returns a value.
    QString put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fixtures::writeFile(p.toStdString(), bytes));
        return p;
    }
    // The file dialog and the checks of the source run inside Show, so a test must script its
    // boxes before calling this.
    static frmImport *show() { return frmImport::Show(nullptr, {}); }
    static QStringList items(const QListWidget *list)
    {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->item(i)->text();
        return t;
    }
};

TEST_F(Import, PlainTexts)
{
    EXPECT_EQ(channelImport::versionMessage(1, 11), kOld);
    // Here both numbers are higher than the current 1.12; below, the current version itself gives
    // an empty text, which means accepted.
    EXPECT_EQ(channelImport::versionMessage(2, 13),
              QStringLiteral("Файл данных сформирован в старшей версии (v2.13) программы, чем текущая.\r\nИмпорт невозможен."));
    EXPECT_TRUE(channelImport::versionMessage(1, 12).isEmpty());
    EXPECT_EQ(channelImport::sampleOffset(0, 64, 1), 14173);
    // The block index counts from 0 and the sample from 1. Sample 3 of the second block lies after
    // 65536 + 2 samples of two bytes, at 14173 + 131076 = 145249.
    EXPECT_EQ(channelImport::sampleOffset(1, 65536, 3), 14173 + 2 * (65536 + 2));
}

TEST_F(Import, CancelledDialogLeavesNothingToImport)
{
    ScriptedDialogs boxes;
    boxes.expectFile(std::nullopt);
    frmImport *w = show();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(w->lstSource->count(), 0);
    EXPECT_FALSE(w->lstSource->isEnabled());
    EXPECT_FALSE(w->cmdOK->isEnabled());
    // The destination list comes from the measurement and is filled even without a source. Its row
    // is the channel number minus 1, and a channel that is off shows its number alone.
    EXPECT_EQ(w->lstDestination->count(), 32);
    EXPECT_EQ(w->lstDestination->item(1)->text(), QStringLiteral("Канал №02 T3 Place 02 Dir 02"));
    EXPECT_EQ(w->lstDestination->item(3)->text(), QStringLiteral("Канал №04"));
    EXPECT_EQ(modValue.PathFileData, QStringLiteral("/data/own.vnx"));
}

TEST_F(Import, RefusedSources)
{
    fixtures::VnxFile v11 = fixtures::sample(11, 3, 64);
    fixtures::VnxFile solid = source();
    solid.SolidMode = 1;
    std::vector<uint8_t> shortBody = fixtures::fileBytes(source());
    // Two bytes are one sample, so the body is just one sample shorter than the header promises.
    shortBody.resize(shortBody.size() - 2);
    std::vector<uint8_t> shortHeader = fixtures::fileBytes(source());
    // 5000 bytes end inside the 14173-byte header but keep the signature and version at its start,
    // so the file is reported as damaged and not as foreign.
    shortHeader.resize(5000);
    fixtures::VnxFile badType = source();
    badType.ChannelType[0] = 42;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        QString message;
    };
    const QString corrupt = QStringLiteral("Файл данных повреждён или неполон.\r\nИмпорт невозможен.");
    // Each case has one reason to be refused. The text file is longer than a header, so its length
    // can't be the cause, and own.znt holds a good source, which leaves only its extension.
    const Case cases[] = {
        {"old.vnx", fixtures::fileBytes(v11), kOld},
        {"solid.vnx", fixtures::fileBytes(solid), QStringLiteral("Файл непрерывной записи не может быть источником импорта.")},
        {"body.vnx", shortBody, corrupt},
        {"head.vnx", shortHeader, corrupt},
        {"type.vnx", fixtures::fileBytes(badType), corrupt},
        {"text.vnx", std::vector<uint8_t>(20000, 'x'), QStringLiteral("Указанный файл не является файлом данных Varnetrix!")},
        {"own.znt", fixtures::fileBytes(source()), QStringLiteral("Файл неподдерживаемого формата для импорта.")},
    };
    const QByteArray before = dftest::fingerprint(modValue);
    for (const Case &c : cases) {
        ScriptedDialogs boxes;
        boxes.expectFile(put(c.name, c.bytes)).expectMessage(c.message);
        frmImport *w = show();
        EXPECT_TRUE(boxes.allUsed()) << c.name;
        // A scripted message may match only part of the text, as the differences test shows, so
        // the whole text is compared here.
        EXPECT_EQ(boxes.messages().value(0).text, c.message) << c.name;
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Импорт"));
        EXPECT_EQ(w->lstSource->count(), 0) << c.name;
        EXPECT_FALSE(w->cmdOK->isEnabled()) << c.name;
        w->cmdClose_Click();
    }
    EXPECT_EQ(dftest::fingerprint(modValue), before) << "the measurement and its name stay";
}

TEST_F(Import, DifferencesQuestionThenTheSizeCheck)
{
    // Equal values and size: accepted without a question.
    {
        // The inner block ends this script before the second one below is created.
        ScriptedDialogs boxes;
        const QString path = put("same.vnx", fixtures::fileBytes(source()));
        boxes.expectFile(path);
        frmImport *w = show();
        EXPECT_TRUE(boxes.messages().isEmpty());
        // Channel 2 is off and gets no row, so row 1 of the source list is channel 3.
        EXPECT_EQ(items(w->lstSource), (QStringList{"Канал №01 T2 Place 01 Dir 01", "Канал №03 T4 Place 03 Dir 03"}));
        EXPECT_TRUE(w->cmdOK->isEnabled());
        // What is remembered is the full path of the file, not just its folder.
        EXPECT_EQ(modValue.InitDirOpen, path);
        EXPECT_EQ(settings::GetSetting(QStringLiteral("Varnetrix"), QStringLiteral("Config"), QStringLiteral("InitDirOpen")), path);
        EXPECT_EQ(modValue.PathFileData, QStringLiteral("/data/own.vnx"));
        w->cmdClose_Click();
    }
    // Other poles and station, half the samples: both lines, source first, then the size message.
    modValue.Polus = 72;
    modValue.Station = QStringLiteral("Другая");
    fixtures::VnxFile half = source(32);
    ScriptedDialogs boxes;
    // Yes to the differences doesn't end the checks: the size is compared afterwards, and 32
    // samples against 64 still refuse the import.
    boxes.expectFile(put("half.vnx", fixtures::fileBytes(half)))
        .expectMessage(QStringLiteral("Источник отличается от приемника!"), dialogs::vbYes)
        .expectMessage(QStringLiteral("Размерность данных источника отличается от приемника."));
    frmImport *w = show();
    ASSERT_TRUE(boxes.allUsed());
    const QString question = boxes.messages().value(0).text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("Источник отличается от приемника!\r\n\r\n"
                                                   "Количество полюсов ротора генератора: 48/72\r\n"
                                                   "Станция: Красноярская ГЭС")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("/Другая\r\n\r\nПродолжить?"))) << question.toStdString();
    // Two breaks after the heading, one between the two differences and two before the closing
    // question make 5. A third difference listed would make 6.
    EXPECT_EQ(question.count(QStringLiteral("\r\n")), 5);
    EXPECT_EQ(boxes.messages().value(1).text,
              QStringLiteral("Размерность данных источника отличается от приемника.\r\nИмпорт невозможен."));
    EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(Import, ChannelWithSettingsAndSamples)
{
    ScriptedDialogs boxes;
    boxes.expectFile(put("src.vnx", fixtures::fileBytes(source())));
    frmImport *w = show();
    ASSERT_TRUE(w->cmdOK->isEnabled());

    // Source channel 3 (the second block) into channel 5, which is off: no question.
    w->lstSource->setCurrentRow(1);
    // Row 4 is channel 5, so the settings and samples must move to another number than they had in
    // the source.
    w->lstDestination->setCurrentRow(4);
    w->cmdOK_Click();
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_EQ(modValue.ChannelOn(5), 1);
    EXPECT_EQ(modValue.ChannelType(5), 4);
    EXPECT_EQ(modValue.Place(5), QStringLiteral("Place 03"));
    EXPECT_EQ(modValue.SensorName(5), QStringLiteral("Sensor 03"));
    EXPECT_EQ(modValue.Ku(5), 3.5f);
    EXPECT_EQ(modValue.ProbeFreq(2, 5), 302.5f);
    EXPECT_EQ(modValue.Filter(4, 5), 34.25f);
    // 1001 and 1064 occur only in the source's second block, so they show that the row was turned
    // into the right block offset.
    EXPECT_EQ(modValue.SignalData(5, 1), 1001);
    EXPECT_EQ(modValue.SignalData(5, 64), 1064);
    EXPECT_EQ(modValue.ChannelOnCount, 4);
    EXPECT_EQ(modValue.PathFileData, QStringLiteral("/data/own.vnx"));
    EXPECT_FALSE(modValue.DataSaved);
    EXPECT_EQ(w->lstDestination->item(4)->text(), QStringLiteral("Канал №05 T4 Place 03 Dir 03"));

    // Into channel 1, which is on: asked; No changes nothing.
    const QByteArray before = dftest::fingerprint(modValue);
    w->lstSource->setCurrentRow(1);
    w->lstDestination->setCurrentRow(0);
    boxes.expectMessage(QStringLiteral("Импортировать данные в канал №1"), dialogs::vbNo);
    w->cmdOK_Click();
    EXPECT_EQ(dftest::fingerprint(modValue), before);

    // Yes, with the probe table kept: type, factors and samples replaced, probes stay.
    modValue.SaveProbe = true;
    // Read before the import, while channel 1 still has its own table.
    const float probe = modValue.ProbeFreq(3, 1);
    boxes.expectMessage(QStringLiteral("Импортировать данные в канал №1"), dialogs::vbYes);
    // The rows chosen before the refused question are still selected, so only the answer differs.
    w->cmdOK_Click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("Импортировать данные в канал №1"));
    EXPECT_EQ(modValue.ProbeFreq(3, 1), probe);
    EXPECT_EQ(modValue.ChannelType(1), 4);
    EXPECT_EQ(modValue.KS(1), 1003.5f);
    EXPECT_EQ(modValue.SignalData(1, 10), 1010);
    // The first index is the filter and the second the channel. 31.25 is filter 1 of source
    // channel 3, just as 34.25 above was its filter 4.
    EXPECT_EQ(modValue.Filter(1, 1), 31.25f);
}

TEST_F(Import, NothingIntoAContinuousRecord)
{
    modValue.SolidRecordLoaded = true;
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Импорт в непрерывную запись невозможен."));
    frmImport *w = show();
    EXPECT_TRUE(boxes.allUsed());
    // The refusal comes before the file dialog, so no file is asked for at all.
    EXPECT_TRUE(boxes.files().isEmpty());
    EXPECT_FALSE(w->cmdOK->isEnabled());
}

} // namespace
