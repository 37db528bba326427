// `orvoconf campaign run` killed with SIGKILL at many points, then run again: every station
// ends done, every console received its prices exactly once, and the station that was running
// at the kill was compared before anything was sent again.
#include "campaign/campaign_store.h"
#include "campaign/price_plan.h"
#include "campaign_fixture.h"
#include "process_fixture.h"

#include <fstream>
#include <random>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;

constexpr int kStations = 4;

// One console serves every station over the one port, as a technician's cable would in turn;
// each station plans its own Regular price, so each must reach the console exactly once.
struct KillPoint {
    int frames;  // the console has taken in this many frames when the kill comes
};

class KillAndRerun : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KillAndRerun, LeavesEveryStationDoneExactlyOnce)
{
    test::TempFolder folder;
    const std::string config = folder.path + "/config";
    const std::string log = folder.path + "/orvoconf.log";
    std::vector<std::string> args = {"campaign", "new", folder.path + "/spring", "--prices",
                                     folder.path + "/p.csv"};
    std::string csv = "station,product,self\n";
    for (int i = 0; i < kStations; ++i) {
        const std::string name = "station-" + std::to_string(i);
        COrvoConfigureDoc doc = test::StationDoc(name);
        doc.m_strTelephone = "555-010" + std::to_string(i);  // four stations, each its own
        args.push_back(test::SaveStation(folder.path, name + ".ocf", doc));
        csv += name + ",1,2.0" + std::to_string(50 + i) + "\n";
    }
    {
        std::ofstream(folder.path + "/p.csv") << csv;
    }
    ASSERT_EQ(WaitExit(Spawn(args, config, log), 30s), 0) << Slurp(log);
    SimProcess console(folder.path, args[5]);
    ASSERT_FALSE(console.device.empty()) << Slurp(console.log);

    // Short pauses after each item keep the test fast; the kill still lands inside them too.
    const std::vector<std::string> run = {"campaign",   "run", folder.path + "/spring", "--port", console.device,
                                          "--pause-ms", "50"};
    const pid_t first = Spawn(run, config, log);
    for (int i = 0; i < 3000 && console.Frames() < GetParam().frames; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GE(console.Frames(), GetParam().frames) << Slurp(log);
    // A little later still, a different moment inside the frame each time.
    std::mt19937 random(static_cast<unsigned>(GetParam().frames));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);

    EXPECT_EQ(WaitExit(Spawn(run, config, log), 60s), 0) << Slurp(log) << Slurp(console.log);
    EXPECT_EQ(console.PriceWrites(), kStations) << Slurp(log);

    auto store = CampaignStore::Open(folder.path + "/spring.orvocampaign");
    int interrupted = 0;
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kDone) << station.systemName;
        const auto attempts = store->Attempts(station.id);
        for (std::size_t i = 0; i < attempts.size(); ++i) {
            if (attempts[i].result != "interrupted") continue;
            ++interrupted;
            // What follows an interruption is a check against the console.
            ASSERT_LT(i + 1, attempts.size());
            EXPECT_TRUE(attempts[i + 1].check);
        }
    }
    EXPECT_LE(interrupted, 1);
    // Running it once more does nothing.
    EXPECT_EQ(WaitExit(Spawn(run, config, log), 30s), 0);
    EXPECT_EQ(console.PriceWrites(), kStations);
}

// A run killed during a call leaves the simulated modem online: a pseudo-terminal carries no DTR
// to hang it up. The next run finds it deaf to its initialisation, escapes, hangs up and goes on.
TEST(KillAndRerunModem, AModemLeftOnlineIsHungUpAndTheStationDone)
{
    test::TempFolder folder;
    const std::string config = folder.path + "/config";
    const std::string log = folder.path + "/orvoconf.log";
    COrvoConfigureDoc doc = test::StationDoc("dialled");
    doc.m_bDirectConnection = 0;
    const std::string station = test::SaveStation(folder.path, "dialled.ocf", doc);
    {
        std::ofstream(folder.path + "/p.csv") << "station,product,self\ndialled,1,2.059\n";
    }
    ASSERT_EQ(
        WaitExit(Spawn({"campaign", "new", folder.path + "/dial", "--prices", folder.path + "/p.csv", station},
                       config, log),
                 30s),
        0)
        << Slurp(log);
    SimProcess modem(folder.path, station, {"--modem", "--connect-delay", "100"});
    ASSERT_FALSE(modem.device.empty()) << Slurp(modem.log);

    const std::vector<std::string> run = {"campaign",   "run", folder.path + "/dial", "--modem", modem.device,
                                          "--pause-ms", "50"};
    const pid_t first = Spawn(run, config, log);
    // Killed as soon as the call is up: the modem is online.
    const auto connected = [&modem] { return Count(modem.log, "modem > CONNECT", "") > 0; };
    for (int i = 0; i < 10000 && !connected(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(connected()) << Slurp(log) << Slurp(modem.log);
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);

    EXPECT_EQ(WaitExit(Spawn(run, config, log), 90s), 0) << Slurp(log) << Slurp(modem.log);
    EXPECT_EQ(modem.PriceWrites(), 1) << Slurp(log);
    auto store = CampaignStore::Open(folder.path + "/dial.orvocampaign");
    for (const StationRecord& s : store->Stations()) EXPECT_EQ(s.state, StationState::kDone) << s.systemName;
}

// Ten frames per station: three to log in (1-3), the console setup read (4), the price read
// (5), the configuration version (6), the price write (7), the console setup (8), the read back
// (9), the sign-off (10). Every frame of the first station; the price read, write and read back
// of the second; the price write of the third and fourth.
INSTANTIATE_TEST_SUITE_P(Points, KillAndRerun,
                         ::testing::Values(KillPoint{1}, KillPoint{2}, KillPoint{3}, KillPoint{4}, KillPoint{5},
                                           KillPoint{6}, KillPoint{7}, KillPoint{8}, KillPoint{9}, KillPoint{10},
                                           KillPoint{15}, KillPoint{17}, KillPoint{19}, KillPoint{27},
                                           KillPoint{37}),
                         [](const ::testing::TestParamInfo<KillPoint>& point) {
                             return "AfterFrame" + std::to_string(point.param.frames);
                         });

}  // namespace
}  // namespace orvo::campaign
