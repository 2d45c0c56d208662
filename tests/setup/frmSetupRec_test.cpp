// The recording setup dialog: its derived values, rate verdict, slider, name check and disk
// information as plain values; the window's load, edits, Apply, OK, Cancel and the lock while a
// measurement runs.
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/disk/diskSpace.h"
#include "platform/settings/settings.h"
#include "setup/acquisitionSetup.h"
#include "setup/frmSetupChannels.h"
#include "setup/frmSetupRec.h"
#include "shell/commandTable.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/support/WaitUntil.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace sr = setupRec;

TEST(SetupRecValues, DerivedValuesOfTheCyclicTab)
{
    const sr::Derived d = sr::derive(72, 50, 17, 32768, 4);
    const sr::Texts t = sr::texts(d, 17, 32768);
    EXPECT_EQ(t.fr, QStringLiteral("83,33"));
    EXPECT_EQ(t.oneRotor, QStringLiteral("0,72"));
    EXPECT_EQ(t.fg, QStringLiteral("1,39"));
    EXPECT_EQ(t.stepDesc, QStringLiteral("0,082"));
    EXPECT_EQ(d.freqDescR, 2677);
    EXPECT_EQ(t.timeRec, QStringLiteral("00:00:12.241"));
    EXPECT_EQ(d.total, 10708);
    EXPECT_EQ(t.freqDescADC, QStringLiteral("10 708"));

    // Few samples over many revolutions: at least 1 Hz.
    EXPECT_EQ(sr::derive(2, 50, 524288, 512, 4).freqDescR, 1);

    // Mains 99999999 x 120 overflows 32 bits; the rate beyond 32 bits counts as too high.
    const sr::Derived big = sr::derive(2, 99999999, 2, 512, 1);
    EXPECT_DOUBLE_EQ(big.freqRotorN, 5999999940.0);
    EXPECT_EQ(big.freqDescR, 2147483647);
    EXPECT_EQ(sr::rateVerdict(big.total), sr::Rate::Above);
}

