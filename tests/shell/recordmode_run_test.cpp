// The record command in record mode with the simulated module: the file laid down with its header
// and the module's stream behind it, the status window open while it runs, the last page read
// back from the file at the stop; a record whose file loses its name while it runs, and one on a disk
// that fills; and a record name that is refused.
#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "datafiles/header.h"
#include "platform/settings/settings.h"
#include "reports/frmWait.h"
#include "setup/frmStatusFileRecord.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/recordMode.h"
#include "tests/library/device_sim.h"
#include "tests/support/FrameClock.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/WaitUntil.h"
#include "views/signal/signalCursor.h"
#include "views/spectral/cascadeLayout.h"
#include "views/spectral/spectrKernels.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/orbitRender.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>
#include <sys/resource.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Counters on inputs 1 and 2: the code of input i at frame f is 1000 x i + f.
int16_t code(int input, int64_t frame) { return static_cast<int16_t>(1000 * input + frame); }

class RecordModeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        main = std::make_unique<frmMain>();
        main->MDIForm_Load();
        main->mnuWindowClose_Click(); // no view to redraw on every tick

        MeasurementState &s = modValue;
        for (int i = 1; i <= 32; ++i)
            s.ChannelOn(i) = i <= 2 ? 1 : 0;
        CountChannelsOn();
        s.FirstChannelActive = 1;
        s.SolidMode = true;
        s.SolidFileName = QStringLiteral(" run1 ");
        s.InitDirSave = dir.path();
        s.FreqADC = 4000; // blocks of 4096 words, a little over a second each
        s.SignalDataN = 1048576;
        s.BlockScale = 2; // left from the record looked at before
        s.ReminderFileSave = true;
        s.DataSaved = true; // nothing in memory to ask about before the record replaces it
        // These tests put the record's values in force themselves, pages of any rows among them: no
        // set-up is applied (as before the settings are loaded), so a start takes the values in force.
        s.Applied.reset();
        main->RefreshToolbarMainMenu();
    }
    void TearDown() override
    {
        if (main && main->Timer1.isActive()) {
            record()->trigger();
            waitUntil([this] { return !main->Timer1.isActive(); });
        }
        main.reset();
        mainwindowstate::leave();
    }
    QAction *record() const { return main->menuItem(QStringLiteral("mnuFileRecord")); }

    // The record file at `path`: its header's serial number and rate, and every frame of the
    // counters on inputs 1 and 2 from frame 0 on, in whole blocks of `blockBytes`, `recorded` bytes
    // in all (by default those of the record that ran last); its frames.
    static int64_t expectRecordFile(const QString &path, int64_t blockBytes, double recorded = -1)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(static_cast<double>(bytes.size()), recorded < 0 ? dll::InformationFileData() : recorded)
            << "every byte the record wrote";
        if (bytes.size() < 14173)
            return 0;
        EXPECT_EQ((bytes.size() - 14173) % blockBytes, 0) << "whole blocks";
        const vnx::HeaderRecord header =
            vnx::decodeHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), 12);
        EXPECT_EQ(header.E140SerialNumber, QStringLiteral("3T140SIM00000001"));
        EXPECT_NE(header.SolidMode, 0);
        EXPECT_EQ(header.FreqADC, modValue.FreqADC);
        const int64_t frames = (bytes.size() - 14173) / 4;
        std::vector<int16_t> body(static_cast<std::size_t>(2 * frames));
        std::memcpy(body.data(), bytes.constData() + 14173, body.size() * sizeof(int16_t));
        for (int64_t f = 0; f < frames; ++f) {
            if (body[static_cast<std::size_t>(2 * f)] != code(1, f) || body[static_cast<std::size_t>(2 * f + 1)] != code(2, f)) {
                ADD_FAILURE() << "frame " << f;
                break;
            }
        }
        return frames;
    }

    TempSettingsStore temp;
    QTemporaryDir dir;
    std::unique_ptr<frmMain> main;
};

} // namespace

