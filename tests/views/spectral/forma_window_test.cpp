#include "core/formaReport.h"
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "platform/settings/settings.h"
#include "shell/modRecount.h"
#include "shell/recountWiring.h"
#include "tests/support/RotorRecord.h"
#include "tests/support/ShownPicture.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/panelBar.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/frmSetupFormaRotorSpicaView.h"
#include "views/spectral/frmViewConsole.h"
#include "views/spectral/frmViewFormaRotor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

class FormaWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        MeasurementState &s = modValue;
        s.ColorGrid = 0x404040;
        s.Polus = 72;
        s.FormaRotorCount = 3;
        s.FormaRotorRpm(0) = 1250;
        s.FormaDistortion(0) = 2.5;
        s.FormaDistortion(2) = 4;
        s.FormaRotorRpm(2) = 151;
        s.SpicaN = 8;
        s.SpicaP = 1;
        s.SpicaD = 1;
        s.SpicaV = 1;
        forma::FormaViewHost &host = forma::formaViewHost();
        host = forma::defaultFormaViewHost();
        host.popupMenu = [this](const QString &menu, QPoint) { popups.push_back(menu); };
        host.showFormaRotor = [this] { open(); };
    }
    void TearDown() override
    {
        view.reset();
        delete frmSetupFormaRotorSpicaView::instance();
        delete frmViewConsole::instance();
        forma::formaViewHost() = forma::defaultFormaViewHost();
        resetMeasurementState();
    }
    frmViewFormaRotor &open()
    {
        view = std::make_unique<frmViewFormaRotor>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    TempSettingsStore store;
    std::unique_ptr<frmViewFormaRotor> view;
    std::vector<QString> popups;
};

TEST_F(FormaWindow, ShapeBarAndStatusBar)
{
    frmViewFormaRotor &v = open();
    EXPECT_TRUE(modValue.FormaRotorViewShown);
    EXPECT_EQ(v.property("Tag").toString(), QStringLiteral("ViewFormaRotor"));
    EXPECT_EQ(v.HScroll->minimum(), 0);
    EXPECT_EQ(v.HScroll->maximum(), 3);
    EXPECT_EQ(v.VScroll->value(), 5);
    EXPECT_EQ(v.panelText(QStringLiteral("Form")), u("Средняя форма"));
    EXPECT_EQ(v.panelText(QStringLiteral("PrPi")), u("2,50%"));
    EXPECT_EQ(v.panelText(QStringLiteral("NobForm")), u("1 250,00 об/мин"));
    v.HScroll->setValue(2);
    EXPECT_EQ(v.panelText(QStringLiteral("Form")), u("Форма №2"));
    EXPECT_EQ(v.panelText(QStringLiteral("NobForm")), u("151,00 об/мин"));
    // New results bring the window back to the average shape.
    modValue.FormaRotorCount = 1;
    v.InitData();
    EXPECT_EQ(v.HScroll->value(), 0);
    EXPECT_EQ(v.HScroll->maximum(), 1);
    EXPECT_EQ(v.panelText(QStringLiteral("Form")), u("Средняя форма"));
    // The scale bar only redraws.
    const int before = v.drawingsCompleted();
    v.VScroll->setValue(8);
    EXPECT_EQ(v.drawingsCompleted(), before + 1);
    EXPECT_TRUE(v.lastPlan().toleranceRings.empty());
    v.pctForma_MouseDown(Qt::LeftButton, {});
    v.pctForma_MouseDown(Qt::RightButton, {});
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], QStringLiteral("mnuFormaRotorS"));
    v.close();
    EXPECT_FALSE(modValue.FormaRotorViewShown);
    EXPECT_EQ(frmViewFormaRotor::instance(), nullptr);
}

