// orvoconf on a real pseudo-terminal: the password is read twice with echo off (and echo comes
// back, also after Ctrl+C), and the progress line is drawn on a terminal but not into a pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the two programs named on the command line as child processes and checks what a person at a
// terminal would see. PtyChild gives orvoconf a pseudo-terminal: the test types into the master
// side, Pump() collects the output, and the slave side kept open in the test tells whether echo is
// on. SimProcess starts the simulator and yields the device name that is passed on as the port, so
// it has to be created first and outlive the child using it. main() must set both paths before the
// tests run.
const char* g_orvoconf = nullptr;
const char* g_sim = nullptr;

// A child whose standard input and output are the slave side of a fresh pseudo-terminal;
// its standard error too, or a pipe.
class PtyChild {
public:
    PtyChild(std::vector<std::string> args, bool errorToPipe)
    {
        // grantpt() and unlockpt() must succeed before the slave can be opened. An early return
        // leaves m_pid at -1, which Started() reports.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        const std::string slaveName = ptsname(m_master);
        // Kept open here so the terminal outlives the child and its modes can be read.
        m_slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        int errPipe[2] = {-1, -1};
        if (errorToPipe && pipe(errPipe) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // A new session has no controlling terminal, which is why the open() below can acquire
            // one; it therefore leaves out O_NOCTTY.
            setsid();
            const int tty = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
            dup2(tty, 0);
            dup2(tty, 1);
            dup2(errorToPipe ? errPipe[1] : tty, 2);
            std::vector<char*> argv;
            // execv() wants writable char pointers and a null at the end. They point into args,
            // which must not change after this.
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv() fails. _exit() skips the exit handlers and buffered output
            // copied from the test process; Finish() then returns 127.
            _exit(127);
        }
        if (errorToPipe) {
            // The parent must give up its copy of the write end, or the pipe would not reach end
            // of file when the child ends.
            close(errPipe[1]);
            m_errPipe = errPipe[0];
        }
    }
    // A test that stops at a failed assertion leaves its child running, so it is killed and reaped
    // here.
    ~PtyChild()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_master, m_slave, m_errPipe}) {
            if (fd >= 0) close(fd);
        }
    }

    // Says that fork() worked and the slave is open, not that the program could be executed.
    bool Started() const { return m_pid > 0 && m_slave >= 0; }
    pid_t Pid() const { return m_pid; }

    bool Echoing() const
    {
        // The modes belong to the terminal, not to a descriptor, so what the child sets can be
        // read through the test's own slave descriptor.
        struct termios mode {};
        tcgetattr(m_slave, &mode);
        return (mode.c_lflag & ECHO) != 0;
    }

    void Type(const std::string& text) const
    {
        // Writing to the master acts as the keyboard. With echo on, the same characters would come
        // back as output and land in m_terminal.
        ASSERT_EQ(write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads the terminal (and the pipe) until `text` has been seen on the terminal or the child
    // has ended and nothing more comes.
    bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto deadline = Clock::now() + limit;
        while (m_terminal.find(text, m_seen) == std::string::npos) {
            if (Clock::now() > deadline || !Pump(200)) return false;
        }
        // The next search starts behind this match, so one prompt cannot satisfy two calls. If
        // "New manager password: " is the first output, m_seen becomes 22.
        m_seen = m_terminal.find(text, m_seen) + text.size();
        return true;
    }

    // Waits for the end; everything written is in Terminal() and Errors().
    int Finish()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        int status = 0;
        // Reading goes on while waiting, because a child that fills the terminal or pipe buffer
        // would block and not end. After 30 s the result is -1 and the destructor kills the child.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            Pump(50);
        }
        m_reaped = true;
        // Output written just before the end may still be buffered; it is read until 50 ms pass
        // without any.
        while (Pump(50)) {
        }
        // Death by a signal is reported as shells do it: SIGINT, which is 2, gives 130.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Terminal() const { return m_terminal; }
    const std::string& Errors() const { return m_errors; }

private:
    // One round of reading; false when nothing came within the wait.
    bool Pump(int ms)
    {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_errPipe, POLLIN, 0}};
        if (poll(fds, m_errPipe >= 0 ? 2 : 1, ms) <= 0) return false;
        bool got = false;
        char buffer[4096];
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) m_terminal.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        // The closing of the write end can show up as POLLHUP alone, and the read() that then
        // returns 0 is what detects it.
        if (m_errPipe >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t n = read(m_errPipe, buffer, sizeof buffer);
            if (n > 0) m_errors.append(buffer, static_cast<std::size_t>(n)), got = true;
            if (n == 0) {
                close(m_errPipe);
                // With -1 the next rounds poll the terminal only; a closed pipe would otherwise
                // make poll() return at once each time.
                m_errPipe = -1;
            }
        }
        return got;
    }

    int m_master = -1;
    int m_slave = -1;
    int m_errPipe = -1;
    pid_t m_pid = -1;
    // Once the child is reaped its pid may be given to another process, so the destructor must not
    // signal it.
    bool m_reaped = false;
    std::string m_terminal;
    std::string m_errors;
    std::size_t m_seen = 0;
};

