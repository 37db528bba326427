// DirectConnection over real pseudo-terminals.
#include "pty_fixture.h"

#include "link/port_map.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace orvo {
namespace {

using Clock = std::chrono::steady_clock;
using test::PtyTest;

// Holds 0 to 255 once each, in order. That includes NUL and the values a terminal may act on, such
// as CR, LF, XON, XOFF and the interrupt character, so use the string's size and not a search for
// its end.
std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST_F(PtyTest, EveryByteValueCrossesBothWaysFromACookedStart)
{
    // The pty starts in the system's cooked mode: echo, ICRNL, ONLCR, ISIG, IXON all on.
    auto conn = Link();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    const std::string all = AllByteValues();

    // The 256 bytes fit into the pty's buffers, so the write can finish before the master reads.
    ASSERT_EQ(conn->Write(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()),
              ConnectionError::kNoError);
    EXPECT_EQ(ReadMaster(all.size()), all);

    WriteMaster(all);
    std::string got(all.size(), '\0');
    ASSERT_EQ(conn->Read(reinterpret_cast<std::uint8_t*>(got.data()), got.size()), ConnectionError::kNoError);
    EXPECT_EQ(got, all);

    // Nothing was echoed back or added.
    std::uint8_t extra[4];
    // Echo would send what the master wrote back to the master, so its side has to stay silent for
    // 50 ms.
    EXPECT_EQ(pty.Read(extra, sizeof extra, 50).status, IoStatus::kTimedOut);
}

TEST_F(PtyTest, ShortReadReturnsTheBytesWithAReceiveTimeout)
{
    auto conn = Link(200);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    WriteMaster("abc");
    std::uint8_t buf[5] = {};
    const auto start = Clock::now();
    // Three of the five bytes come and the rest do not. The call reports the time-out, yet the
    // three are in the buffer, so a caller must not take the error to mean that nothing arrived.
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kReceiveTimeout);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
}

// What the line still held when the connection opened (the late answer and reply to a run that
// was killed mid-exchange) is not read as the answer to anything of the new session.
TEST_F(PtyTest, WhatTheLineHeldBeforeTheOpenIsDiscarded)
{
    auto conn = Link(200);
    WriteMaster(std::string("\x06\x02\x01\x02\x00\x01S\xFC", 8));
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    WriteMaster("\x15");
    std::uint8_t answer = 0;
    ASSERT_EQ(conn->Read(&answer, 1), ConnectionError::kNoError);
    EXPECT_EQ(answer, 0x15);
}

TEST_F(PtyTest, OpenAndCloseStates)
{
    auto conn = Link();
    // Closing a connection that was not opened succeeds, as does closing it twice, so callers need
    // not track the state.
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    EXPECT_EQ(conn->Open(), ConnectionError::kAlreadyOpen);
    EXPECT_TRUE(conn->isOpen());
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);
}

TEST_F(PtyTest, PortInUseCannotBeOpenedTwice)
{
    auto first = Link();
    // Both connections can be built on one port because the constructor does not keep it; the
    // claim is made by Open.
    auto second = Link();
    ASSERT_EQ(first->Open(), ConnectionError::kNoError);
    EXPECT_EQ(second->Open(), ConnectionError::kOpenFailed);
    EXPECT_EQ(second->lastSystemError(), EBUSY);
    EXPECT_EQ(OpenFailureDetail(second->lastSystemError()), "The port is in use by another program.");
    ASSERT_EQ(first->Close(), ConnectionError::kNoError);
    EXPECT_EQ(second->Open(), ConnectionError::kNoError);  // free again once closed
}

TEST(PortPaths, MissingOrUnsuitableDevicesCannotBeOpened)
{
    // Starts at a value that is neither success nor the expected failure, so the check shows that
    // the constructor wrote it.
    ConnectionError result{-1};
    DirectConnection missing("/dev/orvo-no-such-port", &result);
    EXPECT_EQ(result, ConnectionError::kOpenFailed);
    EXPECT_EQ(missing.lastSystemError(), ENOENT);
    // The constructor has already tried the port and reported through the pointer. The object
    // still exists after that, and Open fails in the same way.
    EXPECT_EQ(missing.Open(), ConnectionError::kOpenFailed);

    // A plain file is not a serial port, whatever its name says.
    char dir[] = "/tmp/orvo-link-XXXXXX";
    // The call writes the generated name over the X's, so dir has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/ttyFake";
    std::ofstream(file) << "x";
    DirectConnection plain(file.c_str(), &result);
    EXPECT_EQ(result, ConnectionError::kOpenFailed);
    EXPECT_EQ(plain.lastSystemError(), ENOTTY);
    ::unlink(file.c_str());
    ::rmdir(dir);
}

