#pragma once
// The console's command set over the frame engine. A ConsoleCommands object reads into and
// writes from the record it is given; every command takes the open connection and returns how
// it ended: done, the console's error reply, or the failure of its send or receive step.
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

    // The receive step of a command: a failure of the frame engine's receive, or the console's
    // error reply (class 0x99). Stands in for the engine's Receive.
    CommandResult Receive(MessageBuffer& buffer, Connection& connection);

    ConsoleConfig& Config() { return m_config; }
    // Told the pump number 1..16 before each frame of a per-pump command.
    void SetPumpObserver(std::function<void(int pump)> observer) { m_pumpObserver = std::move(observer); }

    // System commands
    CommandResult ReadFirmwareVersion(Connection& connection);
    CommandResult ReadSerialNumber(Connection& connection);
    CommandResult EndSession(Connection& connection);
    CommandResult ReadDate(Connection& connection);
    CommandResult WriteDate(Connection& connection);
    CommandResult ReadTime(Connection& connection);
    CommandResult WriteTime(Connection& connection);
    CommandResult WriteManagerPassword(Connection& connection);
    CommandResult WriteAttendantPassword(Connection& connection);
    CommandResult WriteConfigVersion(Connection& connection);

    // Configuration items
    CommandResult ReadConsoleSetup(Connection& connection);
    CommandResult WriteConsoleSetup(Connection& connection);
    CommandResult ReadProductList(Connection& connection);
    CommandResult WriteProductList(Connection& connection);
    CommandResult ReadTankAssignment(Connection& connection);
    CommandResult WriteTankAssignment(Connection& connection);
    CommandResult ReadPriceAssignment(Connection& connection);
    CommandResult WritePriceAssignment(Connection& connection);
    CommandResult ReadReceiptHeader(Connection& connection);
    CommandResult WriteReceiptHeader(Connection& connection);
    CommandResult ReadServiceTypes(Connection& connection);
    CommandResult WriteServiceTypes(Connection& connection);
    CommandResult ReadSelectTypes(Connection& connection);
    CommandResult WriteSelectTypes(Connection& connection);
    CommandResult ReadTokheimPumpTypes(Connection& connection);
    CommandResult WriteTokheimPumpTypes(Connection& connection);
    CommandResult ReadCardReaderFlags(Connection& connection);
    CommandResult WriteCardReaderFlags(Connection& connection);
    CommandResult ReadKeypadSetup(Connection& connection);
    CommandResult WriteKeypadSetup(Connection& connection);
    CommandResult ReadBlendRatios(Connection& connection);
    CommandResult WriteBlendRatios(Connection& connection);
    // One frame per pump 1..16; a failed pump does not stop the others. The result is that
    // of the first failure.
    CommandResult ReadHoseSetup(Connection& connection);
    CommandResult WriteHoseSetup(Connection& connection);
    CommandResult ReadTokheimHoseSetup(Connection& connection);
    CommandResult WriteTokheimHoseSetup(Connection& connection);
    // The hoses of one pump (0..15), in the seven- or eight-hose format.
    CommandResult ReadPumpHoses(int pumpIndex, bool eightHoses, Connection& connection);

private:
    CommandResult SendFrame(const std::vector<std::uint8_t>& frame, Connection& connection);
    CommandResult Write(std::uint8_t code, const std::vector<std::uint8_t>& data, Connection& connection);
    // Sends the request and receives the reply into `reply` (reserved at replySize).
    CommandResult Query(std::uint8_t frameClass, std::uint8_t code, const std::vector<std::uint8_t>& data,
                        MessageBuffer& reply, Connection& connection);
    CommandResult ReadItem(std::uint8_t code, std::size_t replySize, MessageBuffer& reply, Connection& connection);
    CommandResult ReadPumpBytes(std::uint8_t code, int which, Connection& connection);
    CommandResult ReadHoses(bool eightHoses, Connection& connection);
    CommandResult ReadPumpHoses(std::size_t pumpIndex, bool eightHoses, MessageBuffer& reply,
                                Connection& connection);
    CommandResult WriteHoses(bool eightHoses, Connection& connection);

    void NotePump(std::size_t pumpIndex) const;

    ConsoleConfig& m_config;
    std::function<void(int)> m_pumpObserver;
};

}  // namespace orvo
