// `orvoconf campaign run` killed with SIGKILL at many points, then run again: every station
// ends done, every console received its prices exactly once, and the station that was running
// at the kill was compared before anything was sent again.
#include "campaign/campaign_store.h"
#include "campaign/price_plan.h"
#include "campaign_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;

// Starts program with these arguments, standard output into out and standard error into
// log, XDG_CONFIG_HOME at config.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& config,
            const std::string& out, const std::string& log)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The port lock files go into the test's folder, not the system's lock folder.
        setenv("ORVO_LOCK_DIR", config.substr(0, config.rfind('/')).c_str(), 1);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (outFd >= 0) dup2(outFd, 1);
        if (logFd >= 0) dup2(logFd, 2);
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(path.data());
        std::vector<std::string> copy = args;
        for (std::string& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& config, const std::string& log)
{
    return Start(ORVOCONF_PATH, args, config, log, log);
}

int WaitExit(pid_t child, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines of the console's frame log that contain both texts.
int Count(const std::string& log, const std::string& text, const std::string& also)
{
    std::istringstream in(Slurp(log));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find(text) != std::string::npos && line.find(also) != std::string::npos ? 1 : 0;
    }
    return count;
}

// orvo-sim as a process of its own, paced like a 9600 baud line, logging every frame.
struct SimProcess {
    pid_t pid = -1;
    std::string out, log, device;
    SimProcess(const std::string& folder, const std::string& config, std::vector<std::string> options = {})
        : out(folder + "/sim.out"), log(folder + "/sim.log")
    {
        options.insert(options.end(), {"--pace", "--config", config});
        pid = Start(ORVO_SIM_PATH, options, folder + "/config", out, log);
        for (int i = 0; i < 500 && device.empty(); ++i) {
            std::this_thread::sleep_for(10ms);
            std::istringstream in(Slurp(out));
            std::getline(in, device);
        }
    }
    ~SimProcess()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // Frames the console took in ("rx <" lines with their bytes; ACK and NAK carry none).
    int Frames() const { return Count(log, " rx < ", ": 02 "); }
    int PriceWrites() const { return Count(log, " rx < ", "class 12 code 04 "); }
};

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
        args.push_back(test::SaveStation(folder.path, name + ".ocf", test::StationDoc(name)));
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
