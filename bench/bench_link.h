#pragma once
// What the console benchmarks share: the link to the simulated console, a byte count of
// everything on the line, and a user who answers Yes.
#include "link/connection.h"
#include "protocol/message_transfer.h"
#include "protocol/messages.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orvo::bench {

class YesMessages : public Messages {
public:
    MessageAnswer Show(const Message&) override { return MessageAnswer::Yes; }
};

// 9600 baud, 5 s time-outs, as the program opens a direct line.
inline std::unique_ptr<Connection> OpenLink(const std::string& path)
{
    auto connection = std::make_unique<DirectConnection>(path.c_str());
    connection->SetBaudRate(9600);
    connection->SetReadIntervalTimeout(0);
    connection->SetReadTotalTimeout(0, 5000);
    connection->SetWriteTotalTimeout(0, 5000);
    if (connection->Open() != 0) return nullptr;
    return connection;
}

// Counts every byte on the line: frames both ways and the answer byte of each.
inline MessageTransfer::Hooks CountingHooks(std::size_t& bytes)
{
    MessageTransfer::Hooks hooks;
    hooks.aboutToSend = {[&bytes](const std::uint8_t*, std::size_t n, std::uint32_t) { bytes += n; }, 0};
    hooks.frameReceived = {[&bytes](const std::uint8_t*, std::size_t n, std::uint32_t) { bytes += n; }, 0};
    hooks.ackReceived = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.nakReceived = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.ackSent = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.nakSent = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    return hooks;
}

}  // namespace orvo::bench
