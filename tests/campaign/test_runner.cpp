// Running campaigns against simulated consoles: what is sent, retries, failures that are not
// retried, pause, cancel, and the check after an interrupted run.
#include "campaign/campaign_runner.h"
#include "campaign/receipt.h"
#include "campaign_fixture.h"
#include "link/connection.h"
#include "model/console_identity.h"
#include "model/system_history.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "sim/sim_modem_console.h"
#include "sim/simulated_console.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::StationDoc;
using test::TempFolder;

constexpr std::uint8_t kPriceCode = item_code::kPriceAssignment;

// Takes the name and old prices from `doc`, which should be the document the plan was made against
// and not the console's. The receipt shows these old prices as the file's.
PlannedPrice Plan(const COrvoConfigureDoc& doc, int product, PriceTriple after)
{
    return {product, ProductName(doc.m_config, product), PricesOf(doc.m_config, product), after};
}

// Tests call AddStation for each station, then CreateStore, and then run a runner with Options().
// Members are destroyed in reverse order, so the store closes its database before the temporary
// folder goes.
struct Fleet : ::testing::Test {
    TempFolder folder;
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    // The pointers stay valid while `consoles` grows, because the vector moves its unique_ptrs and
    // not the consoles they own.
    std::map<std::string, sim::SimulatedConsole*> consoleOf;  // by station file
    std::vector<NewStation> stations;
    std::unique_ptr<CampaignStore> store;

    // A station whose console starts with `console` prices and whose plan is `planned`.
    void AddStation(const std::string& name, const COrvoConfigureDoc& console, std::vector<PlannedPrice> planned,
                    const std::string& faults = {})
    {
        // The file always gets StationDoc's default prices; `console` sets only what the simulated
        // console holds. The two can differ, which several tests rely on.
        const std::string path = test::SaveStation(folder.path, name + ".ocf", StationDoc(name));
        sim::ConsoleOptions options;
        options.config = console.m_config;
        consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        // ASSERT leaves this helper only, not the test that called it. The failure is still
        // recorded.
        ASSERT_EQ(consoles.back()->Start(), 0);
        if (!faults.empty()) {
            ASSERT_TRUE(consoles.back()->SetFaults(faults));
        }
        consoleOf[path] = consoles.back().get();
        stations.push_back({path, name, "555-0100", true, std::move(planned)});
    }

    // Call it after the last AddStation: a station added later is not in the campaign.
    void CreateStore() { store = CampaignStore::Create(folder.path + "/c.orvocampaign", "c", stations, 1); }

    RunnerOptions Options()
    {
        RunnerOptions options;
        options.timings = test::FastTimings();
        options.retryWait = 20ms;
        options.settle = 5ms;
        // Any link can serve any station, so the device is chosen here from the station's path.
        // The link keeps its name, and the attempts still record COM1 or COM2. An unknown path
        // throws from at().
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            wired.device = consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, test::FastTimings(), {});
        };
        return options;
    }

    static std::vector<CampaignLink> Ports(int count)
    {
        std::vector<CampaignLink> links;
        for (int i = 1; i <= count; ++i) links.push_back({"COM" + std::to_string(i), false, {}, {}});
        return links;
    }

    // Reads the store anew on each call, so the state is current. The index counts from 0 in the
    // order of adding; Attempts() wants the station's id instead.
    StationRecord Station(std::size_t index) { return store->Stations().at(index); }
};

