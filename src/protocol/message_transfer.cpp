/*
 * Runs both directions of a frame exchange that is settled by one answer byte, each as a loop of
 * at most m_attempts rounds. Send clears the line, writes the frame and reads the answer; Receive
 * reads a header, sizes the rest from it, lets the verifier judge the frame and writes the answer.
 * A link error on the frame itself ends the loop at once, except that Send tries again after a
 * read time-out. Success is carried as TransferError::kOk inside TransferResult::Failed, so the
 * code decides, not that name. The hooks run synchronously between the line operations.
 */
#include "protocol/message_transfer.h"

#include "link/connection.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvo {

const char* TransferErrorText(TransferError error)
{
    // Indexed by the numeric value of TransferError, so the order here must follow the enum.
    static constexpr std::array<const char*, 5> kTexts = {
        "No error.",
        "Receive failed. Message likely corrupted during transmission.",
        "Out of memory.",
        "Unable to verify the message.",
        "Send failed. Message likely corrupted during transmission.",
    };
    const int code = static_cast<int>(error);
    // A value outside 0 to 4 gives null, which Emit drops silently.
    if (code < 0 || static_cast<std::size_t>(code) >= kTexts.size()) {
        return nullptr;
    }
    return kTexts[static_cast<std::size_t>(code)];
}

MessageTransfer::MessageTransfer(int attempts, std::uint8_t ackByte, std::uint8_t nakByte, Verifier verifier,
                                 std::uint32_t verifierData)
    : m_attempts(attempts),
      m_ackByte(ackByte),
      m_nakByte(nakByte),
      m_verifier(std::move(verifier)),
      m_verifierData(verifierData)
{
}

void MessageTransfer::Emit(const char* text) const
{
    if (m_hooks.statusText && text != nullptr) {
        m_hooks.statusText.function(text, m_hooks.statusText.userValue);
    }
}

void MessageTransfer::EmitConnectionError(ConnectionError code) const { Emit(ConnectionErrorText(code)); }

// Stale input, such as a late answer byte, goes before every attempt.
void MessageTransfer::Purge(Connection& connection)
{
    (void)connection.CheckLineErrors();
    (void)connection.AbortReceive();
    (void)connection.AbortTransmit();
    (void)connection.ClearTransmit();
    (void)connection.ClearReceive();
}

TransferResult MessageTransfer::Send(const std::uint8_t* frame, std::size_t length, Connection& connection)
{
    bool lastTimedOut = false;
    // Asked once per call, before the first attempt; a stop requested during the retries waits for
    // the next Send.
    if (m_hooks.stopRequested && m_hooks.stopRequested()) return TransferResult::Failed(TransferError::kStopped);
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        Purge(connection);
        if (m_hooks.aboutToSend) {
            m_hooks.aboutToSend.function(frame, length, m_hooks.aboutToSend.userValue);
        }
        Emit(transfer_status::kSendingMessage);

        // A failed write is not repeated; the rounds are for a missing or wrong answer only.
        ConnectionError result = connection.Write(frame, length);
        if (result != ConnectionError::kNoError) {
            EmitConnectionError(result);
            return TransferResult::Link(result);
        }

        std::uint8_t answer = 0;
        result = connection.Read(&answer, 1);
        if (result != ConnectionError::kNoError && result != ConnectionError::kReceiveTimeout) {
            EmitConnectionError(result);
            return TransferResult::Link(result);
        }
        // Set anew each round, so the last attempt decides the result: a time-out followed by a
        // NAK ends as kSendFailed, a NAK followed by a time-out as kReceiveTimeout.
        lastTimedOut = result == ConnectionError::kReceiveTimeout;
        if (lastTimedOut) {
            if (m_hooks.answerTimedOut) {
                m_hooks.answerTimedOut.function(m_hooks.answerTimedOut.userValue);
            }
            continue;
        }
        if (answer == m_ackByte) {
            Emit(transfer_status::kAckReceived);
            if (m_hooks.ackReceived) {
                m_hooks.ackReceived.function(m_hooks.ackReceived.userValue);
            }
            return TransferResult::Failed(TransferError::kOk);
        }
        // Any byte other than the ACK costs a round, but only the NAK is reported.
        if (answer == m_nakByte) {
            Emit(transfer_status::kNakReceived);
            if (m_hooks.nakReceived) {
                m_hooks.nakReceived.function(m_hooks.nakReceived.userValue);
            }
        }
    }
    if (lastTimedOut) {
        return TransferResult::Link(ConnectionError::kReceiveTimeout);
    }
    Emit(TransferErrorText(TransferError::kSendFailed));
    return TransferResult::Failed(TransferError::kSendFailed);
}

