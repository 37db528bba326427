/*
 * Turns a ConsoleConfig into the console's item frames and the console's replies back into the
 * config. On the way out the item_data functions lay the fields out as bytes and Write frames and
 * sends them; on the way in ReadItem or Query sends a request, Receive takes the reply, and the
 * caller unpacks it with the Get helpers. Each item's layout therefore stands twice, in its
 * item_data function and in its Read method, and the two must change together. Apart from the
 * firmware version, a read touches the config only after a good reply.
 */
#include "protocol/console_commands.h"

#include "link/connection.h"
#include "model/console_config.h"
#include "protocol/wire_constants.h"

#include <algorithm>
#include <cstring>

namespace orvo {

namespace {

// Brings any nonzero value to 1, so 0xFF from a reply and 1 from a record count as the same flag.
constexpr std::uint8_t Flag(std::uint32_t value) { return value != 0 ? 1 : 0; }
constexpr std::uint8_t Low(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

// Copies exactly width characters with no terminator and no stop at a NUL, so text must have that
// many readable characters.
void PutText(std::vector<std::uint8_t>& out, const char* text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(text[i]));
    }
}

// High byte first: 300 (0x012C) goes out as 01 2C. Bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(Low(value >> 8));
    out.push_back(Low(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(Low(value >> 24));
    out.push_back(Low(value >> 16));
    out.push_back(Low(value >> 8));
    out.push_back(Low(value));
}

std::size_t DataLength(const MessageBuffer& reply)
{
    // The test comes first because the subtraction is unsigned: a reply shorter than its framing
    // would wrap to a huge length and let DataByte read past the end.
    return reply.length() >= kFrameOverhead ? reply.length() - kFrameOverhead : 0;
}

// Reply data byte k, zero where the reply's data did not reach (the checksum byte that ends
// a short reply is not data).
std::uint8_t DataByte(const MessageBuffer& reply, std::size_t k)
{
    return k < DataLength(reply) ? reply.at(kFrameHeaderSize + k) : 0;
}

std::uint16_t Get16(const MessageBuffer& reply, std::size_t k)
{
    // A reply that ends between the two bytes yields the high byte with a zero low byte: 01 and
    // nothing more reads as 256.
    return static_cast<std::uint16_t>(DataByte(reply, k) << 8 | DataByte(reply, k + 1));
}

std::uint32_t Get32(const MessageBuffer& reply, std::size_t k)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(DataByte(reply, k)) << 24 |
           static_cast<std::uint32_t>(DataByte(reply, k + 1)) << 16 |
           static_cast<std::uint32_t>(DataByte(reply, k + 2)) << 8 |
           static_cast<std::uint32_t>(DataByte(reply, k + 3));
}

// Takes width bytes from data offset k and ends them with a NUL, so width must be less than N.
// Where the reply is too short the field is filled up with NULs.
template <std::size_t N>
void GetText(const MessageBuffer& reply, std::size_t k, std::array<char, N>& field, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        field[i] = static_cast<char>(DataByte(reply, k + i));
    }
    field[width] = '\0';
}

// Texts that go into the system file as lines of their own: a control byte from the console
// (a line break would split the line, a NUL would cut it short) becomes a blank.
template <std::size_t N>
void GetLineText(const MessageBuffer& reply, std::size_t k, std::array<char, N>& field, std::size_t width)
{
    // Bytes the reply lacks arrive here as NULs and so turn into blanks below: the text has its
    // full width even after a short reply.
    GetText(reply, k, field, width);
    for (std::size_t i = 0; i < width; ++i) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, pass
        // the test for less than 0x20 and be blanked too.
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 0x20 || byte == 0x7F) field[i] = ' ';
    }
}

// Distances between records in the replies: product number, code and name; product and 32-bit
// volume; product number and three 16-bit prices (1 + 3 * 2 = 7). They must match what
// ProductList, TankAssignment and PriceAssignment write, or every record after the first is read
// from the wrong place.
constexpr std::size_t kProductRecord = 21;
constexpr std::size_t kTankRecord = 5;
constexpr std::size_t kPriceRecord = 7;

// Picks the pump field for PumpBytes on the way out and ReadPumpBytes on the way in. The latter
// takes it as an int and treats anything but the first three as the card reader flag.
enum PumpByte { kServiceType, kSelectType, kTokheimPumpType, kCardReader };

