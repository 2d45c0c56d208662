// Values that belong to the record in memory, whatever windows are open: the rotation speed and the
// other protocol values of a data file opened with only the rotor-shape view open, with the
// oscillogram open, and after a file of another speed; the status bar's speed, also after the
// channel table or the tachometer settings changed what the marks depend on; the status bar after
// the record setup cleared the record; the views after a report; a continuous record shorter than
// its page.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "reports/protocolOutput.h"
#include "reports/reportWizard.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "setup/frmSetupChannels.h"
#include "setup/frmSetupOtmetchick.h"
#include "setup/frmSetupRec.h"
#include "shell/statusbar.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/spectral/cascadeLayout.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/spectrKernels.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/orbitRender.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 8192;
constexpr int kRate = 1000;

// A record of a vibration sensor (input 1, a 1X of 300 codes), the tachometer (input 2, a pulse
// every `rowsPerTurn` rows) and a runout probe (input 3), at 1000 rows a second, nominally turning
// at `nominal` rpm, shown in layout `viewStyle`.
std::vector<uint8_t> record(int rowsPerTurn, double nominal, int viewStyle, int tachometerType = 3)
{
    fixtures::VnxFile f = fixtures::sample(12, 3, kRows);
    f.ChannelType[0] = 1;
    f.ChannelType[1] = tachometerType;
    f.ChannelType[2] = 0;
    for (auto &probes : f.ProbeFreq)
        probes.fill(-1);
    f.FreqDesc = f.FreqDescR = kRate;
    f.FreqRotorN = nominal;
    f.FreqOneGarmonic = kRate / static_cast<double>(rowsPerTurn);
    f.BlockSizeFFT = f.BlockSizeFFTa = f.BlockSizeFFTr = 1048576;
    f.ViewStyle = viewStyle;
    f.SolidMode = 0;
    f.body.clear();
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(static_cast<int16_t>(std::lround(300 * std::sin(2 * 3.14159265358979 * s / rowsPerTurn))));
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(static_cast<int16_t>(s % rowsPerTurn < 5 ? 2000 : 0));
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(static_cast<int16_t>(500 + std::lround(200 * std::cos(2 * 3.14159265358979 * s / rowsPerTurn))));
    return f.body.size() == 3u * kRows ? fixtures::fileBytes(f) : std::vector<uint8_t>{};
}

// A continuous record of two perpendicular runout probes (inputs 1 and 2) of `frames` frames at
// 4096 frames a second: a 1X of `amplitude` codes, 1024 rows a turn, as a sine on input 1 and a
// cosine on input 2 about a gap of 500 codes, in layout 3 (oscillogram, spectrum and orbit), with a
// probe of input 1 at the 1X.
std::vector<uint8_t> continuousRecord(int frames, int amplitude, int laterAmplitude = -1, int laterFrom = 0)
{
    fixtures::VnxFile f = fixtures::sample(12, 2, 1);
    f.FirstChannelActive = 1;
    for (int c = 0; c < 2; ++c) {
        f.ChannelType[static_cast<std::size_t>(c)] = 0;
        f.Ku[static_cast<std::size_t>(c)] = 10;
        f.Zero[static_cast<std::size_t>(c)] = 0;
        f.KS[static_cast<std::size_t>(c)] = 0;
        f.ChannelVolume[static_cast<std::size_t>(c)] = 0;
    }
    f.Direct[0] = "\xC2\xC1"; // "ВБ" and "ПБ" in Windows-1251: perpendicular directions
    f.Direct[1] = "\xCF\xC1";
    for (auto &probes : f.ProbeFreq)
        probes.fill(-1);
    f.ProbeFreq[0][0] = 4; // a probe of input 1 at the 1X
    for (auto &filters : f.Filter)
        filters.fill(-1);
    f.FreqADC = 2 * 4096;
    f.FreqDesc = f.FreqDescR = 4096;
    f.FreqRotorN = 240;
    f.FreqOneGarmonic = 4;
    f.BlockSizeFFT = f.BlockSizeFFTa = f.BlockSizeFFTr = 1048576;
    f.ViewStyle = 3;
    f.SolidMode = -1;
    f.SignalDataN = 0;
    f.body.clear();
    for (int s = 0; s < frames; ++s) {
        const double turn = 2 * 3.14159265358979 * s / 1024;
        const int a = laterAmplitude >= 0 && s >= laterFrom ? laterAmplitude : amplitude;
        f.body.push_back(static_cast<int16_t>(500 + std::lround(a * std::sin(turn + 0.3))));
        f.body.push_back(static_cast<int16_t>(500 + std::lround(a * std::cos(turn + 0.3))));
    }
    return fixtures::fileBytes(f);
}

