/*
 * Edits the FFT block sizes, smoothing window, alpha parameter and overlap, and applies them to
 * the loaded signal. The helpers at the top translate between list positions, stored text and
 * numbers. Form_Load takes the block sizes from modValue and the rest from the settings;
 * cmdApply_Click writes the sizes to modValue, saves all five values, may run the window over the
 * samples and ends with a recount. Each text field is paired with a scroll bar: the overlap bar
 * follows its field on every text change, the alpha bar when its field loses the focus.
 */
#include "views/spectral/frmSetupSpectrumAnalyser.h"

#include "core/dialogParts.h"
#include "core/fftBlockSizes.h"
#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace spectrumAnalyser {

// List positions equal fftBlockSizes item numbers, with the word for none at 0 and sizes from 1
// on. blockSizeIndex and blockSizeOf rely on this, so no entry may be added or moved here alone.
QStringList blockSizeItems()
{
    QStringList items{QStringLiteral("Нет")};
    for (int item = 1; item < fftBlockSizes::kItems; ++item)
        items << QString::number(fftBlockSizes::sizeOf(item));
    return items;
}

int blockSizeIndex(int32_t blockSize)
{
    return fftBlockSizes::itemOf(blockSize);
}

int32_t blockSizeOf(int index)
{
    return fftBlockSizes::sizeOf(index);
}

// The position is what gets saved as SmoothingWindow and passed to FillBpfWindow, so the order
// must not change. The ten entries also match the limit of 9 in windowIndex.
QStringList windowItems()
{
    return {QStringLiteral("Нет"),         QStringLiteral("Hanning"),         QStringLiteral("Hamming"),
            QStringLiteral("Blackman"),    QStringLiteral("Barlette"),        QStringLiteral("Blackman-Harris"),
            QStringLiteral("Flat Topped"), QStringLiteral("Nuttall"),         QStringLiteral("Blackman - Nuttall"),
            QStringLiteral("Varnetrix")};
}

// Falls back to 0, the entry for no window, when the stored text is not a whole number or lies
// outside the list: "3" gives 3, "12" gives 0.
int windowIndex(const QString &stored)
{
    const std::optional<int32_t> v = settingsText::toWhole(stored.trimmed());
    if (!v || *v < 0 || *v > 9)
        return 0;
    return *v;
}

QString alphaText(int position)
{
    return formatPattern(position, u"0.0000");
}

// Clamping comes before the cast, so a huge entry cannot overflow the int. Negative input ends at
// 0, and halves go to the even neighbour in the default rounding mode: 0.5 gives 0.
int alphaPosition(double value)
{
    return static_cast<int>(std::nearbyint(std::clamp(value, 0.0, static_cast<double>(kAlphaMax))));
}

int overlapPosition(double value)
{
    return static_cast<int>(std::nearbyint(std::clamp(value, 0.0, static_cast<double>(kOverlapMax))));
}

std::optional<double> fieldNumber(const QString &text)
{
    return dialogparts::fieldNumber(text);
}

} // namespace spectrumAnalyser

namespace {

using namespace spectrumAnalyser;

const QString kConfig = QStringLiteral("Config");

QString setting(const char *key, const QString &defaultText)
{
    return settings::GetSetting(kSettingsApp, kConfig, QString::fromLatin1(key), defaultText);
}

void save(const char *key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, kConfig, QString::fromLatin1(key), text);
}

} // namespace

