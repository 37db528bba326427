// orvoconf identify against peers that never stop sending: a raw TCP server, a Telnet COM-port
// server (0xFF doubled, and frame starts with huge lengths), a pseudo-terminal and a modem on a
// pseudo-terminal that connects and then floods. The program must end on its own with a failure
// within its time-outs, its resident memory staying flat (read from /proc/PID/status), and a
// SIGTERM must end it at the next safe point.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far above what the program needs (a few MB), far below what an unbounded buffer reaches.
constexpr long kRssBoundKb = 64 * 1024;

std::vector<std::uint8_t> Repeat(std::vector<std::uint8_t> pattern, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    return bytes;
}

// Writes bytes to fd for as long as it lives, taking in (and dropping) whatever comes back.
// Before the flood, an optional chat answers what the program says (a modem's commands).
class Flooder {
public:
    using Chat = std::function<bool(const std::string& received, std::string& answer)>;

    Flooder(int fd, std::vector<std::uint8_t> pattern, Chat chat = {}, bool socket = false)
        : m_fd(fd), m_socket(socket), m_bytes(Repeat(std::move(pattern), 16384)), m_chat(std::move(chat))
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { Run(); });
    }
    ~Flooder()
    {
        m_stop = true;
        m_thread.join();
    }
    long long Sent() const { return m_sent.load(); }

private:
    void Run()
    {
        std::string heard;
        bool flooding = !m_chat;
        std::size_t at = 0;
        while (!m_stop) {
            pollfd p{m_fd, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & POLLIN) {
                char buffer[4096];
                const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
                if (got == 0) return;
                if (got > 0 && !flooding) {
                    heard.append(buffer, static_cast<std::size_t>(got));
                    std::string answer;
                    flooding = m_chat(heard, answer);
                    if (!answer.empty()) (void)::write(m_fd, answer.data(), answer.size());
                }
            }
            if (flooding && (p.revents & POLLOUT)) {
                // A socket the program closed must not raise SIGPIPE here.
                const ssize_t put = m_socket ? ::send(m_fd, m_bytes.data() + at, m_bytes.size() - at, MSG_NOSIGNAL)
                                             : ::write(m_fd, m_bytes.data() + at, m_bytes.size() - at);
                if (put < 0 && errno != EAGAIN && errno != EINTR) return;
                if (put > 0) {
                    m_sent += put;
                    at = (at + static_cast<std::size_t>(put)) % m_bytes.size();
                }
            }
            if (p.revents & (POLLERR | POLLNVAL)) return;
        }
    }

    int m_fd;
    bool m_socket;
    std::vector<std::uint8_t> m_bytes;
    Chat m_chat;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
    std::thread m_thread;
};

// A loopback server (a free port) that floods every client it accepts.
class FloodServer {
public:
    explicit FloodServer(std::vector<std::uint8_t> pattern) : m_pattern(std::move(pattern))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_listen, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                m_clients.push_back(client);
                m_flooders.push_back(std::make_unique<Flooder>(client, m_pattern, Flooder::Chat{}, true));
            }
        });
    }
    ~FloodServer()
    {
        m_stop = true;
        m_thread.join();
        m_flooders.clear();
        for (int fd : m_clients) ::close(fd);
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    std::vector<std::uint8_t> m_pattern;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_clients;
    std::vector<std::unique_ptr<Flooder>> m_flooders;
    std::thread m_thread;
};

// The master side of a fresh pseudo-terminal and the path of its slave, which is held open
// (raw) as a serial line's far end would hold it, so the line never hangs up meanwhile.
struct Pty {
    int master = -1;
    int held = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::ptsname(master);
        held = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (held >= 0 && ::tcgetattr(held, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(held, TCSANOW, &raw);
        }
    }
    ~Pty()
    {
        if (held >= 0) ::close(held);
        if (master >= 0) ::close(master);
    }
};

// Answers AT commands with OK and a dial with CONNECT; after that the line only floods.
bool ModemChat(const std::string& heard, std::string& answer)
{
    static thread_local std::size_t seen = 0;
    if (heard.size() < seen) seen = 0;
    for (std::size_t end; (end = heard.find('\r', seen)) != std::string::npos; seen = end + 1) {
        const std::string line = heard.substr(seen, end - seen);
        if (line.find("ATD") != std::string::npos) {
            answer = "\r\nCONNECT 9600\r\n";
            seen = 0;
            return true;
        }
        if (line.find("AT") != std::string::npos) answer += "\r\nOK\r\n";
    }
    return false;
}

long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

struct Ended {
    int status = -1;  // exit status, 128 + signal for a signal, -1: still running at the limit
    long peakKb = 0;
    double seconds = 0;
    std::string err;
};

