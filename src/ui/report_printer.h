#pragma once
// Prints a system's configuration report: the print dialog (whose "print to file" writes a
// PDF), then the report in a fixed-pitch font with every section on a page of its own.

#include <QString>

#include <functional>
#include <string>

class QPrinter;
class QWidget;

namespace orvo::ui {

class ReportPrinter {
public:
    // Lets the user set up the printer; false when cancelled. Empty: the print dialog.
    using Chooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    explicit ReportPrinter(Chooser chooser = {}) : m_chooser(std::move(chooser)) {}
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // Asks for the printer (the print dialog titled dialogTitle) and prints; false when the
    // user cancelled.
    bool Print(QWidget* parent, const std::string& report, const QString& documentName,
               const QString& dialogTitle = QStringLiteral("Print Report")) const;

    // The report as printed, onto a printer already set up. The text keeps its CR LF breaks.
    static void Render(QPrinter& printer, const QString& report);

private:
    Chooser m_chooser;
};

}  // namespace orvo::ui
