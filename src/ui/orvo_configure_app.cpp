#include "ui/orvo_configure_app.h"

#include "settings/modem_list_store.h"
#include "settings/port_map_store.h"
#include "settings/serial_port_discovery.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_view.h"

#include <QCommandLineParser>
#include <QStatusBar>

#include <cstdio>

namespace orvo::ui {

COrvoConfigureApp::COrvoConfigureApp(SettingsScope scope) : m_scope(std::move(scope)) {}

COrvoConfigureApp::~COrvoConfigureApp() = default;

bool COrvoConfigureApp::InitInstance(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvo console configuration"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Work with a simulated console."));
    parser.addOption(demo);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A system file to open."),
                                 QStringLiteral("[FILE.ocf]"));
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("Only one system file can be opened.")
                                  : parser.errorText();
        std::fprintf(stderr, "orvo-configure: %s\n", qPrintable(error));
        return false;
    }
    m_demo = parser.isSet(demo);

    {
        auto settings = m_scope.Open();
        m_settings = LoadProgramSettings(*settings);
    }
    m_recent = std::make_unique<RecentFileList>(m_scope);
    if (m_portServices.ports == nullptr) {
        // Devices found now keep their COM names; connections resolve names through this map.
        m_portMap = InstallPortMap(DiscoverSerialDevices(), m_scope);
        m_modemList = std::make_unique<ModemListSettingsStore>(m_scope, m_portMap);
        m_portServices = {m_portMap.get(), m_modemList.get(), DiscoverSerialDevices};
    }
    Messages& messages = m_messagesOverride != nullptr ? *m_messagesOverride : m_qtMessages;
    FileDialogs& fileDialogs =
        m_fileDialogsOverride != nullptr ? *m_fileDialogsOverride : m_qtFileDialogs;

    m_doc.OnNewDocument();
    m_frame = std::make_unique<CMainFrame>(m_doc, messages, fileDialogs, m_settings, *m_recent);
    m_qtMessages.SetOwner(m_frame.get());
    m_frame->View().SetProgramSettingsDialog(
        [this, &messages, &fileDialogs](QWidget* parent) -> QDialog* {
            return new CProgramSettingsDlg(m_settings, m_scope, m_portServices, messages,
                                           fileDialogs, parent);
        });

    if (!parser.positionalArguments().isEmpty()) {
        if (!m_frame->Commands().OpenDocument(parser.positionalArguments().constFirst(), false)) {
            m_frame.reset();
            return false;
        }
    }
    m_frame->UpdateTitle();
    m_frame->show();
    if (m_demo)
        m_frame->statusBar()->showMessage(
            QStringLiteral("Demo mode is not available yet: no simulated console attached."));
    return true;
}

}  // namespace orvo::ui
