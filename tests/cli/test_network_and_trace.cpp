// orvoconf through consoles behind serial device servers (a raw TCP bridge made with socat and
// a Telnet COM-port server), and what --trace may write.
#include "../link/rfc2217_server.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "model/orvo_configure_doc.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

// POSIX has the program declare this variable itself. SocatBridge hands it to posix_spawnp so that
// socat runs with the test's own environment.
extern char** environ;

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

// Gets a port number from the kernel: bind to port 0, then read back with getsockname what was
// assigned. The socket is closed before the return so that another process, here socat, can bind
// the same number.
int FreeLoopbackPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroing the structure leaves sin_port at 0, which is what asks the kernel to choose a port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

// Probes by making a real connection and dropping it at once. The server sees that as a client, so
// behind SocatBridge each successful probe also costs a forked child.
bool Listening(int port)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// socat between a loopback TCP port and the simulated console's pseudo-terminal, a fresh
// child per connection, as ser2net's raw mode would carry the line.
class SocatBridge {
public:
    // Picks the port, starts socat on it and returns after a probe has been answered or the tries
    // have run out. The "fork" option keeps the listener alive after the probe's connection;
    // without it socat would serve that one connection and exit. "raw,echo=0" makes the terminal
    // pass binary bytes unchanged and not send them back.
    SocatBridge(const std::string& device) : m_port(FreeLoopbackPort())
    {
        const std::string listen = "TCP-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr,fork";
        const std::string line = "FILE:" + device + ",raw,echo=0";
        std::vector<std::string> args = {"socat", "-t", "0", listen, line};
        // The pointers lead into the strings of args, so args must not change or go away before
        // the spawn. The list needs the closing null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&m_pid, "socat", nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
        // At most 200 rounds with 10 ms of sleep, so about two seconds, and no round at all when
        // the spawn failed.
        for (int i = 0; i < 200 && m_pid > 0 && !Listening(m_port); ++i) std::this_thread::sleep_for(10ms);
        // The child that answered the probe must be gone before a client's bytes flow.
        std::this_thread::sleep_for(100ms);
    }
    ~SocatBridge()
    {
        // The test for a positive pid matters: kill with -1 would signal every process the user
        // may signal. Waiting after SIGTERM reaps the child, so no zombie is left and the listener
        // has ended before the next test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Reports whether the spawn succeeded; the constructor puts -1 in m_pid when it did not.
    bool Running() const { return m_pid > 0; }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_port;
    pid_t m_pid = -1;
};

// Starts a simulated console with a known configuration for each test. The two link tests share
// RetrieveAndSend and differ in what stands between the program and the console.
class NetworkAndTrace : public test::ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleConfig config;
        config.pumpMaker = 4;
        config.SetProduct(2, "DSL", "Diesel");
        config.SetBlendRatio(0, 25);  // the others stay 255: FF bytes on the line
        StartConsole(config, std::chrono::milliseconds(1000));
    }

    // A retrieve into a new file, then a send of a changed copy, over `link`.
    void RetrieveAndSend(const std::string& link)
    {
        const fs::path file = work / "net.ocf";
        Outcome r = test::RunOrvoconf({"retrieve", file.string(), "--port", link});
        ASSERT_EQ(r.code, kExitOk) << r.err;
        COrvoConfigureDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(file.string()).ok);
        // Product 2 was named in SetUp and exists nowhere else, so finding it in the file shows
        // that the retrieve carried it over the link. The length of 6 compares just the word and
        // ignores the rest of the field.
        EXPECT_EQ(std::string(doc.m_config.productName[2].data(), 6), "Diesel");
        doc.m_config.SetProduct(5, "E85", "Ethanol");
        doc.m_bDirectConnection = 1;
        ASSERT_TRUE(doc.OnSaveDocument(file.string()).ok);
        r = test::RunOrvoconf({"send", file.string(), "--port", link, "--yes", "--pause-ms", "0"});
        ASSERT_EQ(r.code, kExitOk) << r.err;
        // Read from the console's own configuration and not from the file, so it proves that the
        // send arrived.
        EXPECT_EQ(std::string(console->Config().productName[5].data(), 7), "Ethanol");
    }
};

TEST_F(NetworkAndTrace, RetrieveAndSendThroughARawTcpBridge)
{
    SocatBridge bridge(console->DevicePath());
    ASSERT_TRUE(bridge.Running()) << "socat did not start";
    RetrieveAndSend(bridge.Url());
    // One sign-off for the retrieve and one for the send: each command has to end its session with
    // the console properly, even through a bridge.
    EXPECT_EQ(console->Engine().SignOffs(), 2);
}

