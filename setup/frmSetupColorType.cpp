/*
 * Builds a fixed-size dialog of ten type rows beside a palette that is hidden or shown by changing
 * the window's width. Labels serve as buttons: an event filter turns a mouse release on a row or a
 * palette cell into a handler call. Opening a row records it in chosen_, and the next palette pick
 * writes that type's number into modValue and redraws its swatch. Controls count from 1 while
 * ColorTypeKit counts from 0, so code crossing between them shifts by one. Reset and Apply end in
 * the same recompute and toolbar refresh.
 */
#include "setup/frmSetupColorType.h"

#include "core/modValue.h"
#include "core/settingsText.h"
#include "core/modConfig.h"
#include "core/settingLimits.h"
#include "platform/settings/settings.h"
#include "setup/channelTable.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// The palette the dialog lists is every colour the type colours may take.
static_assert(decltype(MeasurementState::PaletteName)::hi == settinglimits::kPaletteColours);

namespace colortype {

QString swatchToolTip(const MeasurementState &s, int32_t number)
{
    // The range is checked before PaletteName is indexed, so 0 yields "0: " with an empty name.
    const QString name = number >= 1 && number <= settinglimits::kPaletteColours ? s.PaletteName(number) : QString();
    return QString::number(number) + QStringLiteral(": ") + name;
}

bool whiteNumber(int32_t colour)
{
    // Red sits in the low byte, then green, then blue. The weights add up to 1000, so the limit
    // 128000 is a mid-grey of 128. Pure red gives 299 * 255 = 76245 and takes a white number; pure
    // green gives 149685 and takes a black one.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return 299 * r + 587 * g + 114 * b < 128000;
}

QImage paletteDot(const MeasurementState &s, int32_t number)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    const int32_t c = channeltable::paletteColour(s, number);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(128, 128, 128), 1));
    g.setBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    // The half-pixel offset leaves room for the one-pixel outline inside the 20 x 20 image, so
    // antialiasing does not clip it.
    g.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    QFont f = g.font();
    f.setPixelSize(9);
    g.setFont(f);
    g.setPen(whiteNumber(c) ? Qt::white : Qt::black);
    g.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::number(number));
    return img;
}

} // namespace colortype

namespace {

// Converts at 15 twips per pixel, so 4500 twips become 300 pixels.
int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

// The order is binding: entry i - 1 captions row i, whose colour is ColorTypeKit(i - 1). Moving a
// caption here would attach it to another type's colour.
const char *const kTypeLabels[10] = {"Биение",     "Вибрация", "Тензометрия", "Отметчик",    "Виток",
                                     "Напряжение", "Давление", "Температура", "Перемещение", "Мощность"};

} // namespace

frmSetupColorType::frmSetupColorType(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Цвета типа канала"));
    setModal(true);
    const int height = px(4500);

    // Eleven elements let rows 1 to 10 be indexed directly; element 0 stays null.
    lblTypeChannel.assign(11, nullptr);
    pctColorTypeChannel.assign(11, nullptr);
    for (int i = 1; i <= 10; ++i) {
        const int y = px(120 + 300 * (i - 1));
        auto *label = new QLabel(QString::fromUtf8(kTypeLabels[i - 1]), this);
        label->setGeometry(px(120), y, px(1800), px(285));
        label->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so clicks reach the handlers through eventFilter.
        label->installEventFilter(this);
        lblTypeChannel[static_cast<size_t>(i)] = label;
        auto *swatch = new QLabel(this);
        swatch->setGeometry(px(2100), y, 20, 20);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->installEventFilter(this);
        pctColorTypeChannel[static_cast<size_t>(i)] = swatch;
    }

    Frame1 = new QFrame(this);
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The frame starts at 208 pixels, exactly the narrow width, so the palette lies outside the
    // window until it is widened to 439.
    Frame1->setGeometry(px(3120), px(60), px(3345), px(3240));
    pctSelect.assign(settinglimits::kPaletteColours + 1, nullptr);
    for (int i = 1; i <= settinglimits::kPaletteColours; ++i) {
        auto *cell = new QLabel(Frame1);
        // Eight cells per row at a 26-pixel pitch: cell 10 falls in column 1, row 1, at (32, 32).
        // Cell 64 ends at 208 in both directions, inside the 223 x 216 frame.
        cell->setGeometry(px(90) + ((i - 1) % 8) * 26, px(90) + ((i - 1) / 8) * 26, 20, 20);
        cell->setCursor(Qt::PointingHandCursor);
        cell->installEventFilter(this);
        pctSelect[static_cast<size_t>(i)] = cell;
    }

    const int by = px(3240);
    cmdReset = new QPushButton(QStringLiteral("Сброс"), this);
    cmdReset->setGeometry(px(120), by, px(1380), px(375));
    cmdApply = new QPushButton(QStringLiteral("Применить"), this);
    cmdApply->setGeometry(px(1560), by, px(1380), px(375));
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdOK->setGeometry(px(120), by + px(450), px(1380), px(375));
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setGeometry(px(1560), by + px(450), px(1380), px(375));
    setFixedHeight(height);

    connect(cmdReset, &QPushButton::clicked, this, &frmSetupColorType::cmdReset_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmSetupColorType::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetupColorType::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetupColorType::cmdCancel_Click);

    // Must come last, because it fills the swatches and palette cells created above.
    Form_Load();
}

