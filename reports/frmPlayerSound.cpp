/*
 * Plays the first active channel of the shared measurement as sound and shows its envelope with a
 * moving cursor. BuildWaveFile does the central work: it writes the wave file at SampleRate and
 * paints the envelope into an image that PlayerPicture later blits. Form_Load, the recompute
 * callback and the play button all end up there. WaveBuilt links the rate box to playback: a new
 * rate marks the file stale, and the next press of play rebuilds it first. During playback a timer
 * advances cursor_ and repaints the picture.
 */
#include "reports/frmPlayerSound.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "datafiles/modFileWave.h"
#include "platform/settings/settings.h"
#include "platform/sound/sound.h"
#include "shell/modRecount.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 160;
// Lies far outside the rows of the picture, so it cannot be mistaken for a drawn row;
// BuildWaveFile skips a column that still holds it.
constexpr int32_t kEmptyColumn = 65536;  // an envelope column no sample fell into

} // namespace

PlayerPicture::PlayerPicture(QWidget *parent) : QWidget(parent)
{
    // Leaves 2 pixels on each side for the frame: 604 x 164 around the 600 x 160 image, which
    // paintEvent draws at (2, 2).
    setFixedSize(kPictureWidth + 4, kPictureHeight + 4);
}

void PlayerPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawImage(2, 2, image);
    if (cursor >= 0 && !image.isNull()) {
        // Inverted, so the envelope under the line shows through and nothing is left behind.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.drawLine(2 + cursor, 2, 2 + cursor, 2 + image.height());
    }
}