TEST_F(FormaWindow, DrawsThePlotAndLeavesASmallPictureAlone)
{
    frmViewFormaRotor &v = open();
    const forma::PolarPlan &p = v.lastPlan();
    ASSERT_TRUE(p.draw);
    // The frame in the grid colour, the first axis up from the centre.
    EXPECT_EQ(v.pctForma->image().pixel(0, 0) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(v.pctForma->image().pixel(p.cx, p.cy - 40) & 0xFFFFFF, 0xFFFFFFu); // a white spoke over axis 1
    const QSize size = v.pctForma->size();

    v.pctForma->setGeometry(0, 0, 49, size.height());
    QImage &img = v.pctForma->image();
    img.fill(Qt::magenta);
    const int before = v.drawingsCompleted();
    v.BuildFormaRotor();
    EXPECT_EQ(v.drawingsCompleted(), before);
    EXPECT_EQ(v.pctForma->image().pixel(10, 10), QColor(Qt::magenta).rgb());
    // Enlarged again, it draws.
    v.pctForma->setGeometry(0, 0, 300, 300);
    v.BuildFormaRotor();
    EXPECT_EQ(v.drawingsCompleted(), before + 1);
}

TEST_F(FormaWindow, PoleCountsBeyondTheArraysDrawWithoutFailing)
{
    for (int32_t poles : {0, 250}) {
        modValue.Polus = poles;
        modValue.FormaRotorCount = 250;
        frmViewFormaRotor &v = open();
        EXPECT_EQ(v.HScroll->maximum(), 99);
        v.HScroll->setValue(99);
        EXPECT_EQ(v.lastPlan().axes.size(), poles == 0 ? 0u : 199u);
        view.reset();
    }
}

TEST_F(FormaWindow, ConsoleShowsTheNewestReportInOneWindow)
{
    modValue.Polus = 2;
    modValue.FormaRotorCount = 1;
    ReportFormaRotor();
    frmViewConsole *console = frmViewConsole::instance();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(modValue.ConsoleShown);
    EXPECT_TRUE(console->isWindow());
    EXPECT_TRUE(console->txtConsole->isReadOnly());
    EXPECT_EQ(console->StatusBar->text(console->StatusBar->indexOf(QStringLiteral("MainText"))), u("Форма ротора"));
    EXPECT_TRUE(console->txtConsole->toPlainText().contains(u("№02")));

    modValue.Polus = 3;
    ReportFormaRotor();
    EXPECT_EQ(frmViewConsole::instance(), console);
    QString expected = formaRotorReport(modValue);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(console->txtConsole->toPlainText(), expected);

    // Shrunk below its status bar, the text keeps its height and follows the width.
    console->resize(300, 200);
    const int h = console->txtConsole->height();
    console->resize(250, 5);
    EXPECT_EQ(console->txtConsole->height(), h);
    EXPECT_EQ(console->txtConsole->width(), 250);

    // Closed with the views, and opened again by the next report.
    CloseAllViews();
    EXPECT_FALSE(modValue.ConsoleShown);
    EXPECT_EQ(frmViewConsole::instance(), nullptr);
    ReportFormaRotor();
    EXPECT_NE(frmViewConsole::instance(), nullptr);
    EXPECT_TRUE(modValue.ConsoleShown);
}

// A recompute whose rotor-shape computation fails on the record in memory (here: no coil channel)
// leaves nothing of the shape before in the polar plot, its bar or the open console: they say why.
TEST_F(FormaWindow, AFailedShapeLeavesNoValueOfTheRecordBefore)
{
    modRecount::connectRecountToWindows();
    frmViewFormaRotor &v = open();
    ASSERT_EQ(v.lastPlan().axes.size(), 72u);
    ASSERT_EQ(v.panelText(QStringLiteral("NobForm")), u("1 250,00 об/мин"));
    ReportFormaRotor();
    frmViewConsole *console = frmViewConsole::instance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->txtConsole->toPlainText().contains(u("1 250,00")));
    v.activateWindow();

    MeasurementState &s = modValue;
    ++s.RecordSerial; // another record, without a coil channel
    s.SignalDataN = s.SignalEnd = 4096;
    s.SignalBegin = 1;
    s.FreqDesc = 4096;
    modRecount::RecountAll();
    const QString reason = u("Форма ротора не рассчитана: нет включенного канала витка");
    EXPECT_EQ(v.lastPlan().notice.text, reason);
    EXPECT_TRUE(v.lastPlan().axes.empty());
    EXPECT_TRUE(v.lastPlan().rings.empty());
    EXPECT_TRUE(v.lastPlan().outline.empty());
    EXPECT_TRUE(v.lastPlan().markerText.text.isEmpty());
    EXPECT_EQ(v.HScroll->maximum(), 0);
    EXPECT_EQ(v.panelText(QStringLiteral("Form")), u("Нет формы"));
    EXPECT_EQ(v.panelText(QStringLiteral("PrPi")), QString());
    EXPECT_EQ(v.panelText(QStringLiteral("NobForm")), QString());
    // The console's report now says why, without being brought up.
    const QString text = console->txtConsole->toPlainText();
    EXPECT_TRUE(text.endsWith(reason)) << text.toStdString();
    EXPECT_FALSE(text.contains(u("1 250,00")));
    EXPECT_FALSE(text.contains(u("№72")));
    // The notice is drawn: the grid colour somewhere in the picture's middle band.
    const QImage image = v.pctForma->image();
    bool inked = false;
    for (int x = 0; x < image.width() && !inked; ++x)
        for (int y = image.height() / 2 - 12; y < image.height() / 2 + 12 && !inked; ++y)
            inked = (image.pixel(x, y) & 0xFFFFFF) == 0x404040;
    EXPECT_TRUE(inked);
    // Asked for again, the console report is the same.
    ReportFormaRotor();
    EXPECT_EQ(console->txtConsole->toPlainText(), text);
}