TEST_F(RecordModeRun, RecordsToTheFileAndShowsItsLastPage)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    ScriptedDialogs boxes; // no question: the samples in memory are saved
    MeasurementState &s = modValue;
    const QString path = dir.filePath(QStringLiteral("run1.vnx"));

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    EXPECT_EQ(s.PathFileData, path);
    EXPECT_EQ(s.SolidDataOffset, 14173);
    EXPECT_TRUE(s.StatusRecordShown);
    EXPECT_NE(frmStatusFileRecord::instance(), nullptr);
    EXPECT_GT(s.DiskFreeSpace, 0.0);
    EXPECT_EQ(s.E140SerialNumber, QStringLiteral("3T140SIM00000001"));

    // The first block reaches the file and the ring; the page field follows the record. The ring
    // holds the frames undecimated, whatever scale the record looked at before was shown at, so
    // that its pages' clock times count whole pages.
    ASSERT_TRUE(waitUntil([&] { return s.BlockCount >= 1 && s.SignalData(1, 2048) == code(1, 2047); }));
    EXPECT_EQ(main->txtBlock->text(), QString::number(s.BlockNumber));
    // The status window has shown the file; a record that keeps up loses nothing and says nothing of it.
    const frmStatusFileRecord *status = frmStatusFileRecord::instance();
    ASSERT_TRUE(waitUntil([&] { return status->lblInfo->text().contains(QStringLiteral("байт")); }));
    EXPECT_TRUE(status->lblLost->text().isEmpty());
    EXPECT_FALSE(status->lblLost->isVisible());
    EXPECT_EQ(s.SolidPageScale, 1);

    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
    EXPECT_TRUE(record()->isEnabled());
    EXPECT_FALSE(s.StatusRecordShown);
    EXPECT_EQ(frmStatusFileRecord::instance(), nullptr);
    EXPECT_TRUE(s.DataSaved) << "a record leaves the saved state alone";
    EXPECT_TRUE(boxes.messages().isEmpty());

    // The file: the header, rewritten with this run's module, and the stream behind it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 14173 + 2 * 4096 * 2);
    ASSERT_EQ((bytes.size() - 14173) % (2 * 4096), 0) << "whole blocks";
    const vnx::HeaderRecord header = vnx::decodeHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), 12);
    EXPECT_EQ(header.E140SerialNumber, QStringLiteral("3T140SIM00000001"));
    EXPECT_NE(header.SolidMode, 0);
    EXPECT_EQ(header.FreqADC, 4000);
    const int64_t frames = (bytes.size() - 14173) / 4;
    std::vector<int16_t> body(static_cast<std::size_t>(2 * frames));
    std::memcpy(body.data(), bytes.constData() + 14173, body.size() * sizeof(int16_t));
    for (int64_t f = 0; f < frames; ++f) {
        ASSERT_EQ(body[2 * f], code(1, f)) << "frame " << f;
        ASSERT_EQ(body[2 * f + 1], code(2, f)) << "frame " << f;
    }

    // The last page at the scale in use, read from the file: every second frame, then zeros.
    EXPECT_EQ(s.BlockNumber, 1);
    EXPECT_EQ(s.BlockScale, 2);
    EXPECT_EQ(s.SolidPageScale, 2);
    EXPECT_EQ(main->txtBlock->text(), QStringLiteral("1")) << "a one-page record";
    EXPECT_EQ(s.FreqDesc, 1000);
    for (int64_t k = 0; 2 * k < frames; k += 97)
        ASSERT_EQ(s.SignalData(2, static_cast<long>(k + 1)), code(2, 2 * k)) << "row " << k;
    EXPECT_EQ(s.SignalData(1, static_cast<long>((frames + 1) / 2 + 1)), 0);
}

// The recording setup worked out the rate per channel for 32 channels (4000 Hz / 32 = 125 Hz); the
// channel table then left two on. The record runs at 4000 / 2 = 2000 frames a second: its header,
// the rate the views and speed take while it runs and the spectrum's step say so.
TEST_F(RecordModeRun, TheRatePerChannelFollowsTheChannelsOnAtTheStart)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    ScriptedDialogs boxes;
    MeasurementState &s = modValue;
    s.FreqDescR = s.FreqDesc = 125;

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    EXPECT_EQ(s.FreqDesc, 2000);
    EXPECT_DOUBLE_EQ(s.StepDesc, 2000.0 / 1048576.0);

    QFile file(dir.filePath(QStringLiteral("run1.vnx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(14173);
    ASSERT_EQ(bytes.size(), 14173);
    const vnx::HeaderRecord header = vnx::decodeHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), 12);
    EXPECT_EQ(header.FreqDesc, 2000);
    EXPECT_EQ(header.FreqDescR, 2000);
}

