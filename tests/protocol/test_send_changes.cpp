// Sending only what changed: the plan as a table, and the whole sequence against the
// simulated console with a trace of the frames written.
#include "simulated_station.h"

#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/run_send.h"
#include "protocol/send_changes.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace orvo {
namespace {

using std::chrono::milliseconds;
using test::CornerFuel;
using test::ScriptedMessages;
using Steps = std::vector<UpdateStep>;

// The maker decides what travels. In the cases below Tokheim uses the eight-hose format, which
// carries no percent, Wayne the seven-hose format, which does; blend ratios go out for Bennett and
// not for Wayne, pump types for Tokheim and not for Wayne.
constexpr int kBennett = 2;
constexpr int kTokheim = 4;
constexpr int kWayne = 5;

// Keeps only the kind and order of the steps, so that a plan can be compared with a short list
// without its frames.
Steps StepsOf(const ChangePlan& plan)
{
    Steps steps;
    for (const PlannedStep& s : plan.steps) steps.push_back(s.step);
    return steps;
}

// --- the plan ------------------------------------------------------------------------------

TEST(PlanChangesTest, OnlyTheItemsThatTravelDifferentlyGoBetweenVersionAndSetup)
{
    using U = UpdateStep;
    struct Case {
        const char* name;
        int maker;
        // Stands in the document, not in its configuration: it decides whether changed key codes
        // are sent at all.
        int keypadSetup;
        // Applied to the file's copy only, so what it changes is the whole difference between file
        // and console.
        void (*edit)(ConsoleConfig& file);
        Steps expected;
        std::vector<int> pumps;  // of the hose step
    };
    // Two rules run through the table. A plan with anything to send opens with the version and
    // closes with the console setup, even where the setup itself is unchanged. An edit that the
    // frames do not carry gives an empty plan, without those two steps.
    const Case cases[] = {
        {"unchanged", kTokheim, 1, [](ConsoleConfig&) {}, {}, {}},
        {"two prices",
         kTokheim,
         1,
         [](ConsoleConfig& f) {
             // Indices count from 0 and prices are in thousandths: this is product 3 at 2.049. Two
             // changed products still make a single price step.
             f.SetPrices(2, 2049, 2099, 2199);
             f.SetPrices(5, 3199, 3299, 3499);
         },
         {U::kConfigVersion, U::kPriceAssignment, U::kConsoleSetup},
         {}},
        {"console setup alone",
         kWayne,
         0,
         [](ConsoleConfig& f) { f.SetMaxPreset(400); },
         {U::kConfigVersion, U::kConsoleSetup},
         {}},
        {"key codes without keypad setup", kWayne, 0, [](ConsoleConfig& f) { f.SetKeyCode(3, 9); }, {}, {}},
        {"key codes with keypad setup",
         kWayne,
         1,
         [](ConsoleConfig& f) { f.SetKeyCode(3, 9); },
         {U::kConfigVersion, U::kKeypadSetup, U::kConsoleSetup},
         {}},
        {"a percent alone in the eight-hose format",
         kTokheim,
         1,
         [](ConsoleConfig& f) { f.pumpSetup[2].hoses[0].percent = 30; },
         {},
         {}},
        {"a hose in the eight-hose format",
         kTokheim,
         1,
         [](ConsoleConfig& f) { f.SetHose(2, 7, 1, 1, 0, 0); },
         {U::kConfigVersion, U::kHoseSetup, U::kConsoleSetup},
         {3}},
        {"hose H in the seven-hose format",
         kWayne,
         0,
         [](ConsoleConfig& f) { f.SetHose(2, 7, 1, 1, 0, 0); },
         {},
         {}},
        {"hoses of pumps 3 and 7",
         kWayne,
         0,
         [](ConsoleConfig& f) {
             // Pump indices 2 and 6 appear in the plan as pump numbers 3 and 7.
             f.SetHose(2, 0, 1, 1, 0, 0);
             f.SetHose(6, 3, 2, 1, 0, 50);
         },
         {U::kConfigVersion, U::kHoseSetup, U::kConsoleSetup},
         {3, 7}},
        {"blend ratios on Wayne", kWayne, 0, [](ConsoleConfig& f) { f.SetBlendRatio(1, 30); }, {}, {}},
        {"blend ratios on Bennett",
         kBennett,
         0,
         [](ConsoleConfig& f) { f.SetBlendRatio(1, 30); },
         {U::kConfigVersion, U::kBlendRatios, U::kConsoleSetup},
         {}},
        {"pump types on Wayne", kWayne, 0, [](ConsoleConfig& f) { f.SetTokheimPumpType(1, 1); }, {}, {}},
        {"pump types on Tokheim",
         kTokheim,
         0,
         [](ConsoleConfig& f) { f.SetTokheimPumpType(1, 1); },
         {U::kConfigVersion, U::kTokheimPumpTypes, U::kConsoleSetup},
         {}},
        {"a card reader flag the frame carries as 1",
         kWayne,
         0,
         [](ConsoleConfig& f) { f.pumpSetup[0].hasCardReader = 2; },
         {},
         {}},
        {"several items keep the update's order",
         kWayne,
         0,
         [](ConsoleConfig& f) {
             // The edits are made with the prices first, yet the plan puts the product list first
             // and the prices last before the setup. The order comes from the update sequence, not
             // from the order of the edits.
             f.SetPrices(0, 1000, 1000, 1000);
             f.SetServiceType(1, 1);
             f.SetProduct(0, "UNL", "Unleaded");
             f.SetReceiptLine(3, "Thank you");
         },
         {U::kConfigVersion, U::kProductList, U::kReceiptHeader, U::kServiceTypes, U::kPriceAssignment,
          U::kConsoleSetup},
         {}},
    };
    for (const Case& c : cases) {
        ConsoleConfig console = CornerFuel(c.maker);
        // Needed by the card reader case: the file's 2 differs from this 1 in memory, but both
        // travel as 1, so nothing may be planned.
        console.pumpSetup[0].hasCardReader = 1;
        COrvoConfigureDoc doc;
        doc.m_config = console;
        doc.m_bKeypadSetup = c.keypadSetup;
        c.edit(doc.m_config);
        const ChangePlan plan = PlanChanges(console, doc);
        EXPECT_EQ(StepsOf(plan), c.expected) << c.name;
        // The pump list is looked at only where the plan has a hose step. In the other rows it
        // stays empty and is not compared.
        for (const PlannedStep& s : plan.steps) {
            if (s.step == UpdateStep::kHoseSetup) {
                EXPECT_EQ(s.pumps, c.pumps) << c.name;
            }
        }
    }
}

TEST(PlanChangesTest, AnotherPumpMakerOnTheConsoleSendsEveryItemOfTheFile)
{
    const ConsoleConfig console = CornerFuel(kWayne);
    COrvoConfigureDoc doc;
    doc.m_config = CornerFuel(kTokheim);
    doc.m_bKeypadSetup = 1;
    const ChangePlan plan = PlanChanges(console, doc);
    // Of the 13 steps twelve have one frame each and the hose step has sixteen, one per pump,
    // which makes 28 frames. Keypad setup is switched on above, so it counts among them.
    EXPECT_EQ(plan.steps.size(), 13u);
    EXPECT_EQ(plan.FrameCount(), 12u + 16u);
    // Byte 2 of a frame is its item code. The file's maker picks the hose format, not the maker
    // the console holds at the moment.
    EXPECT_EQ(plan.steps[3].frames.front()[2], item_code::kTokheimHoseSetup);
}

TEST(PlanChangesTest, ALimitedScopeComparesOnlyItsItemsAndClosesWithTheConsolesOwnSetup)
{
    using U = UpdateStep;
    // With this scope only prices are compared. Other differences between file and console neither
    // cause a send nor travel with one.
    constexpr ConfigItems kPrices = kItemPriceAssignment;
    struct Case {
        const char* name;
        int consoleMaker;
        ConfigItems scope;
        void (*edit)(ConsoleConfig& file);
        Steps expected;
        // Tells whose values the closing setup frame carries: true for the console's own, false
        // for the file's. Rows with an empty plan have no such frame, and their value is not used.
        bool setupAsHeld;
    };
    const Case cases[] = {
        {"a price",
         kWayne,
         kPrices,
         [](ConsoleConfig& f) { f.SetPrices(2, 2049, 2099, 2199); },
         {U::kConfigVersion, U::kPriceAssignment, U::kConsoleSetup},
         true},
        {"a price and the console setup",
         kWayne,
         kPrices,
         [](ConsoleConfig& f) {
             f.SetPrices(2, 2049, 2099, 2199);
             // The preset lies outside the scope, so the setup frame that closes this send must
             // still carry the console's own preset and not 400.
             f.SetMaxPreset(400);
         },
         {U::kConfigVersion, U::kPriceAssignment, U::kConsoleSetup},
         true},
        {"the console setup alone", kWayne, kPrices, [](ConsoleConfig& f) { f.SetMaxPreset(400); }, {}, false},
        {"other items alone",
         kWayne,
         kPrices,
         [](ConsoleConfig& f) {
             f.SetReceiptLine(3, "Thank you");
             f.SetHose(2, 0, 1, 1, 0, 0);
         },
         {},
         false},
        {"a price with the console on another pump maker",
         kTokheim,
         kPrices,
         [](ConsoleConfig& f) { f.SetPrices(2, 2049, 2099, 2199); },
         {U::kConfigVersion, U::kPriceAssignment, U::kConsoleSetup},
         true},
        {"the console setup in the scope",
         kWayne,
         kPrices | kItemConsoleSetup,
         [](ConsoleConfig& f) { f.SetMaxPreset(400); },
         {U::kConfigVersion, U::kConsoleSetup},
         false},
    };
    for (const Case& c : cases) {
        ConsoleConfig console = CornerFuel(c.consoleMaker);
        COrvoConfigureDoc doc;
        // The file is Wayne in every row. The row with a Tokheim console therefore differs in its
        // maker too, and still only the price may be planned.
        doc.m_config = CornerFuel(kWayne);
        c.edit(doc.m_config);
        const ChangePlan plan = PlanChanges(console, doc, c.scope);
        EXPECT_EQ(StepsOf(plan), c.expected) << c.name;
        EXPECT_EQ(plan.scope, c.scope) << c.name;
        // An empty plan has no last step, so steps.back() below would be undefined.
        if (plan.Empty()) continue;
        const PlannedStep& setup = plan.steps.back();
        EXPECT_EQ(setup.asHeld, c.setupAsHeld) << c.name;
        const ConsoleConfig& carried = c.setupAsHeld ? console : doc.m_config;
        // The whole frame is compared, so one setup value taken from the wrong side is enough to
        // fail.
        EXPECT_EQ(setup.frames.front(),
                  BuildFrame(frame_class::kWriteItem, item_code::kConsoleSetup, item_data::ConsoleSetup(carried)))
            << c.name;
        // Only what the scope changes is named.
        for (const FieldDifference& d : PlannedDifferences(console, doc, plan)) {
            // A limited plan still holds a setup step, so its differences could slip into the
            // list. Each path is mapped back to its item and must lie in the scope.
            EXPECT_NE(ItemOfPath(d.path) & c.scope, 0u) << c.name << ": " << d.path;
        }
    }
}

TEST(PlanChangesTest, TheDifferencesNameOnlyWhatTheFramesCarry)
{
    const ConsoleConfig console = CornerFuel(kTokheim);
    COrvoConfigureDoc doc;
    doc.m_config = console;
    // Only the first of the three prices differs from what the console holds, so a single price
    // line is expected below, although the call sets all three.
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetHose(2, 0, 1, 1, 0, 30);  // pump 3: the product goes, the percent does not
    doc.m_config.SetHose(5, 1, 0, 0, 0, 20);  // pump 6: only a percent, nothing to send
    const ChangePlan plan = PlanChanges(console, doc);
    std::vector<std::string> lines;
    for (const FieldDifference& d : PlannedDifferences(console, doc, plan)) {
        lines.push_back(FormatComparison(d, "console", "file"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Pump 3, hose A, Product: console Unassigned, file 1",
                                               "Pump 3, hose A, First tank: console Unassigned, file 1",
                                               "Prices, product 3, Self: console 1.999, file 2.049"}));
    // Step 0 is the version, so the hoses are step 1 and the prices step 2.
    EXPECT_EQ(plan.steps[1].LogText(), "Sent hose assignment, pump 3.");
    EXPECT_EQ(plan.steps[2].LogText(), "Sent price assignment.");
}

// --- against the simulated console -----------------------------------------------------

class SendChangesTest : public test::SimulatedStationTest {
protected:
    // Starts a simulated console with the maker's configuration and points the send's hooks at the
    // lists below. The lists are not emptied, so a test that calls it twice has to clear them
    // itself.
    void Start(int maker)
    {
        ASSERT_NO_FATAL_FAILURE(StartStation(CornerFuel(maker)));
        // Known values in both fields let a test tell a send that recorded its success from one
        // that left them alone.
        doc.m_bNeedsSync = 1;
        doc.m_strLastSync = "earlier";
        SequenceOptions& sequence = options_.sequence;
        // Notes the pause and returns at once, so the tests do not spend the sequence's one-second
        // waits. Returning true lets the sequence go on.
        sequence.wait = [this](milliseconds pause) {
            pauses.push_back(pause);
            return true;
        };
        // A fixed time makes the recorded time of the last synchronisation predictable.
        sequence.clock = [] { return std::time_t{1700000000}; };
        sequence.progress = [this](const SequenceProgress& p) { progress.push_back(p.Text()); };
        // Every write frame: its code, and the pump of a hose frame.
        sequence.hooks.aboutToSend = {
            [this](const std::uint8_t* frame, std::size_t, std::uint32_t) {
                // Read requests pass through the same hook and are left out, so the trace shows
                // only what could change the console.
                if (frame[1] != frame_class::kWriteItem) return;
                char text[16];
                const bool hose = frame[2] == item_code::kHoseSetup || frame[2] == item_code::kTokheimHoseSetup;
                // Byte 5 is the first data byte, which holds the pump number in a hose frame. Pump
                // 7 in the eight-hose format gives "12/7", the price frame just "04". With the
                // shorter format the extra argument is ignored.
                std::snprintf(text, sizeof text, hose ? "%02X/%d" : "%02X", frame[2], frame[5]);
                written.push_back(text);
            },
            0};
        options_.itemSent = [this](const std::string& text) { logged.push_back(text); };
    }
    SendChangesOutcome Send() { return test::SendChangesShown(doc, connection.get(), messages, options_); }
    SequenceOptions& sequence() { return options_.sequence; }

