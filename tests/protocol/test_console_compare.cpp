// Comparing with the console and verifying after sending, against the simulated console.
#include "simulated_station.h"

#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"
#include "support/strict_console.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

namespace orvo {
namespace {

using std::chrono::milliseconds;
using test::ScriptedMessages;

// Runs compare, send and verify against a simulated console and checks both the returned outcome
// and the message boxes shown to the user. The fixture starts a station whose document and console
// agree, so each test creates its own disagreement by editing doc or injecting a console fault.
// Comparing must leave the document as it was, while a send with verification reads the console
// back and updates the document's synchronisation fields only when that passes. A last test,
// without a station, ties the blend ratio step to the pump-maker table.
constexpr int kTokheim = 4;
constexpr const char* kRetrievedText = "Orvo configuration retrieved successfully!";

class ConsoleCompareTest : public test::SimulatedStationTest {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE is needed because a fatal failure inside StartStation returns
        // only from that helper; without it SetUp would carry on with a half-built station.
        ASSERT_NO_FATAL_FAILURE(StartStation(test::CornerFuel(kTokheim)));
        // Cleared so that a later IsModified() reflects what the comparison did, not the setup.
        doc.SetModifiedFlag(false);
        // Returns at once, so the sequence's waits cost no real time.
        sequence.wait = [](milliseconds) { return true; };
        // A fixed clock lets the last-sync text be compared exactly with
        // FormatLastSync(1700000000).
        sequence.clock = [] { return std::time_t{1700000000}; };
        sequence.progress = [this](const SequenceProgress& p) { progress.push_back(p.Text()); };
    }

    SequenceOptions sequence;
    std::vector<std::string> progress;
};

TEST_F(ConsoleCompareTest, AfterARetrieveThereAreNoDifferencesAndTheSystemIsUntouched)
{
    // Copied before the compare, so the DiffConfigs check below would catch console values written
    // into the document.
    const ConsoleConfig kept = doc.m_config;
    const ConsoleComparison comparison = test::CompareShown(doc, connection.get(), messages, sequence);
    EXPECT_EQ(comparison.result.Code(), 0);
    EXPECT_TRUE(comparison.Same());
    EXPECT_TRUE(messages.Shown().empty());  // no success box
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(DiffConfigs(doc.m_config, kept).empty());
    EXPECT_EQ(progress.front(), "Item 1 of 12: console setup");
}

TEST_F(ConsoleCompareTest, TwoEditedPricesAreExactlyTheDifferences)
{
    // Of the six prices set here only two differ from the console's. Prices are whole thousandths
    // and indexes start at 0, while the report counts from 1: index 2 with 2049 reads as "product
    // 3 ... 2.049".
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetPrices(5, 3199, 3299, 3499);
    const ConsoleComparison comparison = test::CompareShown(doc, connection.get(), messages, sequence);
    ASSERT_EQ(comparison.result.Code(), 0);
    EXPECT_EQ(ComparisonLines(comparison.differences),
              (std::vector<std::string>{"Prices, product 3, Self: console 1.999, file 2.049",
                                        "Prices, product 6, Full: console 3.399, file 3.499"}));
    EXPECT_EQ(doc.m_config.priceAssignment[2].selfPrice, 2049);  // the file's value stays
}

TEST_F(ConsoleCompareTest, AnEightHoseConsoleIsNotComparedOnPercentagesItsFramesDoNotCarry)
{
    // The file keeps blend percentages the Tokheim hose frame has no place for.
    const HoseSetup hose = doc.m_config.pumpSetup[1].hoses[0];
    ASSERT_EQ(doc.m_config.SetHose(1, 0, hose.product, hose.firstTank, 2, 40), 0);
    ASSERT_EQ(doc.m_config.SetHose(4, 7, 1, 1, 0, 100), 0);
    // Sent first so the hose edits reach the console as far as its frames allow; what could still
    // differ is the percentage, which the comparison has to leave out.
    const SendOutcome sent = test::SendShown(doc, connection.get(), messages, sequence, true);
    ASSERT_TRUE(sent.Succeeded(true));
    const ConsoleComparison comparison = test::CompareShown(doc, connection.get(), messages, sequence);
    ASSERT_EQ(comparison.result.Code(), 0);
    EXPECT_EQ(ComparisonLines(comparison.differences), std::vector<std::string>{});
    EXPECT_EQ(doc.m_config.pumpSetup[1].hoses[0].percent, 40) << "the file's value stays";
}

TEST_F(ConsoleCompareTest, AFailedReadIsReportedWithItsOwnBox)
{
    Faults("11/04:nak:4");
    // A real difference is planted so that the empty list below shows a failed read yields no
    // partial differences.
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    const ConsoleComparison comparison = test::CompareShown(doc, connection.get(), messages, sequence);
    EXPECT_NE(comparison.result.Code(), 0);
    // Same() needs a successful read as well as an empty list, otherwise this failure would pass
    // for a match.
    EXPECT_FALSE(comparison.Same());
    EXPECT_TRUE(comparison.differences.empty());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unable to retrieve the price assignment."});

    EXPECT_EQ(test::CompareShown(doc, nullptr, messages, sequence).result.Code(), kNotConnected);
}

TEST_F(ConsoleCompareTest, VerifyPassesAndRecordsTheSynchronisation)
{
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // Set beforehand so that the fall to 0 can only come from the verified send.
    doc.m_bNeedsSync = 1;
    const SendOutcome outcome = test::SendShown(doc, connection.get(), messages, sequence, true);
    EXPECT_TRUE(outcome.Succeeded(true));
    EXPECT_TRUE(outcome.verified);
    EXPECT_EQ(messages.LastText(), kVerificationPassedText);
    EXPECT_EQ(messages.Shown().back().icon, MessageIcon::kInformation);
    EXPECT_EQ(doc.m_bNeedsSync, 0);
    EXPECT_EQ(doc.m_strLastSync, COrvoConfigureDoc::FormatLastSync(1700000000));
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 2049);
    // Verification reads the console back, but the user must not see the retrieve's own success
    // box for it.
    for (const std::string& text : messages.Texts()) EXPECT_NE(text, kRetrievedText);
}

