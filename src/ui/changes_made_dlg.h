#pragma once
// "Changes have been made. What do you wish to do?": on Continue saves the system to its file
// and/or sends it to the console. It closes, after asking for the document to be cleared, only
// when nothing failed; otherwise it stays open so the user can try again or cancel.

#include "ui/system_edit_link.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace orvo::ui {

inline constexpr const char* kUnableToSaveConfigurationMessage =
    "Unable to save configuration to disk. Disk may be full or write protected.";

class CChangesMadeDlg : public QDialog {
    Q_OBJECT
public:
    CChangesMadeDlg(const SystemEditServices& services, QWidget* parent = nullptr);

    void OnContinue();

private:
    // Saves to the document's path; false after the standard failure report.
    bool Save();
    // The save of the synchronisation after a send: only over the file as it was saved before.
    bool SaveAfterSend();
    // After a failed save: Save As to a file the user picks; false when cancelled or failed.
    bool SaveElsewhere();

    SystemEditServices m_services;
    QCheckBox* m_updateLocal = nullptr;
    QCheckBox* m_sendToConsole = nullptr;
    QCheckBox* m_changesOnly = nullptr;  // "Settings"/"Send Changes Only"
    QPushButton* m_continue = nullptr;
};

}  // namespace orvo::ui
