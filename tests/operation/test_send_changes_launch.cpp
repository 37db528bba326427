// The launcher of sending only what changed against the simulated console: the question with
// the differences, the items named in the operation log, the history copies.

#include "model/console_identity.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "operation/link_controller.h"
#include "protocol/frame.h"
#include "protocol/send_changes.h"
#include "sim/simulated_console.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

#include <QDialog>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using namespace orvo;
using orvo::test::ScriptedMessages;

// Holds two cases that share nothing: either one builds its own folder, simulated console,
// document, log and link. Both first retrieve, so that document and console agree, and only then
// change prices, which makes the later differences known exactly.
class TestSendChangesLaunch : public QObject {
    Q_OBJECT

private slots:
    void sendsTheDifferencesNamesThemInTheLogAndKeepsCopies();
    void anotherConsoleIsSentNothingUnlessTheUserTakesIt();
};

void TestSendChangesLaunch::sendsTheDifferencesNamesThemInTheLogAndKeepsCopies()
{
    orvo::test::TempFolder dir;
    QVERIFY(dir.isValid());
    sim::ConsoleOptions options;
    options.config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    options.config.SetPrices(2, 1999, 2099, 2199);
    sim::SimulatedConsole console(options);
    QCOMPARE(console.Start(), 0);

    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    const std::string path = dir.path().toStdString() + "/station.ocf";
    QVERIFY(doc.OnSaveDocument(path).ok);
    doc.SetPathName(path, false);
    ScriptedMessages messages;
    OperationLog log;
    QVERIFY(log.Open(dir.path().toStdString()));
    ProgramSettings settings;
    settings.serialPort = console.DevicePath();
    LinkController link(doc, messages, log, nullptr);
    // The lambda refers to the local settings, which therefore have to outlive the link; the order
    // of declaration sees to that.
    link.SetSettingsProvider([&settings] { return settings; });
    Timings timings;
    timings.linkTimeout = 300ms;
    timings.updatePause = 0ms;
    link.SetTimings(timings);
    // A dialog given to this runner is not executed and counts as ended with 0, so no step waits
    // for a user.
    link.SetModalRunner([](QDialog&) { return 0; });
    QCOMPARE(link.SendChangesToOrvo({}), orvo::LinkResult::kNoConnection);  // not connected
    link.Connect();
    QVERIFY(link.IsConnected());
    // Brings the document to what the console holds, without which the first send below could find
    // differences, and leaves the first of the three history copies.
    QCOMPARE(link.RetrieveFromOrvo(), orvo::LinkResult::kDone);

    // Unchanged: nothing to ask, nothing sent.
    messages.Clear();
    // The question answers yes, so the result alone would not reveal that it was put; this flag
    // does.
    bool asked = false;
    const auto never = [&asked](const ChangeSet&) {
        asked = true;
        return true;
    };
    QCOMPARE(link.SendChangesToOrvo(never), orvo::LinkResult::kDone);
    QVERIFY(!asked);
    QCOMPARE(messages.LastText(), std::string(kAlreadyHeldText));

    // Two prices: the question sees them; declining sends nothing.
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // Product 5 changes in three prices and product 3 only in Self, which gives the four lines
    // expected below: 1 + 3.
    doc.m_config.SetPrices(4, 1000, 1000, 1000);
    std::vector<std::string> shown;
    // Makes a question with a fixed answer that also keeps the lines it was given. The answer is
    // captured by copy because the parameter is gone once the outer lambda has returned.
    const auto answer = [&shown](bool yes) {
        return [&shown, yes](const ChangeSet& changes) {
            shown = ComparisonLines(changes.differences);
            return yes;
        };
    };
    QCOMPARE(link.SendChangesToOrvo(answer(false)), orvo::LinkResult::kNothingSent);
    QCOMPARE(shown.size(), std::size_t(4));
    QCOMPARE(shown.front(), std::string("Prices, product 3, Self: console 1.999, file 2.049"));
    QCOMPARE(console.Config().priceAssignment[2].selfPrice, std::uint16_t{1999});

    // Set by hand so that the 0 checked after the send can only come from the send.
    doc.m_bNeedsSync = 1;
    QCOMPARE(link.SendChangesToOrvo(answer(true)), orvo::LinkResult::kDone);
    QCOMPARE(console.Config().priceAssignment[2].selfPrice, std::uint16_t{2049});
    QCOMPARE(doc.m_bNeedsSync, 0);
    std::ifstream in(log.Path());
    std::stringstream text;
    text << in.rdbuf();
    QVERIFY(text.str().find("Sent price assignment.") != std::string::npos);
    // Only prices were changed, yet the console setup is expected to go with them.
    QVERIFY(text.str().find("Sent console setup.") != std::string::npos);

    const std::vector<HistoryEntry> entries = ListHistory(path);
    // The retrieve's copy, what the console held before the send, and what was sent.
    std::vector<HistoryKind> kinds;
    for (const HistoryEntry& entry : entries) {
        kinds.push_back(entry.kind);
        COrvoConfigureDoc kept;
        QVERIFY(LoadHistoryEntry(entry.path, kept).ok);
        QCOMPARE(kept.m_config.priceAssignment[2].selfPrice,
                 std::uint16_t(entry.kind == HistoryKind::kSent ? 2049 : 1999));
    }
    // Sorted by enum value, so the check does not depend on the order of the listing; the expected
    // kinds stand in that same order. Three entries also mean that the unchanged send and the
    // declined one left no copy.
    std::sort(kinds.begin(), kinds.end());
    QCOMPARE(kinds,
             (std::vector<HistoryKind>{HistoryKind::kRetrieved, HistoryKind::kSent, HistoryKind::kBeforeSend}));
    link.Disconnect();
}

