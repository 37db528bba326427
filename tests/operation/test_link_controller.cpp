// The launchers against the simulated console: outcomes, messages, flags, the operation log,
// cancelling, and a window that keeps turning while a worker talks to the console.

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "operation/link_controller.h"
#include "sim/simulated_console.h"
#include "support_launcher_rig.h"

#include "support/scripted_messages.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;
using orvo::COrvoConfigureDoc;
using orvo::LinkController;
using orvo::MessageIcon;
using orvo::OperationLog;
using orvo::test::ScriptedMessages;

namespace {

// Drives a LinkController through connecting, retrieving, sending and disconnecting against a
// simulated console, and judges it by the messages, dialogs, link states, log lines and what the
// console itself ends up holding. QtTest calls init and cleanup around each slot, so every test
// has a fresh console and an emptied rig. A launcher call blocks until its worker is through, but
// the event loop keeps turning meanwhile, which is why timers and signal handlers set up
// beforehand can act in the middle of a call. Link states may arrive after the call has returned,
// so checks on them wait.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class TestLinkController : public QObject, protected orvo::test::LauncherRig {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void productionTimings();
    void connectRetrieveSendAndDisconnect();
    void transfersNeedAConnection();
    void settingsAreReadAtEveryConnect();
    void silentConsoleIsNoConnection();
    void cancellingConnectReleasesTheWorker();
    void cancelRightAfterASuccessfulConnectSignsOff();
    void logHoldsLauncherLinesInOrderAndStartsAnew();
    void windowKeepsPaintingDuringRetrieve();

private:
    // Adds the simulated console's port to the rig's controller. init must have started m_sim by
    // then, because its device path is read here.
    std::unique_ptr<LinkController> MakeController()
    {
        auto link = NewController();
        orvo::ProgramSettings settings;
        settings.serialPort = m_sim->DevicePath();
        link->SetSettings(settings);
        return link;
    }

    // Made in init and dropped in cleanup, so it outlives the controllers, which are locals of the
    // test functions.
    std::unique_ptr<orvo::sim::SimulatedConsole> m_sim;
};

void TestLinkController::init()
{
    ResetRig();
    m_doc.m_bDirectConnection = 1;
    orvo::sim::ConsoleOptions options;
    options.config.pumpMaker = static_cast<int>(orvo::PumpMaker::kTokheim);
    // Index 2 gets self 1999, mini 2049 and full 2099. The emptied document holds 0 there, so a
    // price of 1999 in it can only have come over the link.
    options.config.SetPrices(2, 1999, 2049, 2099);
    options.config.SetProduct(0, "UNL ", "Unleaded");
    m_sim = std::make_unique<orvo::sim::SimulatedConsole>(options);
    QCOMPARE(m_sim->Start(), 0);
}

// Runs after each slot, also after a failed one. The log is closed here because the next ResetRig
// opens it again in the same folder.
void TestLinkController::cleanup()
{
    m_sim.reset();
    m_log.Close();
}

void TestLinkController::productionTimings()
{
    // Made without ShortTimings on purpose: the other tests replace these values, so a changed
    // default would go unnoticed there.
    const orvo::Timings timings;
    QCOMPARE(timings.linkTimeout, 5000ms);
    QCOMPARE(timings.updatePause, 1000ms);
    QCOMPARE(timings.modemWait, 15000ms);
    QCOMPARE(timings.wakeUpPause, 1000ms);
}