TEST_F(Fleet, EightStationsOverTwoLinksGetExactlyTheChangedPricesVerified)
{
    for (int i = 0; i < 8; ++i) {
        const COrvoConfigureDoc file = StationDoc("Station " + std::to_string(i));
        COrvoConfigureDoc console = file;
        // Odd stations already hold the new Diesel price: it must not be listed as sent.
        if (i % 2 == 1) console.m_config.SetPrices(2, 1859, 1999, 2099);
        // Each station gets its own Self price, 2049 to 2056, so prices sent to the wrong console
        // would show up.
        const auto regular = static_cast<std::uint16_t>(2049 + i);
        AddStation("station-" + std::to_string(i), console,
                   {Plan(file, 1, {regular, 2149, 2249}), Plan(file, 3, {1859, 1999, 2099})});
    }
    CreateStore();
    CampaignRunner runner(*store, Ports(2), Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.done, 8);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(summary.trouble.empty()) << summary.trouble;

    std::set<std::string> linksUsed;
    for (std::size_t i = 0; i < 8; ++i) {
        const StationRecord station = Station(i);
        const sim::SimulatedConsole& console = *consoleOf.at(station.path);
        EXPECT_EQ(station.state, StationState::kDone);
        // Two products are planned, yet the prices go out in a single write of the price item.
        EXPECT_EQ(console.Engine().WritesStored(kPriceCode), 1) << station.systemName;
        // Nothing but the price assignment was written, between the configuration version and
        // the console setup that the console takes it with; that one as the console held it.
        EXPECT_EQ(console.Engine().WritesStored(item_code::kConfigVersion), 1);
        EXPECT_EQ(console.Engine().WritesStored(item_code::kConsoleSetup), 1);
        // The sum over every item code shows that the three writes just named are the only ones.
        // The counter is an int because an 8-bit one would never reach 256 and the loop would not
        // end.
        int writes = 0;
        for (int code = 0; code < 256; ++code)
            writes += console.Engine().WritesStored(static_cast<std::uint8_t>(code));
        EXPECT_EQ(writes, 3);
        const ConsoleConfig held = console.Config();
        // The console setup has to be written for the prices to be taken, so it must go back
        // exactly as it was.
        EXPECT_EQ(item_data::ConsoleSetup(held), item_data::ConsoleSetup(StationDoc("x").m_config));
        EXPECT_EQ(PricesOf(held, 1), (PriceTriple{static_cast<std::uint16_t>(2049 + i), 2149, 2249}));
        EXPECT_EQ(PricesOf(held, 2), (PriceTriple{2199, 2299, 2399}));  // untouched
        EXPECT_EQ(PricesOf(held, 3), (PriceTriple{1859, 1999, 2099}));

        const auto attempts = store->Attempts(station.id);
        ASSERT_EQ(attempts.size(), 1u);
        linksUsed.insert(attempts[0].link);
        EXPECT_EQ(attempts[0].verification, "verified");
        std::vector<std::string> expected = {
            "product 1 (Regular) Self: 1.999 -> " + FormatPrice(2049 + static_cast<std::uint32_t>(i)),
            "product 1 (Regular) Mini: 2.099 -> 2.149", "product 1 (Regular) Full: 2.199 -> 2.249"};
        // Even stations held Diesel at 1.899 and get a fourth line. Diesel's planned Mini and Full
        // equal what the console holds, so they are never listed.
        if (i % 2 == 0) expected.push_back("product 3 (Diesel) Self: 1.899 -> 1.859");
        EXPECT_EQ(attempts[0].differencesSent, expected) << station.systemName;

        // The system file now holds the new prices; the history keeps what the console held
        // before the send and the file as sent.
        COrvoConfigureDoc file;
        ASSERT_TRUE(file.OnOpenDocument(station.path).ok);
        EXPECT_EQ(PricesOf(file.m_config, 1)[0], 2049 + i);
        // A multiset keeps duplicates, so a second copy of the same kind would fail the comparison
        // where a set would hide it.
        std::multiset<HistoryKind> kinds;
        for (const HistoryEntry& entry : ListHistory(station.path)) kinds.insert(entry.kind);
        EXPECT_EQ(kinds, (std::multiset<HistoryKind>{HistoryKind::kSent, HistoryKind::kBeforeSend}));
    }
    EXPECT_EQ(linksUsed, (std::set<std::string>{"COM1", "COM2"}));

    // A finished campaign has nothing left to do.
    CampaignRunner again(*store, Ports(2), Options());
    // Stations finished in the earlier run count in the summary, hence 8 again, while the write
    // count below stays at 1.
    EXPECT_EQ(again.Run().done, 8);
    EXPECT_EQ(consoles[0]->Engine().WritesStored(kPriceCode), 1);
}

