// Opening and saving data files through the file system, with the boxes, the notice and the
// services of the other modules.
#include "datafiles/loader.h"
#include "datafiles/modFile.h"
#include "datafiles/paging.h"
#include "shell/modRecount.h"
#include "reports/notice.h"
#include "tests/datafiles/fixtures.h"
#include "tests/datafiles/support.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/FileBytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Opening and saving run against real files in a temporary folder, while the services of other
// modules and the notice window are replaced by recorders. A test then checks what was called,
// with which value and in which order.
class DataFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<int32_t> firstPageReads;
    std::vector<int32_t> libraryErrors;
    std::vector<int32_t> stepDescs;
    int32_t pageStatus = 0;
    QStringList noticeLog;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
        // The header record lives apart from modValue and keeps its entries from one fill to the
        // next, so without this a test could save values left by an earlier one.
        modFile::DataFileHeader = {};
        // The order is fixed: the reader of the current page, the receiver of its error code, and
        // the receiver of the row count for the spectral step.
        modFile::setServices({[this] {
                                  firstPageReads.push_back(modValue.BlockNumber);
                                  return pageStatus;
                              },
                              [this](int32_t code) { libraryErrors.push_back(code); },
                              [this](int32_t n) { stepDescs.push_back(n); }});
        setNoticeHooks({[this] { noticeLog << "open"; },
                        [this](const QString &a, const QString &b, const QString &c) { noticeLog << a + "|" + b + "|" + c; },
                        [this] { noticeLog << "close"; }, [this] { noticeLog << "close wait"; }});
    }
    // The recorders capture this fixture, so they must be withdrawn before it is destroyed; a
    // later call would otherwise use a dead object.
    void TearDown() override
    {
        modFile::setServices({});
        setNoticeHooks({});
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString p = path(name);
        EXPECT_TRUE(fixtures::writeFile(p.toStdString(), bytes));
        return p;
    }
    // OpenDataFile takes its path from modValue, so the path is already replaced when an open
    // fails. A test that compares the state afterwards has to put it back.
    bool open(const QString &p)
    {
        modValue.PathFileData = p;
        return modFile::OpenDataFile();
    }
};

} // namespace

TEST_F(DataFiles, ReadThenSavedFileIsTheSameByteForByte)
{
    fixtures::VnxFile f = fixtures::sample(12);
    // Mark channels read 1.25 whatever the file holds.
    for (std::size_t i = 0; i < 32; ++i)
        if (f.ChannelType[i] == 3)
            f.Ku[i] = 1.25f;
    const auto bytes = fixtures::fileBytes(f);
    ASSERT_TRUE(open(put("in.vnx", bytes)));
    EXPECT_EQ(stepDescs, std::vector<int32_t>{64});

    // Saved under a second name, so the comparison can't read the input file by mistake.
    modValue.PathFileData = path("out.vnx");
    ASSERT_TRUE(modFile::SaveDataFile());
    const QByteArray out = readFile(path("out.vnx"));
    // The sizes must agree first, because the loop below indexes the expected bytes by the length
    // of the output.
    ASSERT_EQ(static_cast<std::size_t>(out.size()), bytes.size());
    for (int i = 0; i < out.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(out[i]), bytes[static_cast<std::size_t>(i)]) << "byte " << i;
    EXPECT_EQ(modFile::DataFileOffset, 14173);
}

