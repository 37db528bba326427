#pragma once
// "Create New System": the identity of a new station, checked, then saved at once to the file
// the user picks. Every refusal leaves the user in the dialog with the texts entered.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "settings/program_settings.h"
#include "ui/file_dialogs.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvo::ui {

inline constexpr const char* kUnableToCreateMessage = "Unable to create a new configuration.";
inline constexpr const char* kUnableToSaveNewMessage =
    "Unable to save the new configuration to disk. Disk may be full or write protected.";

class CCreateSystemDlg : public QDialog {
    Q_OBJECT
public:
    CCreateSystemDlg(COrvoConfigureDoc& doc, Messages& messages, FileDialogs& fileDialogs,
                     const ProgramSettings& settings, QWidget* parent = nullptr);

    // "Continue...": checks, asks for the file, fills the document and saves it.
    void OnContinue();

private:
    COrvoConfigureDoc& m_doc;
    Messages& m_messages;
    FileDialogs& m_fileDialogs;
    const ProgramSettings& m_settings;

    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_location = nullptr;
    QLineEdit* m_telephone = nullptr;
    QCheckBox* m_direct = nullptr;
    QPushButton* m_continue = nullptr;
};

}  // namespace orvo::ui