TEST_F(Fleet, RefusedAndUnverifiedSendsFailWithoutRetry)
{
    const COrvoConfigureDoc file = StationDoc("x");
    const std::vector<PlannedPrice> plan = {Plan(file, 1, {2049, 2149, 2249})};
    // The fault covers the price write on every try. The console keeps its old price, and the
    // read-back shows that.
    AddStation("ignores", file, plan, "12/04:ignore:*");
    AddStation("refuses", file, plan, "11/04:error:*");  // the console answers the price read with an error
    CreateStore();
    CampaignRunner runner(*store, Ports(1), Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.failed, 2);
    EXPECT_EQ(Station(0).StateText(), "failed: not verified");
    EXPECT_EQ(Station(1).StateText(), "failed: refused");
    // The console was reached and the outcome is known, so dialling it again is not worth a try; a
    // line failure is treated differently.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(store->Attempts(Station(i).id).size(), 1u);
    // The verification text names the cell that still differs, with the console's price on the
    // left and the planned one on the right.
    EXPECT_NE(store->Attempts(Station(0).id)[0].verification.find(
                  "console holds product 1 (Regular) Self: 1.999 -> 2.049"),
              std::string::npos);
    // The files keep their old prices.
    COrvoConfigureDoc kept;
    ASSERT_TRUE(kept.OnOpenDocument(Station(0).path).ok);
    // The file takes the new prices only once they are verified, so it never claims what the
    // console does not hold.
    EXPECT_EQ(PricesOf(kept.m_config, 1)[0], 1999);
}

TEST_F(Fleet, AnotherConsoleThanTheStationsIsSentNothing)
{
    const COrvoConfigureDoc file = StationDoc("x");
    const std::vector<PlannedPrice> plan = {Plan(file, 1, {2049, 2149, 2249})};
    AddStation("swapped", file, plan);
    AddStation("fresh", file, plan);
    // Both simulated consoles answer with serial SIM-0000001. Recording another serial for the
    // first station makes its console look swapped. An empty string means the record was written.
    ASSERT_EQ(RecordConsole(stations[0].path, {"SIM-0000099", "ORV 4.12"}), "");
    CreateStore();
    CampaignRunner runner(*store, Ports(1), Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.done, 1);
    EXPECT_EQ(Station(0).StateText(),
              "failed: another console answered (serial SIM-0000001, this station's console is SIM-0000099)");
    EXPECT_EQ(store->Attempts(Station(0).id).size(), 1u) << "not tried again";
    EXPECT_EQ(consoleOf.at(Station(0).path)->Engine().WritesStored(kPriceCode), 0);
    // The configuration version is the first thing a send writes, so a zero here shows that the
    // identity was checked before any write.
    EXPECT_EQ(consoleOf.at(Station(0).path)->Engine().WritesStored(item_code::kConfigVersion), 0);
    // The refused console must not replace the recorded one, or the next run would accept it.
    EXPECT_EQ(RecordedConsole(Station(0).path)->serialNumber, "SIM-0000099");
    // A station with none recorded takes the first console it meets.
    EXPECT_EQ(consoleOf.at(Station(1).path)->Engine().WritesStored(kPriceCode), 1);
    ASSERT_TRUE(RecordedConsole(Station(1).path).has_value());
    EXPECT_EQ(RecordedConsole(Station(1).path)->serialNumber, "SIM-0000001");
}