TransferResult MessageTransfer::Receive(MessageBuffer& buffer, Connection& connection)
{
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        Emit(transfer_status::kWaitingToReceive);

        std::array<std::uint8_t, kFrameHeaderSize> header{};
        ConnectionError result = connection.Read(header.data(), header.size());
        // A silent console costs one read time-out, not one per attempt.
        if (result != ConnectionError::kNoError) {
            EmitConnectionError(result);
            return TransferResult::Link(result);
        }
        // The whole header's worth of bytes is dropped, and the round is spent.
        if (header[0] != STX) {
            continue;  // not a frame start: skipped without an answer
        }

        // The length is sent high byte first: 0x01 0x2C gives 1 * 256 + 44 = 300 data bytes.
        const std::size_t dataLength = static_cast<std::size_t>(header[3]) * 256u + header[4];
        if (buffer.Reserve(dataLength + kFrameOverhead) != 0) {
            return TransferResult::Failed(TransferError::kOutOfMemory);
        }
        if (buffer.Assign(header.data(), header.size()) != 0) {
            return TransferResult::Failed(TransferError::kOutOfMemory);
        }
        // The data and the checksum, taken as they arrive but never past what the length says.
        for (std::size_t left = dataLength + 1; left > 0;) {
            std::array<std::uint8_t, 512> chunk{};
            std::size_t got = 0;
            result = connection.ReadAvailable(chunk.data(), std::min(left, chunk.size()), got);
            if (result != ConnectionError::kNoError) {
                EmitConnectionError(result);
                return TransferResult::Link(result);
            }
            // The room for the whole frame was reserved above, so the result of Append is not
            // looked at.
            for (std::size_t i = 0; i < got; ++i) (void)buffer.Append(chunk[i]);
            left -= got;
        }

        // Called before the verification, so the hook sees damaged frames too.
        if (m_hooks.frameReceived) {
            m_hooks.frameReceived.function(buffer.bytes(), buffer.length(), m_hooks.frameReceived.userValue);
        }
        // Without a verifier the frame gets neither ACK nor NAK, and no further round is tried.
        if (!m_verifier) {
            return TransferResult::Failed(TransferError::kUnableToVerify);
        }
        if (m_verifier(buffer.bytes(), buffer.length(), m_verifierData)) {
            Emit(transfer_status::kMessageVerified);
            Emit(transfer_status::kSendingAck);
            (void)connection.Write(&m_ackByte, 1);
            if (m_hooks.ackSent) {
                m_hooks.ackSent.function(m_hooks.ackSent.userValue);
            }
            return TransferResult::Failed(TransferError::kOk);
        }

        // The line is cleared before the NAK goes out: leftovers of the bad frame would be read as
        // the next header, and clearing afterwards could discard the repeated frame.
        Purge(connection);
        Emit(transfer_status::kInvalidMessage);
        Emit(transfer_status::kSendingNak);
        (void)connection.Write(&m_nakByte, 1);
        if (m_hooks.nakSent) {
            m_hooks.nakSent.function(m_hooks.nakSent.userValue);
        }
    }
    Emit(TransferErrorText(TransferError::kReceiveFailed));
    return TransferResult::Failed(TransferError::kReceiveFailed);
}

}  // namespace orvo