StatusPanel *statusPanel(frmMain &m, const char *key)
{
    auto *bar = qobject_cast<MainStatusBar *>(m.StatusBar);
    return bar ? bar->panel(QString::fromLatin1(key)) : nullptr;
}

StatusPanel *freqRotorPanel(frmMain &m)
{
    return statusPanel(m, "FreqRotor");
}

class RecordValues : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mainwindowstate::start();
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    QString put(const QString &name, const std::vector<uint8_t> &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(path.toStdString(), bytes));
        return path;
    }
    void openFile(const QString &path)
    {
        ScriptedDialogs none;
        modValue.PathFileData = path;
        ASSERT_TRUE(m().OpenFile());
    }
    // The recording setup opened and applied as it stands (it clears the record in memory), then
    // closed.
    void applyRecordSetup()
    {
        m().runCommand(QStringLiteral("mnuSetupRecord"));
        frmSetupRec *setup = frmSetupRec::instance();
        ASSERT_NE(setup, nullptr);
        {
            ScriptedDialogs none;
            setup->cmdApply_Click();
        }
        setup->close();
    }
    // The protocol's values of the record in memory, by channel and parameter name, each channel
    // recomputed first as the report wizard does.
    std::map<QString, QString> protocolValues()
    {
        std::map<QString, QString> values;
        for (int32_t ch = 1; ch <= 3; ++ch) {
            modRecount::RecountChannelParameters(ch);
            for (const QString &name : wizard::parameterNames(modValue.ChannelType(ch)))
                values[QString::number(ch) + QLatin1Char(' ') + name] = wizard::parameterValue(modValue, name, ch);
        }
        return values;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RecordValues, ProtocolValuesAreTheRecordsWhateverWindowsAreOpen)
{
    // 150 rpm nominal: a pulse every 400 rows at 1000 rows a second turns at 150 rpm (100 %), one
    // every 500 rows at 120 rpm (80 %).
    const QString rotorOnly = put("rotor.vnx", record(400, 150, 4));
    const QString oscillogram = put("signal.vnx", record(400, 150, 0));
    const QString slower = put("slower.vnx", record(500, 150, 0));
    const QString speed = QString::fromUtf8("150,00 об/мин (100%) ");

    // A fresh start with only the rotor-shape view open.
    openFile(rotorOnly);
    ASSERT_TRUE(modValue.FormaRotorViewShown);
    ASSERT_FALSE(modValue.SignalViewShown);
    EXPECT_EQ(modValue.RotorSpeedText, speed);
    const std::map<QString, QString> alone = protocolValues();
    EXPECT_EQ(alone.at(QString::fromUtf8("2 Частота вращения")), speed);

    // The same record with the oscillogram open.
    openFile(oscillogram);
    ASSERT_TRUE(modValue.SignalViewShown);
    EXPECT_EQ(protocolValues(), alone);

    // After a slower record shown in the oscillogram, the rotor-shape view alone again.
    openFile(slower);
    EXPECT_EQ(modValue.RotorSpeedText, QString::fromUtf8("120,00 об/мин (80%) "));
    openFile(rotorOnly);
    ASSERT_FALSE(modValue.SignalViewShown);
    EXPECT_EQ(protocolValues(), alone);
    // A window left narrower by the record before is no window of this one.
    modValue.SignalBegin = 1001;
    modValue.SignalEnd = 3000;
    openFile(rotorOnly);
    EXPECT_EQ(protocolValues(), alone);
}

// The status bar's rotation speed is that of the record in memory, as the protocols take it, with no
// oscillogram open: after a record of another speed, after one without a tachometer (none shown), and
// after one whose tachometer gives no marks (none shown).
TEST_F(RecordValues, StatusBarSpeedIsTheRecordsWithoutAnOscillogram)
{
    const QString fast = put("fast.vnx", record(400, 150, 4));
    const QString slower = put("slower.vnx", record(500, 150, 4));
    const QString noTachometer = put("vibration.vnx", record(400, 150, 4, 1));
    StatusPanel *panel = freqRotorPanel(m());
    ASSERT_NE(panel, nullptr);

    openFile(fast);
    ASSERT_FALSE(modValue.SignalViewShown);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->text(), QString::fromUtf8("150,00 об/мин (100%) "));
    openFile(slower);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->text(), QString::fromUtf8("120,00 об/мин (80%) "));
    openFile(noTachometer);
    EXPECT_TRUE(panel->isHidden());
    openFile(fast);
    EXPECT_EQ(panel->text(), QString::fromUtf8("150,00 об/мин (100%) "));
    // The tachometer's pulses gone: no marks, no speed.
    for (int32_t r = 1; r <= modValue.SignalDataN; ++r)
        modValue.SignalData(2, r) = 0;
    commands::FindTachometerMarks();
    m().RefreshStatusBar();
    EXPECT_TRUE(panel->isHidden());
}

