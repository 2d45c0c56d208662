// The same vibration read at each of the converter's four input ranges: a record of a 1X sine of
// 80.5 mV peak (Кпр 2 mV/µm, so 80.5 µm peak to peak) on two perpendicular vibration channels, written
// as the module gives it at range r (800 x 4^r codes a volt), opened from its file. Every value the
// program shows of it is the same at every range, and what the views draw lies where their labels
// say it lies.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "platform/settings/settings.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/reportWizard.h"
#include "reports/standardProtocol.h"
#include "reports/templateProtocol.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/signal/readoutModel.h"
#include "views/signal/signalCursor.h"
#include "views/signal/signalRender.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/spectrLayout.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kRows = 8192;         // 20.48 revolutions: the record does not end as it began
constexpr int kRowsPerTurn = 400;   // 2.5 Hz at 1000 rows a second, 150 rpm
constexpr int kRate = 1000;
constexpr double kPeakVolts = 0.0805; // the 1X, within ±0,15625 В with its offset
constexpr double kOffsetVolts = 0.02;
constexpr float kKu = 2;              // mV per µm
constexpr int32_t kColour = 0x123456;
// Peak to peak of the 1X: 2 x 80.5 mV / 2 mV per µm.
constexpr double kExpectedMicrons = 2 * kPeakVolts * 1000 / kKu;

// A code as the module gives it at range r: 800 codes a volt at ±10 В, times the gain 4^r.
int16_t moduleCode(double volts, int range)
{
    return static_cast<int16_t>(std::lround(volts * 800 * std::pow(4.0, range)));
}

// Vibration probes on channels 1 ("ВБ", the sine) and 2 ("ПБ", the cosine) at range r, a
// tachometer pulse every revolution on channel 3 (range 0); only channel 1 shown, in its own
// colour. A probe frequency on the rotation frequency. Layout 3: oscillogram, spectrum and orbit.
std::vector<uint8_t> record(int range)
{
    fixtures::VnxFile f = fixtures::sample(12, 3, kRows);
    f.Polus = 40;
    f.FreqSety = 50;
    f.FreqDesc = f.FreqDescR = kRate;
    f.FreqRotorN = 150;
    f.FreqOneGarmonic = 2.5;
    f.BlockSizeFFT = f.BlockSizeFFTa = f.BlockSizeFFTr = 1048576;
    f.ViewStyle = 3;
    f.SolidMode = 0;
    f.MarkerN = 0;
    f.FirstChannelActive = 1;
    for (std::size_t i = 0; i < 32; ++i) {
        f.Active[i] = i == 0 ? 1 : 0;
        f.Zero[i] = 0;
        f.ChannelY[i] = 1000000;
        f.ChannelYm[i] = -1;
        f.ProbeFreq[i].fill(-1);
        f.Filter[i].fill(-1);
    }
    for (std::size_t i : {0u, 1u}) {
        f.ChannelType[i] = 1;
        f.Ku[i] = kKu;
        f.ChannelVolume[i] = range;
    }
    f.Direct[0] = "\xC2\xC1"; // "ВБ"
    f.Direct[1] = "\xCF\xC1"; // "ПБ"
    f.ChannelColor[0] = kColour;
    f.ProbeFreq[0][0] = 2.5f;
    f.ChannelType[2] = 3;
    f.Ku[2] = 1.25f;
    f.ChannelVolume[2] = 0;
    f.body.clear();
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(moduleCode(kOffsetVolts + kPeakVolts * std::sin(2 * kPi * s / kRowsPerTurn), range));
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(moduleCode(kOffsetVolts + kPeakVolts * std::cos(2 * kPi * s / kRowsPerTurn), range));
    for (int s = 0; s < kRows; ++s)
        f.body.push_back(static_cast<int16_t>(s % kRowsPerTurn < 5 ? 2000 : 0));
    return fixtures::fileBytes(f);
}

