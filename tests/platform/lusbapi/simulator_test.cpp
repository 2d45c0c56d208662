// The module layer as the library sees it: libLusbapi.so opened by name, the simulated module's
// identity, pacing, signals, overflow, digital lines, settings and faults.
#include "platform/lusbapi/Lusbapi.h"
#include "platform/lusbapi/SimSettings.h"
#include "tests/library/device_sim.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Layer {
    lusbapi::GetDllVersionFn version = nullptr;
    lusbapi::CreateLInstanceFn create = nullptr;
};

const Layer &layer()
{
    static Layer l = [] {
        char exe[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string path(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
        path = path.substr(0, path.rfind('/') + 1) + lusbapi::kLibraryFile;
        void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        Layer r;
        if (lib) {
            r.version = reinterpret_cast<lusbapi::GetDllVersionFn>(dlsym(lib, "GetDllVersion"));
            r.create = reinterpret_cast<lusbapi::CreateLInstanceFn>(dlsym(lib, "CreateLInstance"));
        }
        return r;
    }();
    return l;
}

// An opened module interface, released at the end.
struct Module {
    lusbapi::ModuleInterface *m = nullptr;
    Module()
    {
        m = layer().create("e140");
        if (m && !m->OpenLDevice(0)) {
            m->ReleaseLInstance();
            m = nullptr;
        }
    }
    ~Module()
    {
        if (m)
            m->ReleaseLInstance();
    }
    lusbapi::ModuleInterface *operator->() const { return m; }
};

// Sets single-ended inputs at `rateKHz` with a uniform frame spacing and starts the converter.
void configure(Module &mod, std::vector<int> inputs, double rateKHz, int range = 0)
{
    lusbapi::AdcParameters p{};
    p.channelCount = static_cast<uint16_t>(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k)
        p.controlTable[k] = static_cast<uint16_t>(inputs[k] + 32 + 64 * range);
    p.adcRateKHz = rateKHz;
    p.interFrameDelayMs = 1.0 / rateKHz;
    ASSERT_TRUE(mod->SET_ADC_PARS(&p));
}

std::vector<int16_t> readFrames(Module &mod, std::size_t words)
{
    std::vector<int16_t> data(words);
    lusbapi::IoRequest r{data.data(), static_cast<uint32_t>(words), 0, nullptr, 5000};
    EXPECT_TRUE(mod->ReadData(&r));
    EXPECT_EQ(r.wordsPassed, words);
    return data;
}

} // namespace

TEST(Simulator, AnswersByNameInItsSlotWithItsIdentity)
{
    SimulatedModule settings("slot = 5\nname = E140\nserial = 0123456789ABCDEF\nusb_speed = 1\n");
    ASSERT_TRUE(layer().version && layer().create);
    EXPECT_EQ(layer().version(), 0x00030001u);
    EXPECT_EQ(layer().create("E14-440"), nullptr);
    lusbapi::ModuleInterface *m = layer().create("E140");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModuleHandle(), lusbapi::INVALID_HANDLE_VALUE) << "not opened yet";
    EXPECT_FALSE(m->OpenLDevice(0));
    EXPECT_TRUE(m->OpenLDevice(5));
    EXPECT_NE(m->GetModuleHandle(), lusbapi::INVALID_HANDLE_VALUE);
    char name[lusbapi::kModuleNameSize];
    ASSERT_TRUE(m->GetModuleName(name));
    EXPECT_STREQ(name, "E140");
    uint8_t speed = 0;
    ASSERT_TRUE(m->GetUsbSpeed(&speed));
    EXPECT_EQ(speed, 1);
    lusbapi::ModuleDescription d;
    ASSERT_TRUE(m->GET_MODULE_DESCRIPTION(&d));
    EXPECT_EQ(std::string(d.module.serial, 16), "0123456789ABCDEF");
    EXPECT_EQ(d.adc.present, 1);
    EXPECT_TRUE(m->ReleaseLInstance());
}

