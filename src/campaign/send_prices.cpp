#include "campaign/send_prices.h"

#include "model/console_identity.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/messages.h"
#include "protocol/send_changes.h"

#include <filesystem>
#include <system_error>

namespace orvo::campaign {

namespace {

// Nobody watches a campaign's boxes: its journal names the outcome.
class Unattended : public Messages {
public:
    MessageAnswer Show(const Message& message) override
    {
        return message.buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
    }
};

// "product 2 (Diesel) Self: 1.999 -> 2.049" for every planned price the console lacks.
std::vector<std::string> Differences(const ConsoleConfig& console, const std::vector<PlannedPrice>& planned)
{
    std::vector<std::string> lines;
    for (const PlannedPrice& price : planned) {
        const PriceTriple held = PricesOf(console, price.product);
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            if (held[kind] == price.after[kind]) continue;
            lines.push_back("product " + std::to_string(price.product) + " (" + price.productName + ") " +
                            kPriceKindNames[kind] + ": " + FormatPrice(held[kind]) + " -> " +
                            FormatPrice(price.after[kind]));
        }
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
PriceSendResult Failure(int result, std::vector<std::string> sent = {})
{
    if (result == kConsoleErrorReply) return Outcome(SendStatus::kRefused, kRefusedReason, std::move(sent));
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

    Unattended messages;
    SendChangesOptions options;
    options.scope = kItemPriceAssignment;
    options.sequence.timings = request.session.timings;
    options.sequence.wait = request.session.wait;
    options.sequence.hooks = request.session.hooks;
    options.beforeSend = request.beforeSend;

    ConsoleConfig console;
    if (int result = ReadConsoleItems(session, &request.connection, messages, options.sequence, options.scope,
                                      console);
        result != 0) {
        return Failure(result);
    }
    // The planned prices over what the console holds: a price change leaves the others alone,
    // whatever the file says of them.
    COrvoConfigureDoc target = session;
    for (int product = 1; product <= kProducts; ++product) {
        SetPricesOf(target.m_config, product, PricesOf(console, product));
    }
    for (const PlannedPrice& price : request.planned) SetPricesOf(target.m_config, price.product, price.after);
    std::vector<std::string> sent = Differences(console, request.planned);

    const SendChangesOutcome outcome = SendPreparedChanges(
        target, WorkOutChanges(std::move(console), target, options.scope), &request.connection, messages, options);
    switch (outcome.status) {
    case SendChangesStatus::kNothingToSend: return Outcome(SendStatus::kDone, {}, {}, "already held");
    case SendChangesStatus::kVerified: return Outcome(SendStatus::kDone, {}, std::move(sent), "verified");
    case SendChangesStatus::kNotVerified: {
        if (outcome.verification.result != 0) return Failure(outcome.verification.result, std::move(sent));
        std::vector<std::string> left = Differences(outcome.readBack, request.planned);
        if (left.empty()) left = ComparisonLines(outcome.verification.differences);
        return Outcome(SendStatus::kNotVerified, kNotVerifiedReason, std::move(sent),
                       "console holds " + Joined(left));
    }
    case SendChangesStatus::kReadFailed:
    case SendChangesStatus::kDeclined:
    case SendChangesStatus::kSendFailed: break;
    }
    return Failure(outcome.result, std::move(sent));
}

}  // namespace orvo::campaign
