#pragma once
// The frame engine: sends one complete frame and waits for its answer byte, or receives one
// frame, verifies it and answers it, repeating a failed attempt up to `attempts` times. It knows
// nothing about classes and codes, and nothing about the transport beyond `Connection`.

#include "link/connection.h"
#include "protocol/frame.h"
#include "protocol/transfer_result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orvo {

// The fixed text of a transfer error kOk..kSendFailed; null for any other value.
const char* TransferErrorText(TransferError code);

namespace transfer_status {
inline constexpr const char* kNakReceived = "NAK received.";
inline constexpr const char* kAckReceived = "ACK received.";
inline constexpr const char* kSendingMessage = "Sending message...";
inline constexpr const char* kWaitingToReceive = "Waiting to receive message...";
inline constexpr const char* kMessageVerified = "Message verified.";
inline constexpr const char* kSendingAck = "Sending ACK.";
inline constexpr const char* kSendingNak = "Sending NAK.";
inline constexpr const char* kInvalidMessage = "Invalid message.";
}  // namespace transfer_status

class MessageTransfer {
public:
    using Verifier = std::function<bool(const std::uint8_t* frame, std::size_t length, std::uint32_t userValue)>;
    using FrameHook = std::function<void(const std::uint8_t* frame, std::size_t length, std::uint32_t userValue)>;
    using EventHook = std::function<void(std::uint32_t userValue)>;
    using StatusHook = std::function<void(const char* text, std::uint32_t userValue)>;

    template <typename Fn>
    struct Hook {
        Fn function;
        std::uint32_t userValue = 0;
        explicit operator bool() const { return static_cast<bool>(function); }
    };

    // The observer hooks, all empty after construction.
    struct Hooks {
        Hook<FrameHook> frameReceived;
        Hook<FrameHook> aboutToSend;
        Hook<EventHook> ackReceived;
        Hook<EventHook> nakReceived;
        Hook<EventHook> ackSent;
        Hook<EventHook> nakSent;
        Hook<StatusHook> statusText;
        Hook<EventHook> answerTimedOut;  // a sent frame got no answer byte in time
        // Asked before a frame goes out: true stops there with TransferError::kStopped, so a user's
        // interrupt takes effect between exchanges, never inside one.
        std::function<bool()> stopRequested;
    };

    MessageTransfer(int attempts, std::uint8_t ackByte, std::uint8_t nakByte, Verifier verifier,
                    std::uint32_t verifierData);
    virtual ~MessageTransfer() = default;
    MessageTransfer(const MessageTransfer&) = delete;
    MessageTransfer& operator=(const MessageTransfer&) = delete;

    // The caller has built the complete frame, checksum included.
    TransferResult Send(const std::uint8_t* frame, std::size_t length, Connection& connection);
    // On success the buffer holds the whole frame, STX to checksum.
    TransferResult Receive(MessageBuffer& buffer, Connection& connection);

    Hooks& hooks() { return m_hooks; }
    int attempts() const { return m_attempts; }
    std::uint8_t ackByte() const { return m_ackByte; }
    std::uint8_t nakByte() const { return m_nakByte; }
    std::uint32_t verifierData() const { return m_verifierData; }

private:
    void Emit(const char* text) const;
    void EmitConnectionError(ConnectionError code) const;
    static void Purge(Connection& connection);

    int m_attempts;
    std::uint8_t m_ackByte;
    std::uint8_t m_nakByte;
    Verifier m_verifier;
    std::uint32_t m_verifierData;
    Hooks m_hooks;
};

}  // namespace orvo