TEST(Simulator, RequestsCompleteWhenTheClockHasProducedTheirFrames)
{
    SimulatedModule settings(kPlainCalibration + std::string("input1 = counter\n"));
    Module mod;
    ASSERT_NE(mod.m, nullptr);
    configure(mod, {0}, 10.0); // 10000 frames per second
    lusbapi::DeviceHandle *device = mod->GetModuleHandle();
    std::vector<int16_t> a(1000), b(1000);
    lusbapi::Overlapped oa, ob;
    lusbapi::IoRequest ra{a.data(), 1000, 0, &oa, 2000}, rb{b.data(), 1000, 0, &ob, 2000};
    ASSERT_TRUE(mod->ReadData(&ra)); // issued before the start, as a stream does
    const auto start = Clock::now();
    ASSERT_TRUE(mod->START_ADC());
    ASSERT_TRUE(mod->ReadData(&rb));
    uint32_t words = 0;
    EXPECT_EQ(lusbapi::GetOverlappedResult(device, &oa, &words), lusbapi::OverlappedResult::Incomplete);
    while (lusbapi::GetOverlappedResult(device, &ob, &words) == lusbapi::OverlappedResult::Incomplete)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(Clock::now() - start, 200ms) << "2000 frames at 10 kHz";
    EXPECT_EQ(words, 1000u);
    EXPECT_EQ(lusbapi::GetOverlappedResult(device, &oa, &words), lusbapi::OverlappedResult::Complete);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[999], 999);
    EXPECT_EQ(b[0], 1000) << "the second request goes on where the first ended";

    // A request left pending is ended by CancelIo; a stopped clock lets a request run out of time.
    ASSERT_TRUE(mod->ReadData(&ra));
    ASSERT_TRUE(lusbapi::CancelIo(device));
    EXPECT_EQ(lusbapi::GetOverlappedResult(device, &oa, &words), lusbapi::OverlappedResult::Failed);
    ASSERT_TRUE(mod->STOP_ADC());
    lusbapi::IoRequest late{a.data(), 1000, 0, nullptr, 50};
    EXPECT_FALSE(mod->ReadData(&late));
}

TEST(Simulator, ReaderThatFallsBehindLosesTheOverflowingFrames)
{
    SimulatedModule settings(kPlainCalibration + std::string("input1 = counter\nfifo_words = 1024\n"));
    Module mod;
    ASSERT_NE(mod.m, nullptr);
    configure(mod, {0}, 50.0);
    ASSERT_TRUE(mod->START_ADC());
    std::vector<int16_t> first = readFrames(mod, 100);
    std::this_thread::sleep_for(100ms); // 5000 frames go by, 1024 fit
    std::vector<int16_t> next = readFrames(mod, 100);
    EXPECT_EQ(first[99], 99);
    EXPECT_GT(next[0], 100 + 3000) << "frames were lost";
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(next[i], next[0] + i);
}

// Two requests in flight as the record thread keeps them; the reader then stays away long after the
// second has completed. The next request starts later in the stream, by whole frames of two
// counters, and says how many frames went; requests without a loss say 0.
TEST(Simulator, TheRequestAfterALossSaysHowManyFramesWent)
{
    SimulatedModule settings(kPlainCalibration + std::string("input1 = counter\ninput2 = counter 5000\nfifo_words = 1024\n"));
    Module mod;
    ASSERT_NE(mod.m, nullptr);
    configure(mod, {0, 1}, 50.0); // 25000 frames per second
    lusbapi::DeviceHandle *device = mod->GetModuleHandle();
    std::vector<int16_t> a(2000), b(2000), c(2000);
    lusbapi::Overlapped oa, ob, oc;
    oa.framesLost = ob.framesLost = oc.framesLost = 77; // whatever an earlier request left
    lusbapi::IoRequest ra{a.data(), 2000, 0, &oa, 2000}, rb{b.data(), 2000, 0, &ob, 2000}, rc{c.data(), 2000, 0, &oc, 2000};
    ASSERT_TRUE(mod->ReadData(&ra));
    ASSERT_TRUE(mod->START_ADC());
    ASSERT_TRUE(mod->ReadData(&rb));
    uint32_t words = 0;
    auto wait = [&](lusbapi::Overlapped &o) {
        while (lusbapi::GetOverlappedResult(device, &o, &words) == lusbapi::OverlappedResult::Incomplete)
            std::this_thread::sleep_for(1ms);
        return lusbapi::GetOverlappedResult(device, &o, &words);
    };
    ASSERT_EQ(wait(oa), lusbapi::OverlappedResult::Complete);
    ASSERT_EQ(wait(ob), lusbapi::OverlappedResult::Complete);
    EXPECT_EQ(oa.framesLost, 0u);
    EXPECT_EQ(ob.framesLost, 0u);
    std::this_thread::sleep_for(200ms); // 5000 frames go by, 512 fit
    ASSERT_TRUE(mod->ReadData(&rc));
    ASSERT_EQ(wait(oc), lusbapi::OverlappedResult::Complete);
    EXPECT_EQ(b[1998], 1999) << "frame 1999 ends the second request";
    const int64_t lost = c[0] - 2000;
    EXPECT_GT(lost, 4000) << "frames were lost";
    EXPECT_EQ(oc.framesLost, static_cast<uint64_t>(lost));
    for (int f = 0; f < 1000; ++f) {
        ASSERT_EQ(c[2 * f], 2000 + lost + f) << "frame " << f;
        ASSERT_EQ(c[2 * f + 1], 5000 + 2000 + lost + f) << "the channels keep their order, frame " << f;
    }
}

