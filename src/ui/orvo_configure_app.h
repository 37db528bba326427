#pragma once
// The desktop program's start-up: settings, the document, the main window and the command
// line (nothing, or a system file to open without the edit dialog).

#include "model/orvo_configure_doc.h"
#include "operation/qt_messages.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/file_dialogs.h"
#include "ui/program_settings_dlg.h"
#include "ui/recent_file_list.h"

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

    CMainFrame* Frame() { return m_frame.get(); }
    COrvoConfigureDoc& Doc() { return m_doc; }
    ProgramSettings& Settings() { return m_settings; }
    bool DemoRequested() const { return m_demo; }

private:
    SettingsScope m_scope;
    ProgramSettings m_settings;
    COrvoConfigureDoc m_doc;
    std::unique_ptr<RecentFileList> m_recent;
    QtMessages m_qtMessages;
    QtFileDialogs m_qtFileDialogs;
    Messages* m_messagesOverride = nullptr;
    FileDialogs* m_fileDialogsOverride = nullptr;
    PortServices m_portServices;
    std::shared_ptr<PortMapStore> m_portMap;
    std::unique_ptr<ModemListStore> m_modemList;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_demo = false;
};

}  // namespace orvo::ui