TEST_F(Fleet, TheReceiptNamesEachPlannedCellAsTheConsoleHeldIt)
{
    const COrvoConfigureDoc file = StationDoc("x", 1999, 2199, 2399);
    // The console lost product 3's Mini and Full and holds another Self than the file.
    COrvoConfigureDoc console = file;
    // Three old values for one cell are in play: the plan's 2.399, the console's 2.389 and the new
    // 1.859. Product 1 is already at its planned price on the console.
    SetPricesOf(console.m_config, 3, {2389, 0, 0});
    SetPricesOf(console.m_config, 1, {2049, 2099, 2199});
    // Mini and Full equal the plan's old prices and so are no planned cells. The console therefore
    // keeps its zeros there, and the receipt has no line for Mini.
    AddStation("south", console, {Plan(file, 3, {1859, 2499, 2599}), Plan(file, 1, {2049, 2099, 2199})});
    CreateStore();
    CampaignRunner runner(*store, Ports(1), Options());
    EXPECT_EQ(runner.Run().done, 1);
    EXPECT_EQ(PricesOf(consoleOf.begin()->second->Config(), 3), (PriceTriple{1859, 0, 0}));
    const AttemptRecord attempt = store->Attempts(Station(0).id).at(0);
    // What was sent is measured against the console, so the old price is 2.389 and product 1 does
    // not appear. The receipt's plan line below starts from the file's 2.399.
    EXPECT_EQ(attempt.differencesSent, std::vector<std::string>{"product 3 (Diesel) Self: 2.389 -> 1.859"});
    const std::string receipt = ReceiptText(*store);
    EXPECT_NE(receipt.find("  product 3 (Diesel) Self: 2.399 -> 1.859\n"), std::string::npos) << receipt;
    EXPECT_NE(receipt.find("    sent product 3 (Diesel) Self: file 2.399, console 2.389 -> 1.859\n"),
              std::string::npos)
        << receipt;
    EXPECT_NE(receipt.find("    product 1 (Regular) Self: file 1.999, console 2.049, as planned\n"),
              std::string::npos)
        << receipt;
    EXPECT_EQ(receipt.find("Mini"), std::string::npos) << receipt;
    EXPECT_NE(ReceiptCsv(*store).find(",Diesel,Self,2.399,1.859,done,"), std::string::npos);
    // The last column is the price the console held, and the empty field before it is the reason,
    // since nothing failed.
    EXPECT_NE(ReceiptCsv(*store).find(",COM1,,2.389\r\n"), std::string::npos) << ReceiptCsv(*store);
}

TEST_F(Fleet, TheReceiptSaysWhetherTheConsoleRefusedTheWriteOrLostTheReadBack)
{
    const COrvoConfigureDoc file = StationDoc("x");
    const std::vector<PlannedPrice> plan = {Plan(file, 1, {2049, 2149, 2249})};
    AddStation("refuses", file, plan, "12/04:nak:*");    // answers, and refuses every transmission
    AddStation("mute", file, plan, "11/04:ignore:*@2");  // answers the first read, not the read-back
    CreateStore();
    RunnerOptions options = Options();
    // With a single attempt the first failure is final, so the state text shows its reason and not
    // a pending retry.
    options.attempts = 1;
    CampaignRunner runner(*store, Ports(1), options);
    EXPECT_EQ(runner.Run().failed, 2);
    EXPECT_EQ(Station(0).StateText(), "failed: refused the price write");
    EXPECT_EQ(Station(1).StateText(), "failed: took it; the read-back was lost");
    // The write was stored although the run counts as failed. That is why the text says the
    // console took it: whoever reads it must not assume the old price.
    EXPECT_EQ(consoleOf.at(Station(1).path)->Engine().WritesStored(kPriceCode), 1);
}

