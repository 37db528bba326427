// Connection's rules over a fake device: capability checks, codes, lifecycle, trace.
#include "link/connection.h"
#include "support/fake_serial_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace orvo {
namespace {

using test::FakeSerialDevice;

// Runs DirectConnection against a fake device that each test also holds, so a test can set
// failures, capabilities and input before a call and look afterwards at what reached the device.
// Make builds the connection, and its constructor already probes the device, so anything the probe
// should see has to be set in the fake before Make; failures meant for Open or Close are set after
// it. Setters change a working copy, Open applies it and Close puts the probed settings back.
// GoogleTest builds a new fixture, and so a new fake, for each test, but within one test the
// fake's faults and counters stay until they are changed.
class ConnectionTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSerialDevice> fake = std::make_shared<FakeSerialDevice>();

    // The constructor reports its result only through this pointer, so a test that passes nothing
    // does not see a failed probe here. The factory returns the same fake on each call: two
    // connections made in one test share its state. It captures a copy of the pointer, not the
    // fixture.
    std::unique_ptr<DirectConnection> Make(ConnectionError* result = nullptr)
    {
        auto dev = fake;
        return std::make_unique<DirectConnection>(
            "/dev/fake0", [dev] { return dev; }, result);
    }
};

TEST(ConnectionErrorText, EveryCodeHasItsFixedText)
{
    // The position is the code: expected[21] is "Connection bad handle." and expected[22] is
    // "Connection receive timeout.", the same two numbers pinned at the end of the test. A new
    // text has to go in at the place of its number.
    const char* expected[] = {
        "No error.",
        "Connection already open.",
        "Unable to open connection.",
        "Connection device error.",
        "Connection out of memory.",
        "Port name required.",
        "Invalid baud rate.",
        "Invalid parity.",
        "Invalid byte size.",
        "Invalid stop bits setting.",
        "Invalid interval timeout setting.",
        "Invalid total timeout setting.",
        "Unable to close the connection.",
        "No data.",
        "Connection send timeout.",
        "Connection framing error.",
        "Connection I/O error.",
        "Connection buffer overrun.",
        "Connection input overflow.",
        "Connection parity error.",
        "Connection output full.",
        "Connection bad handle.",
        "Connection receive timeout.",
        "Communication log error.",
    };
    // The bound is the number of texts above. Raised without a new text, the loop would read past
    // the array; left alone after adding one, the last text would go unchecked.
    for (int code = 0; code < 24; ++code) {
        ASSERT_NE(ConnectionErrorText(ConnectionError{code}), nullptr) << code;
        EXPECT_STREQ(ConnectionErrorText(ConnectionError{code}), expected[code]) << code;
    }
    // The neighbours of both ends of the range give a null pointer and not a fallback text, so a
    // caller with an arbitrary number must test for null before printing.
    EXPECT_EQ(ConnectionErrorText(ConnectionError{-1}), nullptr);
    EXPECT_EQ(ConnectionErrorText(ConnectionError{24}), nullptr);
    // The loop casts plain numbers, so it would not notice an enumerator that had moved. These two
    // lines tie names to numbers.
    EXPECT_EQ(ConnectionErrorNumber(ConnectionError::kBadHandle), 21);
    EXPECT_EQ(ConnectionErrorNumber(ConnectionError::kReceiveTimeout), 22);
}

// Only fragments are compared, so the wording around them may change. Error 0 gives an empty
// string, while EIO only has to give some text.
TEST(OpenFailureDetailText, NamesTheReason)
{
    EXPECT_EQ(OpenFailureDetail(0), "");
    EXPECT_NE(OpenFailureDetail(EACCES).find("dialout"), std::string::npos);
    EXPECT_NE(OpenFailureDetail(EBUSY).find("in use"), std::string::npos);
    EXPECT_NE(OpenFailureDetail(ENOENT).find("No such device"), std::string::npos);
    EXPECT_FALSE(OpenFailureDetail(EIO).empty());
}