TEST_F(DataFiles, StateSurvivesSaveAndOpen)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    for (long c : {1, 5, 32})
        s.ChannelOn(c) = 1;
    // From i = 10923 the product exceeds 32767 and wraps to a negative code, so both signs pass
    // through the file. The last one, 98304, becomes -32768.
    for (long i = 1; i <= 32768; ++i)
        s.SignalData(5, i) = static_cast<int16_t>(i * 3);
    s.FirstChannelActive = 5;
    // The strings here are longer than their fields or start with blanks on purpose; the
    // expectations after the reopen show what is cut and what is trimmed.
    s.Station = QString(60, u'Щ');
    s.Mode = QStringLiteral("  Нагрузка 100 МВт");
    // The file keeps this as a single-precision number, so the value that comes back is 1.1f
    // widened to double, not 1.1.
    s.RecordDuration = 1.1;
    s.Imposition = true;
    s.SensorName(4) = QStringLiteral("  ДВ-1  ");
    s.SolidFileName = QStringLiteral("rec");
    s.E140SerialNumber = QStringLiteral("12345678901234567890");
    s.Remark(3) = QStringLiteral("123456789012");
    // Only 730 characters fit. The three leading blanks take part of that room and are then
    // trimmed, which leaves 727 letters.
    s.Remark(27) = QStringLiteral("   ") + QString(797, u'ж');
    // The marker tables hold 100 entries, so a count of 120 comes back as 100.
    s.MarkerN = 120;
    s.MarkerRemark(100) = QStringLiteral("last");
    s.MarkerDate(100) = 44000.5;
    s.ViewStyle = 7;
    s.SynchroAdPorog = -32768;
    s.ChannelVolume(32) = 3;
    s.ChannelType(32) = 9;
    s.Ku(32) = 0.001f;
    s.ProbeFreq(7, 32) = 49.5f;
    s.Filter(4, 32) = 0.5f;
    s.PathFileData = path("state.vnx");
    ASSERT_TRUE(modFile::SaveDataFile());
    // 14173 bytes of header and 3 channels * 32768 samples * 2 bytes = 196608, together 210781.
    EXPECT_EQ(QFileInfo(s.PathFileData).size(), 210781);
    // Saving also updates the version in the state, not only in the file.
    EXPECT_EQ(s.FileVersionMinor, 12);
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(s.FileVersionMajor).arg(s.FileVersionMinor).arg(s.FileVersionRevision),
              QStringLiteral("1.12.379"));

    // Copied because s refers to modValue itself, which the next line resets. After the reset, the
    // values checked below can come only from the file.
    const QString p = s.PathFileData;
    resetMeasurementState();
    ASSERT_TRUE(open(p));
    EXPECT_EQ(s.SignalDataN, 32768);
    EXPECT_EQ(s.ChannelOnCount, 3);
    EXPECT_EQ(s.SignalData(5, 32768), static_cast<int16_t>(32768 * 3));
    EXPECT_EQ(s.Station, QString(50, u'Щ'));
    EXPECT_EQ(s.Mode, QStringLiteral("Нагрузка 100 МВт"));
    EXPECT_EQ(s.RecordDuration, static_cast<double>(1.1f));
    EXPECT_TRUE(s.Imposition);
    EXPECT_EQ(s.SensorName(4), QStringLiteral("ДВ-1"));
    // This name and the marker remarks keep their trailing blanks up to the field width, unlike
    // the station, mode and sensor names, which are trimmed.
    EXPECT_EQ(s.SolidFileName, QStringLiteral("rec").leftJustified(25, u' '));
    EXPECT_EQ(s.E140SerialNumber, QStringLiteral("1234567890123456"));
    EXPECT_EQ(s.Remark(3), QStringLiteral("1234567890"));
    EXPECT_EQ(s.Remark(27), QString(727, u'ж'));
    EXPECT_EQ(s.MarkerN, 100);
    EXPECT_EQ(s.MarkerRemark(100), QStringLiteral("last").leftJustified(50, u' '));
    EXPECT_EQ(s.MarkerDate(100), 44000.5);
    EXPECT_EQ(s.ViewStyle, 7);
    EXPECT_EQ(s.SynchroAdPorog, -32768);
    EXPECT_EQ(s.ChannelVolume(32), 3);
    EXPECT_EQ(s.Ku(32), 0.001f);
    EXPECT_EQ(s.ProbeFreq(7, 32), 49.5f);
    EXPECT_EQ(s.Filter(4, 32), 0.5f);
}

TEST_F(DataFiles, DifferentialSaveStoresTheFirstSixteenChannelsOnly)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 1;
    s.SignalDataN = 64;
    s.ChannelType(20) = 5;
    // Puts type 5 for channel 20 into the header record, with its on flag still 0. Both must
    // survive the differential save below.
    modFile::FillDataFileHeader();  // an earlier fill with 32 inputs

    s.ChannelDifferential = 1;
    // Neither this 7 nor the 999 samples may reach the file: with differential inputs only
    // channels 1 to 16 are stored, though channel 20 is on.
    s.ChannelType(20) = 7;
    for (long c : {1, 2, 20})
        s.ChannelOn(c) = 1;
    for (long i = 1; i <= 64; ++i) {
        s.SignalData(2, i) = static_cast<int16_t>(i);
        s.SignalData(20, i) = 999;
    }
    s.PathFileData = path("diff.vnx");
    ASSERT_TRUE(modFile::SaveDataFile());
    const QByteArray bytes = readFile(s.PathFileData);
    // Two channels of 64 samples, not three.
    ASSERT_EQ(bytes.size(), 14173 + 2 * 64 * 2);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    EXPECT_EQ(vnx::getInteger(b + 14173 + 2 * 64), 1);  // channel 2 follows channel 1
    EXPECT_EQ(vnx::getInteger(b + 14173 + 2 * 127), 64);
    // Entries 17..32 keep what the record held.
    EXPECT_EQ(vnx::getLong(b + 458 + 4 * 19), 5);
    EXPECT_EQ(vnx::getLong(b + 202 + 4 * 19), 0);
}