TEST(SetupRecValues, FieldsHoldWholeNumbersFromOne)
{
    struct {
        const char *text;
        std::optional<int32_t> value;
    } cases[] = {{"72", 72},         {"0", std::nullopt}, {"", std::nullopt},          {"abc", std::nullopt},
                 {"2,5", 2},         {"3,5", 4},          {"-4", std::nullopt},        {"2147483647", 2147483647},
                 {"2147483648", std::nullopt}, {" 17 ", 17}};
    for (const auto &c : cases)
        EXPECT_EQ(sr::fieldWhole(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(SetupRecValues, RateVerdict)
{
    struct {
        int channels, perChannel;
        sr::Rate verdict;
    } cases[] = {{4, 30, sr::Rate::Below},        {4, 31, sr::Rate::Accepted},    {2, 61, sr::Rate::Accepted},
                 {4, 25000, sr::Rate::Accepted},  {4, 25001, sr::Rate::Above},    {1, 122, sr::Rate::Accepted},
                 {0, 2677, sr::Rate::Below}};
    for (const auto &c : cases)
        EXPECT_EQ(sr::rateVerdict(int64_t(c.channels) * c.perChannel), c.verdict) << c.channels << " x " << c.perChannel;
    EXPECT_EQ(sr::rateMessage(sr::Rate::Below), QStringLiteral("Выбрана частота работы АЦП меньше допустимого значения - 122 Гц."));
    EXPECT_EQ(sr::rateMessage(sr::Rate::Above),
              QStringLiteral("Выбрана частота работы АЦП превышающая допустимое значениее - 100 кГц."));
}

TEST(SetupRecValues, ConverterSlider)
{
    struct {
        int position;
        int32_t freq;
        const char *text;
    } cases[] = {{1, 100000, "100 000 Гц"}, {3, 64000, "64 000 Гц"}, {13, 6400, "6 400 Гц"}, {31, 122, "122 Гц"}};
    for (const auto &c : cases) {
        EXPECT_EQ(sr::sliderFreq(c.position), c.freq) << c.position;
        EXPECT_EQ(sr::freqText(c.freq), QString::fromUtf8(c.text));
        EXPECT_EQ(sr::sliderPosition(c.freq), c.position);
    }
    EXPECT_EQ(sr::sliderPosition(32768), 1) << "a rate the slider lacks";
    EXPECT_EQ(sr::channelFreqText(32000, 4), QStringLiteral("8 000 Гц"));
    EXPECT_EQ(sr::channelFreqText(32000, 0), QString()) << "no channel on";
}

TEST(SetupRecValues, RecordNames)
{
    EXPECT_EQ(sr::nameVerdict(QString(25, QLatin1Char('a'))), sr::Name::Ok);
    EXPECT_EQ(sr::nameVerdict(QString(26, QLatin1Char('a'))), sr::Name::TooLong);
    EXPECT_EQ(sr::nameVerdict(QStringLiteral("a/b")), sr::Name::Unsafe);
    EXPECT_EQ(sr::nameVerdict(QStringLiteral("..")), sr::Name::Unsafe);
    EXPECT_EQ(sr::nameVerdict(sr::trimBlanks(QStringLiteral("   "))), sr::Name::Empty);
    EXPECT_EQ(sr::nameMessage(sr::Name::Empty), QStringLiteral("Не указано имя файла данных!"));
    EXPECT_EQ(sr::nameMessage(sr::Name::TooLong),
              QStringLiteral("Длина имени файла данных, не должна превышать 25 символов!"));
    EXPECT_EQ(sr::trimBlanks(QStringLiteral("  rec 1  ")), QStringLiteral("rec 1"));
}

TEST(SetupRecValues, DiskInformation)
{
    const disk::FreeSpace counts{1, 4096, 1000000, 2000000};
    const QStringList lines = sr::informationText(counts, 320, 5).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8) << "seven lines, each ended by CR LF";
    EXPECT_EQ(lines[0], QStringLiteral("Емкость: 8 Гб"));
    EXPECT_EQ(lines[1], QStringLiteral("Занято: 4 Гб"));
    EXPECT_EQ(lines[2], QStringLiteral("Свободно: 4 Гб (74 сут 01 час 46 мин 40 сек)"));
    EXPECT_EQ(lines[3], QStringLiteral("Скорость: 640 байт/сек"));
    EXPECT_EQ(lines[4], QStringLiteral("Скорость: 37,5 Кб/мин"));
    EXPECT_EQ(lines[5], QStringLiteral("Скорость: 2,2 Мб/час"));
    EXPECT_EQ(lines[6], QStringLiteral("Продолжительность блока: 04 час 33 мин 04 сек"));
    EXPECT_EQ(lines[7], QString());

    const QStringList failed = sr::informationText(disk::FreeSpace{}, 320, 5).split(QStringLiteral("\r\n"));
    EXPECT_EQ(failed[0], QStringLiteral("Емкость: 0 байт"));
    EXPECT_EQ(failed[2], QStringLiteral("Свободно: 0 байт ( 0 сек)"));

    const QStringList none = sr::informationText(counts, 320, 0).split(QStringLiteral("\r\n"));
    EXPECT_EQ(none[6], QStringLiteral("Продолжительность блока: ")) << "no channel on: no block time";
}

TEST(SetupRecValues, ListsShowTheItemNotAbove)
{
    const std::vector<int32_t> items = sr::samplesItems();
    const std::vector<double> samples(items.begin(), items.end());
    EXPECT_EQ(sr::itemNotAbove(samples, 32768), 6);
    EXPECT_EQ(sr::itemNotAbove(samples, 40000), 6);
    EXPECT_EQ(sr::itemNotAbove(samples, 300), 0) << "below all: the first item";
    EXPECT_EQ(sr::itemNotAbove(samples, 5000000), 11);
    std::vector<double> refresh;
    for (float v : sr::refreshValues())
        refresh.push_back(v);
    EXPECT_EQ(sr::refreshItems()[sr::itemNotAbove(refresh, 0.25f)], QStringLiteral("0,25"));
    EXPECT_EQ(sr::refreshItems()[sr::itemNotAbove(refresh, 0.3f)], QStringLiteral("0,25"));
    EXPECT_EQ(sr::refreshItems()[sr::itemNotAbove(refresh, 0.1f)], QStringLiteral("0,10"));
}

// ---- The window ----

class SetupRecWindow : public ::testing::Test {
protected:
    TempSettingsStore store;
    QTemporaryDir folder;
    ScriptedDialogs boxes;
    bool running = false;
    int recounts = 0;

    void SetUp() override
    {
        resetMeasurementState();
        MeasurementState &s = modValue;
        for (int c = 1; c <= 4; ++c)
            s.ChannelOn(c) = 1;
        s.Polus = 72;
        s.FreqSety = 50;
        s.NumberRotorRecord = 17;
        s.SignalDataN = 32768;
        s.TimeRefresh = 0.25f;
        s.FreqADC = 32000;
        s.FreqDescR = 999;
        s.SolidFileName = QStringLiteral("Varnetrix");
        s.InitDirSave = folder.path();
        s.SignalBegin = 1;
        s.SignalEnd = 32768;
        modRecount::setMenuCheckedQuery([this](const char *item) { return running && qstrcmp(item, "mnuFileRecord") == 0; });
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
        disk::setQuery([](const QString &, disk::FreeSpace &c) {
            c = disk::FreeSpace{1, 4096, 1000000, 2000000};
            return true;
        });
    }
    void TearDown() override
    {
        frmSetupRec::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modRecount::setMenuCheckedQuery({});
        commands::clearOverrides();
        disk::setQuery({});
    }
    frmSetupRec *open() { return frmSetupRec::Show(nullptr); }
    static void type(QComboBox *field, const QString &text) { field->setEditText(text); }
    static QString config(const char *key)
    {
        return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key));
    }
};

