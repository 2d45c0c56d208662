// The object data and program parameters dialogs: parsing and ranges as plain values; the windows'
// load, Apply, OK, Cancel, the colour swatches and the reset.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupObject.h"
#include "setup/frmSetupParameters.h"
#include "setup/storeWarning.h"
#include "shell/commandTable.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace so = setupObject;
namespace sp = setupParameters;

namespace {
QString stored(const char *section, const char *key, const QString &def = QStringLiteral("<none>"))
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), QString::fromLatin1(key), def);
}
} // namespace

TEST(SetupObjectValues, UnitTexts)
{
    // The comma is the decimal sign and halves go to the even neighbour, so "2,5" gives 2 while
    // "3,5" gives 4. Text that is no number, or is too large for 32 bits, gives 0; a negative
    // number passes unchanged.
    struct {
        const char *text;
        int32_t unit;
    } cases[] = {{"7", 7}, {" 7 ", 7}, {"abc", 0}, {"", 0}, {"2,5", 2}, {"3,5", 4}, {"99999999999", 0}, {"-4", -4}};
    for (const auto &c : cases)
        EXPECT_EQ(so::unitOf(QString::fromUtf8(c.text)), c.unit) << c.text;
    // Unit 0 stands for "none" and shows as an empty field, which unitOf turns back into 0.
    EXPECT_EQ(so::unitText(0), QString());
    EXPECT_EQ(so::unitText(7), QStringLiteral("7"));
    // Only the ends are trimmed; the two blanks inside the name stay.
    EXPECT_EQ(so::trimBlanks(QStringLiteral("  ГЭС  1 ")), QStringLiteral("ГЭС  1"));
    EXPECT_EQ(so::readingCaptions().size(), 27);
    EXPECT_EQ(so::unitItems().first(), QStringLiteral("1"));
    EXPECT_EQ(so::unitItems().last(), QStringLiteral("23"));
}

// The dialogs warn through the program's one box about settings that cannot be written, which
// names the store's folder and comes once a session.
TEST(SetupStoreWarning, ShownOnlyWhenTheStoreWasNotWrittenAndOnceASession)
{
    // The once-a-session mark is state of the whole process, so a warning shown by an earlier test
    // would silence this one.
    resetSettingsWriteNotice();
    ScriptedDialogs boxes;
    storeWarning::showUnless(true);
    EXPECT_TRUE(boxes.messages().isEmpty());
    // One box is scripted for the two failing calls below; the second call must stay silent.
    boxes.expectMessage(QStringLiteral("Настройки программы не удалось записать в папку:\n")
                        + QDir::toNativeSeparators(settings::storeFolder()) + QLatin1Char('\n'));
    storeWarning::showUnless(false);
    storeWarning::showUnless(false);
    // ASSERT rather than EXPECT, since the next lines index the list.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbExclamation);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Внимание"));
    // Clears the mark that this test has used up, so that later tests start with the warning still
    // due.
    resetSettingsWriteNotice();
}

TEST(SetupParametersValues, FrequencyAndPoles)
{
    // Both ends of the range 122 to 100000 are accepted. Rounding comes before the range check:
    // "121,5" becomes 122 and passes, while "121" fails. An empty optional tells the caller to
    // keep the frequency it has.
    struct {
        const char *text;
        std::optional<int32_t> freq;
    } freqs[] = {{"121", std::nullopt}, {"122", 122}, {"100000", 100000}, {"100001", std::nullopt},
                 {"abc", std::nullopt}, {"", std::nullopt}, {"5000000000", std::nullopt}, {"121,5", 122}};
    for (const auto &c : freqs)
        EXPECT_EQ(sp::freqDescOf(QString::fromUtf8(c.text)), c.freq) << c.text;
    // The result is empty both for a refused text and for a count equal to the current one, so
    // "72" against 72 reports no change. 3 is accepted and 2 is not.
    struct {
        const char *text;
        int32_t current;
        std::optional<int32_t> poles;
    } poles[] = {{"2", 72, std::nullopt}, {"3", 72, 3}, {"72", 72, std::nullopt}, {"", 72, std::nullopt},
                 {"99999999999", 72, std::nullopt}};
    for (const auto &c : poles)
        EXPECT_EQ(sp::polusOf(QString::fromUtf8(c.text), c.current), c.poles) << c.text;
    // Speed is frequency times 120 over the pole count: 50 * 120 / 3 = 2000.
    EXPECT_DOUBLE_EQ(sp::freqRotorN(50, 3), 2000.0);
    // The product before the division is 11999999880, far beyond a 32-bit integer.
    EXPECT_DOUBLE_EQ(sp::freqRotorN(99999999, 2), 5999999940.0) << "the product in 64 bits";
    EXPECT_EQ(sp::wholeOf(QStringLiteral("500,4")), 500);
    // A text without a number gives an empty result instead of 0, so a caller can tell it from a
    // typed zero.
    EXPECT_EQ(sp::wholeOf(QStringLiteral("-")), std::nullopt);
    EXPECT_EQ(sp::colorRows()[8].key, std::string("ColorBeginPoint"));
}