// orvo-sim as its own process; its first line of output is the device.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& extra)
    {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<std::string> args = {g_sim, "--quiet"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Without this the read below would not see end of file if the simulator ended before
        // printing a line.
        close(out[1]);
        char c = 0;
        // Reads byte by byte up to the newline, waiting at most 10 s for each. If nothing arrives
        // the device stays empty, which the tests assert against.
        pollfd fd{out[0], POLLIN, 0};
        while (poll(&fd, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') m_device += c;
        close(out[0]);
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waits without a limit, so it relies on the simulator ending on SIGTERM.
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Device() const { return m_device; }

private:
    pid_t m_pid = -1;
    std::string m_device;
};

class TerminalManners : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp() replaces the X characters in place.
        char pattern[] = "/tmp/orvo-manners-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        // The children inherit the environment, so their configuration directory lies in the
        // temporary one and not in the user's home.
        setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    fs::path work;
};

TEST_F(TerminalManners, PasswordIsReadTwiceWithoutEcho)
{
    SimProcess sim({});
    ASSERT_FALSE(sim.Device().empty());
    struct Case {
        const char* second;
        int code;
        const char* says;
    };
    // The first password typed is 4711 in both cases; only the retyped one differs, and a mismatch
    // must end with code 2.
    for (const Case& c : {Case{"4711\n", 0, "Manager's password has been updated."},
                          Case{"4712\n", 2, "the passwords do not match"}}) {
        PtyChild child({g_orvoconf, "password", "manager", "--port", sim.Device()}, false);
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.Echoing());
        ASSERT_TRUE(child.WaitFor("New manager password: ")) << child.Terminal();
        EXPECT_FALSE(child.Echoing());
        child.Type("4711\n");
        ASSERT_TRUE(child.WaitFor("Retype new manager password: ")) << child.Terminal();
        EXPECT_FALSE(child.Echoing());
        child.Type(c.second);
        EXPECT_EQ(child.Finish(), c.code) << child.Terminal();
        EXPECT_NE(child.Terminal().find(c.says), std::string::npos) << child.Terminal();
        EXPECT_EQ(child.Terminal().find("4711"), std::string::npos) << child.Terminal();
        EXPECT_EQ(child.Terminal().find("4712"), std::string::npos) << child.Terminal();
        EXPECT_TRUE(child.Echoing()) << "echo not restored";
    }
}

TEST_F(TerminalManners, CtrlCAtThePasswordPromptGivesTheEchoBack)
{
    // Nothing creates this port path, so the prompt has to appear without a device being there.
    PtyChild child({g_orvoconf, "password", "attendant", "--port", (work / "none").string()}, false);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("New attendant password: ")) << child.Terminal();
    ASSERT_FALSE(child.Echoing());
    // The signal is sent to the process directly instead of typing the Ctrl+C character.
    kill(child.Pid(), SIGINT);
    EXPECT_EQ(child.Finish(), 128 + SIGINT);
    EXPECT_TRUE(child.Echoing()) << "echo not restored after Ctrl+C";
}

TEST_F(TerminalManners, ProgressOnATerminalNotInAPipe)
{
    SimProcess sim({"--maker", "Tokheim"});
    ASSERT_FALSE(sim.Device().empty());
    const std::string file = (work / "station.ocf").string();

    PtyChild onTerminal({g_orvoconf, "retrieve", file, "--port", sim.Device()}, false);
    ASSERT_TRUE(onTerminal.Started());
    ASSERT_EQ(onTerminal.Finish(), 0) << onTerminal.Terminal();
    const std::string& shown = onTerminal.Terminal();
    // Carriage return and erase-to-end-of-line let each progress text replace the one before; the
    // final message must clear the line in the same way.
    EXPECT_NE(shown.find("\r\033[KItem 1 of 12: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(", pump 16 of 16"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[KOrvo configuration retrieved successfully!"), std::string::npos) << shown;

    // Only standard error is the pipe; standard output is still a terminal. The checks below make
    // sure the progress line does not move there instead.
    PtyChild intoPipe({g_orvoconf, "retrieve", file, "--port", sim.Device()}, true);
    ASSERT_TRUE(intoPipe.Started());
    ASSERT_EQ(intoPipe.Finish(), 0) << intoPipe.Errors();
    EXPECT_NE(intoPipe.Errors().find("Orvo configuration retrieved successfully!"), std::string::npos)
        << intoPipe.Errors();
    EXPECT_EQ(intoPipe.Errors().find("Item "), std::string::npos) << intoPipe.Errors();
    EXPECT_EQ(intoPipe.Errors().find('\033'), std::string::npos) << intoPipe.Errors();
    EXPECT_EQ(intoPipe.Terminal().find("Item "), std::string::npos) << intoPipe.Terminal();

    PtyChild quiet({g_orvoconf, "--quiet", "retrieve", file, "--port", sim.Device()}, false);
    ASSERT_TRUE(quiet.Started());
    ASSERT_EQ(quiet.Finish(), 0) << quiet.Terminal();
    EXPECT_EQ(quiet.Terminal(), "");
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest() has already removed its own options from argc, leaving the program name and
    // the two paths.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ORVOCONF ORVO-SIM\n", argv[0]);
        return 2;
    }
    g_orvoconf = argv[1];
    g_sim = argv[2];
    return RUN_ALL_TESTS();
}
