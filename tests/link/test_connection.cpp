// Connection's rules over a fake device: capability checks, codes, lifecycle, trace.
#include "support/fake_serial_device.h"
#include "link/connection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace orvo {
namespace {

using test::FakeSerialDevice;

class ConnectionTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSerialDevice> fake = std::make_shared<FakeSerialDevice>();

    std::unique_ptr<DirectConnection> Make(int* result = nullptr)
    {
        auto dev = fake;
        return std::make_unique<DirectConnection>("/dev/fake0", [dev] { return dev; }, result);
    }
};

TEST(ConnectionErrorText, EveryCodeHasItsFixedText)
{
    const char* expected[] = {
        "No error.", "Connection already open.", "Unable to open connection.",
        "Connection device error.", "Connection out of memory.", "Port name required.",
        "Invalid baud rate.", "Invalid parity.", "Invalid byte size.", "Invalid stop bits setting.",
        "Invalid interval timeout setting.", "Invalid total timeout setting.",
        "Unable to close the connection.", "No data.", "Connection send timeout.",
        "Connection framing error.", "Connection I/O error.", "Connection buffer overrun.",
        "Connection input overflow.", "Connection parity error.", "Connection output full.",
        "Connection bad handle.", "Connection receive timeout.", "Communication log error.",
    };
    for (int code = 0; code < 24; ++code) {
        ASSERT_NE(Connection::ErrorText(code), nullptr) << code;
        EXPECT_STREQ(Connection::ErrorText(code), expected[code]) << code;
    }
    EXPECT_EQ(Connection::ErrorText(-1), nullptr);
    EXPECT_EQ(Connection::ErrorText(24), nullptr);
}

TEST(OpenFailureDetailText, NamesTheReason)
{
    EXPECT_EQ(OpenFailureDetail(0), "");
    EXPECT_NE(OpenFailureDetail(EACCES).find("dialout"), std::string::npos);
    EXPECT_NE(OpenFailureDetail(EBUSY).find("in use"), std::string::npos);
    EXPECT_NE(OpenFailureDetail(ENOENT).find("No such device"), std::string::npos);
    EXPECT_FALSE(OpenFailureDetail(EIO).empty());
}

struct CapabilityCase {
    const char* name;
    std::function<void(SerialCapabilities&)> limit;
    std::function<int(Connection&)> set;
    int expected;
};