TEST(Simulator, SignalsOfARunningUnit)
{
    // 1500 rpm = 25 revolutions per second, 40 poles; inputs: tacho, coil, runout X and Y.
    SimulatedModule settings(std::string(kPlainCalibration) + "rpm = 1500\npoles = 40\nseed = 7\n"
                                                                "input1 = tacho\ninput2 = coil\ninput3 = runout 0\ninput4 = runout 90\n");
    auto capture = [] {
        Module mod;
        configure(mod, {0, 1, 2, 3}, 100.0); // 25000 frames per second
        EXPECT_TRUE(mod->START_ADC());
        return readFrames(mod, 4 * 5000); // 0.2 s: 5 revolutions
    };
    const std::vector<int16_t> data = capture();
    auto column = [&](int k) {
        std::vector<int> v;
        for (std::size_t f = 0; f < data.size() / 4; ++f)
            v.push_back(data[f * 4 + k]);
        return v;
    };
    const std::vector<int> tacho = column(0), coil = column(1), x = column(2), y = column(3);
    int pulses = 0;
    for (std::size_t i = 1; i < tacho.size(); ++i)
        pulses += tacho[i - 1] < 2000 && tacho[i] >= 2000; // 5 V pulse = 4000 codes
    EXPECT_EQ(pulses, 5);
    int signChanges = 0;
    for (std::size_t i = 1; i < coil.size(); ++i)
        signChanges += (coil[i - 1] > 300) != (coil[i] > 300) && coil[i] > 300;
    EXPECT_NEAR(signChanges, 5 * 20, 2) << "every other pole passes positive";
    auto swing = [](const std::vector<int> &v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
    // Orbit semi-axes 1.0 V (X) and 0.6 V (Y) plus the 2X ellipse: X swings wider than Y.
    EXPECT_GT(swing(x), swing(y) * 1.3);
    EXPECT_GT(swing(y), 800);
    EXPECT_EQ(capture(), data) << "the same seed gives the same codes";
}

TEST(Simulator, CodesCarryTheInverseOfTheModuleCalibration)
{
    struct {
        int range;
        double volts;
        double seen; // (raw + offset) x scale
    } cases[] = {
        {0, 1.0, 800.0},             // 800 codes per volt at gain 1
        {3, 0.1, 5120.0},            // gain 64
        {3, 1.0, (8191 + 10) * 0.8}, // the converter saturates at its largest raw code
    };
    for (const auto &c : cases) {
        SimulatedModule settings("input1 = voltage\nnoise_volts = 0\nzero_offset = -4 0 0 10\nscale = 1.25 1 1 0.8\n"
                                 "voltage_volts = " + std::to_string(c.volts) + "\n");
        Module mod;
        configure(mod, {0}, 10.0, c.range);
        ASSERT_TRUE(mod->START_ADC());
        lusbapi::ModuleDescription d;
        ASSERT_TRUE(mod->GET_MODULE_DESCRIPTION(&d));
        const int16_t raw = readFrames(mod, 10)[5];
        EXPECT_NEAR((raw + d.adc.zeroOffset[c.range]) * d.adc.scale[c.range], c.seen, 1.0) << c.range << " " << c.volts;
    }
}

TEST(Simulator, FaultsHitEveryCallOrOnlyTheNth)
{
    SimulatedModule settings("", "STOP_ADC#2 TTL_IN");
    Module mod;
    ASSERT_NE(mod.m, nullptr);
    EXPECT_TRUE(mod->STOP_ADC());
    EXPECT_FALSE(mod->STOP_ADC());
    EXPECT_TRUE(mod->STOP_ADC());
    uint16_t lines = 0;
    EXPECT_FALSE(mod->TTL_IN(&lines));
    EXPECT_FALSE(mod->TTL_IN(&lines));
    SimulatedModule::setFaults("GetDllVersion");
    EXPECT_NE(layer().version(), lusbapi::kInterfaceVersion);
}

TEST(Simulator, BadSettingsFallBackToDefaults)
{
    const std::string cases[] = {
        "slot = 999\nname = E1400000000000000\nrpm = abc\nscale = 1 1\npoles = 41\ninput1 = laser\n",
        std::string("\x01\x02\xff garbage\n=\n==\n", 15),
        std::string(70000, '#') + "\nslot = 3\n", // larger than a settings file can be: not read
    };
    for (const std::string &text : cases) {
        SimulatedModule settings(text);
        lusbapi::ModuleInterface *m = layer().create("e140");
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->OpenLDevice(0)) << "default slot";
        char name[lusbapi::kModuleNameSize];
        ASSERT_TRUE(m->GetModuleName(name));
        EXPECT_STREQ(name, "E140");
        m->ReleaseLInstance();
    }
}

