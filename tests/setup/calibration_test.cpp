// Calibration of runout sensors: the gap check and the factor as plain functions, and the three
// buttons of the channel table reading the simulated module (its settings file is rewired between
// the two readings, as a user moves the sensor from the shaft to the gap).
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "setup/calibration.h"
#include "setup/frmSetupChannels.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "tests/library/device_sim.h"
#include "tests/support/TempSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace cal = calibration;

// Each row runs typed text through checkGap. Both limits are inclusive: 500 and 3000 pass, 499 and
// 3001 do not. Fractions use a decimal comma and are reduced to whole micrometres before the
// limits apply, so "499,4" becomes 499 and is too small. "500,5" has to give 500, which rules out
// rounding halves upwards.
TEST(Calibration, GapCheck)
{
    struct {
        const char *text;
        cal::Gap verdict;
        // Stays 0 for every verdict other than Accepted, so a refused entry never carries a usable
        // gap. A number beyond 32 bits, such as 99999999999, counts as too large and not as text,
        // and an empty entry counts as Cancel.
        int32_t gap;
    } cases[] = {
        {"499", cal::Gap::TooSmall, 0},      {"500", cal::Gap::Accepted, 500},   {"3000", cal::Gap::Accepted, 3000},
        {"3001", cal::Gap::TooLarge, 0},     {"2500,4", cal::Gap::Accepted, 2500}, {"abc", cal::Gap::NotNumber, 0},
        {"99999999999", cal::Gap::TooLarge, 0}, {"", cal::Gap::Cancel, 0},     {"499,4", cal::Gap::TooSmall, 0}, {"500,5", cal::Gap::Accepted, 500},
    };
    for (const auto &c : cases) {
        const cal::GapCheck g = cal::checkGap(QString::fromUtf8(c.text));
        EXPECT_EQ(g.verdict, c.verdict) << c.text;
        EXPECT_EQ(g.gap, c.gap) << c.text;
    }
    EXPECT_EQ(cal::gapWarning(cal::Gap::TooSmall, false), QStringLiteral("Величина зазора слишком мала."));
    // The second argument asks for the longer text, which adds the permitted limits after a line
    // break. NotNumber has the same single sentence even when the long form is requested.
    EXPECT_TRUE(cal::gapWarning(cal::Gap::TooLarge, true)
                    .startsWith(QStringLiteral("Величина зазора слишком велика.\r\nВеличина зазора должна быть больше")));
    EXPECT_EQ(cal::gapWarning(cal::Gap::NotNumber, true), QStringLiteral("Величина зазора должна быть числовым значением."));
}

// The rows fit 1.25 * |u0 - ug| / gap, cut to two decimals. For 6000, 2000 and a gap of 2000 that
// is 1.25 * 4000 / 2000 = 2.5, and swapping the two levels changes nothing because only the
// distance counts.
TEST(Calibration, Factor)
{
    struct {
        double u0, ug;
        int32_t gap;
        double k;
        // The lowest accepted factor in these rows is 0.5. Levels 1000 and 801 with gap 500 give
        // 0.4975, which is cut to 0.49 and refused; rounding to 0.50 would let it through.
        bool accepted;
        const char *text;
    } cases[] = {
        {6000, 2000, 2000, 2.5, true, "2,5"},
        {2000, 6000, 2000, 2.5, true, "2,5"},
        {1000, 800, 500, 0.5, true, "0,5"},
        {1000, 801, 500, 0.49, false, "0,49"},
    };
    for (const auto &c : cases) {
        const double k = cal::factor(c.u0, c.ug, c.gap);
        EXPECT_DOUBLE_EQ(k, c.k) << c.u0 << "/" << c.ug;
        EXPECT_EQ(cal::accepted(k), c.accepted);
        EXPECT_EQ(cal::factorText(k), QString::fromLatin1(c.text));
    }
}

