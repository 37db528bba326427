// The result-code table, the rolling-line matcher and the AT chat against a scripted modem.

#include "link/hayes_chat.h"
#include "link/hayes_result_codes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace orvo {
namespace {

using namespace std::chrono_literals;

// Checks result codes at three levels: the lookup of a finished line, the matcher that takes one
// byte at a time and reports a code when its line ends, and the chat that sends a command and
// waits for a code. The matcher tests feed strings directly. The chat tests go through
// ScriptedPort, which queues a scripted reply as soon as a carriage return completes a command, so
// the reply is waiting when the chat reads.
struct MatchCase {
    const char* input;
    const char* code;  // nullptr: nothing matches
    const char* line;
};

// found keeps the last match of the whole input, so null means that no byte completed a code.
// LastLine is read after the last byte and must still hold the matched line with its detail, such
// as "CONNECT 33600/ARQ" for the code CONNECT.
TEST(HayesResultMatcher, FindsWholeLinesOnly)
{
    const MatchCase cases[] = {
        {"\r\nOK\r\n", "OK", "OK"},
        {"\r\nCONNECT\r\n", "CONNECT", "CONNECT"},
        {"\r\nCONNECT 33600/ARQ\r\n", "CONNECT", "CONNECT 33600/ARQ"},
        {"\r\nNO CARRIER\r\n", "NO CARRIER", "NO CARRIER"},
        {"\r\nNO DIALTONE\r\n", "NO DIALTONE", "NO DIALTONE"},
        {"\r\nBUSY\r\n", "BUSY", "BUSY"},
        {"\r\nNO ANSWER\r\n", "NO ANSWER", "NO ANSWER"},
        {"\r\nERROR\r\n", "ERROR", "ERROR"},
        {"\r\nRING\r\n", "RING", "RING"},
        {"ATZ\r\r\nOK\r\n", "OK", "OK"},   // echo before the code
        {"\r\nBOOK\r\n", nullptr, ""},     // a code inside a word is none
        {"\r\nOK then\r\n", nullptr, ""},  // only CONNECT may carry detail
        {"\r\nCONNECTED\r\n", nullptr, ""},
        {"\r\nOK", nullptr, ""},  // the line has not ended yet
    };
    for (const MatchCase& c : cases) {
        // A new matcher for each row, so no unfinished line runs into the next one.
        HayesResultMatcher matcher;
        const HayesResultCode* found = nullptr;
        for (const char* p = c.input; *p != '\0'; ++p) {
            if (const HayesResultCode* code = matcher.Feed(static_cast<std::uint8_t>(*p))) found = code;
        }
        SCOPED_TRACE(c.input);
        if (c.code == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->text, c.code);
            EXPECT_EQ(matcher.LastLine(), c.line);
        }
    }
}

// OK ends a command without saying anything about the call, hence kNone, while the failures put it
// at kIdle. RING is not final, which is why Command waits on after it.
TEST(HayesResultMatcher, CallStatesAndFinality)
{
    EXPECT_EQ(FindHayesResultCode("CONNECT 9600")->state, HayesCallState::kConnected);
    EXPECT_EQ(FindHayesResultCode("OK")->state, HayesCallState::kNone);
    for (const char* idle : {"NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER", "ERROR"}) {
        EXPECT_EQ(FindHayesResultCode(idle)->state, HayesCallState::kIdle) << idle;
        EXPECT_TRUE(FindHayesResultCode(idle)->final) << idle;
    }
    EXPECT_FALSE(FindHayesResultCode("RING")->final);
}

// The overlong line ends in "OK", so a matcher that kept only its tail would report a false code.
// The one match must be BUSY, from the line after it.
TEST(HayesResultMatcher, OverlongLineNeverMatchesAndRecovers)
{
    HayesResultMatcher matcher;
    std::string junk(HayesResultMatcher::kMaxLine + 10, 'x');
    junk += "OK\r\n\r\nBUSY\r\n";
    const HayesResultCode* last = nullptr;
    int matches = 0;
    for (char c : junk) {
        if (const HayesResultCode* code = matcher.Feed(static_cast<std::uint8_t>(c))) {
            last = code;
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "BUSY");
}

// A modem that answers command lines from a script; reads wait on a condition, never spin.
class ScriptedPort : public HayesPort {
public:
    // A command without an entry gets no answer at all, which is how a silent modem is played.
    std::map<std::string, std::string> replies;  // command line (without CR) -> bytes

    // Collects bytes up to a carriage return, so a command may arrive over several writes. Replies
    // are added behind input not yet read, and the time-out is ignored because this write never
    // waits.
    PortStatus Write(const std::uint8_t* data, std::size_t count, int) override
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < count; ++i) {
            const char c = static_cast<char>(data[i]);
            written.push_back(c);
            if (c != '\r') {
                m_line.push_back(c);
                continue;
            }
            const auto reply = replies.find(m_line);
            if (reply != replies.end()) m_input.insert(m_input.end(), reply->second.begin(), reply->second.end());
            m_line.clear();
        }
        m_changed.notify_all();
        return PortStatus::kOk;
    }
    // Returns what is there, up to capacity, and leaves the rest for the next call. A negative
    // time-out waits without limit.
    PortStatus ReadSome(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs) override
    {
        std::unique_lock lock(m_mutex);
        received = 0;
        // Checked before sleeping and after each wake-up, so bytes queued earlier are found at
        // once and a spurious wake-up does no harm.
        const auto ready = [this] { return !m_input.empty() || m_cancelled; };
        if (timeoutMs < 0) {
            m_changed.wait(lock, ready);
        } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            return PortStatus::kTimeout;
        }
        while (received < capacity && !m_input.empty()) {
            buffer[received++] = static_cast<std::uint8_t>(m_input.front());
            m_input.pop_front();
        }
        // Input goes first: a cancel is reported only when no bytes are left to hand over.
        if (received == 0) return PortStatus::kCancelled;
        return PortStatus::kOk;
    }
    bool SetDtr(bool) override { return false; }
    std::optional<bool> CarrierDetect() override { return std::nullopt; }
    // The flag is never reset, so later reads on an empty queue are cancelled too.
    void Cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    // Plays bytes that no command asked for, such as RING.
    void Inject(const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_input.insert(m_input.end(), bytes.begin(), bytes.end());
        m_changed.notify_all();
    }

    std::string written;

