// Fault rules: their text form, and each kind acting on the console's answers.

#include "sim_test_support.h"

#include "sim/fault_plan.h"

#include <gtest/gtest.h>

namespace orvo::sim::test {
namespace {

// Drives the simulated console with fault rules and compares its answers byte for byte. The rules
// start as text, which ParseFaultRules turns into a list and FormatFaultRules writes back in one
// fixed spelling; Rules puts such a list into the options of an EngineHarness. The engine's
// counters then show whether a write was stored or the protocol broken. Rules use up their
// repetitions as frames match, so a result depends on the order of the exchanges.
TEST(FaultRulesTest, ParsesTheTextForm)
{
    struct Case {
        const char* text;
        const char* normalised;  // nullptr: refused
    };
    // Codes come back as two upper-case hex digits and a missing count as 1, so 0x0a:NAK becomes
    // 0A:nak:1. For garbage the number is a length in bytes, 5 if left out, and there * is refused
    // although *:badsum:* is accepted.
    const Case cases[] = {
        {"0A:nak:3", "0A:nak:3"},
        {"0x0a:NAK", "0A:nak:1"},
        {"11/0A:silence:2@3", "11/0A:silence:2@3"},
        {"*:badsum:*", "*:badsum:*"},
        {" 05:drop , 12/01:ignore:1 ", "05:drop:1,12/01:ignore:1"},
        {"", ""},
        {"0A", nullptr},
        {"0A:nak:0", nullptr},
        {"0A:nak:-1", nullptr},
        {"0A:explode", nullptr},
        {"100:nak", nullptr},
        {"0A:nak:1@0", nullptr},
        {"0A:nak,,0B:nak", nullptr},
        {"zz/0A:nak", nullptr},
        {"0A:nak:2:3", nullptr},
        {"0A:garbage", "0A:garbage:5"},
        {"0A:garbage:3@2", "0A:garbage:3@2"},
        {"0A:garbage:*", nullptr},
        {"0A:garbage:256", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto rules = ParseFaultRules(c.text, &error);
        if (c.normalised == nullptr) {
            EXPECT_FALSE(rules.has_value());
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(rules.has_value()) << error;
            EXPECT_EQ(FormatFaultRules(*rules), c.normalised);
        }
    }
}

// A refused text fails the test here and yields an empty plan, so the caller goes on without
// reading an empty optional.
std::vector<FaultRule> Rules(const char* text)
{
    std::string error;
    auto rules = ParseFaultRules(text, &error);
    EXPECT_TRUE(rules.has_value()) << error;
    return rules.value_or(std::vector<FaultRule>{});
}

// The bytes after the leading 02 add up to zero modulo 256: 11 + 0A + E5 is 100 in hex. The 99
// error frames below follow the same sum.
const Bytes kRead = Hex("02 11 0A 00 00 E5");  // console setup

Bytes SetupReply() { return BuildFrame(0x11, 0x0A, Hex("08 00 02 02 00 00 00 00 00 00 00 00 00 00 C3 50 00")); }

// Raising the last byte by one puts the sum off by one; the cast lets FF wrap to 00. The frame is
// a copy, so the caller's reply stays intact.
Bytes Spoiled(Bytes frame)
{
    frame.back() = static_cast<std::uint8_t>(frame.back() + 1);
    return frame;
}

// Garbage longer than these five bytes starts over from the first, so seven bytes are 00 FF 55 AA
// 7F 00 FF.
const Bytes kNoise = Hex("00 FF 55 AA 7F");

TEST(FaultsTest, EachKindActsOnARead)
{
    const Bytes reply = SetupReply();
    const Bytes half(reply.begin(), reply.begin() + static_cast<long>(reply.size() / 2));
    struct Step {
        Bytes in;
        Bytes out;
    };
    struct Case {
        const char* faults;
        std::vector<Step> steps;
        bool hangUp = false;
    };
    // Each transmission of a reply uses up one badsum repetition: with a count of 1 the first NAK
    // fetches a good copy, with 2 it fetches another spoiled one and the second NAK the good one.
    // Silence withholds the ACK too, whereas ignore acknowledges the request and leaves out the
    // reply.
    const Case cases[] = {
        {"0A:nak:2", {{kRead, Nak()}, {kRead, Nak()}, {kRead, Cat(Ack(), reply)}}},
        {"0A:silence", {{kRead, {}}, {kRead, Cat(Ack(), reply)}}},
        {"0A:error", {{kRead, Cat(Ack(), Hex("02 99 0A 00 00 5D"))}, {Ack(), {}}}},
        {"0A:badsum", {{kRead, Cat(Ack(), Spoiled(reply))}, {Nak(), reply}, {Nak(), reply}}},
        {"0A:badsum:2", {{kRead, Cat(Ack(), Spoiled(reply))}, {Nak(), Spoiled(reply)}, {Nak(), reply}}},
        {"0A:garbage", {{kRead, Cat(Cat(Ack(), kNoise), reply)}}},
        {"0A:garbage:2", {{kRead, Cat(Cat(Ack(), Hex("00 FF")), reply)}}},
        {"0A:garbage:7", {{kRead, Cat(Cat(Ack(), Cat(kNoise, Hex("00 FF"))), reply)}}},
        {"0A:ignore", {{kRead, Ack()}, {kRead, Cat(Ack(), reply)}}},
        {"0A:dup", {{kRead, Cat(Cat(Ack(), reply), reply)}, {Ack(), {}}}},
        {"0A:drop", {{kRead, Cat(Ack(), half)}}, true},
        {"12/0A:nak", {{kRead, Cat(Ack(), reply)}}},  // narrowed to writes
        {"0B:nak", {{kRead, Cat(Ack(), reply)}}},     // another code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        ConsoleOptions options;
        options.faults = Rules(c.faults);
        // A new engine for each case, as the steps of one case share the rule's remaining count.
        EngineHarness h(options);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(h.Exchange(c.steps[i].in), c.steps[i].out) << "step " << i;
        }
        EXPECT_EQ(h.hungUp, c.hangUp);
    }
}

TEST(FaultsTest, EachKindActsOnAWrite)
{
    const Bytes write = BuildFrame(0x12, 0x07, Hex("02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    struct Case {
        const char* faults;
        Bytes answer;
        bool stored;
        bool hangUp = false;
    };
    // The ACK is no proof of storing: ignore and error acknowledge the write and discard it.
    // Garbage and dup work on the bare ACK here, since no reply follows, and the write is still
    // stored once.
    const Case cases[] = {
        {"", Ack(), true},
        {"07:nak", Nak(), false},
        {"07:silence", {}, false},
        {"07:ignore", Ack(), false},
        {"07:error", Cat(Ack(), Hex("02 99 07 00 00 60")), false},
        {"07:garbage", Cat(kNoise, Ack()), true},
        {"07:dup", Hex("06 06"), true},
        {"07:drop", {}, false, true},
        {"07:badsum", Ack(), true},  // a write has no reply to spoil
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        ConsoleOptions options;
        options.faults = Rules(c.faults);
        EngineHarness h(options);
        EXPECT_EQ(h.Exchange(write), c.answer);
        EXPECT_EQ(h.engine.Config().pumpSetup[0].serviceType, c.stored ? 2 : 0);
        EXPECT_EQ(h.engine.WritesStored(0x07), c.stored ? 1 : 0);
        EXPECT_EQ(h.hungUp, c.hangUp);
    }
}

TEST(FaultsTest, BadChecksumWaitsForAFrameWithAReply)
{
    ConsoleOptions options;
    options.faults = Rules("0A:badsum");
    EngineHarness h(options);
    // This write matches the rule's code but has no reply to spoil, so the one repetition is left
    // for the read.
    h.Exchange(BuildFrame(0x12, 0x0A, Hex("08 00 02 02 00 00 00 00 00 00 00 00 00 00 C3 50 00")));
    EXPECT_EQ(h.Exchange(kRead), Cat(Ack(), Spoiled(SetupReply())));
}

TEST(FaultsTest, LateAckComesAfterTheDelayAndKeepsTheRepetitionForLater)
{
    ConsoleOptions options;
    options.faults = Rules("0A:lateack");
    options.timing.lateAckDelay = 6000ms;
    EngineHarness h(options);
    h.Send(kRead);
    EXPECT_TRUE(h.Drain(5999ms).empty());
    h.now += 5s;
    h.Send(kRead);  // the program's repetition, while the console is still busy
    h.now += 1s;
    // The late answer, then the repetition's own: sent before the reply went out, it is no
    // answer to it.
    EXPECT_EQ(h.Drain(0ms), Cat(Cat(Ack(), SetupReply()), Cat(Ack(), SetupReply())));
    h.Send(Ack());
    EXPECT_TRUE(h.Drain().empty());
    EXPECT_EQ(h.engine.FramesReceived(), 2);
    EXPECT_EQ(h.engine.Violations(), 0);
}

TEST(FaultsTest, AReplyFollowedByAnythingButAckOrNakIsAViolation)
{
    struct Case {
        const char* name;
        Bytes after;  // what the program sends once the reply is out
        int violations;
    };
    const Case cases[] = {
        {"ACK", Ack(), 0},
        {"NAK, then ACK", Cat(Nak(), Ack()), 0},
        {"the next request", kRead, 1},
        {"noise", Hex("55"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::orvo::test::StrictConsole::Expecting expecting;
        std::vector<std::string> reported;
        ConsoleOptions options;
        // The callback writes into reported, which is declared before the harness and so outlives
        // it.
        options.violation = [&reported](const std::string& text) { reported.push_back(text); };
        EngineHarness h(options);
        EXPECT_EQ(h.Exchange(kRead), Cat(Ack(), SetupReply()));
        h.Exchange(c.after);
        EXPECT_EQ(h.engine.Violations(), c.violations);
        EXPECT_EQ(expecting.Count(), c.violations);
        ASSERT_EQ(reported.size(), static_cast<std::size_t>(c.violations));
        if (c.violations > 0) {
            EXPECT_EQ(reported[0].substr(0, 33), "protocol violation: the reply 11/");
            EXPECT_EQ(h.engine.ViolationTexts(), reported);
        }
    }
}

TEST(FaultsTest, CountsAttemptsFromTheFirstNamed)
{
    // The fifth hose frame goes unanswered twice; every other one is answered.
    ConsoleOptions options;
    // Counted over matching frames: pumps 1 to 4 take one each, pump 5's first two attempts are
    // the fifth and sixth, and its third is answered.
    options.faults = Rules("11/05:silence:2@5");
    EngineHarness h(options);
    for (std::uint8_t pump = 1; pump <= 8; ++pump) {
        const Bytes request = BuildFrame(0x11, 0x05, Bytes{pump});
        for (int attempt = 1; attempt <= 3; ++attempt) {
            Bytes out = h.Exchange(request);
            // Closes the reply, as the next request without an ACK would count as a violation.
            h.Exchange(Ack());
            const bool silent = (pump == 5 && attempt == 1) || (pump == 5 && attempt == 2);
            EXPECT_EQ(out.empty(), silent) << "pump " << int(pump) << " attempt " << attempt;
            if (!silent) break;
        }
    }
}

TEST(FaultsTest, UnlimitedAndReplacedPlans)
{
    ConsoleOptions options;
    options.faults = Rules("*:nak:*");
    EngineHarness h(options);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.Exchange(BuildFrame(0x01, 0x01)), Nak());
    EXPECT_EQ(h.Exchange(kRead), Nak());

    // Replaces the unlimited plan as a whole: one NAK from the new rule, then a normal answer.
    h.engine.SetFaults(Rules("0A:nak"));
    EXPECT_EQ(h.Exchange(kRead), Nak());
    EXPECT_EQ(h.Exchange(kRead).front(), ACK);
    h.Exchange(Ack());
    h.engine.SetFaults({});
    EXPECT_EQ(h.Exchange(kRead).front(), ACK);
}

}  // namespace
}  // namespace orvo::sim::test
