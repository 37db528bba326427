#pragma once
// The hub for one system: its identity, the nine configuration dialogs, the console link,
// Save As, the report, and the two ways out. Finish (through the changes dialog) and a
// confirmed Cancel both close any connection and have the document cleared afterwards.

#include "ui/report_printer.h"
#include "ui/system_edit_link.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvo::ui {

inline constexpr const char* kNeedsSyncText = "System needs synchronizing.";
inline constexpr const char* kDiscardChangesQuestion = "All changes will be discarded. Continue?";
inline constexpr const char* kUnableToSaveNewFileMessage =
    "Unable to save the new file to disk. Disk may be full or write protected.";
inline constexpr const char* kSaveSystemTitle = "Save Orvo Configuration";

class CConfigDialog;
class COrvoConfigureView;

// Opens one configuration dialog over the system.
using ConfigDialogFactory = std::unique_ptr<CConfigDialog> (*)(const SystemEditServices&, QWidget*);

class CSystemEditDlg : public QDialog {
    Q_OBJECT
public:
    // Finish ends the dialog accepted: the changes are made and the link is closed.
    static constexpr int kFinishResult = QDialog::Accepted;

    CSystemEditDlg(const SystemEditServices& services, QWidget* parent = nullptr);

    // 0 when the identity fields were valid and are now in the document; 1 after the message
    // of the first check that failed.
    int CommitIdentity();

    void OnConnect();
    void OnDisconnect();
    void OnUpdateOrvo();
    void OnSaveAs();
    void OnViewAll();
    // Prints the configuration report (or writes it as PDF through the print dialog).
    void OnPrintReport();
    // Test seam: how the printer is set up instead of the print dialog.
    void SetPrinterChooser(ReportPrinter::Chooser chooser) { m_printer.SetChooser(std::move(chooser)); }
    // Reads the console and shows how it differs from the system.
    void OnCompare();
    void OnSendChanges();
    // The system's history; a loaded entry becomes the working configuration.
    void OnHistory();
    void OnProtocolTrace();
    void OnFinish();
    // Cancel, Escape and the close box.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Busy;
    enum class CommandRow { kLink, kFile };
    struct Command {
        const char* text;
        const char* objectName;
        CommandRow row;
        void (CSystemEditDlg::*run)();
        // Where the dialog keeps the button, for those it enables and disables.
        QPushButton* CSystemEditDlg::*store = nullptr;
    };
    static const Command kCommands[];

    struct Identity {
        std::string name;
        std::string location;
        std::string telephone;
    };
    // The three texts as record bytes without leading white space, checked; the focus goes to
    // the name field on a failed check when moveFocus is set.
    std::optional<Identity> CheckedIdentity(bool moveFocus);
    void FocusField(QWidget* field);
    // The constructor's steps, in this order.
    void BuildControls();
    void LayOut();
    void Wire();
    void Load();

    void OpenConfigDialog(ConfigDialogFactory make);
    void ShowNeedsSync();
    // Connect or Disconnect enabled by the connection state.
    void UpdateLinkButtons();
    // Connect steps 2 and 3.
    void ConnectAndUpdateButtons();

    SystemEditServices m_services;
    ReportPrinter m_printer;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_location = nullptr;
    QLineEdit* m_telephone = nullptr;
    QCheckBox* m_direct = nullptr;
    QCheckBox* m_keypadEnabled = nullptr;
    QLabel* m_needsSync = nullptr;
    std::vector<QPushButton*> m_configButtons;
    std::vector<QPushButton*> m_commandButtons;
    QPushButton* m_connect = nullptr;
    QPushButton* m_disconnect = nullptr;
    // Where the focus goes when the dialog is enabled again after a command.
    QPointer<QWidget> m_refocus;
};

// The main menu's system editor: the dialog over the view's document, run the way the view
// runs its modal dialogs, clearing the document through the view.
std::function<void()> MakeSystemEditor(COrvoConfigureView& view, ConsoleLink& link, Messages& messages,
                                       FileDialogs& fileDialogs, TextViewer& viewer);

}  // namespace orvo::ui