// The speed panel follows the marks whenever what they depend on changes, whatever is open: the
// tachometer channel switched off and on again in the channel table, and the tachometer settings'
// fixed level put above the pulses and back (2000 codes high, one every 400 rows at 1000 rows a
// second: 150 rpm, the nominal speed). With only a rotor-shape view open, the parameter bars' option
// has a pass find the marks for the spectrum it reads; without it nothing else would.
TEST_F(RecordValues, StatusBarSpeedFollowsTheChannelTableAndTheMarkSettings)
{
    const QString speed = QString::fromUtf8("150,00 об/мин (100%) ");
    struct Layout {
        int viewStyle;
        bool parameterBars;
        const char *what;
    };
    const Layout layouts[] = {{4, true, "rotor-shape view"},
                              {4, false, "rotor-shape view, no parameter bar"},
                              {0, true, "oscillogram"}};
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.what);
        for (const char *item : {"mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"})
            if (m().menuItem(QString::fromLatin1(item))->isChecked() != layout.parameterBars)
                m().runCommand(QString::fromLatin1(item));
        openFile(put(QStringLiteral("speed%1.vnx").arg(layout.viewStyle), record(400, 150, layout.viewStyle)));
        StatusPanel *panel = freqRotorPanel(m());
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(panel->isHidden());
        ASSERT_EQ(panel->text(), speed);

        // The channel table: the tachometer (input 2) off, then on again.
        m().runCommand(QStringLiteral("mnuSetupChannels"));
        frmSetupChannels *channels = frmSetupChannels::instance();
        ASSERT_NE(channels, nullptr);
        channels->chkChannel[2]->setChecked(false);
        channels->cmdApply_Click();
        EXPECT_TRUE(panel->isHidden()) << "no tachometer channel";
        channels->chkChannel[2]->setChecked(true);
        channels->cmdApply_Click();
        EXPECT_FALSE(panel->isHidden()) << "the tachometer on again";
        EXPECT_EQ(panel->text(), speed);
        EXPECT_EQ(modValue.RotorSpeedText, speed);
        channels->close();

        // The tachometer settings: a fixed level no pulse reaches finds no marks; one below the
        // pulses finds them again.
        m().runCommand(QStringLiteral("mnuSetupOtmetchick"));
        frmSetupOtmetchick *marks = frmSetupOtmetchick::instance();
        ASSERT_NE(marks, nullptr);
        marks->chkOtmetchickAuto->setChecked(false);
        marks->optOtmetchick[0]->setChecked(true);
        marks->txtOtmetchickLevel->setText(QStringLiteral("3000"));
        marks->cmdApply_Click();
        EXPECT_EQ(modValue.MarkCount, 0);
        EXPECT_TRUE(panel->isHidden()) << "no marks above 3000";
        marks->txtOtmetchickLevel->setText(QStringLiteral("1000"));
        marks->cmdApply_Click();
        EXPECT_EQ(modValue.MarkCount, kRows / 400 + (kRows % 400 != 0 ? 1 : 0));
        EXPECT_FALSE(panel->isHidden()) << "marks above 1000";
        EXPECT_EQ(panel->text(), speed);
        marks->chkOtmetchickAuto->setChecked(true);
        marks->cmdApply_Click();
        marks->close();
    }
}

