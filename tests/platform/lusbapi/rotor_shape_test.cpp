// The rotor shape of the simulated unit: the library's FormaRotorAccount over records of a coil and
// a tachometer made by the simulated module's own signal model (the codes the module delivers from
// the start of a stream, without waiting for its real-time clock) finds the poles the simulation
// gave the rotor, in the order the kernel numbers them.
#include "library/Varnetrix.h"
#include "platform/lusbapi/SimSignals.h"
#include "tests/library/device_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCoilInput = 0; // matrix column 1
constexpr int kTachoInput = 1; // matrix column 2

// One record of the simulated unit and the kernel's results for it.
struct UnitShape {
    e140sim::Settings settings;
    int32_t result = -1, poles = 0, revolutions = 0;
    std::vector<double> rpm = std::vector<double>(100), rms = std::vector<double>(100 * 200),
                        percent = std::vector<double>(100 * 200), rmsMean = std::vector<double>(100),
                        distortion = std::vector<double>(100), percentMin = std::vector<double>(200),
                        percentMax = std::vector<double>(200), harmAmpl = std::vector<double>(100 * 10),
                        harmPhase = std::vector<double>(100 * 10);
    double harmMax = 0;

    // The mean shape's deviation of pole p (1..P), %.
    double meanPercent(int32_t p) const { return percent[static_cast<std::size_t>(p) * 100]; }
};

e140sim::Settings unitSettings(uint64_t seed, const std::string &extra = std::string())
{
    const std::string text = std::string(kPlainCalibration) + "seed = " + std::to_string(seed) +
                             "\ninput1 = coil\ninput2 = tacho\n" + extra;
    std::string errors;
    e140sim::Settings s = e140sim::parseSettings(text, &errors);
    EXPECT_EQ(errors, "");
    return s;
}

// `rows` rows of the coil and the tachometer at `rate` rows per second, then the rotor shape.
UnitShape shapeOf(const e140sim::Settings &settings, int32_t rate, int32_t rows)
{
    UnitShape u;
    u.settings = settings;
    const e140sim::SignalModel model(u.settings);
    std::vector<int16_t> matrix(static_cast<std::size_t>(rows) * 32, 0);
    for (int32_t r = 0; r < rows; ++r) {
        const auto frame = static_cast<uint64_t>(r);
        matrix[static_cast<std::size_t>(r) * 32 + kCoilInput] = model.code(kCoilInput, 0, frame, rate);
        matrix[static_cast<std::size_t>(r) * 32 + kTachoInput] = model.code(kTachoInput, 0, frame, rate);
    }
    std::vector<int32_t> on(32, 0), types(32, 0);
    on[kCoilInput] = on[kTachoInput] = 1;
    types[kCoilInput] = 4;
    types[kTachoInput] = 3;
    u.poles = 55;
    u.result = FormaRotorAccount(0, matrix.data(), rows, on.data(), types.data(), rate, &u.poles, &u.revolutions,
                                 u.rpm.data(), u.rms.data(), u.percent.data(), u.rmsMean.data(), u.distortion.data(),
                                 u.percentMin.data(), u.percentMax.data(), u.harmAmpl.data(), u.harmPhase.data(),
                                 &u.harmMax);
    return u;
}

// The simulated gain of the pole the kernel numbers p. The mark is the coil's first zero crossing
// after the pulse: the end of the pole the pulse starts in. The first pole after it is the first
// in time of a revolution, which the kernel numbers P; the numbers then fall along the revolution.
double gainOfKernelPole(const UnitShape &u, int32_t p)
{
    const e140sim::SignalModel model(u.settings);
    const int P = u.settings.poles;
    const int pulsePole = static_cast<int>(model.pulsePhase() * P) % P;
    return model.poleGain((pulsePole + 1 + P - p) % P);
}

double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        ma += a[i] / n, mb += b[i] / n;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

TEST(SimulatedRotorShape, MarkPulseStartsWhereTheSettingPutsIt)
{
    // One revolution a second sampled 100,000 times: frame f is at f / 100000 of a revolution.
    struct Case {
        const char *settings;
        double start;       // share of a revolution where the pulse starts
        double end;         // where it ends (past 1: continued at the start)
        bool onPoleBoundary; // the coil crosses zero where the pulse starts
    };
    const Case cases[] = {
        {"", 0.5 + 0.5 / 72, 0.52 + 0.5 / 72, false},
        {"poles = 40\n", 0.5 + 0.5 / 40, 0.52 + 0.5 / 40, false},
        {"tacho_phase = 0.5\n", 0.5, 0.52, true},
        {"tacho_phase = 0.25\ntacho_width = 0.1\n", 0.25, 0.35, true},
        {"tacho_phase = 0.99\n", 0.99, 1.01, false},
    };
    const double rate = 100000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        const e140sim::Settings settings = unitSettings(1, std::string("rpm = 60\n") + c.settings);
        const e140sim::SignalModel model(settings);
        auto tacho = [&](double phase) {
            const double f = std::round(phase * rate);
            return model.volts(kTachoInput, static_cast<uint64_t>(f < 0 ? f + rate : f), rate);
        };
        EXPECT_LT(tacho(c.start - 2e-5), 1.0);
        EXPECT_GT(tacho(c.start + 2e-5), 4.0);
        EXPECT_GT(tacho(c.end - 2e-5 - (c.end > 1 ? 1 : 0)), 4.0);
        EXPECT_LT(tacho(c.end + 2e-5 - (c.end > 1 ? 1 : 0)), 1.0);
        const double coil = std::fabs(model.volts(kCoilInput, static_cast<uint64_t>(std::round(c.start * rate)), rate));
        if (c.onPoleBoundary)
            EXPECT_LT(coil, 0.05) << "the coil crosses zero where the pulse starts";
        else
            EXPECT_GT(coil, 0.1) << "the pulse starts inside a pole";
    }
}

