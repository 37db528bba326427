#pragma once
// The console link of the main view: at most one connection, the five launchers that run a
// worker thread behind a modal progress dialog (Connect, StartAutoAnswer, RetrieveFromOrvo,
// SendToOrvo, Disconnect), and the operation log lines of every step. Launchers run on the GUI
// thread and return once their worker has ended; the window keeps painting meanwhile. The
// transfers take the path the command line takes too (protocol/console_transfer.h).

#include "operation/console_link.h"
#include "operation/gui_queue.h"
#include "operation/modem_connection_factory.h"
#include "operation/operation_log.h"
#include "operation/progress_dialogs.h"
#include "protocol/timings.h"
#include "settings/program_settings.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QDialog;

namespace orvo {

class COrvoConfigureDoc;
struct ChangeSet;
class Connection;
class Messages;
struct FieldDifference;
struct SequenceOptions;

// What the connect and answer bodies ask for; the factory makes the connection.
struct LinkRequest {
    bool direct = true;
    bool answer = false;     // wait for the console's call instead of dialling
    std::string serialPort;  // direct: COM name of the port map, or a device path
    int modemIndex = 0;      // modem: position in the modem list
    std::string telephone;   // modem, dialling
};

class LinkController : public QObject, public ConsoleLink {
    Q_OBJECT
public:
    // The dialogs are owned by dialogParent (the main window).
    LinkController(COrvoConfigureDoc& doc, Messages& messages, OperationLog& log, QWidget* dialogParent);
    ~LinkController() override;

    void SetSettings(const ProgramSettings& settings);
    // The settings as they are at the start of each connect or answer.
    void SetSettingsProvider(std::function<ProgramSettings()> provider)
    {
        m_settingsProvider = std::move(provider);
    }
    // Makes the connection for a request with its settings applied up to the baud rate
    // (direct) or the telephone number (dialling); `result` receives the first nonzero code.
    void SetConnectionFactory(ConnectionFactory factory) { m_factory = std::move(factory); }
    void SetTimings(const Timings& timings) { m_timings = timings; }
    // How the About Orvo dialog is run (tests close it at once).
    void SetModalRunner(std::function<int(QDialog&)> runner) { m_runModal = std::move(runner); }
    // Shows "Unable to establish a connection." itself, with a "Details..." button that tests
    // the link; told the reason and what was connected. Unset: the messages service.
    void SetConnectionFailureBox(std::function<void(const std::string& detail, const LinkRequest& request)> show)
    {
        m_showFailure = std::move(show);
    }

    // Launchers (GUI thread).
    LinkResult Connect() override;  // kDone; callers test IsConnected() afterwards
    LinkResult StartAutoAnswer();   // kDone
    // CConnectChoiceDlg: Connect (dial) or StartAutoAnswer. kDone.
    LinkResult ConnectChoice(QWidget* parent) override;
    LinkResult Disconnect() override;  // kDone

    // The transfers behind the Communicating dialog (console_checks.cpp), with the settings
    // as they are when each starts. Retrieve keeps a history copy when the settings keep
    // history; send verifies when they verify (a failed verification gives 2 and leaves the
    // system needing synchronisation) and then keeps its copy; compare leaves the document
    // as it is. kDone, kNoConnection or kFailed.
    LinkResult RetrieveFromOrvo() override;
    LinkResult SendToOrvo() override;
    LinkResult CompareWithOrvo(std::vector<FieldDifference>& differences) override;
    // Sending only what changed (console_checks.cpp): reads the console behind the
    // Communicating dialog, asks `confirm` (GUI thread) with the differences, then sends and
    // verifies only those, naming each item sent in the operation log. kDone (verified or
    // nothing to send), kNoConnection, kFailed (failed or not verified), kNothingSent (read
    // failed, declined).
    LinkResult SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) override;

    bool IsConnected() const override;
    bool ConnectCancelled() const override { return m_connectCancelled; }
    void SetContext(const std::string& context) override;
    // The open connection for commands run on the GUI thread while no worker runs; or null.
    Connection* connection() const override;
    // The trace hub's.
    MessageTransfer::Hooks CommandHooks() const override;

    CConnectingDlg& ConnectingDlg() { return *m_connectingDlg; }
    CAutoAnswerDlg& AutoAnswerDlg() { return *m_autoAnswerDlg; }
    CCommunicatingDlg& CommunicatingDlg() { return *m_communicatingDlg; }
    OperationLog& Log() { return m_log; }

signals:
    // Online after connect and log-in, offline after close; on the GUI thread.
    void linkStateChanged(bool online);

private:
    // Worker bodies.
    int ConnectBody(const LinkRequest& request);
    int AnswerBody(const LinkRequest& request);
    ConnectionError EndConnection();

    // Stores the new connection; false (and the connection dropped) when a cancel came first.
    bool Adopt(std::unique_ptr<Connection> connection, Connection*& adopted);
    int LogIn(Connection& connection);
    bool Cancelled() const;
    // Keeps the reason a connect failed, for the box's informative text.
    void NoteFailure(Connection& connection);
    // Any thread: the indicator change reaches the GUI thread in order with the results.
    void PostLinkState(bool online);
    // The cancel path of Connect and StartAutoAnswer: the worker's pending wait fails.
    void CancelConnection();
    // How a worker behind the Communicating dialog ended.
    enum class WorkerEnd { kSucceeded, kFailed, kNotStarted };
    // body says whether it succeeded.
    WorkerEnd Transfer(int textId, const char* name, const std::function<bool(Connection*)>& body);
    // Before a send: the console that answered is the station's, or the user takes it (the
    // question defaults to No); false sends nothing.
    bool AdmitAnsweringConsole();
    // Taken on the GUI thread when a launcher starts.
    LinkRequest Request(bool answer) const;
    SequenceOptions ProgressOptions();

    COrvoConfigureDoc& m_doc;
    Messages& m_messages;
    OperationLog& m_log;
    std::function<ProgramSettings()> m_settingsProvider;
    Timings m_timings;
    ConnectionFactory m_factory;
    std::function<int(QDialog&)> m_runModal;
    std::function<void(const std::string&, const LinkRequest&)> m_showFailure;

    mutable std::mutex m_linkLock;
    std::unique_ptr<Connection> m_connection;
    std::string m_failureDetail;  // under m_linkLock
    CancelToken m_cancelEvent;
    std::atomic<bool> m_stopAnswering{false};
    std::atomic<bool> m_connectDone{false};  // the connect worker has a logged-in link
    bool m_connectCancelled = false;         // GUI thread
    std::thread m_answerThread;

    GuiQueue m_gui;
    CConnectingDlg* m_connectingDlg;
    CAutoAnswerDlg* m_autoAnswerDlg;
    CCommunicatingDlg* m_communicatingDlg;
};

}  // namespace orvo