// The record setup's Apply clears the samples: no panel of the status bar still describes the record
// that was in memory (its path, its date, its speed), a continuous record's pages are gone, Save asks
// for a new file rather than writing into the record's file, and a file that cannot be opened
// afterwards does not bring the old path back.
TEST_F(RecordValues, RecordSetupLeavesNothingOfTheClearedRecordOnTheStatusBar)
{
    const QString cyclic = put("cyclic.vnx", record(400, 150, 4));
    const QString continuous = put("continuous.vnx", continuousRecord(45056, 400));
    const QString unknown = put("notes.abc", std::vector<uint8_t>(16, 0));
    // The fixture's records are dated 16.07.2023 18:00; a cleared record is dated at its clearing.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString &path : {cyclic, continuous}) {
        SCOPED_TRACE(path.toStdString());
        openFile(path);
        const bool pages = modValue.SolidRecordLoaded;
        ASSERT_FALSE(statusPanel(m(), "FileData")->isHidden());
        ASSERT_TRUE(statusPanel(m(), "DateTime")->text().startsWith(QStringLiteral("16.07.2023")));
        ASSERT_EQ(freqRotorPanel(m())->isHidden(), !(modValue.ChannelType(2) == 3));
        ASSERT_EQ(m().menu(QStringLiteral("mnuViewBlock"))->menuAction()->isVisible(), pages);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        applyRecordSetup();

        EXPECT_TRUE(modValue.PathFileData.isEmpty());
        EXPECT_TRUE(statusPanel(m(), "FileData")->isHidden());
        const QString date = statusPanel(m(), "DateTime")->text();
        EXPECT_TRUE(date.startsWith(today)) << date.toStdString();
        EXPECT_TRUE(freqRotorPanel(m())->isHidden());
        EXPECT_FALSE(m().menu(QStringLiteral("mnuViewBlock"))->menuAction()->isVisible()) << "no pages";
        for (int32_t c = 1; c <= 3; ++c)
            EXPECT_EQ(modValue.SignalData(c, 1), 0);

        // Save names a new file; the record's own file is left as it was.
        {
            ScriptedDialogs save;
            save.expectFile(std::nullopt);
            m().mnuFileSave_Click();
            EXPECT_TRUE(save.allUsed());
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();

        // A file of no known kind leaves the record in memory, and no path, as they are.
        {
            ScriptedDialogs refused;
            refused.expectMessage(QString::fromUtf8("Файл неизвестного формата"));
            modValue.PathFileData = unknown;
            EXPECT_FALSE(m().OpenFile());
        }
        EXPECT_TRUE(modValue.PathFileData.isEmpty());
        EXPECT_TRUE(statusPanel(m(), "FileData")->isHidden());
    }
}

// What the views read follows the record in memory: files of other lengths (a continuous record's
// page, a cyclic record) give the cascade blocks and a scale of their own at once, and the record
// setup's Apply (an empty record) leaves no cursor read-out of the record before on the spectrum's
// bar, nor a cascade cut as that record was.
TEST_F(RecordValues, ReadoutsAndTheCascadeFollowTheRecordInMemory)
{
    const QString cyclic = put("cyclic.vnx", record(400, 150, 1));
    const QString continuous = put("continuous.vnx", continuousRecord(45056, 400));
    openFile(cyclic);
    ASSERT_TRUE(modValue.SpectrViewShown);
    m().runCommand(QStringLiteral("mnuViewSpectrum"));
    // The cascade open over each record (a file's layout may close it, the command opens it again).
    const auto cascadeOfTheRecord = [&]() -> int32_t {
        if (!frmViewSpectrum::instance())
            m().runCommand(QStringLiteral("mnuViewSpectrum"));
        frmViewSpectrum *cascade = frmViewSpectrum::instance();
        EXPECT_NE(cascade, nullptr);
        if (!cascade)
            return 0;
        EXPECT_EQ(cascade->SpectrumBlockN, spectrview::cascadeBlockLength(spectrview::cascadeRows(modValue), cascade->SpectrumCount));
        spectrview::CascadeBlockSpectrum work;
        EXPECT_EQ(cascade->CascadeMax, spectrview::cascadeMaximum(modValue, spectrview::spectrKernels(),
                                                                  modValue.FirstChannelActive, cascade->SpectrumCount,
                                                                  work));
        return cascade->CascadeMax;
    };
    cascadeOfTheRecord();
    openFile(continuous);
    ASSERT_TRUE(modValue.SolidRecordLoaded);
    ASSERT_EQ(spectrview::cascadeRows(modValue), 45056) << "the frames of the file, not the page";
    cascadeOfTheRecord();
    openFile(cyclic);
    cascadeOfTheRecord();

    // The bound cursor reads the spectrum of the record's vibration channel.
    m().SelectActiveChannel(1);
    cascadeOfTheRecord();
    frmViewSpectr *spectrum = frmViewSpectr::instance();
    ASSERT_NE(spectrum, nullptr);
    const auto panelText = [spectrum](const char *key) {
        return spectrum->StatusBar1->text(spectrum->StatusBar1->indexOf(QString::fromLatin1(key)));
    };
    if (!panelText("Cursor").startsWith(QStringLiteral("C2")))
        m().SetTypeCursorViewSpectr(1);
    ASSERT_TRUE(panelText("Cursor").startsWith(QStringLiteral("C2")));
    spectrum->pctSpectr_MouseMove(Qt::NoButton, spectrum->PictureWidth / 10.0, 10);
    ASSERT_FALSE(spectrum->CursorText.isEmpty());
    ASSERT_NE(panelText("Cursor"), "C2: - ");

    // The record setup applied: an empty record, of the set-up's length.
    applyRecordSetup();
    EXPECT_EQ(panelText("Cursor"), "C2: - ");
    EXPECT_EQ(panelText("Level"), "L: - ");
    EXPECT_EQ(cascadeOfTheRecord(), 0) << "an empty record";
}