TEST_F(Fleet, AStationThatWasRunningIsComparedBeforeAnythingIsSentAgain)
{
    const COrvoConfigureDoc file = StationDoc("x");
    const std::vector<PlannedPrice> plan = {Plan(file, 1, {2049, 2149, 2249})};
    COrvoConfigureDoc sentAlready = file;
    // Puts the planned prices on the console while the file still has the old ones, as after a
    // write whose confirmation never came.
    SetPricesOf(sentAlready.m_config, 1, {2049, 2149, 2249});
    AddStation("landed", sentAlready, plan);  // the write reached the console before the end
    AddStation("lost", file, plan);           // it did not
    CreateStore();
    // Attempts begun and never ended stand for a run that was cut off. Nothing calls
    // RecoverInterrupted here; the runner has to find and close them itself.
    store->BeginAttempt(Station(0).id, "COM1", false, 10);
    store->BeginAttempt(Station(1).id, "COM2", false, 10);

    CampaignRunner runner(*store, Ports(1), Options());
    EXPECT_EQ(runner.Run().done, 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto attempts = store->Attempts(Station(i).id);
        ASSERT_EQ(attempts.size(), 2u);
        EXPECT_EQ(attempts[0].result, "interrupted");
        // The second attempt is marked as a check: it reads the console first and sends only if
        // the prices differ.
        EXPECT_TRUE(attempts[1].check);
    }
    // The prices had landed, so the station is done without a write. The other console still had
    // the old ones and gets exactly one.
    EXPECT_EQ(consoleOf.at(Station(0).path)->Engine().WritesStored(kPriceCode), 0);
    EXPECT_EQ(store->Attempts(Station(0).id)[1].result, "done: already held");
    EXPECT_EQ(consoleOf.at(Station(1).path)->Engine().WritesStored(kPriceCode), 1);
    EXPECT_EQ(store->Attempts(Station(1).id)[1].result, "done");
}

TEST_F(Fleet, AStationWhoseFileIsGoneOrNoLongerASystemFileFailsAndNothingIsSent)
{
    const COrvoConfigureDoc file = StationDoc("x");
    AddStation("moved", file, {Plan(file, 1, {2049, 2149, 2249})});
    AddStation("notes", file, {Plan(file, 1, {2049, 2149, 2249})});
    CreateStore();
    // The files change after the campaign was created, so the runner must look at them again when
    // the station's turn comes.
    std::filesystem::remove(Station(0).path);
    const std::string notes = "Call the owner before the price change.\n";
    std::ofstream(Station(1).path, std::ios::trunc) << notes;
    CampaignRunner runner(*store, Ports(1), Options());
    EXPECT_EQ(runner.Run().failed, 2);
    EXPECT_EQ(Station(0).StateText(), "failed: the system file " + Station(0).path + " is gone");
    EXPECT_EQ(Station(1).StateText(), "failed: " + Station(1).path + " is not a system file.");
    for (std::size_t i = 0; i < 2; ++i) {
        const sim::SimulatedConsole& console = *consoleOf.at(Station(i).path);
        EXPECT_EQ(console.Engine().WritesStored(kPriceCode), 0);
        // Not a single frame arrived, so the file is checked before the console is spoken to, not
        // merely before the write.
        EXPECT_EQ(console.Engine().FramesReceived(), 0) << "nothing was sent to " << Station(i).path;
    }
    // The user's text is never overwritten with a system file.
    std::ifstream in(Station(1).path, std::ios::binary);
    // The default iterator marks the end of the stream. Reading in binary compares the bytes
    // exactly.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notes);
}

TEST(CampaignRunner, RetriesLineFailuresUpToTheLimitAndNamesTheCode)
{
    TempFolder folder;
    PlannedPrice price{1, "Regular", {1999, 2099, 2199}, {2049, 2099, 2199}};
    COrvoConfigureDoc file = StationDoc("A");
    file.m_bDirectConnection = 0;
    file.m_strTelephone = "555";
    auto store = CampaignStore::Create(
        folder.path + "/c.orvocampaign", "c",
        {{test::SaveStation(folder.path, "a.ocf", file), "A", "555", false, {price}}}, 1);
    RunnerOptions options;
    options.retryWait = 5ms;
    std::atomic<int> calls{0};
    // No connection comes back, only the modem's word for why, so the run never reaches a send.
    options.connect = [&](const CampaignLink&, const StationRecord&) {
        ++calls;
        return ConnectOutcome{nullptr, "NO CARRIER", true};
    };
    CampaignRunner runner(*store, {{"modem 0", true, {}, {}}}, options);
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.failed, 1);
    // The limit counts tries in all, not retries after the first: three attempts mean three calls.
    EXPECT_EQ(calls.load(), kDefaultAttempts);
    const StationRecord station = store->Stations().at(0);
    EXPECT_EQ(station.StateText(), "failed: NO CARRIER");
    const auto attempts = store->Attempts(station.id);
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].result, "retry: NO CARRIER");
    // The wait runs from the end of one attempt to the start of the next, so a long call does not
    // use it up.
    EXPECT_GE(attempts[1].startedMs - attempts[0].endedMs, 5);
    // Earlier failures read "retry:", and only the one that reaches the limit reads "failed:".
    EXPECT_EQ(attempts[2].result, "failed: NO CARRIER");
}

