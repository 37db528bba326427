#pragma once
// Frames exchanged with the console: STX, class, code, data length (high byte first), data,
// checksum. Shared by the program and the simulated console, so both build and check frames
// the same way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvo {

inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

// Header: STX, class, code, two length bytes. A frame is header + data + checksum.
inline constexpr std::size_t kFrameHeaderSize = 5;
inline constexpr std::size_t kFrameOverhead = 6;

// Byte 1 of a frame.
namespace frame_class {
inline constexpr std::uint8_t kSystemQuery = 0x01;
inline constexpr std::uint8_t kReadItem = 0x11;
inline constexpr std::uint8_t kWriteItem = 0x12;
inline constexpr std::uint8_t kSignOff = 0xFF;
inline constexpr std::uint8_t kErrorReply = 0x99;  // sent by the console in place of a reply
}  // namespace frame_class

// Byte 2 of a system query.
namespace query_code {
inline constexpr std::uint8_t kFirmwareVersion = 0x01;
inline constexpr std::uint8_t kSerialNumber = 0x02;
}  // namespace query_code

inline constexpr std::uint8_t kSignOffCode = 0xFF;

// Byte 2 of a read or write frame.
namespace item_code {
inline constexpr std::uint8_t kTankAssignment = 0x01;
inline constexpr std::uint8_t kProductList = 0x03;
inline constexpr std::uint8_t kPriceAssignment = 0x04;
inline constexpr std::uint8_t kHoseSetup = 0x05;  // seven hoses A..G per pump
inline constexpr std::uint8_t kReceiptHeader = 0x06;
inline constexpr std::uint8_t kServiceTypes = 0x07;
inline constexpr std::uint8_t kConsoleSetup = 0x0A;
inline constexpr std::uint8_t kDate = 0x0B;
inline constexpr std::uint8_t kManagerPassword = 0x0C;
inline constexpr std::uint8_t kTime = 0x0D;
inline constexpr std::uint8_t kCardReaderFlags = 0x0E;
inline constexpr std::uint8_t kSelectTypes = 0x0F;
inline constexpr std::uint8_t kAttendantPassword = 0x10;
inline constexpr std::uint8_t kKeypadSetup = 0x11;
inline constexpr std::uint8_t kTokheimHoseSetup = 0x12;  // eight hoses A..H per pump
inline constexpr std::uint8_t kBlendRatios = 0x13;
inline constexpr std::uint8_t kTokheimPumpTypes = 0x14;
inline constexpr std::uint8_t kConfigVersion = 0x15;
}  // namespace item_code

// Data lengths of the item frames (write frames and replies alike).
namespace item_length {
inline constexpr std::size_t kTankAssignment = 40;
inline constexpr std::size_t kProductList = 168;
inline constexpr std::size_t kPriceAssignment = 56;
inline constexpr std::size_t kHoseSetup = 29;
inline constexpr std::size_t kReceiptHeader = 80;
inline constexpr std::size_t kPerPumpBytes = 16;  // service, select, pump types, card readers
inline constexpr std::size_t kConsoleSetup = 17;
inline constexpr std::size_t kKeypadSetup = 33;
inline constexpr std::size_t kTokheimHoseSetup = 25;
inline constexpr std::size_t kBlendRatios = 8;
inline constexpr std::size_t kDate = 3;
inline constexpr std::size_t kTime = 5;
inline constexpr std::size_t kPassword = 9;
inline constexpr std::size_t kConfigVersion = 2;
inline constexpr std::size_t kFirmwareVersion = 10;
inline constexpr std::size_t kSerialNumber = 15;
}  // namespace item_length

// One received frame. The buffer is zero-filled to its capacity on Assign, so a reply shorter
// than expected reads as zeros where it does not reach.
class MessageBuffer {
public:
    explicit MessageBuffer(std::size_t capacity = 0);
    ~MessageBuffer();
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;
    MessageBuffer(MessageBuffer&& other) noexcept;
    MessageBuffer& operator=(MessageBuffer&& other) noexcept;

    // Grows to n bytes (contents discarded). 1 when the allocation fails, else 0.
    int Reserve(std::size_t n);
    // Reserve(n), zero-fill the whole capacity, copy n bytes (none when source is null).
    int Assign(const std::uint8_t* source, std::size_t n);
    // 1 when full, else stores the byte.
    int Append(std::uint8_t byte);
    void Release();

    // Test seam: the next n allocations of buffers on the calling thread fail.
    static void FailAllocationsForTest(int n);

    const std::uint8_t* bytes() const { return m_bytes; }
    std::uint8_t* bytes() { return m_bytes; }
    std::size_t length() const { return m_length; }
    std::size_t capacity() const { return m_capacity; }
    std::span<const std::uint8_t> view() const { return {m_bytes, m_length}; }
    // Byte i of the reserved area (zero past the received length), 0 outside the capacity.
    std::uint8_t at(std::size_t i) const { return i < m_capacity ? m_bytes[i] : 0; }

private:
    std::uint8_t* m_bytes = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
};

// Two's complement of the sum of the bytes; the checksum byte is its low 8 bits.
// Callers pass the frame from the class byte through the last data byte.
std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t count);

// True when frame is not null and its last byte is the checksum of bytes 1 .. length-2.
// The user value is unused; it lets the function serve as a transfer verifier.
bool VerifyFrame(const std::uint8_t* frame, std::size_t length, std::uint32_t userValue = 0);

// The one frame builder, for requests and replies alike.
std::vector<std::uint8_t> BuildFrame(std::uint8_t frameClass, std::uint8_t code,
                                     std::span<const std::uint8_t> data = {});

// Reading a complete frame (at least kFrameOverhead bytes).
inline std::uint8_t FrameClass(std::span<const std::uint8_t> frame) { return frame[1]; }
inline std::uint8_t FrameCode(std::span<const std::uint8_t> frame) { return frame[2]; }
inline std::size_t FrameDataLength(std::span<const std::uint8_t> frame)
{
    return static_cast<std::size_t>(frame[3]) * 256u + frame[4];
}
inline std::span<const std::uint8_t> FrameData(std::span<const std::uint8_t> frame)
{
    return frame.subspan(kFrameHeaderSize, frame.size() - kFrameOverhead);
}

}  // namespace orvo
