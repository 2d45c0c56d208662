/*
 * Prints text line by line through Qt, to a printer or, when a path was given, to a PDF file.
 * begin() opens the painter, line() writes at a running baseline and starts new pages, and end()
 * closes the document. The font is kept apart from the painter, so it can be set before or during
 * a job. printer() hands out whatever setPrinter() installed, otherwise one shared desktop
 * printer.
 */
#include "platform/printing/printing.h"

#include "platform/dialogs/dialogs.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace printing {

struct QtPrinter::Impl {
    QString pdfPath;
    QPrinter printer{QPrinter::HighResolution};
    // Declared after the printer so that it is destroyed before the device it paints on.
    std::unique_ptr<QPainter> painter;
    QFont font;
    int y = 0; // baseline of the next line, device pixels from the page's top
    QString error;
};

QtPrinter::QtPrinter(const QString &pdfPath) : d(new Impl)
{
    d->pdfPath = pdfPath;
    if (!pdfPath.isEmpty()) {
        d->printer.setOutputFormat(QPrinter::PdfFormat);
        d->printer.setOutputFileName(pdfPath);
    }
}

QtPrinter::~QtPrinter()
{
    if (d->painter && d->painter->isActive())
        d->painter->end();
    delete d;
}

bool QtPrinter::dialog()
{
    if (!d->pdfPath.isEmpty())
        return true;
    QPrintDialog box(&d->printer, dialogs::dialogParent());
    box.setOption(QAbstractPrintDialog::PrintToFile, true);
    box.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return box.exec() == QDialog::Accepted;
}

bool QtPrinter::begin()
{
    d->error.clear();
    d->painter = std::make_unique<QPainter>();
    if (!d->painter->begin(&d->printer)) {
        // Asked of the printer rather than taken from pdfPath, because the dialog can also choose
        // printing to a file.
        const QString target = d->printer.outputFileName();
        d->error = target.isEmpty()
                       ? QStringLiteral("Принтер \"%1\" недоступен.").arg(d->printer.printerName())
                       : QStringLiteral("Файл \"%1\" не удается открыть для записи.").arg(QFileInfo(target).fileName());
        d->painter.reset();
        return false;
    }
    d->painter->setFont(d->font);
    // Text is drawn from its baseline, so the first one lies an ascent below the top. The metrics
    // are taken for the print device, not the screen.
    d->y = QFontMetrics(d->painter->font(), d->painter->device()).ascent();
    return true;
}

void QtPrinter::setFont(const QString &family, double points, bool fixedPitch)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setUnderline(false);
    // Boldness belongs to setBold and survives a change of family.
    f.setBold(d->font.bold());
    if (fixedPitch) {
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        // QFontInfo describes the font actually matched, which may be proportional despite the
        // hints; then only the family is replaced.
        if (!QFontInfo(f).fixedPitch()) {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            f.setFamily(fixed.family());
        }
    }
    d->font = f;
    if (d->painter && d->painter->isActive())
        d->painter->setFont(d->font);
}

void QtPrinter::setBold(bool bold)
{
    d->font.setBold(bold);
    if (d->painter && d->painter->isActive())
        d->painter->setFont(d->font);
}

void QtPrinter::line(const QString &text)
{
    if (!d->painter || !d->painter->isActive())
        return;
    const QFontMetrics metrics(d->painter->font(), d->painter->device());
    const int pageHeight = d->printer.pageLayout().paintRectPixels(d->printer.resolution()).height();
    // With height 1000, ascent 80, descent 20 and spacing 100, the tenth baseline is 980 and just
    // fits; the eleventh, 1080, goes to a new page at 80.
    if (d->y + metrics.descent() > pageHeight) {
        d->printer.newPage();
        d->y = metrics.ascent();
    }
    d->painter->drawText(0, d->y, text);
    d->y += metrics.lineSpacing();
}

// Returns false without setting an error text when no document is open, so the message of a failed
// begin() survives.
bool QtPrinter::end()
{
    if (!d->painter)
        return false;
    const bool ok = d->painter->end();
    d->painter.reset();
    if (!ok)
        d->error = QStringLiteral("Документ не удалось отправить на печать.");
    return ok;
}

QString QtPrinter::errorText() const
{
    return d->error;
}

namespace {
Printer *&installed()
{
    static Printer *p = nullptr;
    return p;
}
} // namespace

// Returns the previous printer so that the caller can put it back; nullptr restores the desktop
// printer. Nothing is deleted here.
Printer *setPrinter(Printer *printer)
{
    Printer *previous = installed();
    installed() = printer;
    return previous;
}

Printer &printer()
{
    if (installed())
        return *installed();
    // One desktop printer lives for the process, so the dialog's choices are kept between prints.
    static QtPrinter *desktop = new QtPrinter;
    return *desktop;
}

} // namespace printing
