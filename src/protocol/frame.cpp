/*
 * Holds received bytes in an owning buffer and builds and checks the frames that cross the line.
 * BuildFrame and VerifyFrame share FrameChecksum over the same range, class byte through last data
 * byte, so a built frame passes the check. Buffer failures come back as 1, not as exceptions.
 */
#include "protocol/frame.h"

#include <cstring>
#include <new>
#include <utility>

namespace orvo {

namespace {
thread_local int t_failAllocations = 0;
}  // namespace

void MessageBuffer::FailAllocationsForTest(int n) { t_failAllocations = n; }

MessageBuffer::MessageBuffer(std::size_t capacity) { Reserve(capacity); }

MessageBuffer::~MessageBuffer() { Release(); }

MessageBuffer::MessageBuffer(MessageBuffer&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)),
      m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

MessageBuffer& MessageBuffer::operator=(MessageBuffer&& other) noexcept
{
    // Without this test, self-assignment would free the bytes it is about to take over.
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

int MessageBuffer::Reserve(std::size_t n)
{
    // A buffer that is already large enough stays untouched, old bytes and length included, so
    // capacity may exceed n.
    if (m_bytes != nullptr && m_capacity >= n) {
        return 0;
    }
    Release();
    if (n == 0) {
        return 0;
    }
    if (t_failAllocations > 0) {
        --t_failAllocations;
    } else {
        m_bytes = new (std::nothrow) std::uint8_t[n];
    }
    if (m_bytes == nullptr) {
        return 1;
    }
    std::memset(m_bytes, 0, n);
    m_capacity = n;
    return 0;
}

int MessageBuffer::Assign(const std::uint8_t* source, std::size_t n)
{
    // The null test catches n == 0 on an empty buffer, where Reserve succeeds without allocating.
    if (Reserve(n) != 0 || m_bytes == nullptr) {
        return 1;
    }
    // Clears the capacity, not just n bytes, so the tail of a longer earlier frame cannot show
    // through at().
    std::memset(m_bytes, 0, m_capacity);
    if (source != nullptr && n > 0) {
        std::memcpy(m_bytes, source, n);
    }
    m_length = source != nullptr ? n : 0;
    return 0;
}

int MessageBuffer::Append(std::uint8_t byte)
{
    if (m_length >= m_capacity) {
        return 1;
    }
    m_bytes[m_length++] = byte;
    return 0;
}

void MessageBuffer::Release()
{
    delete[] m_bytes;
    m_bytes = nullptr;
    m_length = 0;
    m_capacity = 0;
}

std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += bytes[i];
    }
    // Example: 11 04 00 00 sums to 0x15, and 0 - 0x15 keeps the low byte 0xEB.
    return static_cast<std::uint8_t>(0u - sum);
}

bool VerifyFrame(const std::uint8_t* frame, std::size_t length, std::uint32_t /*userValue*/)
{
    if (frame == nullptr || length < 2) {
        return false;
    }
    return frame[length - 1] == FrameChecksum(frame + 1, length - 2);
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t frameClass, std::uint8_t code,
                                     std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(data.size() + kFrameOverhead);
    frame.push_back(STX);
    frame.push_back(frameClass);
    frame.push_back(code);
    // Example: 168 data bytes give 00 A8, and 300 give 01 2C.
    frame.push_back(static_cast<std::uint8_t>((data.size() >> 8) & 0xFFu));
    frame.push_back(static_cast<std::uint8_t>(data.size() & 0xFFu));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(FrameChecksum(frame.data() + 1, frame.size() - 1));
    return frame;
}

}  // namespace orvo
