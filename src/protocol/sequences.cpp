/*
 * Runs the two full transfers between a document and the console over one connection. Each builds
 * a command object directly on the document's own record, wraps it in a runner for progress and
 * walks a fixed table of steps in order. The retrieve gives up at the first failing item, because
 * its later steps depend on the pump maker read in the first. The update carries on past a failing
 * item and stamps the document as sent only when no write failed. Both look for a stop request
 * before a step.
 */
#include "protocol/sequences.h"

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"
#include "protocol/console_commands.h"

#include <iterator>

namespace orvo {

namespace {

constexpr int kTokheim = static_cast<int>(PumpMaker::kTokheim);

using Command = CommandResult (ConsoleCommands::*)(Connection&);

// An empty hook counts as no request, so a caller that sets none can't be interrupted here.
bool StopRequested(const SequenceOptions& options)
{
    return options.hooks.stopRequested && options.hooks.stopRequested();
}

struct Step {
    const char* item;
    Command command;
    const char* failure;
};

bool IsOpen(const Connection* connection) { return connection != nullptr && connection->isOpen(); }

// Keeps a reference to the options and, through the pump observer, a pointer to itself inside the
// command object. It must therefore stay where it was built, and no command may run once it is
// gone; both sequences declare it right after the commands, as a local.
class Runner {
public:
    Runner(ConsoleCommands& commands, const SequenceOptions& options, int steps)
        : m_commands(commands), m_options(options), m_steps(steps)
    {
        m_commands.hooks() = options.hooks;
        m_commands.SetPumpObserver([this](int pump) { Report(pump); });
    }

    // Must run before the item's command: pump reports made during the command reuse the step and
    // item stored here. Pump 0 announces the item as a whole.
    void Begin(int step, const char* item)
    {
        m_step = step;
        m_item = item;
        Report(0);
    }

    // The result of the pause is dropped because the update loop asks for a stop itself before its
    // next step.
    void Pause() const { (void)TakePause(m_options.wait, m_options.pauses, m_options.timings.updatePause); }

private:
    void Report(int pump) const
    {
        if (m_options.progress) {
            m_options.progress(SequenceProgress{m_step, m_steps, m_item, pump});
        }
    }

