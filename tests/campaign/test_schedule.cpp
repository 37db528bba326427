// The campaign's time window and the clock setting: the times as they are written, the run
// waiting for "not before", stations ending "missed the deadline" without a frame, and the
// consoles' clocks set in the station's session.
#include "campaign/campaign_runner.h"
#include "campaign/campaign_schedule.h"
#include "campaign/console_clock.h"
#include "campaign_fixture.h"
#include "link/connection.h"
#include "sim/simulated_console.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <set>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::StationDoc;
using test::TempFolder;

// One table drives three outcomes. A positive value is compared to the exact instant and zone, -1
// is checked against the C library's own local-time conversion, and 0 must yield no value together
// with an error text. An added case has to pick one of these through its second field.
TEST(ScheduleTime, TakesLocalTimesAndIso8601WithItsOffsetRefusesTheRest)
{
    struct Case {
        const char* text;
        std::int64_t utcSeconds;  // -1: local time, worked out below; 0: refused
        const char* zone;
    };
    // The offset is subtracted to get UTC: 05:00 at +01:00 is 04:00Z, so 1799121600 is 3600 less
    // than the first row, while 05:00:30 at -02:30 is 07:30:30Z, which gives 1799134230.
    const Case cases[] = {
        {"2027-01-05T05:00:00Z", 1799125200, "UTC"},
        {"2027-01-05T05:00+01:00", 1799121600, "+01:00"},
        {"2027-01-05T05:00:30-0230", 1799134230, "-02:30"},
        {"2027-01-05T05:00:00+05", 1799107200, "+05:00"},
        {"2027-01-05 05:00", -1, nullptr},
        {"2027-01-05 05:00:59", -1, nullptr},
        {"2027-02-29 05:00", 0, nullptr},  // no such day
        {"2028-02-29 05:00", -1, nullptr},
        {"2027-01-05 24:00", 0, nullptr},
        {"2027-01-05 05:00+01:00", 0, nullptr},  // an offset goes with the T form
        {"2027-01-05T05:00:00+25:00", 0, nullptr},
        {"2027-1-5 5:00", 0, nullptr},
        {"tomorrow 05:00", 0, nullptr},
        {"2027-01-05 05:00 ", 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto time = ParseScheduleTime(c.text, error);
        ASSERT_EQ(time.has_value(), c.utcSeconds != 0) << c.text << ": " << error;
        if (!time) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        if (c.utcSeconds > 0) {
            EXPECT_EQ(time->ms, c.utcSeconds * 1000) << c.text;
            EXPECT_EQ(time->zone, c.zone) << c.text;
        } else {
            // atoi stops at the first character that is no digit, so the fixed offsets 0, 5, 8, 11
            // and 14 pick out year, month, day, hour and minute. tm counts years from 1900 and
            // months from 0.
            std::tm local{};
            local.tm_year = std::atoi(c.text) - 1900;
            local.tm_mon = std::atoi(c.text + 5) - 1;
            local.tm_mday = std::atoi(c.text + 8);
            local.tm_hour = std::atoi(c.text + 11);
            local.tm_min = std::atoi(c.text + 14);
            // In the form without seconds, index 16 is the string's terminating null, so reading
            // it is valid and the seconds become 0.
            local.tm_sec = c.text[16] == ':' ? std::atoi(c.text + 17) : 0;
            // -1 leaves it to mktime to decide whether daylight saving time applies on that date;
            // a fixed 0 or 1 could shift the expected time by an hour.
            local.tm_isdst = -1;
            EXPECT_EQ(time->ms, static_cast<std::int64_t>(std::mktime(&local)) * 1000) << c.text;
            // The zone text of a local time depends on the machine running the test, so it is only
            // required not to be empty.
            EXPECT_FALSE(time->zone.empty());
        }
    }
}

TEST(ScheduleTime, TheCampaignFileKeepsTheWindowAndAnOlderFileHasNone)
{
    TempFolder folder;
    const std::string path = folder.path + "/c.orvocampaign";
    CampaignStore::Create(path, "c", {{"/x.ocf", "X", "1", true, {}}}, 1);
    EXPECT_EQ(CampaignStore::Open(path)->Schedule(), CampaignSchedule{});
    // The window runs from 05:00 to 05:30 UTC, 1800000 ms apart. All four fields differ from an
    // empty schedule, so losing one in the file makes the comparison below fail.
    const CampaignSchedule schedule{1799125200000, 1799127000000, "CET", true};
    CampaignStore::Open(path)->SetSchedule(schedule);
    EXPECT_EQ(CampaignStore::OpenReadOnly(path)->Schedule(), schedule);
}

// Stations on simulated consoles, one console each, reached through the fixture's connect.
struct Window : ::testing::Test {
    TempFolder folder;
    // Held by pointer so that a console keeps its address when the vector grows; consoleOf points
    // at the same objects without owning them.
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    std::map<std::string, sim::SimulatedConsole*> consoleOf;
    // Kept in the order of the AddStation calls. FramesTo and the tests use the same index here
    // and in the store's Stations().
    std::vector<NewStation> stations;
    std::unique_ptr<CampaignStore> store;
    // Guards connectedAt, and in the deadline test the list of reported states, because the
    // runner's callbacks may come from more than one thread.
    std::mutex mutex;
    std::vector<std::int64_t> connectedAt;  // when each connect was asked for
    // Slept through inside connect, after the time of asking is recorded. This lets a test place
    // the deadline in the middle of a call.
    std::chrono::milliseconds connectDelay{0};
    std::set<std::string> busy;  // station files whose number is engaged

    // Saves a station file and starts a console holding the same configuration, so file and
    // console agree at the outset. Call it before CreateStore, which hands the list collected here
    // to the store. A failed ASSERT leaves only this helper, not the test that called it.
    void AddStation(const std::string& name, const std::string& faults = {})
    {
        const COrvoConfigureDoc file = StationDoc(name);
        const std::string path = test::SaveStation(folder.path, name + ".ocf", file);
        sim::ConsoleOptions options;
        options.config = file.m_config;
        consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        ASSERT_EQ(consoles.back()->Start(), 0);
        if (!faults.empty()) {
            ASSERT_TRUE(consoles.back()->SetFaults(faults));
        }
        consoleOf[path] = consoles.back().get();
        const PlannedPrice price{1, "Regular", PricesOf(file.m_config, 1), {2049, 2099, 2199}};
        stations.push_back({path, name, "555-01" + std::to_string(stations.size()), true, {price}});
    }

    void CreateStore(const CampaignSchedule& schedule)
    {
        store = CampaignStore::Create(folder.path + "/c.orvocampaign", "c", stations, 1);
        store->SetSchedule(schedule);
    }

    RunnerOptions Options()
    {
        RunnerOptions options;
        options.timings = test::FastTimings();
        // Far longer than the deadlines used below, so a run that sat out a retry would show up in
        // its elapsed time.
        options.retryWait = 10s;
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            {
                // The lock ends with this block, before the sleep, so that calls on two links can
                // overlap.
                std::lock_guard lock(mutex);
                connectedAt.push_back(CampaignRunner::NowMs());
            }
            std::this_thread::sleep_for(connectDelay);
            // An engaged number also costs the full connectDelay, then returns a reason and no
            // connection.
            if (busy.count(station.path) != 0) {
                ConnectOutcome outcome;
                outcome.reason = "BUSY";
                return outcome;
            }
            // Only the device is replaced. It is looked up by station, not by link, so whichever
            // link takes a station reaches that station's console, and the COM names are never
            // opened by this function.
            CampaignLink wired = link;
            wired.device = consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, test::FastTimings(), {});
        };
        return options;
    }

    int FramesTo(std::size_t station) { return consoleOf.at(stations[station].path)->FramesReceived(); }
};

