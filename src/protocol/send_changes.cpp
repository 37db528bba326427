/*
 * Finds which configuration items differ between a console and the document, sends only the frames
 * for those and reads them back to compare. PrepareChanges reads the console, WorkOutChanges turns
 * what it held into a plan with a list of differences, and SendPreparedChanges carries the plan
 * out; a front end can ask the user before that last step. The table kSteps ties the phases
 * together, giving each step its scope bit, write code, data builder and read command. Items are
 * compared in their encoded form, so only what a frame carries can cause a send. The document's
 * sync mark changes only in SendPreparedChanges.
 */
#include "protocol/send_changes.h"

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/frame_trace.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace orvo {

namespace {

constexpr int kTokheim = static_cast<int>(PumpMaker::kTokheim);

using ItemData = std::vector<std::uint8_t> (*)(const ConsoleConfig&);
using ReadCommand = CommandResult (ConsoleCommands::*)(Connection&);

// Joins an update step to what planning, sending and reading back need. An item of 0, as the
// configuration version has, matches no scope and adds nothing to ChangePlan::Items.
struct StepRow {
    UpdateStep step;
    ConfigItems item;
    std::uint8_t code;
    ItemData data;     // null for the hose setup, which goes per pump
    ReadCommand read;  // null where the console has no read (the configuration version)
};

// Gives the version the signature the table expects; the configuration plays no part in it.
std::vector<std::uint8_t> VersionData(const ConsoleConfig&) { return item_data::ConfigVersion(); }

// In the order of UpdateStep; the names and failure texts are the full update's.
const StepRow kSteps[] = {
    {UpdateStep::kConfigVersion, 0, item_code::kConfigVersion, &VersionData, nullptr},
    {UpdateStep::kProductList, kItemProductList, item_code::kProductList, &item_data::ProductList,
     &ConsoleCommands::ReadProductList},
    {UpdateStep::kTankAssignment, kItemTankAssignment, item_code::kTankAssignment, &item_data::TankAssignment,
     &ConsoleCommands::ReadTankAssignment},
    {UpdateStep::kHoseSetup, kItemHoseSetup, item_code::kHoseSetup, nullptr, nullptr},
    {UpdateStep::kReceiptHeader, kItemReceiptHeader, item_code::kReceiptHeader, &item_data::ReceiptHeader,
     &ConsoleCommands::ReadReceiptHeader},
    {UpdateStep::kServiceTypes, kItemServiceTypes, item_code::kServiceTypes, &item_data::ServiceTypes,
     &ConsoleCommands::ReadServiceTypes},
    {UpdateStep::kSelectTypes, kItemSelectTypes, item_code::kSelectTypes, &item_data::SelectTypes,
     &ConsoleCommands::ReadSelectTypes},
    {UpdateStep::kCardReaders, kItemCardReaders, item_code::kCardReaderFlags, &item_data::CardReaderFlags,
     &ConsoleCommands::ReadCardReaderFlags},
    {UpdateStep::kPriceAssignment, kItemPriceAssignment, item_code::kPriceAssignment, &item_data::PriceAssignment,
     &ConsoleCommands::ReadPriceAssignment},
    {UpdateStep::kKeypadSetup, kItemKeypadSetup, item_code::kKeypadSetup, &item_data::KeypadSetup,
     &ConsoleCommands::ReadKeypadSetup},
    {UpdateStep::kBlendRatios, kItemBlendRatios, item_code::kBlendRatios, &item_data::BlendRatios,
     &ConsoleCommands::ReadBlendRatios},
    {UpdateStep::kTokheimPumpTypes, kItemTokheimPumpTypes, item_code::kTokheimPumpTypes,
     &item_data::TokheimPumpTypes, &ConsoleCommands::ReadTokheimPumpTypes},
    {UpdateStep::kConsoleSetup, kItemConsoleSetup, item_code::kConsoleSetup, &item_data::ConsoleSetup,
     &ConsoleCommands::ReadConsoleSetup},
};
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(std::size(kSteps) == kUpdateSteps);

// Indexes by the enum value, so a row out of place would pair a step with another step's code and
// data.
const StepRow& Row(UpdateStep step) { return kSteps[static_cast<std::size_t>(step)]; }

// The hose format for sending and reading back follows the document's pump maker, not the one the
// console reported.
bool EightHoses(const COrvoConfigureDoc& doc) { return doc.m_config.pumpMaker == kTokheim; }

// The pump index counts from 0 here, while the pump lists of a plan count from 1.
std::vector<std::uint8_t> HoseData(const ConsoleConfig& config, int pumpIndex, bool eightHoses)
{
    return eightHoses ? item_data::TokheimHoseSetup(config, pumpIndex) : item_data::HoseSetup(config, pumpIndex);
}

std::uint8_t HoseCode(bool eightHoses)
{
    return eightHoses ? item_code::kTokheimHoseSetup : item_code::kHoseSetup;
}

// The frames of a step for `config`: what a plan sends, or what the console now holds.
std::vector<std::vector<std::uint8_t>> Frames(const StepRow& row, const ConsoleConfig& config,
                                              const std::vector<int>& pumps, bool eightHoses)
{
    std::vector<std::vector<std::uint8_t>> frames;
    // The hose setup gives one frame per listed pump, in list order, and none for an empty list;
    // every other step gives exactly one frame.
    if (row.step == UpdateStep::kHoseSetup) {
        for (int pump : pumps) {
            frames.push_back(
                BuildFrame(frame_class::kWriteItem, HoseCode(eightHoses), HoseData(config, pump - 1, eightHoses)));
        }
    } else {
        frames.push_back(BuildFrame(frame_class::kWriteItem, row.code, row.data(config)));
    }
    return frames;
}

PlannedStep Planned(const StepRow& row, const ConsoleConfig& config, std::vector<int> pumps, bool eightHoses)
{
    PlannedStep planned;
    planned.step = row.step;
    // The frames are built before the list is moved away. For the hose setup, frames[i] belongs to
    // pumps[i], which the progress report relies on.
    planned.frames = Frames(row, config, pumps, eightHoses);
    planned.pumps = std::move(pumps);
    return planned;
}

// "pumps[3].hoses[7].percent" -> pump 4, hose 7; false for any other path.
bool HosePath(const std::string& path, int& pump, int& hose, std::string& field)
{
    int p = -1;
    int h = -1;
    char rest[32] = {};
    // All three parts must match: "pumps[3].name" converts only the first and is refused with the
    // outputs untouched. The width of 31 leaves room for the terminator in rest.
    if (std::sscanf(path.c_str(), "pumps[%d].hoses[%d].%31s", &p, &h, rest) != 3) {
        return false;
    }
    // The pump becomes 1-based to match PlannedStep::pumps; the hose stays 0-based.
    pump = p + 1;
    hose = h;
    field = rest;
    return true;
}

// The pointer leads into the plan's own steps, so it holds only while the plan lives and its steps
// are not changed. Null means the step is not planned.
const PlannedStep* FindStep(const ChangePlan& plan, UpdateStep step)
{
    for (const PlannedStep& planned : plan.steps) {
        if (planned.step == step) return &planned;
    }
    return nullptr;
}

void RecordSync(COrvoConfigureDoc& doc, const SequenceOptions& options)
{
    // A clock in the options takes the place of the system time.
    const std::time_t now = options.clock ? options.clock() : std::time(nullptr);
    doc.MarkSent(now);
}

std::string MakerName(int maker)
{
    const char* text = DomainText(PumpMakerTable(), maker);
    // A maker value without a text, or with an empty one, reads as "None".
    return text != nullptr && *text != '\0' ? text : "None";
}

}  // namespace

std::string SendChangesQuestion(const ChangeSet& changes)
{
    std::string text;
    if (!changes.makerDifference.empty()) text = changes.makerDifference + "\r\n";
    text += "The Orvo holds other values than this system:";
    for (const std::string& line : ComparisonLines(changes.differences)) {
        text += "\r\n" + line;
    }
    // Counts differing fields, not frames: one gives "Send 1 change to the Orvo?", three give
    // "Send 3 changes to the Orvo?".
    const std::size_t n = changes.differences.size();
    text += "\r\n\r\nSend " + std::to_string(n) + (n == 1 ? " change" : " changes") + " to the Orvo?";
    return text;
}

namespace {

std::string Hex(const std::vector<std::uint8_t>& frame) { return FormatFrame(frame.data(), frame.size()); }

// Reads back the items of the plan into `console` and compares them with what was sent.
ConsoleComparison ReadBack(const COrvoConfigureDoc& doc, const ChangePlan& plan, ConsoleConfig& console,
                           Connection& connection, const SequenceOptions& options)
{
    ConsoleComparison comparison;
    // The reader fills the caller's configuration in place, so items that are not read again keep
    // the values they came with.
    ConsoleCommands reader(console);
    reader.hooks() = options.hooks;
    const bool eight = EightHoses(doc);
    // Collects only the steps really read back, so that the comparison below does not judge items
    // nobody asked the console for.
    ChangePlan sent;
    for (const PlannedStep& planned : plan.steps) {
        const StepRow& row = Row(planned.step);
        if (planned.step == UpdateStep::kConfigVersion || planned.asHeld) {
            continue;  // the console does not report it, or nothing of it changed
        }
        CommandResult result;
        if (planned.step == UpdateStep::kHoseSetup) {
            for (int pump : planned.pumps) {
                // After the first pump that fails, the remaining ones are not asked.
                if (result.Ok()) result = reader.ReadPumpHoses(pump - 1, eight, connection);
            }
        } else {
            // The rows with a null read, the version and the hose setup, have been dealt with
            // before this call.
            result = (reader.*row.read)(connection);
        }
        if (!result.Ok()) {
            comparison.result = result;
            return comparison;
        }
        sent.steps.push_back(planned);
    }
    comparison.differences = PlannedDifferences(console, doc, sent);
    for (const PlannedStep& planned : sent.steps) {
        // Builds the frames anew from what the console now holds and compares them byte for byte
        // with those sent, as a second check behind the field comparison. Once a difference is
        // listed, no frame entry is added, so at most one appears.
        const auto held = Frames(Row(planned.step), console, planned.pumps, eight);
        if (held != planned.frames && comparison.differences.empty()) {
            // A difference the field comparison does not name: show the frames themselves.
            comparison.differences.push_back({"", UpdateStepName(planned.step), "Frame",
                                              held.empty() ? "" : Hex(held.front()),
                                              planned.frames.empty() ? "" : Hex(planned.frames.front())});
        }
    }
    return comparison;
}

}  // namespace

std::string MakerDifferenceText(const ConsoleConfig& console, const COrvoConfigureDoc& doc)
{
    // The empty text for equal makers also tells SendChangesQuestion to leave the line out.
    if (console.pumpMaker == doc.m_config.pumpMaker) return {};
    return "The Orvo reports pump maker " + MakerName(console.pumpMaker) + ", this system " +
           MakerName(doc.m_config.pumpMaker) + ": every item goes.";
}

std::string PlannedStep::LogText() const
{
    // Pump 3 alone gives ", pump 3."; pumps 1 and 4 give ", pumps 1, 4."; a step without pumps
    // ends right after its name.
    std::string text = std::string("Sent ") + UpdateStepName(step);
    if (!pumps.empty()) {
        text += pumps.size() == 1 ? ", pump " : ", pumps ";
        for (std::size_t i = 0; i < pumps.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(pumps[i]);
        }
    }
    return text + ".";
}

ConfigItems ChangePlan::Items() const
{
    ConfigItems items = 0;
    for (const PlannedStep& planned : steps) {
        // A setup sent back as the console held it is no change, so its item stays out of the
        // differences and of the read-back.
        if (!planned.asHeld) items |= Row(planned.step).item;
    }
    return items;
}

std::size_t ChangePlan::FrameCount() const
{
    std::size_t count = 0;
    for (const PlannedStep& planned : steps) count += planned.frames.size();
    return count;
}

// Builds the plan in sending order: the version, then the differing items in table order, then the
// console setup. An empty plan means that nothing within the scope differs.
ChangePlan PlanChanges(const ConsoleConfig& console, const COrvoConfigureDoc& doc, ConfigItems scope)
{
    const ConsoleConfig& file = doc.m_config;
    // Another pump maker reads in other formats and conditions: nothing compares, all goes.
    const bool every = console.pumpMaker != file.pumpMaker;
    const bool eight = EightHoses(doc);
    ChangePlan plan;
    plan.scope = scope;
    plan.otherMaker = every;
    // Put in before it is known whether anything differs; the check after the loop takes it out
    // again if it stays alone.
    plan.steps.push_back(Planned(Row(UpdateStep::kConfigVersion), file, {}, eight));
    for (const StepRow& row : kSteps) {
        if (row.step == UpdateStep::kConfigVersion || row.step == UpdateStep::kConsoleSetup ||
            (row.item & scope) == 0 || !UpdateStepApplies(row.step, doc)) {
            continue;
        }
        if (row.step == UpdateStep::kHoseSetup) {
            std::vector<int> pumps;
            for (int p = 0; p < kPumpCount; ++p) {
                // Each pump is compared by itself: if only pumps 2 and 5 differ, the list is {2,
                // 5} and two hose frames go out.
                if (every || HoseData(file, p, eight) != HoseData(console, p, eight)) pumps.push_back(p + 1);
            }
            if (!pumps.empty()) plan.steps.push_back(Planned(row, file, std::move(pumps), eight));
        } else if (every || row.data(file) != row.data(console)) {
            plan.steps.push_back(Planned(row, file, {}, eight));
        }
    }
    const bool setupInScope = (scope & kItemConsoleSetup) != 0;
    const bool setupDiffers = setupInScope &&
                              (every || item_data::ConsoleSetup(file) != item_data::ConsoleSetup(console));
    // A single step is the version alone, which is no reason to send.
    if (plan.steps.size() == 1 && !setupDiffers) {
        plan.steps.clear();
        return plan;
    }
    // The console setup always goes last: the console takes the new configuration with it.
    // Outside the scope it goes as the console holds it, so that nothing else changes.
    PlannedStep setup = Planned(Row(UpdateStep::kConsoleSetup), setupInScope ? file : console, {}, eight);
    // Marks a setup that goes along only to close the send, so that it is neither counted as a
    // change nor read back.
    setup.asHeld = !setupInScope;
    plan.steps.push_back(std::move(setup));
    return plan;
}

std::vector<FieldDifference> PlannedDifferences(const ConsoleConfig& console, const COrvoConfigureDoc& doc,
                                                const ChangePlan& plan)
{
    // The comparison works on whole items, so it names hose fields of every pump; the filter below
    // cuts them down to what the planned frames carry.
    std::vector<FieldDifference> differences = DiffConfigs(console, doc.m_config, plan.Items());
    const PlannedStep* hoses = FindStep(plan, UpdateStep::kHoseSetup);
    const bool eight = EightHoses(doc);
    // With pump 4 planned, "pumps[3].hoses[7].percent" is dropped in both formats: the eight-hose
    // one for its field, the seven-hose one because 7 < 7 is false. Paths that are not hose paths
    // stay.
    std::erase_if(differences, [&](const FieldDifference& difference) {
        int pump = 0;
        int hose = 0;
        std::string field;
        if (!HosePath(difference.path, pump, hose, field)) {
            return false;
        }
        const bool pumpSent = hoses != nullptr &&
                              std::find(hoses->pumps.begin(), hoses->pumps.end(), pump) != hoses->pumps.end();
        // The eight-hose frame carries no percentages, the seven-hose frame no hose H.
        const bool carried = eight ? field != "percent" : hose < 7;
        return !pumpSent || !carried;
    });
    return differences;
}

RetrieveOutcome ReadConsoleItems(const COrvoConfigureDoc& doc, Connection* connection,
                                 const SequenceOptions& options, ConfigItems scope, ConsoleConfig& console)
{
    // A full scope takes the ordinary retrieve; the rest of this function serves limited scopes
    // only.
    if (scope == kAllConfigItems) {
        return ReadConsoleConfig(doc, connection, options, console);
    }
    if (connection == nullptr || !connection->isOpen()) {
        return {RetrieveStatus::kNoConnection, CommandResult::NotConnected(), {}};
    }
    // The console setup first, as a retrieve reads it: its pump maker decides which items the
    // console has and the hose format, and a limited send closes with the console's own setup.
    std::vector<UpdateStep> reads = {UpdateStep::kConsoleSetup};
    for (const StepRow& row : kSteps) {
        if (row.step != UpdateStep::kConfigVersion && row.step != UpdateStep::kConsoleSetup &&
            (row.item & scope) != 0) {
            reads.push_back(row.step);
        }
    }
    // Starts from the document's values, so items outside the scope hold those rather than the
    // console's. Working on a copy leaves the caller's configuration untouched if a read fails or
    // is stopped.
    ConsoleConfig read = doc.m_config;
    ConsoleCommands reader(read);
    reader.hooks() = options.hooks;
    COrvoConfigureDoc reported;  // what the console has, by the pump maker it reports
    reported.m_bKeypadSetup = 1;
    int number = 0;
    for (const UpdateStep step : reads) {
        ++number;
        // Refreshed each round because the first read, the console setup, may change the pump
        // maker and with it the steps that apply.
        reported.m_config.pumpMaker = read.pumpMaker;
        // The number has already moved on, so a step that does not apply leaves a gap in the
        // progress: 1 of 3 may be followed by 3 of 3.
        if (!UpdateStepApplies(step, reported)) continue;
        if (options.hooks.stopRequested && options.hooks.stopRequested())
            return {RetrieveStatus::kStopped, CommandResult::Stopped(), {}};
        if (options.progress) {
            options.progress(SequenceProgress{number, static_cast<int>(reads.size()), UpdateStepName(step), 0});
        }
        // The hose format follows the maker the console has just reported, unlike the send, which
        // follows the document's.
        const CommandResult result = step == UpdateStep::kHoseSetup
                                         ? (read.pumpMaker == kTokheim ? reader.ReadTokheimHoseSetup(*connection)
                                                                       : reader.ReadHoseSetup(*connection))
                                         : (reader.*Row(step).read)(*connection);
        if (!result.Ok()) {
            return {RetrieveStatus::kItemFailed, result,
                    std::string("Unable to retrieve the ") + UpdateStepName(step) + "."};
        }
    }
    console = read;
    return {};
}

// Needs no connection, so it can run again on the same console values after the document has
// changed. The order matters: the plan is made from the stored configuration, and the differences
// are limited by the plan.
ChangeSet WorkOutChanges(ConsoleConfig console, const COrvoConfigureDoc& doc, ConfigItems scope)
{
    ChangeSet changes;
    changes.console = std::move(console);
    changes.plan = PlanChanges(changes.console, doc, scope);
    changes.differences = PlannedDifferences(changes.console, doc, changes.plan);
    changes.makerDifference = MakerDifferenceText(changes.console, doc);
    return changes;
}

ChangeSet PrepareChanges(const COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options,
                         ConfigItems scope)
{
    ConsoleConfig console;
    RetrieveOutcome read = ReadConsoleItems(doc, connection, options, scope, console);
    if (!read.Succeeded()) {
        ChangeSet failed;
        // The result is copied before the read outcome is moved. The plan stays empty here, so
        // callers must check the result first: an empty plan alone would look like nothing to
        // send.
        failed.result = read.result;
        failed.read = std::move(read);
        return failed;
    }
    return WorkOutChanges(std::move(console), doc, scope);
}

COrvoConfigureDoc ConsoleCopy(const COrvoConfigureDoc& doc, const ChangeSet& changes)
{
    // Copies the whole document first, so that everything outside m_config stays as it is in the
    // document.
    COrvoConfigureDoc copy = doc;
    copy.m_config = changes.console;
    copy.MarkInSync();  // it is what the console held
    return copy;
}

std::string SendChangesOutcome::Text() const
{
    switch (status) {
    case SendChangesStatus::kNothingToSend: return kAlreadyHeldText;
    case SendChangesStatus::kVerified: return kUpdatedText;
    case SendChangesStatus::kSendFailed: return kSomeFailedText;
    case SendChangesStatus::kNoConnection: return kNotConnectedText;
    case SendChangesStatus::kNotVerified: return ReportVerification(verification);
    // These two give an empty text; after a failed read, the reason is in the result and in the
    // read outcome of the change set.
    case SendChangesStatus::kReadFailed:
    case SendChangesStatus::kDeclined: break;
    }
    return {};
}

// Carries out a plan and sets the document's sync mark by the outcome. The checks run in a fixed
// order: failed read, empty plan, connection. An empty plan therefore succeeds with a null
// connection, which RunSend relies on.
SendChangesOutcome SendPreparedChanges(COrvoConfigureDoc& doc, ChangeSet changes, Connection* connection,
                                       const SendChangesOptions& options)
{
    SendChangesOutcome outcome;
    outcome.changes = std::move(changes);
    const ChangeSet& set = outcome.changes;
    const SequenceOptions& sequence = options.sequence;
    if (!set.result.Ok()) {
        outcome.result = set.result;
        return outcome;  // ReadFailed: the read's outcome says why
    }
    if (set.plan.Empty()) {
        // A limited plan that is empty shows only that the items in its scope agree, which is not
        // enough to record the whole document as sent.
        if (!set.plan.Limited()) RecordSync(doc, sequence);
        outcome.status = SendChangesStatus::kNothingToSend;
        return outcome;
    }
    if (connection == nullptr || !connection->isOpen()) {
        outcome.result = CommandResult::NotConnected();
        outcome.status = SendChangesStatus::kNoConnection;
        return outcome;
    }
    // The last call before the first frame, handing over the configuration as it was before the
    // send.
    if (options.beforeSend) {
        options.beforeSend(ConsoleCopy(doc, set));
    }

    ConsoleConfig engineRecord;  // the frames are built already; the engine only carries them
    ConsoleCommands commands(engineRecord);
    commands.hooks() = sequence.hooks;
    const int steps = static_cast<int>(set.plan.steps.size());
    int number = 0;
    for (const PlannedStep& planned : set.plan.steps) {
        ++number;
        CommandResult failed;
        // A failed frame does not end the loop: the remaining frames and steps are still tried,
        // and failures are gathered per step in failed and for the whole run in outcome.result.
        for (std::size_t i = 0; i < planned.frames.size(); ++i) {
            if (sequence.progress) {
                // Only hose steps have pumps, one for each frame; 0 stands for a step without a
                // pump.
                const int pump = planned.pumps.empty() ? 0 : planned.pumps[i];
                sequence.progress(SequenceProgress{number, steps, UpdateStepName(planned.step), pump});
            }
            KeepFirst(failed, CommandResult::SendStep(
                                  commands.Send(planned.frames[i].data(), planned.frames[i].size(), *connection)));
        }
        if (!failed.Ok()) {
            if (sequence.itemFailed) sequence.itemFailed(planned.step);
            KeepFirst(outcome.result, failed);
        } else {
            // A step is logged as sent only when all its frames went through.
            outcome.sentItems.push_back(planned.LogText());
            if (options.itemSent) options.itemSent(outcome.sentItems.back());
        }
        // Only the steps that go out pause; the skipped ones cost nothing.
        (void)TakePause(sequence.wait, sequence.pauses, sequence.timings.updatePause);
    }
    // Some frames may have arrived, so the document is marked as needing a sync, and nothing is
    // read back.
    if (!outcome.result.Ok()) {
        doc.MarkNeedsSync();
        outcome.status = SendChangesStatus::kSendFailed;
        return outcome;
    }

    // Starts from the values read before the send, so items that were not sent keep them while the
    // read-back replaces the rest.
    outcome.readBack = set.console;
    outcome.verification = ReadBack(doc, set.plan, outcome.readBack, *connection, sequence);
    if (!outcome.verification.Same()) {
        doc.MarkNeedsSync();
        outcome.status = SendChangesStatus::kNotVerified;
        return outcome;
    }
    // As with an empty plan, a limited send proves only its own items, so the document as a whole
    // is not recorded as in sync although the outcome is verified.
    if (!set.plan.Limited()) RecordSync(doc, sequence);
    outcome.status = SendChangesStatus::kVerified;
    return outcome;
}

}  // namespace orvo
