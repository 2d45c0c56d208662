// The clipboard pictures of the spectral and rotor-shape views (the copy command calls them by the
// window's tag): the measurement header on the copy canvas, the view drawn once more on its plain
// background below it, then the view's own look again.
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "shell/copyCommand.h"
#include "views/spectral/formaFrame.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/spectrHost.h"

#include <QFontMetrics>

void frmViewSpectr::CopyPicture()
{
    const QString extra = spectrview::spectrOption("mnuSpectrStatusBarParameter") != 0 ? ProbeSummary : QString();
    copycmd::copyView(*pctSpectr, QStringLiteral("Спектр"), extra, 1, [this] { BuildSpectr(); }, true, true);
}

void frmViewSpectrum::CopyPicture()
{
    copycmd::copyView(*pctSpectrum, QStringLiteral("Каскад спектров"), QString(), 1,
                      [this] { BuildCascadeSpectrum(); }, true, false);
}

void FormaRotorFrame::CopyPicture()
{
    copycmd::copyView(*picture, QString::fromUtf8(traits_.caption), QString(), traits_.backgroundMode, [this] { Build(); },
                      false, false);
}

void frmViewTraectoria::CopyPicture()
{
    MeasurementState &s = modValue;
    const QString header = copycmd::orbitHeaderText(s);
    const copycmd::ViewRestore restore(*pctTraectoria, 2, [this] { BuildTraectoria(); });
    s.ColorGrid = 0;
    pctTraectoria->setForeColor(Qt::black);
    pctTraectoria->clearPicture();
    BuildTraectoria();
    frmCopy &canvas = frmCopy::load();
    // Measured in the canvas's font, in which it is printed.
    const int th = canvas.textHeightTwips(header) / copycmd::kTwips;
    canvas.setWidthTwips(pctTraectoria->width() * copycmd::kTwips);
    // The header decides the width when it is wider than the picture: no header text is cut.
    canvas.widenToText(header.chopped(2), true);
    canvas.setHeightTwips((pctTraectoria->height() + th) * copycmd::kTwips);
    canvas.paintImage(pctTraectoria->image(), 0, th);
    canvas.printY = 0;
    canvas.print(header.chopped(2));
}
