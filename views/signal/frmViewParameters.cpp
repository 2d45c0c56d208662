/*
 * Prints the read-out text in the middle of a picture that fills the window, in a point size
 * fitted to it. A resize stretches the picture and runs OutData, which fetches the text, fits the
 * size and paints. Load and unload keep modValue.ParametersViewShown in step with the window, and
 * loaded_ makes the unload run once, whether the window is closed first or simply destroyed.
 */
#include "views/signal/frmViewParameters.h"

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/signal/readoutModel.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont readoutFont(int pointSize)
{
    QFont f(QStringLiteral("Arial Cyr"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    return f;
}

} // namespace

frmViewParameters::frmViewParameters(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Параметры"));
    setObjectName(QStringLiteral("frmViewParameters"));
    resize(400, 200);
    pctOut = new PictureBox(this);
    pctOut->setObjectName(QStringLiteral("pctOut"));
    pctOut->setBackColor(Qt::white);
    pctOut->setForeColor(Qt::black);
    becomeInstance();
    Form_Load();
}

frmViewParameters::~frmViewParameters()
{
    if (loaded_)
        Form_Unload();
}

void frmViewParameters::Form_Load()
{
    modValue.ParametersViewShown = true;
    loaded_ = true;
}

void frmViewParameters::Form_Unload()
{
    modValue.ParametersViewShown = false;
    loaded_ = false;
}

void frmViewParameters::Form_Resize()
{
    pctOut->setGeometry(0, 0, width(), height());
    OutData();
}

void frmViewParameters::OutData()
{
    lastText_ = readout::OutDataText(modValue, readout::readoutCalls());
    QImage &image = pctOut->image();
    const QSizeF picture(image.width(), image.height());
    lastPointSize_ = readout::fitPointSize(
        [this](int pt) {
            // Measured against pctOut in the font that paints below, so the size found here holds
            // for the drawing.
            const QFontMetricsF fm(readoutFont(pt), pctOut);
            return QSizeF(fm.horizontalAdvance(lastText_), fm.height());
        },
        picture);
    pctOut->Cls();
    if (!image.isNull()) {
        const QFont font = readoutFont(lastPointSize_);
        const QFontMetricsF fm(font, pctOut);
        const QSizeF text(fm.horizontalAdvance(lastText_), fm.height());
        QPainter p(&image);
        p.setFont(font);
        p.setPen(pctOut->foreColor());
        // drawText takes the baseline, not the top, hence the ascent: a picture 200 high with text
        // 100 high and an ascent of 80 gives 50 + 80 = 130.
        const QPointF at((picture.width() - text.width()) / 2, (picture.height() - text.height()) / 2 + fm.ascent());
        p.drawText(at, lastText_);
    }
    pctOut->update();
}

void frmViewParameters::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewParameters::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}