TEST(CampaignRunner, DefaultsAreThreeAttemptsFiveMinutesApart)
{
    const RunnerOptions options;
    EXPECT_EQ(options.attempts, 3);
    EXPECT_EQ(options.retryWait, std::chrono::minutes(5));
    EXPECT_EQ(options.settle, std::chrono::seconds(1));
    // A shared journal: renewed every 200 s, looked at again every 5 s, announcements every 0.1 s.
    EXPECT_EQ(options.leaseRenewal, std::chrono::seconds(200));
    EXPECT_EQ(options.sharedPoll, std::chrono::seconds(5));
    EXPECT_EQ(options.sharedChangeCheck, std::chrono::milliseconds(100));
    // A journal out of reach is tried again after 1 s, the wait doubling up to 30 s.
    EXPECT_EQ(options.reconnectFirst, std::chrono::seconds(1));
    EXPECT_EQ(options.reconnectLongest, std::chrono::seconds(30));
    // The modem's message is reduced to its result code. A time-out without any word from the
    // modem is counted as NO ANSWER.
    EXPECT_EQ(DialFailureReason("The modem reported BUSY."), "BUSY");
    EXPECT_EQ(DialFailureReason("The modem reported NO ANSWER."), "NO ANSWER");
    EXPECT_EQ(DialFailureReason("No connection within 60 s."), "NO ANSWER");
}

// A shared journal whose database is gone, and whose reconnects wait for a server that does
// not answer: they end only at their own time-out, or when the run gives them up.
class UnansweredJournal final : public CampaignJournal {
public:
    // Takes ownership of a real store and passes most calls on to it, so the run finds true
    // stations and fails only where this class overrides the behaviour.
    explicit UnansweredJournal(std::unique_ptr<CampaignJournal> store) : m_store(std::move(store)) {}

    // The test reads these from its own thread without the mutex, so they are atomic.
    std::atomic<bool> reconnecting{false};
    std::atomic<bool> endedByCancel{false};
    std::atomic<int> allowed{0};