void TestLinkController::connectRetrieveSendAndDisconnect()
{
    auto link = MakeController();
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    QVERIFY(link->IsConnected());
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Connection established."});
    QCOMPARE(m_messages.Shown().front().icon, MessageIcon::kInformation);
    QCOMPARE(m_modalShown, QStringList{QStringLiteral("aboutOrvoDialog")});
    // Log-in learns the console's identity and maker, nothing else.
    QCOMPARE(m_doc.m_config.pumpMaker, static_cast<int>(orvo::PumpMaker::kTokheim));
    QCOMPARE(std::string(orvo::FieldText(m_doc.m_config.firmwareVersion)).substr(0, 8), std::string("ORV 4.12"));
    // Started at 1, so that the 0 expected below must have been written by GetPrices.
    std::uint16_t self = 1, mini = 1, full = 1;
    m_doc.m_config.GetPrices(2, self, mini, full);
    QCOMPARE(self, std::uint16_t{0});
    // The state comes through the event loop and may not be there yet when Connect returns;
    // QTRY_COMPARE keeps the loop running until it is.
    QTRY_COMPARE(m_linkStates, std::vector<bool>{true});

    m_messages.Clear();
    QCOMPARE(link->RetrieveFromOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Orvo configuration retrieved successfully!"});
    QVERIFY(m_doc.IsModified());
    m_doc.m_config.GetPrices(2, self, mini, full);
    QCOMPARE(self, std::uint16_t{1999});
    // A retrieve marks the document as modified but leaves the time of the last sync alone; the
    // send further down changes it.
    QCOMPARE(m_doc.m_strLastSync, std::string("Never"));

    // Send back a changed price; the console holds it afterwards.
    m_doc.SetModifiedFlag(false);
    // Raised by hand, so that the 0 found after the send is the send's own doing.
    m_doc.m_bNeedsSync = 1;
    m_doc.m_config.SetPrices(2, 2222, 2049, 2099);
    m_messages.Clear();
    QCOMPARE(link->SendToOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QVERIFY(m_doc.m_strLastSync != "Never");
    // The flag was cleared before the send, so this checks that noting the new sync time does not
    // mark the document as modified again.
    QVERIFY(!m_doc.IsModified());
    // Read from the simulator and not from the document, so 2222 must really have crossed the
    // link.
    m_sim->Config().GetPrices(2, self, mini, full);
    QCOMPARE(self, std::uint16_t{2222});

    QCOMPARE(link->Disconnect(), orvo::LinkResult::kDone);
    QVERIFY(!link->IsConnected());
    // vector<bool> hands out a proxy object; the conversion gives QCOMPARE a plain bool.
    QTRY_COMPARE(bool(m_linkStates.back()), false);
}

void TestLinkController::transfersNeedAConnection()
{
    auto link = MakeController();
    // Both transfers are turned down before a worker starts and without a message. Disconnect
    // counts as done when there is nothing to disconnect.
    QCOMPARE(link->RetrieveFromOrvo(), orvo::LinkResult::kNoConnection);
    QCOMPARE(link->SendToOrvo(), orvo::LinkResult::kNoConnection);
    QCOMPARE(link->Disconnect(), orvo::LinkResult::kDone);
    QVERIFY(m_messages.Shown().empty());
    QCOMPARE(m_sim->FramesReceived(), 0);
    // No thread ran: the log has no launcher line.
    QVERIFY(ReadFile(m_log.Path()).find("Running") == std::string::npos);
}

void TestLinkController::settingsAreReadAtEveryConnect()
{
    auto link = MakeController();
    orvo::ProgramSettings settings;
    settings.serialPort = m_dir.filePath(QStringLiteral("no-such-port")).toStdString();
    // The provider holds `settings` by reference, so the new port assigned further down reaches
    // the second Connect without another call on the controller. It also takes precedence over the
    // working port that MakeController had set, or the first Connect would succeed.
    link->SetSettingsProvider([&settings] { return settings; });
    link->Connect();
    QCOMPARE(m_messages.LastText(), std::string("Unable to establish a connection."));
    // The reason goes along as the informative text.
    QVERIFY2(m_messages.Shown().back().detail.find("No such") != std::string::npos,
             m_messages.Shown().back().detail.c_str());
    // Program Settings chose another port meanwhile.
    settings.serialPort = m_sim->DevicePath();
    link->Connect();
    QCOMPARE(m_messages.LastText(), std::string("Connection established."));
    QVERIFY(link->IsConnected());
}

void TestLinkController::silentConsoleIsNoConnection()
{
    std::string error;
    QVERIFY(m_sim->SetFaults("*:silence:*", &error));
    auto link = MakeController();
    // The log-in attempts on a silent line show in the Connecting window as they come.
    QStringList steps;
    // Connect blocks this function, so a timer looks at the step text every millisecond from
    // within the event loop. Each text is kept once, in the order of its first appearance.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const QString step = link->ConnectingDlg().StepText();
        if (!step.isEmpty() && !steps.contains(step)) steps << step;
    });
    watch.start(1);
    // kDone tells that the launcher ran to its end, not that a link was made; the failure shows in
    // the message and in IsConnected.
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    watch.stop();
    // There is no text for attempt 1: the step line stays empty until the second attempt begins.
    QCOMPARE(steps, (QStringList{"Attempt 2 of 3...", "Attempt 3 of 3..."}));
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Unable to establish a connection."});
    QCOMPARE(m_messages.Shown().front().icon, MessageIcon::kError);
    QVERIFY(!link->IsConnected());
    QVERIFY(link->connection() == nullptr);
    // The About Orvo dialog belongs to a successful connect and must not appear after a failed
    // one.
    QVERIFY(m_modalShown.isEmpty());
}

void TestLinkController::cancellingConnectReleasesTheWorker()
{
    std::string error;
    QVERIFY(m_sim->SetFaults("*:silence:*", &error));
    auto link = MakeController();
    orvo::Timings slow = orvo::test::ShortTimings();
    slow.linkTimeout = 5000ms;  // without the cancel this would take a minute
    link->SetTimings(slow);
    // The cancel at 150 ms falls into the first wait of 5000 ms. The limit of 4000 ms is shorter
    // than one such wait, so a worker that merely sat out its current timeout would fail the
    // check.
    CheckCancelEnds(
        *link, link->ConnectingDlg(), 150ms, [&] { return link->Connect(); }, 4000ms,
        "the worker was not released by the cancel", "Operation terminated by user.");
}

