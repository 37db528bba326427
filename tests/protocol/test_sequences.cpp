/*
 * Runs the retrieve and update sequences against a fake serial device with a console behind it,
 * and checks which command codes went out, in what order, what the user was shown and what became
 * of the document. The fixture replaces waiting, progress and the clock with recorders or fixed
 * values, so a sequence finishes at once and leaves lists to compare. Frames of class 0x11 are the
 * reads and 0x12 the writes; faults are set on the console before a run. The tests at the end need
 * no device: they pin outcome texts, default timings and the cancel token.
 */
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/sequences.h"
#include "support/console_on_device.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvo {
namespace {

using std::chrono::milliseconds;
using test::ConsoleOnDevice;
using test::FakeSerialDevice;
using test::ScriptedMessages;

// The maker decides the command list: Bennett adds 0x13, while Tokheim swaps 0x05 for 0x12 and
// adds 0x13 and 0x14.
constexpr int kWayne = 5, kBennett = 2, kTokheim = 4;

class SequencesTest : public ::testing::Test {
protected:
    SequencesTest()
        : device(std::make_shared<FakeSerialDevice>()), console(*device), connection(test::OpenOver(device))
    {
        // Returns at once, so an update's thirteen one-second pauses cost no time, and keeps each
        // requested length for the checks.
        options.wait = [this](milliseconds d) {
            pauses.push_back(d);
            return true;
        };
        options.progress = [this](const SequenceProgress& p) { progress.push_back(p.Text()); };
        // A fixed time makes the last-sync text predictable; the update test formats the same
        // number and compares.
        options.clock = [] { return std::time_t{1700000000}; };
    }

    // Must stay declared before console and connection: members are initialised in declaration
    // order, and both of those are built from the device.
    std::shared_ptr<FakeSerialDevice> device;
    ConsoleOnDevice console;
    std::unique_ptr<Connection> connection;
    COrvoConfigureDoc doc;
    ScriptedMessages messages;
    SequenceOptions options;
    std::vector<milliseconds> pauses;
    std::vector<std::string> progress;
};

// Collapses only neighbouring repeats, so {3, 5, 5, 3} becomes {3, 5, 3}. The sixteen hose frames
// count as one step, yet a code sent again later, out of order, still shows up and fails the
// comparison.
std::vector<int> Unique(const std::vector<int>& codes)
{
    std::vector<int> out;
    for (int c : codes) {
        if (out.empty() || out.back() != c) out.push_back(c);
    }
    return out;
}

TEST_F(SequencesTest, RetrieveReadsInOrderForEveryPumpMaker)
{
    struct Case {
        int maker;
        std::vector<int> codes;
    };
    // Maker 0 gets the same reads as Wayne, so a maker without special handling falls back to the
    // plain ten-item list.
    const std::vector<Case> cases = {
        {kWayne, {0x0A, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11}},
        {0, {0x0A, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11}},
        {kBennett, {0x0A, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x13}},
        {kTokheim, {0x0A, 0x03, 0x01, 0x12, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x13, 0x14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker);
        // Console, document and messages are shared by all cases, so what the previous case left
        // must go before the next run is judged.
        console.received.clear();
        messages.Clear();
        doc.SetModifiedFlag(false);
        console.config.pumpMaker = c.maker;
        doc.m_config.pumpMaker = kWayne;  // the console's report in step 1 decides
        ASSERT_EQ(test::RetrieveShown(doc, connection.get(), messages, options), 0);
        EXPECT_EQ(Unique(console.Codes(0x11)), c.codes);
        // The hose step sends one frame per pump, 15 more than its single entry in the list:
        // Wayne's 10 codes make 25 frames, Tokheim's 12 make 27.
        EXPECT_EQ(console.Codes(0x11).size(), c.codes.size() + 15);  // 16 hose frames
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Orvo configuration retrieved successfully!"});
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.m_config.pumpMaker, c.maker);
    }
    EXPECT_TRUE(pauses.empty());  // no pauses between reads
    // The total stays at 12 even though this first case, Wayne, reads only ten items.
    EXPECT_EQ(progress.front(), "Item 1 of 12: console setup");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Item 4 of 12: hose assignment, pump 5 of 16"),
              progress.end());
}

