// A test printer: no dialog (or a cancelled one when asked), the document printed into a PDF file in
// a temporary folder, and every line kept with its bold state and font for the test to read.
#pragma once

#include "platform/printing/printing.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// The folder exists before the printer that writes into it (bases are made in order).
struct PdfPrinterFolder {
    QTemporaryDir dir_;
};

class PdfPrinter final : private PdfPrinterFolder, public printing::QtPrinter {
public:
    struct Line {
        QString text;
        bool bold;
    };

    explicit PdfPrinter(const QString &fileName = QStringLiteral("print.pdf"))
        : QtPrinter(dir_.filePath(fileName)), path_(dir_.filePath(fileName))
    {
        previous_ = printing::setPrinter(this);
    }
    ~PdfPrinter() override { printing::setPrinter(previous_); }

    // The dialog's answer: true prints, false is the user's Cancel.
    bool dialogAnswer = true;
    int dialogs = 0;

    bool dialog() override
    {
        ++dialogs;
        return dialogAnswer && QtPrinter::dialog();
    }
    void setFont(const QString &family, double points, bool fixedPitch) override
    {
        fontFamily = family;
        fontPoints = points;
        fontFixedPitch = fixedPitch;
        QtPrinter::setFont(family, points, fixedPitch);
    }
    void setBold(bool bold) override
    {
        bold_ = bold;
        QtPrinter::setBold(bold);
    }
    void line(const QString &text) override
    {
        lines.push_back({text, bold_});
        QtPrinter::line(text);
    }
    bool end() override
    {
        ended = QtPrinter::end();
        return ended;
    }

    QStringList texts() const
    {
        QStringList t;
        for (const Line &l : lines)
            t << l.text;
        return t;
    }
    QString path() const { return path_; }
    qint64 fileSize() const { return QFileInfo(path_).size(); }

    std::vector<Line> lines;
    QString fontFamily;
    double fontPoints = 0;
    bool fontFixedPitch = false;
    bool ended = false;

private:
    QString path_;
    bool bold_ = false;
    printing::Printer *previous_ = nullptr;
};