    SendChangesOptions options_;
    std::vector<std::string> written;
    std::vector<std::string> logged;
    std::vector<std::string> progress;
    std::vector<milliseconds> pauses;
};

TEST_F(SendChangesTest, TwoPricesSendVersionPricesAndSetupAndVerify)
{
    Start(kTokheim);
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetPrices(5, 3199, 3299, 3499);
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kVerified);
    EXPECT_EQ(written, (std::vector<std::string>{"15", "04", "0A"}));
    // One pause of a second for each of the three items sent.
    EXPECT_EQ(pauses, std::vector<milliseconds>(3, milliseconds(1000)));
    EXPECT_EQ(logged, (std::vector<std::string>{"Sent configuration version.", "Sent price assignment.",
                                                "Sent console setup."}));
    EXPECT_EQ(outcome.sentItems, logged);
    // The pre-read counts twelve items, the send only what goes out.
    EXPECT_EQ(progress.front(), "Item 1 of 12: console setup");
    EXPECT_EQ(progress[progress.size() - 2], "Item 2 of 3: price assignment");
    EXPECT_EQ(progress.back(), "Item 3 of 3: console setup");
    // The console's own store is checked as well, so the result does not rest on the outcome
    // alone. The third price of SetPrices() is the Full one.
    EXPECT_EQ(console->Config().priceAssignment[5].fullPrice, 3499);
    EXPECT_EQ(doc.m_bNeedsSync, 0);
    EXPECT_EQ(doc.m_strLastSync, COrvoConfigureDoc::FormatLastSync(1700000000));
    EXPECT_EQ(messages.Shown().front().icon, MessageIcon::kWarning);  // the question came first
    EXPECT_NE(messages.Shown().front().text.find("Prices, product 6, Full: console 3.399, file 3.499"),
              std::string::npos);
    EXPECT_EQ(messages.LastText(), "Orvo configuration updated successfully!");
}

