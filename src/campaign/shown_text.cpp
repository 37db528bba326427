/*
 * Brings texts of two encodings to UTF-8 and shortens long ones for messages. Names are always
 * converted; a journal text is converted only when IsUtf8 turns it down, so plain ASCII passes
 * unchanged.
 */
#include "campaign/shown_text.h"

#include "model/cp1252.h"

#include <cstdint>

namespace orvo::campaign {

namespace {

constexpr std::size_t kEchoedCharacters = 40;

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (!Continuation(byte)) return false;
            code = (code << 6) | (byte & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 80 decode to 0, below the 0x80 that two bytes must reach, so they are
        // refused.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string NameText(std::string_view windows1252) { return Cp1252ToUtf8(windows1252); }

std::string ShownText(std::string_view text) { return IsUtf8(text) ? std::string(text) : Cp1252ToUtf8(text); }

std::string Echoed(std::string_view utf8)
{
    std::size_t characters = 0;
    std::size_t cut = 0;  // the byte where the 38th character starts
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Only lead bytes count as characters, so the cut never falls inside one.
        if (Continuation(static_cast<unsigned char>(utf8[i]))) continue;
        if (characters == kEchoedCharacters - 3) cut = i;
        // A 41st character triggers the cut: 37 characters and three dots make 40. A text of
        // exactly 40 is returned whole.
        if (++characters > kEchoedCharacters) return std::string(utf8.substr(0, cut)) + "...";
    }
    return std::string(utf8);
}

}  // namespace orvo::campaign