TEST_F(Window, NothingIsCalledBeforeTheNotBeforeTime)
{
    AddStation("north");
    AddStation("south");
    const std::int64_t notBefore = CampaignRunner::NowMs() + 400;
    // A 0 as the second value means no deadline, just as a 0 in first place means no start to wait
    // for.
    CreateStore({notBefore, 0, "UTC", false});
    RunnerOptions options = Options();
    std::atomic<int> waits{0};
    std::int64_t saidUntil = 0;
    options.waiting = [&](std::int64_t until) {
        ++waits;
        saidUntil = until;
    };
    CampaignLink one{"COM1", false, {}, {}};
    CampaignLink two{"COM2", false, {}, {}};
    CampaignRunner runner(*store, {one, two}, options);
    EXPECT_EQ(runner.Run().done, 2);
    // Two links wait for the same time, yet the wait is announced once for the whole run.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(saidUntil, notBefore);
    ASSERT_EQ(connectedAt.size(), 2u);
    for (const std::int64_t at : connectedAt) EXPECT_GE(at, notBefore);
}

TEST_F(Window, ACancelEndsTheWaitAndNothingIsCalled)
{
    AddStation("north");
    CreateStore({CampaignRunner::NowMs() + 60000, 0, "UTC", false});
    RunnerOptions options = Options();
    CampaignRunner* running = nullptr;
    // The callback needs the runner, which is built from these options, so it captures the pointer
    // by reference. The pointer must be set before Run, since the callback follows it during the
    // wait.
    options.waiting = [&](std::int64_t) { running->Cancel(); };
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, options);
    running = &runner;
    const RunSummary summary = runner.Run();
    EXPECT_TRUE(summary.cancelled);
    EXPECT_TRUE(connectedAt.empty());
    // Cancelling during the wait is not a failure: the station stays pending.
    EXPECT_EQ(store->Stations()[0].state, StationState::kPending);
}