TEST_F(DataFiles, OpenShowsTheNoticeAndReportsAConvertedVersion)
{
    MeasurementState &s = modValue;
    const QString v11 = put("v11.vnx", fixtures::fileBytes(fixtures::sample(11)));
    const QString v12 = put("v12.vnx", fixtures::fileBytes(fixtures::sample(12)));
    s.ReminderConvertFile = true;
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Файл версии 1.11 успешно конвертирован до текущей версии 1.12"));
        // Set as if the wait window were showing; the open has to close it and clear this flag.
        s.WaitShown = true;
        ASSERT_TRUE(open(v11));
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Конвертор"));
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbInformation);
    }
    // The order counts: the notice is up with its text before the wait window goes, and the notice
    // itself closes last.
    EXPECT_EQ(noticeLog, (QStringList{"open", "Подождите, идет чтение файла ...||", "close wait", "close"}));
    EXPECT_FALSE(s.NoticeShown);
    EXPECT_FALSE(s.WaitShown);

    noticeLog.clear();
    {
        // Version 12 is the current one, so nothing is converted and no message is scripted,
        // although the reminder is still on.
        ScriptedDialogs none;
        ASSERT_TRUE(open(v12));
    }
    // A report reads its files without the notice and leaves the wait window alone.
    noticeLog.clear();
    s.ReportRunning = true;
    s.WaitShown = true;
    {
        ScriptedDialogs boxes;
        // The conversion is still reported during a report; only the notice and the wait window
        // are left out.
        boxes.expectMessage(QStringLiteral("1.11"));
        ASSERT_TRUE(open(v11));
    }
    EXPECT_TRUE(noticeLog.isEmpty());
    EXPECT_TRUE(s.WaitShown);
}

TEST_F(DataFiles, RefusedFileGetsItsMessageAndLeavesTheState)
{
    fixtures::VnxFile future = fixtures::sample(12);
    future.minor = 13;
    const std::vector<uint8_t> good = fixtures::fileBytes(fixtures::sample(12));
    // Opening a pipe for reading waits for a writer, and here there is none. The file has to be
    // refused by its kind, or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.vnx")).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {
        {path("missing.vnx"), QStringLiteral("Невозможно открыть файл данных!")},
        {path("pipe.vnx"), QStringLiteral("Невозможно открыть файл данных!")},  // would block
        {dir.path(), QStringLiteral("Невозможно открыть файл данных!")},
        {put("text.vnx", {'h', 'e', 'l', 'l', 'o'}), QStringLiteral("Указанный файл не является файлом данных Varnetrix!")},
        {put("v13.vnx", fixtures::fileBytes(future)), QStringLiteral("(v1.13).\r\nЗагрузка невозможна!")},
        {put("short.vnx", {good.begin(), good.end() - 2}), QStringLiteral("короче, чем указано в его заголовке")},
    };
    // A good file of another version and size is loaded first, so there is a real state that each
    // refusal must leave alone.
    ASSERT_TRUE(open(put("first.vnx", fixtures::fileBytes(fixtures::sample(9, 4, 100)))));
    const QByteArray before = dftest::fingerprint(modValue);
    for (const auto &[file, text] : cases) {
        noticeLog.clear();
        // Set again in every turn, because a refused open clears it as well.
        modValue.WaitShown = true;
        {
            ScriptedDialogs boxes;
            boxes.expectMessage(text);
            EXPECT_FALSE(open(file)) << file.toStdString();
            ASSERT_EQ(boxes.messages().size(), 1);
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Открытие"));
            EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
        }
        // open() has put the refused file's path here. It is restored before the comparison
        // because the name counts as part of the state.
        modValue.PathFileData = path("first.vnx");
        // Compared inside EXPECT_TRUE, so a mismatch prints the file name and not two long
        // fingerprints.
        EXPECT_TRUE(dftest::fingerprint(modValue) == before) << file.toStdString();
        EXPECT_EQ(noticeLog.last(), QStringLiteral("close"));
        EXPECT_FALSE(modValue.WaitShown);
    }
}

