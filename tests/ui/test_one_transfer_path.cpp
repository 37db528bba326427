// Both front ends reach the console through the one send and retrieve path: orvoconf run
// in-process and the desktop's launchers with their worker threads, each against the same
// simulated console, end with the same system file, the same history entries and the same
// verification outcome.
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "cli/command.h"
#include "cli/console_session.h"
#include "messages/console_messages.h"
#include "model/orvo_configure_doc.h"
#include "model/system_file.h"
#include "model/system_history.h"
#include "operation/link_controller.h"
#include "protocol/console_compare.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"

#include <QDialog>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace std::chrono_literals;
using namespace orvo;
using orvo::test::ScriptedMessages;

namespace {

// Each row of the test runs the same station file through cli::RunCli() and through
// LinkController, each against a fresh SimulatedConsole, and compares what is left on disk.
// Console() gives the console's starting settings and WriteStation() a file that differs from
// them. Both runners fill a Result, which is checked against the row's expectations first and then
// against the other's. Inside a runner the order counts: the file is read back between send and
// retrieve, and history is collected last. SameFile() and SameEntry() excuse nothing but a
// differing synchronisation time.
constexpr int kTokheim = static_cast<int>(PumpMaker::kTokheim);

sim::ConsoleOptions Console()
{
    sim::ConsoleOptions options;
    options.config.pumpMaker = kTokheim;
    // Index 2 is what messages call product 3, and prices are in thousandths: 1999 is the Self
    // price the verification prints as 1.999.
    options.config.SetPrices(2, 1999, 2099, 2199);
    options.config.SetProduct(0, "UNL ", "Unleaded");
    return options;
}

// The station as the technician left it: a price, a receipt line and a key code changed.
void WriteStation(const std::string& path)
{
    COrvoConfigureDoc doc;
    doc.OnNewDocument();
    doc.m_strSystemName = "Corner Fuel";
    doc.m_bDirectConnection = 1;
    doc.m_bKeypadSetup = 1;
    // Starts at 1 so that a good send has to clear it; the row with the dropped write expects it
    // to stay 1.
    doc.m_bNeedsSync = 1;
    // Taking over the console's own settings leaves the three changes below as the configuration
    // differences, so a dropped price write yields exactly one mismatch.
    doc.m_config = Console().config;
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetReceiptLine(0, "Corner Fuel");
    doc.m_config.SetKeyCode(5, 77);
    // QVERIFY would only return from this helper and let the caller go on without a station file;
    // qFatal ends the run.
    if (!doc.OnSaveDocument(path).ok) qFatal("cannot write %s", path.c_str());
}

// Both front ends get these values, one through SetConsoleTimings() and the other through
// SetTimings(), so neither runs under other waits.
Timings Short()
{
    Timings timings;
    timings.linkTimeout = 300ms;
    timings.updatePause = 0ms;
    return timings;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What one front end left behind.
struct Result {
    // -1 marks a step that was not reached, as when RunDesktop() returns early; no row expects it,
    // so such a run fails the status checks.
    int sendStatus = -1;
    int retrieveStatus = -1;
    std::string verification;  // the verification's message, as the command line prints it
    COrvoConfigureDoc afterSend;
    COrvoConfigureDoc afterRetrieve;
    std::vector<HistoryKind> kinds;  // retrieved before sent
    std::vector<std::string> entries;
};

// Parses the file on disk, so the comparisons cover what was saved and not a document still in
// memory.
COrvoConfigureDoc Read(const std::string& path)
{
    COrvoConfigureDoc doc;
    ReadSystemFile(Slurp(path), doc);
    return doc;
}

// By kind: a send and a retrieve within the same second carry the same stamp.
void CollectHistory(const std::string& path, Result& result)
{
    std::vector<HistoryEntry> entries = ListHistory(path);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.kind < b.kind; });
    for (const HistoryEntry& entry : entries) {
        // kinds and entries grow together, so one index names the same history entry in both.
        result.kinds.push_back(entry.kind);
        result.entries.push_back(Slurp(entry.path));
    }
}

