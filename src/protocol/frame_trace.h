#pragma once
// A readable trace of the frames exchanged with the console, fed by the transfer engine's
// hooks. Password digits and the checksum that would give them away are masked.

#include "protocol/message_transfer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvo {

// "02 12 0C 00 09 5A ** 13 ** ..." : bytes in hex, password digits and their checksum as **.
std::string FormatFrame(const std::uint8_t* frame, std::size_t length);

// Hooks that hand one line per event to `sink`: "> frame", "< frame", "< ACK", "> NAK", and
// "# text" for the engine's status texts.
MessageTransfer::Hooks TraceHooks(std::function<void(const std::string&)> sink);

}  // namespace orvo