// The settings file's fault key arms the module's steps; a step of the library (WriteStall,
// ReadBuffer) is none of the module's and only VARNETRIX_FAULTS reaches the library, so the key
// says so rather than ignore it silently.
TEST(Simulator, FaultKeyTakesTheModulesStepsAndReportsOthers)
{
    std::string errors;
    const e140sim::Settings s =
        e140sim::parseSettings("fault = STOP_ADC#2, WriteStall#3 ReadBuffer START_ADC#0 CancelIo#x\n", &errors);
    const int stop = static_cast<int>(e140sim::Step::STOP_ADC);
    EXPECT_TRUE(s.faults.armed[stop]);
    EXPECT_EQ(s.faults.nth[stop], 2);
    EXPECT_EQ(std::count(s.faults.armed.begin(), s.faults.armed.end(), true), 1);
    EXPECT_NE(errors.find("line 1: fault WriteStall#3 is no step of the module"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fault ReadBuffer is no step"), std::string::npos) << errors;
    EXPECT_NE(errors.find("VARNETRIX_FAULTS"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("STOP_ADC"), std::string::npos) << errors;
    // A module step with a count it cannot take is said to be that, not an unknown step.
    EXPECT_NE(errors.find("fault START_ADC#0: the count after # is no whole number"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fault CancelIo#x: the count"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("START_ADC#0 is no step"), std::string::npos) << errors;
}

TEST(Simulator, RejectsAdcParametersItCannotRun)
{
    SimulatedModule settings;
    Module mod;
    lusbapi::AdcParameters p{};
    p.channelCount = 2;
    p.controlTable[0] = 32;
    p.controlTable[1] = 33;
    p.adcRateKHz = 100.5;
    EXPECT_FALSE(mod->SET_ADC_PARS(&p)) << "above 100 kHz";
    p.adcRateKHz = 50.0;
    p.interFrameDelayMs = 0.0;
    ASSERT_TRUE(mod->SET_ADC_PARS(&p));
    lusbapi::AdcParameters back{};
    ASSERT_TRUE(mod->GET_ADC_PARS(&back));
    EXPECT_DOUBLE_EQ(back.interFrameDelayMs, 0.02) << "no shorter than one conversion";
    EXPECT_DOUBLE_EQ(back.frameRateHz, 25000.0);
    p.channelCount = 0;
    EXPECT_FALSE(mod->SET_ADC_PARS(&p));
}
