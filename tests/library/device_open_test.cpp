// Opening the module, the status codes of every failing step, the release, the serial number.
#include "library/Varnetrix.h"
#include "tests/library/device_sim.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// Channel 1 is the only one on; the value-initialised array leaves the other 31 entries at 0.
std::array<int32_t, 32> oneChannel()
{
    std::array<int32_t, 32> on{};
    on[0] = 1;
    return on;
}

// Folds two exports into one status: a failing StartPotok returns its own code and StopPotok is
// not called, while after a good start the result is StopPotok's. A 0 therefore means that both
// succeeded.
int32_t startAndStop()
{
    auto on = oneChannel();
    std::array<int32_t, 32> ranges{};
    int32_t rate = 10000;
    // The export fills sixteen bytes, as the serial test below checks, so the seventeenth stays
    // zero and ends the string.
    char serial[17] = {};
    int32_t r = StartPotok(1, on.data(), ranges.data(), 1024, &rate, 256, 0, 0, 0, 0, 0, serial, 0);
    if (r == 0)
        r = StopPotok();
    return r;
}

// The means are left uninitialised because they are never read here; only the status counts.
int32_t readChannels()
{
    double means[32];
    return ReadDataChannels(means, 4);
}

// The buffers are static and keep their text between calls, which does no harm as only the status
// is returned.
int32_t mainInfo()
{
    static char texts[8][1001];
    return MainInfoE140(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]);
}

int32_t enableLines() { return DigitalLinesEnableTtlOut(-1); }
// The line states read are dropped, so a row of the table can judge the status alone.
int32_t readLines()
{
    int32_t lines = 0;
    return DigitalLinesTtlIn(&lines);
}
int32_t writeLines() { return DigitalLinesTtlOut(5); }

// One row of the table: the simulator's settings and the steps told to fail, with the status each
// export must then return. Fault names may be separated by a comma or a space.
struct Case {
    const char *settings;
    const char *faults;
    // StartPotok (then StopPotok), ReadDataChannels, MainInfoE140, the three digital-line exports.
    std::array<int32_t, 6> expected;
};

} // namespace

TEST(DeviceOpen, EveryFailingStepGivesItsCodeFromTheExportsThatRunIt)
{
    // A failing release replaces an earlier code: GetModuleName alone gives 5 in the first three
    // columns, but together with ReleaseLInstance all six give 12. When CreateLInstance fails as
    // well, the 2 stays.
    const Case cases[] = {
        {"", "", {0, 0, 0, 0, 0, 0}},
        {"", "GetDllVersion", {1, 1, 0, 1, 1, 1}},
        {"", "CreateLInstance", {2, 2, 2, 2, 2, 2}},
        {"", "CreateLInstance,ReleaseLInstance", {2, 2, 2, 2, 2, 2}}, // nothing to release
        {"", "OpenLDevice", {3, 3, 3, 3, 3, 3}},
        {"slot = -1\n", "", {3, 3, 3, 3, 3, 3}},
        {"", "GetModuleHandle", {4, 4, 4, 0, 0, 0}},
        {"", "GetModuleName", {5, 5, 5, 0, 0, 0}},
        {"name = e140\n", "", {6, 6, 0, 0, 0, 0}},
        {"", "GetUsbSpeed", {7, 7, 7, 0, 0, 0}},
        {"", "GET_MODULE_DESCRIPTION", {8, 8, 8, 0, 0, 0}},
        {"", "GET_ADC_PARS", {9, 9, 9, 0, 0, 0}},
        {"", "SET_ADC_PARS", {10, 10, 0, 0, 0, 0}},
        {"", "ReadBuffer", {11, 11, 0, 0, 0, 0}},
        {"", "ReleaseLInstance", {12, 12, 12, 12, 12, 12}},
        {"", "GetModuleName ReleaseLInstance", {12, 12, 12, 12, 12, 12}},
        {"", "ServiceReadThread", {13, 0, 0, 0, 0, 0}},
        {"", "SignalDataDll", {14, 0, 0, 0, 0, 0}},
        {"", "ChannelOnDll", {15, 0, 0, 0, 0, 0}},
        {"", "ChannelVolumeDll", {16, 0, 0, 0, 0, 0}},
        // The stream thread's own failures do not reach StartPotok or StopPotok.
        {"", "STOP_ADC#1", {0, 19, 0, 0, 0, 0}},
        {"", "STOP_ADC#2", {0, 21, 0, 0, 0, 0}},
        {"", "ReadData", {0, 20, 0, 0, 0, 0}},
        {"", "CancelIo", {0, 22, 0, 0, 0, 0}},
        {"", "START_ADC", {0, 23, 0, 0, 0, 0}},
        {"", "ENABLE_TTL_OUT", {0, 0, 0, 24, 0, 0}},
        {"", "TTL_IN", {0, 0, 0, 0, 25, 0}},
        {"", "TTL_OUT", {0, 0, 0, 0, 0, 37}},
    };
    // The order here must match both the names below and the columns of `expected`, since one
    // index serves all three.
    int32_t (*const exports[6])() = {startAndStop, readChannels, mainInfo, enableLines, readLines, writeLines};
    const char *names[6] = {"StartPotok", "ReadDataChannels", "MainInfoE140", "DigitalLinesEnableTtlOut",
                            "DigitalLinesTtlIn", "DigitalLinesTtlOut"};
    for (const Case &c : cases) {
        // One simulated module serves all six calls of a row, so a fault such as OpenLDevice has
        // to keep failing from call to call to give 3 in every column.
        SimulatedModule module(c.settings, c.faults);
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(exports[e](), c.expected[e]) << names[e] << " with settings '" << c.settings << "' faults '"
                                                   << c.faults << "'";
    }
}

TEST(DeviceOpen, ModuleOnlyInTheLastVirtualSlotIsFound)
{
    // The same setting with -1 gives code 3 in the table above, so a status of 0 here shows that
    // the search reaches slot 126.
    SimulatedModule module("slot = 126\n");
    EXPECT_EQ(startAndStop(), 0);
    char texts[8][1001] = {};
    ASSERT_EQ(MainInfoE140(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]), 0);
    EXPECT_NE(std::string(texts[0]).find("#126\n"), std::string::npos) << texts[0];
}

TEST(DeviceOpen, SerialBufferReceivesExactlySixteenBytes)
{
    struct {
        const char *serial;
        // Sixteen characters leave no room for a terminator, hence the memcmp below. For "1234"
        // the twelve elements not listed are zero and are compared too.
        const char expected[16];
    } cases[] = {
        {"ABCDEFGHIJKLMNOP", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}},
        {"1234", {'1', '2', '3', '4'}}, // a short number brings its own zero bytes
    };
    for (const auto &c : cases) {
        SimulatedModule module(std::string("serial = ") + c.serial + "\n");
        auto on = oneChannel();
        std::array<int32_t, 32> ranges{};
        int32_t rate = 10000;
        char buffer[20];
        // The filler differs from zero, so a terminator written at byte 16 would show up in the
        // loop over bytes 16 to 19.
        std::memset(buffer, 0x7F, sizeof buffer);
        ASSERT_EQ(StartPotok(1, on.data(), ranges.data(), 1024, &rate, 256, 0, 0, 0, 0, 0, buffer, 0), 0);
        EXPECT_EQ(StopPotok(), 0);
        EXPECT_EQ(std::memcmp(buffer, c.expected, 16), 0) << c.serial;
        for (int i = 16; i < 20; ++i)
            EXPECT_EQ(buffer[i], 0x7F) << c.serial << " byte " << i;
    }
}
