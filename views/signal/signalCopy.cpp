// The oscillogram's clipboard picture: its own measurement header (each line only when its data
// are there, a line per shown channel in its colour) on the copy canvas, the oscillogram drawn once
// more on its plain background below it, then the view's own look again.
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "shell/copyCommand.h"
#include "shell/modRecount.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"

#include <cmath>

void frmViewSignal::ResizeFormCopyAndPrint(const QString &Text, const int32_t &Height)
{
    frmCopy &canvas = frmCopy::load();
    const int w = canvas.textWidthTwips(Text);
    if (w > canvas.widthTwips())
        canvas.setWidthTwips(w);
    if (canvas.heightTwips() < Height)
        canvas.setHeightTwips(Height);
    canvas.print(Text);
}

void frmViewSignal::CopyPicture()
{
    MeasurementState &s = modValue;
    frmCopy &canvas = frmCopy::load();
    canvas.setWidthTwips(pctSignal->width() * copycmd::kTwips);
    canvas.foreColor = 0;

    const QString block = copycmd::signalMeasurementBlock(s, modRecount::FindOtmetchickChannel() != 0);
    int32_t h = canvas.textHeightTwips(block);
    // The stamp at the top right keeps clear of the first line.
    canvas.widenToText(block, true);
    ResizeFormCopyAndPrint(block, h);

    const signalview::SignalViewHost &host = signalview::signalViewHost();
    const bool parameterBar = host.optionOn && host.optionOn(QStringLiteral("mnuSignalStatusBarParameter"));
    const int last = copycmd::lastChannelInUse(s);
    for (int32_t ch = 1; ch <= last; ++ch) {
        if (s.Active(ch) != 1)
            continue;
        canvas.foreColor = s.ChannelColor(ch);
        const QString t = copycmd::signalChannelText(s, ch, parameterBar, ParameterText(ch));
        h += canvas.textHeightTwips(t);
        ResizeFormCopyAndPrint(t, h);
    }
    canvas.foreColor = 0;
    const QString type = QStringLiteral("Тип диаграмы: Сигнал");
    h += canvas.textHeightTwips(type);
    ResizeFormCopyAndPrint(type, h);

    const copycmd::ViewRestore restore(*pctSignal, 0, [this] { BuildSignal(); });
    pctSignal->clearPicture();
    BuildSignal();
    canvas.setHeightTwips(pctSignal->height() * copycmd::kTwips + h);
    canvas.paintImage(pctSignal->image(), 0, h / copycmd::kTwips);
}
