/*
 * Runs each console link job on a worker thread while the GUI thread sits in the exec() of a
 * progress dialog. Connect and StartAutoAnswer reset the cancel token, take a LinkRequest
 * snapshot, prepare their dialog, start the worker and join it after exec() has returned its
 * result or a cancel. Workers make a connection through the factory, store it with Adopt and take
 * it out with EndConnection, both under m_linkLock. Transfer is the shared path for jobs on a link
 * that already exists. Link state changes and dialog updates made by workers reach the GUI thread
 * through queues.
 */
#include "operation/link_controller.h"

#include "operation/protocol_trace_hub.h"

#include "link/connection.h"
#include "link/modem_answer_loop.h"
#include "link/tapi_connection.h"
#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "operation/about_orvo_dlg.h"
#include "operation/connect_choice_dlg.h"
#include "protocol/sequences.h"
#include "protocol/session.h"

#include <QApplication>
#include <QDialog>

#include <chrono>
#include <system_error>

namespace orvo {

namespace {

// Between two answer attempts that failed, so a broken line is not retried in a tight loop.
constexpr std::chrono::milliseconds kAnswerRetryPause{1000};

}  // namespace

// The factory and the modal runner set here are defaults that the setters may replace. Settings
// may stay unset too, as Request then falls back to a default ProgramSettings.
LinkController::LinkController(COrvoConfigureDoc& doc, Messages& messages, OperationLog& log,
                               QWidget* dialogParent)
    : m_doc(doc),
      m_messages(messages),
      m_log(log),
      m_factory(MakeConnectionFactory()),
      m_runModal([](QDialog& dialog) { return dialog.exec(); }),
      m_connectingDlg(new CConnectingDlg(dialogParent)),
      m_autoAnswerDlg(new CAutoAnswerDlg(dialogParent)),
      m_communicatingDlg(new CCommunicatingDlg(dialogParent))
{
    // The trace hub belongs to the GUI thread: made here, before any worker uses it.
    ProtocolTraceHub::Instance();
}

// Both cancel marks are set before EndConnection empties m_connection, so Adopt refuses a
// connection that a worker makes after that point. The join comes last but before the members go:
// the worker uses them, and destroying a joinable std::thread terminates the program.
LinkController::~LinkController()
{
    m_stopAnswering = true;
    m_cancelEvent.Cancel();
    EndConnection();
    if (m_answerThread.joinable()) m_answerThread.join();
}

// The lambda holds its own copy, so later changes to the caller's settings are not seen until this
// is called again.
void LinkController::SetSettings(const ProgramSettings& settings)
{
    m_settingsProvider = [settings] { return settings; };
}

// The lock is needed because a worker may be storing or detaching the connection at the same
// moment.
bool LinkController::IsConnected() const
{
    std::lock_guard lock(m_linkLock);
    return m_connection != nullptr && m_connection->isOpen();
}

// The lock covers the lookup, not the use of the returned pointer. EndConnection can take the
// connection away afterwards, so the pointer must not be kept across a launcher call.
Connection* LinkController::connection() const
{
    std::lock_guard lock(m_linkLock);
    return m_connection != nullptr && m_connection->isOpen() ? m_connection.get() : nullptr;
}

MessageTransfer::Hooks LinkController::CommandHooks() const { return ProtocolTraceHub::Instance().Hooks(); }

// Copies what the worker needs, so it reads neither the settings nor the telephone number from the
// document while it connects. Answering overrides the document: with m_bDirectConnection set and
// answer true, direct comes out false.
LinkRequest LinkController::Request(bool answer) const
{
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    LinkRequest request;
    request.direct = !answer && m_doc.m_bDirectConnection != 0;
    request.answer = answer;
    request.serialPort = settings.serialPort;
    request.modemIndex = settings.modemIndex;
    request.telephone = m_doc.m_strTelephone;
    return request;
}

bool LinkController::Cancelled() const { return m_cancelEvent.Cancelled() || m_stopAnswering.load(); }

// Checks for a cancel and stores the connection under one lock. CancelConnection sets the token
// before it takes the same lock, so either the cancel is seen here or the stored connection is
// found and closed there; checking outside the lock would open a gap between the two. On false,
// adopted is left untouched.
bool LinkController::Adopt(std::unique_ptr<Connection> connection, Connection*& adopted)
{
    std::lock_guard lock(m_linkLock);
    // A cancel that came before the connection existed found nothing to close.
    if (Cancelled()) return false;
    m_connection = std::move(connection);
    adopted = m_connection.get();
    return true;
}

int LinkController::LogIn(Connection& connection)
{
    SessionOptions options;
    options.timings = m_timings;
    options.cancel = &m_cancelEvent;
    options.log = [this](const std::string& text) { m_log.WriteLog(text); };
    options.hooks = ProtocolTraceHub::Instance().Hooks();
    // A console that does not answer costs a time-out per attempt: the window says which one.
    options.attempt = [this](int attempt, int attempts) {
        // The first attempt adds no text; the second of three shows "Attempt 2 of 3...". ShowStep
        // posts to the GUI thread, so it can be called from this worker callback.
        if (attempt > 1)
            m_connectingDlg->ShowStep("Attempt " + std::to_string(attempt) + " of " + std::to_string(attempts) +
                                      "...");
    };
    // The namespace prefix is required, since plain LogIn would find this member and not the free
    // function.
    return orvo::LogIn(m_doc, connection, options);
}

// Worker body of Connect: makes, adopts, configures, opens and logs in, and returns 0 only when
// the link is up and no cancel has come. A failure after Adopt leaves m_connection empty again.
int LinkController::ConnectBody(const LinkRequest& request)
{
    if (request.direct) {
        m_log.WriteLog("Preparing to use a direct connection...");
    } else {
        m_log.WriteLog("Preparing to use a TAPI connection...");
    }
    ProtocolTraceHub::Instance().StartConnection(request.direct ? "the serial port" : "the modem");
    ConnectionError opened = ConnectionError::kNoError;
    std::unique_ptr<Connection> made = m_factory(request, opened);
    if (!made) {
        m_log.WriteLog(request.direct ? "Unable to allocate a direct connection object. Out of memory!"
                                      : "Unable to allocate a TAPI connection object. Out of memory!");
        return 1;
    }
    Connection* connection = nullptr;
    if (!Adopt(std::move(made), connection)) return 1;
    // Each step runs only while opened is still kNoError, so the first error, which may come from
    // the factory, skips the rest and decides the result.
    if (opened == ConnectionError::kNoError) {
        opened = ApplyConsoleLinkSettings(*connection, static_cast<std::uint32_t>(m_timings.linkTimeout.count()));
    }
    if (opened == ConnectionError::kNoError) opened = connection->Open();
    int result = opened == ConnectionError::kNoError ? 0 : 1;
    // Opened after the user gave up: do not stay connected behind the user's back.
    if (result == 0 && Cancelled()) result = 1;
    if (result == 0) result = LogIn(*connection);
    // A cancel may also arrive during the log-in, so it is checked once more. m_connectDone tells
    // the cancel path in Connect that this link has to be signed off and not just closed.
    if (result == 0 && !Cancelled()) {
        m_connectDone = true;
        PostLinkState(true);
        return 0;
    }
    // The reason must be read first: EndConnection gives up ownership of the connection, and the
    // reference may not be used after it.
    NoteFailure(*connection);
    EndConnection();
    return 1;
}

int LinkController::AnswerBody(const LinkRequest& request)
{
    AnswerLoopSteps steps;
    // Capturing request by reference is enough, as the steps are used only by the RunAnswerLoop
    // call below. The factory's error code is not looked at; the step yields null when no
    // connection was made or Adopt refused it.
    steps.createConnection = [this, &request]() -> Connection* {
        ConnectionError ignored = ConnectionError::kNoError;
        Connection* adopted = nullptr;
        std::unique_ptr<Connection> made = m_factory(request, ignored);
        if (!made || !Adopt(std::move(made), adopted)) return nullptr;
        return adopted;
    };
    // After a cancel no new log-in is begun; the 1 counts as a failed one.
    steps.logIn = [this](Connection& connection) { return Cancelled() ? 1 : LogIn(connection); };
    steps.endConnection = [this] { EndConnection(); };
    steps.stopRequested = [this] { return Cancelled(); };
    steps.pause = [this](std::chrono::milliseconds pause) {
        return m_cancelEvent.WaitFor(pause) && !m_stopAnswering;
    };
    steps.log = [this](const std::string& text) { m_log.WriteLog(text); };
    steps.retryPause = kAnswerRetryPause;
    steps.linkTimeoutMs = static_cast<std::uint32_t>(m_timings.linkTimeout.count());
    if (!RunAnswerLoop(steps)) return 1;
    // The indicator follows every established link, answered ones too.
    PostLinkState(true);
    return 0;
}

// Moves the connection out under the lock and signs off outside it, so other threads are not held
// up meanwhile and IsConnected is false at once. A second call finds nothing and returns kNoError
// without posting a state. Unlike LogIn, it sets no cancel token in the options; it also runs
// after a cancel, when the token is already set.
ConnectionError LinkController::EndConnection()
{
    std::unique_ptr<Connection> detached;
    {
        std::lock_guard lock(m_linkLock);
        detached = std::move(m_connection);
    }
    if (!detached) return ConnectionError::kNoError;
    SessionOptions options;
    options.timings = m_timings;
    options.hooks = ProtocolTraceHub::Instance().Hooks();
    const ConnectionError result = orvo::EndConnection(m_doc.m_config, std::move(detached), options);
    if (result == ConnectionError::kNoError) PostLinkState(false);
    return result;
}

void LinkController::NoteFailure(Connection& connection)
{
    // What the system knows beyond "Unable to establish a connection.": the modem's answer or
    // the reason the port would not open.
    std::string detail;
    // The modem's own explanation wins; the system error text is used only when there is none.
    // With neither, the detail stays empty.
    if (auto* modem = dynamic_cast<TapiConnection*>(&connection)) detail = modem->FailureDetail();
    if (detail.empty() && connection.lastSystemError() != 0) detail = connection.OpenFailureText();
    std::lock_guard lock(m_linkLock);
    m_failureDetail = detail;
}

void LinkController::PostLinkState(bool online)
{
    m_gui.Post([this, online] { emit linkStateChanged(online); });
}

// The token is set first, as Adopt relies on that order. Close runs under the lock so that
// EndConnection cannot detach the connection in the middle; the closed connection stays in
// m_connection until EndConnection takes it.
void LinkController::CancelConnection()
{
    m_cancelEvent.Cancel();
    std::lock_guard lock(m_linkLock);
    if (m_connection) m_connection->Close();
}

void LinkController::SetContext(const std::string& context)
{
    const QString text = QString::fromStdString(context);
    for (CProgressDlg* dialog :
         {static_cast<CProgressDlg*>(m_connectingDlg), static_cast<CProgressDlg*>(m_autoAnswerDlg),
          static_cast<CProgressDlg*>(m_communicatingDlg)})
        dialog->SetContext(text);
}

LinkResult LinkController::Connect()
{
    m_cancelEvent.Reset();
    m_connectCancelled = false;
    m_connectDone = false;
    {
        std::lock_guard lock(m_linkLock);
        m_failureDetail.clear();
    }
    const LinkRequest request = Request(false);
    // Clears the attempt text that an earlier connect may have left in the window.
    m_connectingDlg->ShowStep({});
    const CProgressDlg::Run run = m_connectingDlg->Prepare();
    std::thread worker;
    try {
        worker = std::thread([this, run, request] {
            // Nothing is dialled before the window is up. Release ends this wait as well, which is
            // why the token is checked right after it.
            m_connectingDlg->WaitUntilShown();
            if (m_cancelEvent.Cancelled()) {
                // The user's cancel has already ended exec() by now, so this value decides
                // nothing: FinishHere keeps it as pending and the next Prepare discards it.
                m_connectingDlg->Finish(run, kWorkerSucceeded);
                return;
            }
            const int body = ConnectBody(request);
            m_connectingDlg->Finish(run, body == 0 ? kWorkerSucceeded : kWorkerFailed);
        });
    } catch (const std::system_error&) {
        m_messages.Error("Error! Connection thread could not be started.");
        return LinkResult::kDone;
    }
    m_log.WriteLog("Running ConnectThread()...");
    const int result = m_connectingDlg->exec();
    switch (result) {
    case kWorkerSucceeded: {
        m_messages.Information("Connection established.");
        // Over the window the user works in (the station list, the system editor), as the
        // progress windows are; with no parent the window system places it anywhere.
        QWidget* owner = QApplication::activeModalWidget();
        CAboutOrvoDlg about(m_doc.m_config, owner != nullptr ? owner : m_connectingDlg->parentWidget());
        m_runModal(about);
        break;
    }
    case kWorkerFailed: {
        std::string detail;
        {
            std::lock_guard lock(m_linkLock);
            detail = m_failureDetail;
        }
        if (m_showFailure) {
            m_showFailure(detail, request);
        } else {
            m_messages.Error("Unable to establish a connection.", detail);
        }
        break;
    }
    default:
        m_connectCancelled = true;
        // Release the worker first, so it is not left dialling while the box is up; a
        // connection it has already made is signed off below instead.
        if (m_connectDone) {
            // Sets the token but leaves the link open, so that EndConnection below can still sign
            // off over it. CancelConnection would close it first.
            m_cancelEvent.Cancel();
        } else {
            CancelConnection();
        }
        // Comes after the cancel, so a worker still waiting for the window wakes to a set token
        // and ends without connecting. Without it the join below could wait forever.
        m_connectingDlg->Release();
        m_messages.Error(result == kDialogCancelled ? "Operation terminated by user."
                                                    : "Unknown error! Operation terminated.");
        break;
    }
    m_log.WriteLog("Waiting for ConnectThread() to finish...");
    worker.join();
    m_log.WriteLog("ConnectThread() is now finished.");
    // In the other two cases the worker has already kept or ended its connection itself. Here the
    // sign-off waits for the join, because until then the worker may still be using the
    // connection.
    if (result != kWorkerSucceeded && result != kWorkerFailed) {
        // Cancelled: whatever the worker made is signed off and let go, and the link is off.
        EndConnection();
        // EndConnection posts offline only when it closed a link without error, so the state is
        // posted here for the remaining cases.
        PostLinkState(false);
    }
    return LinkResult::kDone;
}

LinkResult LinkController::StartAutoAnswer()
{
    m_cancelEvent.Reset();
    if (m_answerThread.joinable()) m_answerThread.join();
    // Cleared only once an earlier worker has been joined, so that worker cannot miss its stop
    // request.
    m_stopAnswering = false;
    const LinkRequest request = Request(true);
    const CProgressDlg::Run run = m_autoAnswerDlg->Prepare();
    try {
        // This worker does not wait for the window. A result that arrives before the window is
        // visible is kept by FinishHere and delivered by showEvent.
        m_answerThread = std::thread([this, run, request] {
            AnswerBody(request);
            m_autoAnswerDlg->Finish(run, kWorkerSucceeded);
        });
    } catch (const std::system_error&) {
        m_messages.Error("Error! Unable to start auto-answer mode.");
        return LinkResult::kDone;
    }
    m_log.WriteLog("Running WaitForCallThread()...");
    const int result = m_autoAnswerDlg->exec();
    if (result == kWorkerSucceeded) {
        m_messages.Information("A connection has been established.");
    } else {
        m_stopAnswering = true;
        CancelConnection();
        m_messages.Error(result == kDialogCancelled ? "Auto answer mode terminated by user."
                                                    : "Unknown error! Operation terminated.");
    }
    m_log.WriteLog("Waiting for WaitForCallThread() to finish.");
    m_answerThread.join();
    m_log.WriteLog("WaitForCallThread() is now finished.");
    return LinkResult::kDone;
}

LinkResult LinkController::ConnectChoice(QWidget* parent)
{
    CConnectChoiceDlg choice(*this, parent);
    choice.exec();
    return LinkResult::kDone;
}

// Runs body on a worker behind the Communicating dialog and returns after the join, which is why
// body may be captured by reference. The caller reports kNotStarted itself; every exec() result
// other than success counts as kFailed.
LinkController::WorkerEnd LinkController::Transfer(int textId, const char* name,
                                                   const std::function<bool(Connection*)>& body)
{
    const std::string thread = std::string(name) + "()";
    m_communicatingDlg->ResetCancel();
    m_communicatingDlg->SetMessage(textId);
    const CProgressDlg::Run run = m_communicatingDlg->Prepare();
    m_log.WriteLog("Running " + thread + "...");
    std::thread worker;
    try {
        worker = std::thread([this, run, &body] {
            m_communicatingDlg->WaitUntilShown();
            Connection* connection = nullptr;
            {
                std::lock_guard lock(m_linkLock);
                // May be null, and the lock is released before body runs, so body has to check the
                // pointer.
                connection = m_connection.get();
            }
            const bool succeeded = body(connection);
            m_communicatingDlg->Finish(run, succeeded ? kWorkerSucceeded : kWorkerFailed);
        });
    } catch (const std::system_error&) {
        return WorkerEnd::kNotStarted;
    }
    const int result = m_communicatingDlg->exec();
    m_log.WriteLog("Waiting for " + thread + " to finish...");
    worker.join();
    m_log.WriteLog(thread + " is finished.");
    return result == kWorkerSucceeded ? WorkerEnd::kSucceeded : WorkerEnd::kFailed;
}

LinkResult LinkController::Disconnect()
{
    if (!IsConnected()) return LinkResult::kDone;
    // The pointer is ignored because EndConnection takes the connection out of m_connection
    // itself.
    const WorkerEnd end = Transfer(CCommunicatingDlg::kDisconnectingText, "DisconnectThread", [this](Connection*) {
        EndConnection();
        return true;
    });
    if (end == WorkerEnd::kNotStarted) m_messages.Error("Error! Disconnection thread could not be started.");
    return LinkResult::kDone;
}

}  // namespace orvo
