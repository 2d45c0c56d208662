// A short continuous record with the simulated module, laid down as the measurement start does
// (the header first, then the library appends), and read back through OpenDataFile: the header's
// state comes back and the first page equals the module's stream.
#include "core/libraryBinding.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "datafiles/dataFileServices.h"
#include "datafiles/modFile.h"
#include "tests/library/device_sim.h"
#include "tests/support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Counters on inputs 1, 2 and 7: the code of input i at frame f is 1000 x i + 3 x f.
int16_t counterCode(int input, int64_t frame) { return static_cast<int16_t>(1000 * input + 3 * frame); }

} // namespace

TEST(PagingRecord, ShortRecordReadsBackAsTheModuleStream)
{
    SimulatedModule module("input1 = counter 1000 3\ninput2 = counter 2000 3\ninput7 = counter 7000 3\n");
    QTemporaryDir dir;
    resetMeasurementState();
    modFile::DataFileHeader = {};
    MeasurementState &s = modValue;
    s.ChannelOn(1) = s.ChannelOn(2) = s.ChannelOn(7) = 1;
    s.ChannelVolume(7) = 2; // raw codes are recorded whatever the range
    CountChannelsOn();
    s.FirstChannelActive = 1;
    s.SolidMode = true;
    s.SolidRecordLoaded = true; // as the measurement start marks it
    s.FreqADC = 100000;
    s.Station = QStringLiteral("Станция");
    s.PathFileData = dir.filePath(QStringLiteral("run1.vnx"));

    // The measurement start: the header, then the record behind it.
    modFile::FillDataFileHeader();
    ASSERT_TRUE(modFile::WriteDataFileHeader(s.PathFileData));
    const int32_t words = 131072; // the smallest power of two above FreqADC
    char serial[17] = {};
    const QByteArray name = QFile::encodeName(s.PathFileData);
    ASSERT_EQ(dll::ReadDataToFile(name.constData(), modFile::DataFileOffset, words, 100000, s.FreqADC / 1000.0,
                                  s.ChannelOnCount, s.ChannelOn.data(), s.ChannelVolume.data(), s.InputMode,
                                  s.SynchroAdType, s.SynchroAdMode, s.SynchroAdChannel, s.SynchroAdPorog, serial,
                                  s.ChannelDifferential, 1048576, s.SolidClerData),
              0);
    // Wait for the first block, as the status window would see it; the stop adds the one requested.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dll::InformationFileData() < 14173.0 + 2 * words && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(dll::StopRDTF(), 0);
    // The block in hand and the one requested (or one more, when the stop came just too late).
    const double bytes = dll::InformationFileData();
    ASSERT_EQ(QFile(s.PathFileData).size(), static_cast<qint64>(bytes));
    const auto blocks = static_cast<int64_t>((bytes - 14173.0) / (2.0 * words));
    ASSERT_EQ(bytes, 14173.0 + 2.0 * words * static_cast<double>(blocks));
    ASSERT_GE(blocks, 2);

    // Read back with the services the program installs.
    resetMeasurementState();
    modFile::installDataFileServices();
    s.PathFileData = dir.filePath(QStringLiteral("run1.vnx"));
    {
        ScriptedDialogs none;
        ASSERT_TRUE(modFile::OpenDataFile());
    }
    modFile::setServices({});
    EXPECT_TRUE(s.SolidRecordLoaded);
    EXPECT_EQ(s.Station, QStringLiteral("Станция"));
    EXPECT_EQ(s.ChannelOnCount, 3);
    EXPECT_EQ(s.BlockCount, 1);
    // Whole blocks of 131072 codes of 3 channels: the last frame may be incomplete.
    const int64_t codes = blocks * words;
    const int64_t frames = codes / 3;
    ASSERT_GT(s.SignalDataN, frames);
    const int inputs[3] = {1, 2, 7};
    for (int64_t f = 0; f < frames; ++f)
        for (const int input : inputs)
            ASSERT_EQ(s.SignalData(input, static_cast<long>(f + 1)), counterCode(input, f)) << "frame " << f;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(s.SignalData(inputs[k], static_cast<long>(frames + 1)), k < codes % 3 ? counterCode(inputs[k], frames) : 0)
            << "the incomplete frame";
    EXPECT_EQ(s.SignalData(7, s.SignalDataN), 0);
}
