// The campaign database shared by several machines, against a throw-away PostgreSQL server:
// what is stored reads back, the schema's version is checked, every station is claimed once
// however many runs take from it, and a run whose lease ran out can no longer write.
#include "campaign/pg_campaign_store.h"
#include "support/pg_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

namespace orvo::campaign {
namespace {

orvo::test::PgServer& Server() { return orvo::test::SharedPgServer(); }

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
    end.cells = {{1, "Super", 0, 1999, 1989, 2001}};
    return end;
}

TEST(PgStore, StationsAndPlansReadBack)
{
    ORVO_NEED_PG_SERVER();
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
        EXPECT_EQ(store->Station(read[i].id)->planned, stations[i].planned) << i;
    }
    const std::vector<std::string> names = PgCampaignStore::List(Server().Uri());
    EXPECT_NE(std::find(names.begin(), names.end(), "readback"), names.end());
}

TEST(PgStore, KeepsThePlannedCellsEachAttemptsCellsAndTheSchedule)
{
    ORVO_NEED_PG_SERVER();
    std::vector<NewStation> stations = SomeStations(2);
    // Self as the file holds it, planned all the same: the console may hold another.
    stations[0].planned[0].after = stations[0].planned[0].before;
    stations[0].planned[0].cells = {true, false, false};
    CampaignSchedule schedule;
    schedule.notBeforeMs = 1800000000000;
    schedule.deadlineMs = 1800000600000;
    schedule.zone = "CET";
    schedule.setClock = true;
    PgCampaignStore::Create(Server().Uri(), "cells", stations, schedule);
    auto store = PgCampaignStore::Open(Server().Uri(), "cells");
    EXPECT_EQ(store->Schedule(), schedule);
    const StationRecord first = store->Stations().at(0);
    ASSERT_EQ(first.planned, stations[0].planned);
    EXPECT_TRUE(first.planned[0].Planned(0));
    EXPECT_FALSE(first.planned[0].Planned(1));

    StationRecord claimed;
    const std::int64_t attempt = store->BeginAttempt(first.id, "modem 0", false, 0, &claimed);
    EXPECT_EQ(claimed.planned, stations[0].planned);
    AttemptEnd end = Done();
    end.cells = {{2, "Super", 0, 1999, 1989, 1999}};
    store->EndAttempt(attempt, first.id, end, 0);
    EXPECT_EQ(store->Attempts(first.id).at(0).cells, end.cells);

    // Past the deadline only a station no run holds ends "missed the deadline".
    EXPECT_FALSE(store->MissDeadline(first.id)) << "a finished station";
    const auto missed = store->MissDeadline(store->Stations().at(1).id);
    ASSERT_TRUE(missed);
    EXPECT_EQ(missed->StateText(), std::string("failed: ") + kMissedDeadline);
}

TEST(PgStore, RefusesADuplicateNameAndANewerSchema)
{
    ORVO_NEED_PG_SERVER();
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
    ORVO_NEED_PG_SERVER();
    constexpr int kStations = 60;
    PgCampaignStore::Create(Server().Uri(), "many runs", SomeStations(kStations));
    std::mutex mutex;
    std::map<std::int64_t, int> claims;
    std::vector<std::thread> runs;
    for (int run = 0; run < 4; ++run) {
        runs.emplace_back([&, run] {
            // Each run has its own connection, as a machine of its own would.
            auto store = PgCampaignStore::Open(Server().Uri(), "many runs");
            while (auto claim = store->ClaimNext(false, "modem " + std::to_string(run))) {
                {
                    std::lock_guard lock(mutex);
                    ++claims[claim->stationId];
                }
                store->EndAttempt(claim->attemptId, claim->stationId, Done(), 0);
            }
        });
    }
    for (std::thread& run : runs) run.join();
    ASSERT_EQ(claims.size(), static_cast<std::size_t>(kStations));
    for (const auto& [station, count] : claims) EXPECT_EQ(count, 1) << "station " << station;
    auto store = PgCampaignStore::Open(Server().Uri(), "many runs");
    for (const StationRecord& station : store->Stations()) EXPECT_EQ(station.state, StationState::kDone);
    EXPECT_EQ(store->AllAttempts().size(), static_cast<std::size_t>(kStations));
    // A direct link serves none of these modem stations.
    EXPECT_FALSE(store->ClaimNext(true, "COM1"));
}