namespace {

// Boxes answered by functions, so a test can rewire the module while a box is up.
class FlowDialogs final : public dialogs::Provider {
public:
    // The provider is global, so the object replaces it for its own lifetime and the destructor
    // puts the previous one back. Instances must therefore be destroyed in reverse order of
    // creation, which block scopes guarantee.
    FlowDialogs() { previous_ = dialogs::setProvider(this); }
    ~FlowDialogs() override { dialogs::setProvider(previous_); }
    std::deque<std::function<dialogs::Answer(const dialogs::MessageRequest &)>> messages;
    std::deque<std::function<std::optional<QString>(const dialogs::InputRequest &)>> inputs;
    // Keeps the texts of both kinds of box in one sequence, including those that no handler was
    // queued for.
    QStringList seen;

    dialogs::Answer message(const dialogs::MessageRequest &r) override
    {
        seen << r.text;
        // An unscripted box fails the test but does not stop it. Answering Cancel lets the code
        // under test leave its flow normally.
        if (messages.empty()) {
            ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
            return dialogs::vbCancel;
        }
        // The handler is copied out before pop_front destroys the queued one, so it stays alive
        // while it runs.
        auto f = messages.front();
        messages.pop_front();
        return f(r);
    }
    std::optional<QString> input(const dialogs::InputRequest &r) override
    {
        seen << r.prompt;
        if (inputs.empty()) {
            ADD_FAILURE() << "unexpected input box: " << r.prompt.toStdString();
            return std::nullopt;
        }
        auto f = inputs.front();
        inputs.pop_front();
        return f(r);
    }
    std::optional<QString> file(const dialogs::FileRequest &) override { return std::nullopt; }
    std::optional<int32_t> color(const dialogs::ColorRequest &) override { return std::nullopt; }

private:
    dialogs::Provider *previous_ = nullptr;
};

// Replaces the whole settings file: the plain calibration first, then the given lines. An input
// that is not named again loses its earlier setting. The file is closed when f goes out of scope,
// so the new content is on disk when the function returns. A failed ASSERT leaves only this
// helper, not the calling test.
void rewire(const SimulatedModule &module, const std::string &settings)
{
    QFile f(QString::fromStdString(module.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kPlainCalibration);
    f.write(settings.c_str());
}

class CalibrationWindow : public ::testing::Test {
protected:
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it covers the
    // whole life of the window.
    TempSettingsStore store;

    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        // Starts from 32 switched-off vibration channels, then turns 3 and 4 into active runout
        // channels with factor 2. Only channel 3 gets a place and a direction; channel 4 keeps
        // both empty to show how the messages look without them.
        for (long i = 1; i <= 32; ++i) {
            s.ChannelOn(i) = 0;
            s.ChannelType(i) = 1;
            s.Ku(i) = 10.0f;
            s.KS(i) = 0.0f;
        }
        for (long i : {3L, 4L}) {
            s.ChannelOn(i) = 1;
            s.ChannelType(i) = 0;
            s.Ku(i) = 2.0f;
        }
        s.Place(3) = QStringLiteral("ВГП");
        s.Direct(3) = QStringLiteral("ВБ");
        s.Clearance = 2500;
        // Replaces the recount command with an empty one, so a changed factor or gap does not
        // start a real recount.
        commands::overrideProcedure("RecountAll", [] {});
    }
    void TearDown() override
    {
        frmSetupChannels::Unload();
        // No event loop runs between tests, so objects waiting for deferred deletion are destroyed
        // explicitly here, before the overrides and the global state are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        commands::clearOverrides();
        resetMeasurementState();
    }
    static dialogs::Answer ok(const dialogs::MessageRequest &) { return dialogs::vbOK; }
};

} // namespace