    ConsoleCommands& m_commands;
    const SequenceOptions& m_options;
    int m_steps;
    int m_step = 0;
    std::string m_item;
};

struct StepText {
    const char* name;
    const char* failure;
};

// In the order of UpdateStep.
constexpr StepText kUpdateStepTexts[] = {
    {"configuration version", "\r\nUnable to send the Orvo Configuration version.\r\n"},
    {"product list", "\r\nUnable to update the product list.\r\n"},
    {"tank assignment", "\r\nUnable to update the tank assignment.\r\n"},
    {"hose assignment", "\r\nUnable to update the hose assignment.\r\n"},
    {"receipt header", "\r\nUnable to update the receipt header.\r\n"},
    {"pump service types", "\r\nUnable to update the pump service type.\r\n"},
    {"pump select types", "\r\nUnable to update the pump select type.\r\n"},
    {"pump card readers", "\r\nUnable to update the pump card reader exist flag.\r\n"},
    {"price assignment", "\r\nUnable to update the price assignment.\r\n"},
    {"keypad setup", "\r\nUnable to update the keypad setup.\r\n"},
    {"blend ratios", "\r\nUnable to update the Tokheim blend ratios.\r\n"},
    {"Tokheim pump types", "\r\nUnable to update the pump types.\r\n"},
    {"console setup", "\r\nUnable to update the console setup.\r\n"},
};
// Checks the number of entries only. Two swapped rows would still compile and attach the wrong
// name and failure text to a step.
static_assert(std::size(kUpdateStepTexts) == kUpdateSteps);

// Uses the enum value as index, so the enumerators must run from 0 without gaps.
const StepText& TextOf(UpdateStep step) { return kUpdateStepTexts[static_cast<std::size_t>(step)]; }

}  // namespace

const char* UpdateStepName(UpdateStep step) { return TextOf(step).name; }

const char* UpdateStepFailure(UpdateStep step) { return TextOf(step).failure; }

// Decides from the document alone, never from the console. A step without a case of its own is
// always sent, so a new conditional step needs a case here.
bool UpdateStepApplies(UpdateStep step, const COrvoConfigureDoc& doc)
{
    const int maker = doc.m_config.pumpMaker;
    switch (step) {
    case UpdateStep::kKeypadSetup: return doc.m_bKeypadSetup != 0;
    case UpdateStep::kBlendRatios: return FactsFor(maker).transfersBlendRatios;
    case UpdateStep::kTokheimPumpTypes: return maker == kTokheim;
    default: return true;
    }
}

// Step 4 of 13 with pump 3 gives "Item 4 of 13: hose assignment, pump 3 of 16"; with pump 0 the
// text ends after the item.
std::string SequenceProgress::Text() const
{
    std::string text = "Item " + std::to_string(step) + " of " + std::to_string(steps) + ": " + item;
    if (pump > 0) {
        text += ", pump " + std::to_string(pump) + " of 16";
    }
    return text;
}

// A stopped retrieve gives an empty text, as the user already knows; a failed item gives the text
// stored with its step.
std::string RetrieveOutcome::Text() const
{
    switch (status) {
    case RetrieveStatus::kRetrieved: return kRetrievedText;
    case RetrieveStatus::kNoConnection: return kNotConnectedText;
    case RetrieveStatus::kItemFailed: return failure;
    case RetrieveStatus::kStopped: break;
    }
    return {};
}

std::string UpdateResult::Text() const
{
    switch (outcome) {
    case UpdateOutcome::kEverySent: return kUpdatedText;
    case UpdateOutcome::kSomeFailed: return kSomeFailedText;
    case UpdateOutcome::kNoConnection: return kNotConnectedText;
    case UpdateOutcome::kDeclined:
    case UpdateOutcome::kStopped: break;
    }
    return {};
}

// Reads straight into the document's record with no scratch copy, so a retrieve that ends early
// leaves a mix of new and old items.
RetrieveOutcome RetrieveAll(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options)
{
    if (!IsOpen(connection)) {
        return {RetrieveStatus::kNoConnection, CommandResult::NotConnected(), {}};
    }
    ConsoleConfig& config = doc.m_config;
    ConsoleCommands commands(config);
    Runner runner(commands, options, kRetrieveSteps);

    // Conditions and formats follow the pump maker the console reports in step 1.
    const auto tokheim = [&config] { return config.pumpMaker == kTokheim; };
    // Holds the record by reference and is called only when its step comes up, so it sees the
    // maker just read and not the one the document had before.
    const auto blends = [&config] { return FactsFor(config.pumpMaker).transfersBlendRatios; };
    // An empty condition means the item is always read; a null tokheimCommand means one format
    // serves every maker.
    struct RetrieveStep {
        Step step;
        std::function<bool()> condition;
        Command tokheimCommand;
    };
    const RetrieveStep steps[] = {
        {{"console setup", &ConsoleCommands::ReadConsoleSetup, "Unable to retrieve the console setup."},
         {},
         nullptr},
        {{"product list", &ConsoleCommands::ReadProductList, "Unable to retrieve the product list."}, {}, nullptr},
        {{"tank assignment", &ConsoleCommands::ReadTankAssignment, "Unable to retrieve the tank assignment."},
         {},
         nullptr},
        {{"hose assignment", &ConsoleCommands::ReadHoseSetup, "Unable to retrieve the hose assignment."},
         {},
         &ConsoleCommands::ReadTokheimHoseSetup},
        {{"receipt header", &ConsoleCommands::ReadReceiptHeader, "Unable to retrieve the receipt header."},
         {},
         nullptr},
        {{"pump service types", &ConsoleCommands::ReadServiceTypes, "Unable to retrieve the pump service type."},
         {},
         nullptr},
        {{"pump select types", &ConsoleCommands::ReadSelectTypes, "Unable to retrieve the pump select type."},
         {},
         nullptr},
        {{"pump card readers", &ConsoleCommands::ReadCardReaderFlags,
          "Unable to retrieve the pump card reader exist flag."},
         {},
         nullptr},
        {{"price assignment", &ConsoleCommands::ReadPriceAssignment, "Unable to retrieve the price assignment."},
         {},
         nullptr},
        {{"keypad setup", &ConsoleCommands::ReadKeypadSetup, "Unable to retrieve the keypad setup."}, {}, nullptr},
        {{"blend ratios", &ConsoleCommands::ReadBlendRatios,
          "\r\nUnable to retreive the Tokheim blend ratios.\r\n"},
         blends,
         nullptr},
        {{"Tokheim pump types", &ConsoleCommands::ReadTokheimPumpTypes,
          "Unable to retrieve the Tokheim pump types."},
         tokheim,
         nullptr},
    };

    // Counts skipped rows too, so an item keeps its number whatever the maker: the Tokheim pump
    // types are number 12 even when the blend ratios were passed over.
    int number = 0;
    for (const auto& s : steps) {
        ++number;
        if (s.condition && !s.condition()) {
            continue;
        }
        if (StopRequested(options)) return {RetrieveStatus::kStopped, CommandResult::Stopped(), {}};
        runner.Begin(number, s.step.item);
        // The && binds tighter than the ?:, so the Tokheim command is taken only when the row has
        // one and the console reported that maker. Only the hose assignment has one.
        const Command command = s.tokheimCommand != nullptr && tokheim() ? s.tokheimCommand : s.step.command;
        const CommandResult result = (commands.*command)(*connection);
        if (!result.Ok()) {
            // A stop the user asked for is no failure of the item it cut short.
            if (StopRequested(options)) return {RetrieveStatus::kStopped, result, {}};
            // What was read so far stays; the document's flags are left alone.
            return {RetrieveStatus::kItemFailed, result, s.step.failure};
        }
    }
    // Reached only when every applicable item was read.
    doc.SetModifiedFlag(true);
    return {};
}

namespace {

// The link is checked before the question, so nobody is asked to confirm an update that can't
// start. Without a confirm hook the update goes ahead unasked.
UpdateResult Update(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options)
{
    if (!IsOpen(connection)) {
        return {CommandResult::NotConnected(), UpdateOutcome::kNoConnection, {}};
    }
    if (options.confirm && !options.confirm(kOverwriteQuestion)) {
        return {CommandResult(), UpdateOutcome::kDeclined, {}};
    }
    ConsoleConfig& config = doc.m_config;
    ConsoleCommands commands(config);
    Runner runner(commands, options, kUpdateSteps);

    // The document's own pump maker decides; the console setup goes last.
    const bool tokheim = config.pumpMaker == kTokheim;
    // Must stay in the order of UpdateStep, since the loop picks the write by position: number 4
    // takes index 3, the hose assignment, and the same index finds its name and failure text.
    const Command writes[] = {
        &ConsoleCommands::WriteConfigVersion,
        &ConsoleCommands::WriteProductList,
        &ConsoleCommands::WriteTankAssignment,
        tokheim ? &ConsoleCommands::WriteTokheimHoseSetup : &ConsoleCommands::WriteHoseSetup,
        &ConsoleCommands::WriteReceiptHeader,
        &ConsoleCommands::WriteServiceTypes,
        &ConsoleCommands::WriteSelectTypes,
        &ConsoleCommands::WriteCardReaderFlags,
        &ConsoleCommands::WritePriceAssignment,
        &ConsoleCommands::WriteKeypadSetup,
        &ConsoleCommands::WriteBlendRatios,
        &ConsoleCommands::WriteTokheimPumpTypes,
        &ConsoleCommands::WriteConsoleSetup,
    };
    static_assert(std::size(writes) == kUpdateSteps);

    // Starts out as a success and is only ever downgraded. The reference below makes the result of
    // the update the place where the first failure is kept.
    UpdateResult update{CommandResult(), UpdateOutcome::kEverySent, {}};
    CommandResult& first = update.result;
    // The number counts from 1 for the progress display; the step and the table index are one
    // less.
    for (int number = 1; number <= kUpdateSteps; ++number) {
        const auto step = static_cast<UpdateStep>(number - 1);
        // A user's interrupt ends the update between two steps, pauses and all.
        if (StopRequested(options)) {
            KeepFirst(first, CommandResult::Stopped());
            update.outcome = UpdateOutcome::kStopped;
            return update;
        }
        if (UpdateStepApplies(step, doc)) {
            runner.Begin(number, UpdateStepName(step));
            const CommandResult result = (commands.*writes[number - 1])(*connection);
            // A failed item is recorded and reported at once, and the loop goes on, so the
            // remaining items still reach the console.
            if (!result.Ok()) {
                update.failed.push_back(step);
                if (options.itemFailed) options.itemFailed(step);
                KeepFirst(first, result);
            }
        }
        // Every step pauses, skipped or failed alike, so the console can store what it got.
        runner.Pause();
    }

    // Skipped steps leave the result untouched, so they don't stand in the way of a success; a
    // single failed write does.
    if (!first.Ok()) {
        update.outcome = UpdateOutcome::kSomeFailed;
        return update;
    }
    // A caller can supply its own clock; otherwise the system time is used. It is taken after the
    // last pause, so the stamp marks the end of the update.
    const std::time_t now = options.clock ? options.clock() : std::time(nullptr);
    doc.MarkSent(now);
    return update;
}

}  // namespace

// Wraps the update so that the hook runs exactly once for each way it can return, a missing
// connection and a declined question included.
UpdateResult UpdateAll(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options)
{
    UpdateResult update = Update(doc, connection, options);
    if (options.updated) options.updated(update);
    return update;
}

}  // namespace orvo