TEST_F(SendChangesTest, LimitedToThePricesOnlyTheyAreReadComparedAndVerified)
{
    Start(kWayne);
    const ConsoleConfig before = console->Config();
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetMaxPreset(400);  // outside the scope: the console keeps its own
    doc.m_config.SetReceiptLine(1, "Open 24 hours");
    std::vector<std::string> reads;
    // Replaces the hook set by Start(), which drops reads. Here the order of the reads is part of
    // what is tested.
    sequence().hooks.aboutToSend = {[this, &reads](const std::uint8_t* frame, std::size_t, std::uint32_t) {
                                        char text[8];
                                        std::snprintf(text, sizeof text, "%02X", frame[2]);
                                        (frame[1] == frame_class::kReadItem ? reads : written).push_back(text);
                                    },
                                    0};
    std::vector<std::string> shown;
    options_.scope = kItemPriceAssignment;
    options_.confirm = [&shown](const ChangeSet& changes) {
        shown = ComparisonLines(changes.differences);
        return true;
    };
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kVerified);
    // The console setup and the prices, then the prices once more to verify them.
    EXPECT_EQ(reads, (std::vector<std::string>{"0A", "04", "04"}));
    EXPECT_EQ(written, (std::vector<std::string>{"15", "04", "0A"}));
    EXPECT_EQ(shown, std::vector<std::string>{"Prices, product 3, Self: console 1.999, file 2.049"});
    // The state before plus the prices alone. The new preset and receipt line would show up as
    // differences if either had reached the console.
    ConsoleConfig expected = before;
    expected.SetPrices(2, 2049, 2099, 2199);
    EXPECT_TRUE(DiffConfigs(console->Config(), expected).empty());
    EXPECT_EQ(outcome.readBack.priceAssignment[2].selfPrice, 2049);
    // Nothing says the console holds the rest of the file.
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(doc.m_strLastSync, "earlier");

    reads.clear();
    written.clear();
    // The file still differs in its preset and receipt line, but not in the prices, so nothing is
    // sent. There is no third read either, as there is nothing to verify.
    EXPECT_EQ(Send().status, SendChangesStatus::kNothingToSend);
    EXPECT_EQ(reads, (std::vector<std::string>{"0A", "04"}));
    EXPECT_TRUE(written.empty());
    // A limited comparison that finds nothing does not count as synchronised, unlike the
    // comparison of the whole file further down.
    EXPECT_EQ(doc.m_strLastSync, "earlier");
}