TEST_F(Window, StationsNotDoneByTheDeadlineMissItWithoutAFrame)
{
    // A and B busy (each a retry in 10 s, after the deadline); C pending behind them on the
    // one link when the deadline passes during B's call.
    AddStation("a");
    AddStation("b");
    AddStation("c");
    busy = {stations[0].path, stations[1].path};
    // On the one link, A's call takes about 0 to 200 ms and B's about 200 to 400 ms, so the
    // deadline at 300 ms falls within B's call and C's turn comes too late.
    connectDelay = 200ms;
    CreateStore({0, CampaignRunner::NowMs() + 300, "UTC", false});
    RunnerOptions options = Options();
    std::vector<std::string> said;
    options.changed = [&](const StationRecord& station) {
        std::lock_guard lock(mutex);
        said.push_back(station.systemName + ": " + station.StateText());
    };
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, options);
    const auto started = std::chrono::steady_clock::now();
    const RunSummary summary = runner.Run();
    // The run should last roughly 400 ms. Five seconds leaves room for a slow machine and still
    // lies well below the 10 s retry wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the retry wait outlived the deadline";
    EXPECT_EQ(summary.failed, 3);
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kFailed) << station.systemName;
        EXPECT_EQ(station.reason, kMissedDeadline) << station.systemName;
    }
    EXPECT_EQ(FramesTo(0) + FramesTo(1) + FramesTo(2), 0);
    // C is failed without a call and A while awaiting its retry; both must be reported through the
    // changed callback as well as stored.
    EXPECT_NE(std::find(said.begin(), said.end(), "c: failed: missed the deadline"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "a: failed: missed the deadline"), said.end());
    // C was never tried.
    EXPECT_TRUE(store->Attempts(store->Stations()[2].id).empty());
}

TEST_F(Window, ACallThatComesUpAfterTheDeadlineSendsNothing)
{
    AddStation("north");
    // The call is asked for before the deadline at 200 ms and is answered at about 400 ms, so the
    // deadline has to be checked again once the connection is up.
    connectDelay = 400ms;
    CreateStore({0, CampaignRunner::NowMs() + 200, "UTC", false});
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, Options());
    runner.Run();
    const StationRecord station = store->Stations()[0];
    EXPECT_EQ(station.state, StationState::kFailed);
    EXPECT_EQ(station.reason, kMissedDeadline);
    EXPECT_EQ(FramesTo(0), 0);
    const std::vector<AttemptRecord> attempts = store->Attempts(station.id);
    // Unlike a station never called, this one has an attempt on record, since its call was made.
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].result, "failed: missed the deadline");
}

TEST_F(Window, SetClockGivesEachConsoleTheMachinesTimeAndRecordsHowFarOffItWas)
{
    AddStation("north");
    AddStation("south");
    for (auto& console : consoles) {
        ConsoleConfig held = console->Config();
        held.SetDate(1, 1, 20);  // 2020-01-01 00:00:00, far behind
        held.SetTime(0, 0, 0, 0, 0);
        console->SetConfig(held);
    }
    // With both times 0 the run starts at once and has no deadline; the last value asks for the
    // clocks to be set.
    CreateStore({0, 0, "", true});
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}, {"COM2", false, {}, {}}}, Options());
    EXPECT_EQ(runner.Run().done, 2);
    const std::time_t now = std::time(nullptr);
    for (std::size_t i = 0; i < 2; ++i) {
        const sim::SimulatedConsole& console = *consoleOf.at(stations[i].path);
        ASSERT_TRUE(console.LastDateSet() && console.LastTimeSet());
        // The date and time the console received are put back into a configuration so that
        // ConsoleMoment can turn them into one instant comparable with now.
        ConsoleConfig clock;
        clock.SetDate(console.LastDateSet()->month, console.LastDateSet()->day, console.LastDateSet()->year);
        clock.SetTime(console.LastTimeSet()->hour, console.LastTimeSet()->minute, console.LastTimeSet()->second, 0,
                      0);
        const auto moment = ConsoleMoment(clock);
        ASSERT_TRUE(moment);
        // now is read after the run, so it may be slightly later than the time sent; two seconds
        // cover that and the rounding to whole seconds.
        EXPECT_LE(std::llabs(static_cast<long long>(*moment - now)), 2);
        const std::vector<AttemptRecord> attempts = store->Attempts(store->Stations()[i].id);
        ASSERT_EQ(attempts.size(), 1u);
        // The number of seconds grows with the day the test is run, so only the text on either
        // side of it is checked.
        EXPECT_NE(attempts[0].result.find("; clock set (it was "), std::string::npos) << attempts[0].result;
        EXPECT_NE(attempts[0].result.find(" s behind)"), std::string::npos) << attempts[0].result;
    }
}

TEST(ClockSetting, SaysHowFarOffTheConsoleWas)
{
    // The offset is console time minus true time: positive is ahead, negative is behind and
    // printed without its sign. No value at all is told apart from 0, which means right.
    EXPECT_EQ((ClockSetting{true, 75, ""}).Text(), "clock set (it was 75 s ahead)");
    EXPECT_EQ((ClockSetting{true, -3, ""}).Text(), "clock set (it was 3 s behind)");
    EXPECT_EQ((ClockSetting{true, 0, ""}).Text(), "clock set (it was right)");
    EXPECT_EQ((ClockSetting{true, std::nullopt, ""}).Text(), "clock set (it showed no time)");
    // When the setting failed, the reason is given and the measured offset of 5 s is left out.
    EXPECT_EQ((ClockSetting{false, 5, "the console refused it"}).Text(), "clock not set: the console refused it");
}

}  // namespace
}  // namespace orvo::campaign