// Runs the object data window against a temporary store and scripted boxes. GoogleTest builds a
// new fixture for each test, so the counters start at zero, but modValue, the open window and the
// command overrides are global and have to be set up and cleared by hand.
class ObjectWindow : public ::testing::Test {
protected:
    TempSettingsStore tempStore;
    ScriptedDialogs boxes;
    // Counts of RecountAll runs and of calls to the window's host callback.
    int recounts = 0, statusBars = 0;

    void SetUp() override
    {
        // Has to come before the assignments below, which it would otherwise wipe out.
        resetMeasurementState();
        InitLookupTables();
        modValue.Station = QStringLiteral("Братская ГЭС");
        modValue.Agregat = 3;
        modValue.Mode = QStringLiteral("Выбег");
        modValue.Remark(0) = QStringLiteral("100");
        modValue.Remark(27) = QStringLiteral("note");
        // The lambda holds a pointer to this fixture, so the override must be removed before the
        // fixture dies; TearDown does that.
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
    }
    void TearDown() override
    {
        frmSetupObject::Unload();
        // No event loop runs in these tests, so deferred deletions have to be delivered by hand.
        // Doing it here makes the window go while the counters its callbacks use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        commands::clearOverrides();
    }
    frmSetupObject *open() { return frmSetupObject::Show(nullptr, {[this] { ++statusBars; }}); }
};

TEST_F(ObjectWindow, ApplyStoresTrimmedTexts)
{
    frmSetupObject *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Описание режима"));
    EXPECT_EQ(w->cmbStation->currentText(), QStringLiteral("Братская ГЭС"));
    EXPECT_EQ(w->cmbAgregat->currentText(), QStringLiteral("3"));
    EXPECT_EQ(w->cmbMode->currentText(), QStringLiteral("Выбег"));
    EXPECT_EQ(w->cmbMode->count(), 39);
    EXPECT_EQ(w->txtData[0]->text(), QStringLiteral("100"));
    EXPECT_EQ(w->txtNote->toPlainText(), QStringLiteral("note"));

    // Blanks at the ends are to go and the double blank inside is to stay, as in trimBlanks.
    w->cmbStation->setEditText(QStringLiteral("  Новая  ГЭС "));
    w->cmbAgregat->setEditText(QStringLiteral(" 7 "));
    w->cmbMode->setEditText(QStringLiteral("Пуск по особой программе"));
    w->txtData[5]->setText(QStringLiteral("123456789012"));
    w->txtNote->setPlainText(QStringLiteral(" строка 1\nстрока 2 "));
    w->cmdApply_Click();
    // A reference, not a copy: the checks after the second edit below see the new values through
    // it.
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.Station, QStringLiteral("Новая  ГЭС"));
    EXPECT_EQ(s.Agregat, 7);
    EXPECT_EQ(s.Mode, QStringLiteral("Пуск по особой программе"));
    EXPECT_EQ(s.Remark(5), QStringLiteral("123456789012")) << "stored whole";
    EXPECT_EQ(s.Remark(27), QStringLiteral("строка 1\nстрока 2"));
    EXPECT_EQ(stored("Config", "Station"), QStringLiteral("Новая  ГЭС"));
    EXPECT_EQ(stored("Config", "Agregat"), QStringLiteral("7"));
    EXPECT_EQ(stored("Config", "Mode"), QStringLiteral("Пуск по особой программе"));
    EXPECT_EQ(stored("Remark", "Remark5"), QStringLiteral("123456789012"));
    EXPECT_EQ(statusBars, 1);
    EXPECT_EQ(recounts, 1);
    EXPECT_FALSE(s.DataSaved);

    // Letters for the unit: 0, and an empty field next time.
    w->cmbAgregat->setEditText(QStringLiteral("abc"));
    w->cmdOK_Click();
    // The instance is forgotten at once, even though no deferred deletion has been delivered yet,
    // so the next open() builds a window loaded from modValue.
    EXPECT_EQ(frmSetupObject::instance(), nullptr);
    EXPECT_EQ(s.Agregat, 0);
    w = open();
    EXPECT_EQ(w->cmbAgregat->currentText(), QString());
    EXPECT_EQ(w->cmbMode->currentText(), QStringLiteral("Пуск по особой программе"));
}

