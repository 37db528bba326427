// The link doctor against real conditions made on this machine: a missing device, one this user
// may not open, one another process holds, a silent peer, modems that answer numerically or
// refuse an init command, and the simulated console.
#include "link/pseudo_terminal.h"
#include "protocol/link_doctor.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared outside the namespaces so that it names the C library's variable; socat is started with
// this environment.
extern char** environ;

namespace orvo {
namespace {

using namespace std::chrono_literals;

// Short waits keep the runs against a silent peer quick. They also bound the helpers: the scripted
// modem has to answer within modemAnswer.
DoctorTimings Fast()
{
    DoctorTimings t;
    t.listen = 50ms;
    t.modemAnswer = 300ms;
    t.linkTimeout = 150ms;
    t.connect = 500ms;
    return t;
}

// Runs the doctor with the same text as port and path, so the messages name exactly the path a
// test passed in. Without the modem flag it checks a direct line.
DoctorReport Diagnose(const std::string& path, bool modem = false, const std::string& init = {})
{
    DoctorRequest request;
    request.port = path;
    request.path = path;
    request.modem = modem;
    request.initString = init;
    request.timings = Fast();
    return RunLinkDoctor(request, {});
}

// Returns null when the doctor did not list the check. The pointer leads into the report, so the
// report must outlive it.
const CheckResult* Find(const DoctorReport& report, const std::string& name)
{
    for (const auto& c : report.checks)
        if (c.name == name) return &c;
    return nullptr;
}

// The doctor in a child process (optionally as nobody); its checks come back as text.
std::string DiagnoseInChild(const std::string& path, bool asNobody)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The order matters: groups first, then the group id, the user id last, because after
        // setuid the process no longer has the right to change the others. If a step fails, the
        // child leaves without writing and the caller gets an empty text.
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
        std::string text;
        for (const auto& c : Diagnose(path).checks) text += FormatCheck(c) + "\n";
        [[maybe_unused]] auto ignored = ::write(pipeFds[1], text.data(), text.size());
        // _exit rather than exit: the forked copy must not run the test program's exit handlers or
        // flush output buffers it shares with the parent by copy.
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[1024];
    ssize_t got = 0;
    // read returns 0 only when no write end is left open. That is why the parent closes its own
    // copy first; otherwise this loop would wait forever after the child has gone.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    // The child is reaped after the pipe is drained. Waiting first could block both sides if the
    // child's text filled the pipe.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// When the first check fails, the later ones still appear in the report, marked as skipped, so the
// console entry exists although nothing was sent.
TEST(LinkDoctor, AMissingDeviceIsNamedWithTheDevicesThatExist)
{
    const DoctorReport r = Diagnose("/dev/ttyUSB-orvo-missing");
    ASSERT_FALSE(r.checks.empty());
    EXPECT_EQ(r.checks[0].name, "device");
    EXPECT_EQ(r.checks[0].status, CheckStatus::kProblem);
    EXPECT_NE(r.checks[0].remedy.find("serial devices here:"), std::string::npos);
    EXPECT_TRUE(r.problem);
    EXPECT_FALSE(r.consoleAnswered);
    EXPECT_EQ(Find(r, "console")->status, CheckStatus::kSkipped);
    // FormatCheck pads the status to nine columns and puts the remedy on a line of its own,
    // indented by the same nine.
    EXPECT_NE(FormatCheck(r.checks[0])
                  .find("problem  device: /dev/ttyUSB-orvo-missing does not exist\n         remedy: "),
              std::string::npos);
}

TEST(LinkDoctor, AUserOutsideTheDevicesGroupIsToldHowToJoinIt)
{
    // Both handing the device to another group and giving up one's identity need root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0660), 0);  // owner and group only, as a serial port
    // A group that may read and write the device is the remedy; the root group never is.
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no dialout group";
    // A user id of -1 leaves the owner as it is. With mode 0660 that shuts out nobody, who is
    // neither the owner nor, once the child has dropped its groups, in dialout.
    ASSERT_EQ(::chown(pty.SlavePath().c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
    // The identity is given up in a child because it cannot be taken back; the rest of the tests
    // keep running as root.
    const std::string text = DiagnoseInChild(pty.SlavePath(), true);
    EXPECT_NE(text.find("ok       device: "), std::string::npos) << text;
    EXPECT_NE(text.find("problem  permission: nobody may not open " + pty.SlavePath() + ": not in the "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("remedy: sudo usermod -aG dialout "), std::string::npos) << text;
    EXPECT_NE(text.find("new login"), std::string::npos) << text;
}

TEST(LinkDoctor, AHolderIsNamedByPidAndProgram)
{
    // socat keeps the master side of a fresh pseudo-terminal; this test holds its slave.
    char dir[] = "/tmp/orvo-doctor-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/ttyV0";
    std::vector<std::string> args = {"socat", "PTY,link=" + link + ",raw,echo=0", "EXEC:sleep 30"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned. The list ends with a null pointer, as the spawn call requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t socat = -1;
    ASSERT_EQ(::posix_spawnp(&socat, "socat", nullptr, nullptr, argv.data(), environ), 0);
    // The link appears only once socat has set up its terminal: up to 300 looks 10 ms apart, three
    // seconds in all. If it never comes, the open below fails and ends the test.
    for (int i = 0; i < 300 && !std::filesystem::exists(link); ++i) std::this_thread::sleep_for(10ms);
    const int held = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    // The doctor does not count its own process as a holder, so it has to ask from a child while
    // this process keeps the device open.
    const std::string text = DiagnoseInChild(link, false);
    const std::string self = "(pid " + std::to_string(::getpid()) + ")";
    // The expected name is that of the running test program; renaming the executable means
    // changing these texts.
    EXPECT_NE(text.find("problem  holders: " + link + " is held by protocol_tests " + self), std::string::npos)
        << text;
    EXPECT_NE(text.find("remedy: close protocol_tests " + self), std::string::npos) << text;

    ::close(held);
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    std::filesystem::remove_all(dir);
}

// The process ids are made up, as HolderRemedy works from the given list alone. A program without
// special advice, such as minicom here, gets the general one with its name and pid.
TEST(LinkDoctor, TheUsualHoldersGetTheirOwnRemedies)
{
    const struct {
        const char* program;
        const char* remedy;
    } cases[] = {
        {"ModemManager", "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
        {"brltty", "systemctl disable --now brltty"},
        {"orvo-configure", "another Orvo Configure program"},
        {"minicom", "close minicom (pid 42)"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(HolderRemedy({{42, c.program}}).find(c.remedy), std::string::npos) << c.program;
    }
    // This process is the one asking: never its own holder.
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    EXPECT_TRUE(FindDeviceHolders(pty.SlavePath()).empty());
}

// The master side stays open but nobody reads or writes it. The device, holder and line checks can
// pass, and only the exchange with the console fails.
TEST(LinkDoctor, ASilentPeerGetsTheCableAndPowerHints)
{
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    const DoctorReport r = Diagnose(pty.SlavePath());
    const CheckResult* console = Find(r, "console");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->status, CheckStatus::kProblem);
    EXPECT_EQ(console->detail, "the console does not answer");
    EXPECT_NE(console->remedy.find("cable"), std::string::npos);
    EXPECT_NE(console->remedy.find("remote mode"), std::string::npos);
    EXPECT_NE(console->remedy.find("9600"), std::string::npos);
    EXPECT_EQ(Find(r, "holders")->status, CheckStatus::kOk);
    EXPECT_EQ(Find(r, "line")->status, CheckStatus::kOk);
}

// A modem on the master side that answers with numeric result codes and refuses one command.
class ScriptedModem {
public:
    // The terminal is opened before the thread starts, because Run reads from it at once.
    explicit ScriptedModem(std::string refused) : m_refused(std::move(refused))
    {
        EXPECT_EQ(m_pty.Open(), 0);
        m_thread = std::thread([this] { Run(); });
    }
    // The flag is set before the cancel so that a woken thread finds it. The join must finish
    // before the members go, since Run uses the terminal, the mutex and the list.
    ~ScriptedModem()
    {
        m_stop = true;
        m_pty.Cancel();
        m_thread.join();
    }
    std::string Path() const { return m_pty.SlavePath(); }
    // Returns a copy taken under the lock, as the modem thread may still be adding to the list.
    std::vector<std::string> Heard() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

private:
    // Collects bytes up to a carriage return and answers each line as one command, without echo.
    // The line is recorded before the answer goes out, so a command whose answer has arrived is
    // already in Heard.
    void Run()
    {
        std::string line;
        while (!m_stop) {
            std::uint8_t byte = 0;
            IoResult r = m_pty.Read(&byte, 1, 50);
            if (r.status != IoStatus::kOk && r.status != IoStatus::kTimedOut) return;
            if (r.count == 0) continue;
            if (byte != '\r') {
                line += static_cast<char>(byte);
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                m_heard.push_back(line);
            }
            std::string answer;
            if (line == "ATI") answer = "56000\r\n";
            if (line == "ATI3") answer = "Scripted Modem 2.1\r\n";
            // Numeric result codes: 0 stands for OK and 4 for ERROR, ended by a carriage return
            // alone. The answer to ATI is thus "56000", CR LF, "0", CR.
            answer += line == m_refused ? "4\r" : "0\r";
            m_pty.Write(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size(), 1000);
            line.clear();
        }
    }

    std::string m_refused;
    PseudoTerminal m_pty;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heard;
    std::thread m_thread;
};

TEST(LinkDoctor, AModemWithNumericCodesIsRecognisedAndItsInitCheckedCommandByCommand)
{
    struct Case {
        const char* refused;
        CheckStatus init;
        const char* detail;
    };
    const Case cases[] = {
        {"", CheckStatus::kOk, "the init string is accepted command by command"},
        {"AT&C1", CheckStatus::kProblem, "the modem refused AT&C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        ScriptedModem modem(c.refused);
        // The V1 in this string asks for worded results, but the scripted modem goes on answering
        // in numbers, so the doctor has to understand those during the init check too.
        const DoctorReport r = Diagnose(modem.Path(), true, "ATZ|ATE0V1X4&C1&D2S0=0");
        const CheckResult* at = Find(r, "modem");
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->status, CheckStatus::kOk);
        EXPECT_EQ(at->detail, "answers AT (numeric result codes)");
        EXPECT_EQ(Find(r, "identity")->detail, "56000; Scripted Modem 2.1");
        const CheckResult* init = Find(r, "init");
        ASSERT_NE(init, nullptr);
        EXPECT_EQ(init->status, c.init);
        EXPECT_EQ(init->detail, c.detail);
        // A refused init command is enough to mark the whole report as a problem, even though the
        // modem check itself passed.
        EXPECT_EQ(r.problem, c.init == CheckStatus::kProblem);
        const auto heard = modem.Heard();
        // Nothing after the refused command but the reset.
        if (c.init == CheckStatus::kProblem) {
            // Guards the index below: size is unsigned, and size minus 2 would wrap round for a
            // shorter list.
            ASSERT_GE(heard.size(), 2u);
            EXPECT_EQ(heard[heard.size() - 2], "AT&C1");
            EXPECT_EQ(heard.back(), "ATZ");
        }
    }
    // The bar separates whole command lines. Within a line each command gets its own AT, with "&"
    // kept on its letter and "S0=0" kept in one piece, so a refusal can be pinned to one command.
    EXPECT_EQ(SplitModemCommands("ATZ|ATE0V1X4&C1&D2S0=0"),
              (std::vector<std::string>{"ATZ", "ATE0", "ATV1", "ATX4", "AT&C1", "AT&D2", "ATS0=0"}));
}

TEST(LinkDoctor, TheSimulatedConsoleAnswersWithItsIdentification)
{
    sim::ConsoleOptions options;
    options.config.pumpMaker = 4;
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);
    const DoctorReport r = Diagnose(console.DevicePath());
    console.Stop();
    EXPECT_FALSE(r.problem);
    EXPECT_TRUE(r.consoleAnswered);
    const CheckResult* c = Find(r, "console");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->status, CheckStatus::kOk);
    // The text is compared only up to "took", because the measured time differs from run to run.
    EXPECT_NE(
        c->detail.find("firmware ORV 4.12, serial number SIM-0000001, pump maker Tokheim; one exchange took "),
        std::string::npos)
        << c->detail;
    std::vector<std::string> names;
    for (const auto& check : r.checks) names.push_back(check.name);
    // Fixes the order as well as the set: a direct line gets these five checks and none of the
    // modem, identity or init ones.
    EXPECT_EQ(names, (std::vector<std::string>{"device", "permission", "holders", "line", "console"}));
}

}  // namespace
}  // namespace orvo