// A failed retrieve is not rolled back: items read before the failure stay in the document, but
// the modified flag and the sync fields are left as they were.
TEST_F(SequencesTest, RetrieveStopsAtTheFirstFailureAndKeepsWhatItRead)
{
    console.config.pumpMaker = kWayne;
    console.config.SetProduct(0, "NEW", "New product");
    console.config.SetReceiptLine(0, "New header");
    console.config.SetKeyCode(1, 9);
    // 0x04 is the ninth of Wayne's ten reads, so the product list and receipt lines have already
    // arrived and only the key codes are still to come.
    console.Faults("11/04:error:*");
    doc.m_bNeedsSync = 1;
    doc.m_strLastSync = "earlier";

    EXPECT_EQ(test::RetrieveShown(doc, connection.get(), messages, options), kConsoleErrorReply);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, "Unable to retrieve the price assignment.");
    EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::kInformation);
    std::string_view code, name;
    doc.m_config.GetProduct(0, code, name);
    // Fields have a fixed width and are padded with blanks: four characters for a product code,
    // twenty for a receipt line.
    EXPECT_EQ(code, "NEW ");
    EXPECT_EQ(FieldText(doc.m_config.receiptLine[0]), "New header          ");
    EXPECT_EQ(doc.m_config.keyCodes[1], 0);  // step 10 never ran
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(doc.m_strLastSync, "earlier");
}