void TestLinkController::cancelRightAfterASuccessfulConnectSignsOff()
{
    auto link = MakeController();
    // The worker's "online" reaches the GUI thread just before its result: a Cancel taken in
    // between comes after the link was made and logged in.
    bool cancelled = false;
    QObject::connect(link.get(), &LinkController::linkStateChanged, link.get(), [&](bool online) {
        // Lets "offline" reports pass, and after the first cancel also the "online" of the second
        // Connect below, which has to succeed.
        if (!online || cancelled) return;
        cancelled = true;
        link->ConnectingDlg().reject();
    });
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    QVERIFY(cancelled);
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Operation terminated by user."});
    // The cancel wins over the finished log-in: neither "Connection established." nor the About
    // Orvo dialog may follow it.
    QVERIFY(m_modalShown.isEmpty());
    QVERIFY(!link->IsConnected());
    QVERIFY(link->connection() == nullptr);
    // The console had already accepted the log-in, so dropping the port is not enough: it must get
    // one sign-off, and not a second one.
    QCOMPARE(m_sim->Engine().SignOffs(), 1);
    QTRY_COMPARE(bool(m_linkStates.back()), false);
    // The port was let go: the next connect opens it again.
    m_messages.Clear();
    QCOMPARE(link->Connect(), orvo::LinkResult::kDone);
    QVERIFY(link->IsConnected());
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Connection established."});
}

void TestLinkController::logHoldsLauncherLinesInOrderAndStartsAnew()
{
    {
        // The controller lives in a block of its own, so it is gone before the log is read and can
        // add no more lines.
        auto link = MakeController();
        link->Connect();
        link->RetrieveFromOrvo();
        link->Disconnect();
    }
    const std::string log = ReadFile(m_log.Path());
    const std::vector<std::string> expected = {"Running ConnectThread()...",
                                               "Preparing to use a direct connection...",
                                               "Running LogIn()...",
                                               "Waiting for ConnectThread() to finish...",
                                               "ConnectThread() is now finished.",
                                               "Running ReadFromOrvoThread()...",
                                               "Waiting for ReadFromOrvoThread() to finish...",
                                               "ReadFromOrvoThread() is finished.",
                                               "Running DisconnectThread()...",
                                               "Waiting for DisconnectThread() to finish...",
                                               "DisconnectThread() is finished."};
    // Each search goes on from the end of the previous hit, so the lines must come in this order,
    // though others may stand between them.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = log.find(line, at);
        QVERIFY2(found != std::string::npos, line.c_str());
        // Each entry: an empty line, the stamp "MM-DD-YY HH:MM:SS ", the text.
        QCOMPARE(log.substr(found - 19, 1), std::string("\n"));
        // The stamp takes 18 characters with its closing blank (8 + 1 + 8 + 1). So the character
        // at found - 19 is the line break before the stamp, and the one at found - 1 is the blank
        // before the text.
        QCOMPARE(log.substr(found - 1, 1), std::string(" "));
        at = found + line.size();
    }
    // A new start rewrites the log.
    QVERIFY(m_log.Open(m_dir.path().toStdString()));
    m_log.WriteLog("second run");
    m_log.Close();
    // Names the file outright: the same log object, reopened while still open, must take its first
    // file again and not a numbered one.
    const std::string second = ReadFile(m_dir.filePath(QStringLiteral("OrvoConfigure.log")).toStdString());
    QVERIFY(second.find("ConnectThread") == std::string::npos);
    QVERIFY(second.find("second run") != std::string::npos);
}

void TestLinkController::windowKeepsPaintingDuringRetrieve()
{
    auto link = MakeController();
    link->Connect();
    QVERIFY(link->IsConnected());
    // Makes the console answer at a slower pace; otherwise the retrieve could be over before the
    // timer has ticked often enough.
    m_sim->SetPace(true);
    QWidget window;
    window.show();
    QVector<qint64> ticks;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ticks.push_back(clock.elapsed());
        window.update();
    });
    timer.start(50);
    QCOMPARE(link->RetrieveFromOrvo(), orvo::LinkResult::kDone);
    timer.stop();
    // Four ticks of 50 ms stand for about 200 ms of retrieving. With fewer, a small widest gap
    // would prove nothing.
    QVERIFY2(ticks.size() >= 4, "the retrieve was too quick to observe");
    // Begins with the first tick, which is itself the gap since the clock started. Ticks at 50,
    // 100 and 400 ms give gaps of 50, 50 and 300, so the widest is 300.
    qint64 widest = ticks.front();
    for (int i = 1; i < ticks.size(); ++i) widest = std::max(widest, ticks[i] - ticks[i - 1]);
    QVERIFY2(widest < 1000, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(widest)));
}

QTEST_MAIN(TestLinkController)
#include "test_link_controller.moc"
