#pragma once
// "Keypad Setup": the byte each keypad key sends, including the second codes of the double
// keys of Tokheim keypads.

#include "ui/dialogs/config_dialog.h"

#include <array>

class QCheckBox;
class QLineEdit;

namespace orvo::ui {

class CKeypadSetupDlg : public CConfigDialog {
    Q_OBJECT
public:
    CKeypadSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);

    // The field that edits key index 0..32.
    QLineEdit* KeyField(int keyIndex) const { return m_fields[static_cast<std::size_t>(keyIndex)]; }

private:
    void OnDoubleKeysClicked();
    void OnOK();

    std::array<QLineEdit*, kKeyCodeCount> m_fields{};
    QCheckBox* m_doubleKeys = nullptr;
};

}  // namespace orvo::ui