TEST_F(SequencesTest, RetrieveFailureTextsForTheFirstAndTheBlendStep)
{
    console.config.pumpMaker = kBennett;
    // 0x13 is the last of Bennett's eleven reads. Four naks are enough to make the send give up.
    console.Faults("11/13:nak:4");
    EXPECT_EQ(test::RetrieveShown(doc, connection.get(), messages, options),
              TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(messages.LastText(), "\r\nUnable to retreive the Tokheim blend ratios.\r\n");

    messages.Clear();
    console.Faults("11/0A:nak:4");
    EXPECT_EQ(test::RetrieveShown(doc, connection.get(), messages, options),
              TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unable to retrieve the console setup."});
}

TEST_F(SequencesTest, NoConnectionIsAnErrorWithoutAnyFrame)
{
    EXPECT_EQ(test::RetrieveShown(doc, nullptr, messages, options), kNotConnected);
    connection->Close();
    const UpdateResult update = test::UpdateShown(doc, connection.get(), messages, options);
    EXPECT_EQ(update.result.Code(), kNotConnected);
    EXPECT_EQ(update.outcome, UpdateOutcome::kNoConnection);
    // One message per call: the update reports the missing connection without first asking the
    // overwrite question.
    ASSERT_EQ(messages.Shown().size(), 2u);
    for (const auto& m : messages.Shown()) {
        EXPECT_EQ(m.text, "Error! Not connected!");
        EXPECT_EQ(m.icon, MessageIcon::kError);
    }
    EXPECT_TRUE(device->writes.empty());
}

TEST_F(SequencesTest, UpdateWritesInOrderAndPausesAfterEveryStep)
{
    struct Case {
        int maker;
        int keypad;
        std::vector<int> codes;
    };
    // Unlike a retrieve, an update starts with 0x15 and leaves the console setup, 0x0A, until
    // last. The key codes, 0x11, are written only when the keypad flag is set.
    const std::vector<Case> cases = {
        {kWayne, 0, {0x15, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x0A}},
        {kWayne, 1, {0x15, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x0A}},
        {kBennett, 0, {0x15, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x13, 0x0A}},
        {kTokheim, 1, {0x15, 0x03, 0x01, 0x12, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x13, 0x14, 0x0A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maker << " keypad " << c.keypad);
        console.received.clear();
        messages.Clear();
        pauses.clear();
        doc.m_config.pumpMaker = c.maker;
        doc.m_bKeypadSetup = c.keypad;
        // The sync and modified fields start out opposite to what a successful update must leave,
        // so the checks below cannot pass on old values.
        doc.m_bNeedsSync = 1;
        doc.m_strLastSync = "Never";
        doc.SetModifiedFlag(false);
        const UpdateResult update = test::UpdateShown(doc, connection.get(), messages, options);
        ASSERT_EQ(update.result.Code(), 0);
        EXPECT_EQ(update.outcome, UpdateOutcome::kEverySent);
        EXPECT_EQ(Unique(console.Codes(0x12)), c.codes);
        // The count is 13 in every case, though Wayne without keypad writes ten items and Tokheim
        // with keypad thirteen: a step that does not apply still takes its pause.
        EXPECT_EQ(pauses, std::vector<milliseconds>(13, milliseconds(1000)));
        ASSERT_EQ(messages.Shown().size(), 2u);
        EXPECT_EQ(messages.Shown()[0].text,
                  "This action will overwrite the Orvo's current configuration. Are you sure you "
                  "want to do this?");
        EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::kWarning);
        EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::kYesNo);
        EXPECT_EQ(messages.Shown()[0].defaultAnswer, MessageAnswer::kNo);  // Enter sends nothing
        EXPECT_EQ(messages.Shown()[1].text, "Orvo configuration updated successfully!");
        EXPECT_EQ(doc.m_bNeedsSync, 0);
        EXPECT_EQ(doc.m_strLastSync, COrvoConfigureDoc::FormatLastSync(1700000000));
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(SequencesTest, UpdateGoesOnAfterFailuresAndReturnsTheFirst)
{
    doc.m_config.pumpMaker = kWayne;
    doc.m_bNeedsSync = 1;
    doc.m_strLastSync = "old text";
    // Two separate steps fail in different ways, one refused with naks and one left unanswered, to
    // show that the update carries on past both.
    console.Faults(
        "12/01:nak:4,"       // tank assignment
        "12/04:silence:*");  // price assignment

    const UpdateResult update = test::UpdateShown(doc, connection.get(), messages, options);
    EXPECT_EQ(update.result.Code(), TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(update.outcome, UpdateOutcome::kSomeFailed);
    // Each failed step is reported as it happens, in step order, and the general error closes the
    // run.
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"This action will overwrite the Orvo's current configuration. "
                                        "Are you sure you want to do this?",
                                        "\r\nUnable to update the tank assignment.\r\n",
                                        "\r\nUnable to update the price assignment.\r\n",
                                        "Error! Some or all configuration items failed to update."}));
    EXPECT_EQ(messages.Shown().back().icon, MessageIcon::kError);
    EXPECT_EQ(console.Codes(0x12).back(), 0x0A);  // the console setup still went last
    EXPECT_EQ(pauses.size(), 13u);
    // One failed item is enough to keep the document marked as out of step with the console.
    EXPECT_EQ(doc.m_strLastSync, "old text");
    EXPECT_EQ(doc.m_bNeedsSync, 1);
}

TEST_F(SequencesTest, DecliningTheUpdateSendsNothing)
{
    messages.Answer(MessageAnswer::kNo);
    doc.m_bNeedsSync = 1;
    const UpdateResult update = test::UpdateShown(doc, connection.get(), messages, options);
    // Declining also gives code 0, so only the outcome tells it apart from a completed update.
    EXPECT_EQ(update.result.Code(), 0);
    EXPECT_EQ(update.outcome, UpdateOutcome::kDeclined);
    EXPECT_TRUE(device->writes.empty());
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(doc.m_bNeedsSync, 1);
    EXPECT_EQ(messages.Shown().size(), 1u);
}

TEST_F(SequencesTest, AStopBetweenStepsEndsTheUpdateAsStoppedWithNothingMoreToSay)
{
    doc.m_config.pumpMaker = kWayne;
    doc.m_bNeedsSync = 1;
    bool stop = false;
    options.wait = [this, &stop](milliseconds d) {
        pauses.push_back(d);
        // Raises the stop during the second pause. The wait itself still returns true, so the
        // sequence can learn of the stop only through the stopRequested hook. A third pause would
        // lower the flag again.
        stop = pauses.size() == 2;
        return true;
    };
    options.hooks.stopRequested = [&stop] { return stop; };
    const UpdateResult update = test::UpdateShown(doc, connection.get(), messages, options);
    EXPECT_EQ(update.outcome, UpdateOutcome::kStopped);
    EXPECT_EQ(update.result.Code(), TransferCode(TransferError::kStopped));
    // A stop is not counted as a failed item, and no closing message follows the question.
    EXPECT_TRUE(update.failed.empty());
    EXPECT_EQ(update.Text(), "");
    EXPECT_FALSE(update.EverySent());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kOverwriteQuestion});
    EXPECT_EQ(doc.m_bNeedsSync, 1);
}

