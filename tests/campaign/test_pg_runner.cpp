// Runs sharing one campaign database, as machines of a head office do, against a throw-away
// PostgreSQL server and in-process simulated consoles: every station is worked once however many
// runs take from it, and a run that stops answering mid-station loses it to another after its
// lease, which then sends its prices once.
#include "campaign/campaign_runner.h"
#include "campaign/pg_campaign_store.h"
#include "campaign_fixture.h"
#include "protocol/console_commands.h"
#include "sim/simulated_console.h"
#include "support/pg_server.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::StationDoc;
using test::TempFolder;

orvo::test::PgServer& Server() { return orvo::test::SharedPgServer(); }

constexpr std::uint8_t kPriceCode = item_code::kPriceAssignment;

struct SharedFleet : ::testing::Test {
    TempFolder folder;
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    std::map<std::string, sim::SimulatedConsole*> consoleOf;  // by station file
    std::vector<NewStation> stations;

    void AddStations(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "station-" + std::to_string(i);
            const COrvoConfigureDoc file = StationDoc(name);
            const std::string path = test::SaveStation(folder.path, name + ".ocf", file);
            sim::ConsoleOptions options;
            options.config = file.m_config;
            consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
            ASSERT_EQ(consoles.back()->Start(), 0);
            consoleOf[path] = consoles.back().get();
            PlannedPrice price{1,
                               ProductName(file.m_config, 1),
                               PricesOf(file.m_config, 1),
                               {static_cast<std::uint16_t>(2049 + i), 2099, 2199}};
            stations.push_back({path, name, "555-0100", true, {price}});
        }
    }

    RunnerOptions Options()
    {
        RunnerOptions options;
        options.timings = test::FastTimings();
        options.retryWait = 20ms;
        options.settle = 5ms;
        options.sharedPoll = 20ms;
        options.leaseRenewal = 50ms;
        options.reconnectFirst = 10ms;
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            wired.device = consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, test::FastTimings(), {});
        };
        return options;
    }

    static std::vector<CampaignLink> Ports(const std::string& machine, int count)
    {
        std::vector<CampaignLink> links;
        for (int i = 1; i <= count; ++i) links.push_back({machine + " COM" + std::to_string(i), false, {}, {}});
        return links;
    }
};

TEST_F(SharedFleet, TwoMachinesWorkEveryStationOnce)
{
    ORVO_NEED_PG_SERVER();
    AddStations(12);
    PgCampaignStore::Create(Server().Uri(), "machines together", stations);
    RunSummary summaries[2];
    std::vector<std::thread> machines;
    for (int m = 0; m < 2; ++m) {
        machines.emplace_back([&, m] {
            auto store = PgCampaignStore::Open(Server().Uri(), "machines together");
            CampaignRunner runner(*store, Ports("machine " + std::to_string(m), 2), Options());
            summaries[m] = runner.Run();
        });
    }
    for (std::thread& machine : machines) machine.join();

    for (const RunSummary& summary : summaries) {
        EXPECT_TRUE(summary.trouble.empty()) << summary.trouble;
        EXPECT_EQ(summary.done, 12) << "each machine's summary counts the whole campaign";
    }
    auto store = PgCampaignStore::Open(Server().Uri(), "machines together");
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kDone) << station.systemName;
        EXPECT_EQ(consoleOf.at(station.path)->Engine().WritesStored(kPriceCode), 1) << station.systemName;
        EXPECT_EQ(store->Attempts(station.id).size(), 1u) << station.systemName;
    }
}

