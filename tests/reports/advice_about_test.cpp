// The tips window and the about box: the tips and their stepping, the stored switch and number,
// the about box's texts and links, and the three menu commands that open the ruler, the tips and
// the about box.
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "reports/frmAbout.h"
#include "reports/frmAdvice.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/reports/urlSpy.h"
#include "views/signal/frmServiceLineka.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString config(const char *key)
{
    return settings::GetSetting(kSettingsApp, "Config", key, "<none>");
}

class AdviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        commands::clearOverrides();
        resetMeasurementState();
        settings::SaveSetting(kSettingsApp, "Config", "GoodRun", "1");
        commands::overrideProcedure("RecountAll", [] {});
    }
    void TearDown() override
    {
        frmAdvice::Unload();
        frmAbout::Unload();
        main_.reset();
        QApplication::processEvents();
        commands::clearOverrides();
        resetMeasurementState();
    }
    // A program start: the main window loads the stored settings and opens what they ask for.
    void start()
    {
        if (main_)
            main_->MDIForm_Unload(); // the program ended normally
        main_.reset();
        QApplication::processEvents();
        resetMeasurementState();
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    TempSettingsStore temp;
    ScriptedDialogs boxes; // none is expected
    std::unique_ptr<frmMain> main_;
};

} // namespace

TEST(Advice, TipsAsWritten)
{
    EXPECT_EQ(advice::tip(1).left(36), QStringLiteral("Для увеличения быстродействия програ"));
    EXPECT_TRUE(advice::tip(7).contains(QStringLiteral("иметь \"длинный\" сигнал.")));
    EXPECT_TRUE(advice::tip(10).contains(QStringLiteral("диапазона  представления")));
    EXPECT_EQ(advice::tip(5).split(QStringLiteral("\r\n")),
              QStringList({QStringLiteral("При измерении на стационарных, установившихся режимах работы гидроагрегата, "
                                          "рекомендуемые значения установок записи:"),
                           QStringLiteral("количество оборотов цикла записи - 32;"),
                           QStringLiteral("количество отсчетов цикла записи - 32768.")}));
    const QStringList nine = advice::tip(9).split(QStringLiteral("\r\n"));
    ASSERT_EQ(nine.size(), 27);
    EXPECT_EQ(nine[0], QStringLiteral("Кнопки быстрого доступа:"));
    EXPECT_EQ(nine[17], QStringLiteral("Ctrl + С - копирование в буфер обмена содержимого активного окна"));
    EXPECT_EQ(nine[26], QStringLiteral("Shift + F7 - Стиль: отображение окна формы ротора и сигнала"));
    EXPECT_EQ(advice::tip(13).split(QStringLiteral("\r\n")).size(), 6);
    EXPECT_TRUE(advice::tip(13).endsWith(QStringLiteral("с указанием требуемого значения частоты.")));
    for (int n = 1; n <= 13; ++n)
        EXPECT_FALSE(advice::tip(n).isEmpty()) << n;
    EXPECT_TRUE(advice::tip(0).isEmpty());
    EXPECT_TRUE(advice::tip(14).isEmpty());
}

TEST(Advice, NumbersWrap)
{
    const struct {
        int32_t stored, shown;
    } cases[] = {{0, 13}, {-5, 13}, {1, 1}, {5, 5}, {13, 13}, {14, 1}, {1000, 1}, {INT32_MIN, 13}, {INT32_MAX, 1}};
    for (const auto &c : cases) {
        const advice::Shown s = advice::shown(c.stored);
        EXPECT_EQ(s.number, c.shown) << c.stored;
        EXPECT_EQ(s.next, c.shown + 1) << c.stored;
        EXPECT_EQ(s.heading, QStringLiteral(" Совет №") + QString::number(c.shown));
        EXPECT_EQ(s.text, advice::tip(c.shown));
    }
}

// The main window at start is shown maximised and gets its size from the window manager only after
// the tips were placed: the tips follow their owner's first moves and sizes, centred over it, until
// the user clicks them (or moves them, or a while has passed); then they stay where they are.
TEST_F(AdviceTest, TipsFollowTheirOwnerUntilTouched)
{
    QWidget owner;
    owner.setGeometry(0, 0, 300, 200);
    owner.show();
    frmAdvice *w = frmAdvice::Show(&owner);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->followsOwner());
    owner.setGeometry(20, 20, 760, 560); // within the offscreen screen of 800 x 600
    const QPoint centre = owner.frameGeometry().center();
    EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 4)
        << w->frameGeometry().center().x() << "," << w->frameGeometry().center().y();
    QTest::mouseClick(w->txtAdvice->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w->followsOwner());
    const QPoint stays = w->pos();
    owner.setGeometry(100, 60, 900, 600);
    EXPECT_EQ(w->pos(), stays);
    w->close();
}