TEST(WorkflowTexts, EachOutcomeSaysWhatTheUserIsToldOfIt)
{
    // A failed item supplies its own text; the other outcomes have fixed ones, and a stop is
    // silent.
    const std::pair<RetrieveOutcome, const char*> reads[] = {
        {{RetrieveStatus::kRetrieved, {}, {}}, "Orvo configuration retrieved successfully!"},
        {{RetrieveStatus::kNoConnection, CommandResult::NotConnected(), {}}, "Error! Not connected!"},
        {{RetrieveStatus::kItemFailed, CommandResult::SendStep(TransferResult::Failed(TransferError::kSendFailed)),
          "Unable to retrieve the product list."},
         "Unable to retrieve the product list."},
        {{RetrieveStatus::kStopped, CommandResult::Stopped(), {}}, ""},
    };
    for (const auto& [read, text] : reads) EXPECT_EQ(read.Text(), text);

    const std::pair<UpdateOutcome, const char*> updates[] = {
        {UpdateOutcome::kEverySent, "Orvo configuration updated successfully!"},
        {UpdateOutcome::kSomeFailed, "Error! Some or all configuration items failed to update."},
        {UpdateOutcome::kNoConnection, "Error! Not connected!"},
        {UpdateOutcome::kDeclined, ""},
        {UpdateOutcome::kStopped, ""},
    };
    for (const auto& [outcome, text] : updates) EXPECT_EQ((UpdateResult{{}, outcome, {}}.Text()), text);

    // Spelled out here because the stop test compares against the constant itself and would not
    // notice a changed wording.
    EXPECT_EQ(std::string(kOverwriteQuestion),
              "This action will overwrite the Orvo's current configuration. Are you sure you want to do this?");
}

TEST(Timings, ProductionValues)
{
    const Timings t;
    EXPECT_EQ(t.modemWait, milliseconds(15000));
    EXPECT_EQ(t.wakeUpPause, milliseconds(1000));
    EXPECT_EQ(t.updatePause, milliseconds(1000));
    EXPECT_EQ(t.linkTimeout, milliseconds(5000));
}

TEST(CancelToken, EndsAWaitFromAnotherThread)
{
    CancelToken token;
    // The cancel may land before the wait begins or while it is under way; both must make the wait
    // return false.
    std::thread canceller([&] { token.Cancel(); });
    // Production length: the wait must end on the cancel, not on the clock.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(token.WaitFor(milliseconds(15000)));
    // Joined before Reset below, since a cancel arriving after the reset would end the last wait
    // too.
    canceller.join();
    // Ten seconds leaves room for a slow machine but stays below the 15 s a missed cancel would
    // take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(token.WaitFor(milliseconds(15000)));  // stays cancelled
    token.Reset();
    // After a reset the token can be used again, and true means the wait ran its full time.
    EXPECT_TRUE(token.WaitFor(milliseconds(1)));
}

}  // namespace
}  // namespace orvo
