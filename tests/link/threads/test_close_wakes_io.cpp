// A Close from another thread wakes a blocked Read or Write at once.
#include "pty_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace orvo {
namespace {

using Clock = std::chrono::steady_clock;
using test::PtyTest;

// With four different delays, each one gets 75 rounds.
constexpr int kRounds = 300;
// Far below the 5 s read time-out, so a Close that did not wake the read fails the test.
constexpr auto kWakeBound = std::chrono::milliseconds(100);

TEST_F(PtyTest, CloseWakesAWaitingReadWithBadHandle)
{
    auto conn = Link(5000);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The same connection is opened again in each round, so a Close must leave nothing behind
        // that spoils the next Open.
        ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
        std::atomic<bool> started{false};
        std::atomic<ConnectionError> result{ConnectionError{-1}};
        // A plain variable is enough: it is read only after the join, which orders the worker's
        // write before it.
        Clock::time_point returned;
        std::thread worker([&] {
            std::uint8_t buf[5];
            // Shows that the thread runs, not that it is already inside Read, so a Close that
            // comes first must end in kBadHandle as well.
            started = true;
            result = conn->Read(buf, 5);
            returned = Clock::now();
        });
        while (!started) std::this_thread::yield();
        // Vary where the Close lands: before, at or inside the worker's wait.
        std::this_thread::sleep_for(std::chrono::microseconds((round % 4) * 500));
        const auto closing = Clock::now();
        ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
        worker.join();
        EXPECT_EQ(result.load(), ConnectionError::kBadHandle);
        EXPECT_LT(returned - closing, kWakeBound);
        EXPECT_FALSE(conn->isOpen());
    }
}

TEST_F(PtyTest, CloseWakesABlockedWrite)
{
    auto conn = Link(5000);
    std::string lots(1 << 20, 'x');  // more than the pty holds while nobody reads
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
        std::atomic<ConnectionError> result{ConnectionError{-1}};
        std::thread worker(
            [&] { result = conn->Write(reinterpret_cast<const std::uint8_t*>(lots.data()), lots.size()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
        const auto closing = Clock::now();
        ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
        worker.join();
        EXPECT_EQ(result.load(), ConnectionError::kBadHandle);
        // The clock is read after the join, so this span includes Close and the end of the thread.
        // The bound is therefore ten times wider, 1 s, and still well below the 5 s time-out.
        EXPECT_LT(Clock::now() - closing, kWakeBound * 10);
    }
}

TEST(PseudoTerminalThreads, CancelAndCloseWakeTheMasterSide)
{
    PseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    std::atomic<int> status{-1};
    std::thread reader([&] {
        std::uint8_t buf[8];
        status = static_cast<int>(pty.Read(buf, sizeof buf, -1).status);
    });
    // Nothing tells whether the reader is waiting yet, so a cancel that arrives early has to stay
    // in force until the Read sees it.
    pty.Cancel();
    reader.join();
    EXPECT_EQ(status.load(), static_cast<int>(IoStatus::kCancelled));

    // Clears the lasting cancel; the short read after it then times out instead of reporting
    // kCancelled.
    pty.ResetCancel();
    std::uint8_t buf[8];
    EXPECT_EQ(pty.Read(buf, sizeof buf, 10).status, IoStatus::kTimedOut);

    std::thread blocked([&] {
        std::uint8_t b[8];
        status = static_cast<int>(pty.Read(b, sizeof b, -1).status);
    });
    // The blocked Read has no time limit, so the join returns only if Close ends that wait.
    pty.Close();
    blocked.join();
    EXPECT_EQ(status.load(), static_cast<int>(IoStatus::kCancelled));
    EXPECT_FALSE(pty.IsOpen());
}

}  // namespace
}  // namespace orvo
