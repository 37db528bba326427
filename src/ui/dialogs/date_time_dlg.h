#pragma once
// "Date and Time": reads the connected console's date and time into two pickers and sets
// them from the pickers. Neither the file nor the document's flags change.

#include "protocol/transfer_result.h"
#include "ui/dialogs/config_dialog.h"
#include "ui/dialogs/console_link.h"

class QDateEdit;
class QTimeEdit;

namespace orvo {
class ConsoleCommands;
}

namespace orvo::ui {

class CDateTimeDlg : public CConfigDialog {
    Q_OBJECT
public:
    CDateTimeDlg(COrvoConfigureDoc& doc, Messages& messages, const ConsoleLink& link, QWidget* parent = nullptr);

private:
    void OnGetDate();
    void OnSetDate();
    void OnGetTime();
    void OnSetTime();
    // The command's result, or -1 (after the message) when no console is connected.
    // Not connected: already told, nothing ran.
    CommandResult Run(CommandResult (ConsoleCommands::*command)(Connection&));

    const ConsoleLink& m_link;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
};

}  // namespace orvo::ui
