// The pseudo-terminal helper's master side on its own.
#include "link/pseudo_terminal.h"
#include "link/serial_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orvo {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PseudoTerminal, MasterReadsTimeOutAndSeeTheSlaveGo)
{
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    EXPECT_EQ(pty.Open(), EBUSY);
    EXPECT_FALSE(pty.SlavePath().empty());

    std::uint8_t buf[8];
    // With nothing written yet even a limit of 0 is a time-out, not an error.
    EXPECT_EQ(pty.Read(buf, sizeof buf, 0).status, IoStatus::kTimedOut);
    const auto start = Clock::now();
    IoResult r = pty.Read(buf, sizeof buf, 100);
    EXPECT_EQ(r.status, IoStatus::kTimedOut);
    EXPECT_EQ(r.count, 0u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));

    // Once nobody holds the slave side the master sees a hang-up, never a stream of nothing.
    pty.ReleaseSlave();
    // Up to the release the helper held the slave side itself, which is why the reads above timed
    // out instead of reporting a hang-up.
    EXPECT_EQ(pty.Read(buf, sizeof buf, 1000).status, IoStatus::kHangup);

    pty.Close();
    EXPECT_FALSE(pty.IsOpen());
    // After Close both directions report a cancel, whatever limit they were given.
    EXPECT_EQ(pty.Read(buf, sizeof buf, 1000).status, IoStatus::kCancelled);
    EXPECT_EQ(pty.Write(buf, 1, 1000).status, IoStatus::kCancelled);
}

TEST(PseudoTerminal, BytesReachTheSlaveAndComeBack)
{
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    auto dev = MakeTermiosDevice();
    ASSERT_EQ(dev->Open(pty.SlavePath()), 0);
    // Settings go on before the first byte: a terminal in cooked mode would turn the 0x0d of the
    // ping into 0x0a.
    ASSERT_EQ(dev->ApplySettings({9600, 0, 8, 0}), 0);

    const std::uint8_t ping[] = {0x02, 0x0d, 0x0a, 0x03};
    ASSERT_EQ(pty.Write(ping, sizeof ping, 1000).status, IoStatus::kOk);
    std::uint8_t got[4] = {};
    IoResult r = dev->Read(got, sizeof got, ReadDeadline{1000, -1, false});
    ASSERT_EQ(r.status, IoStatus::kOk);
    EXPECT_EQ(0, std::memcmp(got, ping, sizeof ping));

    ASSERT_EQ(dev->Write(ping, sizeof ping, 1000).status, IoStatus::kOk);
    std::uint8_t back[8] = {};
    std::size_t total = 0;
    // A master read may return part of the data, so the parts are added up. The buffer has room
    // for 8 bytes, so a byte too many from the terminal can show up in total.
    while (total < sizeof ping) {
        IoResult part = pty.Read(back + total, sizeof back - total, 1000);
        ASSERT_EQ(part.status, IoStatus::kOk);
        total += part.count;
    }
    EXPECT_EQ(total, sizeof ping);
    EXPECT_EQ(0, std::memcmp(back, ping, sizeof ping));
    EXPECT_EQ(dev->Close(), 0);
}

}  // namespace
}  // namespace orvo
