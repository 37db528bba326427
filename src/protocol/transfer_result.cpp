#include "protocol/transfer_result.h"

#include <ostream>

namespace orvo {

CommandEnd CommandResult::End() const
{
    switch (m_kind) {
    case Kind::kDone: return CommandEnd::kDone;
    case Kind::kErrorReply: return CommandEnd::kErrorReply;
    case Kind::kSendStep:
        if (m_transfer.Error() == TransferError::kSendFailed) return CommandEnd::kNotTaken;
        if (m_transfer.Stopped()) return CommandEnd::kStopped;
        return CommandEnd::kNoAnswer;
    case Kind::kReceiveStep:
    case Kind::kNoConnection: break;
    }
    return CommandEnd::kNoAnswer;
}

int CommandResult::Code() const
{
    switch (m_kind) {
    case Kind::kDone: return 0;
    case Kind::kErrorReply: return kConsoleErrorReply;
    case Kind::kSendStep: return m_transfer.Code();
    case Kind::kReceiveStep: return ReceiveStepCode(m_transfer.Code());
    case Kind::kNoConnection: return kNotConnected;
    }
    return kNotConnected;
}

void PrintTo(const TransferResult& result, std::ostream* out)
{
    if (result.IsLinkError()) {
        *out << "link error ";
        PrintTo(result.LinkError(), out);
    } else {
        *out << "transfer " << static_cast<int>(result.Error());
    }
    *out << " (" << result.Code() << ')';
}

void PrintTo(const CommandResult& result, std::ostream* out)
{
    switch (result.kind()) {
    case CommandResult::Kind::kDone: *out << "done"; return;
    case CommandResult::Kind::kErrorReply: *out << "error reply"; return;
    case CommandResult::Kind::kNoConnection: *out << "not connected"; return;
    case CommandResult::Kind::kSendStep: *out << "send step: "; break;
    case CommandResult::Kind::kReceiveStep: *out << "receive step: "; break;
    }
    PrintTo(result.Transfer(), out);
    *out << " = " << result.Code();
}

}  // namespace orvo
