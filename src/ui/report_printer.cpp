/*
 * Turns a plain text report into a paged document and prints it. Print lets the chooser, or the
 * print dialog when none is set, prepare the printer, converts the report's bytes to a QString and
 * hands both to Render. Render builds one text block per line and puts the page breaks on the
 * blocks that hold section headings, leaving the rest of the paging to QTextDocument.
 */
#include "ui/report_printer.h"

#include "model/cp1252.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace orvo::ui {

namespace {

// The headings the report's sections start with; each begins a new page.
bool IsSectionHeading(const QString& line)
{
    // The whole line must match: a heading with trailing spaces or further text starts no new
    // page.
    static const QStringList headings{QStringLiteral("Tank Assignment:"),  QStringLiteral("Product Names:"),
                                      QStringLiteral("Price Assignment:"), QStringLiteral("Pump Setup:"),
                                      QStringLiteral("Receipt Header:"),   QStringLiteral("Console Setup:")};
    return headings.contains(line);
}

bool AskWithDialog(QPrinter& printer, QWidget* parent, const QString& title)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

bool ReportPrinter::Print(QWidget* parent, const std::string& report, const QString& documentName,
                          const QString& dialogTitle) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    const bool chosen = m_chooser ? m_chooser(printer, parent) : AskWithDialog(printer, parent, dialogTitle);
    if (!chosen) return false;
    // The report holds the record's Windows-1252 bytes.
    Render(printer, QString::fromStdString(Cp1252ToUtf8(report)));
    return true;
}

void ReportPrinter::Render(QPrinter& printer, const QString& report)
{
    QString text = report;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Without this, split would give an empty last line: "a\nb\n" yields three parts, "a\nb" two.
    // Only one break is removed, so further blank lines at the end are printed.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);

    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    // A tab stop every four characters, measured with the printer's metrics rather than the
    // screen's.
    option.setTabStopDistance(QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('0')) * 4);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);

    QTextCursor cursor(&document);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextBlockFormat format;
        // The first line already starts a page, so it needs no break even when it is a heading.
        if (i > 0 && IsSectionHeading(lines.at(i))) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // A new document already contains one empty block, which the first line takes over;
        // inserting another would print a blank line above it.
        if (i == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        cursor.insertText(lines.at(i));
    }
    document.print(&printer);
}

}  // namespace orvo::ui
