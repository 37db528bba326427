/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, and the rules for
 * the identity texts of a system. Converting to UTF-8 accepts every byte, while converting back
 * yields an empty optional when the input is malformed or has no byte of its own. The identity
 * checks return a message that is empty for acceptable text, and for the system name also a
 * number, 0 when it is acceptable.
 */
#include "model/cp1252.h"
#include "model/identity_checks.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(Cp1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = Cp1252ToUtf8(all);
    const std::optional<std::string> back = Utf8ToCp1252(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1252, KnownCharacters)
{
    struct Row {
        std::string bytes;
        std::string utf8;
    };
    // The last row gives its length, 3, because a plain literal would end at the zero byte and
    // leave only "a".
    const Row rows[] = {
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis
        {"\x81", "\xC2\x81"},      // unassigned: the C1 control of the same number
        {"\x9D", "\xC2\x9D"},
        {"\x99", "\xE2\x84\xA2"},  // trade mark sign
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Cp1252ToUtf8(row.bytes), row.utf8);
        // An empty optional never equals a string, so a refused row fails here without being
        // dereferenced.
        EXPECT_EQ(Utf8ToCp1252(row.utf8), row.bytes);
    }
}

TEST(Cp1252, RefusesWhatItCannotHold)
{
    const char* refused[] = {
        "\xE2\x82",          // cut sequence
        "\xC3",              // cut sequence
        "\x80",              // stray continuation byte
        "\xC0\xAF",          // overlong slash
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xC2\x80",          // C1 control 0x80 is the euro's byte, not its own
        "\xE4\xB8\xAD",      // a CJK character
        "\xF0\x9F\x98\x80",  // an emoji
    };
    for (const char* text : refused) {
        EXPECT_FALSE(Utf8ToCp1252(text).has_value()) << text;
    }
}

TEST(IdentityChecks, MessagesAndCodes)
{
    EXPECT_EQ(SystemNameProblem(""), "Please enter a system name.");
    EXPECT_EQ(SystemNameCheckCode(""), 1);
    // Looping over a std::string leaves out the literal's terminating zero, which would otherwise
    // be tried as a bad character.
    for (char bad : std::string("\\/:*?\"<>|^")) {
        const std::string name = std::string("Main") + bad + "Street";
        EXPECT_EQ(SystemNameProblem(name),
                  "System name cannot contain any of the following characters:\n \\/:*?\"<>|^");
        EXPECT_EQ(SystemNameCheckCode(name), 2);
    }
    EXPECT_EQ(SystemNameProblem("Main Street  "), "");
    EXPECT_EQ(SystemNameCheckCode("Caf\xE9"), 0);
    // Line breaks are allowed in a location, so the caret alone causes this refusal.
    EXPECT_EQ(LocationProblem("12 Main Street\r\nup^stairs"),
              "Location cannot contain the following character:\n^");
    EXPECT_EQ(LocationProblem("12 Main Street\r\nSpringfield"), "");
    EXPECT_EQ(TelephoneProblem("555^1"), "Phone number cannot contain the following character:\n^");
    EXPECT_EQ(TelephoneProblem("555 12 34"), "");
    EXPECT_EQ(TrimLeadingWhiteSpace(" \t\r\n name "), "name ");
    EXPECT_EQ(TrimLeadingWhiteSpace("   "), "");
}

}  // namespace
}  // namespace orvo