TEST_F(NetworkAndTrace, RetrieveAndSendThroughATelnetComPortServer)
{
    orvo::test::Rfc2217Server server(console->DevicePath());
    RetrieveAndSend(server.Url());
    EXPECT_EQ(console->Engine().SignOffs(), 2);
    // 9600 8N1 without flow control was asked for on every connection, and FF went escaped.
    const auto commands = server.Commands();
    // Guards the indexing of elements 0 and 4 below.
    ASSERT_GE(commands.size(), 5u);
    // Command 1 of RFC 2217 sets the baud rate as four bytes, high byte first: 0x2580 is 37 * 256
    // + 128 = 9600. Command 5 with value 1 asks for no flow control.
    EXPECT_EQ(commands[0], (std::vector<std::uint8_t>{1, 0x00, 0x00, 0x25, 0x80}));
    EXPECT_EQ(commands[4], (std::vector<std::uint8_t>{5, 1}));
    // FF starts a command in Telnet, so an FF in the data has to be doubled. The blend ratios left
    // at 255 make sure that the traffic holds such bytes.
    EXPECT_GT(server.RawEscapes(), 0u);
    // One connection per command: the look at the port before opening it is not a second call.
    EXPECT_EQ(server.Connections(), 2);
}

// A trace path is refused in four ways: it is the command's own file, the same file spelled
// differently, a file whose content is a system file, or a name with the system file extension in
// another letter case. Each must end as a usage error with the files untouched.
TEST_F(NetworkAndTrace, TraceNeverTakesASystemFile)
{
    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    const fs::path system = work / "st.ocf";
    ASSERT_TRUE(doc.OnSaveDocument(system.string()).ok);
    const std::string before = Slurp(system);
    // The copy has no extension, so it can be recognised only by what is in it.
    const fs::path copy = work / "copy-of-station";
    fs::copy_file(system, copy);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The file that must keep its bytes; an empty path means that there is none to compare, as
        // for x.OCF, which must not even be created.
        fs::path guarded;
    };
    // The first case names a device that does not exist. Had the link been tried first, the run
    // would end with another exit code than kExitUsage.
    const std::vector<Case> cases = {
        {"send's own file",
         {"send", system.string(), "--yes", "--port", "/dev/nonexistent", "--trace", system.string()},
         system},
        {"retrieve's own file by another name",
         {"retrieve", system.string(), "--port", console->DevicePath(), "--trace",
          (work / "." / "st.ocf").string()},
         system},
        {"a file that reads as a system file",
         {"identify", "--port", console->DevicePath(), "--trace", copy.string()},
         copy},
        {"a system file's name",
         {"identify", "--port", console->DevicePath(), "--trace", (work / "x.OCF").string()},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = test::RunOrvoconf(c.args);
        EXPECT_EQ(r.code, kExitUsage) << r.err;
        // Ties the refusal to the trace option, so that a usage error for some other reason does
        // not pass.
        EXPECT_NE(r.err.find("trace"), std::string::npos) << r.err;
        if (!c.guarded.empty()) {
            // One saved text serves all guarded files, because the copy was made from the same
            // system file.
            EXPECT_EQ(Slurp(c.guarded), before);
        }
    }
    EXPECT_FALSE(fs::exists(work / "x.OCF"));
    EXPECT_EQ(console->Engine().SignOffs(), 0);  // refused before any link was opened
}

// First a run that cannot open its port, then two good runs onto a file that already has text. The
// file must keep its old line and gain one header and one request frame per good run.
TEST_F(NetworkAndTrace, TraceIsAppendedOnlyOnceTheLinkIsOpenWithTimesOnEveryLine)
{
    const fs::path trace = work / "support.txt";
    Outcome r = test::RunOrvoconf(
        {"identify", "--port", (work / "no-such-port").string(), "--trace", trace.string()});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_FALSE(fs::exists(trace));  // no link, no trace

    {
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // before the next run appends to it.
        std::ofstream(trace) << "earlier notes\n";
    }
    for (int run = 0; run < 2; ++run) {
        r = test::RunOrvoconf({"identify", "--port", console->DevicePath(), "--trace", trace.string()});
        ASSERT_EQ(r.code, kExitOk) << r.err;
    }
    std::istringstream lines(Slurp(trace));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "earlier notes");
    const std::regex header(
        R"(# \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC  orvoconf identify  link .+)");  // the verb says what the run was
    // Matches a right-aligned count of milliseconds and then some text, such as "   12 ms >
    // ReadSerialNumber".
    const std::regex stamped(R"( *\d+ ms .+)");
    int headers = 0;
    int frames = 0;
    while (std::getline(lines, line)) {
        // With a start position of 0, rfind looks at the beginning of the line only, so a "# "
        // further along does not make it a header.
        if (line.rfind("# ", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, header)) << line;
            EXPECT_NE(line.find(console->DevicePath()), std::string::npos);
            ++headers;
            continue;
        }
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        if (line.find("> ReadSerialNumber  class 01 code 02 len 0: 02 01 02 00 00 FD") != std::string::npos)
            ++frames;
    }
    // A run that truncated the file would leave one header here, and one that wrote no header of
    // its own would leave the runs indistinguishable.
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(frames, 2);
}

}  // namespace
}  // namespace orvo::cli
