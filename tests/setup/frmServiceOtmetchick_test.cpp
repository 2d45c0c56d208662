// The artificial tachometer mark: the pulse samples as a plain function, and the window writing
// them into the record, its question and refusal, its fields and their ranges.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmServiceOtmetchick.h"
#include "shell/commandTable.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace am = artificialmark;

// Marks stand one period apart, counted from sample 1, and the shift is given in degrees of that
// period. With 32768 samples and 16 pulses the period is 2048, so the last mark is 1 + 15 * 2048 =
// 30721. A shift of 90 degrees adds 2048 * 90 / 360 = 512 to each position. An uneven period is
// rounded at each mark: 1000 / 3 gives 1, 334.33 and 667.67, hence 1, 334 and 668.
TEST(ArtificialMark, PulseSamples)
{
    const std::vector<int32_t> sixteen = am::pulseSamples(32768, 16, 0);
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen.front(), 1);
    EXPECT_EQ(sixteen[1], 2049);
    EXPECT_EQ(sixteen.back(), 30721);
    const std::vector<int32_t> shifted = am::pulseSamples(32768, 16, 90);
    ASSERT_EQ(shifted.size(), 16u);
    EXPECT_EQ(shifted.front(), 513);
    EXPECT_EQ(shifted[1], 2561);
    EXPECT_EQ(shifted.back(), 31233);
    EXPECT_EQ(am::pulseSamples(1000, 3, 0), (std::vector<int32_t>{1, 334, 668}));
    EXPECT_TRUE(am::pulseSamples(1000, 0, 0).empty()) << "no endless loop";
    EXPECT_TRUE(am::pulseSamples(1000, -5, 0).empty());
}

namespace {

class ArtificialMarkWindow : public ::testing::Test {
protected:
    int recounts = 0;
    void SetUp() override
    {
        // The measurement state is global, so each test starts and ends with a reset.
        resetMeasurementState();
        InitLookupTables();
        settings::DeleteSetting(kSettingsApp, QStringLiteral("Otmetchick"));
        MeasurementState &s = modValue;
        for (long i = 1; i <= 32; ++i)
            s.ChannelOn(i) = 0;
        s.ChannelOn(1) = 1;
        s.ChannelType(1) = 1;
        s.SignalDataN = 1000;
        // 77 is neither the mark level 8190 nor the rest level 0, so a sample left unwritten would
        // show.
        for (long k = 1; k <= 1000; ++k)
            s.SignalData(32, k) = 77;
        // The handler captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
    }
    void TearDown() override
    {
        frmServiceOtmetchick::Unload();
        // No event loop runs between tests; a deletion left pending by closing the window is
        // carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        commands::clearOverrides();
        resetMeasurementState();
    }
};

} // namespace

TEST_F(ArtificialMarkWindow, WritesTheMarksAndStoresTheFieldsOnOk)
{
    MeasurementState &s = modValue;
    frmServiceOtmetchick &w = *frmServiceOtmetchick::Show(nullptr);
    EXPECT_EQ(w.ChannelO, 32);
    EXPECT_EQ(w.txtPeriodN->text(), QStringLiteral("16"));
    EXPECT_FALSE(w.txtShiftF->isEnabled()) << "the zero-crossing option is ticked";
    // setText also reaches a disabled field, so the shift can be tried below although the window
    // has it locked.
    w.txtPeriodN->setText(QStringLiteral("3"));
    w.txtChannelO->setText(QStringLiteral("33")); // outside the up-down: ignored
    w.txtShiftF->setText(QStringLiteral("-1"));
    EXPECT_EQ(w.ChannelO, 32);
    EXPECT_EQ(w.ShiftF, 0);
    // Channel 1 is the one channel switched on by SetUp, so it can serve as the reference.
    w.udChannelA->setValue(1);
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Искусственный отметчик успешно сформирован."));
    w.cmdOK_Click();
    EXPECT_TRUE(boxes.allUsed());
    for (long k = 1; k <= 1000; ++k)
        EXPECT_EQ(s.SignalData(32, k), (k == 1 || k == 334 || k == 668) ? 8190 : 0) << k;
    EXPECT_EQ(s.ChannelOn(32), 1);
    EXPECT_EQ(s.ChannelType(32), 3);
    EXPECT_EQ(s.SensorName(32), QStringLiteral("Исскуственный"));
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Otmetchick"), QStringLiteral("PeriodN")),
              QStringLiteral("3"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Otmetchick"), QStringLiteral("Front")),
              QStringLiteral("True"));
}

TEST_F(ArtificialMarkWindow, QuestionAndRefusal)
{
    // Channel 1 is on and brings up the question; the free channel 5 passes that point, and then
    // the switched-off reference channel 2 stops the run.
    MeasurementState &s = modValue;
    settings::SaveSetting(kSettingsApp, QStringLiteral("Otmetchick"), QStringLiteral("ShiftF"), QStringLiteral("720"));
    frmServiceOtmetchick &w = *frmServiceOtmetchick::Show(nullptr);
    // The value is clamped, not wrapped: 720 taken modulo 360 would have given 0.
    EXPECT_EQ(w.ShiftF, 359) << "a stored value is kept in its range";
    w.txtChannelO->setText(QStringLiteral("1"));
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Предлагаемый канал отметчика, занят. Заменить?"), dialogs::vbNo);
    w.cmdApply_Click();
    EXPECT_EQ(s.ChannelType(1), 1) << "No: nothing changes";
    w.txtChannelO->setText(QStringLiteral("5"));
    w.txtChannelA->setText(QStringLiteral("2"));
    boxes.expectMessage(QStringLiteral("Опорный канал отключен!"));
    w.cmdApply_Click();
    // The refusal comes before the output channel is switched on and before any recompute.
    EXPECT_EQ(s.ChannelOn(5), 0);
    EXPECT_EQ(recounts, 0);
    EXPECT_TRUE(commands::available(u"mnuServiceOtm"));
}