// The numbers of a text ("100мкм / 37°", "1 234,5", "99/100"), decimal comma, blank groups.
std::vector<double> numbersIn(const QString &text)
{
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("-?\\d+(?: \\d{3})*(?:,\\d+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.push_back(
            it.next().captured().remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    return out;
}
// The first number after `label` in `text`; NaN without one.
double numberAfter(const QString &text, const QString &label)
{
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return NAN;
    const std::vector<double> n = numbersIn(text.mid(at + label.size()));
    return n.empty() ? NAN : n.front();
}

// Rows of the picture from the top where a column range holds the colour: the first and the last.
std::pair<int, int> colourRows(const QImage &image, int x0, int x1, QRgb colour)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

class ValuesAtEveryRange : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mainwindowstate::start();
        // The bound spectrum cursor.
        settings::SaveSetting(kSettingsApp, QStringLiteral("Spectr"), QStringLiteral("Cursor"), QStringLiteral("1"));
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        // As large as a maximised window on a 1680 x 1050 screen: room for the three views.
        main_->resize(1680, 1050 - 60);
        main_->show();
        QCoreApplication::processEvents();
    }
    void open(int range)
    {
        const QString path = dir.filePath(QStringLiteral("range%1.vnx").arg(range));
        ASSERT_TRUE(fixtures::writeFile(path.toStdString(), record(range)));
        ScriptedDialogs none;
        modValue.PathFileData = path;
        ASSERT_TRUE(m().OpenFile());
        ASSERT_EQ(modValue.ChannelVolume(1), range);
        ASSERT_EQ(modValue.FirstChannelActive, 1);
    }
    // For each input range, the record made at that range opened with its three views; then `check`.
    using Check = std::function<void(int range, MeasurementState &s, frmViewSignal &signal, frmViewSpectr &spectr,
                                     frmViewTraectoria &traectoria)>;
    void atEveryRange(const Check &check)
    {
        for (int range = 0; range <= 3; ++range) {
            SCOPED_TRACE(range);
            ASSERT_NO_FATAL_FAILURE(open(range));
            frmViewSignal *signal = frmViewSignal::instance();
            frmViewSpectr *spectr = frmViewSpectr::instance();
            frmViewTraectoria *traectoria = frmViewTraectoria::instance();
            ASSERT_TRUE(signal && spectr && traectoria);
            check(range, modValue, *signal, *spectr, *traectoria);
        }
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ValuesAtEveryRange, ParameterBarReadOutAndProtocols)
{
    const double tolerance = kExpectedMicrons / 100;
    atEveryRange([&](int, MeasurementState &s, frmViewSignal &signal, frmViewSpectr &, frmViewTraectoria &) {
        // The oscillogram's parameter bar: overall level and first harmonic.
        signal.OutStatusBarParameter();
        for (double v : numbersIn(signal.StatusBarParameter->text(1).section(QLatin1Char(':'), 1)))
            EXPECT_NEAR(v, kExpectedMicrons, tolerance) << signal.StatusBarParameter->text(1).toStdString();
        EXPECT_NEAR(numberAfter(signal.StatusBarParameter->text(5), QStringLiteral("1 гарм.:")), kExpectedMicrons,
                    tolerance);

        // The large read-out.
        EXPECT_NEAR(numbersIn(readout::OutDataText(s, readout::readoutCalls())).at(0), kExpectedMicrons, tolerance);

        // The three protocols, each from the channel's values recomputed as they recompute them.
        modRecount::RecountChannelParameters(1);
        EXPECT_NEAR(wizard::parameterValue(s, QStringLiteral("ОУ (сред.)"), 1).toDouble(), kExpectedMicrons, tolerance);
        EXPECT_NEAR(wizard::parameterValue(s, QStringLiteral("1 гармоника (Амплитуда)"), 1).toDouble(),
                    kExpectedMicrons, tolerance);
        for (const auto &[key, value] : reports::templateValues(s, 1)) {
            if (key == QStringLiteral("ОУ/С") || key == QStringLiteral("А") || key == QStringLiteral("1А")) {
                EXPECT_NEAR(value.toDouble(), kExpectedMicrons, tolerance) << key.toStdString();
            }
        }
        spreadsheet::Workbook book;
        ASSERT_EQ(reports::writeStandardChannel(book, 0, 2, s, 1), 12);
        EXPECT_NEAR(numbersIn(book.text({3, 3})).at(0), kExpectedMicrons, tolerance);  // ОУ
        EXPECT_NEAR(numbersIn(book.text({3, 7})).at(0), kExpectedMicrons, tolerance);  // the probe at 1X
    });
}