// A disk that keeps the first write waiting 2.5 s, longer than the module holds at 20 kHz (a block
// of 1.6 s and its 1024 words): the module drops frames. The status window shows the loss while the
// record runs; the stop says, once, how many frames went and where, as the file itself shows; the
// file keeps every frame the module gave, unchanged on both sides of the gap.
TEST_F(RecordModeRun, ARecordThatLostFramesSaysSoOnceAtTheStop)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\nfifo_words = 1024\n", "WriteStall#1");
    MeasurementState &s = modValue;
    s.FreqADC = 20000; // 10000 frames a second, blocks of 32768 words
    const QString path = dir.filePath(QStringLiteral("run1.vnx"));
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Запись потеряла кадры"));

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    frmStatusFileRecord *status = frmStatusFileRecord::instance();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !status->lblLost->text().isEmpty(); }, 30000));
    EXPECT_TRUE(status->lblLost->text().startsWith(QStringLiteral("Потеряно кадров: ")));
    EXPECT_TRUE(status->lblLost->isVisible());

    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.messages().size(), 1) << "one message, at the stop";

    // The file on its own: frames up to the gap, then the stream later by L frames.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int64_t frames = (bytes.size() - 14173) / 4;
    std::vector<int16_t> body(static_cast<std::size_t>(2 * frames));
    std::memcpy(body.data(), bytes.constData() + 14173, body.size() * sizeof(int16_t));
    int64_t g = 0;
    while (g < frames && body[static_cast<std::size_t>(2 * g)] == code(1, g))
        ++g;
    ASSERT_LT(g, frames) << "the file shows a gap";
    const int64_t L = static_cast<uint16_t>(body[static_cast<std::size_t>(2 * g)] - code(1, g));
    for (int64_t f = 0; f < frames; ++f) {
        const int64_t t = f < g ? f : f + L;
        ASSERT_EQ(body[static_cast<std::size_t>(2 * f)], code(1, t)) << "frame " << f;
        ASSERT_EQ(body[static_cast<std::size_t>(2 * f + 1)], code(2, t)) << "frame " << f;
    }

    // The message, written out from the file's own gap at 10000 frames a second.
    auto grouped = [](int64_t n) {
        QString digits = QString::number(n);
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(' '));
        return digits;
    };
    // Hundredths of a second rounded half up, in whole numbers (8350 frames are 0,84 s).
    auto seconds = [](int64_t n) {
        return QString::number(static_cast<double>((n + 50) / 100) / 100.0, 'f', 2).replace('.', ',') + QStringLiteral(" с");
    };
    const QString text = boxes.messages()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("Потеряно кадров: ") + grouped(L) + QStringLiteral(" (") + seconds(L)
                              + QStringLiteral("), разрывов: 1.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Первый разрыв: ") + seconds(g) + QStringLiteral(" от начала записи (блок 1, отсчет ")
                              + grouped(g + 1) + QStringLiteral("), потеряно кадров: ") + grouped(L) + QLatin1Char('.')))
        << text.toStdString();
    EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbExclamation);
}

// While a record fills its first page, the rows after the frames recorded hold nothing yet: the
// views and the values they show take the recorded rows only (the orbit joined the empty rows and
// drew a line to the origin). With the oscillogram and the orbit of inputs 1 and 2 (perpendicular
// probes) open, a tick's orbit ends at the last row recorded, every row it draws holds its frame,
// and the window values end on that row; the stop reads the page back from the file, over the
// frames the file holds.
TEST_F(RecordModeRun, WhileAPageFillsTheViewsTakeOnlyTheRowsRecorded)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    ScriptedDialogs boxes;
    MeasurementState &s = modValue;
    s.Direct(1) = QString::fromUtf8("ВБ");
    s.Direct(2) = QString::fromUtf8("ПБ");
    s.ChannelType(1) = s.ChannelType(2) = 0;
    s.StatusFilterConst = false;
    s.AccountOffset = false;
    main->runCommand("mnuViewSignal");
    main->runCommand("mnuViewTraectoia");
    frmViewTraectoria *orbitView = frmViewTraectoria::instance();
    ASSERT_NE(orbitView, nullptr);

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    ASSERT_TRUE(waitUntil([&] { return s.PageRowsHeld < s.SignalDataN && rowsHeld(s) >= 2048; }));
    const int32_t held = rowsHeld(s);
    ASSERT_LT(held, s.SignalDataN);
    for (int32_t row = 1; row <= held; row += 251)
        ASSERT_EQ(s.SignalData(1, row), code(1, row - 1)) << row;
    ASSERT_EQ(s.SignalData(1, held), code(1, held - 1));
    ASSERT_EQ(s.SignalData(2, held), code(2, held - 1));

    orbit::OrbitWindowState w = orbitView->w;
    ASSERT_GT(w.TraectoriaEnd, held) << "the orbit's window reaches past the rows recorded";
    const orbit::Plan plan = orbit::planTraectoria(w, s, orbit::OrbitOptions{}, orbit::metricsOf(orbitView->font()));
    ASSERT_EQ(plan.outcome, orbit::Outcome::Raw);
    EXPECT_EQ(plan.last, held);
    // The window values of the tick end on the last row recorded (no offset: the code itself).
    EXPECT_EQ(s.SignalLast(1), code(1, std::min(s.SignalEnd, held) - 1));
    // The cascade's blocks past the rows recorded have no spectrum.
    spectrview::CascadeBlockSpectrum block;
    const int32_t blockLength = spectrview::cascadeBlockLength(s.SignalDataN, 8);
    if (held < 7 * blockLength) {
        EXPECT_FALSE(block.computeBlock(s, spectrview::spectrKernels(), 1, 7, blockLength));
    }

    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
    // Two codes a frame behind the header: the frames of the file, one page, shown at the scale of
    // the record looked at before (1:2), every other frame: the rows that take frames 0, 2, 4, ...
    const int64_t frames = (QFileInfo(dir.filePath(QStringLiteral("run1.vnx"))).size() - 14173) / 4;
    ASSERT_GT(frames, held);
    ASSERT_LT(frames, s.SignalDataN);
    ASSERT_EQ(s.BlockScale, 2);
    const int64_t shown = (frames + 1) / 2;
    EXPECT_EQ(s.BlockCount, 1);
    EXPECT_EQ(rowsHeld(s), shown);
    EXPECT_EQ(s.SignalData(1, static_cast<long>(shown)), code(1, 2 * (shown - 1)));
    w = orbitView->w;
    const orbit::Plan stopped = orbit::planTraectoria(w, s, orbit::OrbitOptions{}, orbit::metricsOf(orbitView->font()));
    EXPECT_EQ(stopped.last, std::min<int64_t>(w.TraectoriaEnd, shown));
}

