// The launchers over the simulated modem: dialling, cancelling a dial, auto answer that keeps
// answering after a failed call, and cancelling auto answer.

#include "link/connection.h"
#include "link/modem_list.h"
#include "link/tapi_line.h"
#include "model/orvo_configure_doc.h"
#include "operation/connect_choice_dlg.h"
#include "operation/link_controller.h"
#include "operation/modem_connection_factory.h"
#include "sim/sim_modem_console.h"
#include "support_launcher_rig.h"

#include "support/scripted_messages.h"
#include "support/widget_lookup.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;
using orvo::COrvoConfigureDoc;
using orvo::LinkController;
using orvo::test::ScriptedMessages;

// Runs the same launchers over a simulated modem, both dialling out and answering calls, and
// checks the outcome in messages, link states and the modem's own counts. Each test describes a
// modem, starts it with StartSim and only then calls MakeController, which needs the running
// modem's device path. The controller's connection factory is replaced by one that knows this
// single modem and uses short line timings. Cancels and button clicks are queued on timers
// beforehand, since the launcher and dialog calls block until they are through.
class TestLinkControllerModem : public QObject, protected orvo::test::LauncherRig {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialsTheSystemsNumberAndLogsIn();
    void cancellingADialReleasesTheWorker();
    void busyLineIsExplained();
    void autoAnswerKeepsAnsweringAfterAFailedCall();
    void cancellingAutoAnswerStopsIt();
    void connectChoiceRunsTheChosenMode();

private:
    // Takes the modem options by value and sets the guard time itself, so whatever a test put
    // there is overridden. Its 20 ms stay below the 60 ms guard that MakeController gives the
    // controller's side of the line.
    void StartSim(orvo::sim::SimModemOptions modem, std::vector<orvo::sim::FaultRule> faults = {})
    {
        orvo::sim::SimModemConsoleOptions options;
        options.console.faults = std::move(faults);
        modem.guardTime = 20ms;
        options.modem = modem;
        m_sim = std::make_unique<orvo::sim::SimModemConsole>(std::move(options));
        QCOMPARE(m_sim->Start(), 0);
    }

    std::unique_ptr<LinkController> MakeController()
    {
        auto link = NewController();
        orvo::ModemEntry entry;
        entry.name = "Simulated modem";
        entry.device = m_sim->DevicePath();
        orvo::TapiEnvironment environment;
        // The list holds the simulated modem alone, so index 0 stands for it. The entry is
        // captured by value, because this function's locals are gone when the factory calls the
        // loader.
        environment.loadModems = [entry](orvo::ModemList& list) {
            list = orvo::ModemList({entry});
            return true;
        };
        environment.timings.call = 3s;
        environment.timings.drop = 2s;
        environment.timings.command = 1s;
        environment.timings.guard = 60ms;
        environment.timings.dtrLow = 10ms;
        environment.timings.write = 1s;
        // Takes its own copy of the environment for the same reason: it is called at each connect,
        // long after MakeController has returned.
        link->SetConnectionFactory([environment](const orvo::LinkRequest& request, orvo::ConnectionError& result) {
            return orvo::MakeModemConnection(request, result, environment);
        });
        return link;
    }

    std::unique_ptr<orvo::sim::SimModemConsole> m_sim;
};

// Starts no modem, unlike the direct-link tests: each slot needs one that behaves differently and
// starts it itself.
void TestLinkControllerModem::init()
{
    ResetRig();
    m_doc.m_bDirectConnection = 0;
    m_doc.m_strTelephone = "555-1234";
}

void TestLinkControllerModem::cleanup()
{
    m_sim.reset();
    m_log.Close();
}

void TestLinkControllerModem::dialsTheSystemsNumberAndLogsIn()
{
    orvo::sim::SimModemOptions modem;
    modem.connectDelay = 20ms;
    StartSim(modem);
    auto link = MakeController();
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Connection established."});
    QVERIFY(link->IsConnected());
    QCOMPARE(m_sim->Modem().DialledNumbers().size(), std::size_t{1});
    // The dash is dropped on the way to the modem: "555-1234" in the document is dialled as
    // "5551234".
    QCOMPARE(m_sim->Modem().DialledNumbers().front(), std::string("5551234"));
    QTRY_COMPARE(m_linkStates, std::vector<bool>{true});
    QCOMPARE(link->Disconnect(), orvo::LinkResult::kDone);
    QVERIFY(!link->IsConnected());
    // The simulator notices the hang-up in its own time, possibly after Disconnect has returned,
    // so the count is waited for.
    QTRY_COMPARE(m_sim->Modem().HangUps(), 1);
}

void TestLinkControllerModem::cancellingADialReleasesTheWorker()
{
    orvo::sim::SimModemOptions modem;
    modem.connectDelay = 30s;  // the dial would wait for its whole limit
    StartSim(modem);
    auto link = MakeController();
    // The cancel comes 300 ms into the dial. The 2500 ms allowed are less than the call limit of 3
    // s set in MakeController, so a dial that ran on to its limit would fail here.
    CheckCancelEnds(
        *link, link->ConnectingDlg(), 300ms, [&] { return link->Connect(); }, 2500ms,
        "the dial was not cut short by the cancel", "Operation terminated by user.");
}