TEST_F(ObjectWindow, ClearThenCancelChangesNothing)
{
    frmSetupObject *w = open();
    // Clear empties the fields only; the values in modValue are untouched until Apply or OK.
    w->cmdClear_Click();
    EXPECT_EQ(w->txtData[0]->text(), QString());
    EXPECT_EQ(w->txtNote->toPlainText(), QString());
    w->cmdCancel_Click();
    EXPECT_EQ(frmSetupObject::instance(), nullptr);
    EXPECT_EQ(modValue.Remark(0), QStringLiteral("100"));
    EXPECT_EQ(modValue.Remark(27), QStringLiteral("note"));
    // SetUp filled modValue but not the store, so the default coming back proves that Cancel wrote
    // nothing.
    EXPECT_EQ(stored("Remark", "Remark0"), QStringLiteral("<none>"));
    EXPECT_EQ(recounts, 0);
}

TEST_F(ObjectWindow, FocusFromTheUnitPanelPersists)
{
    modValue.SetupObjectFocus = 2;
    frmSetupObject *w = open();
    // Called directly, so the test does not depend on the window system activating the window.
    w->Form_Activate();
    // An editable combo box shares its focus with its inner line edit, so either of the two may be
    // reported.
    EXPECT_TRUE(w->focusWidget() == w->cmbAgregat || w->focusWidget() == w->cmbAgregat->lineEdit());
    w->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(modValue.SetupObjectFocus, 2) << "never reset";
    w = open();
    w->Form_Activate();
    EXPECT_TRUE(w->focusWidget() == w->cmbAgregat || w->focusWidget() == w->cmbAgregat->lineEdit());
}

// Runs the parameters window with each host callback replaced by a counter or a flag. As in the
// fixture above, modValue, the window and the overrides outlive a test and are cleared by hand.
class ParametersWindow : public ::testing::Test {
protected:
    TempSettingsStore tempStore;
    ScriptedDialogs boxes;
    int recounts = 0, toolbars = 0, exits = 0, colorTypes = 0;
    // Read by the callback at the moment of the call, so a test can change it between two windows.
    bool colorTypeThere = false;

    void SetUp() override
    {
        resetMeasurementState();
        MeasurementState &s = modValue;
        // The starting values deliberately disagree with the formulas: 2677 / 32768 is about 0.08,
        // not 0.25, and 50 * 120 / 72 is about 83.33, not 83.0. A recalculation that should not
        // happen therefore shows up in the checks.
        s.FreqDesc = 2677;
        s.FreqDescR = 2677;
        s.SignalDataN = 32768;
        s.StepDesc = 0.25;
        s.Polus = 72;
        s.FreqSety = 50;
        s.FreqRotorN = 83.0;
        s.FreqOneGarmonic = 1.5;
        s.ValueClearenceMin = 500;
        s.ValueClearenceMax = 4000;
        s.ColorGrid = 4144959;
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
    }
    void TearDown() override
    {
        frmSetupParameters::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        commands::clearOverrides();
    }
    frmSetupParameters *open()
    {
        frmSetupParameters::Host host;
        host.RefreshToolbarChannels = [this] { ++toolbars; };
        host.colorTypeAvailable = [this] { return colorTypeThere; };
        host.showColorType = [this](QWidget *) { ++colorTypes; };
        host.unloadMain = [this] { ++exits; };
        return frmSetupParameters::Show(nullptr, host);
    }
};

