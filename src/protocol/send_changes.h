#pragma once
// Sending only what changed: the console's whole configuration is read into a scratch copy,
// the items that differ from the open system are worked out (for the hoses, the pumps that
// differ), and only those go out: the configuration version first, the differing items in the
// order of the full update, the console setup last, each followed by the update pause. Then
// exactly the items sent are read back and compared. The full update stays as it is; this is
// the second way to send.
//
// A send can be limited to some items (a price change: the price assignment). Then only the
// console setup and those items are read, only those are compared, and when one of them
// differs it goes between the configuration version and the console setup as always; the
// console setup then carries the console's own values unless it is one of the items, so
// nothing outside the items changes. Only the items are read back. A limited send says nothing
// about the rest of the configuration, so it leaves the last synchronisation as it was.

#include "model/config_diff.h"
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/sequences.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvo {

class Connection;

inline constexpr const char* kAlreadyHeldText = "The Orvo already holds this configuration.";

struct PlannedStep {
    UpdateStep step = UpdateStep::kConfigVersion;
    std::vector<int> pumps;  // the hose setup: pump numbers 1..16 that go out, ascending
    // The write frames, complete with checksum: one, or one per pump of `pumps`.
    std::vector<std::vector<std::uint8_t>> frames;
    // The console's own values, sent only because the console takes the others with it: there
    // is nothing of it to compare or to read back.
    bool asHeld = false;
    // "Sent price assignment.", "Sent hose assignment, pumps 3, 7."
    std::string LogText() const;
};

struct ChangePlan {
    std::vector<PlannedStep> steps;  // empty: nothing differs
    // The items that were compared; the rest of the console stays as it is.
    ConfigItems scope = kAllConfigItems;
    // The console reports another pump maker than the system: every item of the scope goes.
    bool otherMaker = false;
    bool Empty() const { return steps.empty(); }
    bool Limited() const { return scope != kAllConfigItems; }
    // The configuration items the plan changes (the configuration version is none of them, nor
    // a console setup sent as the console holds it).
    ConfigItems Items() const;
    std::size_t FrameCount() const;
};

// Works out what to send so that a console holding `console` ends up holding doc's
// configuration. Items are compared as they travel: two values the frame carries alike are
// the same. The document's own pump maker picks the items and the hose format, as the full
// update does; when the console reports another pump maker, every item of the scope goes.
ChangePlan PlanChanges(const ConsoleConfig& console, const COrvoConfigureDoc& doc,
                       ConfigItems scope = kAllConfigItems);

// The differences the plan sends, console on the left, in the wording of the compare:
// only the fields the planned frames carry.
std::vector<FieldDifference> PlannedDifferences(const ConsoleConfig& console, const COrvoConfigureDoc& doc,
                                                const ChangePlan& plan);

// "The Orvo reports pump maker Tokheim, this system Wayne: every item goes.", or "" when
// the makers are the same.
std::string MakerDifferenceText(const ConsoleConfig& console, const COrvoConfigureDoc& doc);

// Steps (a) and (b): the read of the console and what differs. The document is not touched.
struct ChangeSet {
    CommandResult result;   // done; else the result of the failing read, or not connected
    RetrieveOutcome read;   // how the read ended
    ConsoleConfig console;  // what the console held (doc's values where it reports none)
    ChangePlan plan;
    std::vector<FieldDifference> differences;
    std::string makerDifference;  // MakerDifferenceText, for the confirmation and a dry run
};
ChangeSet PrepareChanges(const COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options = {},
                         ConfigItems scope = kAllConfigItems);

// The two halves of PrepareChanges, for a caller that decides what to send from what the
// console holds (a price change keeps the console's other prices). The read: everything, or
// for a limited scope the console setup and the scope's items, into a copy of doc's record.
// `console` is set only when every item was read.
RetrieveOutcome ReadConsoleItems(const COrvoConfigureDoc& doc, Connection* connection,
                                 const SequenceOptions& options, ConfigItems scope, ConsoleConfig& console);
// The plan and its differences for what the console holds.
ChangeSet WorkOutChanges(ConsoleConfig console, const COrvoConfigureDoc& doc, ConfigItems scope = kAllConfigItems);

// The question before a send: the differences and "Send 2 changes to the Orvo?".
std::string SendChangesQuestion(const ChangeSet& changes);

// The system as the console held it before the send: doc's identity with the console's
// configuration, to be kept as the "-before-send" history entry.
COrvoConfigureDoc ConsoleCopy(const COrvoConfigureDoc& doc, const ChangeSet& changes);

enum class SendChangesStatus {
    kReadFailed,     // the console could not be read; nothing was sent
    kNoConnection,   // read, but no connection left to send on; nothing was sent
    kNothingToSend,  // the console already holds the configuration
    kDeclined,       // the user chose not to send; nothing was sent
    kSendFailed,     // a write failed
    kNotVerified,    // everything went out, but the console holds other values or was not read back
    kVerified,
};

// Where a part of a send that uses the link runs.
enum class SendStage { kReading, kSending };

struct SendChangesOutcome;

struct SendChangesOptions {
    SequenceOptions sequence;
    // The items to read, compare and send; fewer than all: a limited send (see above).
    ConfigItems scope = kAllConfigItems;
    // Runs `work` on the link for each stage (the desktop: on a worker behind its progress
    // dialog); work says whether its stage succeeded. False: it could not run, and the send
    // ends there with nothing sent. Empty: work runs here, on the connection given.
    std::function<bool(SendStage stage, const std::function<bool(Connection*)>& work)> onLink;
    // After the read, before the plan: makes doc what the console is to hold, from what it
    // holds (a price change: the console's own prices with the planned cells replaced).
    std::function<void(const ConsoleConfig& console, COrvoConfigureDoc& doc)> shape;
    // After a successful read, whether or not anything differs.
    std::function<void(const ChangeSet& changes)> prepared;
    // Asked with the planned changes before anything goes out; false sends nothing. Only when
    // something differs. Empty: nobody to ask, the send goes on.
    std::function<bool(const ChangeSet& changes)> confirm;
    // After the confirmation, before the first frame: the console's previous state.
    std::function<void(const COrvoConfigureDoc& before)> beforeSend;
    // Each item once it went out, for the operation log.
    std::function<void(const std::string& text)> itemSent;
    // Once the outcome is known, however it ended, for the front end to say so: where the
    // outcome came about (a failed read or a send inside its stage's work, the rest after it).
    std::function<void(const SendChangesOutcome& outcome)> finished;
    // Then, after a verified send: the system as it now stands on the console, for the history.
    std::function<void(const COrvoConfigureDoc& sent)> keepSent;
};

struct SendChangesOutcome {
    SendChangesStatus status = SendChangesStatus::kReadFailed;
    CommandResult result;  // the first failing read or write; done otherwise
    ChangeSet changes;
    std::vector<std::string> sentItems;  // the log texts, in order
    ConsoleComparison verification;      // the read-back of the items sent
    // What the read-back found: the items sent as the console now holds them, the rest as
    // read before the send.
    ConsoleConfig readBack;
    bool Succeeded() const
    {
        return status == SendChangesStatus::kVerified || status == SendChangesStatus::kNothingToSend;
    }
    // Nothing reached the console.
    bool NothingSent() const { return sentItems.empty() && status != SendChangesStatus::kSendFailed; }
    // What the user is told at the end: kAlreadyHeldText, kUpdatedText, kSomeFailedText,
    // kNotConnectedText, the verification's report, or "" (read failed: see changes.read;
    // declined).
    std::string Text() const;
};

// Steps (d) and (e) for changes already read and confirmed. Verified, or nothing to send: the
// last synchronisation is recorded as after a successful update (not for a limited plan);
// any failure leaves the last synchronisation as it was and the system marked as needing
// synchronisation.
SendChangesOutcome SendPreparedChanges(COrvoConfigureDoc& doc, ChangeSet changes, Connection* connection,
                                       const SendChangesOptions& options = {});

}  // namespace orvo