    std::string Name() const override { return m_store->Name(); }
    std::int64_t CreatedMs() const override { return m_store->CreatedMs(); }
    std::vector<StationRecord> Stations() const override { return m_store->Stations(); }
    std::optional<StationRecord> Station(std::int64_t id) const override { return m_store->Station(id); }
    std::vector<AttemptRecord> Attempts(std::int64_t id) const override { return m_store->Attempts(id); }
    std::vector<AttemptRecord> AllAttempts() const override { return m_store->AllAttempts(); }
    std::vector<LinkSummary> Links() const override { return m_store->Links(); }
    int RecoverInterrupted(std::int64_t nowMs) override { return m_store->RecoverInterrupted(nowMs); }
    void WithdrawAttempt(std::int64_t attempt, const StationRecord& before) override
    {
        m_store->WithdrawAttempt(attempt, before);
    }
    void SetIdentity(std::int64_t id, const std::string& name, const std::string& telephone, bool direct) override
    {
        m_store->SetIdentity(id, name, telephone, direct);
    }
    // The first attempt of a run already finds the database lost, which sends the runner into
    // Reconnect().
    std::int64_t BeginAttempt(std::int64_t, const std::string&, bool, std::int64_t, StationRecord*) override
    {
        throw DatabaseLost("lost the campaign database: server closed the connection unexpectedly");
    }
    void EndAttempt(std::int64_t attempt, std::int64_t id, const AttemptEnd& end, std::int64_t nowMs,
                    StationRecord* after) override
    {
        m_store->EndAttempt(attempt, id, end, nowMs, after);
    }
    CampaignSchedule Schedule() const override { return m_store->Schedule(); }
    std::optional<StationRecord> MissDeadline(std::int64_t id) override { return m_store->MissDeadline(id); }
    bool Shared() const override { return true; }
    bool Reconnect() override
    {
        // Waiting on `m_cancelled` and not on the bare notification means that a cancel which came
        // first ends the wait at once. wait_for returns false on time-out, so `endedByCancel` is
        // set by a cancel alone.
        std::unique_lock lock(m_mutex);
        reconnecting = true;
        // Long past what the test waits for: only a cancel ends it in time.
        if (m_changed.wait_for(lock, 30s, [this] { return m_cancelled; })) endedByCancel = true;
        reconnecting = false;
        return false;
    }
    void CancelReconnect() override
    {
        {
            // The flag changes under the mutex. Without it the notification could fall between the
            // waiter's check and its sleep and be lost.
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }
    void AllowReconnect() override
    {
        // Clears an earlier cancel; if it stayed set, every later reconnect would give up
        // immediately.
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
        ++allowed;
    }

private:
    std::unique_ptr<CampaignJournal> m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
};

// Cancel while the run waits to reconnect to a journal that went away ends that wait at once,
// not at its time-out; the next run may reconnect again.
TEST(CampaignRunner, CancelEndsAReconnectUnderWay)
{
    TempFolder folder;
    PlannedPrice price{1, "Regular", {1999, 2099, 2199}, {2049, 2099, 2199}};
    const std::string file = test::SaveStation(folder.path, "s.ocf", StationDoc("S"));
    UnansweredJournal journal(
        CampaignStore::Create(folder.path + "/c.orvocampaign", "c", {{file, "S", "555-0100", true, {price}}}, 1));
    RunnerOptions options;
    options.updateSystemFiles = false;
    options.reconnectFirst = 1ms;
    CampaignRunner runner(journal, {{"COM1", false, {}, {}}}, options);
    // Constructing the runner already allows reconnects, before Run() is called. A Cancel that
    // arrives early is therefore not undone by the start of the run.
    EXPECT_EQ(journal.allowed.load(), 1);
    std::thread run([&] {
        const RunSummary summary = runner.Run();
        EXPECT_TRUE(summary.cancelled);
    });
    // Waits at most 5 s for the run to reach Reconnect(), so that the cancel hits a wait under way
    // and not the time before it.
    for (int i = 0; i < 500 && !journal.reconnecting; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(journal.reconnecting);
    runner.Cancel();
    run.join();
    // The wait ended through CancelReconnect() and not through its 30 s time-out.
    EXPECT_TRUE(journal.endedByCancel);

    CampaignRunner next(journal, {{"COM1", false, {}, {}}}, options);
    // A new runner on the same journal lifts the cancel left by the last one.
    EXPECT_EQ(journal.allowed.load(), 2);
}

TEST(CampaignRunner, PauseHoldsNewStationsAndCancelLetsTheRunningOneFinish)
{
    TempFolder folder;
    PlannedPrice price{1, "Regular", {1999, 2099, 2199}, {2049, 2099, 2199}};
    std::vector<NewStation> stations;
    for (int i = 0; i < 3; ++i) {
        const std::string file = test::SaveStation(folder.path, std::to_string(i) + ".ocf", StationDoc("S"));
        stations.push_back({file, "S", "555-0100", true, {price}});
    }
    auto store = CampaignStore::Create(folder.path + "/c.orvocampaign", "c", stations, 1);

    // A fake link and console: the connection is never used by the fake send.
    struct NullConnection : Connection {
        // A null connection would count as a failed one, so the fake link has to return an object,
        // though it opens no device.
        NullConnection() : Connection(kConnectionDirect) {}
        int AcquireHandle(std::shared_ptr<SerialDevice>&) override { return 1; }
    };
    // The send callback is written before the runner exists, so it reaches it through this
    // pointer, which must be set before Run() starts.
    CampaignRunner* active = nullptr;
    std::atomic<int> sends{0};
    RunnerOptions options;
    options.updateSystemFiles = false;
    options.connect = [](const CampaignLink&, const StationRecord&) {
        return ConnectOutcome{std::make_unique<NullConnection>(), {}, true};
    };
    // Only the first send cancels. It still returns a verified result, so the running station ends
    // as done and the other two stay open.
    options.send = [&](const PriceSendRequest&) {
        if (++sends == 1) active->Cancel();  // arrives while the first station runs
        return PriceSendResult{SendStatus::kDone, {}, {"x"}, "verified"};
    };
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, options);
    active = &runner;
    // Pausing before the thread starts leaves no moment in which a station could begin.
    runner.Pause();
    std::thread run([&] {
        const RunSummary summary = runner.Run();
        EXPECT_TRUE(summary.cancelled);
        EXPECT_EQ(summary.done, 1);
        EXPECT_EQ(summary.open, 2);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sends.load(), 0);  // paused: nothing started
    runner.Resume();
    run.join();
    EXPECT_EQ(sends.load(), 1);

    CampaignRunner rest(*store, {{"COM1", false, {}, {}}}, options);
    active = &rest;
    // Starts the count beyond 1, so the callback does not cancel this run as well.
    sends = 10;
    // The total covers the station finished before the cancel and the two sent now.
    EXPECT_EQ(rest.Run().done, 3);
}

TEST_F(Fleet, ABusyStationIsRetriedThenDone)
{
    TempFolder files;
    COrvoConfigureDoc file = StationDoc("Busy");
    file.m_bDirectConnection = 0;
    file.m_strTelephone = "555-0142";
    const std::string path = test::SaveStation(files.path, "busy.ocf", file);
    sim::SimModemConsoleOptions simOptions;
    simOptions.console.config = file.m_config;
    simOptions.modem.dialOutcome = sim::SimDialOutcome::kBusy;
    simOptions.modem.connectDelay = 20ms;
    simOptions.modem.guardTime = 30ms;
    sim::SimModemConsole modem(simOptions);
    ASSERT_EQ(modem.Start(), 0);
    // Added by hand and not through AddStation, because this console sits behind a simulated modem
    // and not on a direct port. It is marked as not direct.
    stations.push_back({path, "Busy", "555-0142", false, {Plan(file, 2, {2299, 2399, 2499})}});
    CreateStore();

    CampaignLink link;
    link.name = "modem 0";
    link.modem = true;
    link.modemEntry.name = "Simulated modem";
    link.modemEntry.device = modem.DevicePath();
    RunnerOptions options;
    options.timings = test::FastTimings();
    options.modemTimings = test::FastModemTimings();
    options.retryWait = 20ms;
    // The line becomes free once the first attempt is recorded as a retry. Changing it from this
    // callback ties the switch to the state and not to a sleep that might miss the 20 ms wait.
    options.changed = [&](const StationRecord& station) {
        if (station.state == StationState::kRetry) {
            // Starts from the first options so that the connect delay and guard time stay the same
            // and only the outcome changes.
            sim::SimModemOptions answering = simOptions.modem;
            answering.dialOutcome = sim::SimDialOutcome::kConnect;
            modem.Modem().SetOptions(answering);
        }
    };
    CampaignRunner runner(*store, {link}, options);
    EXPECT_EQ(runner.Run().done, 1);
    const auto attempts = store->Attempts(Station(0).id);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].result, "retry: BUSY");
    EXPECT_EQ(attempts[1].result, "done");
    EXPECT_EQ(attempts[1].verification, "verified");
    // One number dialled per attempt: the busy call and the one that connected.
    EXPECT_EQ(modem.Modem().DialledNumbers().size(), 2u);
    // Read from the console behind the modem, so it shows that the prices crossed the dialled
    // line.
    EXPECT_EQ(PricesOf(modem.Engine().Config(), 2), (PriceTriple{2299, 2399, 2499}));
}

}  // namespace
}  // namespace orvo::campaign
