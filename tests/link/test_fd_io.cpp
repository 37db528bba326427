// The shared descriptor waits: a read's limits, and deadlines that signals do not stretch.
#include "link/fd_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace orvo {
namespace {

using fdio::Clock;
using std::chrono::milliseconds;

// The interval limit only starts with the first byte, and the earlier limit wins; no device
// test reads with a gap limit, so nothing else would notice either going wrong.
TEST(ReadLimits, TheGapCountsFromTheLastByteAndTheEarlierLimitWins)
{
    enum From { kNone, kStart, kByte };
    struct Case {
        const char* name;
        ReadDeadline d;
        From before;  // where the limit counts from before any byte
        From after;   // and once a byte has come
        int ms;
    };
    const Case cases[] = {
        {"no limit", {-1, -1, false}, kNone, kNone, 0},
        {"total only", {400, -1, false}, kStart, kStart, 400},
        {"gap only", {-1, 50, false}, kNone, kByte, 50},
        {"gap before the total", {400, 50, false}, kStart, kByte, 50},
        {"total before the gap", {30, 500, false}, kStart, kStart, 30},
        {"nothing to wait", {0, -1, true}, kStart, kStart, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto startLow = Clock::now();
        fdio::ReadLimits limits(c.d);
        const auto startHigh = Clock::now();
        const fdio::Deadline before = limits.Next();
        const auto byteLow = Clock::now();
        limits.ByteArrived();
        const auto byteHigh = Clock::now();
        const fdio::Deadline after = limits.Next();

        auto expect = [&](const fdio::Deadline& got, From from, int ms) {
            ASSERT_EQ(got.has_value(), from != kNone);
            if (!got) return;
            const auto low = (from == kStart ? startLow : byteLow) + milliseconds(ms);
            const auto high = (from == kStart ? startHigh : byteHigh) + milliseconds(ms);
            EXPECT_GE(*got, low);
            EXPECT_LE(*got, high);
        };
        expect(before, c.before, c.before == kStart ? c.d.totalMs : 0);
        expect(after, c.after, c.ms);
    }
}

void Interrupt(int) {}

// poll() ends early on every signal; the wait must go on with what is left of its deadline,
// not start it again, or a steady signal (a timer, a child's end) keeps it waiting for ever.
TEST(WaitReady, SignalsDoNotStretchTheDeadline)
{
    struct sigaction action {};
    action.sa_handler = Interrupt;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int cancel = fdio::OpenCancelEvent();
    ASSERT_GE(cancel, 0);

    const pthread_t waiter = ::pthread_self();
    std::atomic<bool> done{false};
    std::thread signaller([&] {
        const auto until = Clock::now() + milliseconds(1500);
        while (!done && Clock::now() < until) {
            ::pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(milliseconds(10));
        }
    });
    const auto start = Clock::now();
    const fdio::Readiness r = fdio::WaitReady(pipeFds[0], fdio::Want::kRead, cancel, fdio::DeadlineIn(100));
    const auto took = Clock::now() - start;
    done = true;
    signaller.join();

    EXPECT_EQ(r.status, IoStatus::kTimedOut);
    EXPECT_GE(took, milliseconds(95));
    EXPECT_LT(took, milliseconds(1000));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(cancel);
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// A time-out that ends before its deadline shortens every guard time measured with it.
TEST(WaitReady, ATimeOutNeverEndsBeforeItsDeadline)
{
    const auto now = Clock::now();
    EXPECT_EQ(fdio::MsUntil(now + std::chrono::microseconds(999500)), 1000);
    EXPECT_EQ(fdio::MsUntil(now - milliseconds(1)), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int cancel = fdio::OpenCancelEvent();
    ASSERT_GE(cancel, 0);
    for (int i = 0; i < 20; ++i) {
        const auto deadline = Clock::now() + milliseconds(5) + std::chrono::microseconds(50 * i + 500);
        const fdio::Readiness r = fdio::WaitReady(pipeFds[0], fdio::Want::kRead, cancel, deadline);
        EXPECT_EQ(r.status, IoStatus::kTimedOut);
        EXPECT_GE(Clock::now(), deadline) << "wait " << i;
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(cancel);
}

}  // namespace
}  // namespace orvo