// The open console's rotor-shape report follows the record in memory through the recompute,
// whether the shape of that record can be computed or not: a failed one, a rotor record, a failed
// one again, with no rotor-shape view open.
TEST_F(FormaWindow, ConsoleFollowsTheRecordWhetherItsShapeSucceedsOrFails)
{
    modRecount::connectRecountToWindows();
    MeasurementState &s = modValue;
    ReportFormaRotor();
    frmViewConsole *console = frmViewConsole::instance();
    ASSERT_NE(console, nullptr);
    ASSERT_FALSE(s.FormaRotorViewShown || s.FormaRotorDiagramShown || s.FormaRotorSpectrShown);
    const QString noCoil = u("Форма ротора не рассчитана: нет включенного канала витка");

    auto failedRecord = [&] {
        ++s.RecordSerial;
        for (long c = 1; c <= 32; ++c)
            s.ChannelOn(c) = 0;
        s.ChannelOn(1) = 1;
        s.ChannelType(1) = 1;
        s.SignalDataN = s.SignalEnd = 4096;
        s.SignalBegin = 1;
        s.FreqDesc = 4096;
    };
    failedRecord();
    modRecount::RecountAll();
    EXPECT_TRUE(console->txtConsole->toPlainText().endsWith(noCoil)) << console->txtConsole->toPlainText().toStdString();

    // 72 poles, three revolutions: the shape of the record and its poles.
    ++s.RecordSerial;
    rotorRecord();
    s.FreqDesc = 4096;
    modRecount::RecountAll();
    ASSERT_EQ(s.FormaRotorResult, 0);
    ASSERT_EQ(s.FormaRotorCount, 3);
    const QString shape = console->txtConsole->toPlainText();
    EXPECT_FALSE(shape.contains(noCoil));
    EXPECT_TRUE(shape.contains(u("№72\t"))) << shape.toStdString();
    EXPECT_TRUE(shape.contains(u("СКЗ ЭДС полюсов")));

    failedRecord();
    modRecount::RecountAll();
    EXPECT_TRUE(console->txtConsole->toPlainText().endsWith(noCoil));
    EXPECT_FALSE(console->txtConsole->toPlainText().contains(u("№72\t")));
}

