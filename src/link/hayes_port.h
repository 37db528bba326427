#pragma once
// The byte stream a Hayes modem is reached through, as the AT chat needs it: writes and reads
// with their own time-outs (a cancel raised on the device from another thread ends a wait at
// once), and the modem control lines where the device has them.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvo {

enum class PortStatus {
    kOk,
    kTimeout,    // the time-out passed first
    kCancelled,  // the device was cancelled from another thread
    kFailed,     // the device reported an error or hung up
};

class HayesPort {
public:
    static constexpr int kNoLimit = -1;

    virtual ~HayesPort() = default;
    virtual PortStatus Write(const std::uint8_t* data, std::size_t count, int timeoutMs) = 0;
    // Waits up to timeoutMs (kNoLimit: without limit) until at least one byte is there.
    virtual PortStatus ReadSome(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                                int timeoutMs) = 0;
    // Drops or raises DTR; false when the device has no modem lines (a pseudo-terminal).
    virtual bool SetDtr(bool on) = 0;
    // The carrier detect line, or nothing when the device cannot tell.
    virtual std::optional<bool> CarrierDetect() = 0;
};

}  // namespace orvo