TEST_F(ConnectionTest, SettersCheckTheReportedCapabilities)
{
    auto none = [](SerialCapabilities& c) { c = {}; };
    auto full = [](SerialCapabilities&) {};
    const CapabilityCase cases[] = {
        {"saved baud on a device with no settable rates", none,
         [](Connection& c) { return c.SetBaudRate(9600); }, 0},
        {"other baud without settable baud", none, [](Connection& c) { return c.SetBaudRate(19200); }, 6},
        {"rate whose flag is missing",
         [](SerialCapabilities& c) { c.settableBaud = caps::kBaud9600; },
         [](Connection& c) { return c.SetBaudRate(19200); }, 6},
        {"rate with its flag", full, [](Connection& c) { return c.SetBaudRate(115200); }, 0},
        {"unknown rate without the user rate",
         [](SerialCapabilities& c) { c.settableBaud &= ~caps::kBaudUser; },
         [](Connection& c) { return c.SetBaudRate(12345); }, 6},
        {"unknown rate with the user rate", full, [](Connection& c) { return c.SetBaudRate(12345); }, 0},
        {"saved parity, nothing settable", none, [](Connection& c) { return c.SetParity(0); }, 0},
        {"even parity without its flag",
         [](SerialCapabilities& c) { c.settableStopParity = caps::kParityNone | caps::kStopBits10; },
         [](Connection& c) { return c.SetParity(2); }, 7},
        {"parity out of range", full, [](Connection& c) { return c.SetParity(5); }, 7},
        {"mark parity", full, [](Connection& c) { return c.SetParity(3); }, 0},
        {"saved byte size, nothing settable", none, [](Connection& c) { return c.SetByteSize(8); }, 0},
        {"byte size without settable data bits",
         [](SerialCapabilities& c) { c.settableParams &= ~caps::kSettableDataBits; },
         [](Connection& c) { return c.SetByteSize(7); }, 8},
        {"byte size 9", full, [](Connection& c) { return c.SetByteSize(9); }, 8},
        {"byte size 16", full, [](Connection& c) { return c.SetByteSize(16); }, 0},
        {"two stop bits without their flag",
         [](SerialCapabilities& c) { c.settableStopParity = static_cast<std::uint16_t>(c.settableStopParity & ~caps::kStopBits20); },
         [](Connection& c) { return c.SetStopBits(2); }, 9},
        {"stop bits out of range", full, [](Connection& c) { return c.SetStopBits(3); }, 9},
        {"interval without interval time-outs",
         [](SerialCapabilities& c) { c.provCapabilities = caps::kTotalTimeouts; },
         [](Connection& c) { return c.SetReadIntervalTimeout(50); }, 10},
        {"write total without total time-outs",
         [](SerialCapabilities& c) { c.provCapabilities = caps::kIntervalTimeouts; },
         [](Connection& c) { return c.SetWriteTotalTimeout(0, 5000); }, 11},
        {"saved time-outs pass without capabilities", none,
         [](Connection& c) { return c.SetReadTotalTimeout(0, 0); }, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fake->capabilities = test::FullCapabilities();
        tc.limit(fake->capabilities);
        int result = -1;
        auto conn = Make(&result);
        ASSERT_EQ(result, 0);
        const SerialSettings before = conn->settings();
        const SerialTimeouts timeoutsBefore = conn->timeouts();
        EXPECT_EQ(tc.set(*conn), tc.expected);
        if (tc.expected != 0) {
            EXPECT_EQ(conn->settings(), before);
            EXPECT_EQ(conn->timeouts(), timeoutsBefore);
        }
    }
}

TEST_F(ConnectionTest, RefusedTotalTimeoutLeavesTheWorkingTimeoutsAlone)
{
    fake->capabilities.provCapabilities = caps::kIntervalTimeouts;
    auto conn = Make();
    ASSERT_EQ(conn->SetReadIntervalTimeout(20), 0);
    EXPECT_EQ(conn->SetReadTotalTimeout(0, 5000), 11);
    EXPECT_EQ(conn->timeouts().readIntervalTimeout, 20u);
    EXPECT_EQ(conn->timeouts().readTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(conn->timeouts().readTotalTimeoutConstant, 0u);
}

TEST_F(ConnectionTest, FailedProbeLeavesZeroSettingsSoTheFirstSettingIsRefused)
{
    fake->openError = ENOENT;
    int result = -1;
    auto conn = Make(&result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(conn->lastSystemError(), ENOENT);
    EXPECT_EQ(conn->savedSettings(), SerialSettings{});
    EXPECT_EQ(conn->SetBaudRate(9600), 6);
    EXPECT_EQ(conn->SetByteSize(8), 8);
    EXPECT_EQ(conn->Open(), 2);

    fake->openError = 0;
    fake->capabilitiesError = EIO;
    auto unreadable = Make(&result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(unreadable->lastSystemError(), EIO);
    EXPECT_FALSE(fake->IsOpen());  // the probe closes what it opened
    EXPECT_EQ(unreadable->SetBaudRate(9600), 6);
}

TEST_F(ConnectionTest, PortNameRules)
{
    int result = -1;
    auto dev = fake;
    DirectConnection missing(nullptr, [dev] { return dev; }, &result);
    EXPECT_EQ(result, 5);
    DirectConnection unbound("COM97", [dev] { return dev; }, &result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(unbound.lastSystemError(), ENOENT);
    EXPECT_EQ(fake->opens, 0);  // an unbound name never reaches a device
}

TEST_F(ConnectionTest, OpenAppliesTheWorkingCopyAndCloseRestoresTheDevice)
{
    auto conn = Make();
    ASSERT_EQ(conn->SetBaudRate(19200), 0);
    ASSERT_EQ(conn->SetParity(2), 0);
    EXPECT_TRUE(fake->applied.empty());  // setters only change the working copy

    ASSERT_EQ(conn->Open(), 0);
    ASSERT_EQ(fake->applied.size(), 1u);
    EXPECT_EQ(fake->applied[0], (SerialSettings{19200, 2, 8, 0}));
    ASSERT_FALSE(fake->purges.empty());
    EXPECT_EQ(fake->purges.back(), 0xFu);

    EXPECT_EQ(conn->Open(), 1);
    EXPECT_EQ(conn->ProbeSettings(), 1);
    EXPECT_EQ(conn->ConfigurePort("/dev/other"), 1);
    EXPECT_TRUE(conn->isOpen());

    EXPECT_EQ(conn->Close(), 0);
    EXPECT_EQ(fake->current, (SerialSettings{9600, 0, 8, 0}));
    EXPECT_FALSE(fake->IsOpen());
    EXPECT_EQ(conn->Close(), 0);

    std::uint8_t buf[4];
    EXPECT_EQ(conn->Read(buf, 4), 21);
    EXPECT_EQ(conn->Write(buf, 4), 21);
    EXPECT_EQ(conn->ClearReceive(), 0);
    EXPECT_EQ(conn->CheckLineErrors(), 21);
    EXPECT_EQ(conn->Open(), 0);  // a closed connection opens again
}

TEST_F(ConnectionTest, DeviceFailuresOnOpenAndClose)
{
    auto conn = Make();
    fake->applyError = EINVAL;
    EXPECT_EQ(conn->Open(), 3);
    EXPECT_EQ(conn->lastSystemError(), EINVAL);
    EXPECT_FALSE(conn->isOpen());
    EXPECT_FALSE(fake->IsOpen());

    fake->applyError = 0;
    ASSERT_EQ(conn->Open(), 0);
    fake->closeError = EIO;
    EXPECT_EQ(conn->Close(), 12);
    EXPECT_TRUE(conn->isOpen());
    fake->closeError = 0;
    EXPECT_EQ(conn->Close(), 0);

    ASSERT_EQ(conn->Open(), 0);
    fake->purgeError = EIO;
    EXPECT_EQ(conn->AbortTransmit(), 3);
    EXPECT_EQ(conn->lastSystemError(), EIO);
}

TEST_F(ConnectionTest, CloseArrivingWhileOpeningLeavesItClosed)
{
    auto conn = Make();
    fake->onApply = [&] { EXPECT_EQ(conn->Close(), 0); };  // the cancel of a connect
    EXPECT_EQ(conn->Open(), 2);
    EXPECT_EQ(conn->lastSystemError(), ECANCELED);
    EXPECT_FALSE(conn->isOpen());
    EXPECT_FALSE(fake->IsOpen());
    fake->onApply = nullptr;
    EXPECT_EQ(conn->Open(), 0);
}

TEST_F(ConnectionTest, ReadAndWriteResults)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), 0);
    std::uint8_t buf[8] = {};

    fake->Feed("abc");
    EXPECT_EQ(conn->Read(buf, 5), 22);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    fake->Feed("hello");
    EXPECT_EQ(conn->Read(buf, 5), 0);
    EXPECT_EQ(conn->Read(nullptr, 5), 13);
    EXPECT_EQ(conn->Write(nullptr, 5), 13);

    EXPECT_EQ(conn->Write(buf, 5), 0);
    fake->writeLimit = 2;
    EXPECT_EQ(conn->Write(buf, 5), 14);
    fake->writeLimit = static_cast<std::size_t>(-1);
    fake->writeEnd = IoStatus::kHangup;
    fake->writeEndError = EIO;
    EXPECT_EQ(conn->Write(buf, 5), 3);

    fake->readEnd = IoStatus::kHangup;
    fake->readEndError = EIO;
    EXPECT_EQ(conn->Read(buf, 5), 3);
    EXPECT_EQ(conn->lastSystemError(), EIO);

    fake->readEnd = IoStatus::kCancelled;
    EXPECT_EQ(conn->Read(buf, 5), 21);
}

TEST_F(ConnectionTest, LineErrorsComeFromCounterDifferences)
{
    struct Case {
        const char* name;
        std::function<void(LineCounters&)> bump;
        int expected;
    };
    const Case cases[] = {
        {"frame", [](LineCounters& c) { ++c.frame; }, 15},
        {"overrun", [](LineCounters& c) { ++c.overrun; }, 17},
        {"buffer overrun", [](LineCounters& c) { ++c.bufOverrun; }, 18},
        {"parity", [](LineCounters& c) { ++c.parity; }, 19},
        {"frame before parity", [](LineCounters& c) { ++c.frame, ++c.parity; }, 15},
        {"break alone", [](LineCounters& c) { ++c.brk; }, 0},
    };
    fake->lineCountersError = 0;
    fake->counters = {3, 3, 3, 3, 3};  // counts from before the connection do not matter
    auto conn = Make();
    ASSERT_EQ(conn->Open(), 0);
    EXPECT_EQ(conn->CheckLineErrors(), 0);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.bump(fake->counters);
        EXPECT_EQ(conn->CheckLineErrors(), tc.expected);
        EXPECT_EQ(conn->CheckLineErrors(), 0);  // each error is reported once
    }
    EXPECT_EQ(fake->breaksCleared, 1);

    // A failing read reports the pending line error instead of a device error.
    fake->readEnd = IoStatus::kError;
    fake->readEndError = EIO;
    ++fake->counters.parity;
    std::uint8_t buf[2];
    EXPECT_EQ(conn->Read(buf, 2), 19);
}

TEST_F(ConnectionTest, NoLineErrorsWhereTheDriverCountsNone)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), 0);
    EXPECT_EQ(conn->CheckLineErrors(), 0);
}

