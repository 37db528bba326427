// orvoconf on pseudo-terminals as an ordinary user meets them: a killed run leaves the port
// usable, a port another program has marked with a lock file stays closed while that program
// lives, and a device the user may not open gets a remedy that is safe. The user is uid 65534:
// a child that drops to it when the tests run as root (root ignores file modes and the
// exclusive-open flag), or the tests' own user when that is an ordinary one already.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* g_orvoconf = nullptr;
const char* g_sim = nullptr;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

bool Root() { return ::geteuid() == 0; }

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The user the tests stand for: nobody under root, else the tests' own.
std::string UserName()
{
    const passwd* pw = ::getpwuid(Root() ? kNobody : ::geteuid());
    return pw != nullptr ? pw->pw_name : "";
}

// A folder the user owns, removed at the end.
struct Folder {
    fs::path path;
    Folder()
    {
        char pattern[] = "/tmp/orvo-ports-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path = pattern;
        ::chmod(path.c_str(), 0755);
        if (Root()) [[maybe_unused]]
            int ignored = ::chown(path.c_str(), kNobody, kNoGroup);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

struct Ran {
    int status = -1;  // exit status; -1 killed or timed out
    std::string out, err;
};

// Starts a program with these environment variables added; its output goes into files of `work`.
// As the user when asUser: under root the child drops to uid 65534 before exec.
pid_t Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const fs::path& work, const std::string& name, bool asUser)
{
    const std::string out = (work / (name + ".out")).string();
    const std::string err = (work / (name + ".err")).string();
    const pid_t child = ::fork();
    if (child != 0) return child;
    for (const auto& [key, value] : env) ::setenv(key.c_str(), value.c_str(), 1);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || nullFd < 0) ::_exit(126);
    ::dup2(nullFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (asUser && Root()) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    }
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int Wait(pid_t child, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user's own open of a device, as a process of its own: 0 or errno.
int OpenAsUser(const std::string& device)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (Root() && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(125);
        }
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tests' folder, orvoconf's settings and lock folder inside it, and orvo-sim running.
class PortManners : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        for (const fs::path& sub : {config(), lockFolder()}) {
            fs::create_directories(sub);
            ::chmod(sub.c_str(), 0777);  // the user writes there, the tests too
        }
        env = {{"XDG_CONFIG_HOME", config().string()},
               {"HOME", folder.path.string()},
               {"ORVO_LOCK_DIR", lockFolder().string()}};
    }
    void TearDown() override
    {
        if (m_sim > 0) {
            ::kill(m_sim, SIGTERM);
            ::waitpid(m_sim, nullptr, 0);
        }
    }

    fs::path config() const { return folder.path / "config"; }
    fs::path lockFolder() const { return folder.path / "lock"; }

    // orvo-sim on a pseudo-terminal the user may open; sets device.
    void StartSim(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {g_sim};
        args.insert(args.end(), options.begin(), options.end());
        m_sim = Start(args, {}, folder.path, "sim", false);
        for (int i = 0; i < 1000 && device.empty(); ++i) {
            std::this_thread::sleep_for(5ms);
            std::istringstream in(Slurp(folder.path / "sim.out"));
            std::getline(in, device);
        }
        ASSERT_FALSE(device.empty()) << Slurp(folder.path / "sim.err");
        // Under root the terminal is root's; the user gets what a login's own terminal gives.
        if (Root()) {
            ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
        }
    }
    // Frames the console took in.
    int Frames() const
    {
        std::istringstream in(Slurp(folder.path / "sim.err"));
        int count = 0;
        for (std::string line; std::getline(in, line);) count += Has(line, " rx < ") && Has(line, ": 02 ") ? 1 : 0;
        return count;
    }

    Ran Orvoconf(const std::vector<std::string>& args, bool asUser = true)
    {
        std::vector<std::string> all = {g_orvoconf};
        all.insert(all.end(), args.begin(), args.end());
        Ran r;
        r.status = Wait(Start(all, env, folder.path, "orvoconf", asUser), 60s);
        r.out = Slurp(folder.path / "orvoconf.out");
        r.err = Slurp(folder.path / "orvoconf.err");
        return r;
    }