private:
    // Guards the queue, the partial line and the cancel flag, since Cancel may come from another
    // thread while a read waits.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<char> m_input;
    std::string m_line;
    bool m_cancelled = false;
};

// The echoed "ATZ" is no code and is passed over. ERROR is a final code like BUSY, so the status
// is kCode, and only IsOk tells it from success.
TEST(HayesChat, CommandWaitsForItsFinalCode)
{
    ScriptedPort port;
    port.replies["ATZ"] = "ATZ\r\r\nOK\r\n";
    port.replies["ATDT1"] = "\r\nRING\r\n\r\nBUSY\r\n";
    port.replies["ATX"] = "\r\nERROR\r\n";
    HayesChat chat(port);

    EXPECT_TRUE(chat.Command("ATZ", 2s).IsOk());
    const ChatResult busy = chat.Command("ATDT1", 2s);  // RING is skipped, BUSY ends it
    ASSERT_EQ(busy.status, ChatStatus::kCode);
    EXPECT_EQ(busy.code->text, "BUSY");
    const ChatResult error = chat.Command("ATX", 2s);
    ASSERT_EQ(error.status, ChatStatus::kCode);
    EXPECT_FALSE(error.IsOk());
    // Each command went out once, with a single carriage return and no line feed.
    EXPECT_EQ(port.written, "ATZ\rATDT1\rATX\r");
}

TEST(HayesChat, SilentModemTimesOutAtItsDeadline)
{
    ScriptedPort port;
    HayesChat chat(port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(chat.Command("ATZ", 50ms).status, ChatStatus::kTimeout);
    // Only the lower bound is checked, as a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

// One read can bring several lines. The chat has to keep what follows the first code for the next
// wait, or the second RING would be lost.
TEST(HayesChat, TwoCodesInOneReadAreReportedOneByOne)
{
    ScriptedPort port;
    port.Inject("\r\nRING\r\n\r\nRING\r\n\r\nNO CARRIER");
    HayesChat chat(port);
    EXPECT_EQ(chat.WaitForCode(HayesChat::After(1s)).code->text, "RING");
    EXPECT_EQ(chat.WaitForCode(HayesChat::After(1s)).code->text, "RING");
    // The third line is incomplete: no code yet, and it completes with the next bytes.
    EXPECT_EQ(chat.WaitForCode(HayesChat::After(20ms)).status, ChatStatus::kTimeout);
    port.Inject("\r\n");
    EXPECT_EQ(chat.WaitForCode(HayesChat::After(1s)).code->text, "NO CARRIER");
}

TEST(HayesChat, CancelEndsAnUnlimitedWait)
{
    ScriptedPort port;
    HayesChat chat(port);
    std::thread canceller([&port] {
        std::this_thread::sleep_for(20ms);  // let the wait begin; the result does not depend on it
        port.Cancel();
    });
    // No deadline is given, so only the cancel can end this wait.
    EXPECT_EQ(chat.WaitForCode(std::nullopt).status, ChatStatus::kCancelled);
    canceller.join();
}

// An empty result means the line is accepted; otherwise it is not empty. The AT prefix may be in
// either case.
TEST(HayesChat, CommandLinesMustBeSingleAtCommands)
{
    EXPECT_EQ(CheckCommandLine("ATZ"), "");
    EXPECT_EQ(CheckCommandLine("at&f"), "");
    EXPECT_NE(CheckCommandLine("ZAT"), "");
    EXPECT_NE(CheckCommandLine(""), "");
    // The embedded carriage return would end ATZ and make the modem take the rest as a second
    // command that dials.
    EXPECT_NE(CheckCommandLine("ATZ\rATDT911"), "");
    // The explicit length keeps the zero byte; without it the string would end there and be plain
    // "AT".
    EXPECT_NE(CheckCommandLine(std::string("AT\0", 3)), "");
}

}  // namespace
}  // namespace orvo