// One row narrows a full capability set, makes one setter call and names the code it must return.
struct CapabilityCase {
    const char* name;
    // Runs before the connection is built, because the constructor is what reads the capabilities.
    std::function<void(SerialCapabilities&)> limit;
    std::function<ConnectionError(Connection&)> set;
    ConnectionError expected;
};

// A setter accepts the value saved by the probe even if the device reports nothing as settable;
// another value needs its capability. The fake starts at 9600 baud, parity 0, byte size 8 and stop
// bits 0, so with no capabilities 9600 passes and 19200 gives kInvalidBaudRate.
TEST_F(ConnectionTest, SettersCheckTheReportedCapabilities)
{
    auto none = [](SerialCapabilities& c) { c = {}; };
    // Leaves the full set as it is, so a refusal in such a row (parity 5, byte size 9, stop bits
    // 3) comes from the value itself and not from a missing flag.
    auto full = [](SerialCapabilities&) {};
    // 12345 has no rate flag of its own, so it passes or fails with kBaudUser alone. Rows that
    // take away a single flag leave the others set, which shows that the setter looks at the right
    // one.
    const CapabilityCase cases[] = {
        {"saved baud on a device with no settable rates", none, [](Connection& c) { return c.SetBaudRate(9600); },
         ConnectionError::kNoError},
        {"other baud without settable baud", none, [](Connection& c) { return c.SetBaudRate(19200); },
         ConnectionError::kInvalidBaudRate},
        {"rate whose flag is missing", [](SerialCapabilities& c) { c.settableBaud = caps::kBaud9600; },
         [](Connection& c) { return c.SetBaudRate(19200); }, ConnectionError::kInvalidBaudRate},
        {"rate with its flag", full, [](Connection& c) { return c.SetBaudRate(115200); },
         ConnectionError::kNoError},
        {"unknown rate without the user rate", [](SerialCapabilities& c) { c.settableBaud &= ~caps::kBaudUser; },
         [](Connection& c) { return c.SetBaudRate(12345); }, ConnectionError::kInvalidBaudRate},
        {"unknown rate with the user rate", full, [](Connection& c) { return c.SetBaudRate(12345); },
         ConnectionError::kNoError},
        {"saved parity, nothing settable", none, [](Connection& c) { return c.SetParity(0); },
         ConnectionError::kNoError},
        {"even parity without its flag",
         [](SerialCapabilities& c) { c.settableStopParity = caps::kParityNone | caps::kStopBits10; },
         [](Connection& c) { return c.SetParity(2); }, ConnectionError::kInvalidParity},
        {"parity out of range", full, [](Connection& c) { return c.SetParity(5); },
         ConnectionError::kInvalidParity},
        {"mark parity", full, [](Connection& c) { return c.SetParity(3); }, ConnectionError::kNoError},
        {"saved byte size, nothing settable", none, [](Connection& c) { return c.SetByteSize(8); },
         ConnectionError::kNoError},
        {"byte size without settable data bits",
         [](SerialCapabilities& c) { c.settableParams &= ~caps::kSettableDataBits; },
         [](Connection& c) { return c.SetByteSize(7); }, ConnectionError::kInvalidByteSize},
        {"byte size 9", full, [](Connection& c) { return c.SetByteSize(9); }, ConnectionError::kInvalidByteSize},
        {"byte size 16", full, [](Connection& c) { return c.SetByteSize(16); }, ConnectionError::kNoError},
        {"two stop bits without their flag",
         [](SerialCapabilities& c) {
             // The & and ~ work on int after promotion; the cast narrows the result back to the
             // field's 16 bits.
             c.settableStopParity = static_cast<std::uint16_t>(c.settableStopParity & ~caps::kStopBits20);
         },
         [](Connection& c) { return c.SetStopBits(2); }, ConnectionError::kInvalidStopBits},
        {"stop bits out of range", full, [](Connection& c) { return c.SetStopBits(3); },
         ConnectionError::kInvalidStopBits},
        {"interval without interval time-outs",
         [](SerialCapabilities& c) { c.provCapabilities = caps::kTotalTimeouts; },
         [](Connection& c) { return c.SetReadIntervalTimeout(50); }, ConnectionError::kInvalidIntervalTimeout},
        {"write total without total time-outs",
         [](SerialCapabilities& c) { c.provCapabilities = caps::kIntervalTimeouts; },
         [](Connection& c) { return c.SetWriteTotalTimeout(0, 5000); }, ConnectionError::kInvalidTotalTimeout},
        {"saved time-outs pass without capabilities", none,
         [](Connection& c) { return c.SetReadTotalTimeout(0, 0); }, ConnectionError::kNoError},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The fake lives through the whole loop. Without this reset, the limits of one row would
        // still hold in the next.
        fake->capabilities = test::FullCapabilities();
        tc.limit(fake->capabilities);
        // -1 is no valid code, so a constructor that never wrote its result would fail the
        // assertion below.
        ConnectionError result{-1};
        auto conn = Make(&result);
        ASSERT_EQ(result, ConnectionError::kNoError);
        // Copies taken before the call, to show that a refused setter changes nothing, neither in
        // the settings nor in the time-outs. After an accepted call they may differ, so they are
        // compared only on failure.
        const SerialSettings before = conn->settings();
        const SerialTimeouts timeoutsBefore = conn->timeouts();
        EXPECT_EQ(tc.set(*conn), tc.expected);
        if (tc.expected != ConnectionError::kNoError) {
            EXPECT_EQ(conn->settings(), before);
            EXPECT_EQ(conn->timeouts(), timeoutsBefore);
        }
    }
}