// Only builds and connects the controls; Show passes Form_Load to showOne for the filling. The
// connections are in place before that, so a text or bar changed in Form_Load runs its handler.
frmSetupSpectrumAnalyser::frmSetupSpectrumAnalyser(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmSetupSpectrumAnalyser"));
    setWindowTitle(QStringLiteral("Спектральный анализ"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *blocks = new QGroupBox(QStringLiteral("Размер блока БПФ"), this);
    auto *blockGrid = new QGridLayout(blocks);
    cmbBlockSizeFFTa = new QComboBox(blocks);
    cmbBlockSizeFFTa->setObjectName(QStringLiteral("cmbBlockSizeFFTa"));
    cmbBlockSizeFFTr = new QComboBox(blocks);
    cmbBlockSizeFFTr->setObjectName(QStringLiteral("cmbBlockSizeFFTr"));
    blockGrid->addWidget(new QLabel(QStringLiteral("Анализ"), blocks), 0, 0);
    blockGrid->addWidget(cmbBlockSizeFFTa, 0, 1);
    blockGrid->addWidget(new QLabel(QStringLiteral("Сбор"), blocks), 1, 0);
    blockGrid->addWidget(cmbBlockSizeFFTr, 1, 1);

    auto *smoothing = new QGroupBox(QStringLiteral("Сглаживание"), this);
    smoothing->setObjectName(QStringLiteral("fraSpectrumAnalyser"));
    auto *smoothGrid = new QGridLayout(smoothing);
    cmbSmoothingWindow = new QComboBox(smoothing);
    cmbSmoothingWindow->setObjectName(QStringLiteral("cmbSmoothingWindow"));
    txtAlphaParametr = new QLineEdit(smoothing);
    txtAlphaParametr->setObjectName(QStringLiteral("txtAlphaParametr"));
    vscAlphaParametr = new QScrollBar(Qt::Vertical, smoothing);
    vscAlphaParametr->setObjectName(QStringLiteral("vscAlphaParametr"));
    vscAlphaParametr->setRange(0, kAlphaMax);
    vscAlphaParametr->setPageStep(1);
    vscAlphaParametr->setFixedHeight(txtAlphaParametr->sizeHint().height());
    txtOverlapping = new QLineEdit(smoothing);
    txtOverlapping->setObjectName(QStringLiteral("txtOverlapping"));
    vscOverlapping = new QScrollBar(Qt::Vertical, smoothing);
    vscOverlapping->setObjectName(QStringLiteral("vscOverlapping"));
    vscOverlapping->setRange(0, kOverlapMax);
    vscOverlapping->setPageStep(1);
    vscOverlapping->setFixedHeight(txtOverlapping->sizeHint().height());
    smoothGrid->addWidget(new QLabel(QStringLiteral("Окно сглаживания"), smoothing), 0, 0);
    smoothGrid->addWidget(cmbSmoothingWindow, 0, 1, 1, 2);
    smoothGrid->addWidget(new QLabel(QStringLiteral("Альфа - параметр"), smoothing), 1, 0);
    smoothGrid->addWidget(txtAlphaParametr, 1, 1);
    smoothGrid->addWidget(vscAlphaParametr, 1, 2);
    smoothGrid->addWidget(new QLabel(QStringLiteral("Перекрытие, %"), smoothing), 2, 0);
    smoothGrid->addWidget(txtOverlapping, 2, 1);
    smoothGrid->addWidget(vscOverlapping, 2, 2);

    dialogparts::numberField(txtAlphaParametr);
    dialogparts::numberField(txtOverlapping);
    txtAlphaParametr->installEventFilter(this);
    connect(vscAlphaParametr, &QScrollBar::valueChanged, this, [this] { vscAlphaParametr_Change(); });
    connect(txtOverlapping, &QLineEdit::textChanged, this, [this] { txtOverlapping_Change(); });
    connect(vscOverlapping, &QScrollBar::valueChanged, this, [this] { vscOverlapping_Change(); });

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(blocks);
    outer->addWidget(smoothing);
    outer->addLayout(dialogparts::applyOkCancel(this));
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

frmSetupSpectrumAnalyser *frmSetupSpectrumAnalyser::Show(QWidget *owner)
{
    return showOne([owner] { return new frmSetupSpectrumAnalyser(owner); }, &frmSetupSpectrumAnalyser::Form_Load);
}

void frmSetupSpectrumAnalyser::Form_Load()
{
    const MeasurementState &s = modValue;
    // The lists.
    cmbBlockSizeFFTa->clear();
    cmbBlockSizeFFTr->clear();
    cmbBlockSizeFFTa->addItems(blockSizeItems());
    cmbBlockSizeFFTr->addItems(blockSizeItems());
    cmbSmoothingWindow->clear();
    cmbSmoothingWindow->addItems(windowItems());
    // A size the list lacks (from a data file's header, say) shows the largest item not above it.
    cmbBlockSizeFFTr->setCurrentIndex(blockSizeIndex(s.BlockSizeFFTr));
    cmbBlockSizeFFTa->setCurrentIndex(blockSizeIndex(s.BlockSizeFFTa));
    cmbSmoothingWindow->setCurrentIndex(windowIndex(setting("SmoothingWindow", QStringLiteral("0"))));
    // The alpha field as stored (its scroll bar stays); the overlap field moves its scroll bar.
    txtAlphaParametr->setText(setting("AlphaParametr", QStringLiteral("0")));
    txtOverlapping->setText(setting("Overlapping", QStringLiteral("50")));
    // setText emits nothing when the text stays the same, so a direct call brings the bar into
    // line; after a real change this second pass finds nothing to do.
    txtOverlapping_Change();
}

void frmSetupSpectrumAnalyser::vscAlphaParametr_Change()
{
    txtAlphaParametr->setText(alphaText(vscAlphaParametr->value()));
}

// Text that is no number stays as typed. Otherwise the bar goes to the nearest whole position and
// its handler rewrites the field. With the bar at 0, an entry of 0.6 moves it to 1 and shows 1
// with four decimals, while 0.4 rounds to 0, moves nothing and stays.
void frmSetupSpectrumAnalyser::txtAlphaParametr_LostFocus()
{
    const std::optional<double> v = fieldNumber(txtAlphaParametr->text());
    if (!v)
        return;
    const int position = alphaPosition(*v);
    if (position != vscAlphaParametr->value())
        vscAlphaParametr->setValue(position); // rewrites the field
    // A value beyond the scroll bar's range shows the end it was limited to.
    if (*v > kAlphaMax || *v < 0)
        txtAlphaParametr->setText(alphaText(position));
}

// Field and bar call each other but come to rest. When the bar moves, vscOverlapping_Change
// rewrites the field, and a nested call finds the bar already there. With the bar at 0, an entry
// of -5 is limited to 0, the bar stays and the field is rewritten as 0, which is in range and ends
// the chain.
void frmSetupSpectrumAnalyser::txtOverlapping_Change()
{
    const std::optional<double> v = fieldNumber(txtOverlapping->text());
    if (!v)
        return;
    const int position = overlapPosition(*v);
    if (position != vscOverlapping->value())
        vscOverlapping->setValue(position); // rewrites the field
    else if (*v > kOverlapMax || *v < 0)
        txtOverlapping->setText(QString::number(position));
}

void frmSetupSpectrumAnalyser::vscOverlapping_Change()
{
    txtOverlapping->setText(QString::number(vscOverlapping->value()));
}

void frmSetupSpectrumAnalyser::cmdApply_Click()
{
    MeasurementState &s = modValue;
    // A size the list lacks is shown as a lower item, and Apply then stores that item's size even
    // if the user left the list alone.
    s.BlockSizeFFTr = blockSizeOf(cmbBlockSizeFFTr->currentIndex());
    s.BlockSizeFFTa = blockSizeOf(cmbBlockSizeFFTa->currentIndex());
    // A running measurement analyses with the live block size.
    s.BlockSizeFFT = modRecount::measurementRunning() ? s.BlockSizeFFTr : s.BlockSizeFFTa;
    // The copy shields SignalDataN from any change AccountStepDesc makes to its argument.
    int32_t n = s.SignalDataN;
    modRecount::AccountStepDesc(n);
    // A list without a selection has index -1, which counts as 0, no window.
    const int window = std::max(0, cmbSmoothingWindow->currentIndex());
    save("BlockSizeFFTa", settingsText::wholeText(s.BlockSizeFFTa));
    save("BlockSizeFFTr", settingsText::wholeText(s.BlockSizeFFTr));
    save("SmoothingWindow", settingsText::wholeText(window));
    // Alpha and overlap are saved as their fields show them, not as bar positions, so a fraction
    // still in the field is kept.
    save("AlphaParametr", txtAlphaParametr->text());
    save("Overlapping", txtOverlapping->text());
    // The window is an edit of the samples: they are no longer those saved.
    const int32_t rows = std::clamp(s.SignalDataN, 0, 1048576);
    if (window > 0 && rows > 0) {
        dll::FillBpfWindow(s.SignalData.data(), rows, window);
        s.DataSaved = false;
    }
    // Comes last, when the block sizes and the samples have their final values.
    commands::RecountAll();
}

void frmSetupSpectrumAnalyser::cmdOK_Click()
{
    cmdApply_Click();
    close();
}

void frmSetupSpectrumAnalyser::cmdCancel_Click()
{
    close();
}

// OK and Cancel come through here too, since both call close().
void frmSetupSpectrumAnalyser::closeEvent(QCloseEvent *event)
{
    // A later Show opens the dialog anew, even before this one is deleted.
    releaseInstance();
    QWidget::closeEvent(event);
}

// The event is only watched and still goes on to the field. Moving the focus to a button therefore
// brings alpha into line before that button's click is handled.
bool frmSetupSpectrumAnalyser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtAlphaParametr && event->type() == QEvent::FocusOut)
        txtAlphaParametr_LostFocus();
    return QWidget::eventFilter(watched, event);
}
