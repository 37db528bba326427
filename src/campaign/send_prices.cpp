#include "campaign/send_prices.h"

#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"

namespace orvo::campaign {

namespace {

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

PriceSendResult SendPlannedPrices(const PriceSendRequest& request)
{
    COrvoConfigureDoc session = request.system;
    if (LogIn(session, request.connection, request.session) != 0) return Outcome(SendStatus::kRetry, kNoAnswerReason);

    ConsoleConfig console = session.m_config;
    ConsoleCommands reader(console);
    reader.hooks() = request.session.hooks;
    if (int result = reader.ReadPriceAssignment(request.connection); result != 0) return Failure(result);

    std::vector<std::string> sent = Differences(console, request.planned);
    if (sent.empty()) return Outcome(SendStatus::kDone, {}, {}, "already held");

    ConsoleConfig target = console;
    for (const PlannedPrice& price : request.planned) SetPricesOf(target, price.product, price.after);
    ConsoleCommands writer(target);
    writer.hooks() = request.session.hooks;
    if (int result = writer.WritePriceAssignment(request.connection); result != 0) return Failure(result, sent);

    ConsoleConfig readBack = target;
    ConsoleCommands verifier(readBack);
    verifier.hooks() = request.session.hooks;
    if (int result = verifier.ReadPriceAssignment(request.connection); result != 0) return Failure(result, sent);
    const std::vector<std::string> left = Differences(readBack, request.planned);
    if (!left.empty()) {
        std::string text;
        for (const std::string& line : left) text += (text.empty() ? "" : "; ") + line;
        return Outcome(SendStatus::kNotVerified, kNotVerifiedReason, sent, "console holds " + text);
    }
    return Outcome(SendStatus::kDone, {}, sent, "verified");
}

}  // namespace orvo::campaign
