/*
 * Drives MessageTransfer against a scripted serial device and checks how it acknowledges, repeats
 * and gives up. The device plays the console: bytes queued beforehand are input already waiting on
 * the line, and its onWrite and onReadTimeout callbacks queue answers in the middle of a call.
 * Hooks in the fixture write what happens into two lists, one for events and one for status texts,
 * which the tests compare with what they expect. The tests outside the fixture build their own
 * connection to set time-outs, leave out the verifier or go through ConsoleCommands.
 */
#include "model/console_config.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/message_transfer.h"
#include "support/fake_serial_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orvo {
namespace {

using test::Bytes;
using test::FakeSerialDevice;

const Bytes kRequest = BuildFrame(0x01, 0x01);  // 02 01 01 00 00 FE

class MessageTransferTest : public ::testing::Test {
protected:
    // The members are initialised in the order of their declaration: the connection is opened over
    // the device, so device has to stay declared before connection. The 4 given to transfer is the
    // number of attempts that the tests below count.
    MessageTransferTest()
        : device(std::make_shared<FakeSerialDevice>()),
          connection(test::OpenOver(device)),
          transfer(
              4, ACK, NAK,
              [](const std::uint8_t* f, std::size_t n, std::uint32_t v) { return VerifyFrame(f, n, v); }, 0)
    {
        // Every hook records itself, so the tests see what happened in which order.
        auto& h = transfer.hooks();
        h.frameReceived = {[this](const std::uint8_t*, std::size_t n, std::uint32_t) {
                               events.push_back("frame " + std::to_string(n));
                           },
                           0};
        h.aboutToSend = {[this](const std::uint8_t*, std::size_t n, std::uint32_t) {
                             events.push_back("send " + std::to_string(n));
                         },
                         0};
        h.ackReceived = {[this](std::uint32_t) { events.push_back("ack in"); }, 0};
        h.nakReceived = {[this](std::uint32_t) { events.push_back("nak in"); }, 0};
        h.ackSent = {[this](std::uint32_t) { events.push_back("ack out"); }, 0};
        h.nakSent = {[this](std::uint32_t) { events.push_back("nak out"); }, 0};
        // Each hook is paired with a value that is handed back on every call. The 7 differs from
        // the 0 of the other hooks, so a mixed-up value would show here.
        h.statusText = {[this](const char* text, std::uint32_t v) {
                            EXPECT_EQ(v, 7u);
                            texts.emplace_back(text);
                        },
                        7};
    }

    int Send() { return transfer.Send(kRequest.data(), kRequest.size(), *connection).Code(); }

