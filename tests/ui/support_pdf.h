#pragma once
// Prints through a chooser that writes a PDF instead of asking, and reads a PDF back as text
// (pdftotext keeps page breaks as form feeds).

#include "ui/report_printer.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace orvo::test {

// A chooser that sends the print to `path` as PDF; counts how often it was asked.
inline ui::ReportPrinter::Chooser PdfChooser(const QString& path, int* asked = nullptr)
{
    return [path, asked](QPrinter& printer, QWidget*) {
        if (asked != nullptr) ++*asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
}

inline bool HavePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The pages of a PDF as text; empty when it cannot be read.
inline QStringList PdfPages(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace orvo::test