// One byte per pump in pump order. No pump number goes along, so the position alone says which
// pump a byte belongs to.
std::vector<std::uint8_t> PumpBytes(const ConsoleConfig& config, PumpByte which)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kPerPumpBytes);
    for (const auto& pump : config.pumpSetup) {
        switch (which) {
        case kServiceType: out.push_back(pump.serviceType); break;
        case kSelectType: out.push_back(pump.selectType); break;
        case kTokheimPumpType: out.push_back(pump.tokheimPumpType); break;
        case kCardReader: out.push_back(Flag(pump.hasCardReader)); break;
        }
    }
    return out;
}

// The bytes are grouped by field, not by hose: the pump number counted from 1, then all products,
// all first tanks, all second tanks and, for seven hoses only, all percents. That makes 1 + 4 * 7
// = 29 bytes for seven hoses and 1 + 3 * 8 = 25 for eight. ReadPumpHoses reads the same order.
std::vector<std::uint8_t> Hoses(const ConsoleConfig& config, int pumpIndex, bool eightHoses)
{
    // at() throws for an index outside the pumps; a negative one becomes a huge size_t in the cast
    // and is caught as well.
    const auto& pump = config.pumpSetup.at(static_cast<std::size_t>(pumpIndex));
    const std::size_t hoses = eightHoses ? 8 : 7;
    std::vector<std::uint8_t> out;
    out.reserve(eightHoses ? item_length::kTokheimHoseSetup : item_length::kHoseSetup);
    out.push_back(static_cast<std::uint8_t>(pumpIndex + 1));
    for (std::size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].product);
    for (std::size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].firstTank);
    for (std::size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].secondTank);
    if (!eightHoses) {
        for (std::size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].percent);
    }
    return out;
}

}  // namespace

namespace item_data {

// Seventeen bytes: four settings, eight flags, the preset in four bytes and the card reader baud.
// ReadConsoleSetup finds each field by its position here, so a field put in between moves the case
// numbers there.
std::vector<std::uint8_t> ConsoleSetup(const ConsoleConfig& c)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kConsoleSetup);
    out.push_back(Low(static_cast<std::uint32_t>(c.consoleType)));
    out.push_back(Low(static_cast<std::uint32_t>(c.pumpMaker)));
    out.push_back(Low(static_cast<std::uint32_t>(c.audioCollect)));
    out.push_back(Low(static_cast<std::uint32_t>(c.audioCall)));
    out.push_back(Flag(c.autoPrint));
    out.push_back(Flag(c.prepayOnly));
    out.push_back(Flag(c.stackedSales));
    out.push_back(Flag(c.discount));
    // The console takes these two the other way round from the record.
    out.push_back(Flag(c.autoAuthorize));
    out.push_back(Flag(c.forcePaymentSelection));
    out.push_back(Flag(c.debitSales));
    out.push_back(Flag(c.useKestrelPrinter));
    // A preset of 150 becomes 15000 and goes out as 00 00 3A 98. The product has to fit 32 bits,
    // which holds for presets up to 42949672.
    Put32(out, static_cast<std::uint32_t>(c.maxPreset) * 100u);  // hundredths on the wire
    out.push_back(Low(static_cast<std::uint32_t>(c.cardReaderBaud)));
    return out;
}

// Each record carries its product number, counted from 1, so the reader can place it by number
// whatever its position.
std::vector<std::uint8_t> ProductList(const ConsoleConfig& c)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kProductList);
    for (std::size_t p = 0; p < static_cast<std::size_t>(kProductCount); ++p) {
        out.push_back(static_cast<std::uint8_t>(p + 1));
        PutText(out, c.productCode[p].data(), kProductCodeWidth);
        PutText(out, c.productName[p].data(), kProductNameWidth);
    }
    return out;
}

// Unlike products and prices, a tank record holds no number of its own tank: the first byte is the
// product in it, and the tank follows from the record's position.
std::vector<std::uint8_t> TankAssignment(const ConsoleConfig& c)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kTankAssignment);
    for (const auto& tank : c.tankAssignment) {
        out.push_back(tank.product);
        Put32(out, tank.volume);
    }
    return out;
}

