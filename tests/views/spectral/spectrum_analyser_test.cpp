// The spectrum-analyser settings dialog: its lists and field limits as plain values; the window's
// load from the store, Apply (block sizes, stored keys, the data window on the samples), OK and
// Cancel, and the alpha and overlap fields with their scroll bars.
#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmSetupSpectrumAnalyser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace sa = spectrumAnalyser;

// The list pairs index 0 with no block and index i from 1 to 12 with 2^(i+8) samples, and these
// checks hold both directions of that mapping together.
TEST(SpectrumAnalyserValues, BlockSizeList)
{
    // Thirteen entries are the "no block" item plus the twelve powers of two from 512 to 1048576.
    const QStringList items = sa::blockSizeItems();
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.first(), QStringLiteral("Нет"));
    EXPECT_EQ(items[1], QStringLiteral("512"));
    EXPECT_EQ(items.last(), QStringLiteral("1048576"));
    struct {
        int32_t size;
        // A size between two entries goes down to the smaller one, so 1000 gives 512 and not 1024.
        // Sizes from 1 to 511 go up to 512, because index 0 would turn the block off, and sizes
        // past the end stay at the last entry. Zero and negative sizes mean no block.
        int index;
    } cases[] = {{0, 0}, {1, 1}, {300, 1}, {511, 1}, {512, 1}, {1000, 1}, {32768, 7}, {1048576, 12}, {5000000, 12}, {-5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(sa::blockSizeIndex(c.size), c.index) << c.size;
    EXPECT_EQ(sa::blockSizeOf(0), 0);
    EXPECT_EQ(sa::blockSizeOf(7), 32768);
    // Index 13 is one past the end and gives 0, the same as the "Нет" entry, instead of reading
    // outside the list.
    EXPECT_EQ(sa::blockSizeOf(13), 0);
}

TEST(SpectrumAnalyserValues, WindowsAndFieldLimits)
{
    const QStringList windows = sa::windowItems();
    ASSERT_EQ(windows.size(), 10);
    EXPECT_EQ(windows[1], QStringLiteral("Hanning"));
    EXPECT_EQ(windows[8], QStringLiteral("Blackman - Nuttall"));
    EXPECT_EQ(windows[9], QStringLiteral("Varnetrix"));
    // Stored text is read as an index into the ten windows. A number outside 0 to 9, a word or an
    // empty entry falls back to 0, so a damaged setting still selects a valid row.
    for (const char *stored : {"12", "-1", "x", ""})
        EXPECT_EQ(sa::windowIndex(QString::fromLatin1(stored)), 0) << stored;
    EXPECT_EQ(sa::windowIndex(QStringLiteral("3")), 3);

    EXPECT_EQ(sa::alphaText(9), QStringLiteral("9,0000"));
    EXPECT_EQ(sa::alphaText(0), QStringLiteral("0,0000"));
    // Halves round to the even neighbour: 2.5 goes down to 2 while 3.5 goes up to 4. Rounding
    // halves away from zero would give 3 for the first.
    EXPECT_EQ(sa::alphaPosition(2.5), 2);
    EXPECT_EQ(sa::alphaPosition(3.5), 4);
    EXPECT_EQ(sa::alphaPosition(12), 9);
    EXPECT_EQ(sa::alphaPosition(-3), 0);
    // The limit has to be applied while the value is still a double, since converting 1e300 to an
    // integer is undefined in C++.
    EXPECT_EQ(sa::alphaPosition(1e300), 9);
    EXPECT_EQ(sa::overlapPosition(150), 99);
    EXPECT_EQ(sa::overlapPosition(1e300), 99);
    EXPECT_EQ(sa::overlapPosition(-1), 0);
    // Halves go to the even neighbour here too, and for 49.5 that is 50.
    EXPECT_EQ(sa::overlapPosition(49.5), 50);
}

class SpectrumAnalyserWindow : public ::testing::Test {
protected:
    TempSettingsStore tempStore;
    ScriptedDialogs boxes;
    bool running = false;
    int recounts = 0;

    void SetUp() override
    {
        // The measurement state is global, so each test starts by clearing what an earlier one
        // left there.
        resetMeasurementState();
        MeasurementState &s = modValue;
        // The two sizes differ, so a mix-up between the two combo boxes shows in the load test.
        s.BlockSizeFFTa = 32768;
        s.BlockSizeFFTr = 4096;
        s.BlockSizeFFT = 32768;
        s.FreqDesc = 1000;
        s.SignalDataN = 8;
        // Columns are channels and rows are samples, both counted from 1. The constant 1000 makes
        // a windowed sample read directly as the window's factor in thousandths.
        for (int row = 1; row <= 8; ++row)
            for (int c = 1; c <= 32; ++c)
                s.SignalData(c, row) = 1000;
        s.SignalData(1, 9) = 1000; // past the samples in use
        // The query decides whether a measurement counts as running, and a test switches that
        // through `running`. It captures the fixture, so TearDown must take it out before the
        // fixture is destroyed.
        modRecount::setMenuCheckedQuery([this](const char *item) { return running && qstrcmp(item, "mnuFileRecord") == 0; });
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
    }
    void TearDown() override
    {
        // The window goes first, while the query and the override it may call still exist.
        // Deletions posted to the event loop are then run by hand, because no loop is running here
        // to do it.
        frmSetupSpectrumAnalyser::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modRecount::setMenuCheckedQuery({});
        commands::clearOverrides();
    }
    // The stored text; `def` where none is stored (a value at its default need not be).
    static QString config(const char *key, const QString &def = QString())
    {
        return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), def);
    }
    static void store(const char *key, const char *text)
    {
        settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), QString::fromUtf8(text));
    }
};