TEST_F(SetupRecWindow, LoadShowsTheDerivedValues)
{
    frmSetupRec *w = open();
    const MeasurementState &s = modValue;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Настройка измерений"));
    EXPECT_EQ(s.ChannelOnCount, 4);
    EXPECT_EQ(w->lblFR->text(), QStringLiteral("83,33"));
    EXPECT_EQ(w->lblStepDesc->text(), QStringLiteral("0,082"));
    EXPECT_EQ(w->lblTimeRec->text(), QStringLiteral("00:00:12.241"));
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("2 677"));
    EXPECT_EQ(w->lblFreqDescADC->text(), QStringLiteral("10 708"));
    EXPECT_FALSE(w->rateOutOfRange());
    EXPECT_EQ(w->lblBuffer->text(), QStringLiteral("512"));
    EXPECT_EQ(s.FreqDescR, 999) << "the load writes nothing";
    EXPECT_EQ(w->cmbTimeRefresh->currentText(), QStringLiteral("0,25"));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->lblFreqADC->text(), QStringLiteral("32 000 Гц"));
    EXPECT_EQ(w->lblFreqChannel->text(), QStringLiteral("8 000 Гц"));
    EXPECT_TRUE(w->txtInformation->toPlainText().startsWith(QStringLiteral("Емкость: 8 Гб\nЗанято: 4 Гб\n")));
    EXPECT_EQ(s.DiskFreeSpace, 4096000000.0);
    EXPECT_TRUE(w->cmdOK->isEnabled());

    // A revolution count that is no power of two is used as typed; the edits stay in the dialog.
    type(w->cmbData[2], QStringLiteral("34"));
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("1 339"));
    EXPECT_EQ(s.NumberRotorRecord, 17);
    EXPECT_EQ(s.FreqDescR, 999);
    // A field that holds no usable number leaves the derived values as they were.
    for (const char *bad : {"", "0", "abc"}) {
        type(w->cmbData[0], QString::fromLatin1(bad));
        EXPECT_EQ(w->lblFR->text(), QStringLiteral("83,33")) << bad;
        EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("1 339")) << bad;
    }
    // Too low a rate: red, and OK locked on the cyclic tab.
    type(w->cmbData[0], QStringLiteral("2"));
    type(w->cmbData[2], QStringLiteral("524288"));
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("3")); // 32768 samples over 10485.76 s
    EXPECT_TRUE(w->rateOutOfRange());
    EXPECT_EQ(w->lblFreqDescADC->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_EQ(s.Polus, 72);
    EXPECT_EQ(s.FreqDescR, 999);
}

TEST_F(SetupRecWindow, ManySamplesWarnButStay)
{
    frmSetupRec *w = open();
    boxes.expectMessage(QStringLiteral("Выбрано высокое значение - количества отсчетов цикла записи.\n"
                                       "Выбранная величина предназначена для мощных компьютеров,\n"
                                       "требует больших системных ресурсов и длительности обработки данных.\n"
                                       "Оптимальное рекомендуемое значение - 32768 отсчетов."));
    w->cmbSignalDataN->setCurrentIndex(7);
    w->cmbSignalDataN_Click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Внимание"));
    EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("65536"));
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("5 354"));
    EXPECT_EQ(modValue.SignalDataN, 32768) << "not applied";

    w->cmbSignalDataN->setCurrentIndex(6);
    w->cmbSignalDataN_Click();
    EXPECT_EQ(boxes.messages().size(), 1) << "32768 warns not";
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("2 677"));
}

TEST_F(SetupRecWindow, CyclicApplyStoresAndCancelRestoresTheAppliedValues)
{
    MeasurementState &s = modValue;
    s.SignalData(3, 100) = 1234;
    frmSetupRec *w = open();
    type(w->cmbData[0], QStringLiteral("48"));
    w->cmdApply_Click();
    EXPECT_TRUE(w->accepted());
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(s.SignalData(3, 100), 0) << "the samples are cleared";
    EXPECT_EQ(s.FreqDescR, 4016); // 32768 / (17 x 60 / 125) = 4015.7
    EXPECT_EQ(s.FreqDesc, 4016);
    EXPECT_DOUBLE_EQ(s.FreqOneGarmonic, 125.0 / 60);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 32768.0 / 4016);
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(s.SignalEnd, 32768);
    EXPECT_TRUE(s.DataSaved) << "the empty record left holds nothing to lose";
    EXPECT_EQ(config("Polus"), QStringLiteral("48"));
    EXPECT_EQ(config("SolidMode"), QStringLiteral("False"));
    EXPECT_EQ(config("SliderH"), QStringLiteral("0"));
    EXPECT_EQ(config("FreqADC"), QStringLiteral("32000"));
    EXPECT_EQ(config("InitDirSave"), QDir::cleanPath(folder.path()));

    // Edits after the Apply, then Cancel: the applied values stay, nothing is stored.
    type(w->cmbData[0], QStringLiteral("96"));
    w->cmbTimeRefresh->setCurrentIndex(5);
    w->cmbTimeRefresh_Click();
    EXPECT_EQ(w->lblFR->text(), QStringLiteral("62,50"));
    EXPECT_EQ(s.Polus, 48);
    EXPECT_FLOAT_EQ(s.TimeRefresh, 0.25f);
    w->cmdCancel_Click();
    EXPECT_EQ(frmSetupRec::instance(), nullptr);
    EXPECT_EQ(s.Polus, 48);
    EXPECT_EQ(s.FreqDescR, 4016);
    EXPECT_FLOAT_EQ(s.TimeRefresh, 0.25f);
    EXPECT_EQ(config("Polus"), QStringLiteral("48"));
    EXPECT_EQ(recounts, 1);
}

TEST_F(SetupRecWindow, CyclicApplyRefusesARateOutOfRange)
{
    MeasurementState &s = modValue;
    // A cycle of 512 rows applied over 4 channels (168 Hz), 3 of them switched off since.
    s.SignalDataN = 512;
    CountChannelsOn();
    s.Applied = acquisition::fromState(s);
    ASSERT_EQ(s.Applied->CycleRows, 512);
    for (int c = 2; c <= 4; ++c)
        s.ChannelOn(c) = 0;
    frmSetupRec *w = open(); // 1 channel x 42 Hz
    ASSERT_EQ(w->lblFreqDescADC->text(), QStringLiteral("42"));
    ASSERT_TRUE(w->rateOutOfRange());
    boxes.expectMessage(QStringLiteral("меньше допустимого значения - 122 Гц"));
    w->cmdOK_Click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
    EXPECT_FALSE(w->accepted());
    EXPECT_EQ(frmSetupRec::instance(), w) << "a refused OK keeps the dialog";
    EXPECT_EQ(recounts, 0);
    EXPECT_EQ(config("Polus"), QString());
}