// The three prices keep a fixed order of self, mini and full, 16 bits each, behind the product
// number.
std::vector<std::uint8_t> PriceAssignment(const ConsoleConfig& c)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kPriceAssignment);
    for (std::size_t p = 0; p < static_cast<std::size_t>(kProductCount); ++p) {
        out.push_back(static_cast<std::uint8_t>(p + 1));
        Put16(out, c.priceAssignment[p].selfPrice);
        Put16(out, c.priceAssignment[p].miniPrice);
        Put16(out, c.priceAssignment[p].fullPrice);
    }
    return out;
}

// The lines follow one another at their full width with no separator, so line i starts at i *
// kReceiptLineWidth.
std::vector<std::uint8_t> ReceiptHeader(const ConsoleConfig& c)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kReceiptHeader);
    for (const auto& line : c.receiptLine) {
        PutText(out, line.data(), kReceiptLineWidth);
    }
    return out;
}

std::vector<std::uint8_t> ServiceTypes(const ConsoleConfig& c) { return PumpBytes(c, kServiceType); }
std::vector<std::uint8_t> SelectTypes(const ConsoleConfig& c) { return PumpBytes(c, kSelectType); }
std::vector<std::uint8_t> TokheimPumpTypes(const ConsoleConfig& c) { return PumpBytes(c, kTokheimPumpType); }
std::vector<std::uint8_t> CardReaderFlags(const ConsoleConfig& c) { return PumpBytes(c, kCardReader); }

// The whole array goes out as it stands, one byte per key code; its size is the length of the
// item.
std::vector<std::uint8_t> KeypadSetup(const ConsoleConfig& c) { return {c.keyCodes.begin(), c.keyCodes.end()}; }

std::vector<std::uint8_t> BlendRatios(const ConsoleConfig& c)
{
    return {c.blendRatio.begin(), c.blendRatio.end()};
}

std::vector<std::uint8_t> HoseSetup(const ConsoleConfig& c, int pumpIndex) { return Hoses(c, pumpIndex, false); }

std::vector<std::uint8_t> TokheimHoseSetup(const ConsoleConfig& c, int pumpIndex)
{
    return Hoses(c, pumpIndex, true);
}

// Takes no config: the number written is the program's own constant, not something read from a
// console or a file.
std::vector<std::uint8_t> ConfigVersion()
{
    std::vector<std::uint8_t> out;
    Put16(out, kConfigVersionNumber);
    return out;
}

// Month comes first, and the year goes as a single byte, the form in which ReadDate stores it.
std::vector<std::uint8_t> Date(const ConsoleConfig& c) { return {Low(c.month), Low(c.day), Low(c.year)}; }

std::vector<std::uint8_t> Time(const ConsoleConfig& c)
{
    return {Low(c.hour), Low(c.minute), Low(c.second), Flag(c.twelveHour), Flag(c.pm)};
}

// Filler and digits alternate, with a filler at both ends: n digits make 2n + 1 bytes. The config
// is not const because the filler comes from its NextFillerByte. digits must hold at least
// kPasswordWidth characters.
std::vector<std::uint8_t> Password(ConsoleConfig& c, const char* digits)
{
    std::vector<std::uint8_t> out;
    out.reserve(item_length::kPassword);
    for (int position = 0; position < kPasswordWidth; ++position) {
        out.push_back(c.NextFillerByte());
        // The encoding takes the position as well as the digit, so digits must be encoded at the
        // place they are sent in.
        out.push_back(EncodePasswordDigit(digits[position], position));
    }
    out.push_back(c.NextFillerByte());
    return out;
}

}  // namespace item_data

ConsoleCommands::ConsoleCommands(ConsoleConfig& config)
    : MessageTransfer(
          4, ACK, NAK,
          [](const std::uint8_t* frame, std::size_t length, std::uint32_t userValue) {
              return VerifyFrame(frame, length, userValue);
          },
          0),
      m_config(config)
{
}

