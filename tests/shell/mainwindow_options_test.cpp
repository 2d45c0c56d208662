/*
 * Checks that the view options pass correctly between the option store, the settings store and the
 * check marks in the menu. Two of the tests walk the table from optionDefs, so an option added
 * there is covered without a new test. A test first writes options or settings, then load builds a
 * main window, and the values are compared afterwards.
 */
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempSettingsStore.h"

#include <QAction>
#include <gtest/gtest.h>

#include <memory>

namespace {

using viewopt::Kind;

class OptionsTest : public MainWindowFixture {
protected:
    void SetUp() override { fresh(); }
    // The window goes before the options and the measurement state it works on are reset. GoodRun
    // is stored as 1 so that the load takes the last run for one that ended normally.
    void fresh()
    {
        main_.reset();
        viewopt::viewOptions().resetToDefaults();
        resetMeasurementState();
        InitLookupTables();
        commands::overrideProcedure("FindTachometerMarks", [] {});
        settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("1"));
    }
    frmMain &load()
    {
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        return *main_;
    }
    // A value other than the default that the option can take.
    static int otherValue(const viewopt::OptionDef &d)
    {
        if (d.kind == Kind::Toggle)
            return d.defaultValue ? 0 : 1;
        // A group takes its upper end unless that is the default: a group from 1 to 2 with default
        // 1 gives 2, with default 2 gives 1.
        return d.defaultValue == d.hi ? d.lo : d.hi;
    }

};

TEST_F(OptionsTest, TheLoadGivesEveryOptionItsDefaultOnAnEmptyStore)
{
    viewopt::OptionStore &o = viewopt::viewOptions();
    // Each option starts away from its default, so a default found after the load must have been
    // put there by the load.
    for (const auto &d : viewopt::optionDefs())
        o.setValue(d.name(), otherValue(d));
    frmMain &m = load();
    for (const auto &d : viewopt::optionDefs()) {
        EXPECT_EQ(o.value(d.name()), d.defaultValue) << d.key;
        // A toggle has one item, checked for a nonzero value. A group has an item for each number
        // from lo to hi, and the one equal to the value is checked.
        if (d.kind == Kind::Toggle)
            EXPECT_EQ(m.menuItem(d.name())->isChecked(), d.defaultValue != 0) << d.key;
        else
            for (int i = d.lo; i <= d.hi; ++i)
                EXPECT_EQ(m.menuItem(d.name(), i)->isChecked(), i == d.defaultValue) << d.key << " " << i;
    }
}

TEST_F(OptionsTest, EveryOptionRoundTripsThroughTheStore)
{
    viewopt::OptionStore &o = viewopt::viewOptions();
    for (const auto &d : viewopt::optionDefs()) {
        o.setValue(d.name(), otherValue(d));
        o.save(d.name());
        const QString text = settings::GetSetting(kSettingsApp, QString::fromLatin1(d.section),
                                                  QString::fromLatin1(d.settingsKey));
        EXPECT_EQ(text, viewopt::storedText(d, otherValue(d))) << d.key;
    }
    // Back to the defaults in memory, so the other values found after the load can come from the
    // settings store and nowhere else.
    o.resetToDefaults();
    load();
    for (const auto &d : viewopt::optionDefs())
        EXPECT_EQ(o.value(d.name()), otherValue(d)) << d.key;
}

TEST_F(OptionsTest, StoredTextsAndValuesOutsideAGroup)
{
    viewopt::OptionStore &o = viewopt::viewOptions();
    const auto &cursor = *viewopt::findOption(u"mnuSignalCursor");
    const auto &diagram = *viewopt::findOption(u"mnuDiagramaViewType");
    EXPECT_EQ(viewopt::storedText(*viewopt::findOption(u"mnuSignalScaleX"), 1), "True");
    EXPECT_EQ(viewopt::storedText(*viewopt::findOption(u"mnuSignalScaleX"), 0), "False");
    EXPECT_EQ(viewopt::storedText(cursor, -1), "-1");
    EXPECT_FALSE(o.setValue(u"mnuDiagramaViewType", 0)); // numbered 1 and 2
    EXPECT_EQ(o.value(u"mnuDiagramaViewType"), diagram.defaultValue);
    EXPECT_FALSE(o.setValue(u"mnuSpectrGarmonicaN", 21));
    EXPECT_FALSE(o.setValue(u"mnuSpectrEvaluation", -1));
    // Zero is accepted here and means that no item is checked, while -1 is refused. For the cursor
    // it is -1 that stands for none.
    EXPECT_TRUE(o.setValue(u"mnuSpectrEvaluation", 0));
    EXPECT_TRUE(o.isNone(u"mnuSpectrEvaluation"));

    // Stored values that no item has: the cursor shows none, a group its default.
    settings::SaveSetting(kSettingsApp, "Signal", "Cursor", "7");
    settings::SaveSetting(kSettingsApp, "FormaRotor", "DiagramaView", "9");
    settings::SaveSetting(kSettingsApp, "Spectr", "Evaluation", "4");
    load();
    EXPECT_TRUE(o.isNone(u"mnuSignalCursor"));
    // The stored 9 has no item in this group, which falls back to 1 instead of to none.
    EXPECT_EQ(o.value(u"mnuDiagramaView"), 1);
    EXPECT_TRUE(o.isNone(u"mnuSpectrEvaluation"));
}

} // namespace
