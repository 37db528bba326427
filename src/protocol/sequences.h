#pragma once
// Moving a whole configuration: RetrieveAll reads every item of the console into the
// document's record, UpdateAll writes the document's record to the console item by item.
// Both report progress as they go and return how they ended; what the user is told of it is
// the front end's to show, in the texts given here.

#include "protocol/message_transfer.h"
#include "protocol/timings.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace orvo {

class COrvoConfigureDoc;
class Connection;

inline constexpr int kRetrieveSteps = 12;
inline constexpr int kUpdateSteps = 13;

inline constexpr const char* kNotConnectedText = "Error! Not connected!";
inline constexpr const char* kRetrievedText = "Orvo configuration retrieved successfully!";
inline constexpr const char* kUpdatedText = "Orvo configuration updated successfully!";
inline constexpr const char* kSomeFailedText = "Error! Some or all configuration items failed to update.";
inline constexpr const char* kOverwriteQuestion =
    "This action will overwrite the Orvo's current configuration. Are you sure you want to do this?";

struct UpdateResult;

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
    // Asked with kOverwriteQuestion before an update-all writes anything; false sends nothing.
    // Empty: nobody to ask, the update goes on.
    std::function<bool(const std::string& question)> confirm;
    // Each step that failed to go out, as it fails; the update goes on with the next.
    std::function<void(UpdateStep step)> itemFailed;
    // Once an update-all has ended, however it ended, before anything that follows it (the
    // verification of a send).
    std::function<void(const UpdateResult& update)> updated;
};

// How a read of the console's items ended.
enum class RetrieveStatus {
    kRetrieved,
    kNoConnection,
    kStopped,     // the user stopped it; nothing to tell
    kItemFailed,  // an item could not be read; what was read so far stays
};

struct RetrieveOutcome {
    RetrieveStatus status = RetrieveStatus::kRetrieved;
    CommandResult result;  // done; else the failing step's result, or not connected
    std::string failure;   // kItemFailed: "Unable to retrieve the console setup."
    bool Succeeded() const { return status == RetrieveStatus::kRetrieved; }
    // What the user is told: kRetrievedText, kNotConnectedText, the item's failure, or "" after a stop.
    std::string Text() const;
};

RetrieveOutcome RetrieveAll(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options = {});

// How an update-all ended, beside its result: callers must tell a send from a declined one,
// whose result is 0 as well.
enum class UpdateOutcome {
    kNoConnection,
    kDeclined,
    kStopped,  // the user stopped it between two steps
    kSomeFailed,
    kEverySent,
};

struct UpdateResult {
    // Done when every step succeeded or the user declined; else the first failing result, or
    // not connected.
    CommandResult result;
    UpdateOutcome outcome = UpdateOutcome::kDeclined;
    std::vector<UpdateStep> failed;  // the steps that failed, in order
    bool EverySent() const { return outcome == UpdateOutcome::kEverySent; }
    // What the user is told at the end: kUpdatedText, kSomeFailedText, kNotConnectedText, or ""
    // (declined, stopped).
    std::string Text() const;
};

// "price assignment"
const char* UpdateStepName(UpdateStep step);
// The message of a failed step, "\r\nUnable to update the price assignment.\r\n"
const char* UpdateStepFailure(UpdateStep step);
// Whether the step goes out for doc: the document's own pump maker and keypad flag decide.
bool UpdateStepApplies(UpdateStep step, const COrvoConfigureDoc& doc);

UpdateResult UpdateAll(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options = {});

}  // namespace orvo
