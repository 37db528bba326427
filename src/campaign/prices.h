#pragma once
// Prices as the console keeps them: thousandths of the currency unit in 16 bits, written
// with three decimals ("1.999") in the C locale's way, whatever the user's locale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::campaign {

inline constexpr int kProducts = 8;
inline constexpr int kPriceKinds = 3;
inline constexpr std::array<const char*, kPriceKinds> kPriceKindNames = {"Self", "Mini", "Full"};
inline constexpr std::uint32_t kMaxPrice = 65535;

using PriceTriple = std::array<std::uint16_t, kPriceKinds>;  // Self, Mini, Full

// "2", "2.0", "1.999", " 1.5 " -> thousandths; nothing for anything else, a fourth decimal
// or a value above 65.535.
std::optional<std::uint16_t> ParsePrice(std::string_view text);
std::string FormatPrice(std::uint32_t thousandths);

std::string Trim(std::string_view text);
// Case-insensitive comparison of trimmed Windows-1252 texts (names as system files hold them).
bool SameName(std::string_view a, std::string_view b);
// The form SameName compares: trimmed, in lower case.
std::string NameKey(std::string_view name);

}  // namespace orvo::campaign