TEST_F(CalibrationWindow, OneChannel)
{
    // Input 3 first reads 6000, as if pressed against the shaft, and later 2000 at the gap. The
    // expected factor is 1.25 * 4000 / 2000 = 2.5.
    SimulatedModule module(std::string(kPlainCalibration) + "input3 = code 6000\n");
    frmSetupChannels &w = *frmSetupChannels::Show(nullptr);
    EXPECT_TRUE(w.cmdSetKu[3]->isEnabled());
    EXPECT_FALSE(w.cmdSetKu[5]->isEnabled());
    EXPECT_TRUE(w.cmdSetup->isEnabled());
    FlowDialogs boxes;
    boxes.messages.push_back([](const dialogs::MessageRequest &r) {
        EXPECT_EQ(r.text, QStringLiteral("Прижмите вплотную к валу датчик биения, канала №3 (ВГП ВБ)."));
        EXPECT_EQ(r.title, QStringLiteral("Настройка"));
        return dialogs::vbOK;
    });
    boxes.inputs.push_back([&](const dialogs::InputRequest &r) {
        EXPECT_EQ(r.prompt, QStringLiteral("Установите зазор - 2500 мкм, между валом и датчиком биения, канала №3 (ВГП ВБ)."));
        EXPECT_EQ(r.defaultText, QStringLiteral("2500"));
        // Just above the limit: the flow must warn and then ask again within the same click,
        // without starting over from the shaft message.
        return std::optional<QString>(QStringLiteral("3001"));
    });
    boxes.messages.push_back([](const dialogs::MessageRequest &r) {
        EXPECT_TRUE(r.text.startsWith(QStringLiteral("Величина зазора слишком велика.\r\n")));
        return dialogs::vbOK;
    });
    boxes.inputs.push_back([&](const dialogs::InputRequest &) {
        // The first reading must already be done when this box is up. If it came later, both
        // readings would be 2000 and their difference 0.
        rewire(module, "input3 = code 2000\n"); // the sensor moved to the gap
        return std::optional<QString>(QStringLiteral("2000"));
    });
    w.cmdSetKu_Click(3);
    // Boxes that never appeared leave their handlers in the queues, so this catches a step that
    // was skipped.
    EXPECT_TRUE(boxes.messages.empty() && boxes.inputs.empty());
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.Clearance, 2000);
    EXPECT_FLOAT_EQ(s.Ku(3), 2.5f);
    // The zero level becomes the second reading, taken at the gap, and not the 6000 measured at
    // the shaft.
    EXPECT_FLOAT_EQ(s.KS(3), 2000.0f);
    EXPECT_EQ(w.txtKu[3]->text(), QStringLiteral("2,5"));
    EXPECT_TRUE(w.cmdClearance->toolTip().endsWith(QStringLiteral("2000мкм")));
}

TEST_F(CalibrationWindow, AllChannelsWithOneRefusedAndAFailingSecondReading)
{
    SimulatedModule module(std::string(kPlainCalibration) + "input3 = code 1000\ninput4 = code 1000\n");
    frmSetupChannels &w = *frmSetupChannels::Show(nullptr);
    {
        FlowDialogs boxes;
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            EXPECT_EQ(r.text, QStringLiteral("Прижмите вплотную к валу ВСЕ датчики биения:\r\nканал №3 (ВГП ВБ);\r\n"
                                             "канал №4 ( )."));
            return dialogs::vbOK;
        });
        boxes.inputs.push_back([&](const dialogs::InputRequest &r) {
            EXPECT_EQ(r.prompt, QStringLiteral("Установите зазор - 2500 мкм, между валом и ВСЕМИ датчиками биения:"));
            // With gap 500, channel 3 drops by 200 and gets exactly 0.5, while channel 4 drops by
            // 199 and gets 0.49. One count separates acceptance from refusal.
            rewire(module, "input3 = code 800\ninput4 = code 801\n");
            return std::optional<QString>(QStringLiteral("500"));
        });
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            // With place and direction empty, this text prints "()", while the list in the first
            // box prints "( )" with a space.
            EXPECT_EQ(r.text, QStringLiteral("Зазор в канале №4 () слишком мал (Ку=0,49)!"));
            EXPECT_EQ(r.icon(), dialogs::vbCritical);
            return dialogs::vbOK;
        });
        w.cmdSetup_Click();
        EXPECT_TRUE(boxes.messages.empty() && boxes.inputs.empty());
    }
    MeasurementState &s = modValue;
    EXPECT_FLOAT_EQ(s.Ku(3), 0.5f);
    EXPECT_FLOAT_EQ(s.Ku(4), 2.0f) << "refused: factor unchanged";
    EXPECT_FLOAT_EQ(s.KS(3), 800.0f);
    EXPECT_FLOAT_EQ(s.KS(4), 801.0f) << "both get the new level";

    // The second reading fails: the new gap stays, factor and level do not change.
    rewire(module, "input3 = code 6000\n");
    {
        FlowDialogs boxes;
        boxes.messages.push_back(&ok);
        boxes.inputs.push_back([&](const dialogs::InputRequest &) {
            // Set while the gap box is up, so the shaft reading has succeeded and only the reading
            // at the gap fails.
            SimulatedModule::setFaults("OpenLDevice");
            return std::optional<QString>(QStringLiteral("2000"));
        });
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("Error #")));
            return dialogs::vbOK;
        });
        w.cmdSetKu_Click(3);
        EXPECT_TRUE(boxes.messages.empty() && boxes.inputs.empty());
    }
    // The fault setting is static and would outlive this module, so it is cleared for the tests
    // that follow.
    SimulatedModule::setFaults("");
    // The gap is stored before the second reading, so it is already 2000, while factor and level
    // still hold the 0.5 and 800 of the previous calibration.
    EXPECT_EQ(s.Clearance, 2000);
    EXPECT_FLOAT_EQ(s.Ku(3), 0.5f);
    EXPECT_FLOAT_EQ(s.KS(3), 800.0f);
}