TEST_F(FormaWindow, SpokeDialog)
{
    frmViewFormaRotor &v = open();
    auto *d = frmSetupFormaRotorSpicaView::showDialog(nullptr);
    EXPECT_EQ(d->windowTitle(), u("Установка спиц ротора"));
    EXPECT_EQ(d->cmbSpicaN->currentText(), QStringLiteral("8"));
    EXPECT_EQ(d->cmbSpicaN->count(), 36);
    EXPECT_EQ(d->cmbSpicaPolus->currentText(), QStringLiteral("1"));
    EXPECT_EQ(d->cmbSpicaPolus->count(), 360);
    EXPECT_EQ(d->cmbSpicaDirection->currentText(), u("правое"));
    EXPECT_TRUE(d->chkVisible->isChecked());
    EXPECT_EQ(frmSetupFormaRotorSpicaView::showDialog(nullptr), d);

    // 12 spokes and Cancel: nothing stored, the next redraw shows 12.
    d->cmbSpicaN->setCurrentText(QStringLiteral("12"));
    d->cmbSpicaN_Click();
    d->cmdCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSetupFormaRotorSpicaView::instance(), nullptr);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "FormaRotor", "SpicaN", "none"), QStringLiteral("none"));
    v.HScroll->setValue(1);
    EXPECT_EQ(v.lastPlan().spokes.size(), 12u);

    // "левое" and Apply: stored and drawn at once.
    d = frmSetupFormaRotorSpicaView::showDialog(nullptr);
    EXPECT_EQ(d->cmbSpicaN->currentText(), QStringLiteral("12"));
    d->cmbSpicaDirection->setCurrentText(u("левое"));
    d->cmbSpicaDirection_Click();
    const int before = v.drawingsCompleted();
    d->cmdApply->click();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "FormaRotor", "SpicaD", "none"), QStringLiteral("0"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "FormaRotor", "SpicaN", "none"), QStringLiteral("12"));
    EXPECT_EQ(v.drawingsCompleted(), before + 1);
    EXPECT_EQ(v.lastPlan().spokes[3].b, v.lastPlan().axes[54].b); // 12 spokes counter-clockwise: spoke 4 on pole 55

    // Unchecked and OK: the spokes disappear; with the polar window closed, Apply opens it again.
    d->chkVisible->click();
    EXPECT_EQ(modValue.SpicaV, 0);
    view.reset();
    EXPECT_EQ(frmViewFormaRotor::instance(), nullptr);
    d->cmdOK->click();
    ASSERT_NE(frmViewFormaRotor::instance(), nullptr);
    EXPECT_TRUE(view->lastPlan().spokes.empty());
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "FormaRotor", "SpicaV", "none"), QStringLiteral("0"));
}

TEST_F(FormaWindow, SpokeDialogTakesAStoredValueNoListHolds)
{
    modValue.SpicaN = 50;
    auto *d = frmSetupFormaRotorSpicaView::showDialog(nullptr);
    EXPECT_EQ(d->cmbSpicaN->currentIndex(), -1);
    EXPECT_EQ(modValue.SpicaN, 50);
    d->cmdApply->click();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "FormaRotor", "SpicaN", "none"), QStringLiteral("50"));
}

} // namespace

// The tilings grow and shrink the window inside the main window's area: the picture follows the
// new layout at once and all of it reaches the screen.
TEST_F(FormaWindow, ResizedWindowShowsItsWholeNewPicture)
{
    ShownArea shown;
    auto *v = new frmViewFormaRotor;
    const auto check = [&] {
        EXPECT_EQ(v->picture->geometry().bottom(), v->HScroll->y() - 1);
        EXPECT_EQ(v->picture->image().size(), v->picture->size());
        EXPECT_TRUE(shownOnScreen(*v->picture) == v->picture->image());
    };
    shown.resizeThrough(v, QRect(0, 0, 500, 420),
                        {QRect(0, 0, 1366, 310), QRect(683, 0, 683, 620),
                         QRect(0, 0, 1680, 900), QRect(0, 0, 455, 300)},
                        check);
}