TEST_F(ConnectionTest, TimeoutsReachTheDeviceAtOpen)
{
    auto conn = Make();
    ASSERT_EQ(conn->SetReadTotalTimeout(0, 5000), 0);
    ASSERT_EQ(conn->SetWriteTotalTimeout(0, 5000), 0);
    ASSERT_EQ(conn->Open(), 0);
    std::uint8_t buf[8];
    fake->Feed("12345");
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 5000);
    EXPECT_EQ(fake->lastReadDeadline.intervalMs, -1);
    EXPECT_FALSE(fake->lastReadDeadline.returnOnAny);
    conn->Write(buf, 5);
    EXPECT_EQ(fake->lastWriteTimeout, 5000);

    ASSERT_EQ(conn->SetReadTotalTimeout(10, 100), 0);  // not until the next Open
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 5000);
    ASSERT_EQ(conn->Close(), 0);
    ASSERT_EQ(conn->SetReadIntervalTimeout(0xFFFFFFFFu), 0);
    ASSERT_EQ(conn->Open(), 0);
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 150);  // 10 per byte + 100
    ASSERT_EQ(conn->Close(), 0);
    ASSERT_EQ(conn->SetReadTotalTimeout(0, 0), 0);
    ASSERT_EQ(conn->SetWriteTotalTimeout(0, 0), 0);
    ASSERT_EQ(conn->Open(), 0);
    conn->Read(buf, 5);
    EXPECT_EQ(fake->lastReadDeadline.totalMs, 0);  // return at once with what is there
    EXPECT_TRUE(fake->lastReadDeadline.returnOnAny);
    conn->Write(buf, 5);
    EXPECT_EQ(fake->lastWriteTimeout, -1);
}

TEST_F(ConnectionTest, TraceShowsSentAndReceivedBytes)
{
    auto conn = Make();
    ASSERT_EQ(conn->Open(), 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    conn->AttachTrace(file);
    const std::uint8_t frame[] = {0x02, 0xff, 0x0a};
    ASSERT_EQ(conn->Write(frame, 3), 0);
    fake->Feed("ab");
    std::uint8_t buf[4];
    EXPECT_EQ(conn->Read(buf, 4), 22);  // the bytes that arrived are traced
    std::rewind(file);
    char text[128] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    EXPECT_EQ(std::string(text, n), "\n*02 ff 0a \n^61 62 ");
}

}  // namespace
}  // namespace orvo
