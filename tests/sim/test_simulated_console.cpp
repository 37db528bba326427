// The simulated console on a real pseudo-terminal, reached as a serial port would be.

#include "sim_test_support.h"

#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orvo::sim::test {
namespace {

// The program's end of the line: the slave side in raw mode.
class Port {
public:
    // Does not throw when the open fails: m_fd stays -1, so callers check Ok() before using the
    // port.
    explicit Port(const std::string& path)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal, where a dropped line could raise SIGHUP.
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) return;
        // Frames are binary, so terminal processing must be off. With output processing on, the 0A
        // inside kSetupRequest could leave as 0D 0A.
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~Port()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // A short write counts as a failure. The assertion returns only from Write, so the calling
    // test carries on.
    void Write(const Bytes& bytes) const
    {
        ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Up to n bytes, waiting at most `limit` in all; stops early on a hang-up (hungUp set).
    Bytes Read(std::size_t n, std::chrono::milliseconds limit = 10s)
    {
        Bytes got;
        // One deadline covers all the chunks, so a slow trickle of bytes cannot stretch the limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (got.size() < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            // Less than a millisecond left truncates to zero and ends the wait. A negative value
            // must not reach poll, which would then block without a limit.
            if (left.count() <= 0) break;
            pollfd pfd{m_fd, POLLIN, 0};
            // A time-out or a poll error ends the read with what has arrived and leaves hungUp
            // alone. A hang-up wakes poll without being asked for, and the read below then reports
            // it.
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buffer[256];
            // Capping the read at what is still wanted leaves later bytes in the terminal for the
            // next call.
            ssize_t r = ::read(m_fd, buffer, std::min(sizeof buffer, n - got.size()));
            if (r <= 0) {
                if (r < 0 && errno == EINTR) continue;
                hungUp = true;
                break;
            }
            got.insert(got.end(), buffer, buffer + r);
        }
        return got;
    }

    // Stays set once a read has met the end of the line; nothing here clears it.
    bool hungUp = false;

private:
    int m_fd = -1;
};

// In both requests the bytes after the leading 02 add up to zero modulo 256: 01 + 01 + FE = 100
// hex, and 11 + 0A + E5 = 100 hex.
const Bytes kFirmwareRequest = Hex("02 01 01 00 00 FE");
const Bytes kSetupRequest = Hex("02 11 0A 00 00 E5");

// The count includes the descriptor the directory iterator itself holds. That is the same in every
// call, so comparing two counts cancels it out.
int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(SimulatedConsoleTest, AnswersOverThePseudoTerminal)
{
    SimulatedConsole sim;
    ASSERT_EQ(sim.Start(), 0);
    ASSERT_FALSE(sim.DevicePath().empty());
    Port port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());

    port.Write(kFirmwareRequest);
    // One ACK and a 16-byte frame, hence the check from the second byte on.
    Bytes answer = port.Read(17);
    ASSERT_EQ(answer.size(), 17u);
    EXPECT_EQ(answer[0], ACK);
    EXPECT_TRUE(VerifyFrame(answer.data() + 1, 16));
    port.Write(Ack());

    // A write from the port shows in the configuration a test reads.
    port.Write(BuildFrame(0x12, 0x07, Hex("01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 01")));
    // The ACK is awaited before the configuration is read, as it shows that the console has dealt
    // with the frame.
    EXPECT_EQ(port.Read(1), Ack());
    // Data byte n lands in pumpSetup[n]: the last of the sixteen is 01 and the second is 02.
    EXPECT_EQ(sim.Config().pumpSetup[15].serviceType, 1);
    EXPECT_EQ(sim.Config().pumpSetup[1].serviceType, 2);
}

TEST(SimulatedConsoleTest, LineDropHangsUpAndOffersAFreshLine)
{
    SimulatedConsole sim;
    ASSERT_TRUE(sim.SetFaults("0A:drop"));
    ASSERT_EQ(sim.Start(), 0);
    const std::string first = sim.DevicePath();
    {
        Port port(first);
        ASSERT_TRUE(port.Ok());
        port.Write(kSetupRequest);
        // Asks for more than the console will send, so the read ends at the hang-up and not at a
        // full count.
        Bytes got = port.Read(100);
        EXPECT_TRUE(port.hungUp);
        EXPECT_EQ(got.size(), 1u + 23u / 2u);  // the ACK and half the reply
    }
    EXPECT_EQ(sim.LineDrops(), 1);
    // A fresh pair; the system may give it the old number once the old one is gone.
    const std::string second = sim.DevicePath();
    ASSERT_FALSE(second.empty());
    Port port(second);
    ASSERT_TRUE(port.Ok());
    port.Write(kSetupRequest);
    // The fault has been used up by now, so the same request gets its whole answer: the ACK and 23
    // bytes.
    EXPECT_EQ(port.Read(24).size(), 24u);
}