// The check has to come before any store: after the refused (0, 5000) both total fields are still
// 0, and the interval of 20 accepted earlier is not rolled back.
TEST_F(ConnectionTest, RefusedTotalTimeoutLeavesTheWorkingTimeoutsAlone)
{
    fake->capabilities.provCapabilities = caps::kIntervalTimeouts;
    auto conn = Make();
    ASSERT_EQ(conn->SetReadIntervalTimeout(20), ConnectionError::kNoError);
    EXPECT_EQ(conn->SetReadTotalTimeout(0, 5000), ConnectionError::kInvalidTotalTimeout);
    EXPECT_EQ(conn->timeouts().readIntervalTimeout, 20u);
    EXPECT_EQ(conn->timeouts().readTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(conn->timeouts().readTotalTimeoutConstant, 0u);
}

// After a failed probe there is neither a saved value to match nor a capability to allow a change.
// Even 9600 and 8, which pass on a probed device without capabilities, are therefore refused.
TEST_F(ConnectionTest, FailedProbeLeavesZeroSettingsSoTheFirstSettingIsRefused)
{
    fake->openError = ENOENT;
    ConnectionError result{-1};
    auto conn = Make(&result);
    EXPECT_EQ(result, ConnectionError::kOpenFailed);
    EXPECT_EQ(conn->lastSystemError(), ENOENT);
    EXPECT_EQ(conn->savedSettings(), SerialSettings{});
    EXPECT_EQ(conn->SetBaudRate(9600), ConnectionError::kInvalidBaudRate);
    EXPECT_EQ(conn->SetByteSize(8), ConnectionError::kInvalidByteSize);
    // The fake still refuses to open, so Open meets the same failure as the probe did.
    EXPECT_EQ(conn->Open(), ConnectionError::kOpenFailed);

    // Now the device opens but its capabilities cannot be read. That is kDeviceError, not
    // kOpenFailed, and the settings are just as unusable afterwards.
    fake->openError = 0;
    fake->capabilitiesError = EIO;
    auto unreadable = Make(&result);
    EXPECT_EQ(result, ConnectionError::kDeviceError);
    EXPECT_EQ(unreadable->lastSystemError(), EIO);
    EXPECT_FALSE(fake->IsOpen());  // the probe closes what it opened
    EXPECT_EQ(unreadable->SetBaudRate(9600), ConnectionError::kInvalidBaudRate);
}

// A null name and a name with no device behind it get different codes. The second looks to the
// caller like a missing device: kOpenFailed with ENOENT.
TEST_F(ConnectionTest, PortNameRules)
{
    ConnectionError result{-1};
    auto dev = fake;
    // Built directly because Make always passes a usable name.
    DirectConnection missing(
        nullptr, [dev] { return dev; }, &result);
    EXPECT_EQ(result, ConnectionError::kPortNameRequired);
    DirectConnection unbound(
        "COM97", [dev] { return dev; }, &result);
    EXPECT_EQ(result, ConnectionError::kOpenFailed);
    EXPECT_EQ(unbound.lastSystemError(), ENOENT);
    EXPECT_EQ(fake->opens, 0);  // an unbound name never reaches a device
}

// Follows one connection through its life: the setters, one apply at Open, the calls refused while
// open, the restore at Close, and the calls on a closed connection.
TEST_F(ConnectionTest, OpenAppliesTheWorkingCopyAndCloseRestoresTheDevice)
{
    auto conn = Make();
    ASSERT_EQ(conn->SetBaudRate(19200), ConnectionError::kNoError);
    ASSERT_EQ(conn->SetParity(2), ConnectionError::kNoError);
    EXPECT_TRUE(fake->applied.empty());  // setters only change the working copy

    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    ASSERT_EQ(fake->applied.size(), 1u);
    // The two changed values, 19200 and 2, are joined by the probed 8 and 0: Open applies the
    // whole working copy in one call, not one call per setter.
    EXPECT_EQ(fake->applied[0], (SerialSettings{19200, 2, 8, 0}));
    ASSERT_FALSE(fake->purges.empty());
    // Looks at the last purge only, so earlier ones during Open are allowed.
    EXPECT_EQ(fake->purges.back(), 0xFu);

    // While open, a second Open, a new probe and a change of port all get the same refusal, and
    // none of them disturbs the open connection.
    EXPECT_EQ(conn->Open(), ConnectionError::kAlreadyOpen);
    EXPECT_EQ(conn->ProbeSettings(), ConnectionError::kAlreadyOpen);
    EXPECT_EQ(conn->ConfigurePort("/dev/other"), ConnectionError::kAlreadyOpen);
    EXPECT_TRUE(conn->isOpen());

    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);
    // The probed settings are back on the device, not the 19200 and parity 2 it ran with.
    EXPECT_EQ(fake->current, (SerialSettings{9600, 0, 8, 0}));
    EXPECT_FALSE(fake->IsOpen());
    // Closing twice is no error, so cleanup code need not check isOpen first.
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);

    std::uint8_t buf[4];
    EXPECT_EQ(conn->Read(buf, 4), ConnectionError::kBadHandle);
    EXPECT_EQ(conn->Write(buf, 4), ConnectionError::kBadHandle);
    // Unlike its neighbours, ClearReceive succeeds on a closed connection.
    EXPECT_EQ(conn->ClearReceive(), ConnectionError::kNoError);
    EXPECT_EQ(conn->CheckLineErrors(), ConnectionError::kBadHandle);
    EXPECT_EQ(conn->Open(), ConnectionError::kNoError);  // a closed connection opens again
}