// A run left with only a station another machine is working waits for it; the other's end of
// that station is announced, so the waiting run ends then, not at its next look (set here to an
// hour, so that only the announcement can end it).
TEST_F(SharedFleet, ARunWaitingForAnotherMachinesStationEndsWhenThatStationIsDone)
{
    ORVO_NEED_PG_SERVER();
    AddStations(1);
    PgCampaignStore::Create(Server().Uri(), "announced", stations);
    std::mutex mutex;
    std::condition_variable wake;
    bool claimed = false, release = false, waiterEnded = false;
    RunnerOptions holds = Options();
    const auto connect = holds.connect;
    holds.connect = [&, connect](const CampaignLink& link, const StationRecord& station) {
        {
            std::unique_lock lock(mutex);
            claimed = true;
            wake.notify_all();
            wake.wait(lock, [&] { return release; });
        }
        return connect(link, station);
    };
    auto holder = PgCampaignStore::Open(Server().Uri(), "announced");
    RunSummary holderSummary;
    std::thread first([&] {
        CampaignRunner runner(*holder, Ports("holder", 1), holds);
        holderSummary = runner.Run();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(wake.wait_for(lock, 20s, [&] { return claimed; }));
    }
    auto waiting = PgCampaignStore::Open(Server().Uri(), "announced");
    RunnerOptions waits = Options();
    waits.sharedPoll = 1h;
    CampaignRunner waiter(*waiting, Ports("waiter", 1), waits);
    RunSummary waiterSummary;
    std::thread second([&] {
        waiterSummary = waiter.Run();
        std::lock_guard lock(mutex);
        waiterEnded = true;
        wake.notify_all();
    });
    std::this_thread::sleep_for(300ms);  // the waiter has found the station held and waits
    {
        std::unique_lock lock(mutex);
        EXPECT_FALSE(waiterEnded) << "a run ended while another still worked its station";
        release = true;
        wake.notify_all();
        const bool ended = wake.wait_for(lock, 20s, [&] { return waiterEnded; });
        EXPECT_TRUE(ended) << "the waiting run did not hear that the station was done";
        if (!ended) waiter.Cancel();
    }
    first.join();
    second.join();
    EXPECT_EQ(holderSummary.done, 1);
    EXPECT_EQ(waiterSummary.done, 1);
    EXPECT_TRUE(waiterSummary.trouble.empty()) << waiterSummary.trouble;
    EXPECT_EQ(consoles.front()->Engine().WritesStored(kPriceCode), 1);
}

TEST_F(SharedFleet, AStationOfAMachineThatStoppedIsTakenOverAfterItsLease)
{
    ORVO_NEED_PG_SERVER();
    AddStations(1);
    PgCampaignStore::Create(Server().Uri(), "machine takeover", stations);

    // The first machine claims the station and then hangs in its call, renewing nothing.
    auto hung = PgCampaignStore::Open(Server().Uri(), "machine takeover");
    hung->SetLease(200);
    std::mutex mutex;
    std::condition_variable wake;
    bool claimed = false, release = false;
    RunnerOptions hangs = Options();
    hangs.leaseRenewal = 1h;
    hangs.connect = [&](const CampaignLink&, const StationRecord&) {
        std::unique_lock lock(mutex);
        claimed = true;
        wake.notify_all();
        wake.wait(lock, [&] { return release; });
        return ConnectOutcome{nullptr, "NO ANSWER", true};
    };
    RunSummary hungSummary;
    std::thread first([&] {
        CampaignRunner runner(*hung, Ports("hung", 1), hangs);
        hungSummary = runner.Run();
    });
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return claimed; });
    }

    // The second machine waits out the lease, takes the station and sends its prices.
    auto other = PgCampaignStore::Open(Server().Uri(), "machine takeover");
    CampaignRunner runner(*other, Ports("other", 1), Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.done, 1) << summary.trouble;
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    first.join();

    const StationRecord station = other->Stations().at(0);
    EXPECT_EQ(station.state, StationState::kDone);
    EXPECT_EQ(consoleOf.at(station.path)->Engine().WritesStored(kPriceCode), 1);
    // The hung machine's late "NO ANSWER" was refused: it had lost the claim.
    const std::vector<AttemptRecord> attempts = other->Attempts(station.id);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].result, "interrupted");
    EXPECT_EQ(attempts[1].result, "done");
    EXPECT_TRUE(attempts[1].check);
    EXPECT_EQ(hungSummary.done, 1);
}

}  // namespace
}  // namespace orvo::campaign
