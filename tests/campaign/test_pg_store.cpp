// The campaign database shared by several machines, against a throw-away PostgreSQL server:
// what is stored reads back, the schema's version is checked, every station is claimed once
// however many runs take from it, and a run whose lease ran out can no longer write.
#include "campaign/pg_campaign_store.h"
#include "support/pg_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace orvo::campaign {
namespace {

orvo::test::PgServer& Server()
{
    static orvo::test::PgServer server;
    return server;
}

#define NEED_SERVER()                                                        \
    do {                                                                     \
        if (!Server().Skipped().empty()) GTEST_SKIP() << Server().Skipped(); \
    } while (false)

std::vector<NewStation> SomeStations(int count, bool direct = false)
{
    std::vector<NewStation> stations;
    for (int i = 0; i < count; ++i) {
        NewStation s;
        s.path = "/stations/st" + std::to_string(i) + ".ocf";
        s.systemName = "Station " + std::to_string(i);
        s.telephone = "555" + std::to_string(1000 + i);
        s.direct = direct;
        PlannedPrice price;
        price.product = 1 + i % 8;
        price.productName = "Super";
        price.before = {1999, 2099, 2199};
        price.after = {static_cast<std::uint16_t>(2000 + i), 2099, 2199};
        s.planned.push_back(price);
        stations.push_back(s);
    }
    return stations;
}

AttemptEnd Done()
{
    AttemptEnd end;
    end.state = StationState::kDone;
    end.result = "done";
    end.differencesSent = {"product 1 Self", "product 2 Self"};
    end.verification = "verified";
    return end;
}

TEST(PgStore, StationsAndPlansReadBack)
{
    NEED_SERVER();
    std::vector<NewStation> stations = SomeStations(3);
    stations[1].systemName = "Caf\xc3\xa9 Nord";  // names are stored as UTF-8
    stations[1].planned.push_back(stations[0].planned[0]);
    stations[1].planned.back().product = 8;
    stations[2].planned.clear();
    PgCampaignStore::Create(Server().Uri(), "readback", stations);
    auto store = PgCampaignStore::Open(Server().Uri(), "readback");
    const std::vector<StationRecord> read = store->Stations();
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, stations[i].path);
        EXPECT_EQ(read[i].systemName, stations[i].systemName);
        EXPECT_EQ(read[i].telephone, stations[i].telephone);
        EXPECT_EQ(read[i].state, StationState::kPending);
        EXPECT_EQ(read[i].planned, stations[i].planned) << i;
    }
    const std::vector<std::string> names = PgCampaignStore::List(Server().Uri());
    EXPECT_NE(std::find(names.begin(), names.end(), "readback"), names.end());
}

TEST(PgStore, RefusesADuplicateNameAndANewerSchema)
{
    NEED_SERVER();
    PgCampaignStore::Create(Server().Uri(), "twice", SomeStations(1));
    EXPECT_THROW(PgCampaignStore::Create(Server().Uri(), "twice", SomeStations(1)), CampaignStoreError);
    EXPECT_THROW(PgCampaignStore::Open(Server().Uri(), "nobody made this"), CampaignStoreError);

    PgConnection db(Server().Uri());
    db.Exec("UPDATE orvo_schema SET version = $1", {std::to_string(kPgSchemaVersion + 1)});
    try {
        PgCampaignStore::Open(Server().Uri(), "twice");
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const CampaignStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("newer than this program knows"), std::string::npos)
            << error.what();
    }
    db.Exec("UPDATE orvo_schema SET version = $1", {std::to_string(kPgSchemaVersion)});
}

TEST(PgStore, ManyRunsClaimEveryStationOnce)
{
    NEED_SERVER();
    constexpr int kStations = 60;
    PgCampaignStore::Create(Server().Uri(), "many runs", SomeStations(kStations));
    std::mutex mutex;
    std::map<std::int64_t, int> claims;
    std::vector<std::thread> runs;
    for (int run = 0; run < 4; ++run) {
        runs.emplace_back([&, run] {
            // Each run has its own connection, as a machine of its own would.
            auto store = PgCampaignStore::Open(Server().Uri(), "many runs");
            while (auto claim = store->ClaimNext(false, "modem " + std::to_string(run), 60000)) {
                {
                    std::lock_guard lock(mutex);
                    ++claims[claim->station.id];
                }
                store->EndAttempt(*claim, Done());
            }
        });
    }
    for (std::thread& run : runs) run.join();
    ASSERT_EQ(claims.size(), static_cast<std::size_t>(kStations));
    for (const auto& [station, count] : claims) EXPECT_EQ(count, 1) << "station " << station;
    auto store = PgCampaignStore::Open(Server().Uri(), "many runs");
    for (const StationRecord& station : store->Stations()) EXPECT_EQ(station.state, StationState::kDone);
    // A direct link serves none of these modem stations.
    EXPECT_FALSE(store->ClaimNext(true, "COM1", 60000));
}

