/*
 * Pins the byte layout of frames, then the rules of a byte buffer and of the wire constants.
 * Building puts a start byte, class, code and two length bytes ahead of the data and a checksum
 * behind it; verification then runs on those built bytes, both intact and altered. The buffer test
 * is one sequence on a single object, so its steps depend on the length and capacity left by the
 * ones before.
 */
#include "protocol/frame.h"
#include "protocol/wire_constants.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FrameCase {
    const char* name;
    std::uint8_t frameClass;
    std::uint8_t code;
    Bytes data;
    Bytes expected;
};

TEST(BuildFrame, ProducesTheKnownFrames)
{
    // The last byte brings the sum after STX to zero modulo 256. For the config version, 12 + 15 +
    // 00 + 02 + 00 + 75 is 9E in hex, and 9E + 62 = 100.
    const std::vector<FrameCase> cases = {
        {"firmware version", 0x01, 0x01, {}, {0x02, 0x01, 0x01, 0x00, 0x00, 0xFE}},
        {"serial number", 0x01, 0x02, {}, {0x02, 0x01, 0x02, 0x00, 0x00, 0xFD}},
        {"sign-off", 0xFF, 0xFF, {}, {0x02, 0xFF, 0xFF, 0x00, 0x00, 0x02}},
        {"read date", 0x11, 0x0B, {}, {0x02, 0x11, 0x0B, 0x00, 0x00, 0xE4}},
        {"read time", 0x11, 0x0D, {}, {0x02, 0x11, 0x0D, 0x00, 0x00, 0xE2}},
        {"config version", 0x12, 0x15, {0x00, 0x75}, {0x02, 0x12, 0x15, 0x00, 0x02, 0x00, 0x75, 0x62}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = BuildFrame(c.frameClass, c.code, c.data);
        EXPECT_EQ(frame, c.expected);
        EXPECT_TRUE(VerifyFrame(frame.data(), frame.size()));
    }
}

TEST(BuildFrame, LengthGoesHighByteFirstAndChecksumCoversEverythingButStx)
{
    // 300 is 0x012C, so both length bytes are non-zero and differ; swapped bytes would show. The
    // frame is 5 + 300 + 1 = 306 bytes.
    const Bytes data(300, 0x01);
    const Bytes frame = BuildFrame(0x12, 0x03, data);
    ASSERT_EQ(frame.size(), 306u);
    EXPECT_EQ(frame[3], 0x01);
    EXPECT_EQ(frame[4], 0x2C);
    EXPECT_EQ(FrameDataLength(frame), 300u);
    EXPECT_EQ(FrameData(frame).size(), 300u);
    // 0x12 + 0x03 + 0x01 + 0x2C + 300 = 0x16E; two's complement of 0x6E
    EXPECT_EQ(frame.back(), 0x92);
}

TEST(VerifyFrame, RejectsAnyChangedByteAndNull)
{
    const Bytes good = BuildFrame(0x11, 0x0A, Bytes{0x05});
    EXPECT_TRUE(VerifyFrame(good.data(), good.size()));
    // Flipping one bit moves the sum by 16 either way, which can never cancel modulo 256. Index 0
    // is left out because STX is not summed.
    for (std::size_t i = 1; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] = static_cast<std::uint8_t>(bad[i] ^ 0x10);
        EXPECT_FALSE(VerifyFrame(bad.data(), bad.size())) << "byte " << i;
    }
    // Six bytes is the size of a frame without data, so the length alone would not explain the
    // refusal.
    EXPECT_FALSE(VerifyFrame(nullptr, 6));
    // The STX byte is not part of the sum.
    Bytes otherStart = good;
    otherStart[0] = 0x55;
    EXPECT_TRUE(VerifyFrame(otherStart.data(), otherStart.size()));
}

TEST(MessageBuffer, ReserveAssignAppendFollowTheirRules)
{
    MessageBuffer buffer(8);
    EXPECT_EQ(buffer.capacity(), 8u);
    EXPECT_EQ(buffer.length(), 0u);

    const std::uint8_t source[] = {1, 2, 3};
    ASSERT_EQ(buffer.Assign(source, 3), 0);
    EXPECT_EQ(buffer.length(), 3u);
    EXPECT_EQ(buffer.at(2), 3);
    EXPECT_EQ(buffer.at(7), 0);  // zero-filled to the capacity
    EXPECT_EQ(buffer.at(100), 0);

    // A smaller reservation keeps the contents.
    EXPECT_EQ(buffer.Reserve(4), 0);
    EXPECT_EQ(buffer.length(), 3u);

    // Five bytes take the length from 3 to 8, which also proves that Reserve(4) did not shrink the
    // capacity.
    for (std::uint8_t b = 4; b <= 8; ++b) {
        EXPECT_EQ(buffer.Append(b), 0);
    }
    EXPECT_EQ(buffer.Append(9), 1);  // full
    EXPECT_EQ(buffer.length(), 8u);

    // Growing discards the contents.
    EXPECT_EQ(buffer.Reserve(16), 0);
    EXPECT_EQ(buffer.capacity(), 16u);
    EXPECT_EQ(buffer.length(), 0u);

    // A null source only zero-fills.
    ASSERT_EQ(buffer.Assign(nullptr, 4), 0);
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.at(0), 0);

    buffer.Release();
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.bytes(), nullptr);
    EXPECT_EQ(buffer.Append(1), 1);
}

TEST(WireConstants, PasswordDigitsRoundTripWithUnequalOffsets)
{
    // With equal offsets the round trip below would pass even if the position were ignored.
    bool allEqual = true;
    for (int k = 1; k < 4; ++k) {
        allEqual = allEqual && kPasswordOffsets[static_cast<std::size_t>(k)] == kPasswordOffsets[0];
    }
    EXPECT_FALSE(allEqual);
    for (int position = 0; position < 4; ++position) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            const std::uint8_t value = EncodePasswordDigit(digit, position);
            EXPECT_LE(value, 9);
            EXPECT_EQ(DecodePasswordDigit(value, position), digit);
        }
    }
    // (character - offset) mod 10: '0' is 48.
    EXPECT_EQ(EncodePasswordDigit('0', 0), (48 - kPasswordOffsets[0]) % 10);
}

TEST(WireConstants, WakeUpStartsWithStxAndIsNoFrame)
{
    ASSERT_EQ(kModemWakeUp.size(), 7u);
    EXPECT_EQ(kModemWakeUp[0], STX);
    EXPECT_FALSE(VerifyFrame(kModemWakeUp.data(), kModemWakeUp.size()));
}

}  // namespace
}  // namespace orvo