TEST(PgStore, AStationHeldOrFinishedElsewhereIsTaken)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "held", SomeStations(1));
    auto first = PgCampaignStore::Open(Server().Uri(), "held");
    auto second = PgCampaignStore::Open(Server().Uri(), "held");
    const std::int64_t id = first->Stations()[0].id;
    const std::int64_t attempt = first->BeginAttempt(id, "modem 0", false, 0);
    EXPECT_THROW(second->BeginAttempt(id, "modem 1", false, 0), StationTaken);
    first->EndAttempt(attempt, id, Done(), 0);
    EXPECT_THROW(second->BeginAttempt(id, "modem 1", false, 0), StationTaken);
    EXPECT_EQ(first->Links().at(0).stationsDone, 1);
}

// The stations announced to a store that follows them, once they have arrived (notifications
// come on their own time); nothing after a few seconds is nothing.
std::vector<std::int64_t> Announced(CampaignJournal& store, std::size_t expected)
{
    std::vector<std::int64_t> ids;
    for (int look = 0; look < 500 && ids.size() < expected; ++look) {
        const CampaignJournal::StationChanges changes = store.TakeChangedStations();
        EXPECT_FALSE(changes.all);
        ids.insert(ids.end(), changes.stations.begin(), changes.stations.end());
        if (ids.size() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ids;
}

// A window that follows the stations learns which changed, here or on another machine: each
// claim and end names its station, once per look, and another campaign's stations never. A
// waiting run is woken by the ends only, as before: a claim leaves it nothing to take.
TEST(PgStore, AFollowerIsToldWhichStationsChanged)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "followed", SomeStations(3));
    PgCampaignStore::Create(Server().Uri(), "beside", SomeStations(1));
    auto follower = PgCampaignStore::Open(Server().Uri(), "followed");
    auto waiting = PgCampaignStore::Open(Server().Uri(), "followed");
    auto run = PgCampaignStore::Open(Server().Uri(), "followed");
    auto other = PgCampaignStore::Open(Server().Uri(), "beside");
    // What happened before it listened is not known: the first look says so.
    EXPECT_TRUE(follower->TakeChangedStations().all);
    const std::uint64_t seen = waiting->ChangeCount();
    const std::int64_t id = run->Stations().at(1).id;

    const std::int64_t mine = other->BeginAttempt(other->Stations().at(0).id, "COM2", false, 0);
    const std::int64_t attempt = run->BeginAttempt(id, "modem 0", false, 0);
    EXPECT_EQ(Announced(*follower, 1), std::vector<std::int64_t>{id});
    EXPECT_EQ(waiting->ChangeCount(), seen);
    run->EndAttempt(attempt, id, Done(), 0);
    other->EndAttempt(mine, other->Stations().at(0).id, Done(), 0);
    EXPECT_EQ(Announced(*follower, 1), std::vector<std::int64_t>{id});
    for (int look = 0; look < 500 && waiting->ChangeCount() == seen; ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(waiting->ChangeCount(), seen + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const CampaignJournal::StationChanges after = follower->TakeChangedStations();
    EXPECT_FALSE(after.all);
    EXPECT_TRUE(after.stations.empty());
}

TEST(PgStore, AnExpiredLeaseIsTakenOverAndTheOldRunCannotWrite)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "takeover", SomeStations(1));
    auto first = PgCampaignStore::Open(Server().Uri(), "takeover");
    auto second = PgCampaignStore::Open(Server().Uri(), "takeover");
    const std::int64_t id = first->Stations()[0].id;

    // The first machine "dies" with a lease that runs out at once.
    first->SetLease(-1);
    const std::int64_t held = first->BeginAttempt(id, "modem 0", false, 0);
    StationRecord taken;
    const std::int64_t attempt = second->BeginAttempt(id, "modem 1", false, 0, &taken);
    EXPECT_GT(second->FenceOf(attempt), first->FenceOf(held));
    EXPECT_TRUE(taken.checkFirst) << "the console may hold what the first run sent";

    // The first machine comes back: neither its renewal nor its result is taken.
    EXPECT_FALSE(first->RenewLease(held));
    EXPECT_THROW(first->EndAttempt(held, id, Done(), 0), SupersededClaim);
    // A write with a forged, older fencing number is refused by the database the same way.
    const std::int64_t real = second->FenceOf(attempt);
    second->ForgeFence(attempt, real - 1);
    EXPECT_THROW(second->EndAttempt(attempt, id, Done(), 0), SupersededClaim);
    second->ForgeFence(attempt, real);
    EXPECT_TRUE(second->RenewLease(attempt));

    second->EndAttempt(attempt, id, Done(), 0);
    const std::vector<AttemptRecord> attempts = second->Attempts(id);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].result, "interrupted");
    EXPECT_EQ(attempts[1].result, "done");
    EXPECT_TRUE(attempts[1].check);
    EXPECT_EQ(attempts[1].differencesSent, Done().differencesSent);
    EXPECT_EQ(attempts[1].cells, Done().cells);
    EXPECT_EQ(second->Stations()[0].state, StationState::kDone);
}