// Each failure leaves a definite state: a failed apply closes the device again, and a failed close
// keeps the connection open.
TEST_F(ConnectionTest, DeviceFailuresOnOpenAndClose)
{
    auto conn = Make();
    fake->applyError = EINVAL;
    EXPECT_EQ(conn->Open(), ConnectionError::kDeviceError);
    EXPECT_EQ(conn->lastSystemError(), EINVAL);
    EXPECT_FALSE(conn->isOpen());
    EXPECT_FALSE(fake->IsOpen());

    fake->applyError = 0;
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    fake->closeError = EIO;
    EXPECT_EQ(conn->Close(), ConnectionError::kCloseFailed);
    // Staying open is what makes a retry possible: once the fault is cleared, the next Close
    // really closes.
    EXPECT_TRUE(conn->isOpen());
    fake->closeError = 0;
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);

    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    // Set only after Open, because Open purges too and would meet the fault first.
    fake->purgeError = EIO;
    EXPECT_EQ(conn->AbortTransmit(), ConnectionError::kDeviceError);
    EXPECT_EQ(conn->lastSystemError(), EIO);
}

// The fake runs onApply in the middle of Open, on the same thread. Close must therefore not wait
// for Open to finish, and Open must notice the close after applying, give the device up and report
// ECANCELED.
TEST_F(ConnectionTest, CloseArrivingWhileOpeningLeavesItClosed)
{
    auto conn = Make();
    fake->onApply = [&] { EXPECT_EQ(conn->Close(), ConnectionError::kNoError); };  // the cancel of a connect
    EXPECT_EQ(conn->Open(), ConnectionError::kOpenFailed);
    EXPECT_EQ(conn->lastSystemError(), ECANCELED);
    EXPECT_FALSE(conn->isOpen());
    EXPECT_FALSE(fake->IsOpen());
    // The hook would cancel the next Open as well. With it gone, Open succeeds, so an earlier
    // cancel leaves nothing behind.
    fake->onApply = nullptr;
    EXPECT_EQ(conn->Open(), ConnectionError::kNoError);
}