TEST_F(ParametersWindow, FrequencyAndPolesTakeEffectOnlyInRange)
{
    MeasurementState &s = modValue;
    // The rows build on each other, since modValue is not reset between them. The last row's
    // 100001 is refused, so the frequency stays at the 100000 taken from the row before, while its
    // pole count 3 is accepted and gives 50 * 120 / 3 = 2000.
    struct {
        const char *freq, *poles;
        int32_t freqDesc;
        int32_t polus;
        double rotor, step;
    } cases[] = {
        {"121", "2", 2677, 72, 83.0, 0.25},
        {"122", "", 122, 72, 83.0, 122.0 / 32768},
        {"100000", "72", 100000, 72, 83.0, 100000.0 / 32768},
        {"100001", "3", 100000, 3, 2000.0, 100000.0 / 32768},
    };
    for (const auto &c : cases) {
        frmSetupParameters *w = open();
        w->txtFreqDesc->setText(QString::fromLatin1(c.freq));
        w->txtPolus->setText(QString::fromLatin1(c.poles));
        w->cmdOK_Click();
        // Lets the closed window be deleted before the next row opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(s.FreqDesc, c.freqDesc) << c.freq;
        EXPECT_EQ(s.FreqDescR, c.freqDesc) << c.freq;
        EXPECT_DOUBLE_EQ(s.StepDesc, c.step) << c.freq;
        EXPECT_EQ(s.Polus, c.polus) << c.poles;
        EXPECT_DOUBLE_EQ(s.FreqRotorN, c.rotor) << c.poles;
    }
    // The rotor speed is per minute and this frequency per second, hence the division by 60.
    EXPECT_DOUBLE_EQ(s.FreqOneGarmonic, 2000.0 / 60);
    EXPECT_EQ(stored("Config", "FreqDesc"), QStringLiteral("<none>")) << "not stored here";

    // No samples: the line spacing stays.
    s.SignalDataN = 0;
    frmSetupParameters *w = open();
    w->txtFreqDesc->setText(QStringLiteral("5000"));
    w->cmdApply_Click();
    EXPECT_EQ(s.FreqDesc, 5000);
    // Still the spacing from the third row: the new frequency is accepted, but with a sample count
    // of 0 there is nothing to divide by.
    EXPECT_DOUBLE_EQ(s.StepDesc, 100000.0 / 32768);
    // Four times OK and one Apply. The first row counts too, although both of its entries were
    // refused.
    EXPECT_EQ(toolbars, 5);
    EXPECT_EQ(recounts, 5);
}

TEST_F(ParametersWindow, SwitchesGapsAndColoursAreStored)
{
    MeasurementState &s = modValue;
    frmSetupParameters *w = open();
    w->chkViewRealTime->setChecked(true);
    w->chkClearData->setChecked(true);
    w->chkReminderFileSave->setChecked(false);
    w->txtClearenceMin->setText(QStringLiteral("600,4"));
    // Not a number, so the old maximum of 4000 stays and its key is not written; the minimum is
    // rounded to 600 and stored.
    w->txtClearenceMax->setText(QStringLiteral("-"));
    // The answer must be queued before SelectColor asks for a colour. The empty answer further
    // down plays a cancelled choice.
    boxes.expectColor(0x00123456);
    w->SelectColor(4);
    EXPECT_EQ(w->swatch(4), 0x00123456);
    EXPECT_EQ(s.ColorGrid, 4144959) << "nothing before Apply";
    boxes.expectColor(std::nullopt);
    w->SelectColor(5);
    w->cmdOK_Click();
    EXPECT_TRUE(s.ViewRealTime);
    EXPECT_EQ(stored("Parameters", "ViewRealTime"), QStringLiteral("True"));
    // This switch is kept as the number 1, unlike its neighbours, which are stored as "True" or
    // "False".
    EXPECT_EQ(s.SolidClerData, 1);
    EXPECT_EQ(stored("Parameters", "SolidClerData"), QStringLiteral("1"));
    EXPECT_FALSE(s.ReminderFileSave);
    EXPECT_EQ(stored("Parameters", "ReminderFileSave"), QStringLiteral("False"));
    EXPECT_EQ(s.ValueClearenceMin, 600);
    EXPECT_EQ(stored("Parameters", "ValueClearenceMin"), QStringLiteral("600"));
    EXPECT_EQ(s.ValueClearenceMax, 4000);
    EXPECT_EQ(stored("Parameters", "ValueClearenceMax"), QStringLiteral("<none>"));
    EXPECT_EQ(s.ColorGrid, 0x00123456);
    EXPECT_EQ(stored("Color", "ColorGrid"), QString::number(0x00123456));
    // OK also writes colours that were not changed, with the value they already have.
    EXPECT_EQ(stored("Color", "ColorLineSynchro"), QString::number(s.ColorLineSynchro));
}

