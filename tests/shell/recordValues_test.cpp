// Values that belong to the record in memory, whatever windows are open: the rotation speed and the
// other protocol values of a data file opened with only the rotor-shape view open, with the
// oscillogram open, and after a file of another speed.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "reports/reportWizard.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"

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
std::vector<uint8_t> record(int rowsPerTurn, double nominal, int viewStyle)
{
    fixtures::VnxFile f = fixtures::sample(12, 3, kRows);
    f.ChannelType[0] = 1;
    f.ChannelType[1] = 3;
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
