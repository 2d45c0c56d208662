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
    EXPECT_EQ(canvas.pctCopy.width(), w->pctTraectoria->width());
    EXPECT_EQ(canvas.pctCopy.height(), w->pctTraectoria->height() + th);
    EXPECT_FALSE(w->pctTraectoria->picture().isNull());
    EXPECT_EQ(s.ColorGrid, 0x00FF00);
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
