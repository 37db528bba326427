#pragma once
// "Passwords": sets the connected console's manager and attendant passwords at once.
// Neither the file nor the document's flags change.

#include "ui/dialogs/config_dialog.h"
#include "ui/dialogs/console_link.h"

class QLineEdit;
class QPushButton;

namespace orvo::ui {

class CPasswordsDlg : public CConfigDialog {
    Q_OBJECT
public:
    CPasswordsDlg(COrvoConfigureDoc& doc, Messages& messages, const ConsoleLink& link, QWidget* parent = nullptr);

private:
    struct PasswordPair;
    void SetPassword(const PasswordPair& pair);
    void UpdateButtons();

    const ConsoleLink& m_link;
    QLineEdit* m_manager = nullptr;
    QLineEdit* m_managerConfirm = nullptr;
    QLineEdit* m_attendant = nullptr;
    QLineEdit* m_attendantConfirm = nullptr;
    QPushButton* m_setManager = nullptr;
    QPushButton* m_setAttendant = nullptr;
};

}  // namespace orvo::ui
