#pragma once
// The thin device layer under Connection: one serial line, opened exclusively, always in raw
// binary mode once settings are applied. TermiosDevice is the real one; tests use a fake.

#include "link/io_result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

// Line settings. parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits: 0 one,
// 1 one and a half, 2 two.
struct SerialSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t parity = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t stopBits = 0;
    bool operator==(const SerialSettings&) const = default;
};

// Time-outs in milliseconds with the meaning of a COM port's: total = multiplier * count +
// constant (0 with no interval means no limit); interval = longest gap between two bytes.
struct SerialTimeouts {
    std::uint32_t readIntervalTimeout = 0;
    std::uint32_t readTotalTimeoutMultiplier = 0;
    std::uint32_t readTotalTimeoutConstant = 0;
    std::uint32_t writeTotalTimeoutMultiplier = 0;
    std::uint32_t writeTotalTimeoutConstant = 0;
    bool operator==(const SerialTimeouts&) const = default;
};

// Capability flags, with the values a COM port reports them by.
namespace caps {
inline constexpr std::uint32_t kSettableParity = 0x0001;  // dwSettableParams
inline constexpr std::uint32_t kSettableBaud = 0x0002;
inline constexpr std::uint32_t kSettableDataBits = 0x0004;
inline constexpr std::uint32_t kSettableStopBits = 0x0008;

inline constexpr std::uint32_t kBaud110 = 0x00000002;  // dwSettableBaud
inline constexpr std::uint32_t kBaud300 = 0x00000004;
inline constexpr std::uint32_t kBaud600 = 0x00000020;
inline constexpr std::uint32_t kBaud1200 = 0x00000040;
inline constexpr std::uint32_t kBaud2400 = 0x00000100;
inline constexpr std::uint32_t kBaud4800 = 0x00000200;
inline constexpr std::uint32_t kBaud9600 = 0x00000800;
inline constexpr std::uint32_t kBaud14400 = 0x00001000;
inline constexpr std::uint32_t kBaud19200 = 0x00002000;
inline constexpr std::uint32_t kBaud38400 = 0x00004000;
inline constexpr std::uint32_t kBaud56K = 0x00008000;
inline constexpr std::uint32_t kBaud57600 = 0x00040000;
inline constexpr std::uint32_t kBaud115200 = 0x00020000;
inline constexpr std::uint32_t kBaud128K = 0x00010000;
inline constexpr std::uint32_t kBaudUser = 0x10000000;

inline constexpr std::uint16_t kDataBits5 = 0x0001;  // wSettableData
inline constexpr std::uint16_t kDataBits6 = 0x0002;
inline constexpr std::uint16_t kDataBits7 = 0x0004;
inline constexpr std::uint16_t kDataBits8 = 0x0008;
inline constexpr std::uint16_t kDataBits16 = 0x0010;

inline constexpr std::uint16_t kStopBits10 = 0x0001;  // wSettableStopParity
inline constexpr std::uint16_t kStopBits15 = 0x0002;
inline constexpr std::uint16_t kStopBits20 = 0x0004;
inline constexpr std::uint16_t kParityNone = 0x0100;
inline constexpr std::uint16_t kParityOdd = 0x0200;
inline constexpr std::uint16_t kParityEven = 0x0400;
inline constexpr std::uint16_t kParityMark = 0x0800;
inline constexpr std::uint16_t kParitySpace = 0x1000;

inline constexpr std::uint32_t kIntervalTimeouts = 0x0080;  // dwProvCapabilities
inline constexpr std::uint32_t kTotalTimeouts = 0x0040;
}  // namespace caps

struct SerialCapabilities {
    std::uint32_t settableParams = 0;
    std::uint32_t settableBaud = 0;
    std::uint16_t settableData = 0;
    std::uint16_t settableStopParity = 0;
    std::uint32_t provCapabilities = 0;
    std::uint32_t currentRxQueue = 0;
    std::uint32_t currentTxQueue = 0;
};

// Error counters of the line as the driver keeps them (they only grow).
struct LineCounters {
    std::uint32_t frame = 0;
    std::uint32_t overrun = 0;  // the UART lost bytes
    std::uint32_t parity = 0;
    std::uint32_t brk = 0;
    std::uint32_t bufOverrun = 0;  // the driver's input buffer overflowed
    bool operator==(const LineCounters&) const = default;
};

// The device's whole line state (opaque), saved before we change it and restored on close.
struct DeviceState {
    std::vector<unsigned char> bytes;
};

// How long a read may wait. totalMs < 0: no limit. intervalMs < 0: no gap limit.
// returnOnAny: return as soon as at least one byte is there (totalMs 0: do not wait at all).
struct ReadDeadline {
    int totalMs = -1;
    int intervalMs = -1;
    bool returnOnAny = false;
};

enum PurgeFlags : unsigned {
    kPurgeTxAbort = 0x1,
    kPurgeRxAbort = 0x2,
    kPurgeTxClear = 0x4,
    kPurgeRxClear = 0x8,
};

// Every int result is 0 or an errno value. Cancel() and ResetCancel() may be called from any
// thread; everything else from one thread at a time.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // O_NOCTTY, exclusive against every other user of the same device (and its lock file).
    virtual int Open(const std::string& path) = 0;
    // Never while another thread is inside a call: Cancel() first and let it leave.
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    // Why the last Open failed in words, where its errno alone does not say (who holds the
    // port's lock file, what the user may not do, a failed name lookup); empty otherwise.
    virtual std::string OpenDetail() const { return {}; }

    virtual int ReadCapabilities(SerialCapabilities& caps) = 0;
    virtual int ReadSettings(SerialSettings& settings) = 0;
    virtual int SaveState(DeviceState& state) = 0;
    virtual int RestoreState(const DeviceState& state) = 0;
    // Puts the line into raw binary mode with these settings (EINVAL when it cannot).
    virtual int ApplySettings(const SerialSettings& settings) = 0;

    // Reads up to count bytes; kOk only when all count arrived (or returnOnAny and some did).
    virtual IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline) = 0;
    // Writes count bytes and waits until they have left the output queue; totalMs < 0: no limit.
    virtual IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) = 0;
    virtual int Purge(unsigned flags) = 0;

    // ENOTTY or EINVAL when the driver does not count line errors.
    virtual int ReadLineCounters(LineCounters& counters) = 0;
    virtual int ClearBreak() = 0;

    // Modem lines; ENOTTY or EINVAL where the device has none.
    virtual int SetDtr(bool on) = 0;
    virtual int ReadDcd(bool& on) = 0;

    // Wakes every Read and Write inside the device at once (kCancelled) and fails new ones
    // until ResetCancel().
    virtual void Cancel() = 0;
    virtual void ResetCancel() = 0;
};

// The termios implementation.
std::shared_ptr<SerialDevice> MakeTermiosDevice();

}  // namespace orvo
