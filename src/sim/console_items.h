#pragma once
// The console's side of the item layouts: the data it sends for a read and how it stores the
// data of a write. Written apart from the program's commands on purpose, so each checks the
// other.

#include "model/console_config.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::sim {

// Reply data of a read (class 0x11) of code; nothing when the console has no such item or
// the request names no pump 1..16 where the item needs one.
std::optional<std::vector<std::uint8_t>> EncodeItem(const ConsoleConfig& config, std::uint8_t code,
                                                    std::span<const std::uint8_t> requestData);

// Stores the data of a write (class 0x12). False, and nothing stored, when the code is not a
// writable item or the data does not have the item's length or names no pump 1..16.
// Passwords, the date, the time and the configuration version are the engine's; this covers
// the configuration items, the date and the time.
bool ApplyItem(ConsoleConfig& config, std::uint8_t code, std::span<const std::uint8_t> data);

// The four digits a password frame's data carries (filler bytes at 0, 2, 4, 6, 8).
std::optional<std::string> DecodePassword(std::span<const std::uint8_t> data);

// The data length a write of code must carry; 0 for codes that are not written.
std::size_t WriteLength(std::uint8_t code);

}  // namespace orvo::sim
