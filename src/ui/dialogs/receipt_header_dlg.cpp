/*
 * Shows the stored receipt lines in one edit field each and writes them back on OK. The
 * constructor fills the fields from the open record. OnOK converts all texts to record bytes first
 * and writes only when every one has converted, so a refused line leaves the record as it was.
 */
#include "ui/dialogs/receipt_header_dlg.h"

#include "ui/dialogs/dialog_sizing.h"

#include "ui/dialogs/record_text.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace orvo::ui {

CReceiptHeaderDlg::CReceiptHeaderDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Receipt Header"));
    setObjectName(QStringLiteral("receiptHeaderDialog"));

    auto* form = new QFormLayout;
    for (int i = 0; i < kReceiptLineCount; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("line%1Edit").arg(i + 1));
        // Windows-1252 uses one byte per character, so a limit in characters is also the limit in
        // record bytes.
        edit->setMaxLength(kReceiptLineWidth);
        // The receipt is printed in a fixed pitch: the field shows the line as it will look.
        edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        FitCharacters(*edit, kReceiptLineWidth);
        std::string_view stored;
        Config().GetReceiptLine(static_cast<std::uint16_t>(i), stored);
        // Padding left in the field would use up its maximum length, and the user could not type
        // at the end. "  WELCOME   " is shown as "  WELCOME".
        std::string line(stored);
        // Trailing blanks are the record's padding; leading blanks are the user's layout.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        edit->setText(FromRecord(line));
        auto* label = new QLabel(QStringLiteral("Line &%1:").arg(i + 1), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_lines[static_cast<std::size_t>(i)] = edit;
    }

    QBoxLayout* buttons = MakeOkCancel(Qt::Horizontal, [this] { OnOK(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void CReceiptHeaderDlg::OnOK()
{
    std::array<std::string, kReceiptLineCount> lines;
    // No line is written in this loop, because a later one may still be refused.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string> bytes = ToRecord(m_lines[i]->text());
        if (!bytes) {
            Refuse(m_lines[i], kNotWindows1252Message);
            return;
        }
        lines[i] = *bytes;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Config().SetReceiptLine(static_cast<std::uint16_t>(i), lines[i].c_str());
    }
    Commit();
}

}  // namespace orvo::ui