TEST_F(DataFiles, ContinuousRecordReadsItsFirstPageThroughThePageReader)
{
    // The header gives 0 samples: the length of a continuous record follows from the file size,
    // not from the header.
    fixtures::VnxFile f = fixtures::sample(12, 2, 0);
    f.SolidMode = -1;
    f.body.assign(2 * 3, 0);  // 3 frames
    // A page error is passed on to the error service, but the open itself still succeeds.
    pageStatus = 35;
    {
        ScriptedDialogs none;
        ASSERT_TRUE(open(put("solid.vnx", fixtures::fileBytes(f))));
    }
    // The reader is called once, with the block number already set to 1.
    EXPECT_EQ(firstPageReads, std::vector<int32_t>{1});
    EXPECT_EQ(libraryErrors, std::vector<int32_t>{35});
    // No window before (1..0): the whole page, with its spectral step.
    EXPECT_EQ(stepDescs, std::vector<int32_t>{4});
    // Three frames are held in a page of 4 rows.
    EXPECT_EQ(modValue.SignalDataN, 4);

    // Without a page reader installed the open only sizes the pages.
    modFile::setServices({});
    {
        ScriptedDialogs none;
        ASSERT_TRUE(open(path("solid.vnx")));
    }
    EXPECT_EQ(modValue.BlockCount, 1);
}

TEST_F(DataFiles, RecordPastFourGibibytesIsPagedWith64BitOffsets)
{
    fixtures::VnxFile f = fixtures::sample(12, 2, 0);
    f.SolidMode = -1;
    const QString p = put("big.vnx", fixtures::fileBytes(f));
    {
        // The inner block closes this handle before the program opens the same file.
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The LL suffix makes the product 64-bit; 6 * 1024 * 1024 * 1024 doesn't fit an int.
        ASSERT_TRUE(file.resize(14173 + 6LL * 1024 * 1024 * 1024));  // sparse: takes no disk
    }
    {
        ScriptedDialogs none;
        ASSERT_TRUE(open(p));
    }
    // 6 GiB divided by 4 bytes per frame (2 channels of 2 bytes) gives 1610612736 frames, and
    // pages of 1048576 frames make 1536 of them.
    EXPECT_EQ(modValue.SolidSamples, 1610612736.0);
    EXPECT_EQ(modValue.BlockCount, 1536);
    EXPECT_EQ(modValue.SignalDataN, 1048576);
    // Sizing the pages a second time must give the same count.
    modFile::SizeSolidBlocks();
    EXPECT_EQ(modValue.BlockCount, 1536);
    // The last page starts after 1535 whole pages, 6438256640 bytes into the data, which a 32-bit
    // offset can't hold.
    EXPECT_EQ(vnx::solidPageOffset(modValue.SolidDataOffset, 1536, 1048576, 2), 14173 + 1535LL * 1048576 * 4);
}

TEST_F(DataFiles, FailedSaveReportsAndKeepsTheOldFile)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    s.ChannelOn(1) = s.ChannelOn(2) = s.ChannelOn(3) = 1;
    s.PathFileData = put("old.vnx", {'o', 'l', 'd'});

    // The file system refuses a file over 100000 bytes half-way through the write.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // fail with EFBIG, which the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The complete file would take 210781 bytes, so the header fits and the samples don't. Only
    // the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept outside the block so that the limit and the signal handler are restored before the
    // result is checked.
    bool saved_ok = true;
    {
        ScriptedDialogs boxes;
        // The reason is the file system's own, not the cancel that follows it.
        boxes.expectMessage(QStringLiteral("Невозможно сохранить файл данных!\r\n") + s.PathFileData + QStringLiteral("\r\n")
                            + QString::fromLocal8Bit(std::strerror(EFBIG)));
        saved_ok = modFile::SaveDataFile();
        EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Сохранение"));
        EXPECT_FALSE(boxes.messages().value(0).text.contains(QStringLiteral("cancel"), Qt::CaseInsensitive));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    // The earlier content is intact, so a save that stops half-way must not write over the target
    // directly.
    EXPECT_EQ(readFile(s.PathFileData), QByteArray("old"));

    s.PathFileData = path("no/such/folder/x.vnx");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Невозможно сохранить файл данных!"));
    EXPECT_FALSE(modFile::SaveDataFile());
}