// The rates of the table below and their records: at each rate per channel the smallest power of two
// of rows lasting 2 s (2.8 revolutions or more), and the program's default rate with its window of 32768
// rows. Each record ends part-way through a revolution, inside a pole.
struct RateRecord {
    int32_t rate, rows;
};
const RateRecord kRateRecords[] = {{2000, 4096},   {2677, 32768},  {5000, 16384},  {10000, 32768},
                                   {20000, 65536}, {25000, 65536}, {50000, 131072}};

TEST(SimulatedRotorShape, MeanShapeFollowsThePoleGainsAtEveryRate)
{
    // The mean shape against the gains the simulation gave the poles: correlated, and every pole's
    // deviation within about half a percentage point of its gain's deviation from their mean. The
    // coil's mean that the kernel subtracts is that of whole revolutions, so the pole in which the
    // record ends does not pull it.
    struct Case {
        uint64_t seed;
        double correlation; // at least
    };
    // Seed 3's positive half-waves are on average 0.7 % stronger than its negative ones, so its coil
    // has a small mean, which the kernel subtracts: the poles of one sign come out a little weaker
    // than their gains, the others a little stronger.
    const Case cases[] = {{1, 0.995}, {2, 0.995}, {3, 0.98}};
    for (const RateRecord &rec : kRateRecords) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << rec.rate << " Hz x " << rec.rows << " rows, seed " << c.seed);
            const UnitShape u = shapeOf(unitSettings(c.seed), rec.rate, rec.rows);
            ASSERT_EQ(u.result, 0);
            ASSERT_EQ(u.poles, 72);
            ASSERT_GE(u.revolutions, rec.rate == 2677 ? 15 : 2);
            std::vector<double> shape, gains;
            for (int32_t p = 1; p <= 72; ++p) {
                shape.push_back(u.meanPercent(p));
                gains.push_back(gainOfKernelPole(u, p));
            }
            double gainMean = 0;
            for (double g : gains)
                gainMean += g / 72;
            const double r = correlation(shape, gains);
            EXPECT_GE(r, c.correlation);
            double worst = 0;
            for (int32_t p = 1; p <= 72; ++p) {
                const double want = (gains[static_cast<std::size_t>(p - 1)] - gainMean) / gainMean * 100;
                worst = std::max(worst, std::fabs(u.meanPercent(p) - want));
            }
            // The default rate's record of 16 revolutions keeps within half a point.
            EXPECT_LE(worst, rec.rate == 2677 ? 0.5 : 0.55) << "percentage points";
            std::printf("%d Hz x %d rows, seed %llu: %d revolutions, correlation %.4f, largest error %.3f "
                        "percentage points\n",
                        rec.rate, rec.rows, static_cast<unsigned long long>(c.seed), u.revolutions, r, worst);
        }
    }
}

TEST(SimulatedRotorShape, EqualPolesGiveAFlatShape)
{
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const UnitShape u = shapeOf(unitSettings(seed, "pole_variation = 0\n"), 2677, 32768);
        ASSERT_EQ(u.result, 0);
        ASSERT_EQ(u.poles, 72);
        const double spread = u.percentMax[0] - u.percentMin[0];
        EXPECT_LT(spread, 0.2) << u.percentMin[0] << " .. " << u.percentMax[0];
        std::printf("seed %llu, equal poles: %.3f .. %.3f %%\n", static_cast<unsigned long long>(seed),
                    u.percentMin[0], u.percentMax[0]);
    }
}

TEST(SimulatedRotorShape, SeventyTwoPolesAtEveryRateWithCoilAndMark)
{
    // Two channels on: the module runs them at up to 50 kHz each. Three marks and the 100 rows the
    // last one needs behind it take about 2.5 revolutions of 0.72 s.
    for (int32_t rate : {2000, 2677, 3125, 5000, 8000, 10000, 12500, 16000, 20000, 25000, 32000, 40000, 50000}) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, seed " << seed);
            const int32_t rows = std::min<int32_t>(1048576, static_cast<int32_t>(rate * 2.0));
            const UnitShape u = shapeOf(unitSettings(seed), rate, rows);
            ASSERT_EQ(u.result, 0);
            EXPECT_EQ(u.poles, 72);
            EXPECT_GE(u.revolutions, 2);
        }
    }
}

TEST(SimulatedRotorShape, MarkOnAPoleBoundaryIsLeftToTheNoise)
{
    // The pulse where the coil crosses zero: whether the mark falls at the start or the end of a
    // pole depends on the noise, and a first revolution a pole short counts 71 poles.
    int wrongCounts = 0;
    for (int32_t rate : {10000, 25000})
        for (uint64_t seed : {1, 2, 3}) {
            const UnitShape u = shapeOf(unitSettings(seed, "tacho_phase = 0.5\n"), rate, 131072);
            ASSERT_EQ(u.result, 0);
            wrongCounts += u.poles != 72;
        }
    EXPECT_GT(wrongCounts, 0);
}