TEST(SimulatedConsoleTest, PacedExchangeTakesAtLeastItsWireTime)
{
    ConsoleOptions options;
    options.pace = true;
    SimulatedConsole sim(options);
    ASSERT_EQ(sim.Start(), 0);
    Port port(sim.DevicePath());
    ASSERT_TRUE(port.Ok());
    // Taken before the write so that the request's own six byte times are counted. Only a lower
    // bound is tested, since scheduling can add any delay.
    const auto start = std::chrono::steady_clock::now();
    port.Write(kSetupRequest);
    Bytes got = port.Read(24);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(got.size(), 24u);
    // Six bytes in, an ACK and 23 bytes out.
    EXPECT_GE(elapsed, 30 * ConsoleTiming{}.byteTime);
}

TEST(SimulatedConsoleTest, SymlinkFollowsTheLineAndGoesWithTheConsole)
{
    std::string dirTemplate = (std::filesystem::temp_directory_path() / "orvo-sim-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so the path may be built from the string only
    // after this call.
    ASSERT_NE(::mkdtemp(dirTemplate.data()), nullptr);
    const std::filesystem::path dir(dirTemplate);
    const std::string link = (dir / "console").string();
    {
        SimulatedConsoleOptions options;
        options.linkPath = link;
        options.console.faults = {FaultRule{std::nullopt, std::uint8_t{0x0A}, FaultKind::kDrop, 1, 1}};
        SimulatedConsole sim(options);
        ASSERT_EQ(sim.Start(), 0);
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.DevicePath());
        {
            Port port(link);
            port.Write(kSetupRequest);
            port.Read(100);
            EXPECT_TRUE(port.hungUp);
        }
        // After the drop, DevicePath() names the new line and the link must have moved with it.
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.DevicePath());
        Port port(link);
        ASSERT_TRUE(port.Ok());
        port.Write(kFirmwareRequest);
        EXPECT_EQ(port.Read(17).size(), 17u);
    }
    // symlink_status looks at the link itself. Following it would report a leftover link to a
    // vanished terminal as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    // A real file in the way is never replaced.
    {
        std::FILE* f = std::fopen(link.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    SimulatedConsoleOptions options;
    options.linkPath = link;
    SimulatedConsole sim(options);
    EXPECT_EQ(sim.Start(), EEXIST);
    // This check follows links, so it would fail if the file had been replaced by a link to the
    // terminal, a character device.
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
    std::filesystem::remove_all(dir);
}

TEST(SimulatedConsoleTest, TearsDownCleanlyWhileBeingUsedFromOtherThreads)
{
    const int before = OpenDescriptors();
    {
        SimulatedConsole sim;
        ASSERT_EQ(sim.Start(), 0);
        EXPECT_EQ(sim.Start(), EBUSY);
        Port port(sim.DevicePath());
        ASSERT_TRUE(port.Ok());
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done) {
                (void)sim.Config();
                (void)sim.FramesReceived();
                // An empty rule list leaves the exchanges below undisturbed while still changing
                // the console's state from a second thread.
                sim.SetFaults(std::vector<FaultRule>{});
            }
        });
        for (int i = 0; i < 20; ++i) {
            port.Write(kSetupRequest);
            ASSERT_EQ(port.Read(24).size(), 24u);
            port.Write(Ack());
        }
        done = true;
        // The thread uses sim and done by reference, so it has to end before either leaves scope.
        reader.join();
        EXPECT_GE(sim.FramesReceived(), 20);
        sim.Stop();
        // Stopping again must be harmless.
        sim.Stop();
    }
    // Port and console are both destroyed by now, so any extra descriptor is one the console
    // failed to close.
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace orvo::sim::test