// The pages of a record after its stop are of the record length in memory (SignalDataN), wherever
// it came from: page k starts (k - 1) x rows frames into the record, and that is its clock (the
// time grid's first label), on the last page the stop shows and on the page before it. Input 1
// alone, a counter at 100000 frames a second, so that every row names its frame; pages of 16384
// rows (several in one block) and of 1048576 (a record just past its first page).
TEST_F(RecordModeRun, PageTimesAfterTheStopCountPagesOfTheRecordLength)
{
    SimulatedModule module("input1 = counter 1000 1\n");
    ScriptedDialogs boxes;
    MeasurementState &s = modValue;
    for (int i = 2; i <= 32; ++i)
        s.ChannelOn(i) = 0;
    CountChannelsOn();
    s.FreqADC = 100000;
    s.ViewRealTime = false;
    constexpr int64_t kRate = 100000;
    for (const int32_t rows : {16384, 1048576}) {
        SCOPED_TRACE(rows);
        s.SignalDataN = rows;
        s.BlockScale = 1;
        record()->trigger();
        ASSERT_TRUE(main->Timer1.isActive());
        // Past the first page by a little.
        ASSERT_TRUE(waitUntil([&] { return dll::InformationFileData() >= 14173 + 2.0 * (rows + 1000); }, 30000));
        record()->trigger();
        ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
        ASSERT_TRUE(boxes.messages().isEmpty());

        const int64_t frames = (QFileInfo(dir.filePath(QStringLiteral("run1.vnx"))).size() - 14173) / 2;
        const int32_t pages = static_cast<int32_t>((frames + rows - 1) / rows);
        ASSERT_GE(pages, 2);
        EXPECT_EQ(s.BlockCount, pages);
        EXPECT_EQ(s.BlockNumber, pages);
        EXPECT_EQ(main->txtBlock->text(), QString::number(pages) + QStringLiteral(" / ") + QString::number(pages));
        for (const int32_t page : {pages, pages - 1}) {
            SCOPED_TRACE(page);
            if (page != s.BlockNumber)
                main->mnuViewBlockPrevious_Click();
            ASSERT_EQ(s.BlockNumber, page);
            const int64_t start = int64_t(page - 1) * rows;
            ASSERT_EQ(s.SignalData(1, 1), code(1, start)) << "the page's first row is its first frame";
            EXPECT_EQ(FormatSignalTime(0), frameClockText(start, kRate));
            EXPECT_EQ(FormatSignalTime(777.0 / s.FreqDesc), frameClockText(start + 777, kRate));
        }
        ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("run1.vnx"))));
    }
}

