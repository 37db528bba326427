#pragma once
// How one exchange ended, as a value: TransferResult for a Send or Receive of the frame engine,
// CommandResult for a console command (its send step, its receive step, the console's error
// reply). Callers decide on what happened; Code() gives the number the log, the trace and the
// front ends have always shown for it, and only they use it.

#include "link/connection.h"

#include <iosfwd>

namespace orvo {

// The frame engine's own failures.
enum class TransferError : int {
    kOk = 0,
    kReceiveFailed = 1,
    kOutOfMemory = 2,
    kUnableToVerify = 3,
    kSendFailed = 4,
    // The user stopped the work (a signal): no frame went out. Only with a stop hook.
    kStopped = 5,
};

// A connection error n is shown as 256 + n, above every TransferError.
inline constexpr int kConnectionErrorBase = 256;
// The numbers shown for a failure, as TransferResult::Code and CommandResult::Code give them.
constexpr int TransferCode(TransferError error) { return static_cast<int>(error); }
constexpr int TransferCode(ConnectionError error) { return kConnectionErrorBase + ConnectionErrorNumber(error); }
// A failed receive step of a command: 256 + the frame engine's number.
constexpr int ReceiveStepCode(int transferCode) { return kConnectionErrorBase + transferCode; }

class TransferResult {
public:
    constexpr TransferResult() = default;  // done
    static constexpr TransferResult Failed(TransferError error) { return TransferResult(error, {}); }
    // The connection call that ended the exchange; kNoError is done.
    static constexpr TransferResult Link(ConnectionError error) { return TransferResult({}, error); }

    constexpr bool Ok() const { return m_error == TransferError::kOk && m_link == ConnectionError::kNoError; }
    // The engine's own failure; kOk when the connection ended it (or nothing failed).
    constexpr TransferError Error() const { return m_error; }
    // The connection error that ended it; kNoError when the engine itself failed.
    constexpr ConnectionError LinkError() const { return m_link; }
    constexpr bool IsLinkError() const { return m_link != ConnectionError::kNoError; }
    constexpr bool TimedOut() const { return m_link == ConnectionError::kReceiveTimeout; }
    constexpr bool Stopped() const { return m_error == TransferError::kStopped; }
    // 0, 1..5 for a TransferError, 256 + n for the connection error n.
    constexpr int Code() const { return IsLinkError() ? TransferCode(m_link) : TransferCode(m_error); }

    friend constexpr bool operator==(const TransferResult&, const TransferResult&) = default;

private:
    constexpr TransferResult(TransferError error, ConnectionError link) : m_error(error), m_link(link) {}

    TransferError m_error = TransferError::kOk;
    ConnectionError m_link = ConnectionError::kNoError;
};

// What a command's result means to a caller that decides on it.
enum class CommandEnd {
    kDone,
    kErrorReply,  // the console answered with its error reply: it refused
    kNotTaken,    // the console answered every transmission of the frame with NAK
    kStopped,     // the user stopped the work
    kNoAnswer,    // anything else: the console or the link did not answer
};

// The console's error reply (class 0x99) as a number: one that no step of the frame engine
// gives, so a refusal is never shown as a lost answer.
inline constexpr int kConsoleErrorReply = 0x9900;
// No connection to run a command on.
inline constexpr int kNotConnected = -1;

class CommandResult {
public:
    enum class Kind {
        kDone,
        kErrorReply,    // the console refused with its error reply
        kSendStep,      // the request did not go out: Transfer() says why
        kReceiveStep,   // the reply did not come: Transfer() says why
        kNoConnection,  // there was no connection to run it on
    };

    constexpr CommandResult() = default;  // done
    static constexpr CommandResult ErrorReply() { return CommandResult(Kind::kErrorReply, {}); }
    static constexpr CommandResult NotConnected() { return CommandResult(Kind::kNoConnection, {}); }
    static constexpr CommandResult Stopped() { return SendStep(TransferResult::Failed(TransferError::kStopped)); }
    // A successful step is done.
    static constexpr CommandResult SendStep(TransferResult step)
    {
        return step.Ok() ? CommandResult() : CommandResult(Kind::kSendStep, step);
    }
    static constexpr CommandResult ReceiveStep(TransferResult step)
    {
        return step.Ok() ? CommandResult() : CommandResult(Kind::kReceiveStep, step);
    }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool Ok() const { return m_kind == Kind::kDone; }
    // The failed step's result; done for the other kinds.
    constexpr TransferResult Transfer() const { return m_transfer; }
    constexpr bool TimedOut() const { return m_transfer.TimedOut(); }
    CommandEnd End() const;
    // 0 done, kConsoleErrorReply, the send step's code, 256 + the receive step's code, or
    // kNotConnected.
    int Code() const;

    friend constexpr bool operator==(const CommandResult&, const CommandResult&) = default;

private:
    constexpr CommandResult(Kind kind, TransferResult transfer) : m_kind(kind), m_transfer(transfer) {}

    Kind m_kind = Kind::kDone;
    TransferResult m_transfer;
};

// The first failure of a run of commands is the one kept.
inline void KeepFirst(CommandResult& first, const CommandResult& next)
{
    if (first.Ok()) first = next;
}

// For test failure output: what happened and its number.
void PrintTo(const TransferResult& result, std::ostream* out);
void PrintTo(const CommandResult& result, std::ostream* out);

}  // namespace orvo