class MemoryStore : public PortMapStore {
public:
    std::vector<PortBinding> bindings;
    bool Load(std::vector<PortBinding>& out) override
    {
        out = bindings;
        return true;
    }
    bool Save(const std::vector<PortBinding>& in) override
    {
        bindings = in;
        return true;
    }
};

TEST_F(PtyTest, ComNameOpensTheMappedDevice)
{
    auto store = std::make_shared<MemoryStore>();
    store->bindings = {{"COM1", "/dev/orvo-no-such-port"}, {"COM5", pty.SlavePath()}};
    // DirectConnection takes no store, so the map is set globally. It has to be taken out again at
    // the end, or later tests in this program would resolve COM names through it.
    SetPortMapStore(store);
    ConnectionError result{-1};
    // Lower case on purpose: the binding is spelled COM5.
    DirectConnection mapped("com5", &result);
    EXPECT_EQ(result, ConnectionError::kNoError);
    EXPECT_EQ(mapped.Open(), ConnectionError::kNoError);
    // The name is in the map, so it resolves; the failure comes from the device behind it, which
    // does not exist.
    DirectConnection gone("COM1", &result);
    EXPECT_EQ(result, ConnectionError::kOpenFailed);
    SetPortMapStore(nullptr);
}

TEST_F(PtyTest, PeerHangingUpMidReadIsADeviceError)
{
    auto conn = Link(5000);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the read start
        pty.Close();
    });
    std::uint8_t buf[5];
    const auto start = Clock::now();
    EXPECT_EQ(conn->Read(buf, 5), ConnectionError::kDeviceError);
    // The read may last 5000 ms, so returning before 4000 shows that the hang-up ended it and not
    // the limit.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
    peer.join();
    // Close must succeed even though the other end has gone.
    EXPECT_EQ(conn->Close(), ConnectionError::kNoError);
}