TEST_F(ConsoleCompareTest, TheUpdateIsToldOfBeforeItsVerificationReadsTheConsole)
{
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    std::vector<std::string> events;
    // Replaces the fixture's recorder. Events with a pump number are dropped, so the entries on
    // either side of "told" are whole items.
    sequence.progress = [&events](const SequenceProgress& p) {
        if (p.pump == 0) events.push_back(p.Text());
    };
    sequence.updated = [&events](const UpdateResult& update) { events.push_back("told: " + update.Text()); };
    const SendOutcome outcome = SendToConsole(doc, connection.get(), sequence, true);
    EXPECT_TRUE(outcome.Succeeded(true));
    const auto told = std::find(events.begin(), events.end(), "told: Orvo configuration updated successfully!");
    ASSERT_NE(told, events.end());
    EXPECT_EQ(*(told - 1), "Item 13 of 13: console setup");
    EXPECT_EQ(*(told + 1), "Item 1 of 12: console setup");  // the read-back's first item
}

TEST_F(ConsoleCompareTest, VerifyCatchesAWriteTheConsoleDroppedAndKeepsTheSystemUnsynchronised)
{
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // This second edit does arrive, so exactly one difference shows that verification singles out
    // the lost write.
    doc.m_config.SetProduct(2, "BIO", "Biodiesel");
    doc.m_bNeedsSync = 1;
    doc.m_strLastSync = "earlier";
    Faults("12/04:ignore");  // the price write is acknowledged and dropped
    const SendOutcome outcome = test::SendShown(doc, connection.get(), messages, sequence, true);
    EXPECT_EQ(outcome.result.Code(), 0);
    // An acknowledged write counts as sent even though the console dropped it; only the read-back
    // exposes the loss. Hence Succeeded(true), which demands verification, fails while
    // Succeeded(false) passes.
    EXPECT_TRUE(outcome.EverySent());
    EXPECT_FALSE(outcome.verified);
    EXPECT_FALSE(outcome.Succeeded(true));
    EXPECT_TRUE(outcome.Succeeded(false));
    ASSERT_EQ(outcome.verification.differences.size(), 1u);
    // Paths keep the zero-based index, so prices[2] is the "product 3" of the message text.
    EXPECT_EQ(outcome.verification.differences[0].path, "prices[2].self");
    const Message last = messages.Shown().back();
    EXPECT_EQ(last.icon, MessageIcon::kError);
    EXPECT_NE(last.text.find("\r\nPrices, product 3, Self: console 1.999, file 2.049"), std::string::npos);
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(doc.m_strLastSync, "earlier");
}