TEST_F(SendChangesTest, OnePumpsHosesSendOnlyThatPumpsFrame)
{
    Start(kTokheim);
    // Index 6 is pump 7 and index 2 its third hose. The pump number, not the index, stands in the
    // frame and in the log text.
    doc.m_config.SetHose(6, 2, 3, 1, 0, 0);
    EXPECT_EQ(Send().status, SendChangesStatus::kVerified);
    EXPECT_EQ(written, (std::vector<std::string>{"15", "12/7", "0A"}));
    EXPECT_EQ(logged[1], "Sent hose assignment, pump 7.");
    EXPECT_EQ(console->Config().pumpSetup[6].hoses[2].product, 3);

    Start(kWayne);
    written.clear();
    logged.clear();
    doc.m_config.SetHose(2, 0, 3, 1, 0, 0);
    // Wayne's format carries the percent, so the 25 has to arrive at the console, which is checked
    // at the end.
    doc.m_config.SetHose(6, 1, 3, 1, 0, 25);
    EXPECT_EQ(Send().status, SendChangesStatus::kVerified);
    EXPECT_EQ(written, (std::vector<std::string>{"15", "05/3", "05/7", "0A"}));
    // Two hose frames go out, but they belong to one step and are logged as one text naming both
    // pumps.
    EXPECT_EQ(logged[1], "Sent hose assignment, pumps 3, 7.");
    EXPECT_EQ(console->Config().pumpSetup[6].hoses[1].percent, 25);
}

