// The trace's decoder over every command, request and reply, and the masked password frames.
#include "model/console_config.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/frame_trace.h"
#include "support/fake_serial_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using test::Bytes;

// One row drives both halves of the next test: the first three fields go into the request frame,
// the two texts are what the decoder must print. For the pump commands the first request byte is
// the pump number, and the same number must appear in both texts.
struct DecodeCase {
    std::uint8_t frameClass;
    std::uint8_t code;
    Bytes requestData;        // what the program sends
    std::size_t replyLength;  // 0: the command has no reply
    const char* request;
    // Null for the commands answered by ACK alone; the loop tests this pointer, not replyLength,
    // to decide whether a reply is built.
    const char* reply;
};

// Each row is checked twice over, through DescribeFrame on the raw bytes and through BytesEvent
// with FormatTraceBody, so that the name and the printed trace line cannot drift apart.
TEST(FrameTraceDecoder, NamesEveryCommandAndItsReply)
{
    const Bytes none;
    const Bytes pump3 = {3};
    const std::vector<DecodeCase> cases = {
        {0x01, 0x01, none, 10, "ReadFirmwareVersion", "ReadFirmwareVersion reply"},
        {0x01, 0x02, none, 15, "ReadSerialNumber", "ReadSerialNumber reply"},
        {0xFF, 0xFF, none, 0, "EndSession", nullptr},
        {0x11, 0x0B, none, 3, "ReadDate", "ReadDate reply"},
        {0x11, 0x0D, none, 5, "ReadTime", "ReadTime reply"},
        {0x12, 0x0B, Bytes(3, 1), 0, "WriteDate", nullptr},
        {0x12, 0x0D, Bytes(5, 1), 0, "WriteTime", nullptr},
        {0x12, 0x0C, Bytes(9, 1), 0, "WriteManagerPassword", nullptr},
        {0x12, 0x10, Bytes(9, 1), 0, "WriteAttendantPassword", nullptr},
        {0x12, 0x15, Bytes{0, 117}, 0, "WriteConfigVersion", nullptr},
        {0x11, 0x01, none, 40, "ReadTankAssignment", "ReadTankAssignment reply"},
        {0x12, 0x01, Bytes(40, 0), 0, "WriteTankAssignment", nullptr},
        {0x11, 0x03, none, 168, "ReadProductList", "ReadProductList reply"},
        {0x12, 0x03, Bytes(168, 0x20), 0, "WriteProductList", nullptr},
        {0x11, 0x04, none, 56, "ReadPriceAssignment", "ReadPriceAssignment reply"},
        {0x12, 0x04, Bytes(56, 0), 0, "WritePriceAssignment", nullptr},
        {0x11, 0x05, pump3, 29, "ReadHoseSetup pump 3", "ReadHoseSetup pump 3 reply"},
        {0x12, 0x05,
         [] {
             // 29 is the full length of a hose setup, pump number included. Only the first byte
             // matters to the expected text; the zeros after it are filler.
             Bytes d(29, 0);
             d[0] = 3;
             return d;
         }(),
         0, "WriteHoseSetup pump 3", nullptr},
        {0x11, 0x06, none, 80, "ReadReceiptHeader", "ReadReceiptHeader reply"},
        {0x12, 0x06, Bytes(80, 0x20), 0, "WriteReceiptHeader", nullptr},
        {0x11, 0x07, none, 16, "ReadServiceTypes", "ReadServiceTypes reply"},
        {0x12, 0x07, Bytes(16, 0), 0, "WriteServiceTypes", nullptr},
        {0x11, 0x0A, none, 17, "ReadConsoleSetup", "ReadConsoleSetup reply"},
        {0x12, 0x0A, Bytes(17, 0), 0, "WriteConsoleSetup", nullptr},
        {0x11, 0x0E, none, 16, "ReadCardReaderFlags", "ReadCardReaderFlags reply"},
        {0x12, 0x0E, Bytes(16, 0), 0, "WriteCardReaderFlags", nullptr},
        {0x11, 0x0F, none, 16, "ReadSelectTypes", "ReadSelectTypes reply"},
        {0x12, 0x0F, Bytes(16, 0), 0, "WriteSelectTypes", nullptr},
        {0x11, 0x11, none, 33, "ReadKeypadSetup", "ReadKeypadSetup reply"},
        {0x12, 0x11, Bytes(33, 0), 0, "WriteKeypadSetup", nullptr},
        {0x11, 0x12, Bytes{16}, 25, "ReadTokheimHoseSetup pump 16", "ReadTokheimHoseSetup pump 16 reply"},
        {0x12, 0x12,
         [] {
             Bytes d(25, 0);
             d[0] = 16;
             return d;
         }(),
         0, "WriteTokheimHoseSetup pump 16", nullptr},
        {0x11, 0x13, none, 8, "ReadBlendRatios", "ReadBlendRatios reply"},
        {0x12, 0x13, Bytes(8, 0xFF), 0, "WriteBlendRatios", nullptr},
        {0x11, 0x14, none, 16, "ReadTokheimPumpTypes", "ReadTokheimPumpTypes reply"},
        {0x12, 0x14, Bytes(16, 0), 0, "WriteTokheimPumpTypes", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Bytes request = BuildFrame(c.frameClass, c.code, c.requestData);
        // The flag says whether the bytes come from the console. A request and its reply carry the
        // same class and code, so the bytes alone could not decide whether " reply" belongs in the
        // name.
        EXPECT_EQ(DescribeFrame(request.data(), request.size(), false), c.request);

        const TraceEvent sent = BytesEvent(request, false, TraceDirection::kSent);
        EXPECT_EQ(sent.kind, TraceKind::kFrame);
        EXPECT_EQ(sent.frameClass, c.frameClass);
        EXPECT_EQ(sent.code, c.code);
        // dataLength counts the data only, without header and checksum: 40 for a tank assignment
        // write, 0 for most reads.
        EXPECT_EQ(sent.dataLength, c.requestData.size());
        const std::string line = FormatTraceBody(sent);
        char head[64];
        // For the hose read of pump 3 this gives "  class 11 code 05 len 1: ". Class and code
        // print as two hex digits, the length in decimal.
        std::snprintf(head, sizeof head, "  class %02X code %02X len %zu: ", c.frameClass, c.code,
                      c.requestData.size());
        // rfind with position 0 can match only at the start of the line, which makes this a prefix
        // test; the hex bytes that follow the head are left out of the comparison.
        EXPECT_EQ(line.rfind(std::string("> ") + c.request + head, 0), 0u) << line;

        if (c.reply != nullptr) {
            // The console answers with the request's class and code; hose replies lead with the pump.
            Bytes data(c.replyLength, 0x30);
            // Of the commands with a reply, only the two hose reads send data. Their pump number
            // has to replace the 0x30 filler, or the decoder would find the wrong pump at the head
            // of the reply.
            if (!c.requestData.empty()) data[0] = c.requestData[0];
            const Bytes reply = BuildFrame(c.frameClass, c.code, data);
            EXPECT_EQ(DescribeFrame(reply.data(), reply.size(), true), c.reply);
            const TraceEvent received = BytesEvent(reply, true, TraceDirection::kReceived);
            EXPECT_EQ(received.dataLength, c.replyLength);
            EXPECT_EQ(FormatTraceBody(received).rfind(std::string("< ") + c.reply, 0), 0u);
        }
    }
}

// Covers what is not an ordinary command frame: class 99 errors, single answer bytes, and bytes
// that do not form a frame.
TEST(FrameTraceDecoder, ErrorRepliesNoiseAndAnswersAreToldApart)
{
    // An error frame carries the code but not the class of the command it refuses. Code 04 can
    // therefore be named only as PriceAssignment, without Read or Write, and code 02 stays a
    // number.
    const Bytes error = BuildFrame(0x99, 0x02);
    EXPECT_EQ(DescribeFrame(error.data(), error.size(), true), "error reply to code 02");
    const Bytes errorItem = BuildFrame(0x99, 0x04);
    EXPECT_EQ(DescribeFrame(errorItem.data(), errorItem.size(), true), "error reply to PriceAssignment");

    const Bytes ack = {ACK};
    const Bytes nak = {NAK};
    EXPECT_EQ(FormatTraceBody(BytesEvent(ack, false, TraceDirection::kReceived)), "< ACK");
    EXPECT_EQ(FormatTraceBody(BytesEvent(nak, true, TraceDirection::kSent)), "> NAK");
    EXPECT_TRUE(BytesEvent(nak, true, TraceDirection::kSent).Highlighted());

    const Bytes noise = {0x00, 0xFF, 0x55};
    const TraceEvent n = BytesEvent(noise, true, TraceDirection::kReceived);
    EXPECT_EQ(n.kind, TraceKind::kBytes);
    EXPECT_EQ(FormatTraceBody(n), "< bytes: 00 FF 55");
    const Bytes cut = {0x02, 0x11, 0x04, 0x00, 0x38, 0x01};  // announces 56 bytes, carries one
    // The length field is two bytes, high byte first: 00 38 is 56. Starting like a frame is not
    // enough; with its data cut short the piece must stay plain bytes.
    EXPECT_EQ(BytesEvent(cut, true, TraceDirection::kReceived).kind, TraceKind::kBytes);
}

// Both password codes must be masked, in the hex field as well as in the printed line. One stored
// password serves for both, since only the code in the frame differs.
TEST(FrameTraceDecoder, PasswordDigitsAndChecksumNeverShow)
{
    for (const std::uint8_t code : {item_code::kManagerPassword, item_code::kAttendantPassword}) {
        ConsoleConfig config;
        ASSERT_EQ(config.SetManagerPassword("9137"), 0);
        // Five header bytes, nine data bytes and the checksum make 15 bytes, numbered 0 to 14. The
        // four digits stand at every second place from byte 6, and the checksum is byte 14.
        const Bytes frame = BuildFrame(0x12, code, item_data::Password(config, config.managerPassword.data()));
        const TraceEvent e = BytesEvent(frame, false, TraceDirection::kSent);
        const std::string line = FormatTraceLine(e);
        // Bytes 6, 8, 10, 12 and the checksum; the filler bytes between carry nothing.
        std::size_t masks = 0;
        // Stepping on by two keeps adjacent masks apart, so "****" would count as two.
        for (auto at = line.find("**"); at != std::string::npos; at = line.find("**", at + 2)) ++masks;
        EXPECT_EQ(masks, 5u) << line;
        const std::string hex = e.hex;
        for (std::size_t i : {6u, 8u, 10u, 12u}) {
            // Each byte takes three characters, two digits and a blank, so byte 6 starts at
            // character 18.
            EXPECT_EQ(hex.substr(i * 3, 2), "**") << i;
        }
        EXPECT_EQ(hex.substr(14 * 3, 2), "**");
        char checksum[4];
        std::snprintf(checksum, sizeof checksum, "%02X", frame.back());
        // The search starts at 40, just before the blank in front of byte 14. An earlier byte may
        // happen to equal the checksum, and starting at 0 would then fail the test for no reason.
        EXPECT_EQ(hex.find(std::string(" ") + checksum, 40), std::string::npos);
    }
}

// Runs a real command against a device that stays silent and counts the events the tracer's hooks
// deliver.
TEST(FrameTracer, TellsRetriesAndTimeOutsWithTheTimeSinceStart)
{
    auto device = std::make_shared<test::FakeSerialDevice>();
    auto connection = test::OpenOver(device);
    ConsoleConfig config;
    ConsoleCommands commands(config);
    std::vector<TraceEvent> events;
    // The start is set five seconds back, so an event below 5000 ms would show that time is
    // counted from somewhere other than the given start.
    FrameTracer tracer([&events](const TraceEvent& e) { events.push_back(e); },
                       FrameTracer::Clock::now() - std::chrono::milliseconds(5000));
    commands.hooks() = tracer.Hooks();
    // Nobody answers: four attempts, each timing out.
    EXPECT_NE(commands.ReadPriceAssignment(*connection).Code(), 0);
    int frames = 0;
    int retries = 0;
    int timeouts = 0;
    for (const auto& e : events) {
        EXPECT_GE(e.ms, 5000);
        if (e.kind == TraceKind::kFrame) ++frames;
        if (e.kind == TraceKind::kRetry) {
            ++retries;
            EXPECT_EQ(e.command, "ReadPriceAssignment");
            EXPECT_TRUE(e.Highlighted());
        }
        if (e.kind == TraceKind::kTimeout) {
            ++timeouts;
            EXPECT_EQ(FormatTraceBody(e), "< ! time-out: no answer to ReadPriceAssignment");
        }
    }
    // The first sending is no retry: four frames make three retries, while each of the four
    // attempts ends in its own time-out.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(timeouts, 4);
    EXPECT_NE(FormatTraceLine(events.back()).find(" ms "), std::string::npos);
}

TEST(FrameTracer, HeaderLineCarriesDateProgramAndLink)
{
    const std::string header = TraceHeaderLine("orvoconf", "tcp://127.0.0.1:4001");
    // This has to stop the test before the substr calls, which throw when they start beyond the
    // end of a short string. The dash expected at position 6 follows "# " and a four-digit year.
    ASSERT_GT(header.size(), 27u);
    EXPECT_EQ(header.substr(0, 2), "# ");
    EXPECT_EQ(header.substr(6, 1), "-");
    EXPECT_NE(header.find(" UTC  orvoconf  link tcp://127.0.0.1:4001"), std::string::npos) << header;
}

}  // namespace
}  // namespace orvo