TEST_F(ConnectionTest, ReadAndWriteResults)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    std::uint8_t buf[8] = {};

    fake->Feed("abc");
    // Three bytes arrive for a request of five. The result is a time-out, yet the three are in the
    // buffer, so a caller must not throw it away on this code.
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kReceiveTimeout);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    fake->Feed("hello");
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kNoError);
    // A null buffer is answered with kNoData on an open connection, for reading and writing alike.
    EXPECT_EQ(conn->Read(nullptr, 5), ConnectionError::kNoData);
    EXPECT_EQ(conn->Write(nullptr, 5), ConnectionError::kNoData);

    EXPECT_EQ(conn->Write(buf, 5), ConnectionError::kNoError);
    fake->writeLimit = 2;
    // The device takes two of the five bytes, and a short write counts as a send time-out.
    EXPECT_EQ(conn->Write(buf, 5), ConnectionError::kSendTimeout);
    // The largest size_t lifts the limit, so the next result comes from writeEnd and not from a
    // short write.
    fake->writeLimit = static_cast<std::size_t>(-1);
    fake->writeEnd = IoStatus::kHangup;
    fake->writeEndError = EIO;
    EXPECT_EQ(conn->Write(buf, 5), ConnectionError::kDeviceError);

    fake->readEnd = IoStatus::kHangup;
    fake->readEndError = EIO;
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kDeviceError);
    EXPECT_EQ(conn->lastSystemError(), EIO);

    // readEndError is still EIO here, so the status decides the code: a cancelled read is answered
    // like a read on a closed connection.
    fake->readEnd = IoStatus::kCancelled;
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kBadHandle);
}

// The counters only grow, so an error is a rise since the last look. For the first row, frame goes
// from 3 to 4 and gives kFramingError; the next check finds 4 again and gives kNoError.
TEST_F(ConnectionTest, LineErrorsComeFromCounterDifferences)
{
    struct Case {
        const char* name;
        std::function<void(LineCounters&)> bump;
        ConnectionError expected;
    };
    // When frame and parity rise together, frame is reported and the parity rise is used up with
    // it, since the following check finds nothing. A break is no error to the caller.
    const Case cases[] = {
        {"frame", [](LineCounters& c) { ++c.frame; }, ConnectionError::kFramingError},
        {"overrun", [](LineCounters& c) { ++c.overrun; }, ConnectionError::kBufferOverrun},
        {"buffer overrun", [](LineCounters& c) { ++c.bufOverrun; }, ConnectionError::kInputOverflow},
        {"parity", [](LineCounters& c) { ++c.parity; }, ConnectionError::kParityError},
        {"frame before parity", [](LineCounters& c) { ++c.frame, ++c.parity; }, ConnectionError::kFramingError},
        {"break alone", [](LineCounters& c) { ++c.brk; }, ConnectionError::kNoError},
    };
    // Lets the counters be read; the next test keeps the fake's default instead.
    fake->lineCountersError = 0;
    fake->counters = {3, 3, 3, 3, 3};  // counts from before the connection do not matter
    auto conn = Make();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    EXPECT_EQ(conn->CheckLineErrors(), ConnectionError::kNoError);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.bump(fake->counters);
        EXPECT_EQ(conn->CheckLineErrors(), tc.expected);
        EXPECT_EQ(conn->CheckLineErrors(), ConnectionError::kNoError);  // each error is reported once
    }
    // The break row returned kNoError but was still acted on, and just once over all the checks in
    // the loop.
    EXPECT_EQ(fake->breaksCleared, 1);

    // A failing read reports the pending line error instead of a device error.
    fake->readEnd = IoStatus::kError;
    fake->readEndError = EIO;
    ++fake->counters.parity;
    std::uint8_t buf[2];
    EXPECT_EQ(conn->Read(buf, 2), ConnectionError::kParityError);
}

