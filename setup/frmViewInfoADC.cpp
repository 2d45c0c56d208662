/*
 * Shows the ADC library's version and the module's description texts in a read-only box, white on
 * black. Show hands showOne a creator and Form_Load, which queries the library, builds the text
 * and sets modValue.InfoADCShown. Form_Unload clears that flag and gives up the instance; closing
 * and destruction both lead to it, so it has to bear a second run.
 */
#include "setup/frmViewInfoADC.h"

#include "core/libraryBinding.h"
#include "core/modError.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "setup/deviceTools.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

#include <array>

frmViewInfoADC::frmViewInfoADC(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    // Closing deletes the window, so the destructor calls Form_Unload again after closeEvent has
    // done so.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Информация АЦП"));
    resize(640, 480);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setReadOnly(true);
    txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = txtInfo->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    txtInfo->setPalette(pal);
    txtInfo->move(0, 0);
}

frmViewInfoADC::~frmViewInfoADC()
{
    Form_Unload();
}

frmViewInfoADC *frmViewInfoADC::Show(QWidget *owner)
{
    return showOne(
        [owner] {
            setViewUnloader(ViewWindow::InfoADC, [] { Unload(); });
            return new frmViewInfoADC(owner);
        },
        &frmViewInfoADC::Form_Load);
}

void frmViewInfoADC::Form_Load()
{
    int32_t a = 0, b = 0, c = 0;
    dll::VarnetrixVersionDLL(&a, &b, &c);
    std::array<QByteArray, 8> buffers;
    // 1000 bytes of text and a terminator at index 1000, zeroed beforehand so that an unfilled
    // buffer reads as empty.
    for (QByteArray &buf : buffers)
        buf = QByteArray(1001, '\0');
    const int32_t status = dll::MainInfoE140(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                                             buffers[4].data(), buffers[5].data(), buffers[6].data(), buffers[7].data());
    for (QByteArray &buf : buffers)
        buf[1000] = '\0'; // the last byte always ends the text
    // A failure is reported but does not end the load: infoText receives the status too, and the
    // box is still filled.
    if (status != 0)
        modError::ShowLibraryError(status);
    text_ = devicetools::infoText(a, b, c, status, buffers);
    // text_ keeps its CR LF breaks for text(); only the copy for the box gets plain LF.
    QString shown = text_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtInfo->setPlainText(shown);
    // Set in both outcomes, so that closing all views closes a window showing no module data too.
    modValue.InfoADCShown = true;
}

void frmViewInfoADC::Form_Resize()
{
    txtInfo->resize(width(), height());
}

void frmViewInfoADC::Form_Unload()
{
    // A window that is not the current instance must leave the shared flag alone.
    if (isInstance()) {
        modValue.InfoADCShown = false;
        releaseInstance();
    }
}

void frmViewInfoADC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewInfoADC::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}