TEST_F(AdviceTest, FirstStartsStepAndTheSwitch)
{
    start(); // no AdviceN stored, tips on by default
    frmAdvice *w = frmAdvice::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Совет дня"));
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №13"));
    EXPECT_EQ(w->adviceText(), advice::tip(13));
    EXPECT_EQ(config("AdviceN"), "14");
    EXPECT_TRUE(w->chkAdvice->isChecked());
    w->cmdClose_Click();
    EXPECT_EQ(frmAdvice::instance(), nullptr);

    start(); // the next opening wraps to tip 1
    w = frmAdvice::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №1"));
    EXPECT_EQ(config("AdviceN"), "2");
    w->cmdDown_Click();
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №13"));
    w->cmdUp_Click();
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №1"));
    for (int i = 0; i < 4; ++i)
        w->cmdUp_Click();
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №5"));
    EXPECT_EQ(w->txtAdvice->toPlainText(), QString(advice::tip(5)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(config("AdviceN"), "6");
    QTest::mouseClick(w->chkAdvice, Qt::LeftButton);
    EXPECT_FALSE(modValue.Advice);
    EXPECT_EQ(config("Advice"), "False");

    start(); // unticked: no tips at start
    EXPECT_EQ(frmAdvice::instance(), nullptr);
    // From the help menu it still opens, with the switch as stored, and goes on from tip 6.
    commands::handlerFor(u"mnuHelpAdvice")(*main_, 0);
    w = frmAdvice::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->chkAdvice->isChecked());
    EXPECT_EQ(w->txtAdviceN->text(), QStringLiteral(" Совет №6"));
}

namespace {

void click(QWidget *label)
{
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
}

} // namespace

TEST_F(AdviceTest, AboutBox)
{
    EXPECT_EQ(about::versionLine(1, 9, 12), QStringLiteral("Varnetrix™   Версия 1.9   сборка 12"));
    StartUpMainPrepare(); // the first start counts itself before any window opens
    frmAbout &w = *frmAbout::Show(nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(w.Image1->toolTip(), QStringLiteral("1"));
    const ProgramVersion v = programVersion();
    EXPECT_TRUE(w.lblInfoProgram->text().startsWith(about::versionLine(v.major, v.minor, v.revision) + QLatin1Char('\n')));
    EXPECT_EQ(w.lblEmail->text(), QStringLiteral("E-mail: ") + about::mailAddress());
    EXPECT_EQ(w.lblEmail->toolTip(), about::mailAddress());
    EXPECT_EQ(w.lblWeb->text(), about::webAddress());
    EXPECT_EQ(w.lblWeb->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.lblEmail->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("Обо всех найденных ошибках")));
    EXPECT_TRUE(w.Label1->text().endsWith(QStringLiteral("Спасибо за Ваш выбор.")));

    UrlSpy spy;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &spy, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &spy, "openUrl");
    click(w.lblEmail);
    click(w.lblWeb);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(spy.opened.size(), 2);
    EXPECT_EQ(spy.opened[0], QUrl(QStringLiteral("mailto:") + about::mailAddress()));
    EXPECT_EQ(spy.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(spy.opened[1], QUrl(about::webAddress()));
    EXPECT_EQ(spy.opened[1].scheme(), QStringLiteral("https"));
    // Nothing handles them now: the clicks show no message either (the fixture's boxes expect none).
    click(w.lblEmail);
    click(w.lblWeb);
    // The addresses are the built-in ones whatever the settings hold.
    settings::SaveSetting(kSettingsApp, "Config", "Web", "file:///etc/passwd");
    EXPECT_EQ(about::webUrl(), QUrl(about::webAddress()));
    w.cmdClose_Click();
    EXPECT_EQ(frmAbout::instance(), nullptr);
}

TEST_F(AdviceTest, MenuCommandsOpenOneWindowEach)
{
    settings::SaveSetting(kSettingsApp, "Config", "Advice", "False");
    start();
    const struct {
        const char *item;
        QWidget *(*open)();
    } rows[] = {
        {"mnuServiceLineka", [] { return static_cast<QWidget *>(frmServiceLineka::instance()); }},
        {"mnuHelpAdvice", [] { return static_cast<QWidget *>(frmAdvice::instance()); }},
        {"mnuHelpAbout", [] { return static_cast<QWidget *>(frmAbout::instance()); }},
    };
    for (const auto &r : rows) {
        const QString item = QString::fromLatin1(r.item);
        ASSERT_TRUE(commands::available(item)) << r.item;
        EXPECT_EQ(r.open(), nullptr);
        commands::handlerFor(item)(*main_, 0);
        QWidget *first = r.open();
        ASSERT_NE(first, nullptr) << r.item;
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->parentWidget(), main_.get());
        first->lower();
        commands::handlerFor(item)(*main_, 0);
        EXPECT_EQ(r.open(), first) << r.item << ": no second window";
        const QString name = first->objectName();
        int windows = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            windows += top->objectName() == name && top->isVisible();
        EXPECT_EQ(windows, 1) << r.item;
    }
    // The main window's unload closes the ruler.
    main_->MDIForm_Unload();
    EXPECT_FALSE(modValue.LinekaShown);
    EXPECT_EQ(frmServiceLineka::instance(), nullptr);
}