// While a record runs, what is shown and analysed is its latest rows in order, with their own clock:
// past the first page (pages of 1024 rows at 1000 frames a second, three counters) the rows are the
// SignalDataN frames that end at the newest one recorded, oldest first; the time grid and the
// cursor's read-out give each row its frame's time, none in the future; the page field shows the
// page being recorded; the window values end on the newest row. With the previous data cleared at
// each page (SolidClerData) the rows are those of the page being recorded, from its first. Then the
// program's largest continuous page: pages of 1048576 rows, input 1 alone at 100000 frames a
// second, past the display ring's first wrap.
TEST_F(RecordModeRun, WhileARecordRunsItShowsItsLatestRowsWithTheirOwnTimes)
{
    struct Case {
        int32_t rows, freqADC, channels, clear;
        int64_t past; // frames recorded before the look
    } cases[] = {
        {1024, 3000, 3, 0, 3 * 1024 + 500}, // blocks of 1365 1/3 frames
        {1024, 3000, 3, 1, 3 * 1024 + 500},
        {1048576, 100000, 1, 0, 1048576 + 140000},
    };
    MeasurementState &s = modValue;
    s.ViewRealTime = false;
    s.StatusFilterConst = false;
    s.AccountOffset = false;
    main->runCommand("mnuViewSignal");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, clear " << c.clear);
        SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\ninput3 = counter 3000 1\n");
        ScriptedDialogs boxes;
        for (int i = 1; i <= 32; ++i)
            s.ChannelOn(i) = i <= c.channels ? 1 : 0;
        CountChannelsOn();
        s.FreqADC = c.freqADC;
        s.SignalDataN = c.rows;
        s.SolidClerData = c.clear;
        const int64_t rate = c.freqADC / c.channels;
        QElapsedTimer since;
        record()->trigger();
        since.start();
        ASSERT_TRUE(main->Timer1.isActive());
        ASSERT_TRUE(waitUntil([&] { return s.PageFirstFrame + rowsHeld(s) >= c.past; }, 30000));
        // The state of the last tick.
        const int64_t first = s.PageFirstFrame;
        const int32_t held = rowsHeld(s);
        const int64_t newest = first + held - 1;
        if (c.clear == 1) {
            EXPECT_EQ(first % c.rows, 0) << "from the first row of the page being recorded";
            EXPECT_GE(held, 1);
        } else {
            EXPECT_EQ(held, c.rows) << "a whole page of the latest rows";
        }
        for (int32_t row = 1; row <= held; row += 97)
            ASSERT_EQ(s.SignalData(1, row), code(1, first + row - 1)) << "row " << row << " from frame " << first;
        ASSERT_EQ(s.SignalData(1, held), code(1, newest)) << "the newest frame last";
        if (c.channels > 1) {
            ASSERT_EQ(s.SignalData(2, held), code(2, newest));
        }
        EXPECT_EQ(s.BlockNumber, newest / c.rows + 1) << "the page being recorded";
        EXPECT_EQ(main->txtBlock->text(), QString::number(newest / c.rows + 1));
        // Their own times: the first row's, the newest row's (not in the future), a cursor's.
        EXPECT_EQ(FormatSignalTime(0), frameClockText(first, rate));
        EXPECT_EQ(FormatSignalTime((held - 1.0) / s.FreqDesc), frameClockText(newest, rate));
        EXPECT_LE(static_cast<double>(newest) / static_cast<double>(rate), since.elapsed() / 1000.0 + 0.5);
        signalview::InfoBarInput in;
        in.freeCursor = true;
        in.cursorSample = held;
        const signalview::InfoBarFill fill = signalview::infoBarFill(s, in);
        EXPECT_EQ(fill.panels[signalview::PanelCursor - 1].text.value_or(QString()),
                  QStringLiteral("C1: ") + frameClockText(newest, rate) + QLatin1Char(' '));
        // The window values of the tick end on the newest row.
        EXPECT_EQ(s.SignalLast(1), code(1, first + std::min(s.SignalEnd, held) - 1));

        record()->trigger();
        ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
        ASSERT_TRUE(boxes.messages().isEmpty());
        ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("run1.vnx"))));
    }
}

// While a record runs no file is opened, through any door: a drop on the main window or a view,
// the open command's shortcut. The stop then ends the record it started: the library holds no
// record any more and the file holds what the library says it wrote.
TEST_F(RecordModeRun, AFileDroppedWhileRecordingIsRefusedAndTheStopEndsTheRecord)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    ScriptedDialogs boxes; // no box at all: neither the unsaved-data question nor a file dialog
    MeasurementState &s = modValue;
    const QString path = dir.filePath(QStringLiteral("run1.vnx"));
    const QString other = dir.filePath(QStringLiteral("other.vnx"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older file");
    }
    int reads = 0;
    // A file of other settings: recording to file off.
    commands::overrideReader(QStringLiteral("vnx"), [&] {
        ++reads;
        s.SolidMode = false;
        return true;
    });

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    ASSERT_TRUE(waitUntil([&] { return s.BlockCount >= 1; }));
    main->MDIForm_OLEDragDrop({other});
    EXPECT_TRUE(main->StatusBar->currentMessage().contains(QStringLiteral("Во время измерений")));
    DropFileOpen(QStringList{other}); // the drop handler of every view
    main->mnuFileOpen_Click();
    main->mnuFileRecentFile_Click(1);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(s.PathFileData, path);
    EXPECT_TRUE(s.SolidMode);

    record()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
    EXPECT_TRUE(boxes.messages().isEmpty());
    // No record runs in the library any more (13 would say one still does; 17 refuses the name).
    int32_t on[32] = {1, 1}, ranges[32] = {};
    char serial[17] = {};
    EXPECT_EQ(dll::ReadDataToFile(nullptr, 14173, 4096, 1, 4.0, 2, on, ranges, 0, 0, 0, 0, 0, serial, 0, 4096, 0), 17);
    EXPECT_EQ(static_cast<double>(QFileInfo(path).size()), dll::InformationFileData());
    EXPECT_EQ((QFileInfo(path).size() - 14173) % 4, 0) << "whole frames";

    // Idle again: a drop opens.
    main->MDIForm_OLEDragDrop({other});
    EXPECT_EQ(reads, 1);
}

