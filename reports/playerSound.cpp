/*
 * Computes what a sound player shows and how its cursor moves. The step from cursorStep goes to
 * Cursor::start, and tick then advances the position until it passes the right edge. An amplitude
 * from amplitude() suits scaleY as its divisor. Unusable sizes, counts or rates give 0, and start
 * treats a zero step as nothing to run.
 */
#include "reports/playerSound.h"

#include "views/signal/signalLayout.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>

namespace playerSound {

namespace {
// Same order as rateTexts(): one index picks both the text and the rate, so change the two lists
// together.
constexpr int32_t kRates[9] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
} // namespace

const QStringList &rateTexts()
{
    static const QStringList texts = {
        QStringLiteral("8,000 кГц    128 кбит/с"), QStringLiteral("11,025 кГц   176 кбит/с"),
        QStringLiteral("12,000 кГц   192 кбит/с"), QStringLiteral("16,000 кГц   256 кбит/с"),
        QStringLiteral("22,050 кГц   353 кбит/с"), QStringLiteral("24,000 кГц   384 кбит/с"),
        QStringLiteral("32,000 кГц   512 кбит/с"), QStringLiteral("44,100 кГц   705 кбит/с"),
        QStringLiteral("48,000 кГц   768 кбит/с"),
    };
    return texts;
}

int32_t rateOf(int index)
{
    return index >= 0 && index <= 8 ? kRates[index] : 0;
}

QString infoText(int32_t freqDesc)
{
    return QStringLiteral("Частота дескритизации: ") + QString::number(freqDesc) + QStringLiteral(" Гц");
}

double cursorStep(int width, int32_t n, int32_t rate)
{
    if (width <= 0 || n <= 0 || rate <= 0)
        return 0;
    // 80000 samples at 8000 Hz last 10 s, or 100 ticks. A width of 500 then gives step 5; a width
    // of 30 gives 0.3, which rounds to 0, so the fraction is kept.
    const double ticks = static_cast<double>(n) / rate * 1000.0 / 100.0;
    const double step = width / ticks;
    const double whole = std::nearbyint(step);
    return whole >= 1 ? whole : step;
}

void Cursor::start(double s, int w)
{
    x = 0;
    step = s;
    width = w;
    running = s > 0 && w > 0;
}

bool Cursor::tick()
{
    if (!running)
        return false;
    x += step;
    // Landing exactly on the edge still counts as running: width 100 with step 50 gives true,
    // true, then false at 150.
    if (x > width)
        running = false;
    return running;
}

int Cursor::column() const
{
    return static_cast<int>(std::nearbyint(x));
}

double scaleX(int width, int32_t n)
{
    return n > 0 ? static_cast<double>(width) / n : 0;
}

int32_t amplitude(const MeasurementState &s, int ch)
{
    if (ch < 1 || ch > 32)
        return 0;
    if (s.ChannelYm(ch) > 0)
        return s.ChannelYm(ch);
    return signalview::autoAmplitudeScale(s.SignalPeak(ch), s.Ku(ch), s.ChannelVolume(ch), 1, s.ScaleSteps);
}

double scaleY(int height, int32_t amplitudeValue)
{
    if (amplitudeValue <= 0)
        return 0;
    return height * 0.5 / amplitudeValue;
}

QString soundFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("Varnetrix.wav"));
}

} // namespace playerSound
