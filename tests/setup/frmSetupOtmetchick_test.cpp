// Tachometer mark settings: the mode switch, Apply in the automatic mode (the mark search chooses the
// threshold and polarity, shown but not stored) and in the fixed mode.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupOtmetchick.h"
#include "shell/commandTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// The default shows that a key was not written, which matters here because some values are chosen
// but deliberately kept out of the store.
QString stored(const char *key)
{
    return settings::GetSetting(kSettingsApp, QStringLiteral("Otmetchick"), QString::fromLatin1(key),
                                QStringLiteral("<none>"));
}

// Channel 1 is the only one on and carries the tachometer mark (type 3), so the search has a
// single candidate. Automatic mode is on, with threshold 100, polarity 1 and noise margin 100 as
// the starting values.
class SetupOtmetchickTest : public ::testing::Test {
protected:
    int recounts = 0;

    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        // Drops keys from earlier runs, which would make the checks for absent values fail.
        settings::DeleteSetting(kSettingsApp, QStringLiteral("Otmetchick"));
        MeasurementState &s = modValue;
        for (long i = 1; i <= 32; ++i)
            s.ChannelOn(i) = 0;
        s.ChannelOn(1) = 1;
        s.ChannelType(1) = 3;
        s.OtmetchickAuto = 1;
        s.OtmetchickLevel = 100;
        s.OtmetchickDirect = 1;
        s.OtmetchickDrebezg = 10;
        s.OtmetchickNoise = 100;
        s.FreqDesc = 1000;
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
    }
    void TearDown() override
    {
        frmSetupOtmetchick::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        commands::clearOverrides();
        resetMeasurementState();
    }
    // A tachometer record of 1000 samples: 998 at `rest`, one at `low`, one at `high`.
    static void record(int16_t low, int16_t rest, int16_t high)
    {
        MeasurementState &s = modValue;
        s.SignalDataN = 1000;
        s.SignalBegin = 1;
        s.SignalEnd = 1000;
        for (long k = 1; k <= 1000; ++k)
            s.SignalData(1, k) = rest;
        s.SignalData(1, 300) = low;
        s.SignalData(1, 600) = high;
    }
};

} // namespace

TEST_F(SetupOtmetchickTest, AutomaticModeShowsWhatTheSearchChose)
{
    MeasurementState &s = modValue;
    // Half of the swing from 0 to 2001 is 1000.5, and the threshold becomes 1000. The mean is (998
    // * 200 + 2001) / 1000, about 202, close to the smallest code, so the polarity stays 1.
    record(0, 200, 2001);
    frmSetupOtmetchick &w = *frmSetupOtmetchick::Show(nullptr);
    EXPECT_TRUE(w.chkOtmetchickAuto->isChecked());
    EXPECT_FALSE(w.txtOtmetchickLevel->isEnabled());
    EXPECT_TRUE(w.txtOtmetchickNoise->isEnabled());
    w.txtOtmetchickDrebezg->setText(QStringLiteral("20"));
    // Only this field is passed over: its key stays absent and memory keeps 100, while the valid
    // 20 beside it is stored.
    w.txtOtmetchickNoise->setText(QStringLiteral("99999999999")); // beyond 32 bits: ignored
    w.cmdApply_Click();
    EXPECT_EQ(s.OtmetchickLevel, 1000);
    EXPECT_EQ(s.OtmetchickDirect, 1);
    EXPECT_EQ(w.txtOtmetchickLevel->text(), QStringLiteral("1000"));
    EXPECT_TRUE(w.optOtmetchick[0]->isChecked());
    EXPECT_EQ(stored("OtmetchickAuto"), QStringLiteral("1"));
    EXPECT_EQ(stored("OtmetchickDrebezg"), QStringLiteral("20"));
    EXPECT_EQ(stored("OtmetchickNoise"), QStringLiteral("<none>"));
    EXPECT_EQ(s.OtmetchickNoise, 100);
    EXPECT_EQ(stored("OtmetchickLevel"), QStringLiteral("<none>")) << "chosen, not stored";
    EXPECT_EQ(recounts, 1);

    // The mean is now about 1799, 202 away from the largest code and 1799 from the smallest, which
    // turns the polarity to -1.
    record(0, 1801, 2001); // inverted: the mean lies near the largest code
    w.cmdApply_Click();
    EXPECT_EQ(s.OtmetchickDirect, -1);
    EXPECT_TRUE(w.optOtmetchick[1]->isChecked());

    record(100, 150, 199); // a swing of 99 below the noise margin of 100
    // A value the search would not arrive at, so finding it again shows that the search changed
    // nothing. The polarity -1 likewise carries over from the record before.
    s.OtmetchickLevel = 555;
    w.cmdApply_Click();
    EXPECT_EQ(s.OtmetchickLevel, 555);
    EXPECT_EQ(s.OtmetchickDirect, -1);
}

TEST_F(SetupOtmetchickTest, FixedMode)
{
    MeasurementState &s = modValue;
    frmSetupOtmetchick &w = *frmSetupOtmetchick::Show(nullptr);
    // The two modes use different fields: the fixed one opens the threshold and locks the field
    // that only the automatic search needs.
    w.chkOtmetchickAuto->setChecked(false);
    EXPECT_TRUE(w.txtOtmetchickLevel->isEnabled());
    EXPECT_FALSE(w.txtOtmetchickDrebezg->isEnabled());
    // A bare minus sign is no number. The threshold is neither changed nor stored, but the rest of
    // the input is still accepted.
    w.txtOtmetchickLevel->setText(QStringLiteral("-"));
    w.optOtmetchick[1]->setChecked(true);
    w.cmdOK_Click();
    EXPECT_EQ(s.OtmetchickAuto, 0);
    EXPECT_EQ(s.OtmetchickLevel, 100) << "no number: the threshold stays";
    EXPECT_EQ(s.OtmetchickDirect, -1);
    EXPECT_EQ(stored("OtmetchickDirect"), QStringLiteral("-1"));
    EXPECT_EQ(stored("OtmetchickLevel"), QStringLiteral("<none>"));
    // Finishes the closing begun by OK; `w` must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSetupOtmetchick::instance(), nullptr) << "OK closes";
    frmSetupOtmetchick &again = *frmSetupOtmetchick::Show(nullptr);
    // The decimal comma is understood and the value is brought to a whole number, which is what
    // both memory and store receive.
    again.txtOtmetchickLevel->setText(QStringLiteral("2500,4"));
    again.cmdApply_Click();
    EXPECT_EQ(s.OtmetchickLevel, 2500);
    EXPECT_EQ(stored("OtmetchickLevel"), QStringLiteral("2500"));
    EXPECT_TRUE(commands::available(u"mnuSetupOtmetchick"));
}