TEST_F(SendChangesTest, AnUnchangedSystemSendsNothingAndCountsAsSynchronised)
{
    Start(kWayne);
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kNothingToSend);
    // Nothing to send counts as a success, so a caller must look at the status to learn whether
    // anything was written.
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kAlreadyHeldText});
    // The whole file was compared and found equal, so the document is marked as in step with the
    // console without a single write.
    EXPECT_EQ(doc.m_bNeedsSync, 0);
    EXPECT_EQ(doc.m_strLastSync, COrvoConfigureDoc::FormatLastSync(1700000000));
}

TEST_F(SendChangesTest, AValueChangedAtTheKeypadShowsBeforeAnythingIsSent)
{
    Start(kTokheim);
    ConsoleConfig atKeypad = console->Config();
    // Only the Self price differs from the file, 3.250 against 3.199. The file was not edited
    // here, so sending it would undo what was entered at the console.
    atKeypad.SetPrices(5, 3250, 3299, 3399);
    console->SetConfig(atKeypad);
    doc.m_config.SetReceiptLine(1, "Open 24 hours");
    std::vector<std::string> shown;
    options_.confirm = [&shown](const ChangeSet& changes) {
        shown = ComparisonLines(changes.differences);
        return false;  // the user keeps the console's price
    };
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kDeclined);
    EXPECT_TRUE(outcome.NothingSent());
    // The user is shown both the intended receipt change and the price that would be overwritten.
    // Receipt lines are compared at their padded width of 20 characters, so the blank line prints
    // as 20 spaces.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Receipt header, Line 2: console \"                    \", file \"Open 24 hours       \"",
                         "Prices, product 6, Self: console 3.250, file 3.199"}));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(console->Config().priceAssignment[5].selfPrice, 3250);
    EXPECT_EQ(doc.m_bNeedsSync, 1);
}

