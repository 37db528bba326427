// Serial lines over the network: raw TCP and Telnet COM-port control, against peers on
// loopback that count every byte.
#include "link/network_device.h"
#include "rfc2217_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace orvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

TEST(NetworkPortName, IsParsedOrRefusedWithAReason)
{
    // The telnet, host and service columns are compared only for accepted names, so their values
    // in the refused rows carry no weight.
    struct Case {
        const char* name;
        bool ok;
        bool telnet;
        const char* host;
        const char* service;
    };
    // The refused ports sit at the edges: 0 and 65536 lie just outside 1 to 65535, and "12ab"
    // starts as a number but does not end as one. An IPv6 host is returned without its brackets,
    // and a single trailing slash is tolerated.
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", true, false, "127.0.0.1", "4001"},
        {"rfc2217://server.example:2217", true, true, "server.example", "2217"},
        {"tcp://[::1]:7000", true, false, "::1", "7000"},
        {"tcp://host:4001/", true, false, "host", "4001"},
        {"tcp://host", false, false, "", ""},
        {"tcp://:4001", false, false, "", ""},
        {"tcp://host:0", false, false, "", ""},
        {"tcp://host:65536", false, false, "", ""},
        {"tcp://host:12ab", false, false, "", ""},
        {"rfc2217://[::1]4001", false, true, "", ""},
        {"/dev/ttyUSB0", false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so a reason left by an earlier refusal cannot satisfy the check for
        // this one.
        NetworkPort port;
        std::string error;
        EXPECT_EQ(ParseNetworkPort(c.name, port, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(port.telnet, c.telnet);
            EXPECT_EQ(port.host, c.host);
            EXPECT_EQ(port.service, c.service);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_TRUE(IsNetworkPortName("rfc2217://x:1"));
    EXPECT_FALSE(IsNetworkPortName("COM3"));
}

// Each test gets its own server and an already open device. If the open fails, the fatal assertion
// in SetUp keeps the test body from running.
class Rfc2217Device : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkTimings timings;
        timings.connectMs = 2000;
        timings.settingsAnswerMs = 500;
        device = MakeNetworkDevice(timings);
        ASSERT_EQ(device->Open(server.Url()), 0) << device->OpenDetail();
    }
    // Declared before the device, so it is destroyed after it and the device's peer outlives the
    // fixture's hold on the device.
    test::Rfc2217Server server;
    std::shared_ptr<NetworkDevice> device;
};

TEST_F(Rfc2217Device, SetsTheFarLineAndHearsTheServersAnswer)
{
    ASSERT_EQ(device->ApplySettings({9600, 0, 8, 0}), 0);
    // Each entry is a command code followed by its value. The baud rate travels as four bytes,
    // high byte first: 9600 is 0x2580. Parity and stop size use the protocol's own numbering,
    // where 1 means no parity and one stop bit, while SerialSettings has 0 for both. Command 5
    // with value 1 asks for no flow control.
    const std::vector<Bytes> expected = {{1, 0x00, 0x00, 0x25, 0x80}, {2, 8}, {3, 1}, {4, 1}, {5, 1}};
    EXPECT_EQ(server.Commands(), expected);
    const ComPortAnswers answers = device->Answers();
    EXPECT_TRUE(answers.asked);
    EXPECT_EQ(answers.answered, 5);
    EXPECT_EQ(answers.baudRate, 9600u);
    EXPECT_EQ(answers.dataSize, 8);
    EXPECT_EQ(answers.parity, 1);
    EXPECT_EQ(answers.stopSize, 1);
    EXPECT_EQ(answers.control, 1);
    SerialSettings s;
    ASSERT_EQ(device->ReadSettings(s), 0);
    // The answers are translated back to local numbering: parity 1 and stop size 1 on the wire
    // become 0 and 0 here.
    EXPECT_EQ(s, (SerialSettings{9600, 0, 8, 0}));
}

TEST_F(Rfc2217Device, EscapesFFBothWaysAndCountsEveryByte)
{
    const Bytes frame = {0x02, 0xFF, 0xFF, 0x00, 0x00, 0x02};  // the sign-off frame
    const IoResult w = device->Write(frame.data(), frame.size(), 1000);
    ASSERT_EQ(w.status, IoStatus::kOk);
    // On the wire each 0xFF is doubled, so these six bytes travel as eight. The count must still
    // be six, because callers compare it with what they passed in.
    EXPECT_EQ(w.count, frame.size());
    // A finished write does not mean the server has read the bytes yet, so this polls for up to
    // about half a second.
    for (int i = 0; i < 100 && server.Received().size() < frame.size(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.Received(), frame);
    EXPECT_EQ(server.RawEscapes(), 2u);

    server.Send({0xFF, 0x06, 0xFF});
    Bytes got(3);
    const IoResult r = device->Read(got.data(), got.size(), {1000, -1, false});
    ASSERT_EQ(r.status, IoStatus::kOk);
    EXPECT_EQ(got, (Bytes{0xFF, 0x06, 0xFF}));
}

TEST_F(Rfc2217Device, TimesOutIsCancelledFromAnotherThreadAndPurgesWhatArrived)
{
    std::uint8_t byte = 0;
    auto start = std::chrono::steady_clock::now();
    IoResult r = device->Read(&byte, 1, {80, -1, false});
    EXPECT_EQ(r.status, IoStatus::kTimedOut);
    // A few milliseconds under the 80 asked for, to leave room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 75ms);

    // The read below has no time limit, so this cancel is what ends it. The delay makes it likely
    // that the read is already waiting by then.
    std::thread canceller([this] {
        std::this_thread::sleep_for(50ms);
        device->Cancel();
    });
    r = device->Read(&byte, 1, {-1, -1, false});
    canceller.join();
    EXPECT_EQ(r.status, IoStatus::kCancelled);
    device->ResetCancel();

    server.Send({0x15, 0x15, 0x15});
    // The bytes must have arrived before the purge, or they would come in after it and be handed
    // to the next read.
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(device->Purge(kPurgeRxClear | kPurgeRxAbort), 0);
    r = device->Read(&byte, 1, {30, -1, false});
    EXPECT_EQ(r.status, IoStatus::kTimedOut);
    EXPECT_EQ(r.count, 0u);
    LineCounters counters;
    EXPECT_NE(device->ReadLineCounters(counters), 0);  // nothing to count on a socket
}

TEST(RawTcpDevice, CarriesTheBytesUnchangedAndTellsAClosedPeer)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The address was bound with port 0, so the kernel chose a free port. This reads it back for
    // the URL.
    socklen_t size = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    Bytes seen;
    std::thread peer([&] {
        int c = ::accept(listener, nullptr, nullptr);
        std::uint8_t chunk[64];
        ssize_t got = 0;
        // TCP may deliver the four bytes in pieces, so they are gathered until complete or until
        // the device closes.
        while (seen.size() < 4 && (got = ::recv(c, chunk, sizeof chunk, 0)) > 0)
            seen.insert(seen.end(), chunk, chunk + got);
        const std::uint8_t answer[] = {0xFF, 0x06};
        ::send(c, answer, sizeof answer, MSG_NOSIGNAL);
        ::close(c);
    });
    auto device = MakeNetworkDevice();
    ASSERT_EQ(device->Open(url), 0) << device->OpenDetail();
    // Raw TCP has no way to carry line settings, yet applying them succeeds. The later comparison
    // of seen with out shows that nothing was sent for them.
    ASSERT_EQ(device->ApplySettings({9600, 0, 8, 0}), 0);
    const Bytes out = {0xFF, 0x02, 0xFF, 0x00};
    ASSERT_EQ(device->Write(out.data(), out.size(), 1000).status, IoStatus::kOk);
    Bytes in(2);
    EXPECT_EQ(device->Read(in.data(), 2, {1000, -1, false}).status, IoStatus::kOk);
    // The peer thread fills seen without a lock, so it may be read only after this join.
    peer.join();
    EXPECT_EQ(seen, out);
    EXPECT_EQ(in, (Bytes{0xFF, 0x06}));
    std::uint8_t byte = 0;
    // Both answer bytes have been consumed, so this read meets the peer's close and must report it
    // well before its one-second limit.
    EXPECT_EQ(device->Read(&byte, 1, {1000, -1, false}).status, IoStatus::kHangup);
    EXPECT_FALSE(device->Answers().asked);
    device->Close();

    // Nobody listens any more.
    ::close(listener);
    EXPECT_EQ(device->Open(url), ECONNREFUSED);
    EXPECT_NE(device->OpenDetail().find("cannot connect to 127.0.0.1:"), std::string::npos)
        << device->OpenDetail();
}

// A peer on loopback that sends its pattern for as long as it lives.
class FloodingPeer {
public:
    // The pattern must not be empty, or the chunk would never reach 8192 bytes. Only whole
    // patterns are appended, so a pair is never cut at a chunk's end.
    explicit FloodingPeer(Bytes pattern)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        Bytes chunk;
        while (chunk.size() < 8192) chunk.insert(chunk.end(), pattern.begin(), pattern.end());
        // The chunk is captured by copy because the thread outlives the constructor's local.
        m_thread = std::thread([this, chunk] {
            const int c = ::accept(m_listen, nullptr, nullptr);
            while (!m_stop && ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
            ::close(c);
        });
    }
    // The shutdown wakes a thread still waiting in accept. A thread blocked in send sees the stop
    // flag only once send returns, so the device must let go of its connection first; the tests
    // declare it after the peer for that order.
    ~FloodingPeer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    std::string Url(const char* scheme) const
    {
        return scheme + std::string("127.0.0.1:") + std::to_string(m_port);
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(NetworkFlood, WhatArrivesUnreadIsKeptOnlyUpToAPortsReceiveQueue)
{
    // Doubled 0xFF is one data byte each; the settings' answers never come, so the device takes
    // in the flood for the whole wait.
    FloodingPeer peer({0xFF});
    NetworkTimings timings;
    timings.settingsAnswerMs = 300;
    auto device = MakeNetworkDevice(timings);
    ASSERT_EQ(device->Open(peer.Url("rfc2217://")), 0) << device->OpenDetail();
    ASSERT_EQ(device->ApplySettings({9600, 0, 8, 0}), 0);
    // Far larger than the 4096 bytes allowed below, so the limit seen comes from the device and
    // not from the size of the request.
    Bytes kept(1 << 20);
    // Zero wait and return on any data: this takes what the device has already kept.
    const IoResult r = device->Read(kept.data(), kept.size(), {0, -1, true});
    EXPECT_EQ(r.status, IoStatus::kOk);
    EXPECT_GT(r.count, 0u);
    EXPECT_LE(r.count, 4096u);
    EXPECT_EQ(kept[0], 0xFF);
}

TEST(NetworkFlood, APurgeOfALineThatNeverFallsSilentEnds)
{
    for (const char* scheme : {"tcp://", "rfc2217://"}) {
        SCOPED_TRACE(scheme);
        // The same bytes are plain data over raw TCP, while over Telnet 0xFF opens a command
        // sequence, so the two runs exercise different receive paths.
        FloodingPeer peer({0xFF, 0x41});
        NetworkTimings timings;
        timings.settingsAnswerMs = 50;
        auto device = MakeNetworkDevice(timings);
        ASSERT_EQ(device->Open(peer.Url(scheme)), 0) << device->OpenDetail();
        ASSERT_EQ(device->ApplySettings({9600, 0, 8, 0}), 0);
        // Run on another thread so that an endless purge shows as a failed expectation. The
        // future's destructor waits for the task, so the purge has to finish either way.
        auto purge = std::async(std::launch::async, [&] { return device->Purge(kPurgeRxClear | kPurgeRxAbort); });
        const bool ended = purge.wait_for(5s) == std::future_status::ready;
        if (!ended) device->Cancel();  // lets the purge go, so the test itself ends
        EXPECT_TRUE(ended);
        EXPECT_EQ(purge.get(), 0);
    }
}

}  // namespace
}  // namespace orvo