TEST_F(SetupRecWindow, ContinuousApplyChecksTheNameAndTheChannels)
{
    MeasurementState &s = modValue;
    frmSetupRec *w = open();
    w->SSTab1->setCurrentIndex(1);
    EXPECT_FALSE(s.SolidMode) << "until applied";
    w->sldFreq->setValue(3);
    EXPECT_EQ(s.FreqADC, 32000);
    EXPECT_EQ(w->lblFreqADC->text(), QStringLiteral("64 000 Гц"));

    struct {
        QString name, message;
    } refused[] = {{QStringLiteral("   "), QStringLiteral("Не указано имя файла данных!")},
                   {QString(26, QLatin1Char('x')), QStringLiteral("не должна превышать 25 символов")},
                   {QStringLiteral("a/b"), QStringLiteral("Недопустимое имя файла записи")}};
    for (const auto &c : refused) {
        boxes.expectMessage(c.message);
        w->txtSolidFileName->setText(c.name);
        w->cmdApply_Click();
        EXPECT_FALSE(w->accepted()) << c.name.toStdString();
        EXPECT_EQ(s.SolidFileName, QStringLiteral("Varnetrix")) << "a refused name is taken nowhere";
        EXPECT_FALSE(s.SolidMode);
    }
    EXPECT_EQ(recounts, 0);
    EXPECT_EQ(config("SolidFileName"), QString());

    // 25 characters after trimming pass.
    const QString name = QString(25, QLatin1Char('r'));
    w->txtSolidFileName->setText(QStringLiteral("  ") + name + QStringLiteral(" "));
    w->cmdOK_Click();
    EXPECT_EQ(frmSetupRec::instance(), nullptr);
    EXPECT_EQ(s.SolidFileName, name);
    EXPECT_EQ(config("SolidFileName"), name);
    EXPECT_EQ(config("SolidMode"), QStringLiteral("True"));
    EXPECT_EQ(config("FreqADC"), QStringLiteral("64000"));
    EXPECT_EQ(s.FreqDescR, 16000);
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(s.SignalEnd, 1048576);

    // No channel on: nothing to record.
    for (int c = 1; c <= 4; ++c)
        s.ChannelOn(c) = 0;
    w = open();
    EXPECT_EQ(w->lblFreqChannel->text(), QString());
    boxes.expectMessage(QStringLiteral("Не включен ни один канал"));
    w->cmdApply_Click();
    EXPECT_FALSE(w->accepted());
    EXPECT_EQ(recounts, 1);
}

// Apply on the continuous tab, then on the cyclic tab: each Apply stores what its own tab shows,
// not what the other tab's Apply left in the state.
TEST_F(SetupRecWindow, EachTabAppliesWhatItShows)
{
    MeasurementState &s = modValue;
    frmSetupRec *w = open();
    ASSERT_EQ(w->lblFreqDesc->text(), QStringLiteral("2 677"));
    w->SSTab1->setCurrentIndex(1);
    w->cmdApply_Click();
    ASSERT_TRUE(w->accepted());
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(s.FreqDescR, 8000); // 32000 Hz over 4 channels

    w->SSTab1->setCurrentIndex(0);
    EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("32768"));
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("2 677"));
    w->cmdApply_Click();
    ASSERT_TRUE(w->accepted());
    EXPECT_FALSE(s.SolidMode);
    EXPECT_EQ(s.SignalDataN, 32768);
    EXPECT_EQ(s.FreqDescR, 2677);
    EXPECT_EQ(s.FreqDesc, 2677);
    EXPECT_EQ(s.SignalEnd, 32768);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 32768.0 / 2677);
    EXPECT_EQ(s.RefreshBlock, 512) << "a quarter second at 2677 Hz";
    EXPECT_EQ(config("SignalDataN"), QStringLiteral("32768"));
    EXPECT_EQ(config("FreqDescR"), QStringLiteral("2677"));
    EXPECT_EQ(config("SolidMode"), QStringLiteral("False"));

    // And back: the continuous tab's Apply again takes the slider's rate.
    w->SSTab1->setCurrentIndex(1);
    w->sldFreq->setValue(12); // 8000 Hz
    w->cmdApply_Click();
    EXPECT_EQ(s.FreqDescR, 2000);
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(config("FreqADC"), QStringLiteral("8000"));
}

TEST_F(SetupRecWindow, ARateTheSliderLacksComesBackOnCancel)
{
    modValue.FreqADC = 32768;
    frmSetupRec *w = open();
    EXPECT_EQ(w->sldFreq->value(), 1);
    EXPECT_EQ(w->lblFreqADC->text(), QStringLiteral("100 000 Гц"));
    EXPECT_EQ(modValue.FreqADC, 32768) << "shown, not written";
    w->cmdCancel_Click();
    EXPECT_EQ(modValue.FreqADC, 32768);
}

TEST_F(SetupRecWindow, ClosingByTheTitleBarActsAsCancel)
{
    frmSetupRec *w = open();
    type(w->cmbData[0], QStringLiteral("12"));
    w->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(modValue.Polus, 72);
    w->close();
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_FALSE(modValue.SolidMode);
    EXPECT_EQ(modValue.FreqDescR, 999);
}