// A header that cannot be written refuses the start and leaves no file behind.
TEST_F(RecordModeRun, AHeaderThatCannotBeWrittenLeavesNoFile)
{
    SimulatedModule module("input1 = counter 1000 1\n");
    const QString path = dir.filePath(QStringLiteral("run1.vnx"));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Невозможно сохранить заголовок файла данных!"));
        boxes.expectMessage(QStringLiteral("Невозможно сохранить заголовок!"));
        rlimit small = saved;
        small.rlim_cur = 4096; // less than the header's 14173 bytes
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        record()->trigger();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(boxes.allUsed());
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(main->Timer1.isActive());
    EXPECT_FALSE(record()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(path)) << "the empty file the start made is gone";
}

TEST_F(RecordModeRun, ANameThatWouldLeaveTheFolderIsRefused)
{
    modValue.SolidFileName = QStringLiteral("../run1");
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Недопустимое имя файла записи"));
        record()->trigger();
    }
    EXPECT_FALSE(record()->isChecked());
    EXPECT_FALSE(main->Timer1.isActive());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    QDir up(dir.path());
    up.cdUp();
    EXPECT_FALSE(QFile::exists(up.filePath(QStringLiteral("run1.vnx"))));
}

// The record's file loses its name while the record runs: its folder is removed, and in the second
// case a file takes the folder's name, so that the folder cannot be made anew. Within a few seconds
// the status window shows it in red and one message says the record goes on; it does go on, and at
// the stop every frame the record wrote is in the file written out again (under its name, else
// beside the settings), which the stop's message names and from which the last page is read.
TEST_F(RecordModeRun, AFileThatLostItsNameIsWrittenOutAgainAtTheStop)
{
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    MeasurementState &s = modValue;
    for (const bool besideSettings : {false, true}) {
        SCOPED_TRACE(besideSettings ? "beside the settings" : "under its name");
        const QString folder = dir.filePath(besideSettings ? QStringLiteral("second") : QStringLiteral("first"));
        ASSERT_TRUE(QDir().mkpath(folder));
        s.InitDirSave = folder;
        const QString path = folder + QStringLiteral("/run1.vnx");
        const QString written = besideSettings ? temp.path() + QStringLiteral("/run1.vnx") : path;
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Файл записи больше не существует под своим именем (удалён, переименован "
                                           "или удалена его папка):\n")
                            + path + QStringLiteral("\nЗапись продолжается."));
        boxes.expectMessage(besideSettings
                                ? QStringLiteral("Всё записанное сохранено рядом с настройками программы:\n") + written
                                : path + QStringLiteral("\nВсё записанное сохранено заново под этим именем."));

        record()->trigger();
        ASSERT_TRUE(main->Timer1.isActive());
        const frmStatusFileRecord *status = frmStatusFileRecord::instance();
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dll::InformationFileData() >= 14173 + 8192; }));
        EXPECT_FALSE(status->lblGone->isVisible());
        ASSERT_TRUE(QDir(folder).removeRecursively());
        if (besideSettings) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(waitUntil([&] { return status->lblGone->isVisible() && boxes.messages().size() == 1; }, 5000));
        EXPECT_LT(since.elapsed(), 3000) << "noticed within a few seconds";
        EXPECT_EQ(status->lblGone->text(),
                  QStringLiteral("Файл записи удалён или перемещён: записанное сохранится при останове"));
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbExclamation);
        // The record goes on: two more blocks.
        const double lostAt = dll::InformationFileData();
        ASSERT_TRUE(waitUntil([&] { return dll::InformationFileData() >= lostAt + 2 * 8192; }));
        EXPECT_EQ(boxes.messages().size(), 1) << "one message while it runs";

        record()->trigger();
        ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.messages().size(), 2) << "no error: the record lost nothing";
        EXPECT_EQ(s.PathFileData, written);
        EXPECT_EQ(QFileInfo(path).exists(), !besideSettings);
        const int64_t frames = expectRecordFile(written, 8192);
        EXPECT_GT(4.0 * frames + 14173, lostAt) << "frames from after the loss too";
        // The last page, read from the file written out at the scale in use: every second frame.
        EXPECT_EQ(s.BlockScale, 2);
        for (int64_t k = 0; 2 * k < frames; k += 97)
            ASSERT_EQ(s.SignalData(2, static_cast<long>(k + 1)), code(2, 2 * k)) << "row " << k;
        QFile::remove(written);
        QFile::remove(folder);
    }
}