TEST_F(ValuesAtEveryRange, SpectrumDrawnWhereItsLabelsSayAndReadByTheCursorAndProbeBar)
{
    atEveryRange([&](int, MeasurementState &, frmViewSignal &, frmViewSpectr &spectr, frmViewTraectoria &) {
        spectr.BuildSpectr();
        spectr.OutStatusBarParameter();
        const int W = spectr.PictureWidth, H = spectr.PictureHeight;
        ASSERT_GE(H, 50);

        // The labels run from the first 1-2-5 step above the largest line (80.5 µm): 100 at the
        // top, 0 at the bottom; so the line reaches up to 80.5 % of the height.
        EXPECT_DOUBLE_EQ(spectr.AmplitudePerPixel, 100.0 / H);
        const spectrview::FreqAxis axis = spectrview::freqAxis(W, modValue.SpectrGridCount);
        const int x = static_cast<int>(std::lround(axis.x(2.5)));
        const auto [top, bottom] =
            colourRows(spectr.pctSpectr->image(), x - 2, x + 2, spectrview::bgrColor(kColour).rgb());
        EXPECT_NEAR(top, (H - 1) - kExpectedMicrons * H / 100.0, 1.0 + kExpectedMicrons / 100 * H / 100.0);

        // The bound cursor on that line, and the probe bar's panel of the probe set there.
        spectr.pctSpectr_MouseMove(Qt::NoButton, x, H / 2.0);
        EXPECT_NEAR(numbersIn(spectr.LevelText).at(0), kExpectedMicrons, kExpectedMicrons / 100)
            << spectr.LevelText.toStdString();
        EXPECT_NEAR(numberAfter(spectr.StatusBarParameter->text(1), QStringLiteral("гарм.:")), kExpectedMicrons,
                    kExpectedMicrons / 100);
    });
}

TEST_F(ValuesAtEveryRange, OscillogramTraceAtItsLabelledValueAndOrbitOfTheSameSize)
{
    int32_t orbitScale = 0, amplitudeScale = 0;
    atEveryRange([&](int range, MeasurementState &s, frmViewSignal &signal, frmViewSpectr &, frmViewTraectoria &orbitView) {

        // The trace's highest and lowest points: the largest and smallest code less the constant
        // component, each code 1.25 / 4^range mV, over Кпр; the amplitude labels put a value v at
        // v x (H / 2) / ChannelYm above the zero line.
        signal.BuildSignal();
        const int H = signal.PictureHeight;
        const double mv = 1.25 / std::pow(4.0, range);
        const double high = (moduleCode(kOffsetVolts + kPeakVolts, range) - s.ChannelZeroCode(1)) * mv / kKu;
        const double low = (moduleCode(kOffsetVolts - kPeakVolts, range) - s.ChannelZeroCode(1)) * mv / kKu;
        const double perUnit = H / 2.0 / s.ChannelYm(1);
        const auto [top, bottom] = colourRows(signal.pctSignal->image(), 0, signal.PictureWidth - 1,
                                              signalview::colorFromBgr(kColour).rgb());
        EXPECT_NEAR(top, s.ChannelY(1) - high * perUnit, 1.0);
        EXPECT_NEAR(bottom, s.ChannelY(1) - low * perUnit, 1.0);
        // The free cursor at the trace's top reads its value there (whole units, a pixel either way).
        signalview::CursorTrackInput free;
        free.y = top;
        free.pixelsPerSample = signal.PixelsPerSample;
        free.activeChannelScale = signal.ActiveChannelScale;
        EXPECT_NEAR(numbersIn(signalview::trackCursor(s, free).valueText).at(0), high, 1 + 1 / perUnit);
        if (range == 0)
            amplitudeScale = s.ChannelYm(1);
        EXPECT_EQ(s.ChannelYm(1), amplitudeScale);

        // The orbit: its automatic scale, the raw path and the first-harmonic ellipse measure
        // 100 µm across on both axes.
        orbitView.BuildTraectoria();
        orbit::OrbitWindowState w = orbitView.w;
        if (range == 0)
            orbitScale = w.OrbitScale;
        EXPECT_EQ(w.OrbitScale, orbitScale);
        const orbit::TextMetrics tm{[](const QString &t) { return static_cast<int>(t.size()) * 7; }, 12};
        for (bool ellipse : {false, true}) {
            SCOPED_TRACE(ellipse ? "ellipse" : "path");
            orbit::OrbitOptions o;
            o.firstGarmonic = ellipse;
            orbit::OrbitWindowState ww = w;
            const orbit::Plan p = orbit::planTraectoria(ww, s, o, tm);
            std::vector<QPoint> points = p.ellipse;
            if (!ellipse)
                for (int32_t i = p.first; i <= p.last; ++i)
                    points.push_back(orbit::samplePoint(s, p.mapping, i));
            ASSERT_FALSE(points.empty());
            int x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
            for (const QPoint &q : points) {
                x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y()), y1 = std::max(y1, q.y());
            }
            // A pixel either way at each end.
            const double slack = kExpectedMicrons / 100 + 2 * ww.UnitsPerPixel;
            EXPECT_NEAR((x1 - x0) * ww.UnitsPerPixel, kExpectedMicrons, slack);
            EXPECT_NEAR((y1 - y0) * ww.UnitsPerPixel, kExpectedMicrons, slack);
        }
    });
}