// Entering a gap needs no device, so no simulated module is created. A single click goes through
// two refused entries and one valid entry before the confirmation.
TEST_F(CalibrationWindow, GapEntryAndNoRunoutSensors)
{
    frmSetupChannels &w = *frmSetupChannels::Show(nullptr);
    {
        FlowDialogs boxes;
        boxes.inputs.push_back([](const dialogs::InputRequest &r) {
            EXPECT_EQ(r.title, QStringLiteral("Зазор"));
            return std::optional<QString>(QStringLiteral("букв"));
        });
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            EXPECT_EQ(r.text, QStringLiteral("Величина зазора должна быть числовым значением."));
            return dialogs::vbOK;
        });
        boxes.inputs.push_back([](const dialogs::InputRequest &) { return std::optional<QString>(QStringLiteral("499")); });
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            // An exact match: the gap button uses the short warning, whereas the calibration flow
            // appends the limits.
            EXPECT_EQ(r.text, QStringLiteral("Величина зазора слишком мала."));
            return dialogs::vbOK;
        });
        boxes.inputs.push_back([](const dialogs::InputRequest &) { return std::optional<QString>(QStringLiteral("1500")); });
        boxes.messages.push_back([](const dialogs::MessageRequest &r) {
            EXPECT_EQ(r.text, QStringLiteral("Величина тарировочного зазора принята - 1500 мкм."));
            return dialogs::vbCancel;
        });
        w.cmdClearance_Click();
        EXPECT_EQ(modValue.Clearance, 2500) << "Cancel in the confirmation";
        boxes.inputs.push_back([](const dialogs::InputRequest &) { return std::optional<QString>(QStringLiteral("2500")); });
        // Entering the value already stored skips the confirmation. No message handler is queued,
        // so a box here would fail the test.
        w.cmdClearance_Click(); // the current gap: ends silently
        EXPECT_TRUE(boxes.messages.empty() && boxes.inputs.empty());
    }
    w.chkChannel[3]->setChecked(false);
    w.chkChannel[4]->setChecked(false);
    EXPECT_FALSE(w.cmdSetup->isEnabled());
    FlowDialogs boxes;
    boxes.messages.push_back([](const dialogs::MessageRequest &r) {
        EXPECT_EQ(r.text, QStringLiteral("Датчики биения вала отсутствуют в конфигурации каналов."));
        return dialogs::vbOK;
    });
    // Calling the handler directly bypasses the disabled button and shows that the handler checks
    // for runout channels itself.
    w.cmdSetup_Click();
    EXPECT_TRUE(boxes.messages.empty());
}
