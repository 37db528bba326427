#pragma once
// One station's part of a price change, on a connection that is already up: log in, then send
// only what changed, limited to the price assignment. The console's prices are read (with its
// console setup), exactly the planned cells replace the console's values (every other cell and
// product keeps the console's own, whatever the file holds), and when any differs the configuration version, the
// price assignment and the console's own console setup go out and the price assignment is read back. The runner
// takes it as a function, so the whole console dialogue can be exchanged.

#include "campaign/price_plan.h"
#include "protocol/session.h"

#include <functional>
#include <string>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
class ConsoleConfig;
class Connection;
}  // namespace orvo

namespace orvo::campaign {

enum class SendStatus {
    kDone,          // the console holds the planned prices (sent now, or already)
    kRetry,         // the console did not answer (or not the read-back); the next attempt reads first
    kRefused,       // the console refused the write
    kNotVerified,   // read back, the console holds other prices
    kOtherConsole,  // another console than the station's answered; nothing was sent
};

// Whether the console that answered (its identification as read at log-in) is the station's:
// empty to go on, or why nothing may be sent.
using ConsoleGate = std::function<std::string(const ConsoleConfig& answered)>;
// The station's recorded console decides; a station with none recorded takes the first one.
ConsoleGate StationConsoleGate(const std::string& stationPath);

struct PriceSendRequest {
    // The station's system; its record is what the file holds.
    const COrvoConfigureDoc& system;
    const std::vector<PlannedPrice>& planned;
    Connection& connection;
    SessionOptions session;
    // Before the first frame goes out: the system as the console held it.
    std::function<void(const COrvoConfigureDoc& before)> beforeSend;
    // Right after the log-in; empty: any console.
    ConsoleGate admitConsole;
};

struct PriceSendResult {
    SendStatus status = SendStatus::kRetry;
    std::string reason;  // "no answer from the console", "refused", "not verified"
    // "product 2 (Diesel) Self: 1.999 -> 2.049": console's value -> planned value, each sent
    std::vector<std::string> differencesSent;
    std::string verification;  // "verified", "already held", or what differed
    // Every planned cell with the console's value as read in this session; empty when the
    // console's prices were not read.
    std::vector<CellAttempt> cells = {};
};

using SendPricesFunction = std::function<PriceSendResult(const PriceSendRequest&)>;

// Log-in and the send of changes limited to the price assignment.
PriceSendResult SendPlannedPrices(const PriceSendRequest& request);

inline constexpr const char* kNoAnswerReason = "no answer from the console";
inline constexpr const char* kRefusedReason = "refused";
inline constexpr const char* kWriteRefusedReason = "refused the price write";
// The console acknowledged the frames, then did not answer the read that verifies them.
inline constexpr const char* kReadBackLostReason = "took it; the read-back was lost";
inline constexpr const char* kAlreadyHeld = "already held";
inline constexpr const char* kNotVerifiedReason = "not verified";

}  // namespace orvo::campaign
