#pragma once
// "Receipt Header": the four lines printed at the top of the console's receipts.

#include "ui/dialogs/config_dialog.h"

#include <array>

class QLineEdit;

namespace orvo::ui {

class CReceiptHeaderDlg : public CConfigDialog {
    Q_OBJECT
public:
    CReceiptHeaderDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);

private:
    void OnOK();

    std::array<QLineEdit*, kReceiptLineCount> m_lines{};
};

}  // namespace orvo::ui