TEST_F(SetupRecWindow, OpenedWhileMeasuringOnlyCancelWorks)
{
    running = true;
    modValue.FreqDescR = 2680; // the rate the module delivers
    modValue.FreqADC = 32768;
    frmSetupRec *w = open();
    for (QWidget *input : std::initializer_list<QWidget *>{w->cmbData[0], w->cmbData[1], w->cmbData[2],
                                                           w->cmbSignalDataN, w->cmbTimeRefresh, w->sldFreq, w->Drive1,
                                                           w->txtSolidFileName, w->cmdApply, w->cmdOK})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_EQ(modValue.FreqDescR, 2680) << "the load wrote nothing";
    EXPECT_EQ(modValue.FreqADC, 32768);
    w->cmdApply_Click();
    EXPECT_EQ(recounts, 0);
    w->cmdCancel_Click();
    EXPECT_EQ(modValue.FreqDescR, 2680);
    EXPECT_EQ(modValue.FreqADC, 32768);
}

TEST_F(SetupRecWindow, AMeasurementStartedLaterLocksTheDialog)
{
    frmSetupRec *w = open();
    type(w->cmbData[0], QStringLiteral("48"));
    running = true;
    w->LockWhileMeasuring();
    EXPECT_FALSE(w->cmbData[0]->isEnabled());
    EXPECT_FALSE(w->cmdOK->isEnabled());
    modValue.FreqDescR = 4000; // the library's rate
    // Whatever still reaches a handler writes nothing.
    w->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_FALSE(modValue.SolidMode);
    w->sldFreq->setValue(31);
    EXPECT_EQ(modValue.FreqADC, 32000);
    w->cmdOK_Click();
    EXPECT_EQ(recounts, 0);
    EXPECT_EQ(frmSetupRec::instance(), w);
    EXPECT_EQ(modValue.FreqDescR, 4000);

    // After the stop the dialog is free again.
    running = false;
    w->LockWhileMeasuring();
    EXPECT_TRUE(w->cmbData[0]->isEnabled());
    EXPECT_TRUE(w->cmdApply->isEnabled());
}

TEST_F(SetupRecWindow, FolderListFollowsTheStoredFolder)
{
    QFile file(folder.filePath(QStringLiteral("old.vnx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    modValue.InitDirSave = file.fileName();
    frmSetupRec *w = open();
    EXPECT_EQ(w->dirPath(), QDir::cleanPath(folder.path()));
    EXPECT_EQ(modValue.InitDirSave, file.fileName()) << "until applied";
    EXPECT_FALSE(w->Drive1->currentText().isEmpty());

    w->cmdApply_Click();
    EXPECT_EQ(modValue.InitDirSave, QDir::cleanPath(folder.path()));
    EXPECT_EQ(config("InitDirSave"), QDir::cleanPath(folder.path()));
    // A folder that does not exist stays as it is.
    w->cmdCancel_Click();
    modValue.InitDirSave = folder.filePath(QStringLiteral("missing/deeper"));
    w = open();
    EXPECT_EQ(modValue.InitDirSave, folder.filePath(QStringLiteral("missing/deeper")));
    EXPECT_TRUE(w->txtInformation->toPlainText().contains(QStringLiteral("Емкость: 8 Гб")));
}

// The stored folder far below the top of the tree comes into view once the list is on the screen
// (the tab of the continuous record), after its parents' folders have been read.
TEST_F(SetupRecWindow, TheStoredFolderIsScrolledIntoView)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("папка %1/вложенная").arg(i, 2, 10, QLatin1Char('0'))));
    const QString deep = QDir::cleanPath(folder.filePath(QStringLiteral("папка 39/вложенная")));
    modValue.InitDirSave = deep;
    frmSetupRec *w = open();
    EXPECT_EQ(w->dirPath(), deep);
    w->SSTab1->setCurrentIndex(1);
    QTreeView *tree = w->Dir1;
    auto *model = static_cast<QFileSystemModel *>(tree->model());
    // Once the folders on the way have been read (the root's entries, the 40 beside the chosen one's
    // parent, which come in above it), and their rows laid out.
    const QModelIndex parent = model->index(folder.path());
    ASSERT_TRUE(waitUntil([&] { return model->rowCount(parent) == 40 && model->rowCount(model->index(QDir::rootPath())) > 1; },
                          10000));
    waitUntil([] { return false; }, 300);
    // Other programs' folders coming and going beside the ones on the way (tests running side by
    // side in the temporary folder) move the rows for a moment; the tree brings the chosen one back.
    waitUntil([&] {
        const QRect shown = tree->visualRect(tree->currentIndex());
        return shown.isValid() && tree->viewport()->rect().contains(shown);
    }, 5000);
    const QRect r = tree->visualRect(tree->currentIndex());
    EXPECT_TRUE(r.isValid() && tree->viewport()->rect().contains(r)) << "at " << r.y() << " of " << tree->viewport()->height();
    EXPECT_EQ(QDir::cleanPath(model->filePath(tree->currentIndex())), deep);
}

TEST_F(SetupRecWindow, FailedDiskQueryShowsNothingFree)
{
    disk::setQuery([](const QString &, disk::FreeSpace &) { return false; });
    frmSetupRec *w = open();
    EXPECT_TRUE(w->txtInformation->toPlainText().contains(QStringLiteral("Свободно: 0 байт ( 0 сек)")));
    EXPECT_EQ(modValue.DiskFreeSpace, 0.0);
}

