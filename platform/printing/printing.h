// Printing plain text behind one replaceable printer: the printer dialog (copies and orientation),
// then a document written line by line in one font, bold switched on and off between lines. The
// desktop printer goes through Qt PrintSupport and writes a PDF file when one is chosen in the
// dialog; tests install a printer that skips the dialog and prints to a temporary PDF file.
#pragma once

#include <QString>

namespace printing {

class Printer {
public:
    virtual ~Printer() = default;
    // The printer dialog; the copies and the orientation chosen there are kept for the document.
    // False when the user cancelled it.
    virtual bool dialog() = 0;
    // Opens the document on the chosen printer or file; false (with errorText) when it cannot be.
    virtual bool begin() = 0;
    // The font of the following lines. A family the system does not have is replaced by a
    // fixed-pitch one when `fixedPitch` is asked for.
    virtual void setFont(const QString &family, double points, bool fixedPitch) = 0;
    virtual void setBold(bool bold) = 0;
    // One line of text; an empty text is an empty line. A line that does not fit is clipped at
    // the page's edge; the page is changed when the next line would not fit below.
    virtual void line(const QString &text) = 0;
    // Ends the document and sends it to the printer; false (with errorText) when that failed.
    virtual bool end() = 0;
    virtual QString errorText() const = 0;
};

// Installs a printer (nullptr restores the desktop one); returns the previous one.
Printer *setPrinter(Printer *printer);
Printer &printer();

// The desktop printer; with a non-empty `pdfPath` it prints into that PDF file and shows no dialog
// (what the test printer and a "print to file" use).
class QtPrinter : public Printer {
public:
    explicit QtPrinter(const QString &pdfPath = QString());
    ~QtPrinter() override;
    QtPrinter(const QtPrinter &) = delete;
    QtPrinter &operator=(const QtPrinter &) = delete;

    bool dialog() override;
    bool begin() override;
    void setFont(const QString &family, double points, bool fixedPitch) override;
    void setBold(bool bold) override;
    void line(const QString &text) override;
    bool end() override;
    QString errorText() const override;

private:
    struct Impl;
    Impl *d;
};

} // namespace printing