// What standard error shows of the verification: its box is the last thing the send shows.
std::string VerificationText(const std::string& err)
{
    const auto at = err.find("Verification");
    if (at == std::string::npos) return {};
    // Keeps everything from the match to the end; text printed after the verification would count
    // as part of it and fail the comparison.
    std::string text = err.substr(at);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

Result RunCommandLine(const std::string& path, const std::string& port, bool verify)
{
    Result result;
    const auto run = [](const std::vector<std::string>& args, std::string& err) {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream errors;
        cli::CliIo io{in, out, errors, false};
        const int code = cli::RunCli(args, io);
        // Replaces the text of the previous call, so the verification has to be taken out before
        // the retrieve runs.
        err = errors.str();
        return code;
    };
    std::vector<std::string> send = {"send", path, "--port", port, "--yes", "--pause-ms", "0"};
    if (verify) send.push_back("--verify");
    std::string err;
    result.sendStatus = run(send, err);
    if (verify) result.verification = VerificationText(err);
    result.afterSend = Read(path);
    result.retrieveStatus = run({"retrieve", path, "--port", port}, err);
    result.afterRetrieve = Read(path);
    CollectHistory(path, result);
    return result;
}

Result RunDesktop(const std::string& path, const std::string& port, bool verify, const std::string& logFolder)
{
    Result result;
    COrvoConfigureDoc doc;
    if (!doc.OnOpenDocument(path).ok) return result;
    ScriptedMessages messages;
    OperationLog log;
    log.Open(logFolder);
    ProgramSettings settings;
    settings.serialPort = port;
    settings.verifyAfterSend = verify;
    LinkController link(doc, messages, log, nullptr);
    // The provider refers to settings, which is declared before link and therefore outlives it.
    link.SetSettingsProvider([&settings] { return settings; });
    link.SetTimings(Short());
    // Returns at once instead of running the dialog's event loop, which would wait for a user.
    link.SetModalRunner([](QDialog&) { return 0; });
    link.Connect();
    if (!link.IsConnected()) return result;
    // Drops what connecting has shown, so that the last message after the send belongs to the
    // send.
    messages.Clear();
    result.sendStatus = static_cast<int>(link.SendToOrvo());
    // Without verification the last message would be some other one, while the row expects an
    // empty text; back() also needs a list that is not empty.
    if (verify && !messages.Shown().empty()) {
        result.verification = ConsoleMessages::Plain(messages.Shown().back().text);
    }
    // Saved as the changes dialog saves after sending.
    doc.OnSaveDocument(path);
    result.afterSend = Read(path);
    result.retrieveStatus = static_cast<int>(link.RetrieveFromOrvo());
    doc.OnSaveDocument(path);
    result.afterRetrieve = Read(path);
    link.Disconnect();
    CollectHistory(path, result);
    return result;
}

// The synchronisation time is taken to the minute: the two runs may straddle one.
bool SameFile(COrvoConfigureDoc a, COrvoConfigureDoc b, const std::vector<std::string>& syncTimes)
{
    // With one run stamped 10:14 and the other 10:15, both stamps are in syncTimes and a takes
    // over b's. A stamp outside the list makes the files differ. The documents are passed by
    // value, so the caller's stay as they were.
    if (a.m_strLastSync != b.m_strLastSync) {
        const auto known = [&](const std::string& text) {
            return std::find(syncTimes.begin(), syncTimes.end(), text) != syncTimes.end();
        };
        if (!known(a.m_strLastSync) || !known(b.m_strLastSync)) return false;
        a.m_strLastSync = b.m_strLastSync;
    }
    // Comparing the written form covers each field that reaches the file, without a list of fields
    // to keep up to date here.
    return WriteSystemFile(a) == WriteSystemFile(b);
}

// History entries carry the stamp too, so they are parsed and compared by SameFile(); a comparison
// of raw bytes would fail whenever the runs straddle a minute.
bool SameEntry(const std::string& a, const std::string& b, const std::vector<std::string>& syncTimes)
{
    COrvoConfigureDoc left;
    COrvoConfigureDoc right;
    ReadSystemFile(a, left);
    ReadSystemFile(b, right);
    return SameFile(left, right, syncTimes);
}

}  // namespace