    std::shared_ptr<FakeSerialDevice> device;
    std::unique_ptr<Connection> connection;
    MessageTransfer transfer;
    std::vector<std::string> events;
    std::vector<std::string> texts;
};

TEST_F(MessageTransferTest, SendSucceedsOnAckAfterPurgingStaleInput)
{
    device->Queue({ACK});  // stale: purged before the attempt
    // The answer has to come from inside the write. Anything queued before Send() is purged and
    // could not serve as the reply.
    device->onWrite = [this](const Bytes&) { device->Queue({ACK}); };
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(device->writes, std::vector<Bytes>{kRequest});
    EXPECT_EQ(events, (std::vector<std::string>{"send 6", "ack in"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Sending message...", "ACK received."}));
}

TEST_F(MessageTransferTest, SendGivesUpAfterFourNaksWithFourWrites)
{
    // Each write is answered with a NAK, so every attempt is used up: four writes, four "nak in"
    // events, then the failure text.
    device->onWrite = [this](const Bytes&) { device->Queue({NAK}); };
    EXPECT_EQ(Send(), TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(device->writes.size(), 4u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "nak in"), 4);
    EXPECT_EQ(texts.back(), "Send failed. Message likely corrupted during transmission.");
}

TEST_F(MessageTransferTest, SendToASilentConsoleTimesOutFourTimes)
{
    // With no onWrite set nothing ever answers, so each of the four attempts ends in its own read
    // time-out. The result is the time-out's code, not kSendFailed as after four NAKs.
    EXPECT_EQ(Send(), TransferCode(ConnectionError::kReceiveTimeout));
    EXPECT_EQ(device->writes.size(), 4u);
    EXPECT_EQ(device->readTimeouts, 4);
    // The time-out itself is reported without a text.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Sending message..."), 4);
    EXPECT_EQ(texts.size(), 4u);
}

TEST_F(MessageTransferTest, SendWithAWrongAnswerByteFailsWithFourAfterAllAttempts)
{
    // 0x41 is neither ACK nor NAK. It costs an attempt just as a NAK does, but the nakReceived
    // hook stays silent.
    device->onWrite = [this](const Bytes&) { device->Queue({0x41}); };
    EXPECT_EQ(Send(), TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(device->writes.size(), 4u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "nak in"), 0);
}

TEST_F(MessageTransferTest, LateAckIsPurgedAndTheNextAttemptWaitsForAFreshAnswer)
{
    int writes = 0;
    device->onWrite = [&](const Bytes&) {
        ++writes;
        if (writes == 2) device->Queue({NAK});
        if (writes == 3) device->Queue({ACK});
    };
    // The ACK to the first attempt arrives after its wait has passed.
    device->onReadTimeout = [&] {
        // Traced: write 1 gets no answer and times out, and only then is this ACK queued. The
        // second attempt purges it, write 2 draws a NAK and write 3 a fresh ACK. Had the late ACK
        // been taken as an answer, Send() would have ended after two writes.
        if (writes == 1) device->Queue({ACK});
    };
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"send 6", "send 6", "nak in", "send 6", "ack in"}));
}

TEST_F(MessageTransferTest, SendStopsAtOnceWhenTheConnectionFails)
{
    // A cancelled device makes the connection report kBadHandle. Unlike a time-out while sending,
    // this error does put its text out.
    device->Cancel();
    EXPECT_EQ(Send(), TransferCode(ConnectionError::kBadHandle));
    EXPECT_EQ(texts.back(), "Connection bad handle.");
}

TEST_F(MessageTransferTest, ReceiveAnswersABadFrameWithNakAndTakesTheRepetition)
{
    Bytes good = BuildFrame(0x01, 0x02, Bytes{'A', 'B', 'C'});
    Bytes bad = good;
    // Only the last byte is altered, so the length field still holds and the whole frame is read
    // before the verifier rejects it. That is why the first event is "frame 9", six bytes of
    // framing plus three of data.
    bad.back() ^= 0x01;
    device->Queue(bad);
    device->onWrite = [&](const Bytes& b) {
        // The good frame is queued only in reply to the NAK, so it cannot be taken for input that
        // was there from the start.
        if (b == Bytes{NAK}) device->Queue(good);
    };
    MessageBuffer buffer(4);  // grows to the frame
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), 0);
    EXPECT_EQ(Bytes(buffer.bytes(), buffer.bytes() + buffer.length()), good);
    EXPECT_EQ(device->writes, (std::vector<Bytes>{{NAK}, {ACK}}));
    EXPECT_EQ(events, (std::vector<std::string>{"frame 9", "nak out", "frame 9", "ack out"}));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Waiting to receive message...", "Invalid message.", "Sending NAK.",
                                        "Waiting to receive message...", "Message verified.", "Sending ACK."}));
}

TEST_F(MessageTransferTest, ReceiveTakesAnEmptyFrameOfSixBytes)
{
    // The length bytes are zero, so only the check byte follows the five header bytes.
    device->Queue({0x02, 0x01, 0x01, 0x00, 0x00, 0xFE});
    MessageBuffer buffer(16);
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), 0);
    EXPECT_EQ(buffer.length(), 6u);
}

TEST_F(MessageTransferTest, ReceiveSkipsFourHeadersWithoutStxAndFailsWithOne)
{
    // Twenty bytes make exactly four headers of five bytes, one for each attempt. The result is
    // therefore kReceiveFailed and not a time-out, which a fifth read would have run into.
    device->Queue(Bytes(20, 0x55));
    MessageBuffer buffer(16);
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), TransferCode(TransferError::kReceiveFailed));
    EXPECT_TRUE(device->writes.empty());  // nothing is answered
    EXPECT_EQ(texts.back(), "Receive failed. Message likely corrupted during transmission.");
}

TEST_F(MessageTransferTest, ReceiveFromASilentConsoleCostsOneTimeOut)
{
    MessageBuffer buffer(16);
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), TransferCode(ConnectionError::kReceiveTimeout));
    // Receiving does not repeat after silence: one time-out ends it, where Send() waits four
    // times.
    EXPECT_EQ(device->readTimeouts, 1);
    EXPECT_EQ(texts.back(), "Connection receive timeout.");
}

TEST_F(MessageTransferTest, ReceiveOfAFrameCutShortFailsWithTheTimeOut)
{
    Bytes frame = BuildFrame(0x11, 0x0A, Bytes(17, 0));
    // The header arrives whole and announces 17 data bytes, so 23 in all, but the input ends after
    // 12. The missing bytes end the call with a time-out, and no NAK asks for a repetition.
    frame.resize(12);
    device->Queue(frame);
    MessageBuffer buffer(23);
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), TransferCode(ConnectionError::kReceiveTimeout));
    EXPECT_TRUE(device->writes.empty());
}

