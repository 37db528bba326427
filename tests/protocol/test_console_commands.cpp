/*
 * Drives ConsoleCommands over a fake serial device and checks both directions: the exact frame a
 * write puts on the line, and what a reply leaves in the record. A command sends through the
 * connection to the device, the console behind it answers from its own record, from replaced reply
 * data or with a scripted fault, and the command stores what it read in the fixture's record. The
 * two records are separate, so a case prepares one side and reads the other. The CommandResult
 * cases need no device; they pin how a failed step maps to an outcome and a number.
 */
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "model/system_file.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/sequences.h"
#include "protocol/wire_constants.h"
#include "support/console_on_device.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using test::Bytes;
using test::ConsoleOnDevice;
using test::FakeSerialDevice;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ConsoleCommandsTest : public ::testing::Test {
protected:
    // The members are built in the order they are declared below, not in the order of this list:
    // the console and the connection need the device, and the commands take the record. Reordering
    // the declarations would hand out members not yet built.
    ConsoleCommandsTest()
        : device(std::make_shared<FakeSerialDevice>()),
          console(*device),
          connection(test::OpenOver(device)),
          commands(config)
    {
    }

    Bytes LastFrame() const { return device->Frames().back(); }

    std::shared_ptr<FakeSerialDevice> device;
    ConsoleOnDevice console;
    std::unique_ptr<Connection> connection;
    // The program's side of the exchange. The commands work on this very object, so a case changes
    // it in place instead of making another.
    ConsoleConfig config;
    ConsoleCommands commands;
};