// Failure has two levels: the transfer itself may fail, or a frame may arrive intact and turn out
// to be the console's error reply. Callers see both as a result that is not Ok and leave the
// reply's data alone.
CommandResult ConsoleCommands::Receive(MessageBuffer& buffer, Connection& connection)
{
    // Named with its class, since a plain Receive with these arguments would mean this function
    // and call itself without end.
    const TransferResult result = MessageTransfer::Receive(buffer, connection);
    if (!result.Ok()) {
        return CommandResult::ReceiveStep(result);
    }
    return buffer.at(1) == frame_class::kErrorReply ? CommandResult::ErrorReply() : CommandResult();
}

// Marks a failure as one of the send step, so a caller can tell it from a reply that did not come.
CommandResult ConsoleCommands::SendFrame(const std::vector<std::uint8_t>& frame, Connection& connection)
{
    return CommandResult::SendStep(Send(frame.data(), frame.size(), connection));
}

// Done when the send is done: unlike Query, it reads no reply frame afterwards.
CommandResult ConsoleCommands::Write(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                     Connection& connection)
{
    return SendFrame(BuildFrame(frame_class::kWriteItem, code, data), connection);
}

CommandResult ConsoleCommands::Query(std::uint8_t frameClass, std::uint8_t code,
                                     const std::vector<std::uint8_t>& data, MessageBuffer& reply,
                                     Connection& connection)
{
    // A request that did not get through has no reply to wait for, so the send failure is returned
    // at once and reply stays untouched.
    const CommandResult sent = SendFrame(BuildFrame(frameClass, code, data), connection);
    if (!sent.Ok()) {
        return sent;
    }
    return Receive(reply, connection);
}

// replySize counts the whole frame, so callers add kFrameOverhead to the item's data length. The
// room is made before the request goes out; otherwise the console could answer with nowhere to put
// the reply.
CommandResult ConsoleCommands::ReadItem(std::uint8_t code, std::size_t replySize, MessageBuffer& reply,
                                        Connection& connection)
{
    // Out of memory before anything went out: the receive step's failure, no send step's.
    if (reply.Reserve(replySize) != 0) {
        return CommandResult::ReceiveStep(TransferResult::Failed(TransferError::kOutOfMemory));
    }
    return Query(frame_class::kReadItem, code, {}, reply, connection);
}

// --- system commands ---------------------------------------------------------------------

CommandResult ConsoleCommands::ReadFirmwareVersion(Connection& connection)
{
    // Cleared first, so a failed exchange leaves it empty.
    m_config.firmwareVersion.fill('\0');
    MessageBuffer reply(item_length::kFirmwareVersion + kFrameOverhead);
    // Sent as a system query and not through ReadItem, which would ask with the class for
    // configuration items.
    const CommandResult result = Query(frame_class::kSystemQuery, query_code::kFirmwareVersion, {}, reply,
                                       connection);
    if (!result.Ok()) {
        return result;
    }
    GetText(reply, 0, m_config.firmwareVersion, kFirmwareVersionWidth);
    return {};
}

// Unlike the firmware version, the serial number is not cleared first: after a failed exchange the
// one read earlier is still there.
CommandResult ConsoleCommands::ReadSerialNumber(Connection& connection)
{
    MessageBuffer reply(21);
    const CommandResult result = Query(frame_class::kSystemQuery, query_code::kSerialNumber, {}, reply,
                                       connection);
    if (!result.Ok()) {
        return result;
    }
    GetText(reply, 0, m_config.serialNumber, kSerialNumberWidth);
    return {};
}

// Only sends the sign-off, without data, and waits for no answering frame.
CommandResult ConsoleCommands::EndSession(Connection& connection)
{
    return SendFrame(BuildFrame(frame_class::kSignOff, kSignOffCode), connection);
}