// Qt Test pairs the slot with its _data function by name and calls it once for each row.
class TestOneTransferPath : public QObject {
    Q_OBJECT

private slots:
    void bothFrontEndsSendVerifyAndRetrieveAlike_data()
    {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("verify");
        // The front ends number their outcomes differently: the same failed verification is 1 from
        // the command line and 2 from the desktop.
        QTest::addColumn<int>("cliSend");
        QTest::addColumn<int>("desktopSend");
        QTest::addColumn<QString>("verification");
        QTest::addColumn<int>("needsSync");
        QTest::newRow("verified") << "" << true << 0 << 0 << QString(kVerificationPassedText) << 0;
        QTest::newRow("not verified") << "" << false << 0 << 0 << QString() << 0;
        // The price write is acknowledged and dropped: the read-back finds it.
        QTest::newRow("console dropped a write")
            << "12/04:ignore" << true << 1 << 2
            << "Verification failed. The console holds other values than were sent:\n"
               "Prices, product 3, Self: console 1.999, file 2.049"
            << 1;
    }
    void bothFrontEndsSendVerifyAndRetrieveAlike()
    {
        QFETCH(QString, faults);
        QFETCH(bool, verify);
        QFETCH(int, cliSend);
        QFETCH(int, desktopSend);
        QFETCH(QString, verification);
        QFETCH(int, needsSync);

        orvo::test::TempFolder dir;
        QVERIFY(dir.isValid());
        const std::string folder = dir.path().toStdString();
        const std::string cliPath = folder + "/cli.ocf";
        const std::string desktopPath = folder + "/desktop.ocf";
        WriteStation(cliPath);
        WriteStation(desktopPath);
        // Stays in force after the call, so the default timings are put back once both runs are
        // over.
        cli::SetConsoleTimings(Short());

        // One stamp from before the runs and one from after them: the two minutes SameFile()
        // accepts.
        std::vector<std::string> syncTimes{COrvoConfigureDoc::FormatLastSync(std::time(nullptr))};
        Result results[2];
        for (int frontEnd = 0; frontEnd < 2; ++frontEnd) {
            // A console for each front end: the first send changes the settings it holds, so a
            // shared one would already have the new price when the desktop sends.
            sim::SimulatedConsole console(Console());
            QCOMPARE(console.Start(), 0);
            std::string error;
            if (!faults.isEmpty()) QVERIFY2(console.SetFaults(faults.toStdString(), &error), error.c_str());
            results[frontEnd] = frontEnd == 0 ? RunCommandLine(cliPath, console.DevicePath(), verify)
                                              : RunDesktop(desktopPath, console.DevicePath(), verify, folder);
        }
        syncTimes.push_back(COrvoConfigureDoc::FormatLastSync(std::time(nullptr)));
        cli::SetConsoleTimings(Timings());
        const Result& cli = results[0];
        const Result& desktop = results[1];

        QCOMPARE(cli.sendStatus, cliSend);
        QCOMPARE(desktop.sendStatus, desktopSend);
        QCOMPARE(QString::fromStdString(cli.verification), verification);
        QCOMPARE(QString::fromStdString(desktop.verification), verification);
        QCOMPARE(cli.afterSend.m_bNeedsSync, needsSync);
        QCOMPARE(desktop.afterSend.m_bNeedsSync, needsSync);
        // Checks both directions: a good send must have replaced "Never", a failed one must have
        // left it.
        QCOMPARE(cli.afterSend.m_strLastSync == "Never", needsSync == 1);
        QVERIFY(SameFile(cli.afterSend, desktop.afterSend, syncTimes));

        QCOMPARE(cli.retrieveStatus, 0);
        QCOMPARE(desktop.retrieveStatus, 0);
        QVERIFY(SameFile(cli.afterRetrieve, desktop.afterRetrieve, syncTimes));

        // A copy of every successful transfer; none of a send the console does not hold.
        const std::vector<HistoryKind> kinds = needsSync == 1 ? std::vector<HistoryKind>{HistoryKind::kRetrieved}
                                                              : std::vector<HistoryKind>{HistoryKind::kRetrieved,
                                                                                         HistoryKind::kSent};
        // Equal kinds also mean equal lengths, which makes the indexing of entries below valid.
        QCOMPARE(cli.kinds, kinds);
        QCOMPARE(desktop.kinds, kinds);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            QVERIFY2(SameEntry(cli.entries[i], desktop.entries[i], syncTimes), std::to_string(i).c_str());
        }
    }
};

// The moc output is included after this because a Q_OBJECT class defined in a source file needs
// its meta-object code compiled where the class is visible.
ORVO_UI_TEST_MAIN(TestOneTransferPath)
#include "test_one_transfer_path.moc"