TEST_F(PtyTest, WriteThatCannotFinishIsASendTimeout)
{
    auto conn = Link(200);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    // Nobody reads the master side, so the pty's buffers fill up.
    std::string lots(1 << 20, 'x');
    const auto start = Clock::now();
    // 1 << 20 is 1048576 bytes, far more than a pty buffers, so the write gets stuck partway and
    // the limit of 200 ms has to end it.
    EXPECT_EQ(conn->Write(reinterpret_cast<const std::uint8_t*>(lots.data()), lots.size()),
              ConnectionError::kSendTimeout);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(PtyTest, CloseGivesTheDeviceItsOwnSettingsBack)
{
    // The pty as the system made it: cooked, 38400 baud. (A pty keeps 8 bits, no parity.)
    auto observe = [this](DeviceState& state, SerialSettings& settings) {
        auto dev = MakeTermiosDevice();
        ASSERT_EQ(dev->Open(pty.SlavePath()), 0);
        ASSERT_EQ(dev->SaveState(state), 0);
        ASSERT_EQ(dev->ReadSettings(settings), 0);
        ASSERT_EQ(dev->Close(), 0);
    };
    DeviceState before;
    SerialSettings beforeSettings;
    // Taken before the connection exists, so that nothing the constructor does can slip into the
    // reference state.
    observe(before, beforeSettings);

    auto conn = Link();
    // The settings to give back are already recorded by the constructor, before Open.
    EXPECT_EQ(conn->savedSettings(), beforeSettings);
    // Asks for something other than the device's own settings, so there is a change for Close to
    // undo.
    ASSERT_EQ(conn->SetStopBits(2), ConnectionError::kNoError);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    ASSERT_EQ(conn->Close(), ConnectionError::kNoError);

    DeviceState after;
    SerialSettings afterSettings;
    observe(after, afterSettings);
    // The raw state has to match byte for byte, not just the rate and format compared below.
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(afterSettings, beforeSettings);

    // While the connection holds it, the port is nobody else's.
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    auto dev = MakeTermiosDevice();
    // Tried while conn is open, so the claim shuts out other users of the device layer as well as
    // other connections.
    EXPECT_EQ(dev->Open(pty.SlavePath()), EBUSY);
}

// While open the line drops DTR on its last close (a killed program's modem hangs up); the
// device's own setting comes back on Close.
TEST_F(PtyTest, AnOpenPortHangsUpOnItsLastClose)
{
    const int slave = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
    auto conn = Link();
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_NE(t.c_cflag & HUPCL, 0u);
    ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    ::close(slave);
}

TEST_F(PtyTest, PseudoTerminalNoLineErrorsAndPurges)
{
    auto conn = Link(100);
    ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
    // A pseudo-terminal keeps no line error counters. That has to count as no errors, not as a
    // failed call.
    EXPECT_EQ(conn->CheckLineErrors(), ConnectionError::kNoError);
    WriteMaster("stale");
    // Let the bytes reach the slave's input queue before the purge.
    std::uint8_t one;
    // Reading the "s" proves that the data has arrived and leaves "tale". Those are just the 4
    // bytes the last read asks for, so a purge that did nothing would turn its time-out into
    // success.
    ASSERT_EQ(conn->Read(&one, 1), ConnectionError::kNoError);
    EXPECT_EQ(conn->ClearReceive(), ConnectionError::kNoError);
    EXPECT_EQ(conn->AbortTransmit(), ConnectionError::kNoError);
    std::uint8_t buf[4];
    EXPECT_EQ(conn->Read(buf, 4), ConnectionError::kReceiveTimeout);
}

// A port left with flow control by another program: every kind is switched off, so an XOFF is
// data and a write on a three-wire cable never stalls.
TEST_F(PtyTest, FlowControlLeftOnThePortIsClearedWhateverItWas)
{
    struct Case {
        const char* name;
        tcflag_t iflag;
        tcflag_t cflag;
    };
    const Case cases[] = {
        {"RTS/CTS", 0, CRTSCTS},
        {"XON/XOFF out", IXON, 0},
        {"XON/XOFF in", IXOFF, 0},
        {"any byte restarts", IXON | IXANY, 0},
        {"all of them", IXON | IXOFF | IXANY, CRTSCTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the connection claims the port and kept open, so the flags can be
        // inspected while the connection holds it. O_NOCTTY keeps the pty from becoming the test's
        // controlling terminal.
        const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(other, 0);
        termios t{};
        ASSERT_EQ(::tcgetattr(other, &t), 0);
        t.c_iflag |= c.iflag;
        t.c_cflag |= c.cflag;
        ASSERT_EQ(::tcsetattr(other, TCSANOW, &t), 0);
        // tcsetattr reports success even if it could carry out just part of the request, so the
        // flags are read back; otherwise a case could pass without its flow control ever having
        // been on.
        ASSERT_EQ(::tcgetattr(other, &t), 0);
        ASSERT_EQ(t.c_cflag & c.cflag, c.cflag) << "the pty did not keep the flag";

        auto conn = Link(500);
        ASSERT_EQ(conn->Open(), ConnectionError::kNoError);
        ASSERT_EQ(::tcgetattr(other, &t), 0);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);

        // With IXON still on, the terminal would swallow this byte and stop its output: the read
        // below would time out and the frame after it would not reach the master.
        WriteMaster("\x13");  // XOFF: stops the output only where software flow control is on
        std::uint8_t got = 0;
        ASSERT_EQ(conn->Read(&got, 1), ConnectionError::kNoError);
        EXPECT_EQ(got, 0x13);
        const std::uint8_t frame[] = {0x02, 0x01, 0x01, 0x00, 0x00, 0xFE};
        EXPECT_EQ(conn->Write(frame, sizeof frame), ConnectionError::kNoError);
        EXPECT_EQ(ReadMaster(sizeof frame), std::string(reinterpret_cast<const char*>(frame), sizeof frame));
        // Frees the port for the next case, which opens the same path again.
        ASSERT_EQ(conn->Close(), ConnectionError::kNoError);
        ::close(other);
    }
}

TEST_F(PtyTest, TheDeviceLayerTakesTheFastModemRates)
{
    for (std::uint32_t rate : {230400u, 460800u, 921600u}) {
        SCOPED_TRACE(rate);
        auto dev = MakeTermiosDevice();
        ASSERT_EQ(dev->Open(pty.SlavePath()), 0);
        SerialSettings settings;
        settings.baudRate = rate;
        settings.byteSize = 8;
        EXPECT_EQ(dev->ApplySettings(settings), 0);
        SerialSettings read;
        ASSERT_EQ(dev->ReadSettings(read), 0);
        // Compared with what is read back, because a successful ApplySettings alone would not
        // reveal a rate replaced by another.
        EXPECT_EQ(read.baudRate, rate);
        // The next rate opens the same path with a new device, which would get EBUSY if this one
        // still held it.
        ASSERT_EQ(dev->Close(), 0);
    }
}

}  // namespace
}  // namespace orvo
