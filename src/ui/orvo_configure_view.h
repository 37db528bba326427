#pragma once
// The main menu form: create a new system, open an existing one, change the program settings,
// exit. Creating or opening leads through the retrieve-or-edit choice to the system editor.
// The view also reaches the console through the console link; until one is attached there is
// none, and every console step says so.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "operation/console_link.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/file_dialogs.h"

#include <QWidget>

#include <functional>

class QDialog;

namespace orvo::ui {

class CMainFrame;
class DocumentCommands;

inline constexpr const char* kNoConsoleMessage = "No Orvo console is connected.";

class COrvoConfigureView : public QWidget {
    Q_OBJECT
public:
    COrvoConfigureView(CMainFrame& frame, DocumentCommands& commands, Messages& messages, FileDialogs& fileDialogs,
                       ProgramSettings& settings, QWidget* parent = nullptr);

    COrvoConfigureDoc& Doc();
    CMainFrame& Frame() { return m_frame; }
    DocumentCommands& Commands() { return m_commands; }
    const ProgramSettings& Settings() const { return m_settings; }
    // Where the program's settings live: every reader of settings opens this one.
    const SettingsScope& Scope() const { return m_scope; }
    void SetScope(SettingsScope scope) { m_scope = std::move(scope); }
    ConsoleLink* Link() const { return m_link; }
    Messages& messages() { return m_messages; }
    FileDialogs& fileDialogs() { return m_fileDialogs; }

    // Button handlers.
    void OnCreateNewSystem();
    void OnOpenExistingSystem();
    void OnStations();
    void OnProgramSettings();
    void OnExitProgram();

    // The open system into the system editor, as after "Edit" of the retrieve-or-edit choice.
    void EditOpenSystem();

    // Four lines about the open system in the message pane.
    void ShowSystemSummary();

    // The console link. Connect is the direct connection, ConnectChoice the modem's dial or
    // answer; both return kDone when connected. Without a link attached there is no console.
    void SetConsoleLink(ConsoleLink* link) { m_link = link; }

    bool IsConnected() const;
    LinkResult Connect();
    LinkResult ConnectChoice();
    LinkResult RetrieveFromOrvo();
    void Disconnect();

    // Replaces the open system by an empty document once the current modal step has ended.
    void PostNewDocument();

    // Seams: how modal dialogs run (tests script them) and what edits an opened system.
    void SetModalRunner(std::function<int(QDialog&)> runner) { m_runModal = std::move(runner); }
    void SetSystemEditor(std::function<void()> editor) { m_systemEditor = std::move(editor); }
    void SetProgramSettingsDialog(std::function<QDialog*(QWidget*)> factory)
    {
        m_settingsDialog = std::move(factory);
    }
    int RunModal(QDialog& dialog) { return m_runModal(dialog); }
    // Names the work in hand (the station of a batch) in every box and progress window until
    // it is set empty again; the handler carries it to the messages service and the link.
    void SetWorkContextHandler(std::function<void(const std::string&)> handler)
    {
        m_workContext = std::move(handler);
    }
    void SetWorkContext(const std::string& context)
    {
        if (m_workContext) m_workContext(context);
    }

private:
    // Steps 2 and 3 of create and open: the retrieve-or-edit choice, then the editor.
    void ContinueWithSystem();

    CMainFrame& m_frame;
    DocumentCommands& m_commands;
    Messages& m_messages;
    FileDialogs& m_fileDialogs;
    ProgramSettings& m_settings;
    std::function<int(QDialog&)> m_runModal;
    std::function<void()> m_systemEditor;
    std::function<QDialog*(QWidget*)> m_settingsDialog;
    std::function<void(const std::string&)> m_workContext;
    ConsoleLink* m_link = nullptr;
    SettingsScope m_scope;
};

}  // namespace orvo::ui
