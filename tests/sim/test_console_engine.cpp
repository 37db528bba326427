// The simulated console's answers, driven on a made-up clock.

#include "sim_test_support.h"

#include "protocol/wire_constants.h"
#include "sim/console_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace orvo::sim::test {
namespace {

// Fixed texts, date and time, so that the replies can be compared byte for byte. The hour is 13
// although the twelve-hour flag is set; the time reply carries it as 0D, so the engine sends the
// clock fields as held and converts nothing.
ConsoleOptions KnownConsole()
{
    ConsoleOptions options;
    options.firmwareVersion = "ORV 4.12";
    options.serialNumber = "SIM-0000001";
    options.config.month = 12;
    options.config.day = 24;
    options.config.year = 26;
    options.config.hour = 13;
    options.config.minute = 30;
    options.config.second = 5;
    options.config.twelveHour = 1;
    options.config.pm = 1;
    return options;
}

struct ExampleCase {
    const char* name;
    const char* request;
    const char* answer;  // everything the console sends back
};

// Answers start with 06, the ACK. A read or query is followed by the reply frame, a write or the
// sign-off by nothing. The checksum makes the bytes after the STX add up to zero in eight bits:
// for the date request 11 + 0B is 1C, and 1C + E4 is 100.
TEST(ConsoleEngineTest, AnswersTheExampleFrames)
{
    const ExampleCase cases[] = {
        {"firmware version", "02 01 01 00 00 FE", "06 02 01 01 00 0A 4F 52 56 20 34 2E 31 32 00 00 18"},
        {"serial number", "02 01 02 00 00 FD",
         "06 02 01 02 00 0F 53 49 4D 2D 30 30 30 30 30 30 31 00 00 00 00 87"},
        {"sign-off", "02 FF FF 00 00 02", "06"},
        {"read date", "02 11 0B 00 00 E4", "06 02 11 0B 00 03 0C 18 1A A3"},
        {"read time", "02 11 0D 00 00 E2", "06 02 11 0D 00 05 0D 1E 05 01 01 AB"},
        {"read console setup at defaults", "02 11 0A 00 00 E5",
         "06 02 11 0A 00 11 08 00 02 02 00 00 00 00 00 00 00 00 00 00 C3 50 00 B5"},
        {"config version", "02 12 15 00 02 00 75 62", "06"},
        {"console setup at defaults", "02 12 0A 00 11 08 00 02 02 00 00 00 00 00 00 00 00 00 00 C3 50 00 B4",
         "06"},
        {"service types cleared", "02 12 07 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 D7", "06"},
        {"blend ratios at defaults", "02 12 13 00 08 FF FF FF FF FF FF FF FF DB", "06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per row, because the replies here are never acknowledged and one still
        // waiting would carry over into the next row.
        EngineHarness h(KnownConsole());
        EXPECT_EQ(h.Exchange(Hex(c.request)), Hex(c.answer));
    }
}

TEST(ConsoleEngineTest, KeepsWhatItIsSent)
{
    EngineHarness h;
    // The data is 00 75 with the high byte first, which is 117.
    h.Exchange(Hex("02 12 15 00 02 00 75 62"));
    EXPECT_EQ(h.engine.ConfigVersion(), 117);

    // Console setup: bytes 8 and 9 run autoAuthorize before forcePaymentSelection; the preset
    // travels in hundredths; flags are kept as 0 or 1.
    Bytes setup = Hex("10 04 01 00 01 00 01 00 05 00 01 00 00 01 86 A0 03");
    // The preset is the four bytes 00 01 86 A0, or 100000 hundredths, kept as 1000. Byte 8 is 05
    // and ends up as a flag of 1, while byte 9 is 00; swapping the two would show in the checks.
    EXPECT_EQ(h.Exchange(BuildFrame(0x12, 0x0A, setup)), Ack());
    ConsoleConfig c = h.engine.Config();
    EXPECT_EQ(c.consoleType, 16);
    EXPECT_EQ(c.pumpMaker, 4);
    EXPECT_EQ(c.audioCollect, 1);
    EXPECT_EQ(c.audioCall, 0);
    EXPECT_EQ(c.autoPrint, 1);
    EXPECT_EQ(c.stackedSales, 1);
    EXPECT_EQ(c.autoAuthorize, 1);
    EXPECT_EQ(c.forcePaymentSelection, 0);
    EXPECT_EQ(c.debitSales, 1);
    EXPECT_EQ(c.maxPreset, 1000);
    EXPECT_EQ(c.cardReaderBaud, 3);

    // A product record goes to the product it names, wherever it stands.
    Bytes products = EncodeItem(ConsoleConfig{}, 0x03, {}).value();
    // A record is 21 bytes: the product number, four characters of code and 16 of name. The first
    // record now names product 3.
    products[0] = 3;
    std::copy_n("DSL Diesel          ", 20, products.begin() + 1);
    products[21] = 0;      // names no product: skipped
    // The third record still holds the default text of product 3, so product 1 takes over the code
    // P003. Product 2 keeps P002 because the record that named it is now skipped.
    products[2 * 21] = 1;  // the third record fills product 1
    h.Exchange(BuildFrame(0x12, 0x03, products));
    c = h.engine.Config();
    EXPECT_EQ(FieldText(c.productCode[2]), "DSL ");
    EXPECT_EQ(FieldText(c.productName[2]), "Diesel          ");
    EXPECT_EQ(FieldText(c.productCode[1]), "P002");
    EXPECT_EQ(FieldText(c.productCode[0]), "P003");

    // Seven-hose format, field-major; hose H is not carried.
    ConsoleConfig before = h.engine.Config();
    // Set directly in the engine beforehand, so the check at the end can tell a hose that was left
    // alone from one that was reset to zero.
    before.pumpSetup[4].hoses[7].product = 6;
    h.engine.SetConfig(before);
    // One byte for the pump and four fields of seven hoses make 29. Each field is a run of seven
    // bytes, starting at 1 for products, 8 for first tanks, 15 for second tanks and 22 for
    // percents; hose G is the seventh, so its second tank is at 15 + 6.
    Bytes hoses(29, 0);
    hoses[0] = 5;
    hoses[1] = 1;       // product of hose A
    hoses[8] = 2;       // first tank of hose A
    hoses[15 + 6] = 3;  // second tank of hose G
    hoses[22] = 40;     // percent of hose A
    EXPECT_EQ(h.Exchange(BuildFrame(0x12, 0x05, hoses)), Ack());
    c = h.engine.Config();
    EXPECT_EQ(c.pumpSetup[4].hoses[0].product, 1);
    EXPECT_EQ(c.pumpSetup[4].hoses[0].firstTank, 2);
    EXPECT_EQ(c.pumpSetup[4].hoses[6].secondTank, 3);
    EXPECT_EQ(c.pumpSetup[4].hoses[0].percent, 40);
    EXPECT_EQ(c.pumpSetup[4].hoses[7].product, 6);

    // Card reader flags are kept as 0 or 1.
    Bytes readers(16, 0);
    readers[2] = 2;
    h.Exchange(BuildFrame(0x12, 0x0E, readers));
    EXPECT_EQ(h.engine.Config().pumpSetup[2].hasCardReader, 1);
    // The harness has lived through the whole test, yet the count is 1, since it is kept per item
    // code.
    EXPECT_EQ(h.engine.WritesStored(0x0E), 1);
}

// A configuration with a distinct value in every field the items carry.
ConsoleConfig Distinct()
{
    ConsoleConfig c;
    for (int p = 0; p < kProductCount; ++p) {
        auto i = static_cast<std::size_t>(p);
        StoreFixedText<kProductCodeWidth>(c.productCode[i], "C" + std::to_string(p));
        StoreFixedText<kProductNameWidth>(c.productName[i], "Name " + std::to_string(p));
        // The tank number falls while the index rises, so a mix-up of the two cannot pass. The
        // capacities go from 7 to beyond 16 bits, which brings the upper bytes into play.
        c.tankAssignment[i] = {static_cast<std::uint8_t>(8 - p), 100000u * static_cast<unsigned>(p) + 7};
        c.priceAssignment[i] = {static_cast<std::uint16_t>(1000 + p), static_cast<std::uint16_t>(2000 + p),
                                static_cast<std::uint16_t>(3000 + p)};
        c.blendRatio[i] = static_cast<std::uint8_t>(10 * p);
    }
    for (std::size_t p = 0; p < kPumpCount; ++p) {
        auto& pump = c.pumpSetup[p];
        // The three types are shifted against each other: pump 0 gets 0, 1 and 2, pump 1 gets 1, 2
        // and 0. Fields swapped between items therefore never match.
        pump.serviceType = static_cast<std::uint8_t>(p % 3);
        pump.selectType = static_cast<std::uint8_t>((p + 1) % 3);
        pump.tokheimPumpType = static_cast<std::uint8_t>((p + 2) % 3);
        pump.hasCardReader = static_cast<std::uint8_t>(p % 2);
        for (std::size_t h = 0; h < kHoseCount; ++h) {
            pump.hoses[h] = {static_cast<std::uint8_t>(1 + h), static_cast<std::uint8_t>(8 - h),
                             static_cast<std::uint8_t>((p + h) % 9), 0};
        }
    }
    for (std::size_t l = 0; l < kReceiptLineCount; ++l) {
        StoreFixedText<kReceiptLineWidth>(c.receiptLine[l], "Receipt line " + std::to_string(l));
    }
    for (std::size_t k = 0; k < kKeyCodeCount; ++k) c.keyCodes[k] = static_cast<std::uint8_t>(200 + k);
    c.consoleType = 16;
    c.pumpMaker = 2;
    // The largest 16-bit value. In hundredths it is 6553500, which no longer fits 16 bits, so a
    // conversion in too narrow a type would be noticed.
    c.maxPreset = 65535;
    c.discount = 1;
    return c;
}

// Encodes the source, writes it to a fresh engine and reads it back. The reply must carry the same
// bytes, which ties encoder, decoder and length table together without a hand-made frame per item.
TEST(ConsoleEngineTest, EveryItemReadsBackAsWritten)
{
    const ConsoleConfig source = Distinct();
    // Items 05 and 12 are missing here because they travel one pump at a time and need the pump
    // number in the read request; the second loop covers them.
    const std::uint8_t singleFrameItems[] = {0x01, 0x03, 0x04, 0x06, 0x07, 0x0A, 0x0E, 0x0F, 0x11, 0x13, 0x14};
    for (std::uint8_t code : singleFrameItems) {
        SCOPED_TRACE(static_cast<int>(code));
        Bytes data = EncodeItem(source, code, {}).value();
        ASSERT_EQ(data.size(), WriteLength(code));
        EngineHarness h;
        EXPECT_EQ(h.Exchange(BuildFrame(0x12, code, data)), Ack());
        EXPECT_EQ(h.Exchange(BuildFrame(0x11, code)), Cat(Ack(), BuildFrame(0x11, code, data)));
        h.Send(Ack());
    }
    for (std::uint8_t code : {std::uint8_t{0x05}, std::uint8_t{0x12}}) {
        // One engine takes all pumps in turn here, so a write that landed on another pump's record
        // would show up as well.
        EngineHarness h;
        for (std::uint8_t pump = 1; pump <= kPumpCount; ++pump) {
            const Bytes request{pump};
            Bytes data = EncodeItem(source, code, request).value();
            ASSERT_EQ(data.size(), WriteLength(code));
            EXPECT_EQ(data[0], pump);
            EXPECT_EQ(h.Exchange(BuildFrame(0x12, code, data)), Ack());
            EXPECT_EQ(h.Exchange(BuildFrame(0x11, code, request)), Cat(Ack(), BuildFrame(0x11, code, data)));
            // The program's ACK closes the exchange before the next pump is asked for; otherwise
            // the engine would still hold a reply waiting for its answer.
            h.Send(Ack());
        }
    }
}

// There are two ways to refuse. A frame that fails its check, has an unknown class or is a write
// the console cannot take gets a NAK. A well-formed read of something it does not have gets an ACK
// and then an error frame of class 99 that repeats the code asked for.
TEST(ConsoleEngineTest, RefusesWhatItCannotTake)
{
    struct Case {
        const char* name;
        Bytes request;
        Bytes answer;
    };
    // The length is right for item 05, so the pump number 0 in the first byte is the one reason
    // left to refuse it.
    Bytes sevenHoses(29, 0);
    const Case cases[] = {
        {"bad checksum", Hex("02 11 0A 00 00 E6"), Nak()},
        {"unknown class", BuildFrame(0x20, 0x01), Nak()},
        {"write of the wrong length", BuildFrame(0x12, 0x07, Bytes(15, 0)), Nak()},
        {"write of an unknown item", BuildFrame(0x12, 0x30, Bytes(4, 0)), Nak()},
        {"hose write naming pump 0", BuildFrame(0x12, 0x05, sevenHoses), Nak()},
        {"password digit out of range", BuildFrame(0x12, 0x0C, Hex("00 0C 00 01 00 02 00 03 00")), Nak()},
        {"read of an unknown item", BuildFrame(0x11, 0x30), Cat(Ack(), BuildFrame(0x99, 0x30))},
        {"unknown system query", BuildFrame(0x01, 0x07), Cat(Ack(), BuildFrame(0x99, 0x07))},
        {"hose read naming pump 17", BuildFrame(0x11, 0x05, Bytes{17}), Cat(Ack(), BuildFrame(0x99, 0x05))},
        {"hose read naming no pump", BuildFrame(0x11, 0x12), Cat(Ack(), BuildFrame(0x99, 0x12))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        const ConsoleConfig before = h.engine.Config();
        EXPECT_EQ(h.Exchange(c.request), c.answer);
        // The write of the wrong length goes to the service types, so this field would change if
        // part of a refused frame were stored.
        EXPECT_EQ(h.engine.Config().pumpSetup[0].serviceType, before.pumpSetup[0].serviceType);
    }
}

// Builds a password write as the program sends it: nine data bytes with the digits at offsets 1,
// 3, 5 and 7. The encoding takes the position too, so equal digits need not give equal bytes.
Bytes PasswordFrame(std::uint8_t code, const char* digits)
{
    // The bytes between the digits are not zero, so a decoder that reads them by mistake gives a
    // wrong password instead of passing unnoticed.
    Bytes data = {0x5A, 0, 0x33, 0, 0x99, 0, 0x01, 0, 0xC4};
    for (int i = 0; i < 4; ++i) {
        data[static_cast<std::size_t>(1 + 2 * i)] = EncodePasswordDigit(digits[i], i);
    }
    return BuildFrame(0x12, code, data);
}

TEST(ConsoleEngineTest, DecodesPasswordsAndKeepsThemOutOfTheLog)
{
    EngineHarness h;
    const Bytes manager = PasswordFrame(0x0C, "1234");
    EXPECT_EQ(h.Exchange(manager), Ack());
    // The second password repeats the digit 0 at two positions, which a decoder that ignores the
    // position would get wrong.
    EXPECT_EQ(h.Exchange(PasswordFrame(0x10, "9070")), Ack());

    auto received = h.engine.ReceivedPasswords();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].code, 0x0C);
    EXPECT_EQ(received[0].digits, "1234");
    EXPECT_EQ(received[1].digits, "9070");
    EXPECT_EQ(FieldText(h.engine.Config().managerPassword), "1234");
    EXPECT_EQ(FieldText(h.engine.Config().attendantPassword), "9070");

    ASSERT_FALSE(h.log.empty());
    const std::string& first = h.log[0];
    // Matches at the start only. The header stays readable in the log, the masks begin within the
    // data.
    EXPECT_EQ(first.rfind("rx < WriteManagerPassword  class 12 code 0C len 9: 02 12 0C 00 09 ", 0), 0u) << first;
    std::size_t masks = 0;
    // The search goes on two characters after each hit, so one mask is never counted twice.
    for (std::size_t at = first.find("**"); at != std::string::npos; at = first.find("**", at + 2)) ++masks;
    EXPECT_EQ(masks, 5u) << first;  // four digits and the checksum
    for (const auto& line : h.log) {
        EXPECT_EQ(line.find("1234"), std::string::npos);
    }
}

TEST(ConsoleEngineTest, RepeatsAReplyAnsweredWithNakFourTimesAtMost)
{
    EngineHarness h;
    const Bytes request = Hex("02 11 0A 00 00 E5");
    const Bytes reply = h.Exchange(request);
    ASSERT_EQ(reply.size(), 24u);
    // The ACK belongs to the request, so it is cut off: a repeated reply comes without it.
    const Bytes frame(reply.begin() + 1, reply.end());
    // Starts at 1 because the reply received above already counts as one transmission.
    for (int repeat = 1; repeat < kReplyTransmissions; ++repeat) {
        EXPECT_EQ(h.Exchange(Nak()), frame) << "repeat " << repeat;
    }
    EXPECT_TRUE(h.Exchange(Nak()).empty());

    // A new request brings a new reply with its own count, even though the last one was given up.
    // Its ACK then ends the exchange, and a later NAK finds nothing to repeat.
    h.Exchange(request);
    EXPECT_TRUE(h.Exchange(Ack()).empty());
    EXPECT_TRUE(h.Exchange(Nak()).empty());  // nothing awaits an answer any more
}

// A full answer is 24 bytes, the ACK and a 23-byte frame, so the size alone shows that the request
// was found. In the second case the two length bytes after 02 7F FF come from the request itself:
// 02 11 would mean 529 bytes, and waiting for them would swallow the request.
TEST(ConsoleEngineTest, FindsFramesAmongNoise)
{
    EngineHarness h;
    const Bytes request = Hex("02 11 0A 00 00 E5");
    // Stray answer bytes and noise before a frame.
    EXPECT_EQ(h.Exchange(Cat(Hex("06 15 00 FF"), request)).size(), 24u);
    h.Exchange(Ack());
    // An STX whose "header" announces a huge frame is noise; the frame after it counts.
    EXPECT_EQ(h.Exchange(Cat(Hex("02 7F FF"), request)).size(), 24u);
    h.Exchange(Ack());
    // A torn frame is given up once the line has been quiet long enough.
    h.Send(Hex("02 11 0A"));
    // One millisecond past the limit. Without the pause the next request would continue the torn
    // header, and its first bytes 02 11 would be read as a length.
    h.now += ConsoleTiming{}.interByteLimit + 1ms;
    EXPECT_EQ(h.Exchange(request).size(), 24u);
}

TEST(ConsoleEngineTest, LineNoiseNeverWedgesTheConsole)
{
    EngineHarness h;
    // A fixed seed makes each run send the same noise, so a failing round can be repeated.
    std::minstd_rand random(20261220);
    // The engine is shared by all rounds, so damage to its state can build up and show later.
    for (int round = 0; round < 200; ++round) {
        Bytes noise(static_cast<std::size_t>(random() % 300));
        for (auto& b : noise) {
            // Plenty of STX, ACK and NAK among the noise, so headers and answers start often.
            const auto r = random() % 8;
            b = r == 0 ? STX : r == 1 ? ACK : r == 2 ? NAK : static_cast<std::uint8_t>(random());
        }
        h.Send(noise);
        // Takes out and drops whatever the noise provoked, so that it does not mix with the answer
        // checked below.
        h.Drain();
        // Lets a frame begun in the noise expire; its missing bytes would otherwise be taken from
        // the request.
        h.now += ConsoleTiming{}.interByteLimit + 1ms;
        const Bytes answer = h.Exchange(Hex("02 01 02 00 00 FD"));
        // Must hold before the next check steps back 22 bytes from the end: one for the ACK, six
        // of frame and 15 of serial number. Only this tail is compared, so earlier bytes do not
        // fail the round.
        ASSERT_GE(answer.size(), 22u) << "round " << round;
        EXPECT_EQ(Bytes(answer.end() - 22, answer.end()),
                  Cat(Ack(), BuildFrame(0x01, 0x02,
                                        Bytes{'S', 'I', 'M', '-', '0', '0', '0', '0', '0', '0', '1', 0, 0, 0, 0})))
            << "round " << round;
        h.Exchange(Ack());
    }
}

// The same bytes meet two kinds of line. An engine that expects no wake-up passes over them
// silently and answers at once. One that expects it stays silent to requests until the sequence
// has come.
TEST(ConsoleEngineTest, WakeUpSequence)
{
    const Bytes wakeUp(kModemWakeUp.begin(), kModemWakeUp.end());
    const Bytes request = Hex("02 01 01 00 00 FE");

    EngineHarness direct;
    EXPECT_TRUE(direct.Exchange(wakeUp).empty());  // taken in silence, not NAKed
    EXPECT_EQ(direct.Exchange(request).front(), ACK);

    EngineHarness modem;
    modem.engine.SetExpectWakeUp(true);
    EXPECT_TRUE(modem.Exchange(request).empty());
    EXPECT_FALSE(modem.engine.Awake());
    EXPECT_TRUE(modem.Exchange(wakeUp).empty());
    EXPECT_TRUE(modem.engine.Awake());
    EXPECT_EQ(modem.Exchange(request).front(), ACK);
    modem.engine.LineReset();  // a new call needs a new wake-up
    EXPECT_FALSE(modem.engine.Awake());
    EXPECT_TRUE(modem.Exchange(request).empty());
}

// Each call of TakeDue removes what it returns, so the counts below are the bytes that came due
// since the call before. The clock of the harness stays put and only the limit moves, until it is
// advanced for the second exchange.
TEST(ConsoleEngineTest, PacedAnswersTakeTheirWireTime)
{
    ConsoleOptions options;
    options.pace = true;
    EngineHarness h(options);
    const auto byte = ConsoleTiming{}.byteTime;
    const Bytes request = Hex("02 11 0A 00 00 E5");  // 6 bytes in
    h.Send(request);
    // The ACK completes after the request's six bytes and its own.
    EXPECT_TRUE(h.engine.TakeDue(h.now + 7 * byte - 1us).bytes.empty());
    EXPECT_EQ(h.engine.TakeDue(h.now + 7 * byte).bytes, Ack());
    // Then the 23-byte reply, one byte time apart.
    EXPECT_EQ(h.engine.TakeDue(h.now + 8 * byte).bytes.size(), 1u);
    // The first reply byte was taken at 8 byte times. Those of 9 to 29 are 21 bytes, and the last
    // is due at 30, which makes 23 together.
    EXPECT_EQ(h.engine.TakeDue(h.now + 30 * byte - 1us).bytes.size(), 21u);
    EXPECT_EQ(h.engine.TakeDue(h.now + 30 * byte).bytes.size(), 1u);
    EXPECT_FALSE(h.engine.NextDue().has_value());

    // The program's ACK of the reply holds the incoming line too: a request right behind it
    // is answered one byte time later.
    h.now += 30 * byte;
    // Both are sent at the same moment, so they queue on the incoming line: one byte for this ACK,
    // six for the request and one for the answer, hence 8 byte times instead of 7.
    h.Send(Ack());
    h.Send(request);
    EXPECT_TRUE(h.engine.TakeDue(h.now + 8 * byte - 1us).bytes.empty());
    EXPECT_EQ(h.engine.TakeDue(h.now + 8 * byte).bytes, Ack());
    // Takes the rest of the paced reply, so that nothing of it is left for the unpaced part.
    h.Drain();

    h.engine.SetPace(false);
    // Moves past the time that the paced traffic occupied on the line, which could otherwise still
    // hold back the next bytes.
    h.now += 1s;
    h.Exchange(Ack());
    h.Send(request);
    // Without pacing the ACK and the complete reply are due at the moment of the request.
    EXPECT_EQ(h.engine.TakeDue(h.now).bytes.size(), 24u);
}

// One refused read and 4100 sign-offs make 4101 counted frames. The list keeps just 4096 of them
// and drops the oldest, so the counters must not be taken from its size.
TEST(ConsoleEngineTest, KeepsTheLatestFramesAndCountsThemAll)
{
    EngineHarness h;
    h.Exchange(BuildFrame(0x11, 0x30));    // refused, but a verified frame all the same
    // Closes the exchange, so the next frames do not meet a reply still waiting for its answer.
    h.Send(Ack());                         // the error reply is answered like any reply
    h.Exchange(Hex("02 11 0A 00 00 E6"));  // fails its checksum: not counted
    for (int i = 0; i < 4100; ++i) h.Send(Hex("02 FF FF 00 00 02"));
    EXPECT_EQ(h.engine.FramesReceived(), 4101);
    EXPECT_EQ(h.engine.SignOffs(), 4100);
    const auto frames = h.engine.ReceivedFrames();
    ASSERT_EQ(frames.size(), 4096u);
    EXPECT_EQ(frames.back(), Hex("02 FF FF 00 00 02"));
}

// Pins the defaults. The other tests multiply by these values or replace them with shorter ones,
// so a changed default would pass there without notice.
TEST(ConsoleEngineTest, ProductionTimings)
{
    const ConsoleTiming timing;
    EXPECT_EQ(timing.byteTime, std::chrono::microseconds(1042));
    EXPECT_EQ(timing.lateAckDelay, std::chrono::milliseconds(6000));
    EXPECT_EQ(timing.interByteLimit, std::chrono::milliseconds(1000));
    EXPECT_EQ(timing.hangUpDelay, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace orvo::sim::test
