/*
 * Turns price texts into thousandths and back, and reduces names to a form that can be compared.
 * Parsing and name keys both go through Trim first, so outer white space never decides a result.
 * Arithmetic is on integers throughout, so no decimal is rounded.
 */
#include "campaign/prices.h"

#include <cctype>

namespace orvo::campaign {

std::string Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
    return std::string(text.substr(begin, end - begin));
}

namespace {

// Lower case in Windows-1252: ASCII, the Latin-1 capitals and the four capitals of 0x8A..0x9F.
unsigned char Lower(unsigned char c)
{
    if (c < 0x80) return static_cast<unsigned char>(std::tolower(c));
    // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign, 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
    if (c == 0x9F) return 0xFF;
    return c;
}

}  // namespace

std::string NameKey(std::string_view name)
{
    std::string key = Trim(name);
    for (char& c : key) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return key;
}

bool SameName(std::string_view a, std::string_view b) { return NameKey(a) == NameKey(b); }

std::optional<std::uint16_t> ParsePrice(std::string_view input)
{
    const std::string text = Trim(input);
    std::uint32_t whole = 0;
    std::uint32_t fraction = 0;
    int decimals = 0;
    bool point = false;
    bool digits = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                if (++decimals > 3) return std::nullopt;
                fraction = fraction * 10 + static_cast<std::uint32_t>(c - '0');
            } else {
                whole = whole * 10 + static_cast<std::uint32_t>(c - '0');
                // Checked at each digit, so a long run of digits cannot overflow 32 bits here or
                // in the multiplication by 1000 below.
                if (whole > kMaxPrice) return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // An empty text or a lone "." gets this far without a digit and is no price.
    if (!digits) return std::nullopt;
    // Scales to three decimals: "1.5" has fraction 5 and one decimal, so 5 becomes 500 and the
    // value 1500.
    for (int i = decimals; i < 3; ++i) fraction *= 10;
    const std::uint32_t value = whole * 1000 + fraction;
    if (value > kMaxPrice) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string FormatPrice(std::uint32_t thousandths)
{
    std::string fraction = std::to_string(thousandths % 1000);
    // Restores leading zeros: 1050 leaves "50", padded to "050", giving "1.050".
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(thousandths / 1000) + "." + fraction;
}

}  // namespace orvo::campaign
