#pragma once
// The console's command set over the frame engine. A ConsoleCommands object reads into and
// writes from the record it is given; every command takes the open connection and returns
// 0 (done), kConsoleErrorReply (the console sent an error reply) or the failure code of the send
// or receive step; CommandEndOf says which of them a result is.
// Writes never change the record; reads change an item only after a successful receive.

#include "protocol/frame.h"
#include "protocol/message_transfer.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orvo {

class ConsoleConfig;
class Connection;

// A failed receive step of a command: 256 + the frame engine's result.
constexpr int ReceiveStepCode(int transferCode) { return kConnectionErrorBase + transferCode; }
// The console's error reply (class 0x99): a number no step of the frame engine gives (1..5 and
// 256 on), so a refusal is never taken for a lost answer, nor the other way round.
inline constexpr int kConsoleErrorReply = 0x9900;

// What a command's result means to a caller that decides on it.
enum class CommandEnd {
    kDone,
    kErrorReply,  // the console answered with its error reply: it refused
    kNotTaken,    // the console answered every transmission of the frame with NAK
    kStopped,     // the user stopped the work
    kNoAnswer,    // anything else: the console or the link did not answer
};
CommandEnd CommandEndOf(int result);
// The configuration version this program writes.
inline constexpr std::uint16_t kConfigVersionNumber = 117;

// The data bytes of the write frame of each item, from a record: the one layout the program
// and the simulated console share. Replies carry the same layout.
namespace item_data {
std::vector<std::uint8_t> ConsoleSetup(const ConsoleConfig& config);
std::vector<std::uint8_t> ProductList(const ConsoleConfig& config);
std::vector<std::uint8_t> TankAssignment(const ConsoleConfig& config);
std::vector<std::uint8_t> PriceAssignment(const ConsoleConfig& config);
std::vector<std::uint8_t> ReceiptHeader(const ConsoleConfig& config);
std::vector<std::uint8_t> ServiceTypes(const ConsoleConfig& config);
std::vector<std::uint8_t> SelectTypes(const ConsoleConfig& config);
std::vector<std::uint8_t> TokheimPumpTypes(const ConsoleConfig& config);
std::vector<std::uint8_t> CardReaderFlags(const ConsoleConfig& config);
std::vector<std::uint8_t> KeypadSetup(const ConsoleConfig& config);
std::vector<std::uint8_t> BlendRatios(const ConsoleConfig& config);
// pumpIndex 0..15; byte 0 is the pump number 1..16.
std::vector<std::uint8_t> HoseSetup(const ConsoleConfig& config, int pumpIndex);
std::vector<std::uint8_t> TokheimHoseSetup(const ConsoleConfig& config, int pumpIndex);
std::vector<std::uint8_t> ConfigVersion();
std::vector<std::uint8_t> Date(const ConsoleConfig& config);
std::vector<std::uint8_t> Time(const ConsoleConfig& config);
// Five filler bytes drawn from the record around the four encoded digits.
std::vector<std::uint8_t> Password(ConsoleConfig& config, const char* digits);
}  // namespace item_data

class ConsoleCommands : public MessageTransfer {
public:
    explicit ConsoleCommands(ConsoleConfig& config);

    // A failure of the base receive gives its ReceiveStepCode; an error reply (class 0x99)
    // gives kConsoleErrorReply.
    int Receive(MessageBuffer& buffer, Connection& connection) override;

    ConsoleConfig& Config() { return m_config; }
    // Told the pump number 1..16 before each frame of a per-pump command.
    void SetPumpObserver(std::function<void(int pump)> observer) { m_pumpObserver = std::move(observer); }

    // System commands
    int ReadFirmwareVersion(Connection& connection);
    int ReadSerialNumber(Connection& connection);
    int EndSession(Connection& connection);
    int ReadDate(Connection& connection);
    int WriteDate(Connection& connection);
    int ReadTime(Connection& connection);
    int WriteTime(Connection& connection);
    int WriteManagerPassword(Connection& connection);
    int WriteAttendantPassword(Connection& connection);
    int WriteConfigVersion(Connection& connection);

    // Configuration items
    int ReadConsoleSetup(Connection& connection);
    int WriteConsoleSetup(Connection& connection);
    int ReadProductList(Connection& connection);
    int WriteProductList(Connection& connection);
    int ReadTankAssignment(Connection& connection);
    int WriteTankAssignment(Connection& connection);
    int ReadPriceAssignment(Connection& connection);
    int WritePriceAssignment(Connection& connection);
    int ReadReceiptHeader(Connection& connection);
    int WriteReceiptHeader(Connection& connection);
    int ReadServiceTypes(Connection& connection);
    int WriteServiceTypes(Connection& connection);
    int ReadSelectTypes(Connection& connection);
    int WriteSelectTypes(Connection& connection);
    int ReadTokheimPumpTypes(Connection& connection);
    int WriteTokheimPumpTypes(Connection& connection);
    int ReadCardReaderFlags(Connection& connection);
    int WriteCardReaderFlags(Connection& connection);
    int ReadKeypadSetup(Connection& connection);
    int WriteKeypadSetup(Connection& connection);
    int ReadBlendRatios(Connection& connection);
    int WriteBlendRatios(Connection& connection);
    // One frame per pump 1..16; a failed pump does not stop the others. The result is that
    // of the first failure.
    int ReadHoseSetup(Connection& connection);
    int WriteHoseSetup(Connection& connection);
    int ReadTokheimHoseSetup(Connection& connection);
    int WriteTokheimHoseSetup(Connection& connection);
    // The hoses of one pump (0..15), in the seven- or eight-hose format.
    int ReadPumpHoses(int pumpIndex, bool eightHoses, Connection& connection);

private:
    int SendFrame(const std::vector<std::uint8_t>& frame, Connection& connection);
    int Write(std::uint8_t code, const std::vector<std::uint8_t>& data, Connection& connection);
    // Sends the request and receives the reply into `reply` (reserved at replySize).
    int Query(std::uint8_t frameClass, std::uint8_t code, const std::vector<std::uint8_t>& data,
              MessageBuffer& reply, Connection& connection);
    int ReadItem(std::uint8_t code, std::size_t replySize, MessageBuffer& reply, Connection& connection);
    int ReadPumpBytes(std::uint8_t code, int which, Connection& connection);
    int ReadHoses(bool eightHoses, Connection& connection);
    int ReadPumpHoses(std::size_t pumpIndex, bool eightHoses, MessageBuffer& reply, Connection& connection);
    int WriteHoses(bool eightHoses, Connection& connection);

    void NotePump(std::size_t pumpIndex) const;

    ConsoleConfig& m_config;
    std::function<void(int)> m_pumpObserver;
};

}  // namespace orvo