// Apply clears the samples: unsaved ones only after the program's question, through every door to
// Apply. No keeps the samples, with the values that describe them, stores nothing and leaves the
// dialog open with the edits shown; Yes clears them, and the empty record left asks nothing more.
TEST_F(SetupRecWindow, ApplyAsksBeforeClearingUnsavedSamples)
{
    struct Door {
        const char *what;
        std::function<void(frmSetupRec *)> press;
        bool closes; // an accepted press closes the dialog
    };
    const Door doors[] = {
        {"Apply", [](frmSetupRec *w) { w->cmdApply->click(); }, false},
        {"OK", [](frmSetupRec *w) { w->cmdOK->click(); }, true},
        {"the space bar on OK",
         [](frmSetupRec *w) {
             w->cmdOK->setFocus();
             QTest::keyClick(w->cmdOK, Qt::Key_Space);
         },
         true},
    };
    for (const Door &door : doors) {
        for (const bool continuous : {false, true}) {
            SCOPED_TRACE(std::string(door.what) + (continuous ? ", continuous tab" : ", cyclic tab"));
            SetUp();
            recounts = 0;
            MeasurementState &s = modValue;
            s.ReminderFileSave = true;
            s.DataSaved = false;
            s.SignalData(2, 30000) = -321;
            s.SignalData(4, 1) = 77;
            s.FreqDescR = 2677; // the record's own rate
            s.SignalBegin = 101;
            s.SignalEnd = 8292; // where the oscillogram was moved
            const uint32_t serial = s.RecordSerial;
            // Stored values that no Apply of this dialog writes: a No must leave them.
            const QString storedPolus = QStringLiteral("44");
            const QString storedMode = QStringLiteral("0");
            settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("Polus"), storedPolus);
            settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SolidMode"), storedMode);
            frmSetupRec *w = open();
            w->show();
            type(w->cmbData[0], QStringLiteral("48"));
            if (continuous)
                w->SSTab1->setCurrentIndex(1);

            boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbNo);
            door.press(w);
            ASSERT_TRUE(boxes.allUsed());
            const dialogs::MessageRequest question = boxes.messages().back();
            EXPECT_EQ(question.text, QStringLiteral("Данные не сохранены, продолжить?"));
            EXPECT_EQ(question.title, QStringLiteral("Внимание"));
            EXPECT_EQ(question.style, dialogs::vbYesNo + dialogs::vbExclamation);
            EXPECT_EQ(frmSetupRec::instance(), w) << "No leaves the dialog open";
            EXPECT_FALSE(w->accepted());
            EXPECT_EQ(s.SignalData(2, 30000), -321);
            EXPECT_EQ(s.SignalData(4, 1), 77);
            EXPECT_EQ(s.RecordSerial, serial);
            EXPECT_FALSE(s.DataSaved);
            // The values that describe the samples kept are theirs again; the edits stay shown.
            EXPECT_EQ(s.Polus, 72);
            EXPECT_EQ(s.SignalDataN, 32768);
            EXPECT_EQ(s.FreqDescR, 2677);
            EXPECT_FALSE(s.SolidMode);
            EXPECT_EQ(s.SignalBegin, 101);
            EXPECT_EQ(s.SignalEnd, 8292);
            EXPECT_EQ(w->cmbData[0]->currentText(), QStringLiteral("48"));
            EXPECT_EQ(w->SSTab1->currentIndex(), continuous ? 1 : 0);
            EXPECT_TRUE(w->cmdOK->isEnabled());
            EXPECT_EQ(recounts, 0);
            EXPECT_EQ(config("Polus"), storedPolus) << "nothing stored";
            EXPECT_EQ(config("SolidMode"), storedMode);

            // Yes: the edits shown are applied and the samples cleared.
            boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYes);
            door.press(w);
            ASSERT_TRUE(boxes.allUsed());
            EXPECT_EQ(s.SignalData(2, 30000), 0);
            EXPECT_EQ(s.SignalData(4, 1), 0);
            EXPECT_EQ(s.Polus, 48);
            EXPECT_EQ(s.SolidMode, continuous);
            EXPECT_EQ(s.SignalDataN, continuous ? 1048576 : 32768);
            EXPECT_EQ(config("Polus"), QStringLiteral("48"));
            EXPECT_EQ(config("SolidMode"), continuous ? QStringLiteral("True") : QStringLiteral("False"));
            EXPECT_EQ(recounts, 1);
            EXPECT_EQ(frmSetupRec::instance() == nullptr, door.closes);
            // Nothing is held: no question any more, here or before a measurement or an opening.
            EXPECT_TRUE(s.DataSaved);
            EXPECT_FALSE(unsavedDataAtRisk(s));
            if (!door.closes) {
                const qsizetype shown = boxes.messages().size();
                door.press(w);
                EXPECT_EQ(boxes.messages().size(), shown) << "a second Apply asks nothing";
                EXPECT_EQ(recounts, 2);
            }
            TearDown();
        }
    }
}

// Saved samples, the reminder off, or a page of a continuous record (on disk): Apply clears
// without a question.
TEST_F(SetupRecWindow, ApplyAsksNothingWhereNothingIsLost)
{
    struct {
        const char *what;
        bool saved, reminder, pageLoaded;
    } cases[] = {{"saved", true, true, false}, {"no reminder", false, false, false}, {"continuous page", false, true, true}};
    for (const auto &c : cases) {
        SetUp();
        MeasurementState &s = modValue;
        s.DataSaved = c.saved;
        s.ReminderFileSave = c.reminder;
        s.SolidRecordLoaded = c.pageLoaded;
        s.SignalData(1, 5) = 9;
        frmSetupRec *w = open();
        w->cmdApply_Click();
        EXPECT_TRUE(boxes.messages().isEmpty()) << c.what;
        EXPECT_TRUE(w->accepted()) << c.what;
        EXPECT_EQ(s.SignalData(1, 5), 0) << c.what;
        TearDown();
    }
}