// orvoconf with args in a private settings folder, watched until it ends or limit passes;
// sigterm: SIGTERM sent after that long.
Ended RunWatched(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                 std::optional<std::chrono::milliseconds> sigterm = std::nullopt)
{
    const fs::path home = fs::temp_directory_path() / ("orvo-flood-" + std::to_string(::getpid()));
    fs::create_directories(home);
    const std::string errFile = (home / "err.txt").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string program = ORVOCONF_PATH;
        argv.push_back(program.data());
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Ended ended;
    const auto start = Clock::now();
    bool signalled = false;
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
        ended.peakKb = std::max(ended.peakKb, ResidentKb(child));
        const auto now = Clock::now();
        if (sigterm && !signalled && now - start >= *sigterm) {
            ::kill(child, SIGTERM);
            signalled = true;
        }
        if (now - start > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ended.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            ended.err = "still running at the limit";
            fs::remove_all(home);
            return ended;
        }
        std::this_thread::sleep_for(20ms);
    }
    ended.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    ended.err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(home);
    return ended;
}

struct FloodCase {
    const char* name;
    const char* scheme;  // "tcp://" or "rfc2217://"
    std::vector<std::uint8_t> pattern;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class NetworkFlood : public ::testing::TestWithParam<FloodCase> {};

// Each read of the connection waits 5 s at most, and a flood answers every wait at once: the
// failure comes well within a few of those.
TEST_P(NetworkFlood, IdentifyEndsWithAFailureAndFlatMemory)
{
    FloodServer server(GetParam().pattern);
    const std::string port = std::string(GetParam().scheme) + "127.0.0.1:" + std::to_string(server.Port());
    const Ended ended = RunWatched({"identify", "--port", port}, 30s);
    EXPECT_NE(ended.status, -1) << ended.err;
    EXPECT_NE(ended.status, 0) << ended.err;
    EXPECT_LT(ended.status, 128) << "no crash, no abort: " << ended.err;
    EXPECT_LT(ended.peakKb, kRssBoundKb);
    EXPECT_LT(ended.seconds, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Peers, NetworkFlood,
                         ::testing::Values(FloodCase{"RawLetters", "tcp://", {'A'}},
                                           FloodCase{"TelnetDoubledIac", "rfc2217://", {0xFF}},
                                           FloodCase{"TelnetHugeFrames", "rfc2217://", {0x02, 0x99, 0xFF, 0x00}},
                                           FloodCase{"RawHugeFrames", "tcp://", {0x02, 0x99, 0xFF, 0xFF}}),
                         [](const ::testing::TestParamInfo<FloodCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Flood, SigtermEndsIdentifyAgainstAFloodingTelnetServer)
{
    // Doubled 0xFF is one data byte 0xFF each: never a frame start, never an answer.
    FloodServer server({0xFF});
    const std::string port = "rfc2217://127.0.0.1:" + std::to_string(server.Port());
    const Ended ended = RunWatched({"identify", "--port", port}, 30s, 300ms);
    EXPECT_NE(ended.status, -1) << ended.err;
    EXPECT_NE(ended.status, 0) << ended.err;
    EXPECT_LT(ended.seconds, 5.0) << ended.err;
    EXPECT_LT(ended.peakKb, kRssBoundKb);
    // Either the signal was honoured ("Interrupted.", 128 + 15) or the failure came first.
    if (ended.status == 128 + SIGTERM) {
        EXPECT_NE(ended.err.find("Interrupted."), std::string::npos) << ended.err;
    }
}

TEST(Flood, IdentifyOnAFloodingPseudoTerminalEndsWithFlatMemory)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    Flooder flood(pty.master, {0x02, 0x01, 0x01, 0xFF, 0xFF});
    const Ended ended = RunWatched({"identify", "--port", pty.slave}, 90s);
    EXPECT_NE(ended.status, -1) << ended.err;
    EXPECT_NE(ended.status, 0) << ended.err;
    EXPECT_LT(ended.status, 128) << ended.err;
    EXPECT_LT(ended.peakKb, kRssBoundKb);
    EXPECT_LT(ended.seconds, 40.0);
}

// After CONNECT the program waits the modem's 15 s, then every write and purge looks through
// what has come in for the end of the call.
TEST(Flood, IdentifyOverAModemThatFloodsAfterConnectEndsWithFlatMemory)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    Flooder flood(pty.master, {'A', 'B', 0x02, 0x7F, 0xFF}, ModemChat);
    const Ended ended = RunWatched({"identify", "--modem", pty.slave, "--dial", "5550100"}, 120s);
    EXPECT_NE(ended.status, -1) << ended.err;
    EXPECT_NE(ended.status, 0) << ended.err;
    EXPECT_LT(ended.status, 128) << ended.err;
    EXPECT_LT(ended.peakKb, kRssBoundKb);
    EXPECT_GT(flood.Sent(), 0);
}

}  // namespace
