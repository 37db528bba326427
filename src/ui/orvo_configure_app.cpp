/*
 * Turns the command line into a running main window, or into an exit status when there is nothing
 * to run. InitInstance works in a fixed order: it parses, settles which settings scope applies,
 * loads the settings, builds the port and modem services, opens the log, then creates the window
 * and attaches the console link to it. A demo swaps m_scope before the settings are opened, so
 * later steps read the demo's settings through the same member. The lambdas given to the window
 * and the link capture this, so the application object must outlive both.
 */
#include "ui/orvo_configure_app.h"

#include "link/port_map.h"
#include "link/tapi_line.h"
#include "orvo_version.h"
#include "settings/factory_passwords.h"
#include "settings/modem_list_store.h"
#include "settings/port_map_store.h"
#include "settings/serial_port_discovery.h"
#include "ui/dialogs/dialog_sizing.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_view.h"
#include "ui/station_actions.h"
#include "ui/system_edit_dlg.h"
#include "ui/test_connection_dlg.h"

#include <QCommandLineParser>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace orvo::ui {

namespace {

// Looks for the stored key itself, because modemIndex holds a number whether or not a choice was
// ever saved.
bool ModemChosen(const SettingsScope& scope)
{
    return scope.Open()->contains(
        QStringLiteral("%1/%2").arg(QLatin1String(kSettingsGroup), QLatin1String(kModemKey)));
}

// Resolves symbolic links, so a link to /dev/ttyUSB0 and /dev/ttyUSB0 itself compare equal. When
// the path cannot be resolved it is returned as given, and the comparison falls back to plain
// text.
std::string DevicePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// Fresh settings: the first modem of the list that is not on the serial port's own device, so
// the default pair never opens one device twice; -1 (none) when every modem is on it.
int ModemBesideSerialPort(const std::string& serialPort, const SettingsScope& scope,
                          const std::shared_ptr<PortMapStore>& ports)
{
    ModemList modems;
    // A list that cannot be loaded gives index 0, while one that loads empty skips the loop and
    // gives -1.
    if (!ModemListLoader(scope, ports)(modems)) return 0;
    const std::string serial = DevicePath(ResolvePortName(serialPort, ports.get()));
    for (std::size_t i = 0; i < modems.Count(); ++i) {
        // With the serial port on /dev/ttyS0 and modems on /dev/ttyS0 and /dev/ttyS1, index 0
        // matches the port and 1 is returned.
        if (DevicePath(modems.At(i)->device) != serial) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

COrvoConfigureApp::COrvoConfigureApp(SettingsScope scope) : m_scope(std::move(scope)) {}

COrvoConfigureApp::~COrvoConfigureApp() = default;

bool COrvoConfigureApp::InitInstance(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvo console configuration"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Work with a simulated console."));
    parser.addOption(demo);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's name and version."));
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A system file to open, or a price change to open in the campaign window."),
        QStringLiteral("[FILE.ocf | CAMPAIGN.orvocampaign]"));
    // parse() reports errors instead of ending the process as process() would. Two file names
    // parse without an error, so errorText() is empty and the text about one file is used;
    // m_exitCode keeps its initial 1.
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        const QString error = parser.errorText().isEmpty() ? QStringLiteral("Only one system file can be opened.")
                                                           : parser.errorText();
        std::fprintf(stderr, "orvo-configure: %s\n", qPrintable(error));
        return false;
    }
    // addHelpOption also registers --help-all, which the returned option does not cover, so it is
    // asked for by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        m_exitCode = 0;
        return false;
    }
    if (parser.isSet(version)) {
        std::printf("orvo-configure %s\n", ORVO_VERSION);
        m_exitCode = 0;
        return false;
    }
    m_demo = parser.isSet(demo);
    // m_demo records what was asked for, demoStarted what was achieved. This must come before the
    // first m_scope.Open(), since a successful start replaces the scope; after a failed one the
    // run goes on with the caller's scope and real devices.
    const bool demoStarted = m_demo && StartDemo();

    {
        auto settings = m_scope.Open();
        m_settings = LoadProgramSettings(*settings);
        ApplyFactoryPasswords(*settings);
    }
    m_recent = std::make_unique<RecentFileList>(m_scope);
    // Services set beforehand are left alone. m_portMap then stays null, and the modem check
    // further down runs without a map.
    if (m_portServices.ports == nullptr) {
        // Devices found now keep their COM names; connections resolve names through this map.
        // A demo run lists only its simulated consoles.
        m_portMap = InstallPortMap(demoStarted ? std::vector<std::string>() : DiscoverSerialDevices(), m_scope);
        m_modemList = std::make_unique<ModemListSettingsStore>(m_scope, m_portMap);
        // The services borrow raw pointers from the two members, so neither may be replaced while
        // the settings dialog can still be opened. In a demo the discovery function is empty;
        // naming the type gives both branches a common one.
        m_portServices = {m_portMap.get(), m_modemList.get(),
                          demoStarted ? std::function<std::vector<std::string>()>()
                                      : std::function<std::vector<std::string>()>(DiscoverSerialDevices)};
    }
    // Only the value in memory changes here, so the pick is made afresh at each start until a
    // modem key is stored.
    if (!ModemChosen(m_scope))
        m_settings.modemIndex = ModemBesideSerialPort(m_settings.serialPort, m_scope, m_portMap);
    // Rewritten at every start; a default folder that cannot take it sends it to the state folder.
    EnsureStandardFolder(m_settings.defaultDirectory);
    // The result is kept because the status bar that reports a fallback folder does not exist yet.
    const LogPlace logPlace = OpenOperationLog(m_log, m_settings.defaultDirectory);
    m_viewer = std::make_unique<DesktopTextViewer>(m_scope);
    m_namedMessages = std::make_unique<ContextMessages>(m_messagesOverride != nullptr ? *m_messagesOverride
                                                                                      : m_qtMessages);
    Messages& messages = *m_namedMessages;
    FileDialogs& fileDialogs = m_fileDialogsOverride != nullptr ? *m_fileDialogsOverride : m_qtFileDialogs;

    // No dialog or box opens narrower than its title.
    TitleFitter::Install();
    m_doc.OnNewDocument();
    m_frame = std::make_unique<CMainFrame>(m_doc, messages, fileDialogs, m_settings, *m_recent);
    // The view takes its own copy of the scope, so it has to be given after the demo may have
    // swapped it.
    m_frame->View().SetScope(m_scope);
    // The message service is older than the window, so it learns its owner only now.
    m_qtMessages.SetOwner(m_frame.get());
    // The captured references name the objects behind them, not locals of this function, so the
    // factory may run long after InitInstance has returned. The caller owns the dialog it gets.
    m_frame->View().SetProgramSettingsDialog([this, &messages, &fileDialogs](QWidget* parent) -> QDialog* {
        auto* dialog = new CProgramSettingsDlg(m_settings, m_scope, m_portServices, messages, fileDialogs, parent);
        // The next connection uses the new port and modem.
        QObject::connect(dialog, &QDialog::accepted, dialog, [this] {
            // The factory is installed before the link is made, hence the test.
            if (m_link) m_link->SetSettings(m_settings);
        });
        return dialog;
    });
    AttachConsoleLink(messages, fileDialogs);

    if (!parser.positionalArguments().isEmpty() && IsPriceChangeFile(parser.positionalArguments().constFirst())) {
        // Over the main window, once the event loop runs.
        const QString path = parser.positionalArguments().constFirst();
        // The path is copied because the parser is gone by then; the frame as context drops the
        // call if the window is destroyed first.
        QTimer::singleShot(0, m_frame.get(),
                           [this, path] { OpenPriceChangeFile(m_frame->View(), path, m_frame.get()); });
    } else if (!parser.positionalArguments().isEmpty()) {
        if (!m_frame->Commands().OpenDocument(parser.positionalArguments().constFirst(), false)) {
            // The link goes before the window it was built on, the same order in which the members
            // are destroyed.
            m_link.reset();
            m_frame.reset();
            return false;
        }
    }
    if (m_demo)
        m_frame->SetDemoNotice(demoStarted
                                   ? QString::fromLatin1(DemoConsole::StatusText())
                                   : QStringLiteral("Demo mode: the simulated consoles could not be started."));
    // Both paths go in through one arg() call, so a "%2" inside the log path would stay plain
    // text.
    if (logPlace == LogPlace::kFallbackFolder)
        m_frame->statusBar()->showMessage(
            QStringLiteral("The operation log is %1: %2 cannot be written.")
                .arg(QString::fromStdString(m_log.Path()), QString::fromStdString(m_settings.defaultDirectory)));
    m_frame->UpdateTitle();
    m_frame->show();
    return true;
}