TEST_F(SendChangesTest, APreReadFailureSendsNothing)
{
    Start(kTokheim);
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // Four NAKs in a row make the price read fail. A plan drawn up from an incomplete read could
    // miss differences, so the send ends here.
    Faults("11/04:nak:4");
    bool keptCopy = false;
    // The copy before a send is made from what was read, so it must not be made when the read has
    // failed.
    options_.beforeSend = [&keptCopy](const COrvoConfigureDoc&) { keptCopy = true; };
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kReadFailed);
    EXPECT_NE(outcome.result.Code(), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(keptCopy);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unable to retrieve the price assignment."});
    EXPECT_EQ(doc.m_strLastSync, "earlier");

    // Without a connection the call returns kNotConnected as its result code.
    EXPECT_EQ(test::SendChangesShown(doc, nullptr, messages, options_).result.Code(), kNotConnected);
}

TEST_F(SendChangesTest, AnIgnoredPriceWriteFailsVerificationAndKeepsTheSystemUnsynchronised)
{
    Start(kTokheim);
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // The price write goes through without an error but the console keeps its old price. Only
    // reading back brings that out, which is why all three frames are in the trace.
    Faults("12/04:ignore");
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kNotVerified);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(written, (std::vector<std::string>{"15", "04", "0A"}));
    ASSERT_EQ(outcome.verification.differences.size(), 1u);
    // Paths count from 0 where the shown text counts from 1: prices[2] is product 3.
    EXPECT_EQ(outcome.verification.differences[0].path, "prices[2].self");
    EXPECT_EQ(messages.Shown().back().icon, MessageIcon::kError);
    EXPECT_NE(messages.LastText().find("Prices, product 3, Self: console 1.999, file 2.049"), std::string::npos);
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(doc.m_strLastSync, "earlier");
}

