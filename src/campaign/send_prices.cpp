#include "campaign/send_prices.h"

#include "campaign/shown_text.h"
#include "model/console_identity.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/message_transfer.h"
#include "protocol/run_send.h"

#include <filesystem>
#include <system_error>

namespace orvo::campaign {

namespace {

// Every planned cell against what the console holds.
std::vector<CellAttempt> Cells(const ConsoleConfig& console, const std::vector<PlannedPrice>& planned)
{
    std::vector<CellAttempt> cells;
    for (const PlannedPrice& price : planned) {
        const PriceTriple held = PricesOf(console, price.product);
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            if (!price.Planned(kind)) continue;
            cells.push_back({price.product, price.productName, static_cast<int>(kind), price.before[kind],
                             held[kind], price.after[kind]});
        }
    }
    return cells;
}

// "product 2 (Diesel) Self: 1.999 -> 2.049" (UTF-8) for every planned cell the console lacks.
std::vector<std::string> Differences(const ConsoleConfig& console, const std::vector<PlannedPrice>& planned)
{
    std::vector<std::string> lines;
    for (const CellAttempt& cell : Cells(console, planned)) {
        if (!cell.Sent()) continue;
        lines.push_back("product " + std::to_string(cell.product) + " (" + NameText(cell.productName) + ") " +
                        kPriceKindNames[static_cast<std::size_t>(cell.kind)] + ": " + FormatPrice(cell.console) +
                        " -> " + FormatPrice(cell.planned));
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

PriceSendResult Outcome(SendStatus status, std::string reason, std::vector<std::string> sent = {},
                        std::string verification = {})
{
    return {status, std::move(reason), std::move(sent), std::move(verification)};
}

// A console error reply is a refusal; anything else means the console did not answer.
PriceSendResult Failure(const CommandResult& result, std::vector<std::string> sent = {},
                        const char* refused = kRefusedReason)
{
    if (result.End() == CommandEnd::kErrorReply) return Outcome(SendStatus::kRefused, refused, std::move(sent));
    return Outcome(SendStatus::kRetry, kNoAnswerReason, std::move(sent));
}

}  // namespace

ConsoleGate StationConsoleGate(const std::string& stationPath)
{
    return [stationPath](const ConsoleConfig& answered) {
        std::error_code ec;
        // A file that is gone gets no history folder of its own.
        const bool exists = std::filesystem::exists(stationPath, ec);
        const ConsoleAdmission admission = AdmitConsole(exists ? stationPath : std::string(), answered, false);
        return admission.refusal;
    };
}

PriceSendResult SendPlannedPrices(const PriceSendRequest& request)
{
    COrvoConfigureDoc session = request.system;
    if (LogIn(session, request.connection, request.session) != 0)
        return Outcome(SendStatus::kRetry, kNoAnswerReason);
    if (request.admitConsole) {
        if (std::string refusal = request.admitConsole(session.m_config); !refusal.empty())
            return Outcome(SendStatus::kOtherConsole, std::move(refusal));
    }

    // Nobody watches a campaign: its journal names the outcome, and nothing is asked.
    SendChangesOptions options;
    options.scope = kItemPriceAssignment;
    options.sequence.timings = request.session.timings;
    options.sequence.wait = request.session.wait;
    options.sequence.hooks = request.session.hooks;
    options.beforeSend = request.beforeSend;
    // The console's own prices, as read now, with exactly the planned cells replaced: the cells
    // and products not planned keep the console's values, whatever the file says of them.
    options.shape = [&request](const ConsoleConfig& console, COrvoConfigureDoc& target) {
        for (int product = 1; product <= kProducts; ++product) {
            SetPricesOf(target.m_config, product, PricesOf(console, product));
        }
        for (const PlannedPrice& price : request.planned) {
            SetPricesOf(target.m_config, price.product, price.Over(PricesOf(console, price.product)));
        }
    };

    COrvoConfigureDoc target = session;
    const SendChangesOutcome outcome = RunSend(target, &request.connection, options);
    if (outcome.status == SendChangesStatus::kReadFailed) return Failure(outcome.result);
    const ConsoleConfig& console = outcome.changes.console;
    std::vector<std::string> sent = Differences(console, request.planned);
    std::vector<CellAttempt> cells = Cells(console, request.planned);
    PriceSendResult result = [&] {
        switch (outcome.status) {
        case SendChangesStatus::kNothingToSend: return Outcome(SendStatus::kDone, {}, {}, kAlreadyHeld);
        case SendChangesStatus::kVerified: return Outcome(SendStatus::kDone, {}, std::move(sent), "verified");
        case SendChangesStatus::kNotVerified: {
            // The console took the frames; only what it holds now is not known.
            if (!outcome.verification.result.Ok()) {
                return Outcome(outcome.verification.result.End() == CommandEnd::kErrorReply ? SendStatus::kRefused
                                                                                            : SendStatus::kRetry,
                               kReadBackLostReason, std::move(sent));
            }
            std::vector<std::string> left = Differences(outcome.readBack, request.planned);
            if (left.empty()) left = ComparisonLines(outcome.verification.differences);
            return Outcome(SendStatus::kNotVerified, kNotVerifiedReason, std::move(sent),
                           "console holds " + Joined(left));
        }
        case SendChangesStatus::kSendFailed:
            // A console that answers NAK to every transmission of a write answered: it refused.
            if (outcome.result.End() == CommandEnd::kNotTaken) {
                return Outcome(SendStatus::kRefused, kWriteRefusedReason, std::move(sent));
            }
            return Failure(outcome.result, std::move(sent), kWriteRefusedReason);
        case SendChangesStatus::kReadFailed:
        case SendChangesStatus::kNoConnection:
        case SendChangesStatus::kDeclined: break;
        }
        return Failure(outcome.result, std::move(sent));
    }();
    result.cells = std::move(cells);
    return result;
}

}  // namespace orvo::campaign