bool COrvoConfigureApp::StartDemo()
{
    auto console = std::make_unique<DemoConsole>();
    // The members change only after a successful start, so a failure leaves m_scope and
    // m_demoConsole as they were.
    if (console->Start() != 0) return false;
    m_demoConsole = std::move(console);
    m_scope = DemoConsole::Scope();
    return true;
}

void COrvoConfigureApp::AttachConsoleLink(Messages& messages, FileDialogs& fileDialogs)
{
    COrvoConfigureView& view = m_frame->View();
    m_link = std::make_unique<LinkController>(m_doc, messages, m_log, m_frame.get());
    // Read at every connect, so a change in Program Settings counts at once.
    m_link->SetSettingsProvider([this] { return m_settings; });
    m_link->SetConnectionFactory(MakeConnectionFactory(m_scope));
    // The link's dialogs go through the view's runner, so replacing that one runner covers them
    // too.
    m_link->SetModalRunner([&view](QDialog& dialog) { return view.RunModal(dialog); });
    m_link->SetConnectionFailureBox([this](const std::string& detail, const LinkRequest& request) {
        ModemList modems;
        // A direct connection uses no modem, so its list stays empty.
        if (!request.direct) SettingsModemEnvironment(m_scope).loadModems(modems);
        ShowConnectionFailure(m_frame.get(), detail, DoctorRequestFor(request, modems),
                              m_namedMessages->Context());
    });
    view.SetWorkContextHandler([this](const std::string& context) {
        m_namedMessages->SetContext(context);
        m_link->SetContext(context);
    });
    QObject::connect(m_link.get(), &LinkController::linkStateChanged, m_frame.get(), &CMainFrame::OnLinkState);
    view.SetConsoleLink(m_link.get());
    // The editor is built around the link and the viewer, so both must exist by now.
    view.SetSystemEditor(MakeSystemEditor(view, *m_link, messages, fileDialogs, *m_viewer));
}

}  // namespace orvo::ui