CommandResult ConsoleCommands::ReadDate(Connection& connection)
{
    MessageBuffer reply;
    // Room for the three date bytes and the framing around them; ReadTime asks for two more
    // because it has five.
    const CommandResult result = ReadItem(item_code::kDate, 9, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // The order is that of item_data::Date. Bytes missing from a short reply are stored as zero,
    // not left at their old value.
    m_config.month = DataByte(reply, 0);
    m_config.day = DataByte(reply, 1);
    m_config.year = DataByte(reply, 2);
    return {};
}

CommandResult ConsoleCommands::WriteDate(Connection& connection)
{
    return Write(item_code::kDate, item_data::Date(m_config), connection);
}

CommandResult ConsoleCommands::ReadTime(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kTime, 11, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    m_config.hour = DataByte(reply, 0);
    m_config.minute = DataByte(reply, 1);
    m_config.second = DataByte(reply, 2);
    // The two switches are brought to 0 or 1 here, while hour, minute and second are stored as
    // they came, without a range check.
    m_config.twelveHour = Flag(DataByte(reply, 3));
    m_config.pm = Flag(DataByte(reply, 4));
    return {};
}

CommandResult ConsoleCommands::WriteTime(Connection& connection)
{
    return Write(item_code::kTime, item_data::Time(m_config), connection);
}

// The filler bytes are drawn anew for each frame, so writing an unchanged password again need not
// give the same bytes.
CommandResult ConsoleCommands::WriteManagerPassword(Connection& connection)
{
    return Write(item_code::kManagerPassword, item_data::Password(m_config, m_config.managerPassword.data()),
                 connection);
}

CommandResult ConsoleCommands::WriteAttendantPassword(Connection& connection)
{
    return Write(item_code::kAttendantPassword, item_data::Password(m_config, m_config.attendantPassword.data()),
                 connection);
}

CommandResult ConsoleCommands::WriteConfigVersion(Connection& connection)
{
    return Write(item_code::kConfigVersion, item_data::ConfigVersion(), connection);
}

// --- configuration items -----------------------------------------------------------------

CommandResult ConsoleCommands::ReadConsoleSetup(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kConsoleSetup, item_length::kConsoleSetup + kFrameOverhead,
                                          reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // Comes after the check, so a failed exchange leaves the earlier setup in place instead of the
    // defaults.
    m_config.ResetConsoleSetup();
    // Only as far as the reply reaches; absent fields keep the defaults just set.
    const std::size_t n = std::min(DataLength(reply), item_length::kConsoleSetup);
    std::uint32_t preset = 0;
    // In wire order for data bytes 4 to 11, not in the record's order: autoAuthorize stands before
    // forcePaymentSelection, as in item_data::ConsoleSetup. Sorting this list would swap settings
    // without any error.
    std::uint8_t* const flags[] = {
        &m_config.autoPrint,  &m_config.prepayOnly,        &m_config.stackedSales,
        &m_config.discount,   &m_config.autoAuthorize,     &m_config.forcePaymentSelection,
        &m_config.debitSales, &m_config.useKestrelPrinter,
    };
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t b = DataByte(reply, k);
        switch (k) {
        case 0: m_config.consoleType = b; break;
        case 1: m_config.pumpMaker = b; break;
        case 2: m_config.audioCollect = b; break;
        case 3: m_config.audioCall = b; break;
        case 12:
        case 13:
        case 14:
            // Builds the preset from the high byte down: the shift is 24, 16 and 8 for k = 12, 13
            // and 14. The sum so far is stored each time, still in hundredths.
            preset |= static_cast<std::uint32_t>(b) << (8 * (15 - k));
            m_config.maxPreset = static_cast<std::int32_t>(preset);
            break;
        case 15:
            // The last byte completes the number, and only now is it divided: 00 00 3A 98 gives
            // 14848 + 152 = 15000, stored as 150. Hundredths that do not make a whole unit are
            // dropped.
            preset |= b;
            m_config.maxPreset = static_cast<std::int32_t>(preset / 100u);
            break;
        case 16: m_config.cardReaderBaud = b; break;
        // Reached for k = 4 to 11, so the index runs from 0 to 7. This relies on the item ending
        // at byte 16; a longer one needs its own cases, or k - 4 leaves the table.
        default: *flags[k - 4] = Flag(b); break;
        }
    }
    return {};
}

CommandResult ConsoleCommands::WriteConsoleSetup(Connection& connection)
{
    return Write(item_code::kConsoleSetup, item_data::ConsoleSetup(m_config), connection);
}