TEST(PgStore, AnExpiredLeaseIsTakenOverAndTheOldRunCannotWrite)
{
    NEED_SERVER();
    PgCampaignStore::Create(Server().Uri(), "takeover", SomeStations(1));
    auto first = PgCampaignStore::Open(Server().Uri(), "takeover");
    auto second = PgCampaignStore::Open(Server().Uri(), "takeover");

    const auto held = first->ClaimNext(false, "modem 0", 60000);
    ASSERT_TRUE(held);
    EXPECT_FALSE(second->ClaimNext(false, "modem 1", 60000)) << "a live lease was taken";

    // The first machine "dies": its lease is let run out.
    ASSERT_TRUE(first->RenewLease(*held, -1));
    const auto taken = second->ClaimNext(false, "modem 1", 60000);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->station.id, held->station.id);
    EXPECT_GT(taken->fence, held->fence);
    EXPECT_TRUE(taken->station.checkFirst) << "the console may hold what the first run sent";
    EXPECT_EQ(taken->station.planned, held->station.planned);

    // The first machine comes back: neither its renewal nor its result is taken.
    EXPECT_FALSE(first->RenewLease(*held, 60000));
    EXPECT_THROW(first->EndAttempt(*held, Done()), SupersededClaim);
    // A forged claim with an older fencing number is refused the same way.
    StationClaim forged = *taken;
    forged.fence = held->fence;
    EXPECT_THROW(second->EndAttempt(forged, Done()), SupersededClaim);

    second->EndAttempt(*taken, Done());
    const std::vector<AttemptRecord> attempts = second->Attempts(taken->station.id);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].result, "interrupted");
    EXPECT_EQ(attempts[1].result, "done");
    EXPECT_TRUE(attempts[1].check);
    EXPECT_EQ(attempts[1].differencesSent, Done().differencesSent);
    EXPECT_EQ(second->Stations()[0].state, StationState::kDone);
}

TEST(PgStore, RetriesWaitForTheirTime)
{
    NEED_SERVER();
    PgCampaignStore::Create(Server().Uri(), "retry", SomeStations(1));
    auto store = PgCampaignStore::Open(Server().Uri(), "retry");
    auto claim = store->ClaimNext(false, "modem 0", 60000);
    ASSERT_TRUE(claim);
    AttemptEnd busy;
    busy.state = StationState::kRetry;
    busy.reason = "BUSY";
    busy.result = "retry: BUSY";
    busy.nextAtMs = store->NowMs() + 600000;
    store->EndAttempt(*claim, busy);
    EXPECT_FALSE(store->ClaimNext(false, "modem 0", 60000)) << "a retry was taken before its time";
    const auto ready = store->NextReadyMs(false);
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, busy.nextAtMs);
    EXPECT_EQ(store->Stations()[0].attempts, 1);
}

TEST(PgStore, AnEndWrittenAgainAfterALostReplyIsTakenOnce)
{
    NEED_SERVER();
    PgCampaignStore::Create(Server().Uri(), "again", SomeStations(1));
    auto store = PgCampaignStore::Open(Server().Uri(), "again");
    const auto claim = store->ClaimNext(false, "modem 0", 60000);
    ASSERT_TRUE(claim);
    store->EndAttempt(*claim, Done());
    EXPECT_NO_THROW(store->EndAttempt(*claim, Done()));
    EXPECT_EQ(store->Stations()[0].attempts, 1);
    EXPECT_EQ(store->Attempts(claim->station.id).size(), 1u);
}

TEST(PgStore, ALostServerIsSaidAndTheRunGoesOnWhenItIsBack)
{
    NEED_SERVER();
    PgCampaignStore::Create(Server().Uri(), "lost", SomeStations(2));
    auto store = PgCampaignStore::Open(Server().Uri(), "lost");
    const auto claim = store->ClaimNext(false, "modem 0", 60000);
    ASSERT_TRUE(claim);

    Server().Stop();
    EXPECT_THROW(store->EndAttempt(*claim, Done()), DatabaseLost);
    EXPECT_THROW(store->ClaimNext(false, "modem 0", 60000), DatabaseLost);
    EXPECT_FALSE(store->Reconnect());
    ASSERT_TRUE(Server().Start());
    ASSERT_TRUE(store->Reconnect());

    // Nothing of the lost call was written: the end goes in now, and the other station is next.
    store->EndAttempt(*claim, Done());
    const auto next = store->ClaimNext(false, "modem 0", 60000);
    ASSERT_TRUE(next);
    EXPECT_NE(next->station.id, claim->station.id);
    const std::vector<StationRecord> stations = store->Stations();
    EXPECT_EQ(stations[0].state, StationState::kDone);
    EXPECT_EQ(stations[1].state, StationState::kRunning);
}

}  // namespace
}  // namespace orvo::campaign