void frmSetupColorType::ShowModal(QWidget *owner)
{
    frmSetupColorType dialog(owner);
    dialog.exec();
}

void frmSetupColorType::setWidthTwips(int twips)
{
    setFixedWidth(px(twips));
}

void frmSetupColorType::Form_Load()
{
    const MeasurementState &s = modValue;
    setWidthTwips(colortype::kNarrowTwips);
    palette_open_ = false;
    for (int i = 1; i <= settinglimits::kPaletteColours; ++i) {
        QLabel *cell = pctSelect[static_cast<size_t>(i)];
        cell->setPixmap(QPixmap::fromImage(colortype::paletteDot(s, i)));
        cell->setToolTip(s.PaletteName(i));
        cell->update();
    }
    SetColorPct();
}

// Takes the type counted from 0 and redraws the control one higher: type 3 is drawn in element 4.
void frmSetupColorType::showSwatch(int type)
{
    const MeasurementState &s = modValue;
    const int32_t number = s.ColorTypeKit(type);
    QLabel *swatch = pctColorTypeChannel[static_cast<size_t>(type + 1)];
    swatch->setPixmap(QPixmap::fromImage(colortype::paletteDot(s, number)));
    swatch->setToolTip(colortype::swatchToolTip(s, number));
    swatch->update();
}

void frmSetupColorType::SetColorPct()
{
    for (int t = 0; t <= 9; ++t)
        showSwatch(t);
}

void frmSetupColorType::OpenPallete(int index)
{
    if (index < 1 || index > 10)
        return;
    // Set before ActivateElements, which reads chosen_ to decide which label stays enabled.
    chosen_ = index;
    ActivateElements(false);
    setWidthTwips(colortype::kWideTwips);
    palette_open_ = true;
}

// With false, the captions and the four buttons are locked while a palette pick is pending. The
// swatches are left enabled, so clicking another one moves the pending pick to that type.
void frmSetupColorType::ActivateElements(bool enabled)
{
    for (int i = 1; i <= 10; ++i)
        lblTypeChannel[static_cast<size_t>(i)]->setEnabled(enabled);
    // Comes after the loop, which has just disabled this label along with the rest.
    lblTypeChannel[static_cast<size_t>(chosen_)]->setEnabled(true);
    for (QPushButton *b : {cmdReset, cmdApply, cmdOK, cmdCancel})
        b->setEnabled(enabled);
}

void frmSetupColorType::lblTypeChannel_Click(int index)
{
    OpenPallete(index);
}

void frmSetupColorType::pctColorTypeChannel_Click(int index)
{
    OpenPallete(index);
}

void frmSetupColorType::pctSelect_Click(int index)
{
    if (index < 1 || index > settinglimits::kPaletteColours)
        return;
    ActivateElements(true);
    setWidthTwips(colortype::kNarrowTwips);
    palette_open_ = false;
    // With row 4 chosen, a click on cell 12 stores 12 in ColorTypeKit(3).
    modValue.ColorTypeKit(chosen_ - 1) = index;
    showSwatch(chosen_ - 1);
}

// Raises NoticeShown around the recompute to keep its notice from appearing, then puts back the
// earlier value so that later recomputes behave as before.
void frmSetupColorType::recountWithoutNotice()
{
    MeasurementState &s = modValue;
    const bool kept = s.NoticeShown;
    s.NoticeShown = true;
    commands::RecountAll();
    s.NoticeShown = kept;
}

void frmSetupColorType::cmdReset_Click()
{
    MeasurementState &s = modValue;
    for (int t = 0; t <= 9; ++t)
        s.ColorTypeKit(t) = s.ColorTypeKitDefault(t);
    SetColorPct();
    recountWithoutNotice();
    setuphost::RefreshToolbarChannels();
}

void frmSetupColorType::cmdApply_Click()
{
    const MeasurementState &s = modValue;
    {
        // The inner braces end the batch's lifetime before the recompute starts. The keys run from
        // ColorTypeKit0 to ColorTypeKit9, counted like the array.
        const settings::Batch batch;
        for (int t = 0; t <= 9; ++t)
            settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ColorTypeKit%1").arg(t),
                                  settingsText::wholeText(s.ColorTypeKit(t)));
    }
    recountWithoutNotice();
    setuphost::RefreshToolbarChannels();
}

void frmSetupColorType::cmdOK_Click()
{
    cmdApply_Click();
    accept();
}

void frmSetupColorType::cmdCancel_Click()
{
    reject();
}

bool frmSetupColorType::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sees an event before the widget itself can discard it for being disabled, so
        // without this test locked captions would still open the palette.
        if (w && w->isEnabled()) {
            for (int i = 1; i <= 10; ++i) {
                if (watched == lblTypeChannel[static_cast<size_t>(i)]) {
                    lblTypeChannel_Click(i);
                    return true;
                }
                if (watched == pctColorTypeChannel[static_cast<size_t>(i)]) {
                    pctColorTypeChannel_Click(i);
                    return true;
                }
            }
            for (int i = 1; i <= settinglimits::kPaletteColours; ++i)
                if (watched == pctSelect[static_cast<size_t>(i)]) {
                    pctSelect_Click(i);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}