void TestSendChangesLaunch::anotherConsoleIsSentNothingUnlessTheUserTakesIt()
{
    orvo::test::TempFolder dir;
    QVERIFY(dir.isValid());
    sim::ConsoleOptions options;
    options.serialNumber = "SIM-OWN";
    options.config.SetPrices(2, 1999, 2099, 2199);
    sim::SimulatedConsole console(options);
    QCOMPARE(console.Start(), 0);

    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    const std::string path = dir.path().toStdString() + "/station.ocf";
    QVERIFY(doc.OnSaveDocument(path).ok);
    doc.SetPathName(path, false);
    ScriptedMessages messages;
    OperationLog log;
    QVERIFY(log.Open(dir.path().toStdString()));
    ProgramSettings settings;
    settings.serialPort = console.DevicePath();
    LinkController link(doc, messages, log, nullptr);
    link.SetSettingsProvider([&settings] { return settings; });
    Timings timings;
    timings.linkTimeout = 300ms;
    timings.updatePause = 0ms;
    link.SetTimings(timings);
    link.SetModalRunner([](QDialog&) { return 0; });
    link.Connect();
    QCOMPARE(link.RetrieveFromOrvo(), orvo::LinkResult::kDone);
    link.Disconnect();
    // The retrieve has tied the station to this serial number, and the record is still there after
    // disconnecting; the later sends are measured against it.
    QCOMPARE(RecordedConsole(path)->serialNumber, std::string("SIM-OWN"));

    // Another console answers the station's line.
    console.Engine().SetIdentity("ORV 4.12", "SIM-OTHER");
    link.Connect();
    QVERIFY(link.IsConnected());
    // Gives both kinds of send something to send; with no difference the send of changes would end
    // as already held.
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // Starts at the second letter, so it matches whether or not the sentence begins with a
    // capital.
    const std::string refusal = "nother console answered (serial SIM-OTHER, this station's console is SIM-OWN)";
    // The same refusal is put to the full send and to the send of changes; declined, the first
    // ends in kFailed and the second in kNothingSent.
    for (const bool changes : {false, true}) {
        messages.Clear();
        messages.Answer(MessageAnswer::kNo);
        const LinkResult result = changes ? link.SendChangesToOrvo([](const ChangeSet&) { return true; })
                                          : link.SendToOrvo();
        QCOMPARE(result, changes ? LinkResult::kNothingSent : LinkResult::kFailed);
        QVERIFY(!messages.Shown().empty());
        const Message asked = messages.Shown().front();
        QCOMPARE(asked.buttons, MessageButtons::kYesNo);
        QVERIFY(asked.defaultAnswer == MessageAnswer::kNo);
        QVERIFY2(asked.text.find(refusal) != std::string::npos, asked.text.c_str());
        QCOMPARE(messages.Shown().size(), std::size_t(1));
        QCOMPARE(console.Config().priceAssignment[2].selfPrice, std::uint16_t{1999});
        QCOMPARE(console.Engine().WritesStored(item_code::kConfigVersion), 0);
    }
    // Taken: the send goes and the console is the station's from now on.
    messages.Clear();
    messages.Answer(MessageAnswer::kYes);
    QCOMPARE(link.SendChangesToOrvo([](const ChangeSet&) { return true; }), orvo::LinkResult::kDone);
    QCOMPARE(console.Config().priceAssignment[2].selfPrice, std::uint16_t{2049});
    // Consent replaces the recorded serial number; it does more than let this one send through.
    QCOMPARE(RecordedConsole(path)->serialNumber, std::string("SIM-OTHER"));
    link.Disconnect();
}

QTEST_MAIN(TestSendChangesLaunch)
#include "test_send_changes_launch.moc"