// Paging through a continuous record (two whole pages of 1,048,576 rows and a short third): the
// second page's cascade is cut and scaled over that page, and the spectrum cursor's reading of the
// first page is not left over the second.
TEST_F(RecordValues, ReadoutsAndTheCascadeFollowThePage)
{
    const int page = 1048576;
    openFile(put("pages.vnx", continuousRecord(2 * page + 4096, 100, 800, page)));
    ASSERT_TRUE(modValue.SolidRecordLoaded);
    ASSERT_EQ(modValue.SignalDataN, page);
    ASSERT_EQ(modValue.BlockCount, 3);
    ASSERT_EQ(modValue.FirstChannelActive, 1);
    if (!frmViewSpectrum::instance())
        m().runCommand(QStringLiteral("mnuViewSpectrum"));
    frmViewSpectrum *cascade = frmViewSpectrum::instance();
    frmViewSpectr *spectrum = frmViewSpectr::instance();
    ASSERT_NE(cascade, nullptr);
    ASSERT_NE(spectrum, nullptr);
    const auto panelText = [spectrum](const char *key) {
        return spectrum->StatusBar1->text(spectrum->StatusBar1->indexOf(QString::fromLatin1(key)));
    };
    if (!panelText("Cursor").startsWith(QStringLiteral("C2")))
        m().SetTypeCursorViewSpectr(1);
    const auto maximumOfThePage = [cascade] {
        spectrview::CascadeBlockSpectrum work;
        return spectrview::cascadeMaximum(modValue, spectrview::spectrKernels(), modValue.FirstChannelActive,
                                          cascade->SpectrumCount, work);
    };
    const int32_t firstMax = maximumOfThePage();
    ASSERT_GT(firstMax, 0);
    ASSERT_EQ(cascade->CascadeMax, firstMax);
    spectrum->pctSpectr_MouseMove(Qt::NoButton, spectrum->PictureWidth / 10.0, 10);
    ASSERT_NE(panelText("Cursor"), "C2: - ");

    m().mnuViewBlockNext_Click();
    ASSERT_EQ(modValue.BlockNumber, 2);
    ASSERT_EQ(rowsHeld(modValue), page) << "a whole page";
    EXPECT_EQ(panelText("Cursor"), "C2: - ") << "the reading of the first page";
    const int32_t lastMax = maximumOfThePage();
    EXPECT_EQ(cascade->CascadeMax, lastMax);
    EXPECT_GT(lastMax, 4 * firstMax) << "the second page's 1X is eight times the first's";
}

// After a report has recomputed each channel it wrote, the views show the current channel's
// spectrum and values again (the spectrum view's redraw and its copy read them).
TEST_F(RecordValues, AfterAReportTheViewsShowTheCurrentChannel)
{
    openFile(put("signal.vnx", record(400, 150, 1)));
    ASSERT_TRUE(modValue.SpectrViewShown);
    const int32_t reported = modValue.FirstChannelActive == 3 ? 1 : 3;
    const int32_t lines = modValue.SpectrLines;
    const std::vector<double> current(modValue.SpectrAmp.data(), modValue.SpectrAmp.data() + lines);
    const int32_t probe = modValue.ProbeAmpl(0);
    {
        const reports::ReportRunScope running;
        reports::recountReportChannel(reported);
        ASSERT_NE(std::vector<double>(modValue.SpectrAmp.data(), modValue.SpectrAmp.data() + lines), current);
    }
    EXPECT_EQ(modValue.SpectrLines, lines);
    EXPECT_EQ(std::vector<double>(modValue.SpectrAmp.data(), modValue.SpectrAmp.data() + lines), current);
    EXPECT_EQ(modValue.ProbeAmpl(0), probe);
}