TEST_F(SpectrumAnalyserWindow, LoadsTheSizesAndTheStoredFields)
{
    // The stored fields must be written before Show, which reads them as the window loads.
    store("SmoothingWindow", "12");
    store("AlphaParametr", "2,5");
    modValue.BlockSizeFFTr = 300;
    frmSetupSpectrumAnalyser *w = frmSetupSpectrumAnalyser::Show(nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Спектральный анализ"));
    EXPECT_EQ(w->cmbBlockSizeFFTa->currentText(), QStringLiteral("32768"));
    EXPECT_EQ(w->cmbBlockSizeFFTr->currentText(), QStringLiteral("512")) << "a size below the list is its smallest";
    EXPECT_EQ(w->cmbSmoothingWindow->currentText(), QStringLiteral("Нет")) << "a stored index outside 0..9";
    EXPECT_EQ(w->txtOverlapping->text(), QStringLiteral("50"));
    EXPECT_EQ(w->vscOverlapping->value(), 50);

    // The stored alpha shows as stored, the scroll bar stays until the field is left.
    EXPECT_EQ(w->txtAlphaParametr->text(), QStringLiteral("2,5"));
    // The stored 2,5 is moved to the scroll bar only when the field is left. It then rounds to the
    // even 2, and the text is rewritten from that position as 2,0000.
    EXPECT_EQ(w->vscAlphaParametr->value(), 0);
    w->txtAlphaParametr_LostFocus();
    EXPECT_EQ(w->vscAlphaParametr->value(), 2);
    EXPECT_EQ(w->txtAlphaParametr->text(), QStringLiteral("2,0000"));

    w->txtAlphaParametr->setText(QStringLiteral("12"));
    w->txtAlphaParametr_LostFocus();
    EXPECT_EQ(w->txtAlphaParametr->text(), QStringLiteral("9,0000"));
    // The scroll bar already stands at 9, so setting it to 9 again emits no valueChanged. The
    // field therefore has to be rewritten without relying on that signal.
    w->txtAlphaParametr->setText(QStringLiteral("50"));
    w->txtAlphaParametr_LostFocus();
    EXPECT_EQ(w->txtAlphaParametr->text(), QStringLiteral("9,0000")) << "also when the scroll bar stays at 9";
    w->txtAlphaParametr->setText(QStringLiteral("abc"));
    w->txtAlphaParametr_LostFocus();
    EXPECT_EQ(w->txtAlphaParametr->text(), QStringLiteral("abc")) << "text that is no number changes nothing";
    EXPECT_EQ(w->vscAlphaParametr->value(), 9);

    // Unlike alpha, the overlap field acts on each text change, so no LostFocus call is needed
    // before the checks.
    w->txtOverlapping->setText(QStringLiteral("150"));
    EXPECT_EQ(w->vscOverlapping->value(), 99);
    EXPECT_EQ(w->txtOverlapping->text(), QStringLiteral("99"));
    w->txtOverlapping->setText(QStringLiteral("1000"));
    EXPECT_EQ(w->txtOverlapping->text(), QStringLiteral("99")) << "also when the scroll bar stays at 99";
    w->vscOverlapping->setValue(20);
    EXPECT_EQ(w->txtOverlapping->text(), QStringLiteral("20"));
}

TEST_F(SpectrumAnalyserWindow, ApplyStoresTheSizesAndPutsOneInUse)
{
    MeasurementState &s = modValue;
    frmSetupSpectrumAnalyser *w = frmSetupSpectrumAnalyser::Show(nullptr);
    w->cmbBlockSizeFFTa->setCurrentIndex(0); // "Нет"
    w->cmbBlockSizeFFTr->setCurrentIndex(3); // 2048
    w->cmdApply_Click();
    EXPECT_EQ(s.BlockSizeFFTa, 0);
    EXPECT_EQ(s.BlockSizeFFTr, 2048);
    // With no measurement running, the size in use comes from BlockSizeFFTa, here 0, and not from
    // the 2048 chosen in the other list.
    EXPECT_EQ(s.BlockSizeFFT, 0);
    EXPECT_EQ(config("BlockSizeFFTa"), QStringLiteral("0"));
    EXPECT_EQ(config("BlockSizeFFTr"), QStringLiteral("2048"));
    // The default passed to these reads equals the expected value, so they hold whether Apply
    // wrote the key or left it out.
    EXPECT_EQ(config("SmoothingWindow", "0"), QStringLiteral("0"));
    EXPECT_EQ(config("AlphaParametr", "0"), QStringLiteral("0"));
    EXPECT_EQ(config("Overlapping", "50"), QStringLiteral("50"));
    EXPECT_EQ(recounts, 1);
    EXPECT_TRUE(s.DataSaved) << "no window: the samples stay";
    EXPECT_EQ(s.SignalData(1, 2), 1000);

    // While measuring the acquisition size is used; the analysis one waits.
    running = true;
    w->cmbBlockSizeFFTa->setCurrentIndex(1); // 512
    w->cmbBlockSizeFFTr->setCurrentIndex(1);
    w->cmdApply_Click();
    EXPECT_EQ(s.BlockSizeFFT, 512);
    // The block of 512 is cut to the 8 samples present, so the step is 1000 / 8 = 125 and the
    // spectrum has 8 / 2 = 4 lines.
    EXPECT_DOUBLE_EQ(s.StepDesc, 1000.0 / 8) << "8 samples, fewer than the block";
    EXPECT_EQ(s.SpectrLines, 4);
    running = false;
    // The measurement has stopped, so the new 4096 is kept for later and the size in use stays at
    // the 512 of BlockSizeFFTa.
    w->cmbBlockSizeFFTr->setCurrentIndex(4); // 4096
    w->cmdApply_Click();
    EXPECT_EQ(s.BlockSizeFFT, 512);

    // Cancel writes nothing.
    w->cmbBlockSizeFFTa->setCurrentIndex(12);
    w->cmdCancel_Click();
    EXPECT_EQ(frmSetupSpectrumAnalyser::instance(), nullptr);
    EXPECT_EQ(s.BlockSizeFFTa, 512);
    EXPECT_EQ(config("BlockSizeFFTa"), QStringLiteral("512"));
}

TEST_F(SpectrumAnalyserWindow, EachApplyWindowsTheSamplesAgain)
{
    MeasurementState &s = modValue;
    frmSetupSpectrumAnalyser *w = frmSetupSpectrumAnalyser::Show(nullptr);
    w->cmbSmoothingWindow->setCurrentIndex(1); // Hanning
    w->cmdApply_Click();
    // Over 8 samples the Hanning factor of row r is 0.5 * (1 - cos(2π(r - 1) / 8)). Row 1 gives 0,
    // row 2 gives 0.146 and so 146, and row 5 is the peak with factor 1.
    EXPECT_EQ(s.SignalData(1, 1), 0);
    EXPECT_EQ(s.SignalData(1, 2), 146);
    EXPECT_EQ(s.SignalData(32, 2), 146) << "every channel column";
    EXPECT_EQ(s.SignalData(1, 5), 1000);
    EXPECT_FALSE(s.DataSaved) << "the samples are edited";
    EXPECT_EQ(config("SmoothingWindow"), QStringLiteral("1"));
    // OK applies once more before it closes, and the window multiplies samples that are already
    // windowed: 146 * 0.1464 is 21.4, stored as 21. Row 5 keeps 1000 because its factor is 1.
    w->cmdOK_Click();
    EXPECT_EQ(frmSetupSpectrumAnalyser::instance(), nullptr);
    EXPECT_EQ(s.SignalData(1, 2), 21);
    EXPECT_EQ(s.SignalData(1, 5), 1000);
    EXPECT_EQ(s.SignalData(1, 9), 1000) << "rows past the samples in use are untouched";
    EXPECT_EQ(recounts, 2);

    // The stored window is preselected next time.
    w = frmSetupSpectrumAnalyser::Show(nullptr);
    EXPECT_EQ(w->cmbSmoothingWindow->currentText(), QStringLiteral("Hanning"));
}

TEST_F(SpectrumAnalyserWindow, OneInstanceFromTheWindowRow)
{
    ASSERT_TRUE(commands::windowAvailable(u"frmSetupSpectrumAnalyser"));
    frmSetupSpectrumAnalyser *w = frmSetupSpectrumAnalyser::Show(nullptr);
    // A second Show must return the same pointer, since a second dialog would hold its own unsaved
    // choices.
    EXPECT_EQ(frmSetupSpectrumAnalyser::Show(nullptr), w);
    EXPECT_EQ(commands::windowWidget(u"frmSetupSpectrumAnalyser"), w);
    // Closing by name through the command table has to clear the instance at once, before any
    // deferred deletion runs.
    commands::closeWindow(u"frmSetupSpectrumAnalyser");
    EXPECT_EQ(frmSetupSpectrumAnalyser::instance(), nullptr);
}