frmPlayerSound::frmPlayerSound(QWidget *owner) : QWidget(owner, Qt::Window | Qt::Tool)
{
    // Closing destroys the object, so code that outlives the window has to look it up through
    // instance() and not keep a pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Проигрыватель"));
    pctSignal = new PlayerPicture(this);
    lblFreq = new QLabel(QStringLiteral("Частота преобразования"), this);
    cmbFreqDescWave = new QComboBox(this);
    txtInfo = new QLineEdit(this);
    txtInfo->setReadOnly(true);
    cmdPlay = new QPushButton(QStringLiteral("Пуск"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    auto *rate = new QHBoxLayout;
    rate->addWidget(lblFreq);
    rate->addWidget(cmbFreqDescWave, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(txtInfo, 1);
    buttons->addWidget(cmdPlay);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pctSignal);
    layout->addLayout(rate);
    layout->addLayout(buttons);
    // Keeps the window at the size of its contents; the envelope is computed for a fixed width and
    // is not rescaled.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmbFreqDescWave, &QComboBox::currentIndexChanged, this, [this] { cmbFreqDescWave_Click(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

frmPlayerSound::~frmPlayerSound()
{
    // Another object of this class must not clear the flag while the registered window is still
    // open.
    if (isInstance())
        modValue.PlayerShown = false;
}

frmPlayerSound *frmPlayerSound::Show(QWidget *owner)
{
    // The recompute step rebuilds the open window.
    modRecount::setWindowCall(modRecount::Step::PlayerBuildWaveFile, [] {
        if (frmPlayerSound *p = frmPlayerSound::instance())
            p->BuildWaveFile();
    });
    return showOne([owner] { return new frmPlayerSound(owner); }, &frmPlayerSound::Form_Load);
}

void frmPlayerSound::Form_Load()
{
    MeasurementState &s = modValue;
    {
        // Filling an empty box selects item 0 and signals it. Unblocked, the handler would
        // overwrite FreqDescWaveN with 0 before the stored choice is read below.
        const QSignalBlocker block(cmbFreqDescWave);
        cmbFreqDescWave->addItems(playerSound::rateTexts());
    }
    cmbFreqDescWave->setCurrentIndex(std::clamp(s.FreqDescWaveN, 0, settinglimits::kSoundRateItemMax));
    // Called outright because setCurrentIndex sends no signal when the stored choice is item 0,
    // which is already current; SampleRate would then keep its default.
    cmbFreqDescWave_Click();
    WaveBuilt = false;
    // The size and the path must be set before BuildWaveFile, which uses them for the image, the
    // scales and the file.
    Width = kPictureWidth;
    Height = kPictureHeight;
    WavePath = playerSound::soundFilePath();
    BuildWaveFile();
    s.PlayerShown = true;
}

void frmPlayerSound::Form_Unload()
{
    // A sound that is playing plays on to its end.
    Timer1->stop();
    modValue.PlayerShown = false;
}

void frmPlayerSound::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmPlayerSound::BuildWaveFile()
{
    MeasurementState &s = modValue;
    ++builds_;
    modFileWave::WriteChannelWaveFile(WavePath, SampleRate);
    WaveBuilt = true;

    QImage image(Width, Height, QImage::Format_RGB32);
    // With no active channel or no samples the picture stays black; the file and the info text are
    // still renewed.
    image.fill(Qt::black);
    const int ch = s.FirstChannelActive;
    const int32_t n = std::clamp(s.SignalDataN, 0, 1048576);
    if (ch >= 1 && ch <= 32 && n > 0) {
        ScaleX = playerSound::scaleX(Width, n);
        ScaleY = playerSound::scaleY(Height, playerSound::amplitude(s, ch));
        // Two entries per column, top then bottom: column 1 uses entries 0 and 1, column 600 uses
        // 1198 and 1199.
        std::vector<int32_t> envelope(2 * static_cast<std::size_t>(Width), kEmptyColumn);
        // The channel is passed counted from 0, while FirstChannelActive counts from 1. The middle
        // row is half the height, 80 for 160.
        dll::AccountDataBuildSignal(Width, static_cast<int32_t>(std::nearbyint(Height / 2.0)), ScaleX, ScaleY, ch - 1,
                                    s.SignalData.data(), n, 1, n, kernelKu(s).data(), s.Zero.data(),
                                    s.ChannelVolume.data(), s.ChannelZeroCode.data(), envelope.data());
        QPainter p(&image);
        p.setPen(QColor(0, 255, 0));
        bool started = false;
        QPointF last;
        for (int i = 1; i <= Width; ++i) {
            const int32_t top = envelope[2 * static_cast<std::size_t>(i - 1)];
            const int32_t bottom = envelope[2 * static_cast<std::size_t>(i - 1) + 1];
            if (top == kEmptyColumn || bottom == kEmptyColumn)
                continue;
            // Rows far off the picture are clipped; held so the painter never sees huge numbers.
            const double y1 = std::clamp<double>(top, -Height, 2.0 * Height);
            // For a height of 160 both rows are held within -160..320.
            const double y2 = std::clamp<double>(bottom, -Height, 2.0 * Height);
            if (!started) {
                last = QPointF(i - 1, y1);
                started = true;
            }
            // Joins the bottom of the last drawn column to the top of this one, then draws the
            // column's own stroke. Skipped columns leave `last` alone, so a gap is bridged by a
            // straight line.
            p.drawLine(last, QPointF(i, y1));
            p.drawLine(QPointF(i, y1), QPointF(i, y2));
            last = QPointF(i, y2);
        }
    }
    pctSignal->image = image;
    pctSignal->update();
    txtInfo->setText(playerSound::infoText(s.FreqDesc));
}

void frmPlayerSound::cmbFreqDescWave_Click()
{
    MeasurementState &s = modValue;
    const int index = cmbFreqDescWave->currentIndex();
    s.FreqDescWaveN = index;
    // A rate of 0 means the index has none; the previous SampleRate then stays.
    if (const int32_t rate = playerSound::rateOf(index))
        SampleRate = rate;
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("FreqDescWaveN"), QString::number(index));
    // The file is not rewritten here; cmdPlay_Click does that when it finds the flag down.
    WaveBuilt = false;
}

void frmPlayerSound::cmdPlay_Click()
{
    const MeasurementState &s = modValue;
    if (!WaveBuilt)
        BuildWaveFile();
    // No samples: nothing to play.
    if (s.SignalDataN < 1)
        return;
    sound::PlayFile(WavePath);
    cursor_.start(playerSound::cursorStep(Width, s.SignalDataN, SampleRate), Width);
    // The line appears at column 0 at once, without waiting 100 ms for the first tick; -1 hides it
    // when the cursor did not start.
    pctSignal->cursor = cursor_.running ? 0 : -1;
    pctSignal->update();
    if (cursor_.running)
        Timer1->start();
}

void frmPlayerSound::cmdClose_Click()
{
    close();
}

void frmPlayerSound::Timer1_Timer()
{
    // A false tick means the cursor has run past its end: the timer stops and the line is taken
    // off the picture.
    if (cursor_.tick()) {
        pctSignal->cursor = cursor_.column();
    } else {
        Timer1->stop();
        pctSignal->cursor = -1;
    }
    pctSignal->update();
}
