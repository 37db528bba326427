// The frame receive path and the commands' copy rules on arbitrary console bytes: nothing
// crashes or reads outside a buffer, every result is one of the known codes, every stored value
// lies in its field's domain, and a read that fails leaves the record as it was.
//
// Input: byte 0 picks the command, byte 1 the starting capacity of a bare receive; the rest is
// a list of chunks [length][bytes], one chunk arriving after each write of the program (its
// request, its ACK or NAK), as a console answers. A chunk length of 0xFF hangs the line up.
#include "require.h"

#include "link/connection.h"
#include "link/serial_device.h"
#include "model/config_diff.h"
#include "model/console_config.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/message_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using orvo::ConsoleCommands;
using orvo::ConsoleConfig;
using orvo::IoResult;
using orvo::IoStatus;

using orvo::fuzz::Require;

// A serial device whose far end answers each write with the next chunk of the input.
class ChunkDevice : public orvo::SerialDevice {
public:
    // Borrows the bytes without copying them, so they must outlive the device. The caller has
    // already taken off the two selector bytes.
    ChunkDevice(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    int Open(const std::string&) override
    {
        m_open = true;
        return 0;
    }
    int Close() override
    {
        m_open = false;
        return 0;
    }
    bool IsOpen() const override { return m_open; }
    int ReadCapabilities(orvo::SerialCapabilities& caps) override
    {
        caps.settableParams = 0xF;
        caps.settableBaud = 0xFFFFFFFF;
        caps.settableData = 0xFF;
        caps.settableStopParity = 0xFFFF;
        caps.provCapabilities = 0xFF;
        return 0;
    }
    int ReadSettings(orvo::SerialSettings& settings) override
    {
        settings = {9600, 0, 8, 0};
        return 0;
    }
    int SaveState(orvo::DeviceState&) override { return 0; }
    int RestoreState(const orvo::DeviceState&) override { return 0; }
    int ApplySettings(const orvo::SerialSettings&) override { return 0; }

    // Never waits: it ignores the deadline and hands out what is queued, so a run costs no real
    // time on a silent console.
    IoResult Read(std::uint8_t* buffer, std::size_t count, const orvo::ReadDeadline&) override
    {
        // A hang-up shows only once the queue is empty. With 3 bytes queued, a read of 5 returns
        // those 3 as timed out, and the next read reports the hang-up.
        if (m_hungUp && m_input.empty()) return {0, IoStatus::kHangup, EIO};
        std::size_t n = 0;
        while (n < count && !m_input.empty()) {
            buffer[n++] = m_input.front();
            m_input.pop_front();
        }
        // A console with nothing more to say: the read runs into its time-out at once.
        return {n, n == count ? IoStatus::kOk : IoStatus::kTimedOut, 0};
    }
    // The content written is ignored and the full count reported as sent; what matters is that
    // each write releases one chunk. The write that meets the 0xFF length still succeeds, and the
    // one after it fails.
    IoResult Write(const std::uint8_t*, std::size_t count, int) override
    {
        if (m_hungUp) return {0, IoStatus::kHangup, EIO};
        NextChunk();
        return {count, IoStatus::kOk, 0};
    }
    int Purge(unsigned flags) override
    {
        // Drops only bytes already queued. Chunks not yet released stay in the input and answer
        // later writes.
        if (flags & orvo::kPurgeRxClear) m_input.clear();
        return 0;
    }
    int ReadLineCounters(orvo::LineCounters&) override { return ENOTSUP; }  // a line without counters
    int ClearBreak() override { return 0; }
    int SetDtr(bool) override { return 0; }
    // The carrier reads as on even after a hang-up, which the program therefore learns of from
    // Read or Write alone.
    int ReadDcd(bool& on) override
    {
        on = true;
        return 0;
    }
    void Cancel() override {}
    void ResetCancel() override {}

private:
    // For the input 02 41 42 FF, the first write queues 41 42 and the second hangs up. A length of
    // 0 queues nothing, so the console stays silent for that write. A length running past the end
    // is cut to the bytes left, and once the input is used up writes succeed without an answer.
    void NextChunk()
    {
        if (m_at >= m_size) return;
        const std::size_t length = m_data[m_at++];
        if (length == 0xFF) {
            m_hungUp = true;
            return;
        }
        for (std::size_t i = 0; i < length && m_at < m_size; ++i) m_input.push_back(m_data[m_at++]);
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::deque<std::uint8_t> m_input;
    // Never cleared, not even by Open: a line once hung up stays so for the rest of the input.
    bool m_hungUp = false;
    bool m_open = false;
};

// The flags are whole bytes, so a console byte such as 2 stored as it came would be caught here.
bool Flag(std::uint8_t value) { return value <= 1; }

// Looks at the last element, not for a terminator somewhere in the array: a text that ends early
// but has a stray character in its last place fails too.
template <std::size_t N>
bool Terminated(const std::array<char, N>& text)
{
    return text[N - 1] == '\0';
}

// What any stored value must satisfy, whatever the console sent.
void RequireDomains(const ConsoleConfig& c)
{
    for (const auto& t : c.productCode) Require(Terminated(t), "product code unterminated");
    for (const auto& t : c.productName) Require(Terminated(t), "product name unterminated");
    for (const auto& t : c.gradeLabel) Require(Terminated(t), "grade label unterminated");
    for (const auto& t : c.receiptLine) Require(Terminated(t), "receipt line unterminated");
    Require(Terminated(c.managerPassword) && Terminated(c.attendantPassword), "password unterminated");
    Require(Terminated(c.serialNumber) && Terminated(c.firmwareVersion), "identification unterminated");
    // These fields are wider than the byte they come from. The lower bound catches a byte widened
    // with its sign, where 0xF0 would become -16.
    for (std::int32_t v : {c.consoleType, c.pumpMaker, c.audioCollect, c.audioCall, c.cardReaderBaud}) {
        Require(v >= 0 && v <= 255, "console setup byte field outside 0..255");
    }
    for (std::uint8_t flag : {c.autoPrint, c.prepayOnly, c.stackedSales, c.discount, c.forcePaymentSelection,
                              c.autoAuthorize, c.debitSales, c.useKestrelPrinter, c.twelveHour, c.pm}) {
        Require(Flag(flag), "flag not 0 or 1");
    }
    for (const orvo::PumpSetup& pump : c.pumpSetup) Require(Flag(pump.hasCardReader), "card reader flag");
    // Only the width is tested, not the calendar: month 13 passes.
    Require(c.month <= 255 && c.day <= 255 && c.year <= 255, "date field wider than its byte");
    Require(c.hour <= 255 && c.minute <= 255 && c.second <= 255, "time field wider than its byte");
}

// The fields named one by one are compared directly, so the result does not depend on DiffConfigs
// reporting them.
bool Unchanged(const ConsoleConfig& a, const ConsoleConfig& b)
{
    return orvo::DiffConfigs(a, b).empty() && a.serialNumber == b.serialNumber &&
           a.firmwareVersion == b.firmwareVersion && a.month == b.month && a.day == b.day && a.year == b.year &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.twelveHour == b.twelveHour &&
           a.pm == b.pm && a.managerPassword == b.managerPassword && a.attendantPassword == b.attendantPassword;
}

// Accepts connection errors in two forms, plain for the send step and shifted by ReceiveStepCode
// for the receive step. Both ranges end at kLogError, so a connection error numbered above it
// fails here until the end is moved.
bool KnownCommandResult(int r)
{
    const int base = orvo::kConnectionErrorBase;
    const int last = orvo::TransferCode(orvo::ConnectionError::kLogError);
    return r == 0 || r == orvo::kConsoleErrorReply || r == orvo::TransferCode(orvo::TransferError::kSendFailed) ||
           (r >= base && r <= last) ||                                              // send step failed
           (r >= orvo::ReceiveStepCode(base) && r <= orvo::ReceiveStepCode(last));  // receive step failed
}

// For the bare receive, which has no separate steps: any transfer code from 0 to kSendFailed
// passes, and connection errors count in their plain form only.
bool KnownTransferResult(int r)
{
    return (r >= 0 && r <= orvo::TransferCode(orvo::TransferError::kSendFailed)) ||
           (r >= orvo::kConnectionErrorBase && r <= orvo::TransferCode(orvo::ConnectionError::kLogError));
}

using Command = orvo::CommandResult (ConsoleCommands::*)(orvo::Connection&);

struct Entry {
    Command command;
    bool singleFrameRead;  // a failure leaves the whole record unchanged
};

// The position in this table is what byte 0 selects, so inserting or reordering entries changes
// which command a saved input runs.
const Entry kCommands[] = {
    {&ConsoleCommands::ReadFirmwareVersion, false},  // clears the version before it asks
    {&ConsoleCommands::ReadSerialNumber, true},
    {&ConsoleCommands::ReadDate, true},
    {&ConsoleCommands::ReadTime, true},
    {&ConsoleCommands::ReadConsoleSetup, true},
    {&ConsoleCommands::ReadProductList, true},
    {&ConsoleCommands::ReadTankAssignment, true},
    {&ConsoleCommands::ReadPriceAssignment, true},
    {&ConsoleCommands::ReadReceiptHeader, true},
    {&ConsoleCommands::ReadServiceTypes, true},
    {&ConsoleCommands::ReadSelectTypes, true},
    {&ConsoleCommands::ReadTokheimPumpTypes, true},
    {&ConsoleCommands::ReadCardReaderFlags, true},
    {&ConsoleCommands::ReadKeypadSetup, true},
    {&ConsoleCommands::ReadBlendRatios, true},
    {&ConsoleCommands::ReadHoseSetup, false},
    {&ConsoleCommands::ReadTokheimHoseSetup, false},
    {&ConsoleCommands::WriteProductList, true},  // the send path: a write never changes the record
    {&ConsoleCommands::EndSession, true},
};
constexpr std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// Fills the record with old values so that a failed read that clears or overwrites them shows up.
// Every pump gets the same hose 7, which lets the seven-hose check compare all pumps with pump 0.
ConsoleConfig Starting()
{
    ConsoleConfig c;
    c.SetProduct(2, "OLD", "Old product");
    c.SetReceiptLine(1, "Old header");
    c.SetMaxPreset(900);
    for (std::uint16_t p = 0; p < orvo::kPumpCount; ++p) c.SetHose(p, 7, 1, 2, 3, 40);
    std::snprintf(c.serialNumber.data(), c.serialNumber.size(), "%s", "OLD-SERIAL");
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Both selector bytes are needed. An input of exactly two bytes is still run, against a
    // console that never answers.
    if (size < 2) return 0;
    // The extra value stands for the bare receive. With 19 commands, byte 19 picks it, and byte 20
    // wraps round to the first command.
    const std::size_t pick = data[0] % (kCommandCount + 1);
    const std::size_t capacity = data[1];
    auto device = std::make_shared<ChunkDevice>(data + 2, size - 2);
    // The factory returns this one device on every call, so opening again would go on from the
    // same place in the input.
    orvo::DirectConnection connection("/dev/fuzz",
                                      [device]() -> std::shared_ptr<orvo::SerialDevice> { return device; });
    Require(connection.Open() == orvo::ConnectionError::kNoError, "the fake device does not open");

    ConsoleConfig config = Starting();
    // Taken before any command runs, as the reference for every comparison below.
    const ConsoleConfig before = config;
    ConsoleCommands commands(config);

    if (pick == kCommandCount) {
        // The bare engine into a buffer of any starting size: it grows as the header asks.
        orvo::MessageBuffer buffer(capacity);
        // The qualified name calls the MessageTransfer version even if ConsoleCommands has a
        // Receive of its own. No request is sent first, so console bytes arrive only after a write
        // made during the receive itself.
        const int result = commands.MessageTransfer::Receive(buffer, connection).Code();
        Require(KnownTransferResult(result), "unknown transfer result");
        if (result == 0) {
            // Comes before the checks that index into the frame, so a frame that is too short is
            // reported rather than read.
            Require(buffer.length() >= orvo::kFrameOverhead && buffer.length() <= buffer.capacity(),
                    "received frame outside its buffer");
            Require(buffer.bytes()[0] == orvo::STX, "received frame without STX");
            // The data length is stored high byte first: 01 02 means 1 * 256 + 2 = 258 data bytes,
            // plus kFrameOverhead for the whole frame.
            const std::size_t dataLength = static_cast<std::size_t>(buffer.bytes()[3]) * 256 + buffer.bytes()[4];
            Require(buffer.length() == dataLength + orvo::kFrameOverhead, "frame length differs from its header");
            Require(orvo::VerifyFrame(buffer.bytes(), buffer.length()), "accepted a frame that does not verify");
        }
        return 0;
    }

    const Entry& entry = kCommands[pick];
    const int result = (commands.*entry.command)(connection).Code();
    Require(KnownCommandResult(result), "unknown command result");
    // Runs after failures as well, since a command not marked singleFrameRead may have stored part
    // of its answer before it failed.
    RequireDomains(config);
    if (result != 0 && entry.singleFrameRead) {
        Require(Unchanged(before, config), "a failed read changed the record");
    }
    // Unlike the check above, this one also holds when the command succeeds.
    if (entry.command == &ConsoleCommands::WriteProductList || entry.command == &ConsoleCommands::EndSession) {
        Require(Unchanged(before, config), "a write changed the record");
    }
    if (entry.command == &ConsoleCommands::ReadHoseSetup) {
        for (const orvo::PumpSetup& pump : config.pumpSetup) {
            Require(pump.hoses[7] == before.pumpSetup[0].hoses[7], "the seven-hose read touched hose H");
        }
    }
    if (entry.command == &ConsoleCommands::ReadTokheimHoseSetup) {
        for (std::size_t p = 0; p < config.pumpSetup.size(); ++p) {
            // A pump equal to its starting state may not have been reached before the read broke
            // off, and its old hoses say nothing about the read. Once a pump differs, all its
            // hoses must have percent 0, including those that kept their other values.
            if (config.pumpSetup[p] == before.pumpSetup[p]) continue;
            for (const orvo::HoseSetup& hose : config.pumpSetup[p].hoses) {
                Require(hose.percent == 0, "an eight-hose read kept a percent");
            }
        }
    }
    return 0;
}