TEST_F(ConsoleCommandsTest, WriteFramesCarryTheExactBytes)
{
    struct Case {
        const char* name;
        std::function<void(ConsoleConfig&)> prepare;
        CommandResult (ConsoleCommands::*command)(Connection&);
        Bytes expected;
    };
    // A frame is STX, class, item code, a two-byte length with the high byte first, the data and a
    // checksum that brings the sum of the bytes after STX to 0 modulo 256. In the configuration
    // version 12 + 15 + 00 + 02 + 00 + 75 is 9E in hex, and 62 completes it to 100. The default
    // preset of 500 goes out times 100, as 50000 or C350.
    const std::vector<Case> cases = {
        {"console setup at defaults",
         [](ConsoleConfig&) {},
         &ConsoleCommands::WriteConsoleSetup,
         {0x02, 0x12, 0x0A, 0x00, 0x11, 0x08, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC3, 0x50, 0x00, 0xB4}},
        {"service types cleared", [](ConsoleConfig& c) { c.ClearServiceTypes(); },
         &ConsoleCommands::WriteServiceTypes, Concat({{0x02, 0x12, 0x07, 0x00, 0x10}, Bytes(16, 0x00), {0xD7}})},
        {"blend ratios at defaults", [](ConsoleConfig&) {}, &ConsoleCommands::WriteBlendRatios,
         Concat({{0x02, 0x12, 0x13, 0x00, 0x08}, Bytes(8, 0xFF), {0xDB}})},
        {"configuration version",
         [](ConsoleConfig&) {},
         &ConsoleCommands::WriteConfigVersion,
         {0x02, 0x12, 0x15, 0x00, 0x02, 0x00, 0x75, 0x62}},
        {"sign-off", [](ConsoleConfig&) {}, &ConsoleCommands::EndSession, {0x02, 0xFF, 0xFF, 0x00, 0x00, 0x02}},
        {"date", [](ConsoleConfig& c) { c.SetDate(12, 31, 26); }, &ConsoleCommands::WriteDate,
         BuildFrame(0x12, 0x0B, Bytes{12, 31, 26})},
        {"time with a twelve-hour flag of 7",
         [](ConsoleConfig& c) {
             // Both flags are above 1 and must go out as 1; the other three bytes are sent as they
             // stand.
             c.hour = 9;
             c.minute = 5;
             c.second = 7;
             c.twelveHour = 7;
             c.pm = 3;
         },
         &ConsoleCommands::WriteTime, BuildFrame(0x12, 0x0D, Bytes{9, 5, 7, 1, 1})},
        {"card reader flag byte 2 goes as 1", [](ConsoleConfig& c) { c.pumpSetup[3].hasCardReader = 2; },
         &ConsoleCommands::WriteCardReaderFlags,
         BuildFrame(0x12, 0x0E, Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"console setup flags, preset and the swapped pair",
         [](ConsoleConfig& c) {
             // autoAuthorize and forcePaymentSelection hold opposite values, so exchanging them in
             // the frame would show. The preset of 65535 times 100 is 6553500, or 0063FF9C in hex,
             // which is more than two bytes can hold; useKestrelPrinter 5 is reduced to 1.
             c.consoleType = 16;
             c.pumpMaker = 4;
             c.audioCollect = 0;
             c.audioCall = 1;
             c.autoPrint = 1;
             c.forcePaymentSelection = 1;
             c.autoAuthorize = 0;
             c.useKestrelPrinter = 5;
             c.maxPreset = 65535;
             c.cardReaderBaud = 3;
         },
         &ConsoleCommands::WriteConsoleSetup,
         BuildFrame(0x12, 0x0A, Bytes{16, 4, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0x00, 0x63, 0xFF, 0x9C, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleConfig fresh;
        config = fresh;
        c.prepare(config);
        const ConsoleConfig before = config;
        EXPECT_EQ((commands.*c.command)(*connection).Code(), 0);
        EXPECT_EQ(LastFrame(), c.expected);
        EXPECT_EQ(config.maxPreset, before.maxPreset);  // writes never change the record
    }
}

// The setters count products, pumps and hoses from 0, while the number byte that opens a product,
// price or hose record counts from 1: pump index 4 below goes out as 5.
TEST_F(ConsoleCommandsTest, ItemLayoutsPlaceEveryField)
{
    config.SetProduct(0, "AB", "Diesel");
    config.SetTank(1, 3, 0x01020304);
    config.SetPrices(2, 0x1111, 0x2222, 0x3333);
    config.SetReceiptLine(3, "Thank you");
    config.SetHose(4, 0, 1, 2, 3, 40);
    config.SetHose(4, 6, 5, 6, 7, 80);
    config.SetHose(4, 7, 8, 8, 8, 0);

    const Bytes products = item_data::ProductList(config);
    ASSERT_EQ(products.size(), item_length::kProductList);
    // One record is 21 bytes: the number, a code of 4 and a name of 16, both filled up with
    // blanks. The next record therefore starts at 21.
    EXPECT_EQ(Bytes(products.begin(), products.begin() + 21),
              Concat({{1}, {'A', 'B', ' ', ' '}, Bytes{'D', 'i', 'e', 's', 'e', 'l'}, Bytes(10, ' ')}));
    EXPECT_EQ(products[21], 2);

    const Bytes tanks = item_data::TankAssignment(config);
    ASSERT_EQ(tanks.size(), item_length::kTankAssignment);
    // Tank records have no number byte; their place tells the tank. Five bytes each, product and
    // then the volume with the high byte first, put the second tank at 5.
    EXPECT_EQ(Bytes(tanks.begin() + 5, tanks.begin() + 10), (Bytes{3, 1, 2, 3, 4}));

    const Bytes prices = item_data::PriceAssignment(config);
    ASSERT_EQ(prices.size(), item_length::kPriceAssignment);
    EXPECT_EQ(Bytes(prices.begin() + 14, prices.begin() + 21), (Bytes{3, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33}));

    const Bytes receipt = item_data::ReceiptHeader(config);
    ASSERT_EQ(receipt.size(), item_length::kReceiptHeader);
    EXPECT_EQ(receipt[60], 'T');
    EXPECT_EQ(receipt[79], ' ');

    // After the pump number come four groups of seven, for products, first tanks, second tanks and
    // percents, starting at 1, 8, 15 and 22. The eighth hose set above has no place here.
    const Bytes seven = item_data::HoseSetup(config, 4);
    ASSERT_EQ(seven.size(), item_length::kHoseSetup);
    EXPECT_EQ(seven[0], 5);    // pump number
    EXPECT_EQ(seven[1], 1);    // product A
    EXPECT_EQ(seven[7], 5);    // product G
    EXPECT_EQ(seven[8], 2);    // first tank A
    EXPECT_EQ(seven[15], 3);   // second tank A
    EXPECT_EQ(seven[22], 40);  // percent A
    EXPECT_EQ(seven[28], 80);  // percent G

    // Groups of eight start at 1, 9 and 17, so hose H is the last of each: 8, 16 and 24.
    const Bytes eight = item_data::TokheimHoseSetup(config, 4);
    ASSERT_EQ(eight.size(), item_length::kTokheimHoseSetup);
    EXPECT_EQ(eight[8], 8);   // product H
    EXPECT_EQ(eight[9], 2);   // first tank A
    EXPECT_EQ(eight[16], 8);  // first tank H
    EXPECT_EQ(eight[24], 8);  // second tank H
}

TEST_F(ConsoleCommandsTest, PasswordFrameEncodesDigitsAndDrawsFillersAfresh)
{
    ASSERT_EQ(config.SetManagerPassword("1234"), 0);
    ConsoleConfig predictor = config;  // same generator state: the next fillers
    std::vector<std::uint8_t> fillers;
    // Five fillers enclose the four digits: filler, digit, filler and so on, nine data bytes in
    // all. They have to be drawn from the copy taken before the write, while both generators stand
    // at the same point.
    for (int i = 0; i < 5; ++i) fillers.push_back(predictor.NextFillerByte());

    ASSERT_EQ(commands.WriteManagerPassword(*connection).Code(), 0);
    const Bytes first = LastFrame();
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 5), (Bytes{0x02, 0x12, 0x0C, 0x00, 0x09}));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(first[static_cast<std::size_t>(5 + 2 * k)], fillers[static_cast<std::size_t>(k)]);
    }
    // The digits sit at 6, 8, 10 and 12. The encoding takes the position as well as the digit, and
    // none of these four may travel as its plain character.
    for (int position = 0; position < 4; ++position) {
        const char digit = static_cast<char>('1' + position);
        EXPECT_EQ(first[static_cast<std::size_t>(6 + 2 * position)], EncodePasswordDigit(digit, position));
        EXPECT_NE(first[static_cast<std::size_t>(6 + 2 * position)], static_cast<std::uint8_t>(digit));
    }
    EXPECT_TRUE(VerifyFrame(first.data(), first.size()));

    ASSERT_EQ(commands.WriteManagerPassword(*connection).Code(), 0);
    const Bytes second = LastFrame();
    for (std::size_t k : {6u, 8u, 10u, 12u}) EXPECT_EQ(second[k], first[k]);

    ASSERT_EQ(config.SetAttendantPassword("0000"), 0);
    ASSERT_EQ(commands.WriteAttendantPassword(*connection).Code(), 0);
    EXPECT_EQ(LastFrame()[2], 0x10);
}

TEST_F(ConsoleCommandsTest, SystemQueriesFillTheIdentification)
{
    ASSERT_EQ(commands.ReadFirmwareVersion(*connection).Code(), 0);
    ASSERT_EQ(commands.ReadSerialNumber(*connection).Code(), 0);
    EXPECT_EQ(FieldText(config.firmwareVersion), console.firmware);
    EXPECT_EQ(FieldText(config.serialNumber), console.serial);
    // A query carries no data, so its length is 0, and 01 + 01 + FE gives 100 in hex.
    EXPECT_EQ(device->Frames()[0], (Bytes{0x02, 0x01, 0x01, 0x00, 0x00, 0xFE}));
}

TEST_F(ConsoleCommandsTest, ErrorReplyGivesTwoAndLeavesTheSerialNumber)
{
    ASSERT_EQ(commands.ReadSerialNumber(*connection).Code(), 0);
    // The serial number changes together with the fault, so storing anything from the second
    // exchange would show; the first value must remain.
    console.serial = "CHANGED        ";
    console.Faults("01/02:error:*");
    EXPECT_EQ(commands.ReadSerialNumber(*connection).Code(), kConsoleErrorReply);
    EXPECT_EQ(FieldText(config.serialNumber), "SN-0000042     ");
    EXPECT_EQ(device->writes.back(), Bytes{ACK});
}

TEST(CommandResult, TellsTheConsolesRefusalFromEveryFailureOfTheFrameEngineOrLink)
{
    const auto sent = [](TransferError e) { return CommandResult::SendStep(TransferResult::Failed(e)); };
    const auto received = [](TransferError e) { return CommandResult::ReceiveStep(TransferResult::Failed(e)); };
    const auto link = [](ConnectionError e) { return CommandResult::SendStep(TransferResult::Link(e)); };
    // The same transfer error means different things in the two steps: kSendFailed while sending
    // is a request the console did not take, while receiving it counts as no answer.
    const std::pair<CommandResult, CommandEnd> cases[] = {
        {CommandResult(), CommandEnd::kDone},
        {CommandResult::ErrorReply(), CommandEnd::kErrorReply},
        {sent(TransferError::kSendFailed), CommandEnd::kNotTaken},
        {sent(TransferError::kStopped), CommandEnd::kStopped},
        {CommandResult::Stopped(), CommandEnd::kStopped},
        // The send step out of memory was once the same number as the error reply.
        {sent(TransferError::kOutOfMemory), CommandEnd::kNoAnswer},
        {sent(TransferError::kReceiveFailed), CommandEnd::kNoAnswer},
        {sent(TransferError::kUnableToVerify), CommandEnd::kNoAnswer},
        {received(TransferError::kOutOfMemory), CommandEnd::kNoAnswer},
        {received(TransferError::kSendFailed), CommandEnd::kNoAnswer},
        {link(ConnectionError::kReceiveTimeout), CommandEnd::kNoAnswer},
        {CommandResult::NotConnected(), CommandEnd::kNoAnswer},
    };
    for (const auto& [result, end] : cases) {
        EXPECT_EQ(result.End(), end) << testing::PrintToString(result);
    }
}

// The numbers the log and the front ends show stay as they always were.
TEST(CommandResult, ShowsTheNumbersItAlwaysShowed)
{
    // A receive step shows 256 more than a send step with the same cause: the link's time-out is
    // 278 while sending and 534 while receiving.
    const std::pair<CommandResult, int> cases[] = {
        {CommandResult(), 0},
        {CommandResult::ErrorReply(), kConsoleErrorReply},
        {CommandResult::NotConnected(), kNotConnected},
        {CommandResult::SendStep(TransferResult::Failed(TransferError::kSendFailed)), 4},
        {CommandResult::Stopped(), 5},
        {CommandResult::SendStep(TransferResult::Link(ConnectionError::kReceiveTimeout)), 278},
        {CommandResult::ReceiveStep(TransferResult::Failed(TransferError::kReceiveFailed)), 257},
        {CommandResult::ReceiveStep(TransferResult::Failed(TransferError::kOutOfMemory)), 258},
        {CommandResult::ReceiveStep(TransferResult::Link(ConnectionError::kReceiveTimeout)), 534},
        {CommandResult::SendStep(TransferResult::Link(ConnectionError::kAlreadyOpen)), 257},
        // A step that succeeded is no failure.
        {CommandResult::SendStep(TransferResult::Link(ConnectionError::kNoError)), 0},
        {CommandResult::ReceiveStep(TransferResult()), 0},
    };
    for (const auto& [result, code] : cases) {
        EXPECT_EQ(result.Code(), code) << testing::PrintToString(result);
    }
}

// 257 is both a reply that never verified and a request the link refused as already open: the
// number is shared, what happened is not.
TEST(CommandResult, AFailedReceiveIsNotAConnectionAlreadyOpen)
{
    const CommandResult lostReply = CommandResult::ReceiveStep(
        TransferResult::Failed(TransferError::kReceiveFailed));
    const CommandResult alreadyOpen = CommandResult::SendStep(TransferResult::Link(ConnectionError::kAlreadyOpen));
    // The shared number has to hold first; otherwise the inequality that follows would say nothing
    // about telling apart two results that look alike in the log.
    ASSERT_EQ(lostReply.Code(), alreadyOpen.Code());
    EXPECT_NE(lostReply, alreadyOpen);
    EXPECT_EQ(lostReply.kind(), CommandResult::Kind::kReceiveStep);
    EXPECT_EQ(lostReply.Transfer().Error(), TransferError::kReceiveFailed);
    EXPECT_FALSE(lostReply.Transfer().IsLinkError());
    EXPECT_EQ(alreadyOpen.kind(), CommandResult::Kind::kSendStep);
    EXPECT_EQ(alreadyOpen.Transfer().LinkError(), ConnectionError::kAlreadyOpen);
    EXPECT_TRUE(alreadyOpen.Transfer().IsLinkError());
}

TEST_F(ConsoleCommandsTest, AReadThatCannotAllocateIsNoErrorReply)
{
    // The buffer is made inside the read; its allocation fails before anything is sent.
    MessageBuffer::FailAllocationsForTest(1);
    // The code is stored before the allocation switch is put back, and the switch is put back
    // before anything is checked: it is static, so left on it would reach into later cases.
    const int result = commands.ReadPriceAssignment(*connection).Code();
    MessageBuffer::FailAllocationsForTest(0);
    EXPECT_NE(result, kConsoleErrorReply);
    EXPECT_EQ(result, ReceiveStepCode(TransferCode(TransferError::kOutOfMemory)));
    EXPECT_TRUE(device->Frames().empty());
}

TEST_F(ConsoleCommandsTest, FailedFirmwareQueryLeavesItEmpty)
{
    // An old text is put in so that the empty result proves it was cleared. Four NAKs use up the
    // attempts at sending, so no reply arrives to fill the field again.
    config.firmwareVersion = {'o', 'l', 'd'};
    console.Faults("01/01:nak:4");
    EXPECT_EQ(commands.ReadFirmwareVersion(*connection).Code(), TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(FieldText(config.firmwareVersion), "");
}

TEST_F(ConsoleCommandsTest, ReadTimeReducesFlagsToZeroOrOne)
{
    // The reply says 13:30:00 with a first flag of 1 and a second of 5; the 5 must be stored as 1.
    console.ReplyData(0x11, 0x0D, Bytes{0x0D, 0x1E, 0x00, 0x01, 0x05});
    ASSERT_EQ(commands.ReadTime(*connection).Code(), 0);
    EXPECT_EQ(config.hour, 13);
    EXPECT_EQ(config.minute, 30);
    EXPECT_EQ(config.second, 0);
    EXPECT_EQ(config.twelveHour, 1);
    EXPECT_EQ(config.pm, 1);
    EXPECT_EQ(device->Frames()[0], (Bytes{0x02, 0x11, 0x0D, 0x00, 0x00, 0xE2}));

    console.config.SetDate(7, 4, 26);
    ASSERT_EQ(commands.ReadDate(*connection).Code(), 0);
    EXPECT_EQ(config.month, 7);
    EXPECT_EQ(config.day, 4);
    EXPECT_EQ(config.year, 26);
}

TEST_F(ConsoleCommandsTest, ReadConsoleSetupAppliesOnlyWhatTheReplyReaches)
{
    // Bytes 12 to 15 hold the preset times 100, high byte first: 00004E20 is 20000 and gives 200.
    // Byte 16 is the card reader's baud value, and byte 9 holds 9, which a flag stores as 1.
    const Bytes full{16, 4, 0, 1, 1, 1, 1, 1, 0, 9, 1, 1, 0x00, 0x00, 0x4E, 0x20, 2};
    struct Case {
        std::size_t n;
        int maxPreset;
        int cardReaderBaud;
        int audioCall;
    };
    // A cut reply sets only the fields it reaches, and the rest show their defaults: 500 for the
    // preset, 2 for audioCall, 0 for the baud value. At 13 bytes the preset has begun, so it loses
    // its default.
    const std::vector<Case> cases = {
        {17, 200, 2, 1}, {16, 200, 0, 1},  // no baud byte: default kept
        {13, 0, 0, 1},                     // preset started: byte 12 << 24, undivided
        {3, 500, 0, 2},                    // stops before audioCall
        {0, 500, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // Set anew before each read, so the check below shows that defaults are restored even when
        // the reply is empty.
        config.SetManagerPassword("1111");
        console.ReplyData(0x11, 0x0A, Bytes(full.begin(), full.begin() + static_cast<long>(c.n)));
        ASSERT_EQ(commands.ReadConsoleSetup(*connection).Code(), 0);
        EXPECT_EQ(config.maxPreset, c.maxPreset);
        EXPECT_EQ(config.cardReaderBaud, c.cardReaderBaud);
        EXPECT_EQ(config.audioCall, c.audioCall);
        EXPECT_EQ(FieldText(config.managerPassword), "8642");  // defaults restored first
        if (c.n >= 16) {
            EXPECT_EQ(config.consoleType, 16);
            EXPECT_EQ(config.pumpMaker, 4);
            EXPECT_EQ(config.autoAuthorize, 0);
            EXPECT_EQ(config.forcePaymentSelection, 1);  // byte 9, flag rule
        }
    }
    Bytes high = full;
    // With 0 in byte 12 the 13-byte case above cannot tell a divided preset from an undivided one.
    // 7F shifted by 24 bits can: it must stay 7F000000 in hex.
    high[12] = 0x7F;
    console.ReplyData(0x11, 0x0A, Bytes(high.begin(), high.begin() + 13));
    ASSERT_EQ(commands.ReadConsoleSetup(*connection).Code(), 0);
    EXPECT_EQ(config.maxPreset, 0x7F000000);
}

TEST_F(ConsoleCommandsTest, ProductAndPriceRecordsGoWhereTheirNumberSays)
{
    Bytes products(item_length::kProductList, ' ');
    // Eight records of 21 bytes, first numbered 1 to 8 in order; the next lines then turn the
    // first three to 3, 9 and 0, so no record is left for products 1 and 2.
    for (std::size_t r = 0; r < 8; ++r) products[r * 21] = static_cast<std::uint8_t>(r + 1);
    products[0] = 3;       // first record names product 3
    products[21] = 9;      // names no product: skipped
    products[2 * 21] = 0;  // likewise
    for (std::size_t i = 1; i <= 20; ++i) products[i] = 'x';
    console.ReplyData(0x11, 0x03, products);
    config.SetProduct(1, "KEEP", "keep");
    ASSERT_EQ(commands.ReadProductList(*connection).Code(), 0);
    std::string_view code, name;
    config.GetProduct(2, code, name);
    EXPECT_EQ(code, "xxxx");
    EXPECT_EQ(name, std::string(16, 'x'));
    config.GetProduct(1, code, name);
    EXPECT_EQ(code, "P002");  // reset, not refilled by the skipped record
    config.GetProduct(3, code, name);
    EXPECT_EQ(code, "    ");

    // The first record names product 8 with 07D0, or 2000, as its Self price; the second names 255
    // and is skipped. The records after them keep number 0 and name no product either.
    Bytes prices(item_length::kPriceAssignment, 0);
    prices[0] = 8;
    prices[1] = 0x07;
    prices[2] = 0xD0;
    prices[7] = 0xFF;  // names no product
    prices[8] = 0x12;
    config.SetPrices(0, 1, 2, 3);
    console.ReplyData(0x11, 0x04, prices);
    ASSERT_EQ(commands.ReadPriceAssignment(*connection).Code(), 0);
    std::uint16_t self = 0, mini = 0, full = 0;
    config.GetPrices(7, self, mini, full);
    EXPECT_EQ(self, 2000);
    config.GetPrices(0, self, mini, full);
    EXPECT_EQ(self + mini + full, 0);  // cleared first
}

TEST_F(ConsoleCommandsTest, LineBreaksFromTheConsoleBecomeBlanksInFileTexts)
{
    Bytes products(item_length::kProductList, ' ');
    products[0] = 1;
    // Sixteen bytes, the full width of a name, copied in behind the number and the code. Each
    // break byte becomes one blank, so CR LF leaves two and the width stays.
    const std::string name = "AB\r\nCD\rEF\nGH    ";
    std::copy(name.begin(), name.end(), products.begin() + 5);
    console.ReplyData(0x11, 0x03, products);
    ASSERT_EQ(commands.ReadProductList(*connection).Code(), 0);
    std::string_view code, stored;
    config.GetProduct(0, code, stored);
    EXPECT_EQ(stored, "AB  CD EF GH    ");

    Bytes header(item_length::kReceiptHeader, ' ');
    header[3] = '\n';
    console.ReplyData(0x11, 0x06, header);
    ASSERT_EQ(commands.ReadReceiptHeader(*connection).Code(), 0);
    std::string_view line;
    config.GetReceiptLine(0, line);
    EXPECT_EQ(line, std::string(20, ' '));
}

TEST_F(ConsoleCommandsTest, ShortRepliesReadAsZerosAndEmptyOnesChangeNothing)
{
    config.keyCodes.fill(7);
    config.blendRatio.fill(50);
    console.ReplyData(0x11, 0x11, Bytes{});
    console.ReplyData(0x11, 0x13, Bytes{});
    EXPECT_EQ(commands.ReadKeypadSetup(*connection).Code(), 0);
    EXPECT_EQ(commands.ReadBlendRatios(*connection).Code(), 0);
    EXPECT_EQ(config.keyCodes[32], 7);
    EXPECT_EQ(config.blendRatio[7], 50);

    console.ReplyData(0x11, 0x11, Bytes{1, 2});
    EXPECT_EQ(commands.ReadKeypadSetup(*connection).Code(), 0);
    EXPECT_EQ(config.keyCodes[1], 2);
    EXPECT_EQ(config.keyCodes[2], 7);

    config.SetTank(7, 5, 99);
    // One record only: product 4 and a volume of 00000100 in hex, or 256. Unlike the key codes,
    // tanks beyond the reply are zeroed instead of kept.
    console.ReplyData(0x11, 0x01, Bytes{4, 0, 0, 1, 0});
    EXPECT_EQ(commands.ReadTankAssignment(*connection).Code(), 0);
    EXPECT_EQ(config.tankAssignment[0].product, 4);
    EXPECT_EQ(config.tankAssignment[0].volume, 256u);
    EXPECT_EQ(config.tankAssignment[7].product, 0);  // beyond the reply: zero
}

TEST_F(ConsoleCommandsTest, HoseReadsFollowTheirFormat)
{
    for (std::uint16_t p = 0; p < 16; ++p) {
        for (std::uint16_t h = 0; h < 8; ++h) {
            // The product tells the hose, 1 for A to 8 for H, and the percents differ on the two
            // sides, 10 against 55, so a hose left alone can be told from one that was read.
            console.config.SetHose(p, h, static_cast<std::uint8_t>(h + 1), 2, 3, 10);
            config.SetHose(p, h, 0, 0, 0, 55);
        }
    }
    ASSERT_EQ(commands.ReadHoseSetup(*connection).Code(), 0);
    EXPECT_EQ(config.pumpSetup[15].hoses[6].product, 7);
    EXPECT_EQ(config.pumpSetup[15].hoses[6].percent, 10);
    EXPECT_EQ(config.pumpSetup[15].hoses[7].product, 0);  // hose H untouched
    EXPECT_EQ(config.pumpSetup[15].hoses[7].percent, 55);
    // Each pump is asked for on its own: the one data byte is the pump number, counted from 1.
    EXPECT_EQ(device->Frames()[0], (Bytes{0x02, 0x11, 0x05, 0x00, 0x01, 0x01, 0xE8}));

    ASSERT_EQ(commands.ReadTokheimHoseSetup(*connection).Code(), 0);
    // This format has no percents and the read stores 0 for them, so it also wipes the 10 that the
    // seven-hose read has just stored.
    for (const auto& pump : config.pumpSetup) {
        EXPECT_EQ(pump.hoses[7].product, 8);
        for (const auto& hose : pump.hoses) EXPECT_EQ(hose.percent, 0);
    }
}

TEST_F(ConsoleCommandsTest, AFailingPumpDoesNotStopTheOthers)
{
    console.config.SetHose(15, 0, 6, 6, 6, 0);
    config.SetHose(4, 0, 3, 3, 3, 0);
    console.Faults("11/05:silence:4@5");  // every attempt at the fifth pump
    // The four silences use up the attempts at pump 5. The call goes on to pump 16 and still
    // returns the failure, 278, which is the link's time-out in the send step.
    EXPECT_EQ(commands.ReadHoseSetup(*connection).Code(), 278);
    EXPECT_EQ(config.pumpSetup[4].hoses[0].product, 3);   // pump 5 kept
    EXPECT_EQ(config.pumpSetup[15].hoses[0].product, 6);  // pump 16 still read
    EXPECT_EQ(console.Codes(0x11).size(), 15u);

    // The four NAKs are spent on pump 1, so the other 15 writes are accepted, yet the result is
    // the first failure and not the last success.
    console.Faults("12/12:nak:4");  // the first pump's write fails
    EXPECT_EQ(commands.WriteTokheimHoseSetup(*connection).Code(), TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(console.Codes(0x12).size(), 15u);
}

TEST_F(ConsoleCommandsTest, EveryItemRoundTripsThroughTheConsole)
{
    // A reference, so these values go into the record the console answers from; the program's own
    // record stays at its defaults until the reads.
    ConsoleConfig& source = console.config;
    source.SetProduct(5, "UNL", "Unleaded Plus");
    source.SetTank(2, 6, 12345678);
    source.SetPrices(5, 1999, 2099, 2199);
    source.SetReceiptLine(0, "Corner Station");
    source.SetServiceType(3, 2);
    source.SetSelectType(4, 1);
    source.SetTokheimPumpType(5, 2);
    source.SetCardReader(6, 1);
    source.SetKeyCode(32, 200);
    source.SetBlendRatio(1, 40);
    source.SetHose(9, 3, 4, 5, 6, 70);
    source.consoleType = 16;
    source.pumpMaker = 2;
    source.maxPreset = 1234;
    source.debitSales = 1;

    using Read = CommandResult (ConsoleCommands::*)(Connection&);
    // The console setup comes first because that read restores defaults before it applies its
    // reply; later in the list it could undo what was read before.
    for (Read read : {&ConsoleCommands::ReadConsoleSetup, &ConsoleCommands::ReadProductList,
                      &ConsoleCommands::ReadTankAssignment, &ConsoleCommands::ReadPriceAssignment,
                      &ConsoleCommands::ReadReceiptHeader, &ConsoleCommands::ReadServiceTypes,
                      &ConsoleCommands::ReadSelectTypes, &ConsoleCommands::ReadTokheimPumpTypes,
                      &ConsoleCommands::ReadCardReaderFlags, &ConsoleCommands::ReadKeypadSetup,
                      &ConsoleCommands::ReadBlendRatios, &ConsoleCommands::ReadHoseSetup}) {
        ASSERT_EQ((commands.*read)(*connection).Code(), 0);
    }
    // Compared as the bytes each item would send, which covers its fields at once and the scaling
    // of the preset: 1234 travels as 123400 and has to come back.
    EXPECT_EQ(item_data::ConsoleSetup(config), item_data::ConsoleSetup(source));
    EXPECT_EQ(item_data::ProductList(config), item_data::ProductList(source));
    EXPECT_EQ(item_data::TankAssignment(config), item_data::TankAssignment(source));
    EXPECT_EQ(item_data::PriceAssignment(config), item_data::PriceAssignment(source));
    EXPECT_EQ(item_data::ReceiptHeader(config), item_data::ReceiptHeader(source));
    EXPECT_EQ(item_data::ServiceTypes(config), item_data::ServiceTypes(source));
    EXPECT_EQ(item_data::SelectTypes(config), item_data::SelectTypes(source));
    EXPECT_EQ(item_data::TokheimPumpTypes(config), item_data::TokheimPumpTypes(source));
    EXPECT_EQ(item_data::CardReaderFlags(config), item_data::CardReaderFlags(source));
    EXPECT_EQ(item_data::KeypadSetup(config), item_data::KeypadSetup(source));
    EXPECT_EQ(item_data::BlendRatios(config), item_data::BlendRatios(source));
    EXPECT_EQ(item_data::HoseSetup(config, 9), item_data::HoseSetup(source, 9));
}

}  // namespace
}  // namespace orvo

namespace orvo {
namespace {

// In a frame the checksum follows directly on the data, so a read at fixed offsets past a short
// reply would take it for a field. A date reply of one byte must give month 12 and day 0, and a
// time reply of two bytes must give second 0.
TEST_F(ConsoleCommandsTest, ShortFixedLayoutRepliesLeaveZerosNotTheChecksum)
{
    struct Case {
        const char* name;
        std::uint8_t cls, code;
        Bytes data;
        std::function<int()> read;
        std::function<std::string()> got;
        std::string expected;
    };
    const auto text = [](const auto& field) { return std::string(FieldText(field)); };
    const std::vector<Case> cases = {
        {"firmware", 0x01, 0x01, Bytes{'A', 'B', 'C'},
         [&] { return commands.ReadFirmwareVersion(*connection).Code(); },
         [&] { return text(config.firmwareVersion); }, "ABC"},
        {"serial number", 0x01, 0x02, Bytes{'S', 'N'},
         [&] { return commands.ReadSerialNumber(*connection).Code(); }, [&] { return text(config.serialNumber); },
         "SN"},
        {"date", 0x11, 0x0B, Bytes{12}, [&] { return commands.ReadDate(*connection).Code(); },
         [&] { return std::to_string(config.month) + "/" + std::to_string(config.day); }, "12/0"},
        {"time", 0x11, 0x0D, Bytes{13, 30}, [&] { return commands.ReadTime(*connection).Code(); },
         [&] { return std::to_string(config.minute) + ":" + std::to_string(config.second); }, "30:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.ReplyData(c.cls, c.code, c.data);
        ASSERT_EQ(c.read(), 0);
        EXPECT_EQ(c.got(), c.expected);
    }
}

// Every text of the console that becomes a line of the system file, with control bytes in it
// and at its end, survives the file: stored as blanks, written at full width, read back whole.
TEST_F(ConsoleCommandsTest, ControlBytesInConsoleTextsBecomeBlanksAndTheFileKeepsEverySection)
{
    Bytes products(item_length::kProductList, 0);
    for (std::size_t p = 0; p < kProductCount; ++p) {
        products[p * 21] = static_cast<std::uint8_t>(p + 1);
        products[p * 21 + 1] = '^';  // code "^" then NULs: the section terminator if cut short
        products[p * 21 + 5] = '^';
        // ESC in the first name and DEL in the others, so control codes on both sides of the
        // printable range are covered.
        products[p * 21 + 6] = static_cast<std::uint8_t>(p == 0 ? 0x1B : 0x7F);
        products[p * 21 + 7] = 'N';
    }
    Bytes header(item_length::kReceiptHeader, 0);
    for (std::size_t line = 0; line < header.size() / kReceiptLineWidth; ++line) {
        header[line * kReceiptLineWidth] = '^';
        header[line * kReceiptLineWidth + 2] = static_cast<std::uint8_t>(line + 1);  // 0x01, 0x02, ...
    }
    console.ReplyData(0x11, 0x03, products);
    console.ReplyData(0x11, 0x06, header);
    ASSERT_EQ(commands.ReadProductList(*connection).Code(), 0);
    ASSERT_EQ(commands.ReadReceiptHeader(*connection).Code(), 0);
    // Written after the texts in the file, so it would be lost if a line holding just the
    // terminator ended their section too early.
    config.SetKeyCode(5, 77);

    const std::string blankCode = "^" + std::string(kProductCodeWidth - 1, ' ');
    const std::string blankName = "^ N" + std::string(kProductNameWidth - 3, ' ');
    const std::string blankLine = "^" + std::string(kReceiptLineWidth - 1, ' ');
    COrvoConfigureDoc doc;
    doc.m_config = config;
    COrvoConfigureDoc reread;
    ReadSystemFile(WriteSystemFile(doc), reread);
    // The same checks run on the record and on its reread copy, so a failure tells whether the
    // read from the console or the file lost the text.
    for (const ConsoleConfig* c : {&config, &reread.m_config}) {
        SCOPED_TRACE(c == &config ? "as read from the console" : "after the file");
        for (std::size_t p = 0; p < kProductCount; ++p) {
            EXPECT_EQ(FieldText(c->productCode[p]), blankCode) << "product " << p;
            EXPECT_EQ(FieldText(c->productName[p]), blankName) << "product " << p;
        }
        for (const auto& line : c->receiptLine) EXPECT_EQ(FieldText(line), blankLine);
        EXPECT_EQ(c->keyCodes[5], 77);  // what follows the texts in the file is still there
    }
    EXPECT_EQ(reread.m_config.tankAssignment, config.tankAssignment);
    EXPECT_EQ(reread.m_config.priceAssignment, config.priceAssignment);
}

}  // namespace
}  // namespace orvo