// A continuous record of 45,056 frames opens as one page of 65,536 rows, of which only the frames
// the file holds are analysed and drawn: the 1X is that of the sine written, the window values are
// those of the frames, and the orbit ends on the last frame (the zeros past it drew a line to the
// origin).
TEST_F(RecordValues, AContinuousRecordShorterThanItsPageIsAnalysedOverItsFrames)
{
    const int frames = 45056, amplitude = 400;
    openFile(put("record.vnx", continuousRecord(frames, amplitude)));
    const MeasurementState &s = modValue;
    ASSERT_TRUE(s.SolidRecordLoaded);
    ASSERT_EQ(s.SignalDataN, 65536);
    EXPECT_EQ(rowsHeld(s), frames);
    ASSERT_TRUE(s.SignalViewShown && s.TraectoriaViewShown);
    ASSERT_EQ(s.FreqDesc, 4096);
    // Peak to peak, in micrometres: 2 x amplitude codes x 1.25 mV / 10 mV a micrometre.
    const double expected = 2.0 * amplitude * 1.25 / 10.0;
    EXPECT_NEAR(s.ProbeAmpl(0), expected, expected / 100);
    // The window's mean and last code are those of the frames written.
    double sum = 0;
    for (int r = 0; r < frames; ++r)
        sum += 500 + std::lround(amplitude * std::sin(2 * 3.14159265358979 * r / 1024 + 0.3));
    EXPECT_NEAR(s.SignalMean(1), sum / frames, 1.0);
    const frmViewTraectoria *orbitView = frmViewTraectoria::instance();
    ASSERT_NE(orbitView, nullptr);
    orbit::OrbitWindowState w = orbitView->w;
    const orbit::Plan plan =
        orbit::planTraectoria(w, modValue, orbit::OrbitOptions{}, orbit::metricsOf(orbitView->font()));
    ASSERT_EQ(plan.outcome, orbit::Outcome::Raw);
    EXPECT_EQ(plan.last, frames);
}

// A parameter bar switched on shows the values of the record in memory: with both bars off the
// spectral peaks of another record are not made, and switching a bar on makes them (the bars showed
// the first harmonic found for the record before).
TEST_F(RecordValues, AParameterBarSwitchedOnShowsTheRecordInMemory)
{
    const char *bars[] = {"mnuSignalStatusBarParameter", "mnuSpectrStatusBarParameter"};
    openFile(put("small.vnx", continuousRecord(32768, 200)));
    ASSERT_TRUE(modValue.SignalViewShown && modValue.SpectrViewShown);
    // Peak to peak, in micrometres: 2 x amplitude codes x 1.25 mV / 10 mV a micrometre.
    EXPECT_NEAR(modValue.ProbeAmpl(0), 2.0 * 200 * 1.25 / 10, 1);
    for (const char *bar : bars) {
        ASSERT_TRUE(m().menuItem(QString::fromLatin1(bar))->isChecked()) << bar;
        m().menuItem(QString::fromLatin1(bar))->trigger();
        ASSERT_FALSE(m().menuItem(QString::fromLatin1(bar))->isChecked()) << bar;
    }
    openFile(put("large.vnx", continuousRecord(32768, 400)));
    const double expected = 2.0 * 400 * 1.25 / 10;
    frmViewSignal *signal = frmViewSignal::instance();
    frmViewSpectr *spectr = frmViewSpectr::instance();
    ASSERT_TRUE(signal && spectr);
    for (const char *bar : bars) {
        SCOPED_TRACE(bar);
        m().menuItem(QString::fromLatin1(bar))->trigger();
        EXPECT_NEAR(modValue.ProbeAmpl(0), expected, 1);
        const QString amplitude = QString::number(modValue.ProbeAmpl(0)) + QStringLiteral("мкм");
        // The oscillogram's first harmonic of a runout probe, the spectrum's probe at the 1X.
        const QString shown = bar == bars[0] ? signal->StatusBarParameter->text(2) : spectr->StatusBarParameter->text(1);
        EXPECT_TRUE(shown.contains(amplitude)) << shown.toStdString();
        m().menuItem(QString::fromLatin1(bar))->trigger();
    }
}