TEST_F(SendChangesTest, AFailedWriteIsReportedTheSetupStillGoesAndNothingIsRecorded)
{
    Start(kWayne);
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetProduct(2, "BIO", "Biodiesel");
    // Starts out as in step with the console, so the 1 checked at the end can only come from the
    // failed send.
    doc.m_bNeedsSync = 0;
    Faults("12/04:nak:4");
    const SendChangesOutcome outcome = Send();
    EXPECT_EQ(outcome.status, SendChangesStatus::kSendFailed);
    EXPECT_FALSE(outcome.NothingSent());
    // The price item is absent because only items that got through are logged. The sequence does
    // not break off at the failure: the closing setup is still sent.
    EXPECT_EQ(logged, (std::vector<std::string>{"Sent configuration version.", "Sent product list.",
                                                "Sent console setup."}));
    const std::vector<std::string> texts = messages.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "\r\nUnable to update the price assignment.\r\n"),
              texts.end());
    EXPECT_EQ(messages.LastText(), "Error! Some or all configuration items failed to update.");
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(doc.m_strLastSync, "earlier");
}

TEST_F(SendChangesTest, SendingAHistoryEntryPutsTheConsoleBack)
{
    Start(kTokheim);
    const ConsoleConfig original = console->Config();
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("send-changes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string system = (folder / "station.ocf").string();
    // The history is kept per system file, so the document is saved under that path before entries
    // are added to it.
    ASSERT_TRUE(doc.OnSaveDocument(system).ok);

    // Called before the first write with the state that the send is about to replace. A failing
    // ASSERT leaves only this callback, not the test.
    options_.beforeSend = [&system](const COrvoConfigureDoc& before) {
        ASSERT_TRUE(AddHistoryEntry(before, system, HistoryKind::kBeforeSend, 1700000000).ok);
    };
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetHose(6, 2, 3, 1, 0, 0);
    ASSERT_EQ(Send().status, SendChangesStatus::kVerified);
    // Makes sure the first send did change the console. Otherwise the comparison at the end would
    // prove nothing.
    EXPECT_FALSE(DiffConfigs(console->Config(), original).empty());

    const std::vector<HistoryEntry> entries = ListHistory(system);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, HistoryKind::kBeforeSend);
    COrvoConfigureDoc earlier;
    ASSERT_TRUE(LoadHistoryEntry(entries[0].path, earlier).ok);
    written.clear();
    // Switched off so that the way back does not add a second history entry.
    options_.beforeSend = nullptr;
    EXPECT_EQ(test::SendChangesShown(earlier, connection.get(), messages, options_).status,
              SendChangesStatus::kVerified);
    // Going back is a send like any other: only the differing items travel, with the hoses before
    // the prices.
    EXPECT_EQ(written, (std::vector<std::string>{"15", "12/7", "04", "0A"}));
    EXPECT_TRUE(DiffConfigs(console->Config(), original).empty());
    std::filesystem::remove_all(folder);
}

// The one send every front end takes, told only through its hooks: which stage runs on the
// link, what is asked, what is kept, in the order they happen.
class RunSendTest : public SendChangesTest {
protected:
    // Has to run after Start(), whose itemSent hook it replaces so that the sent items land in the
    // same list as the stages.
    void Hook()
    {
        // Stands in for a front end that runs the link work on a worker; here it runs at once, on
        // the fixture's connection. The return value tells only whether the work was run, not
        // whether it succeeded.
        options_.onLink = [this](SendStage stage, const std::function<bool(Connection*)>& work) {
            const char* name = stage == SendStage::kReading ? "read" : "send";
            events.push_back(std::string(name) + ":");
            // Plays a worker that could not be started: the stage is noted as begun, but the work
            // is never called.
            if (!linkRuns) return false;
            const bool ok = work(connection.get());
            events.push_back(std::string(name) + (ok ? " ok" : " failed"));
            return true;
        };
        options_.prepared = [this](const ChangeSet& changes) {
            events.push_back("prepared " + std::to_string(changes.differences.size()) + " difference");
        };
        options_.confirm = [this](const ChangeSet&) {
            events.push_back("confirm");
            return answer;
        };
        options_.beforeSend = [this](const COrvoConfigureDoc&) { events.push_back("before-send copy"); };
        options_.itemSent = [this](const std::string& text) { events.push_back(text); };
        options_.finished = [this](const SendChangesOutcome& outcome) {
            events.push_back("finished: " + outcome.Text());
        };
        options_.keepSent = [this](const COrvoConfigureDoc& sent) {
            // Notes the state of the sync flag at the time of the call, which shows whether the
            // document was updated before it was handed over.
            events.push_back(std::string("history") + (sent.m_bNeedsSync == 0 ? ", in sync" : ", needing sync"));
        };
    }
    SendChangesOutcome Run() { return RunSend(doc, nullptr, options_); }

