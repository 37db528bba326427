#pragma once
// Moving a whole configuration: RetrieveAll reads every item of the console into the
// document's record, UpdateAll writes the document's record to the console item by item.
// Both talk to the user through the messages service and report progress as they go.

#include "protocol/message_transfer.h"
#include "protocol/timings.h"

#include <ctime>
#include <functional>
#include <string>

namespace orvo {

class COrvoConfigureDoc;
class Connection;
class Messages;

inline constexpr int kNotConnected = -1;
inline constexpr int kRetrieveSteps = 12;
inline constexpr int kUpdateSteps = 13;

struct SequenceProgress {
    int step = 0;  // 1-based, of `steps`
    int steps = 0;
    std::string item;  // "hose assignment"
    int pump = 0;      // 1..16 inside a per-pump item, else 0
    // "Item 4 of 13: hose assignment" or "Item 4 of 13: hose assignment, pump 5 of 16"
    std::string Text() const;
};

struct SequenceOptions {
    Timings timings;
    // Ends the pauses early; the sequence itself runs on.
    CancelToken* pauses = nullptr;
    WaitFunction wait;
    std::function<void(const SequenceProgress&)> progress;
    // Injected in tests; the default takes the system clock.
    std::function<std::time_t()> clock;
    // Installed on the command engine (status texts, frame trace).
    MessageTransfer::Hooks hooks;
};

// 0 when every step succeeded; else the result of the failing step, or kNotConnected.
int RetrieveAll(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                const SequenceOptions& options = {});
// How an update-all ended, beside its result: callers must tell a send from a declined one,
// whose result is 0 as well.
enum class UpdateOutcome {
    kNoConnection,
    kDeclined,
    kSomeFailed,
    kEverySent,
};

struct UpdateResult {
    // 0 when every step succeeded or the user declined; else the first failing result, or
    // kNotConnected.
    int result = 0;
    UpdateOutcome outcome = UpdateOutcome::kDeclined;
    bool EverySent() const { return outcome == UpdateOutcome::kEverySent; }
};

// The update-all steps, in the order they go out; sending only what changed keeps the order.
enum class UpdateStep {
    kConfigVersion,
    kProductList,
    kTankAssignment,
    kHoseSetup,
    kReceiptHeader,
    kServiceTypes,
    kSelectTypes,
    kCardReaders,
    kPriceAssignment,
    kKeypadSetup,
    kBlendRatios,
    kTokheimPumpTypes,
    kConsoleSetup,
};

// "price assignment"
const char* UpdateStepName(UpdateStep step);
// The message of a failed step, "\r\nUnable to update the price assignment.\r\n"
const char* UpdateStepFailure(UpdateStep step);
// Whether the step goes out for doc: the document's own pump maker and keypad flag decide.
bool UpdateStepApplies(UpdateStep step, const COrvoConfigureDoc& doc);

UpdateResult UpdateAll(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                       const SequenceOptions& options = {});

}  // namespace orvo
