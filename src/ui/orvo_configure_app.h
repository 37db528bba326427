#pragma once
// The desktop program's start-up: settings, the document, the main window with its console
// link, the operation log, and the command line (nothing, or a system file to open without
// the edit dialog; --demo attaches simulated consoles and keeps the user's settings apart).

#include "model/orvo_configure_doc.h"
#include "operation/context_messages.h"
#include "operation/demo_console.h"
#include "operation/link_controller.h"
#include "operation/operation_log.h"
#include "operation/qt_messages.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/file_dialogs.h"
#include "ui/program_settings_dlg.h"
#include "ui/recent_file_list.h"
#include "ui/system_edit_link.h"
#include "ui/text_viewer.h"

#include <QStringList>

#include <memory>

namespace orvo::ui {

class CMainFrame;

class COrvoConfigureApp {
public:
    explicit COrvoConfigureApp(SettingsScope scope = {});
    ~COrvoConfigureApp();

    // Seams, set before InitInstance: the messages service, the file dialogs and what the
    // Program Settings dialog lists. Null keeps the program's own.
    void SetMessages(Messages* messages) { m_messagesOverride = messages; }
    void SetFileDialogs(FileDialogs* dialogs) { m_fileDialogsOverride = dialogs; }
    void SetPortServices(PortServices services) { m_portServices = std::move(services); }

    // Loads the settings, builds the window and carries out the command line (arguments as
    // QCoreApplication::arguments() gives them). False: the program ends at once.
    bool InitInstance(const QStringList& arguments);
    // The exit status when InitInstance returned false: 0 after --help, 1 otherwise.
    int ExitCode() const { return m_exitCode; }

    CMainFrame* Frame() { return m_frame.get(); }
    LinkController* Link() { return m_link.get(); }
    OperationLog& Log() { return m_log; }
    const SettingsScope& Scope() const { return m_scope; }
    COrvoConfigureDoc& Doc() { return m_doc; }
    ProgramSettings& Settings() { return m_settings; }
    bool DemoRequested() const { return m_demo; }

private:
    // Attaches the demo consoles and switches to their settings scope; false when they could
    // not be started (the program then runs without them).
    bool StartDemo();
    void AttachConsoleLink(Messages& messages, FileDialogs& fileDialogs);

    SettingsScope m_scope;
    // Outlives the link, which signs off from it when the program ends.
    std::unique_ptr<DemoConsole> m_demoConsole;
    ProgramSettings m_settings;
    COrvoConfigureDoc m_doc;
    std::unique_ptr<RecentFileList> m_recent;
    QtMessages m_qtMessages;
    QtFileDialogs m_qtFileDialogs;
    Messages* m_messagesOverride = nullptr;
    FileDialogs* m_fileDialogsOverride = nullptr;
    // What every part of the program shows its boxes through: the work in hand named first.
    std::unique_ptr<ContextMessages> m_namedMessages;
    PortServices m_portServices;
    std::shared_ptr<PortMapStore> m_portMap;
    std::unique_ptr<ModemListStore> m_modemList;
    OperationLog m_log;
    std::unique_ptr<DesktopTextViewer> m_viewer;
    std::unique_ptr<CMainFrame> m_frame;
    // Ends before the window whose dialogs it uses.
    std::unique_ptr<LinkController> m_link;
    bool m_demo = false;
    int m_exitCode = 1;
};

}  // namespace orvo::ui
