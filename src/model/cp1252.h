#pragma once
// Texts of system files and reports are Windows-1252 bytes; the rest of the program speaks
// UTF-8. Each byte is one character. The five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same number, so every byte string round-trips.

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

std::string Cp1252ToUtf8(std::string_view bytes);

// Empty optional for invalid UTF-8 or a character that Windows-1252 cannot hold.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace orvo