// Missing counters must not make Open or the check fail, or such a driver could not be used at
// all.
TEST_F(ConnectionTest, NoLineErrorsWhereTheDriverCountsNone)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    EXPECT_EQ(conn->CheckLineErrors(), ConnectionError::kNoError);
}

// A read's total limit is the multiplier times the bytes asked for, plus the constant, taken from
// the time-outs in force at the last Open.
TEST_F(ConnectionTest, TimeoutsReachTheDeviceAtOpen)
{
    auto conn = Make();
    ASSERT_EQ(conn->SetReadTotalTimeout(0, 5000), ConnectionError::kNoError);
    ASSERT_EQ(conn->SetWriteTotalTimeout(0, 5000), ConnectionError::kNoError);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    std::uint8_t buf[8];
    fake->Feed("12345");
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 5000);
    // No interval was set, so the gap between bytes has no limit.
    EXPECT_EQ(fake->lastReadDeadline.intervalMs, -1);
    EXPECT_FALSE(fake->lastReadDeadline.returnOnAny);
    conn->Write(buf, 5);
    EXPECT_EQ(fake->lastWriteTimeout, 5000);

    ASSERT_EQ(conn->SetReadTotalTimeout(10, 100), ConnectionError::kNoError);  // not until the next Open
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 5000);
    ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
    // This highest interval value works together with the totals. With 10 and 100 set, a read of 5
    // bytes gets 5 * 10 + 100 = 150; with both at zero, further down, the read does not wait at
    // all.
    ASSERT_EQ(conn->SetReadIntervalTimeout(0xFFFFFFFFu), ConnectionError::kNoError);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 150);  // 10 per byte + 100
    ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
    ASSERT_EQ(conn->SetReadTotalTimeout(0, 0), ConnectionError::kNoError);
    ASSERT_EQ(conn->SetWriteTotalTimeout(0, 0), ConnectionError::kNoError);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 0);  // return at once with what is there
    EXPECT_TRUE(fake->lastReadDeadline.returnOnAny);
    conn->Write(buf, 5);
    // Zero totals work the other way round for writing: -1 is no limit, where the read above got
    // 0.
    EXPECT_EQ(fake->lastWriteTimeout, -1);
}

// Each transfer starts a new line with its mark, * for sent and ^ for received, followed by every
// byte as two lower-case hex digits and a space. "ab" becomes "^61 62 ".
TEST_F(ConnectionTest, TraceShowsSentAndReceivedBytes)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    conn->AttachTrace(file);
    // 0xff must come out as "ff" without sign extension, and 0x0a as digits, not as a line break
    // in the trace.
    const std::uint8_t frame[] = {0x02, 0xff, 0x0a};
    ASSERT_EQ(conn->Write(frame, 3), ConnectionError::kNoError);
    fake->Feed("ab");
    std::uint8_t buf[4];
    EXPECT_EQ(conn->Read(buf, 4), ConnectionError::kReceiveTimeout);  // the bytes that arrived are traced
    // The trace left the position at the end of the file, and C requires a reposition or flush
    // between writing and reading one stream.
    std::rewind(file);
    char text[128] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    EXPECT_EQ(std::string(text, n), "\n*02 ff 0a \n^61 62 ");
}

}  // namespace
}  // namespace orvo