TEST_F(ConsoleCompareTest, VerifyLooksOnlyAtTheItemsThatWereSent)
{
    // Keypad setup off: the key codes are not sent, so the console's own stay and verify
    // does not hold them against the file; compare does.
    doc.m_bKeypadSetup = 0;
    doc.m_config.SetKeyCode(5, 12);
    EXPECT_EQ(ItemsSentBy(doc) & kItemKeypadSetup, 0u);
    const SendOutcome outcome = test::SendShown(doc, connection.get(), messages, sequence, true);
    EXPECT_TRUE(outcome.Succeeded(true));
    const ConsoleComparison comparison = test::CompareShown(doc, connection.get(), messages, sequence);
    ASSERT_EQ(comparison.differences.size(), 1u);
    EXPECT_EQ(comparison.differences[0].path, "keyCodes[5]");

    struct Case {
        int maker;
        ConfigItems blend, tokheim;
    };
    // Masking with one flag gives that flag or 0, so each row holds the expected result directly:
    // maker 4 sends both items, maker 2 only blend ratios, maker 5 neither.
    for (const Case& c : {Case{kTokheim, kItemBlendRatios, kItemTokheimPumpTypes}, Case{2, kItemBlendRatios, 0u},
                          Case{5, 0u, 0u}}) {
        doc.m_config.pumpMaker = c.maker;
        EXPECT_EQ(ItemsSentBy(doc) & kItemBlendRatios, c.blend) << c.maker;
        EXPECT_EQ(ItemsSentBy(doc) & kItemTokheimPumpTypes, c.tokheim) << c.maker;
    }
}

TEST_F(ConsoleCompareTest, ADeclinedOrFailedSendIsNotVerified)
{
    messages.Answer(MessageAnswer::kNo);
    SendOutcome declined = test::SendShown(doc, connection.get(), messages, sequence, true);
    // Declining is not an error, so the code stays 0 and only EverySent() and the update outcome
    // tell it from a completed send.
    EXPECT_EQ(declined.result.Code(), 0);
    EXPECT_FALSE(declined.EverySent());
    EXPECT_EQ(declined.update, UpdateOutcome::kDeclined);
    EXPECT_EQ(messages.Shown().size(), 1u);  // the question only: nothing read back

    messages.Clear();
    Faults("12/06:nak:4");
    doc.m_bNeedsSync = 1;
    SendOutcome failed = test::SendShown(doc, connection.get(), messages, sequence, true);
    EXPECT_NE(failed.result.Code(), 0);
    EXPECT_FALSE(failed.EverySent());
    EXPECT_EQ(failed.update, UpdateOutcome::kSomeFailed);
    // The last box is the update failure, so no verification message followed it.
    EXPECT_EQ(messages.LastText(), "Error! Some or all configuration items failed to update.");
    EXPECT_EQ(doc.m_bNeedsSync, 1);
}

// Which makers carry blend ratios is the pump-maker table's to say, for the send, its
// verification and the retrieve alike; makers the table does not know behave like APS.
TEST(BlendRatios, GoOutAndAreComparedForTheMakersTheTableSays)
{
    // Runs past both ends of the makers used above, so values such as -1 exercise the fallback
    // too.
    for (int maker = -1; maker <= 7; ++maker) {
        SCOPED_TRACE(maker);
        COrvoConfigureDoc doc;
        doc.m_config.pumpMaker = maker;
        const bool carried = FactsFor(maker).transfersBlendRatios;
        EXPECT_EQ(UpdateStepApplies(UpdateStep::kBlendRatios, doc), carried);
        EXPECT_EQ((ItemsSentBy(doc) & kItemBlendRatios) != 0, carried);
        // Pins the table itself; the two checks above only prove that send and verification agree
        // with it, and would still pass if an entry changed.
        EXPECT_EQ(carried, maker == static_cast<int>(PumpMaker::kBennett) ||
                               maker == static_cast<int>(PumpMaker::kTokheim));
    }
}

}  // namespace
}  // namespace orvo