// A disk that is full: the message names it.
TEST_F(DataFiles, SaveOnAFullDiskSaysTheDiskIsFull)
{
    SmallFileSystem disk(65536);
    // The small disk can't be set up on every machine; the test is then skipped with the reason
    // and does not fail.
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    s.ChannelOn(1) = s.ChannelOn(2) = s.ChannelOn(3) = 1;
    s.PathFileData = QString::fromStdString(disk.path("full.vnx"));
    ScriptedDialogs boxes;
    // The system's reason in the program's language (Qt's own texts are loaded, as in the program).
    boxes.expectMessage(QStringLiteral("Невозможно сохранить файл данных!\r\n") + s.PathFileData + QStringLiteral("\r\n")
                        + QCoreApplication::translate("QIODevice", "No space left on device"));
    EXPECT_FALSE(modFile::SaveDataFile());
    EXPECT_TRUE(boxes.allUsed());
    // No partly written file may stay behind under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(s.PathFileData));
}

TEST_F(DataFiles, HeaderIsRewrittenInPlaceBeforeTheSamples)
{
    fixtures::VnxFile f = fixtures::sample(12, 2, 0);
    f.SolidMode = -1;
    // Three frames of two channels, 12 bytes, which have to survive the header being rewritten.
    f.body = {1, 2, 3, 4, 5, 6};
    const QString p = put("rec.vnx", fixtures::fileBytes(f));
    modValue.Station = QStringLiteral("Новая");
    modValue.SolidRecordLoaded = true;
    // WriteDataFileHeader gets only a path and writes the header record, so the state must be
    // copied into that record first.
    modFile::FillDataFileHeader();
    ASSERT_TRUE(modFile::WriteDataFileHeader(p));
    const QByteArray bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 14173 + 12);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    // Five letters and a blank: the longer name that stood here before must be padded over, not
    // only partly replaced.
    EXPECT_EQ(cp1251::decode(bytes.mid(70, 6)), QStringLiteral("Новая "));
    EXPECT_EQ(vnx::getInteger(b + 6138), -1);
    // The last of the six codes, 10 bytes into the data, is still in its place.
    EXPECT_EQ(vnx::getInteger(b + 14173 + 10), 6);

    // A new file gets the header alone.
    ASSERT_TRUE(modFile::WriteDataFileHeader(path("new.vnx")));
    EXPECT_EQ(QFileInfo(path("new.vnx")).size(), 14173);

    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Невозможно сохранить заголовок файла данных!"));
    EXPECT_FALSE(modFile::WriteDataFileHeader(path("no/such/folder/x.vnx")));
}

// ---- Nothing of the file opened before shows through ----

namespace {

// A continuous record of 3 channels of vibration with 10,922 frames: one recorded block of 32,768
// codes, a page of 16,384 rows.
fixtures::VnxFile shortContinuousRecord()
{
    fixtures::VnxFile f = fixtures::sample(12, 3, 0);
    f.SolidMode = -1;
    f.FreqADC = 32000;
    f.BlockSizeFFT = f.BlockSizeFFTa = f.BlockSizeFFTr = 16384;
    for (int c = 0; c < 3; ++c) {
        f.ChannelType[static_cast<std::size_t>(c)] = 1;
        f.Ku[static_cast<std::size_t>(c)] = 10;
    }
    // A continuous record stores its codes frame by frame, one for each channel in turn, not in
    // channel blocks. 10922 frames * 3 = 32766 codes, the most whole frames that fit into 32768.
    for (int frame = 0; frame < 10922; ++frame)
        for (int c = 1; c <= 3; ++c)
            f.body.push_back(static_cast<int16_t>(300 * std::sin(2 * 3.14159265358 * frame * c / 500.0)));
    return f;
}

} // namespace