TEST(MessageTransfer, ReceiveTakesTheDataAsItArrivesEachWaitThatOfOneByte)
{
    auto device = std::make_shared<FakeSerialDevice>();
    DirectConnection connection("/dev/scripted", [device]() -> std::shared_ptr<SerialDevice> { return device; });
    // A multiplier shows whether a wait is sized for one byte or for the whole rest.
    ASSERT_EQ(connection.SetReadTotalTimeout(10, 500), ConnectionError::kNoError);
    ASSERT_EQ(connection.Open(), ConnectionError::kNoError);
    MessageTransfer transfer(
        4, ACK, NAK, [](const std::uint8_t* f, std::size_t n, std::uint32_t v) { return VerifyFrame(f, n, v); },
        0);

    const Bytes frame = BuildFrame(0x11, 0x03, Bytes(168, 0x41));  // the longest item reply
    device->Queue(frame);
    MessageBuffer buffer(frame.size());
    ASSERT_EQ(transfer.Receive(buffer, connection).Code(), 0);
    EXPECT_EQ(Bytes(buffer.bytes(), buffer.bytes() + buffer.length()), frame);
    EXPECT_LE(device->reads, 2);  // the header, then what the frame still needs
    EXPECT_TRUE(device->lastReadDeadline.returnOnAny);
    // 10 ms per byte plus 500 ms gives 510 for a wait of one byte. A wait sized for the 169 bytes
    // left after the header would be 2190.
    EXPECT_EQ(device->lastReadDeadline.totalMs, 510);

    // In pieces: each wait is again that of one byte, and the next frame's bytes stay unread.
    device->waitForInput = true;
    const Bytes next = BuildFrame(0x11, 0x0A, Bytes(17, 0x42));
    // The first 40 of 174 bytes are there at once. The thread adds the other 134 after 50 ms, with
    // a second frame directly behind them.
    device->Queue(Bytes(frame.begin(), frame.begin() + 40));
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Bytes more(frame.begin() + 40, frame.end());
        more.insert(more.end(), next.begin(), next.end());
        device->Queue(more);
    });
    ASSERT_EQ(transfer.Receive(buffer, connection).Code(), 0);
    rest.join();
    EXPECT_EQ(Bytes(buffer.bytes(), buffer.bytes() + buffer.length()), frame);
    // All 23 bytes of the second frame must still be in the input: Receive() may not read past the
    // length its header gave.
    EXPECT_EQ(device->input.size(), next.size());
}

TEST(MessageTransfer, ReceiveWithoutVerifierReturnsThree)
{
    auto device = std::make_shared<FakeSerialDevice>();
    auto connection = test::OpenOver(device);
    MessageTransfer transfer(4, ACK, NAK, nullptr, 0);
    // The frame is valid and complete, so the missing verifier is the only reason to fail. Neither
    // ACK nor NAK goes out, since the frame was not judged.
    device->Queue(kRequest);
    MessageBuffer buffer(6);
    EXPECT_EQ(transfer.Receive(buffer, *connection).Code(), TransferCode(TransferError::kUnableToVerify));
    EXPECT_TRUE(device->writes.empty());
}

TEST(MessageTransfer, ErrorTextsAreFixed)
{
    EXPECT_STREQ(TransferErrorText(TransferError::kOk), "No error.");
    EXPECT_STREQ(TransferErrorText(TransferError::kOutOfMemory), "Out of memory.");
    EXPECT_STREQ(TransferErrorText(TransferError::kUnableToVerify), "Unable to verify the message.");
    // Codes without a text give a null pointer, as does a value outside the enumeration, so a
    // caller has to test for null before printing.
    EXPECT_EQ(TransferErrorText(TransferError::kStopped), nullptr);
    EXPECT_EQ(TransferErrorText(TransferError{-1}), nullptr);
    EXPECT_EQ(TransferCode(TransferError::kSendFailed), 4);
    // Both kinds of error go through TransferCode() into one range of plain integers, so a
    // connection error must not share a number with a transfer error.
    EXPECT_EQ(TransferCode(ConnectionError::kReceiveTimeout), 278);
}

TEST(ConsoleReceive, RaisesFailuresAndTurnsAnErrorReplyIntoTwo)
{
    auto device = std::make_shared<FakeSerialDevice>();
    auto connection = test::OpenOver(device);
    ConsoleConfig config;
    ConsoleCommands commands(config);

    MessageBuffer buffer(16);
    // ConsoleCommands passes the transfer's code through ReceiveStepCode(), so a failure here is
    // not the bare number that MessageTransfer returns.
    EXPECT_EQ(commands.Receive(buffer, *connection).Code(),
              ReceiveStepCode(TransferCode(ConnectionError::kReceiveTimeout)));  // silence
    device->Queue(Bytes(20, 0x00));
    EXPECT_EQ(commands.Receive(buffer, *connection).Code(),
              ReceiveStepCode(TransferCode(TransferError::kReceiveFailed)));

    // This frame is well formed and passes verification. It is its class that turns the result
    // into kConsoleErrorReply, after the transfer itself has succeeded.
    device->Queue(BuildFrame(frame_class::kErrorReply, 0x02, Bytes{1, 2}));
    EXPECT_EQ(commands.Receive(buffer, *connection).Code(), kConsoleErrorReply);
    EXPECT_EQ(device->writes.back(), Bytes{ACK});  // acknowledged all the same
}

}  // namespace
}  // namespace orvo