// A record on a disk that fills (a small file system of its own, where one can be mounted here): it
// ends by itself on the write that failed; the stop's message keeps "Error: 31" and says on a second
// line that the disk is full, naming the disk and the file, which keeps the whole frames that
// reached it.
TEST_F(RecordModeRun, ARecordOnAFullDiskSaysTheDiskIsFull)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n");
    MeasurementState &s = modValue;
    const QString root = QFileInfo(QString::fromStdString(disk.path("x"))).absolutePath();
    s.InitDirSave = root;
    s.FreqADC = 100000; // blocks of 131072 words, 256 KiB: the first one does not fit behind the header
    const QString path = root + QStringLiteral("/run1.vnx");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Error: 31\nДиск ") + root + QStringLiteral(" заполнен: запись в файл ") + path
                        + QStringLiteral(" прекращена."));

    record()->trigger();
    ASSERT_TRUE(main->Timer1.isActive());
    ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
    EXPECT_FALSE(record()->isChecked());
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Varnetrix"));
    EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
    EXPECT_GT(expectRecordFile(path, 4), 0) << "whole frames of the stream";
}

// The stop of a record whose file lost its name can write it out nowhere: both places sit on one
// disk too full for a second copy (scripted: the first two write-outs fail so). The library keeps
// holding the record; the message says so and how to save it. Saved at the stop (Yes: a file chosen
// with the save dialog), before the next record, or before the end of the program: each of the
// last two asks first, and Cancel there keeps the record held and stops the record or the end. A
// name already taken, or a copy given up in the wait window, asks again. The copy runs under the
// wait window, which shows how far it has come and answers while it runs. The file written out
// is the whole record, with this run's header.
TEST_F(RecordModeRun, ARecordThatCannotBeWrittenOutIsHeldUntilItIsSaved)
{
    using modRecordMode::HeldMoment;
    enum class SavedAt { Stop, BeforeRecord, BeforeExit };
    MeasurementState &s = modValue;
    int n = 0;
    for (const SavedAt when : {SavedAt::Stop, SavedAt::BeforeRecord, SavedAt::BeforeExit}) {
        SCOPED_TRACE(static_cast<int>(when));
        const QString tag = QString::number(++n);
        // Every write-out waits 1 s before its second chunk of 256 KiB.
        SimulatedModule module("input1 = counter 1000 1\ninput2 = counter 2000 1\n",
                               "SaveDiskFull#1 SaveDiskFull#2 SaveStall#2");
        s.FreqADC = 100000; // blocks of 131072 words, 256 KiB
        s.InitDirSave = dir.filePath(QStringLiteral("lost") + tag);
        ASSERT_TRUE(QDir().mkpath(s.InitDirSave));
        const QString path = s.InitDirSave + QStringLiteral("/run1.vnx");
        const QString beside = temp.path() + QStringLiteral("/run1.vnx");
        const QString chosen = dir.filePath(QStringLiteral("chosen") + tag + QStringLiteral("/kept.vnx"));
        const QString taken = dir.filePath(QStringLiteral("taken.vnx"));
        ASSERT_TRUE(QFile(taken).open(QIODevice::WriteOnly));

        // What the wait window shows while the copy's second chunk waits, seen from inside its loop;
        // in the last case its Cancel is clicked there the first time.
        struct Seen {
            bool shown = false;
            QString text;
            int value = -1, maximum = -1;
        } seen;
        std::atomic<bool> looked{false};
        int tries = 0;
        // Runs in the wait window's loop; looks again on its next pass until the bar has moved.
        std::function<void()> look = [&] {
            frmWait *w = frmWait::instance();
            if (w && w->ProgressBar->value() == 0 && ++tries < 100) {
                QMetaObject::invokeMethod(qApp, look, Qt::QueuedConnection);
                return;
            }
            seen.shown = w && w->isVisible();
            seen.text = w ? w->lblInfo->text() : QString();
            seen.value = w ? w->ProgressBar->value() : -1;
            seen.maximum = w ? w->ProgressBar->maximum() : -1;
            if (when == SavedAt::BeforeExit && w)
                w->cmdCancel->click();
        };
        std::thread watcher([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            double written = 0;
            while (std::chrono::steady_clock::now() < until) {
                if (dll::SaveProgressRDTF(&written, nullptr, 0) == 1 && written >= 262144) {
                    QMetaObject::invokeMethod(qApp, look, Qt::QueuedConnection);
                    looked = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        struct Join {
            std::thread &t;
            ~Join() { t.join(); }
        } join{watcher};

        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Файл записи больше не существует под своим именем (удалён, переименован "
                                           "или удалена его папка):\n")
                            + path);
        boxes.expectMessage(QStringLiteral("Записанное сохранить не удалось.\n") + path
                                + QStringLiteral(": диск заполнен.\n") + beside + QStringLiteral(": диск заполнен.\n")
                                + modRecordMode::heldQuestion(HeldMoment::AtStop),
                            when == SavedAt::Stop ? dialogs::vbYes : dialogs::vbNo);
        if (when == SavedAt::Stop) {
            boxes.expectFile(chosen);
            boxes.expectMessage(QStringLiteral("Всё записанное сохранено:\n") + chosen);
        }

        record()->trigger();
        ASSERT_TRUE(main->Timer1.isActive());
        ASSERT_TRUE(waitUntil([&] { return dll::InformationFileData() >= 14173 + 262144; }));
        ASSERT_TRUE(QDir(s.InitDirSave).removeRecursively());
        ASSERT_TRUE(waitUntil([&] { return boxes.messages().size() == 1; }, 5000));
        const double lostAt = dll::InformationFileData();
        ASSERT_TRUE(waitUntil([&] { return dll::InformationFileData() >= lostAt + 262144; }));
        record()->trigger();
        ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
        const double recorded = dll::InformationFileData();
        ASSERT_GE(boxes.messages().size(), 2);
        EXPECT_EQ(boxes.messages()[1].buttons(), dialogs::vbYesNo);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(beside));

        if (when == SavedAt::Stop) {
            EXPECT_TRUE(boxes.allUsed());
            EXPECT_FALSE(modRecordMode::recordHeld());
            EXPECT_EQ(s.PathFileData, chosen) << "the record is the file written out";
            const int64_t frames = expectRecordFile(chosen, 262144, recorded);
            for (int64_t k = 0; 2 * k < frames; k += 97)
                ASSERT_EQ(s.SignalData(2, static_cast<long>(k + 1)), code(2, 2 * k)) << "row " << k;
        } else {
            EXPECT_TRUE(boxes.allUsed());
            EXPECT_TRUE(modRecordMode::recordHeld()) << "kept after No";
            EXPECT_EQ(s.PathFileData, path);
            const QString lead = modRecordMode::heldLead(path);
            const HeldMoment moment = when == SavedAt::BeforeRecord ? HeldMoment::BeforeRecord : HeldMoment::BeforeExit;
            const QString question = modRecordMode::heldQuestion(moment);
            auto ask = [&] {
                if (when == SavedAt::BeforeRecord) {
                    record()->trigger();
                    return main->Timer1.isActive();
                }
                int cancel = 0;
                main->MDIForm_QueryUnload(cancel);
                return cancel == 0;
            };
            // Cancel: nothing starts or ends, the record stays held.
            s.InitDirSave = dir.path();
            boxes.expectMessage(lead + question, dialogs::vbCancel);
            EXPECT_FALSE(ask());
            EXPECT_FALSE(record()->isChecked());
            EXPECT_TRUE(modRecordMode::recordHeld());
            EXPECT_EQ(boxes.messages().back().buttons(), dialogs::vbYesNoCancel);
            // Yes, and a name already taken; then the copy is given up (before the end), or made.
            boxes.expectMessage(lead + question, dialogs::vbYes);
            boxes.expectFile(taken);
            boxes.expectMessage(QStringLiteral("Под именем\n") + taken
                                    + QStringLiteral("\nсохранить записанное не удалось: ")
                                    + QStringLiteral("файл с таким именем уже есть.\n") + question,
                                dialogs::vbYes);
            boxes.expectFile(chosen);
            if (when == SavedAt::BeforeExit) {
                boxes.expectMessage(QStringLiteral("Под именем\n") + chosen
                                        + QStringLiteral("\nсохранить записанное не удалось: сохранение отменено.\n")
                                        + question,
                                    dialogs::vbYes);
                boxes.expectFile(chosen);
            }
            boxes.expectMessage(QStringLiteral("Всё записанное сохранено:\n") + chosen);
            EXPECT_TRUE(ask());
            EXPECT_TRUE(boxes.allUsed());
            EXPECT_FALSE(modRecordMode::recordHeld());
            expectRecordFile(chosen, 262144, recorded);
            if (when == SavedAt::BeforeRecord) {
                EXPECT_EQ(s.PathFileData, dir.filePath(QStringLiteral("run1.vnx"))) << "the new record runs";
                record()->trigger();
                ASSERT_TRUE(waitUntil([&] { return !main->Timer1.isActive(); }));
            }
        }
        EXPECT_TRUE(looked.load());
        EXPECT_TRUE(seen.shown) << "the wait window, answering while the copy runs";
        EXPECT_EQ(seen.text, modRecordMode::heldSaveWaitText(chosen));
        EXPECT_EQ(seen.maximum, modRecordMode::kSaveBarSteps);
        EXPECT_EQ(seen.value, modRecordMode::saveBarValue(262144, recorded)) << "the first chunk of " << recorded;
        EXPECT_FALSE(modValue.WaitShown) << "closed after the copy";
        for (const QString &left : QDir(QFileInfo(chosen).absolutePath()).entryList(QDir::Files))
            EXPECT_EQ(left, QStringLiteral("kept.vnx")) << "nothing of a copy given up";
        QFile::remove(taken);
        QFile::remove(dir.filePath(QStringLiteral("run1.vnx")));
    }
}
