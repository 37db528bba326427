// A station's part of a campaign is the send of changes limited to the price assignment: the
// same frames on the line, the console's other values left as they are, and the copies of what
// the console held and what it was sent in the system's history.
#include "campaign/campaign_runner.h"
#include "campaign_fixture.h"
#include "link/connection.h"
#include "model/system_history.h"
#include "protocol/console_commands.h"
#include "protocol/send_changes.h"
#include "protocol/session.h"
#include "sim/simulated_console.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"

#include <mutex>

namespace orvo::campaign {
namespace {

using test::StationDoc;
using test::TempFolder;

// A simulated console that keeps the frames it takes in, as its log writes them.
class LoggedConsole {
public:
    explicit LoggedConsole(const ConsoleConfig& config)
    {
        sim::ConsoleOptions options;
        options.config = config;
        options.log = [this](const std::string& line) {
            if (line.rfind("rx ", 0) != 0 || line.find(": 02 ") == std::string::npos) return;
            std::lock_guard lock(m_mutex);
            m_frames.push_back(line);
        };
        m_console = std::make_unique<sim::SimulatedConsole>(options);
    }
    sim::SimulatedConsole& operator*() { return *m_console; }
    sim::SimulatedConsole* operator->() { return m_console.get(); }
    std::vector<std::string> Frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    // "ReadPriceAssignment" of "rx < ReadPriceAssignment class 11 code 04 len 0: 02 ..."
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> names;
        for (const std::string& line : Frames()) {
            const std::size_t start = line.find("< ") + 2;
            names.push_back(line.substr(start, line.find(' ', start) - start));
        }
        return names;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_frames;
    std::unique_ptr<sim::SimulatedConsole> m_console;
};

struct CampaignSend : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<CampaignStore> store;

    std::string AddStation(const COrvoConfigureDoc& file, std::vector<PlannedPrice> planned)
    {
        const std::string path = test::SaveStation(folder.path, "north.ocf", file);
        store = CampaignStore::Create(
            folder.path + "/c.orvocampaign", "c",
            {{path, file.m_strSystemName, file.m_strTelephone, true, std::move(planned)}}, 1);
        return path;
    }

    // Runs the campaign with the one station on the console's port.
    RunSummary Run(LoggedConsole& console)
    {
        RunnerOptions options;
        options.timings = test::FastTimings();
        const std::string device = console->DevicePath();
        options.connect = [device](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            wired.device = device;
            return ConnectStation(wired, station, test::FastTimings(), {});
        };
        CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, options);
        return runner.Run();
    }

    AttemptRecord Attempt() { return store->Attempts(store->Stations().at(0).id).at(0); }
};

PlannedPrice Plan(const COrvoConfigureDoc& doc, int product, PriceTriple after)
{
    return {product, ProductName(doc.m_config, product), PricesOf(doc.m_config, product), after};
}

TEST_F(CampaignSend, AStationGetsExactlyTheFramesOfSendChangesLimitedToThePrices)
{
    const COrvoConfigureDoc file = StationDoc("North");
    const std::vector<PlannedPrice> planned = {Plan(file, 1, {2049, 2149, 2249}),
                                               Plan(file, 3, {1859, 1999, 2099})};
    const std::string path = AddStation(file, planned);

    LoggedConsole campaigned(file.m_config);
    ASSERT_EQ(campaigned->Start(), 0);
    ASSERT_EQ(Run(campaigned).done, 1);
    EXPECT_EQ(Attempt().verification, "verified");

    // The same station by hand: log in, send only what changed of the prices, sign off.
    LoggedConsole byHand(file.m_config);
    ASSERT_EQ(byHand->Start(), 0);
    StationRecord station = store->Stations().at(0);
    ConnectOutcome connected = ConnectStation({"COM1", false, byHand->DevicePath(), {}}, station,
                                              test::FastTimings(), {});
    ASSERT_TRUE(connected.connection) << connected.reason;
    COrvoConfigureDoc doc = file;
    for (const PlannedPrice& price : planned) SetPricesOf(doc.m_config, price.product, price.after);
    SessionOptions session;
    session.timings = test::FastTimings();
    ASSERT_EQ(LogIn(doc, *connected.connection, session), 0);
    SendChangesOptions send;
    send.scope = kItemPriceAssignment;
    send.sequence.timings = session.timings;
    send.confirm = [](const ChangeSet&) { return true; };
    orvo::test::ScriptedMessages messages;
    EXPECT_EQ(orvo::test::SendChangesShown(doc, connected.connection.get(), messages, send).status,
              SendChangesStatus::kVerified);
    EndConnection(doc.m_config, std::move(connected.connection), session);

    EXPECT_EQ(campaigned.Frames(), byHand.Frames());
    EXPECT_EQ(campaigned.Commands(),
              (std::vector<std::string>{"ReadFirmwareVersion", "ReadConsoleSetup", "ReadSerialNumber",
                                        "ReadConsoleSetup", "ReadPriceAssignment", "WriteConfigVersion",
                                        "WritePriceAssignment", "WriteConsoleSetup", "ReadPriceAssignment",
                                        "EndSession"}));

    // The history holds what the console had before the send and what it was sent.
    const std::vector<HistoryEntry> entries = ListHistory(path);
    ASSERT_EQ(entries.size(), 2u);
    for (const HistoryEntry& entry : entries) {
        COrvoConfigureDoc kept;
        ASSERT_TRUE(LoadHistoryEntry(entry.path, kept).ok);
        EXPECT_EQ(PricesOf(kept.m_config, 1)[0], entry.kind == HistoryKind::kBeforeSend ? 1999 : 2049)
            << HistoryKindText(entry.kind);
    }
}

TEST_F(CampaignSend, TheConsolesOtherValuesStayAsTheConsoleHoldsThem)
{
    const COrvoConfigureDoc file = StationDoc("North");
    const std::string path = AddStation(file, {Plan(file, 1, {2049, 2149, 2249})});
    // Changed at the station since the file was last synchronised.
    ConsoleConfig atStation = file.m_config;
    atStation.SetPrices(1, 2249, 2299, 2399);  // product 2, not in the plan
    atStation.SetMaxPreset(400);
    atStation.SetReceiptLine(0, "Under new management");
    LoggedConsole console(atStation);
    ASSERT_EQ(console->Start(), 0);
    const ConsoleConfig before = console->Config();

    ASSERT_EQ(Run(console).done, 1);
    const AttemptRecord attempt = Attempt();
    EXPECT_EQ(attempt.verification, "verified");
    EXPECT_EQ(attempt.differencesSent, (std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049",
                                                                 "product 1 (Regular) Mini: 2.099 -> 2.149",
                                                                 "product 1 (Regular) Full: 2.199 -> 2.249"}));
    ConsoleConfig expected = before;
    SetPricesOf(expected, 1, {2049, 2149, 2249});
    EXPECT_TRUE(DiffConfigs(console->Config(), expected).empty());
    EXPECT_EQ(console->Engine().WritesStored(item_code::kConsoleSetup), 1);

    // The before-send copy holds the console's prices and console setup.
    COrvoConfigureDoc kept;
    for (const HistoryEntry& entry : ListHistory(path)) {
        if (entry.kind == HistoryKind::kBeforeSend) {
            ASSERT_TRUE(LoadHistoryEntry(entry.path, kept).ok);
        }
    }
    EXPECT_EQ(PricesOf(kept.m_config, 2), (PriceTriple{2249, 2299, 2399}));
    EXPECT_EQ(item_data::ConsoleSetup(kept.m_config), item_data::ConsoleSetup(before));
}

}  // namespace
}  // namespace orvo::campaign