TEST_F(ParametersWindow, HoverUnderlinesOneLabelAndTheTabIsRemembered)
{
    frmSetupParameters *w = open();
    // Label 10 is underlined first, so the loop also proves that moving to label 0 takes the old
    // underline away.
    w->UnderLineLabelColor(10);
    w->UnderLineLabelColor(0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(w->Label1[static_cast<std::size_t>(i)]->font().underline(), i == 0) << i;
    w->SSTab1->setCurrentIndex(2);
    // The tab is stored as soon as it changes, which is why it survives the Cancel below.
    EXPECT_EQ(stored("Config", "ParametersTab"), QStringLiteral("2"));
    w->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = open();
    EXPECT_EQ(w->SSTab1->currentIndex(), 2);
}

TEST_F(ParametersWindow, TypesButtonFollowsItsWindow)
{
    frmSetupParameters *w = open();
    EXPECT_FALSE(w->cmdSelectColorType->isEnabled());
    // A direct call passes by the disabled button, so the handler has to check availability
    // itself.
    w->cmdSelectColorType_Click();
    EXPECT_EQ(colorTypes, 0);
    w->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Changed while no window is open; the next window picks it up when it loads.
    colorTypeThere = true;
    w = open();
    EXPECT_TRUE(w->cmdSelectColorType->isEnabled());
    w->cmdSelectColorType_Click();
    EXPECT_EQ(colorTypes, 1);
}

// Settings that could not be read cannot be deleted: the reset says so (the message about settings
// not read, naming the folder), asks nothing and deletes nothing; the program goes on (it already
// runs on its defaults). Once the file can be read, it holds every key it held.
TEST_F(ParametersWindow, AResetOfSettingsThatCannotBeReadIsNotMade)
{
    const QString folder = tempStore.path() + QStringLiteral("/user"), file = folder + QStringLiteral("/Varnetrix.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The inner block closes the file, which flushes it to disk before it is renamed.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Channel]\nKu1=5\n\n[Recent]\n1=/data/a.vnx\n");
    }
    const QString away = tempStore.path() + QStringLiteral("/away");
    ASSERT_TRUE(QFile::rename(file, away));
    // A folder under the file's name makes the settings exist but be unreadable, while the real
    // contents wait under another name.
    ASSERT_TRUE(QDir().mkpath(file)); // something that is no file in the file's place
    settings::setStoreFolder(folder);
    frmSetupParameters *w = open();
    boxes.expectMessage(settingsNotReadText(folder));
    w->cmdReset_Click();
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, settingsNotReadText(folder));
    EXPECT_EQ(exits, 0);
    // The folder has to go first, because QFile::rename does not overwrite an existing target.
    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(QFile::rename(away, file));
    // Writing one key must not lose the others: the store has to take in the restored file rather
    // than save what it had after the failed read.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("Agregat"), QStringLiteral("2"));
    EXPECT_TRUE(settings::lastWriteOk());
    EXPECT_EQ(stored("Channel", "Ku1"), QStringLiteral("5"));
    EXPECT_EQ(stored("Recent", "1"), QStringLiteral("/data/a.vnx"));
    // The store folder and the warning mark are global, so both are put back for the tests that
    // follow.
    settings::setStoreFolder(tempStore.path());
    resetSettingsWriteNotice();
}

TEST_F(ParametersWindow, ResetAsksTwice)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a.vnx"));
    settings::SaveSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Ku1"), QStringLiteral("5"));
    frmSetupParameters *w = open();
    // Cancel at the first question ends the reset: no second box, nothing deleted and no exit.
    boxes.expectMessage(QStringLiteral("Удалить все настройки"), dialogs::vbCancel);
    w->cmdReset_Click();
    EXPECT_EQ(stored("Channel", "Ku1"), QStringLiteral("5"));
    EXPECT_EQ(exits, 0);

    boxes.expectMessage(QStringLiteral("Удалить все настройки"), dialogs::vbOK);
    boxes.expectMessage(QStringLiteral("необходимо перезапустить программу."), dialogs::vbOK);
    w->cmdReset_Click();
    // Recent survives the reset with its entry. Channel is there because Active1 is written anew;
    // its old Ku1 is gone.
    EXPECT_EQ(settings::GetAllSections(kSettingsApp).size(), 2);
    EXPECT_EQ(stored("Recent", "1"), QStringLiteral("/data/a.vnx"));
    EXPECT_EQ(stored("Channel", "Active1"), QStringLiteral("1"));
    EXPECT_EQ(stored("Channel", "Ku1"), QStringLiteral("<none>"));
    EXPECT_EQ(exits, 1);
    // One box from the cancelled attempt and two from the confirmed one, so index 2 is the restart
    // notice.
    ASSERT_EQ(boxes.messages().size(), 3);
    EXPECT_EQ(boxes.messages()[2].icon(), dialogs::vbInformation);
}
