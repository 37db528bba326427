// `orvoconf campaign run` as real processes: a second run of a campaign that is being run is
// refused before it opens a port, and a run interrupted while a silent console is being
// logged in to ends at once with "Interrupted." and 128 + the signal.
#include "campaign/campaign_store.h"
#include "campaign_fixture.h"
#include "process_fixture.h"

#include <fstream>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;

// A campaign of `count` stations, each with its own number and its own Regular price.
struct CampaignFiles {
    test::TempFolder folder;
    std::string config = folder.path + "/config";
    std::string campaign = folder.path + "/spring";
    std::vector<std::string> stationFiles;

    CampaignFiles(int count, bool modem)
    {
        const std::string log = folder.path + "/new.log";
        std::vector<std::string> args = {"campaign", "new", campaign, "--prices", folder.path + "/p.csv"};
        std::string csv = "station,product,self\n";
        for (int i = 0; i < count; ++i) {
            const std::string name = "station-" + std::to_string(i);
            COrvoConfigureDoc doc = test::StationDoc(name);
            doc.m_strTelephone = "555-020" + std::to_string(i);
            doc.m_bDirectConnection = modem ? 0 : 1;
            stationFiles.push_back(test::SaveStation(folder.path, name + ".ocf", doc));
            args.push_back(stationFiles.back());
            csv += name + ",1,2.0" + std::to_string(50 + i) + "\n";
        }
        std::ofstream(folder.path + "/p.csv") << csv;
        EXPECT_EQ(WaitExit(Spawn(args, config, log), 30s), 0) << Slurp(log);
    }
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(CampaignRuns, ASecondRunOfACampaignBeingRunIsRefusedBeforeItOpensAPort)
{
    CampaignFiles files(2, false);
    SimProcess console(files.folder.path, files.stationFiles[0]);
    ASSERT_FALSE(console.device.empty()) << Slurp(console.log);
    const std::vector<std::string> run = {"campaign",     "run",        files.campaign, "--port",
                                          console.device, "--pause-ms", "300"};
    const std::string firstLog = files.folder.path + "/first.log";
    const pid_t first = Spawn(run, files.config, firstLog);
    ASSERT_TRUE(WaitFor([&] { return console.Frames() >= 1; }, 10s)) << Slurp(firstLog);

    // The second terminal, on the same campaign, while the first works.
    const std::string secondLog = files.folder.path + "/second.log";
    const int framesBefore = console.Frames();
    EXPECT_EQ(WaitExit(Spawn(run, files.config, secondLog), 10s), 2) << Slurp(secondLog);
    EXPECT_NE(Slurp(secondLog).find(files.campaign + " is being run by process " + std::to_string(first) + ".\n"),
              std::string::npos)
        << Slurp(secondLog);
    EXPECT_EQ(Slurp(secondLog).find(" done, "), std::string::npos) << Slurp(secondLog);
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first run was still working";
    EXPECT_GE(console.Frames(), framesBefore);

    EXPECT_EQ(WaitExit(first, 60s), 0) << Slurp(firstLog);
    // Each station's prices reached the console once: nobody worked them twice.
    EXPECT_EQ(console.PriceWrites(), 2) << Slurp(console.log);
    auto store = CampaignStore::OpenReadOnly(files.campaign + ".orvocampaign");
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kDone);
        EXPECT_EQ(store->Attempts(station.id).size(), 1u) << station.systemName;
    }
    // Once the first has ended, the campaign is free again.
    EXPECT_EQ(WaitExit(Spawn(run, files.config, secondLog), 30s), 0) << Slurp(secondLog);
    EXPECT_NE(Slurp(secondLog).find("The campaign is finished; nothing to do.\n"), std::string::npos);
}

struct InterruptCase {
    int signal;
    int status;
};

class InterruptedRun : public ::testing::TestWithParam<InterruptCase> {};

// The console behind the modem is silent: the log-in would try it for more than a minute.
TEST_P(InterruptedRun, EndsAtTheNextWaitWithInterruptedAndTheSignalsStatus)
{
    CampaignFiles files(1, true);
    SimProcess console(files.folder.path, files.stationFiles[0],
                       {"--modem", "--connect-delay", "50", "--faults", "*:silence:*"});
    ASSERT_FALSE(console.device.empty()) << Slurp(console.log);
    const std::string log = files.folder.path + "/run.log";
    const pid_t run = Spawn({"campaign", "run", files.campaign, "--modem", console.device}, files.config, log);
    ASSERT_TRUE(WaitFor([&] { return Slurp(log).find("station-0: running on modem ") != std::string::npos; }, 10s))
        << Slurp(log);
    std::this_thread::sleep_for(300ms);  // dialled, logging in
    kill(run, GetParam().signal);
    EXPECT_EQ(WaitExit(run, 10s), GetParam().status) << Slurp(log);
    const std::string said = Slurp(log);
    EXPECT_NE(said.find("\nInterrupted.\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("run it again"), std::string::npos) << said;

    // Nothing was counted against the station; it waits for the next run.
    auto store = CampaignStore::OpenReadOnly(files.campaign + ".orvocampaign");
    const StationRecord station = store->Stations().at(0);
    EXPECT_EQ(station.state, StationState::kPending);
    EXPECT_EQ(station.attempts, 0);
    EXPECT_EQ(console.PriceWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(InterruptCase{SIGINT, 130}, InterruptCase{SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<InterruptCase>& c) {
                             return c.param.signal == SIGINT ? "CtrlC" : "Term";
                         });

}  // namespace
}  // namespace orvo::campaign