// A measurement started while the dialog holds edits not applied runs with the applied set-up; the
// edits stay in the fields, and Cancel after its stop leaves the values of the record it made.
TEST_F(SetupRecWindow, EditsNotAppliedStayInTheDialogAcrossAMeasurement)
{
    frmSetupRec *w = open();
    type(w->cmbData[0], QStringLiteral("48"));
    ASSERT_EQ(w->lblFreqDesc->text(), QStringLiteral("4 016"));
    running = true;
    emit modMeasurement::MeasurementControl::instance().runningChanged(true);
    EXPECT_FALSE(w->cmbData[0]->isEnabled());
    EXPECT_EQ(w->cmbData[0]->currentText(), QStringLiteral("48"));
    modValue.FreqDescR = 2676; // the rate the module delivered
    running = false;
    emit modMeasurement::MeasurementControl::instance().runningChanged(false);
    EXPECT_TRUE(w->cmbData[0]->isEnabled());
    EXPECT_EQ(w->cmbData[0]->currentText(), QStringLiteral("48")) << "the edit is still there";
    EXPECT_EQ(w->lblFreqDesc->text(), QStringLiteral("4 016"));
    w->cmdCancel_Click();
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_EQ(modValue.FreqDescR, 2676);
    w = open();
    EXPECT_EQ(w->cmbData[0]->currentText(), QStringLiteral("72")) << "Cancel dropped the edit";
}