TEST(StateLeaks, ShorterContinuousRecordAfterALongerOneGivesItsOwnBandValues)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("short.vnx"));
    ASSERT_TRUE(fixtures::writeFile(record.toStdString(), fixtures::fileBytes(shortContinuousRecord())));
    // A cyclic record of 32,768 rows with a large slow swing on every channel.
    fixtures::VnxFile cyclic = fixtures::sample(12, 3, 32768);
    // The remainder is the row within a channel's block, so every channel makes one full swing
    // over its 32768 rows, far larger than the 300 of the short record.
    for (std::size_t i = 0; i < cyclic.body.size(); ++i)
        cyclic.body[i] = static_cast<int16_t>(4000 * std::sin(2 * 3.14159265358 * static_cast<double>(i % 32768) / 32768));
    const QString longer = dir.filePath(QStringLiteral("long.vnx"));
    ASSERT_TRUE(fixtures::writeFile(longer.toStdString(), fixtures::fileBytes(cyclic)));

    // The real page reader and recount are used here, as the band values depend on the samples and
    // the window together.
    modFile::setServices({[] { return paging::ReadSolidPage(modValue.BlockNumber); }, nullptr,
                          [](int32_t n) { modRecount::AccountStepDesc(n); }});
    auto open = [](const QString &path) {
        ScriptedDialogs none;
        modValue.PathFileData = path;
        return modFile::OpenDataFile();
    };
    // Recomputes channel 1 from the current window and returns four band means and one maximum, so
    // two runs can be compared as one value.
    auto bands = [] {
        modRecount::RecountChannelParameters(1);
        const MeasurementState &s = modValue;
        return std::vector<int32_t>{s.VolumeFieldMean(0), s.VolumeFieldMean(1), s.VolumeFieldMean(2),
                                   s.VolumeFieldMean(3), s.VolumeFieldMax(0)};
    };

    resetMeasurementState();
    ASSERT_TRUE(open(record));
    ASSERT_EQ(modValue.SignalDataN, 16384);
    const std::vector<int32_t> alone = bands();
    // Without values of its own the record would give zeros, and the comparison below could pass
    // on nothing.
    ASSERT_GT(alone[0], 0) << "the record has band values of its own";

    resetMeasurementState();
    ASSERT_TRUE(open(longer));
    ASSERT_EQ(modValue.SignalEnd, 32768);
    // There is no reset between the two opens, because what the long record leaves behind is the
    // subject of the test.
    ASSERT_TRUE(open(record));
    EXPECT_EQ(modValue.SignalBegin, 1);
    // The old window ended at 32768, outside the 16384 rows of this page, so it has to be replaced
    // by the whole page.
    EXPECT_EQ(modValue.SignalEnd, 16384) << "the window lies inside the new record";
    EXPECT_EQ(bands(), alone);

    // A window inside the new record is kept.
    modValue.SignalBegin = 101;
    modValue.SignalEnd = 5000;
    ASSERT_TRUE(open(record));
    EXPECT_EQ(modValue.SignalBegin, 101);
    EXPECT_EQ(modValue.SignalEnd, 5000);
    // This test has no fixture to clean up after it, so it withdraws the services itself.
    modFile::setServices({});
}

TEST(StateLeaks, ChannelsOffInTheNewFileHoldNoSamplesOfTheOldOne)
{
    QTemporaryDir dir;
    fixtures::VnxFile four = fixtures::sample(12, 4, 256);
    const QString first = dir.filePath(QStringLiteral("four.vnx"));
    ASSERT_TRUE(fixtures::writeFile(first.toStdString(), fixtures::fileBytes(four)));
    fixtures::VnxFile three = fixtures::sample(12, 3, 128);
    const QString second = dir.filePath(QStringLiteral("three.vnx"));
    ASSERT_TRUE(fixtures::writeFile(second.toStdString(), fixtures::fileBytes(three)));

    resetMeasurementState();
    modFile::setServices({});
    ScriptedDialogs none;
    modValue.PathFileData = first;
    ASSERT_TRUE(modFile::OpenDataFile());
    // Proves that channel 4 really held samples, so the zeros found later come from the second
    // open.
    ASSERT_NE(modValue.SignalData(4, 10), 0);
    modValue.PathFileData = second;
    ASSERT_TRUE(modFile::OpenDataFile());
    // Only the 128 rows of the new file are looked at. Channel 1 is checked along with channel 4,
    // so an open that cleared everything would fail too.
    for (int row = 1; row <= 128; ++row) {
        ASSERT_EQ(modValue.SignalData(4, row), 0) << row;
        ASSERT_EQ(modValue.SignalData(1, row), fixtures::code(1, row)) << row;
    }
}