    // The lock file of the device, by the name terminal programs give it.
    fs::path LockFile() const
    {
        std::string name = device.substr(std::string("/dev/").size());
        for (char& c : name) c = c == '/' ? '_' : c;
        return lockFolder() / ("LCK.." + name);
    }
    void WriteLock(pid_t pid) const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
        std::ofstream(LockFile()) << text;
        ::chmod(LockFile().c_str(), 0644);
    }

    Folder folder;
    std::map<std::string, std::string> env;
    std::string device;

private:
    pid_t m_sim = -1;
};

TEST_F(PortManners, AKilledRetrieveLeavesThePortToTheNextUser)
{
    // The console keeps silent to one request of the retrieve: the kill comes while it waits.
    StartSim({"--faults", "11/03:silence"});
    const std::string system = (folder.path / "station.ocf").string();
    ASSERT_EQ(Orvoconf({"new", system, "--direct", "--name", "Killed"}, false).status, 0);
    std::vector<std::string> all = {g_orvoconf, "retrieve", system, "--port", device};
    const pid_t retrieve = Start(all, env, folder.path, "retrieve", false);
    const auto waiting = [this] { return Has(Slurp(folder.path / "sim.err"), "class 11 code 03"); };
    for (int i = 0; i < 2000 && !waiting(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(waiting()) << Slurp(folder.path / "retrieve.err") << Slurp(folder.path / "sim.err");
    ::kill(retrieve, SIGKILL);
    ::waitpid(retrieve, nullptr, 0);

    // The far side is still open: nothing of the killed run may be left on the line.
    EXPECT_EQ(OpenAsUser(device), 0) << "the port cannot be opened again after a killed run";
    const Ran identify = Orvoconf({"identify", "--port", device});
    EXPECT_EQ(identify.status, 0) << identify.err << Slurp(folder.path / "sim.err");
    EXPECT_TRUE(Has(identify.out, "Serial number: SIM-0000001")) << identify.out;
}

TEST_F(PortManners, ALiveLockFileKeepsThePortClosedAndAStaleOneDoesNot)
{
    StartSim();
    // A terminal program of its own name that has the port open, for as long as the test needs it.
    std::vector<std::string> sleeper = {"/bin/sh", "-c", "exec /bin/sleep 60 <>\"$0\"", device};
    const pid_t holder = Start(sleeper, {}, folder.path, "sleep", false);
    const auto holding = [&] {
        char target[256] = {};
        const std::string fd0 = "/proc/" + std::to_string(holder) + "/fd/0";
        return ::readlink(fd0.c_str(), target, sizeof target - 1) > 0 && device == target &&
               Has(Slurp("/proc/" + std::to_string(holder) + "/comm"), "sleep");
    };
    for (int i = 0; i < 2000 && !holding(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(holding()) << "the stand-in terminal program did not open " << device;
    WriteLock(holder);
    const std::string who = "sleep (pid " + std::to_string(holder) + ")";

    const Ran refused = Orvoconf({"identify", "--port", device});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(
        Has(refused.err, "The port is in use by another program: " + who + " holds " + LockFile().string()))
        << refused.err;
    const Ran doctor = Orvoconf({"doctor", device, "--listen-ms", "20", "--timeout-ms", "1000"});
    EXPECT_EQ(doctor.status, 1) << doctor.out;
    // Where the doctor may look at the program's open files it names it as the holder; where not,
    // by its lock file.
    EXPECT_TRUE(Has(doctor.out, "problem  holders: " + device + " is locked by " + who) ||
                Has(doctor.out, "problem  holders: " + device + " is held by " + who))
        << doctor.out;
    EXPECT_TRUE(fs::exists(LockFile()));  // another program's lock is never taken away

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const Ran stale = Orvoconf({"doctor", device, "--listen-ms", "20", "--timeout-ms", "1000"});
    EXPECT_EQ(stale.status, 0) << stale.out;
    EXPECT_TRUE(Has(stale.out, "ok       holders: nobody else holds " + device + " (the lock file " +
                                   LockFile().string() + " is stale"))
        << stale.out;
    const Ran identify = Orvoconf({"identify", "--port", device});
    EXPECT_EQ(identify.status, 0) << identify.err;
    EXPECT_FALSE(fs::exists(LockFile()));  // the stale file was replaced by ours, and ours is gone
}

TEST_F(PortManners, WhileThePortIsOpenItsLockFileNamesUs)
{
    StartSim({"--pace"});
    const std::string system = (folder.path / "station.ocf").string();
    ASSERT_EQ(Orvoconf({"new", system, "--direct", "--name", "Locked"}).status, 0);
    std::vector<std::string> all = {g_orvoconf, "retrieve", system, "--port", device};
    const pid_t retrieve = Start(all, env, folder.path, "retrieve", true);
    for (int i = 0; i < 2000 && Frames() < 2; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(Frames(), 2) << Slurp(folder.path / "retrieve.err");
    EXPECT_EQ(Slurp(LockFile()),
              std::string(10 - std::to_string(retrieve).size(), ' ') + std::to_string(retrieve) + "\n");
    // Another program that honours lock files (and a second orvoconf) is kept out meanwhile.
    const Ran second = Orvoconf({"identify", "--port", device});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_TRUE(Has(second.err, "The port is in use by another program")) << second.err;
    EXPECT_EQ(Wait(retrieve, 60s), 0) << Slurp(folder.path / "retrieve.err");
    EXPECT_FALSE(fs::exists(LockFile()));
}

// A device the user may not open: the group is a remedy only where it may read and write the
// device; the root group never is.
TEST_F(PortManners, ARemedyForAClosedDeviceIsSafe)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    device = ::ptsname(master);
    const std::string user = UserName();
    struct Case {
        const char* name;
        gid_t group;  // root only: the group given to the device
        mode_t mode;
        std::string detail;  // for the user
        std::string remedy;
    };
    std::vector<Case> cases;
    if (Root()) {
        cases.push_back({"root's own", 0, 0600,
                         user + " may not open " + device + ": it belongs to root:root with mode crw-------",
                         "udev rule"});
        cases.push_back({"the root group's", 0, 0660,
                         user + " may not open " + device + ": it belongs to root:root with mode crw-rw----",
                         "udev rule"});
        if (const group* dialout = ::getgrnam("dialout")) {
            cases.push_back({"the dialout group's", dialout->gr_gid, 0660,
                             user + " may not open " + device + ": not in the dialout group",
                             "sudo usermod -aG dialout " + user});
        }
    } else {
        const group* own = ::getgrgid(::getegid());
        const std::string groupName = own != nullptr ? own->gr_name : "";
        const passwd* pw = ::getpwuid(::geteuid());
        struct stat st {};
        ::stat(device.c_str(), &st);
        const group* ttyGroup = ::getgrgid(st.st_gid);
        cases.push_back({"closed to everybody", st.st_gid, 0000,
                         user + " may not open " + device + ": it belongs to " + pw->pw_name + ":" +
                             (ttyGroup != nullptr ? ttyGroup->gr_name : "") + " with mode c---------",
                         "udev rule"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (Root()) {
            ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
        }
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
        const Ran doctor = Orvoconf({"doctor", device});
        EXPECT_EQ(doctor.status, 1) << doctor.out;
        EXPECT_TRUE(Has(doctor.out, "problem  permission: " + c.detail)) << doctor.out;
        EXPECT_TRUE(Has(doctor.out, c.remedy)) << doctor.out;
        EXPECT_FALSE(Has(doctor.out, "-aG root")) << doctor.out;
        // identify says the same.
        const Ran identify = Orvoconf({"identify", "--port", device});
        EXPECT_EQ(identify.status, 1) << identify.err;
        EXPECT_TRUE(Has(identify.err, c.detail)) << identify.err;
        EXPECT_TRUE(Has(identify.err, c.remedy)) << identify.err;
        EXPECT_FALSE(Has(identify.err, "-aG root")) << identify.err;
    }
    ::close(master);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ORVOCONF ORVO-SIM\n", argv[0]);
        return 2;
    }
    g_orvoconf = argv[1];
    g_sim = argv[2];
    return RUN_ALL_TESTS();
}