    std::vector<std::string> events;
    bool answer = true;
    bool linkRuns = true;
};

TEST_F(RunSendTest, EveryStageInItsOrderAndNoBoxOfItsOwn)
{
    Start(kTokheim);
    Hook();
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    const SendChangesOutcome outcome = Run();
    EXPECT_EQ(outcome.status, SendChangesStatus::kVerified);
    // The order carries three rules: the copy is made before the first item goes out, the outcome
    // is told while the send stage is still running, hence before "send ok", and the history is
    // kept only after the work has returned.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "read:", "read ok", "prepared 1 difference", "confirm", "send:", "before-send copy",
                          "Sent configuration version.", "Sent price assignment.", "Sent console setup.",
                          "finished: Orvo configuration updated successfully!", "send ok", "history, in sync"}));
    // RunSend() shows no message itself. Whatever the user is to see has to come from the hooks.
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(RunSendTest, WhereItEndsEarlyTheLaterStagesDoNotRun)
{
    struct Case {
        const char* name;
        bool change;
        bool answer;
        bool linkRuns;
        const char* faults;
        SendChangesStatus status;
        // The full list of events, so a later stage that ran after all would fail the comparison.
        // None of the rows ends with a history entry.
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"declined",
         true,
         false,
         true,
         "",
         SendChangesStatus::kDeclined,
         {"read:", "read ok", "prepared 1 difference", "confirm", "finished: "}},
        {"nothing differs",
         false,
         true,
         true,
         "",
         SendChangesStatus::kNothingToSend,
         {"read:", "read ok", "prepared 0 difference", "finished: The Orvo already holds this configuration."}},
        {"no worker for the read", true, true, false, "", SendChangesStatus::kReadFailed, {"read:", "finished: "}},
        {"the read fails",
         true,
         true,
         true,
         "11/0A:nak:*",
         SendChangesStatus::kReadFailed,
         {"read:", "finished: ", "read failed"}},
        {"a write fails",
         true,
         true,
         true,
         "12/04:nak:*",
         SendChangesStatus::kSendFailed,
         {"read:", "read ok", "prepared 1 difference", "confirm", "send:", "before-send copy",
          "Sent configuration version.", "Sent console setup.",
          "finished: Error! Some or all configuration items failed to update.", "send failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh console and document. The row without a change expects 0
        // differences, although the row before it has edited the prices.
        Start(kTokheim);
        Hook();
        answer = c.answer;
        linkRuns = c.linkRuns;
        // An empty script means no faults, and Faults() is then not called.
        if (*c.faults != '\0') Faults(c.faults);
        if (c.change) doc.m_config.SetPrices(2, 2049, 2099, 2199);
        EXPECT_EQ(Run().status, c.status);
        EXPECT_EQ(events, c.events);
        // Ends this row's station before the next one starts. The framework calls TearDown() once
        // more after the last row, so it has to bear a second call.
        TearDown();
        events.clear();
        written.clear();
    }
}

TEST_F(RunSendTest, TheReadFailureIsToldByTheReadNotByTheSend)
{
    Start(kTokheim);
    Hook();
    Faults("11/0A:nak:*");
    const SendChangesOutcome outcome = Run();
    EXPECT_EQ(outcome.status, SendChangesStatus::kReadFailed);
    // The outcome's own text stays empty on a failed read; the reason is found in the read's
    // result. A front end that prints only the outcome would show nothing.
    EXPECT_EQ(outcome.Text(), "");
    EXPECT_EQ(outcome.changes.read.status, RetrieveStatus::kItemFailed);
    EXPECT_EQ(outcome.changes.read.Text(), "Unable to retrieve the console setup.");
    EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace orvo