void TestLinkControllerModem::busyLineIsExplained()
{
    orvo::sim::SimModemOptions modem;
    modem.dialOutcome = orvo::sim::SimDialOutcome::kBusy;
    modem.connectDelay = 20ms;
    StartSim(modem);
    auto link = MakeController();
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.LastText(), std::string("Unable to establish a connection."));
    // The modem's own answer has to reach the user as the detail text; the main text is the same
    // as for any other failed connect here.
    QVERIFY2(m_messages.Shown().back().detail.find("BUSY") != std::string::npos,
             m_messages.Shown().back().detail.c_str());
    QVERIFY(!link->IsConnected());

    // The program's own box is told the modem link, so its Details... can check the modem.
    std::vector<std::pair<std::string, orvo::LinkRequest>> boxes;
    link->SetConnectionFailureBox([&boxes](const std::string& detail, const orvo::LinkRequest& request) {
        boxes.emplace_back(detail, request);
    });
    m_messages.Clear();
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    // Once a failure box is set it takes the place of the message; the user must not be told
    // twice.
    QVERIFY(m_messages.Shown().empty());
    QCOMPARE(boxes.size(), std::size_t{1});
    QVERIFY2(boxes[0].first.find("BUSY") != std::string::npos, boxes[0].first.c_str());
    QVERIFY(!boxes[0].second.direct);
    QCOMPARE(boxes[0].second.modemIndex, 0);
    // The request carries the number as the document has it, dash included, and not in the form
    // that was dialled.
    QCOMPARE(boxes[0].second.telephone, std::string("555-1234"));
}

void TestLinkControllerModem::autoAnswerKeepsAnsweringAfterAFailedCall()
{
    orvo::sim::SimModemOptions modem;
    // The line rings at once and then every 100 ms, so a second call is waiting as soon as the
    // first has failed.
    modem.ringing = true;
    modem.ringDelay = 0ms;
    modem.ringInterval = 100ms;
    modem.connectDelay = 10ms;
    // The first call's three log-in attempts go unanswered.
    StartSim(modem, {orvo::sim::FaultRule{0x01, 0x01, orvo::sim::FaultKind::kSilence, 12, 1}});
    auto link = MakeController();
    QCOMPARE(link->StartAutoAnswer(), orvo::LinkResult::kDone);
    // The failed first call is passed over in silence; this one message belongs to the second
    // call.
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"A connection has been established."});
    QVERIFY(link->IsConnected());
    // One call that failed to log in and one that succeeded: the launcher went back to waiting
    // instead of giving up, and stopped after the first good link.
    QCOMPARE(m_sim->Modem().Calls(), 2);
    // An answered link shows "Online" like a dialled one.
    QTRY_VERIFY(!m_linkStates.empty() && m_linkStates.back());
}

void TestLinkControllerModem::cancellingAutoAnswerStopsIt()
{
    StartSim({});  // nobody calls
    auto link = MakeController();
    // Auto answer has its own dialog and its own closing message, so the cancel goes to
    // AutoAnswerDlg and not to the Connecting window.
    CheckCancelEnds(
        *link, link->AutoAnswerDlg(), 300ms, [&] { return link->StartAutoAnswer(); }, 2500ms,
        "the answer wait was not ended by the cancel", "Auto answer mode terminated by user.");
}

void TestLinkControllerModem::connectChoiceRunsTheChosenMode()
{
    orvo::sim::SimModemOptions modem;
    modem.connectDelay = 20ms;
    StartSim(modem);
    auto link = MakeController();
    {
        orvo::CConnectChoiceDlg choice(*link);
        // exec blocks, so the click is queued first; a timer of 0 ms fires once the dialog's own
        // event loop is running.
        QTimer::singleShot(0, &choice, [&] { orvo::test::Child<QPushButton>(choice, "cancelButton")->click(); });
        QCOMPARE(choice.exec(), orvo::CConnectChoiceDlg::kCancelled);
        QVERIFY(!link->IsConnected());
    }
    orvo::CConnectChoiceDlg choice(*link);
    // No radio button is touched in this test: dialling is what the dialog offers from the start,
    // and Continue runs it.
    QCOMPARE(choice.Method(), orvo::CConnectChoiceDlg::kDial);
    QTimer::singleShot(0, &choice, [&] { orvo::test::Child<QPushButton>(choice, "continueButton")->click(); });
    QCOMPARE(choice.exec(), orvo::CConnectChoiceDlg::kContinued);
    // exec returned after the launcher had finished, so the link is already up here. The choice
    // dialog must also be left enabled.
    QVERIFY(link->IsConnected());
    QVERIFY(choice.isEnabled());
}

QTEST_MAIN(TestLinkControllerModem)
#include "test_link_controller_modem.moc"
