#pragma once
// Constants the program and the console share beyond the frame layout: the password digit
// offsets and the modem wake-up sequence.

#include <array>
#include <cstdint>

namespace orvo {

// A password digit travels as (character code - offset of its position) mod 10.
inline constexpr std::array<int, 4> kPasswordOffsets = {3, 7, 1, 5};

inline constexpr std::uint8_t EncodePasswordDigit(char digit, int position)
{
    const int value = (static_cast<unsigned char>(digit) -
                       kPasswordOffsets.at(static_cast<std::size_t>(position))) %
                      10;
    return static_cast<std::uint8_t>(value < 0 ? value + 10 : value);
}

// The console's side: the digit character '0'..'9' an encoded value stands for.
inline constexpr char DecodePasswordDigit(std::uint8_t value, int position)
{
    const int code = value + kPasswordOffsets.at(static_cast<std::size_t>(position)) - '0';
    return static_cast<char>('0' + ((code % 10) + 10) % 10);
}

// Sent on a modem link before each identification attempt. It starts with STX but does not
// verify as a frame, so a console that reads it as one answers NAK and loses nothing.
inline constexpr std::array<std::uint8_t, 7> kModemWakeUp = {0x02, 0x7E, 0x7E, 0x00, 0x01, 0x55, 0x80};

}  // namespace orvo