TEST(PgStore, RetriesWaitForTheirTimeAndAWithdrawnAttemptLeavesNoTrace)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "retry", SomeStations(1));
    auto store = PgCampaignStore::Open(Server().Uri(), "retry");
    auto claim = store->ClaimNext(false, "modem 0");
    ASSERT_TRUE(claim);
    AttemptEnd busy;
    busy.state = StationState::kRetry;
    busy.reason = "BUSY";
    busy.result = "retry: BUSY";
    busy.nextAtMs = store->NowMs() + 600000;
    store->EndAttempt(claim->attemptId, claim->stationId, busy, 0);
    EXPECT_FALSE(store->ClaimNext(false, "modem 0")) << "a retry was taken before its time";
    EXPECT_EQ(store->Stations()[0].attempts, 1);

    // A link that failed before its call takes its attempt back.
    const StationRecord before = store->Stations()[0];
    const std::int64_t attempt = store->BeginAttempt(before.id, "modem 1", false, 0);
    store->WithdrawAttempt(attempt, before);
    EXPECT_EQ(store->Stations()[0].StateText(), before.StateText());
    EXPECT_EQ(store->Attempts(before.id).size(), 1u);
}

TEST(PgStore, AnEndWrittenAgainAfterALostReplyIsTakenOnce)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "again", SomeStations(1));
    auto store = PgCampaignStore::Open(Server().Uri(), "again");
    const std::int64_t id = store->Stations()[0].id;
    const std::int64_t attempt = store->BeginAttempt(id, "modem 0", false, 0);
    const std::int64_t fence = store->FenceOf(attempt);
    store->EndAttempt(attempt, id, Done(), 0);
    store->ForgeFence(attempt, fence);  // as it was before the reply was lost
    EXPECT_NO_THROW(store->EndAttempt(attempt, id, Done(), 0));
    EXPECT_EQ(store->Stations()[0].attempts, 1);
    EXPECT_EQ(store->Attempts(id).size(), 1u);
}

TEST(PgStore, ALostServerIsSaidAndTheRunGoesOnWhenItIsBack)
{
    ORVO_NEED_PG_SERVER();
    PgCampaignStore::Create(Server().Uri(), "lost", SomeStations(2));
    auto store = PgCampaignStore::Open(Server().Uri(), "lost");
    const auto claim = store->ClaimNext(false, "modem 0");
    ASSERT_TRUE(claim);

    Server().Stop();
    EXPECT_THROW(store->EndAttempt(claim->attemptId, claim->stationId, Done(), 0), DatabaseLost);
    EXPECT_THROW(store->ClaimNext(false, "modem 0"), DatabaseLost);
    EXPECT_FALSE(store->Reconnect());
    ASSERT_TRUE(Server().Start());
    ASSERT_TRUE(store->Reconnect());

    // Nothing of the lost call was written: the end goes in now, and the other station is next.
    store->EndAttempt(claim->attemptId, claim->stationId, Done(), 0);
    const auto next = store->ClaimNext(false, "modem 0");
    ASSERT_TRUE(next);
    EXPECT_NE(next->stationId, claim->stationId);
    const std::vector<StationRecord> stations = store->Stations();
    EXPECT_EQ(stations[0].state, StationState::kDone);
    EXPECT_EQ(stations[1].state, StationState::kRunning);
}

}  // namespace
}  // namespace orvo::campaign