CommandResult ConsoleCommands::ReadProductList(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kProductList, item_length::kProductList + kFrameOverhead,
                                          reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // Products the reply does not name keep what this reset gives them, so nothing of an earlier
    // list survives a good read.
    m_config.ResetProductList();
    for (std::size_t r = 0; r < static_cast<std::size_t>(kProductCount); ++r) {
        // The third record (r = 2) starts at 42, with its code from 43. Past the end of a short
        // reply the product number reads as 0, and the test below skips the record.
        const std::size_t k = r * kProductRecord;
        const std::uint8_t product = DataByte(reply, k);
        if (product < 1 || product > kProductCount) {
            continue;  // names no product: skipped, the other records still count
        }
        // Placed by the number in the record, not by r, so the records may come in any order; if
        // two name the same product, the later one wins.
        const std::size_t p = product - 1u;
        GetLineText(reply, k + 1, m_config.productCode[p], kProductCodeWidth);
        GetLineText(reply, k + 1 + kProductCodeWidth, m_config.productName[p], kProductNameWidth);
    }
    return {};
}

CommandResult ConsoleCommands::WriteProductList(Connection& connection)
{
    return Write(item_code::kProductList, item_data::ProductList(m_config), connection);
}

// Needs no reset beforehand, since the loop sets every tank; those a short reply does not reach
// end up with product 0 and volume 0.
CommandResult ConsoleCommands::ReadTankAssignment(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kTankAssignment,
                                          item_length::kTankAssignment + kFrameOverhead, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    for (std::size_t t = 0; t < static_cast<std::size_t>(kTankCount); ++t) {
        // Tank index 3 starts at 15: the product is byte 15, the volume bytes 16 to 19.
        const std::size_t k = t * kTankRecord;
        m_config.tankAssignment[t].product = DataByte(reply, k);
        m_config.tankAssignment[t].volume = Get32(reply, k + 1);
    }
    return {};
}

CommandResult ConsoleCommands::WriteTankAssignment(Connection& connection)
{
    return Write(item_code::kTankAssignment, item_data::TankAssignment(m_config), connection);
}

CommandResult ConsoleCommands::ReadPriceAssignment(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kPriceAssignment,
                                          item_length::kPriceAssignment + kFrameOverhead, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // Products without a record of their own would otherwise keep prices from an earlier read.
    m_config.ClearPrices();
    for (std::size_t r = 0; r < static_cast<std::size_t>(kProductCount); ++r) {
        const std::size_t k = r * kPriceRecord;
        const std::uint8_t product = DataByte(reply, k);
        if (product < 1 || product > kProductCount) {
            // Number 0 is also what a reply that ended early gives, so missing records are passed
            // over and do not overwrite a product.
            continue;
        }
        // A record 03 00 FA 01 04 01 0E sets the third product, index 2, to 250, 260 and 270.
        auto& prices = m_config.priceAssignment[product - 1u];
        prices.selfPrice = Get16(reply, k + 1);
        prices.miniPrice = Get16(reply, k + 3);
        prices.fullPrice = Get16(reply, k + 5);
    }
    return {};
}

CommandResult ConsoleCommands::WritePriceAssignment(Connection& connection)
{
    return Write(item_code::kPriceAssignment, item_data::PriceAssignment(m_config), connection);
}

CommandResult ConsoleCommands::ReadReceiptHeader(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kReceiptHeader, item_length::kReceiptHeader + kFrameOverhead,
                                          reply, connection);
    if (!result.Ok()) {
        return result;
    }
    m_config.BlankReceiptHeader();
    for (std::size_t line = 0; line < static_cast<std::size_t>(kReceiptLineCount); ++line) {
        // Fills each line to its full width, with blanks where the reply ends early.
        GetLineText(reply, line * kReceiptLineWidth, m_config.receiptLine[line], kReceiptLineWidth);
    }
    return {};
}

CommandResult ConsoleCommands::WriteReceiptHeader(Connection& connection)
{
    return Write(item_code::kReceiptHeader, item_data::ReceiptHeader(m_config), connection);
}

