#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "shell/copyCommand.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitHost.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrKernels.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace spectrview;

namespace {

class CopyViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        spectrtest::smallSpectrum(1);
        spectrKernels() = spectrtest::fakeKernels();
        MeasurementState &s = modValue;
        s.ScaleSpectr = 3;
        s.ColorGrid = 0x00FF00; // a green user grid
        s.ColorBackKitSel = 1;
        s.Active(1) = 1;
        SpectrViewHost &host = spectrViewHost();
        host = defaultSpectrViewHost();
        host.optionValue = [this](const QString &item) { return options.value(item, 0); };
    }
    void TearDown() override
    {
        frmCopy::unload();
        delete frmViewSpectr::instance();
        delete frmViewTraectoria::instance();
        spectrViewHost() = defaultSpectrViewHost();
        spectrKernels() = libraryKernels();
        orbit::orbitViewHost() = orbit::defaultOrbitViewHost();
        resetMeasurementState();
    }

    TempSettingsStore store;
    QHash<QString, int> options;
};

TEST_F(CopyViews, SpectrumInPrintColours)
{
    auto *w = new frmViewSpectr;
    w->resize(700, 400);
    w->FormResize();
    w->ProbeSummary = QStringLiteral("1X: 12");
    options = {{"mnuSpectrStatusBarParameter", 1}};
    const QImage screen = w->pctSpectr->image().copy();

    frmCopy &canvas = frmCopy::load();
    w->CopyPicture();
    const QFontMetrics fm(canvas.font);
    const int header = 9 * fm.height(); // 5 + the channel line + its probe line + 2
    EXPECT_EQ(canvas.pctCopy.width(), w->pctSpectr->width());
    EXPECT_EQ(canvas.pctCopy.height(), w->pctSpectr->height() + header);
    // The probe line under the channel line, in the channel's colour.
    bool red = false;
    for (int x = 0; x < 200 && !red; ++x)
        for (int y = 6 * fm.height(); y < 7 * fm.height(); ++y)
            if ((canvas.pctCopy.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) {
                red = true;
                break;
            }
    EXPECT_TRUE(red);
    // The frame black in the copy, green again in the view.
    EXPECT_EQ(canvas.pctCopy.pixel(0, header + 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(w->pctSpectr->image().pixel(0, 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(modValue.ColorGrid, 0x00FF00);
    EXPECT_FALSE(modValue.SpectrCopyMode);
    EXPECT_EQ(w->CursorX, -1);
    EXPECT_FALSE(w->pctSpectr->picture().isNull());
    EXPECT_EQ(w->pctSpectr->image(), screen);
}

TEST_F(CopyViews, OrbitUnderItsOwnHeader)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 32;
    auto *w = new frmViewTraectoria;
    w->resize(600, 500);
    w->FormResize();
    frmCopy &canvas = frmCopy::load();
    w->CopyPicture();
    const QFontMetrics fm(canvas.font);
    const int th = 9 * fm.height(); // seven lines, two empty ones; no line 6 for channel 32
    // One picture wide, or as wide as the header's widest line where that is wider.
    const int header = canvas.textWidthTwips(copycmd::orbitHeaderText(s)) / copycmd::kTwips;
    EXPECT_EQ(canvas.pctCopy.width(), std::max(w->pctTraectoria->width(), header));
    EXPECT_EQ(canvas.pctCopy.height(), w->pctTraectoria->height() + th);
    EXPECT_FALSE(w->pctTraectoria->picture().isNull());
    EXPECT_EQ(s.ColorGrid, 0x00FF00);
}

// A narrow orbit under a header wider than its picture: the copy widens to the header, so no
// header text is cut ("Направление:" at the end of the channel lines included), and the stamp keeps
// clear of the first line.
TEST_F(CopyViews, OrbitCopyIsAsWideAsItsHeader)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 1;
    s.Station = QStringLiteral("Саяно-Шушенская ГЭС имени П. С. Непорожнего");
    s.Agregat = 10;
    s.Place(1) = s.Place(2) = QStringLiteral("Турбинный подшипник, верхний пояс");
    s.Direct(1) = QStringLiteral("ЛБ");
    s.Direct(2) = QStringLiteral("ВБ");
    auto *w = new frmViewTraectoria;
    w->resize(400, 400);
    w->FormResize();
    frmCopy &canvas = frmCopy::load();
    w->CopyPicture();
    const QString header = copycmd::orbitHeaderText(s);
    const QFontMetrics fm(canvas.font);
    ASSERT_GT(canvas.textWidthTwips(header) / copycmd::kTwips, w->pctTraectoria->width());
    EXPECT_EQ(canvas.pctCopy.width(), canvas.textWidthTwips(header) / copycmd::kTwips);
    const QString first = header.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_GE(canvas.pctCopy.width(), fm.horizontalAdvance(first) + fm.horizontalAdvance(copycmd::stampText()));
    // The picture below the header at its own size.
    EXPECT_EQ(canvas.pctCopy.height(), w->pctTraectoria->height() + 10 * fm.height()); // with line 6
}

TEST(CopyCanvas, WidensToItsTextAndTheStamp)
{
    frmCopy &canvas = frmCopy::load();
    canvas.setWidthTwips(100 * copycmd::kTwips);
    const QFontMetrics fm(canvas.font);
    // Narrower text leaves the canvas as it is; it never narrows.
    canvas.widenToText(QStringLiteral("ab"), false);
    EXPECT_EQ(canvas.pctCopy.width(), 100);
    const QString wide = QString(40, QLatin1Char('W'));
    canvas.widenToText(QStringLiteral("x\r\n") + wide, false);
    EXPECT_EQ(canvas.pctCopy.width(), fm.horizontalAdvance(wide));
    // The first line leaves four blanks and the stamp beside it.
    canvas.widenToText(wide + QStringLiteral("\r\nx"), true);
    EXPECT_EQ(canvas.pctCopy.width(), fm.horizontalAdvance(wide) + fm.horizontalAdvance(QStringLiteral("    ")) +
                                          fm.horizontalAdvance(copycmd::stampText()));
    frmCopy::unload();
}

TEST(CopyCanvas, ZeroSizedPictureStillGivesAnImage)
{
    frmCopy &canvas = frmCopy::load();
    canvas.setWidthTwips(0);
    canvas.setHeightTwips(0);
    EXPECT_EQ(canvas.pctCopy.size(), QSize(1, 1));
    canvas.OutNameProductOfCopy();
    frmCopy::unload();
    EXPECT_EQ(frmCopy::instance(), nullptr);
}

} // namespace