// The cyclic tab shows a cycle's count, never the 1048576 rows of a continuous record: the count
// the user had, or the largest that keeps the converter's rate within 122..100000 Hz. Switching the
// tabs either way leaves OK enabled, and opening the dialog leaves the record in memory as it is.
TEST_F(SetupRecWindow, TheCyclicTabShowsACyclicCount)
{
    MeasurementState &s = modValue;
    // 4 channels, 72 poles at 50 Hz, 17 revolutions: a cycle of 17 x 60 / (6000 / 72) = 12.24 s, so
    // n samples give 4 x n / 12.24 Hz; 262144 gives 85 668 Hz, 524288 171 336 Hz.
    const auto total = [](double n) { return 4.0 * std::nearbyint(n / (17.0 * 60.0 / (50.0 * 120.0 / 72.0))); };
    ASSERT_LE(total(262144), 100000.0);
    ASSERT_GT(total(524288), 100000.0);

    // Set up cyclic 16384, then continuous in the same dialog, then open it again: the continuous
    // tab is the mode, and the cyclic tab shows 16384, every time.
    frmSetupRec *w = open();
    w->cmbSignalDataN->setCurrentIndex(5); // 16384
    w->cmbSignalDataN_Click();
    w->cmdApply_Click();
    w->SSTab1->setCurrentIndex(1);
    w->cmdOK_Click();
    ASSERT_EQ(frmSetupRec::instance(), nullptr);
    ASSERT_EQ(s.SignalDataN, 1048576);
    const int32_t rate = s.FreqDescR;
    for (int time = 0; time < 2; ++time) {
        w = open();
        EXPECT_EQ(w->SSTab1->currentIndex(), 1);
        EXPECT_TRUE(w->cmdOK->isEnabled());
        EXPECT_EQ(s.SignalDataN, 1048576) << "the load leaves the record's rows";
        EXPECT_EQ(s.FreqDescR, rate) << "and its rate";
        w->SSTab1->setCurrentIndex(0);
        EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("16384"));
        EXPECT_FALSE(w->rateOutOfRange());
        EXPECT_EQ(w->lblFreqDescADC->text(), QStringLiteral("5 356"));
        EXPECT_EQ(w->lblBuffer->text(), QStringLiteral("256")) << "a quarter second at 1339 Hz";
        EXPECT_TRUE(w->cmdOK->isEnabled());
        w->SSTab1->setCurrentIndex(1);
        EXPECT_TRUE(w->cmdOK->isEnabled());
        w->cmdCancel_Click();
    }

    // A cyclic Apply from there takes the count shown.
    w = open();
    w->SSTab1->setCurrentIndex(0);
    w->cmdOK_Click();
    EXPECT_FALSE(s.SolidMode);
    EXPECT_EQ(s.SignalDataN, 16384);
    EXPECT_EQ(s.FreqDescR, 1339);
    EXPECT_EQ(config("SignalDataN"), QStringLiteral("16384"));

    // No cyclic count known (the continuous mode stored at the last run): the largest that fits.
    SetUp();
    s.SolidMode = true;
    s.SignalDataN = 1048576;
    s.FreqDescR = 8000;
    w = open();
    w->SSTab1->setCurrentIndex(0);
    EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("262144"));
    EXPECT_EQ(w->lblFreqDescADC->text(), QStringLiteral("85 668"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_EQ(s.FreqDescR, 8000);
    w->cmdCancel_Click();

    // A continuous record opened while the cyclic mode is chosen: the cyclic tab shows the count
    // applied before, and the page keeps its rows and rate.
    s.SolidMode = false;
    AcquisitionSetup a = acquisition::fromState(s);
    a.CycleRows = 8192;
    s.Applied = acquisition::workedOut(a);
    s.SolidRecordLoaded = true;
    w = open();
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->cmbSignalDataN->currentText(), QStringLiteral("8192"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(s.FreqDescR, 8000);
}

TEST(SetupRecValues, CyclicCountShown)
{
    const std::vector<int32_t> items = sr::samplesItems();
    auto shown = [&](int32_t had, int32_t polus, int32_t revolutions, int32_t channels) {
        return items[static_cast<std::size_t>(sr::cyclicSamplesItem(had, polus, 50, revolutions, channels))];
    };
    EXPECT_EQ(shown(16384, 72, 17, 4), 16384) << "the count the user had";
    EXPECT_EQ(shown(50000, 72, 17, 4), 32768) << "one the list lacks: the item not above it";
    // None known. Over 17 revolutions of 0.72 s (12.24 s) n samples give channels x n / 12.24 Hz:
    // 8 channels stay within 100 000 Hz up to 131072 (85 664 Hz; 262144 give 171 336), 32 channels
    // up to 32768 (85 664 Hz). At 2 poles a revolution takes 0.02 s: 32 channels exceed the range
    // even at 512 samples over 1 revolution (819 200 Hz), and 1 channel stays below 122 Hz even at
    // 1048576 samples over 524288 revolutions (100 Hz).
    EXPECT_EQ(shown(0, 72, 17, 8), 131072);
    EXPECT_EQ(shown(0, 72, 17, 32), 32768);
    EXPECT_EQ(shown(0, 2, 524288, 1), 1048576) << "too low a rate whatever the count: the largest";
    EXPECT_EQ(shown(0, 2, 1, 32), 512) << "too high a rate whatever the count: the smallest";
    EXPECT_EQ(shown(0, 0, 17, 4), 32768) << "no pole count";
}

TEST(SetupRecCommands, MenuRowOpensTheDialog)
{
    EXPECT_TRUE(commands::available(u"mnuSetupRecord"));
    EXPECT_TRUE(commands::windowAvailable(u"frmSetupRec"));
    EXPECT_TRUE(commands::available(u"mnuSetupSpectrumAnalyser"));
    EXPECT_TRUE(commands::windowAvailable(u"frmSetupSpectrumAnalyser"));
}

// A fresh start holds nothing to lose: the channel table applied over it unchanged, then a
// continuous set-up applied, asks nothing. A record that holds samples is asked about as before.
TEST_F(SetupRecWindow, NothingMeasuredNothingAskedAfterTheChannelTable)
{
    for (const bool measured : {false, true}) {
        SetUp();
        MeasurementState &s = modValue;
        StartUpMainPrepare();
        s.ReminderFileSave = true;
        for (int c = 1; c <= 4; ++c) {
            s.ChannelType(c) = 1;
            s.Ku(c) = 10;
        }
        if (measured) {
            // A record read from a file: saved, so far.
            s.RecordEmpty = false;
            s.DataSaved = true;
        }
        frmSetupChannels *channels = frmSetupChannels::Show(nullptr);
        channels->cmdOK_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(s.DataSaved) << "the table applied changes the record's description";
        EXPECT_EQ(unsavedDataAtRisk(s), measured) << measured;

        frmSetupRec *w = open();
        w->SSTab1->setCurrentIndex(1);
        w->txtSolidFileName->setText(QStringLiteral("Непрерывный"));
        if (measured)
            boxes.expectMessage(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbNo);
        w->cmdOK_Click();
        EXPECT_TRUE(boxes.allUsed()) << measured;
        EXPECT_EQ(frmSetupRec::instance() == nullptr, !measured) << "No keeps the dialog";
        EXPECT_EQ(s.SolidMode, !measured) << "a continuous set-up only where applied";
        TearDown();
    }
}

// While a WAVE file is shown with the table made up for it, the recording setup counts the
// channels of the user's set-up held apart, and its Apply (which clears the record) puts that
// set-up back in force, with the rows it set up.
TEST_F(SetupRecWindow, ApplyOverAWaveFilePutsTheUsersTableBack)
{
    MeasurementState &s = modValue;
    for (int c = 1; c <= 8; ++c) {
        s.ChannelOn(c) = 1;
        s.ChannelType(c) = 0;
        s.Ku(c) = 7.5f;
        s.SensorName(c) = QStringLiteral("Д-%1").arg(c);
    }
    s.ChannelOnCount = 8;
    s.UserSetupHeld = userSetupOf(s);
    // The WAVE file's own table: one voltage channel, factor 1.
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c == 1 ? 1 : 0;
        s.ChannelType(c) = 5;
        s.Ku(c) = 1;
        s.SensorName(c).clear();
    }
    s.ChannelOnCount = 1;
    s.SignalDataN = 65536;
    s.FreqDesc = 65536;
    s.DataSaved = true;
    s.RecordEmpty = false;

    frmSetupRec *w = open();
    w->SSTab1->setCurrentIndex(1);
    w->sldFreq->setValue(3); // 64 000 Hz over the user's 8 channels: 8 000 Hz each
    EXPECT_EQ(w->lblFreqChannel->text(), QStringLiteral("8 000 Гц"));
    w->txtSolidFileName->setText(QStringLiteral("Запись"));
    w->cmdOK_Click();
    ASSERT_TRUE(boxes.allUsed());
    EXPECT_FALSE(s.UserSetupHeld);
    EXPECT_EQ(s.ChannelOnCount, 8);
    EXPECT_EQ(s.ChannelType(3), 0);
    EXPECT_FLOAT_EQ(s.Ku(3), 7.5f);
    EXPECT_EQ(s.SensorName(8), QStringLiteral("Д-8"));
    EXPECT_EQ(s.FreqDescR, 8000);
    EXPECT_EQ(s.SignalDataN, 1048576);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Ku3")), QStringLiteral("7,5"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Channel8")), QStringLiteral("1"));
}