// The shared reader of the four items that hold one byte per pump; which is a PumpByte and must
// belong to code, as nothing in the reply tells the items apart. Pumps beyond a short reply get 0.
CommandResult ConsoleCommands::ReadPumpBytes(std::uint8_t code, int which, Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(code, item_length::kPerPumpBytes + kFrameOverhead, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    for (std::size_t p = 0; p < static_cast<std::size_t>(kPumpCount); ++p) {
        const std::uint8_t b = DataByte(reply, p);
        auto& pump = m_config.pumpSetup[p];
        switch (which) {
        case kServiceType: pump.serviceType = b; break;
        case kSelectType: pump.selectType = b; break;
        case kTokheimPumpType: pump.tokheimPumpType = b; break;
        default: pump.hasCardReader = Flag(b); break;
        }
    }
    return {};
}

CommandResult ConsoleCommands::ReadServiceTypes(Connection& connection)
{
    return ReadPumpBytes(item_code::kServiceTypes, kServiceType, connection);
}

CommandResult ConsoleCommands::WriteServiceTypes(Connection& connection)
{
    return Write(item_code::kServiceTypes, item_data::ServiceTypes(m_config), connection);
}

CommandResult ConsoleCommands::ReadSelectTypes(Connection& connection)
{
    return ReadPumpBytes(item_code::kSelectTypes, kSelectType, connection);
}

CommandResult ConsoleCommands::WriteSelectTypes(Connection& connection)
{
    return Write(item_code::kSelectTypes, item_data::SelectTypes(m_config), connection);
}

CommandResult ConsoleCommands::ReadTokheimPumpTypes(Connection& connection)
{
    return ReadPumpBytes(item_code::kTokheimPumpTypes, kTokheimPumpType, connection);
}

CommandResult ConsoleCommands::WriteTokheimPumpTypes(Connection& connection)
{
    return Write(item_code::kTokheimPumpTypes, item_data::TokheimPumpTypes(m_config), connection);
}

CommandResult ConsoleCommands::ReadCardReaderFlags(Connection& connection)
{
    return ReadPumpBytes(item_code::kCardReaderFlags, kCardReader, connection);
}

CommandResult ConsoleCommands::WriteCardReaderFlags(Connection& connection)
{
    return Write(item_code::kCardReaderFlags, item_data::CardReaderFlags(m_config), connection);
}

CommandResult ConsoleCommands::ReadKeypadSetup(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kKeypadSetup, item_length::kKeypadSetup + kFrameOverhead,
                                          reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // Only codes the reply really holds are stored; the rest keep their present values. Without
    // this limit DataByte would supply zeros and wipe them.
    const std::size_t n = std::min(DataLength(reply), item_length::kKeypadSetup);
    for (std::size_t k = 0; k < n; ++k) {
        m_config.keyCodes[k] = DataByte(reply, k);
    }
    return {};
}

CommandResult ConsoleCommands::WriteKeypadSetup(Connection& connection)
{
    return Write(item_code::kKeypadSetup, item_data::KeypadSetup(m_config), connection);
}

CommandResult ConsoleCommands::ReadBlendRatios(Connection& connection)
{
    MessageBuffer reply;
    const CommandResult result = ReadItem(item_code::kBlendRatios, item_length::kBlendRatios + kFrameOverhead,
                                          reply, connection);
    if (!result.Ok()) {
        return result;
    }
    // As with the key codes, a short reply leaves the remaining ratios as they were, and a long
    // one is cut at the item's length.
    const std::size_t n = std::min(DataLength(reply), item_length::kBlendRatios);
    for (std::size_t k = 0; k < n; ++k) {
        m_config.blendRatio[k] = DataByte(reply, k);
    }
    return {};
}

CommandResult ConsoleCommands::WriteBlendRatios(Connection& connection)
{
    return Write(item_code::kBlendRatios, item_data::BlendRatios(m_config), connection);
}

// Tells the observer, if one is set, which pump comes next, counted from 1. It runs on the calling
// thread before the exchange, so a slow observer holds up the transfer.
void ConsoleCommands::NotePump(std::size_t pumpIndex) const
{
    if (m_pumpObserver) {
        m_pumpObserver(static_cast<int>(pumpIndex) + 1);
    }
}

// Asks for the pumps one by one, each with its own request, and goes through all of them even
// after a failure. The result can therefore report a failure although other pumps were updated.
CommandResult ConsoleCommands::ReadHoses(bool eightHoses, Connection& connection)
{
    const std::size_t replySize = (eightHoses ? item_length::kTokheimHoseSetup : item_length::kHoseSetup) +
                                  kFrameOverhead;
    CommandResult first;
    // One buffer, made at the size of the chosen layout, serves all the pumps.
    MessageBuffer reply(replySize);
    for (std::size_t p = 0; p < static_cast<std::size_t>(kPumpCount); ++p) {
        NotePump(p);
        const CommandResult result = ReadPumpHoses(p, eightHoses, reply, connection);
        KeepFirst(first, result);  // this pump keeps its hoses; the others are still read
    }
    return first;
}

// Reads a single pump, with the index counted from 0, without telling the observer.
CommandResult ConsoleCommands::ReadPumpHoses(int pumpIndex, bool eightHoses, Connection& connection)
{
    if (pumpIndex < 0 || pumpIndex >= kPumpCount) {
        // A bad index is reported as a failed send step, and nothing goes out on the connection.
        return CommandResult::SendStep(TransferResult::Failed(TransferError::kReceiveFailed));
    }
    MessageBuffer reply((eightHoses ? item_length::kTokheimHoseSetup : item_length::kHoseSetup) + kFrameOverhead);
    return ReadPumpHoses(static_cast<std::size_t>(pumpIndex), eightHoses, reply, connection);
}

CommandResult ConsoleCommands::ReadPumpHoses(std::size_t p, bool eightHoses, MessageBuffer& reply,
                                             Connection& connection)
{
    const std::uint8_t code = eightHoses ? item_code::kTokheimHoseSetup : item_code::kHoseSetup;
    const std::size_t hoses = eightHoses ? 8 : 7;
    const std::uint8_t pumpNumber = static_cast<std::uint8_t>(p + 1);
    // The request carries the pump number, counted from 1, as its only data byte; that is how the
    // console knows which pump is meant.
    const CommandResult result = Query(frame_class::kReadItem, code, {pumpNumber}, reply, connection);
    if (!result.Ok()) {
        return result;
    }
    auto& pump = m_config.pumpSetup[p];
    // Data byte 0 is the place of the pump number, so the fields start at 1. With seven hoses,
    // products are bytes 1 to 7, first tanks 8 to 14 and second tanks 15 to 21; with eight, 1 to
    // 8, 9 to 16 and 17 to 24.
    for (std::size_t h = 0; h < hoses; ++h) {
        pump.hoses[h].product = DataByte(reply, 1 + h);
        pump.hoses[h].firstTank = DataByte(reply, 1 + hoses + h);
        pump.hoses[h].secondTank = DataByte(reply, 1 + 2 * hoses + h);
    }
    // The eight-hose item has no percents, so those left from an earlier seven-hose read are set
    // to 0.
    if (eightHoses) {
        for (auto& hose : pump.hoses) {
            hose.percent = 0;
        }
    } else {
        // Percents are bytes 22 to 28. Only the first seven hoses are set in this layout; an
        // eighth keeps what it held.
        for (std::size_t h = 0; h < hoses; ++h) {
            pump.hoses[h].percent = DataByte(reply, 1 + 3 * hoses + h);
        }
    }
    return {};
}

// Sends one frame per pump and, like ReadHoses, carries on after a failure, so the console may end
// up with some pumps written and others not.
CommandResult ConsoleCommands::WriteHoses(bool eightHoses, Connection& connection)
{
    const std::uint8_t code = eightHoses ? item_code::kTokheimHoseSetup : item_code::kHoseSetup;
    CommandResult first;
    for (int p = 0; p < kPumpCount; ++p) {
        NotePump(static_cast<std::size_t>(p));
        const CommandResult result = Write(
            code, eightHoses ? item_data::TokheimHoseSetup(m_config, p) : item_data::HoseSetup(m_config, p),
            connection);
        KeepFirst(first, result);
    }
    return first;
}

// The flag picks the layout and with it the item code: false is seven hoses with percents, true is
// eight hoses without.
CommandResult ConsoleCommands::ReadHoseSetup(Connection& connection) { return ReadHoses(false, connection); }
CommandResult ConsoleCommands::WriteHoseSetup(Connection& connection) { return WriteHoses(false, connection); }
CommandResult ConsoleCommands::ReadTokheimHoseSetup(Connection& connection) { return ReadHoses(true, connection); }
CommandResult ConsoleCommands::WriteTokheimHoseSetup(Connection& connection)
{
    return WriteHoses(true, connection);
}

}  // namespace orvo
