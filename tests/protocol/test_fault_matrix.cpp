// Every fault the simulated console injects against every class of command, over a real
// pseudo-terminal: the result code, what the user is told, and what the record, the console
// and the document's flags hold afterwards. One row of the table per cell.

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "sim/simulated_console.h"
#include "support/direct_link.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"
#include "support/strict_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Short link time-outs keep the matrix to seconds. The late ACK lands in the middle of the
// second wait, a full time-out away from both ends.
constexpr std::uint32_t kLinkTimeoutMs = 200;
constexpr auto kLateAck = 300ms;
constexpr auto kHangUpDelay = 40ms;

constexpr int kWayne = 5;
constexpr int kTokheim = 4;    // eight hoses a frame
constexpr int kFaultPump = 5;  // the per-pump faults hit this pump's frame
constexpr int kPumps = 16;

constexpr int kDeviceError = TransferCode(ConnectionError::kDeviceError);                 // 259
constexpr int kTimedOut = TransferCode(ConnectionError::kReceiveTimeout);                 // 278
constexpr int kTornReply = ReceiveStepCode(TransferCode(ConnectionError::kDeviceError));  // 515

enum class Target { kSystemQuery, kRead, kWrite, kPumpRead, kPumpWrite, kSignOff };

// Where the transfer stands after the cell, for the item the fault hit.
enum class Outcome {
    kTransferred,  // everything went across
    kItemLost,     // the faulted item (pump) did not; the line carried the rest
    kLineLost,     // the line went down: the faulted item (pump) and all after it did not
};

struct Cell {
    Target target;
    const char* fault;  // kind[:count], applied to the target's frame
    int result;
    Outcome outcome;
    Texts shown;              // message boxes of the sequence; for single commands the last status text
    bool eightHoses = false;  // a Tokheim console: the eight-hose frames
};

const char* const kQuestion =
    "This action will overwrite the Orvo's current configuration. Are you sure you want to do this?";
const char* const kRetrieved = "Orvo configuration retrieved successfully!";
const char* const kUpdated = "Orvo configuration updated successfully!";
const char* const kUpdateFailed = "Error! Some or all configuration items failed to update.";
const char* const kNoProducts = "Unable to retrieve the product list.";
const char* const kNoHoses = "Unable to retrieve the hose assignment.";
const char* const kPricesNotSent = "\r\nUnable to update the price assignment.\r\n";
const char* const kHosesNotSent = "\r\nUnable to update the hose assignment.\r\n";
const char* const kSetupNotSent = "\r\nUnable to update the console setup.\r\n";

const Texts kUpdateOk{kQuestion, kUpdated};
const Texts kPricesFailed{kQuestion, kPricesNotSent, kUpdateFailed};
// A dead line fails every later step too, each with its own box.
const Texts kPricesLineLost{kQuestion, kPricesNotSent, kSetupNotSent, kUpdateFailed};
const Texts kHosesFailed{kQuestion, kHosesNotSent, kUpdateFailed};
const Texts kHosesLineLost{kQuestion,
                           kHosesNotSent,
                           "\r\nUnable to update the receipt header.\r\n",
                           "\r\nUnable to update the pump service type.\r\n",
                           "\r\nUnable to update the pump select type.\r\n",
                           "\r\nUnable to update the pump card reader exist flag.\r\n",
                           kPricesNotSent,
                           kSetupNotSent,
                           kUpdateFailed};
// A Tokheim system sends two more items before the console setup.
const Texts kEightHosesLineLost{kQuestion,
                                kHosesNotSent,
                                "\r\nUnable to update the receipt header.\r\n",
                                "\r\nUnable to update the pump service type.\r\n",
                                "\r\nUnable to update the pump select type.\r\n",
                                "\r\nUnable to update the pump card reader exist flag.\r\n",
                                kPricesNotSent,
                                "\r\nUnable to update the Tokheim blend ratios.\r\n",
                                "\r\nUnable to update the pump types.\r\n",
                                kSetupNotSent,
                                kUpdateFailed};

const char* const kAcked = "ACK received.";
const char* const kVerified = "Sending ACK.";
const char* const kSendFailed = "Send failed. Message likely corrupted during transmission.";
const char* const kNoAnswer = "Sending message...";  // four silent waits end without a text
const char* const kDeviceErrorText = "Connection device error.";

constexpr auto T = Outcome::kTransferred;
constexpr auto I = Outcome::kItemLost;
constexpr auto L = Outcome::kLineLost;

// What one command shows for each way a fault can end, and whether it reads a reply frame after
// the ACK (a query or a read) or is answered by the ACK alone (a write, the sign-off).
struct Column {
    Target target;
    bool readsReply;
    bool eightHoses;
    Texts done;        // everything went across
    Texts turnedAway;  // nak:4, every try refused
    Texts unanswered;  // silence:4, every try unanswered
    Texts refused;     // error, the console refused the item
    Texts lineLost;    // drop
};

// clang-format off
const Column kColumns[] = {
    // System query: ReadSerialNumber
    {Target::kSystemQuery, true, false, {kVerified}, {kSendFailed}, {kNoAnswer}, {kVerified}, {kDeviceErrorText}},
    // Read: RetrieveAll, the fault on its second step (product list)
    {Target::kRead, true, false, {kRetrieved}, {kNoProducts}, {kNoProducts}, {kNoProducts}, {kNoProducts}},
    // Write: UpdateAll, the fault on the price assignment (step 9)
    {Target::kWrite, false, false, kUpdateOk, kPricesFailed, kPricesFailed, kUpdateOk, kPricesLineLost},
    // Per-pump read: RetrieveAll, the fault on pump 5's hose frame
    {Target::kPumpRead, true, false, {kRetrieved}, {kNoHoses}, {kNoHoses}, {kNoHoses}, {kNoHoses}},
    // Per-pump write: UpdateAll, the fault on pump 5's hose frame
    {Target::kPumpWrite, false, false, kUpdateOk, kHosesFailed, kHosesFailed, kUpdateOk, kHosesLineLost},
    // Sign-off: EndSession
    {Target::kSignOff, false, false, {kAcked}, {kSendFailed}, {kNoAnswer}, {kAcked}, {kDeviceErrorText}},
    // The per-pump columns once more against a Tokheim console, whose hose frames carry eight hoses.
    {Target::kPumpRead, true, true, {kRetrieved}, {kNoHoses}, {kNoHoses}, {kNoHoses}, {kNoHoses}},
    {Target::kPumpWrite, false, true, kUpdateOk, kHosesFailed, kHosesFailed, kUpdateOk, kEightHosesLineLost},
};

// What each fault does to any command: the outcome, the result of a command that reads a reply
// and of one answered by the ACK alone, and which of the column's texts is shown.
struct Row {
    const char* fault;
    Outcome outcome;
    int replyResult;
    int ackResult;
    Texts Column::*shown;
};

const Row kRows[] = {
    {"nak",       T, 0,                  0,            &Column::done},
    {"nak:2",     T, 0,                  0,            &Column::done},
    {"nak:3",     T, 0,                  0,            &Column::done},
    {"nak:4",     I, 4,                  4,            &Column::turnedAway},
    {"silence:4", I, kTimedOut,          kTimedOut,    &Column::unanswered},
    // A write and the sign-off are answered by ACK alone, so a refusal sent after the ACK cannot
    // reach the result: an update reports success and the console keeps its old prices.
    {"error",     I, kConsoleErrorReply, 0,            &Column::refused},
    {"badsum",    T, 0,                  0,            &Column::done},  // a write has no reply to spoil
    {"lateack",   T, 0,                  0,            &Column::done},
    {"drop",      L, kTornReply,         kDeviceError, &Column::lineLost},
    {"garbage",   T, 0,                  0,            &Column::done},
    {"dup",       T, 0,                  0,            &Column::done},
};
// clang-format on

// Every row against every column.
std::vector<Cell> Matrix()
{
    std::vector<Cell> cells;
    for (const Column& column : kColumns) {
        for (const Row& row : kRows) {
            cells.push_back({column.target, row.fault, column.readsReply ? row.replyResult : row.ackResult,
                             row.outcome, column.*row.shown, column.eightHoses});
        }
    }
    return cells;
}
const std::vector<Cell> kMatrix = Matrix();

// The class and code the fault rule names, and the frame it starts on.
std::string Rule(const Cell& cell)
{
    const std::string kind = cell.fault;
    const std::string pumpFrame = "@" + std::to_string(kFaultPump);
    const std::string hoses = cell.eightHoses ? "12:" : "05:";
    switch (cell.target) {
    case Target::kSystemQuery: return "01/02:" + kind;
    case Target::kRead: return "11/03:" + kind;
    case Target::kWrite: return "12/04:" + kind;
    case Target::kPumpRead: return "11/" + hoses + kind + pumpFrame;
    case Target::kPumpWrite: return "12/" + hoses + kind + pumpFrame;
    case Target::kSignOff: return "FF/FF:" + kind;
    }
    return {};
}

void PrintTo(const Cell& cell, std::ostream* out) { *out << Rule(cell); }

std::string CellName(const ::testing::TestParamInfo<Cell>& info)
{
    static const char* const targets[] = {"SystemQuery", "Read", "Write", "PumpRead", "PumpWrite", "SignOff"};
    std::string name = std::string(targets[static_cast<int>(info.param.target)]) + "_";
    for (const char* p = info.param.fault; *p != '\0'; ++p) {
        if (*p != ':') name += *p;
    }
    return info.param.eightHoses ? name + "_EightHoses" : name;
}

// Two configurations that differ in every value the cells look at.
ConsoleConfig HeldByConsole(int maker)
{
    ConsoleConfig c;
    c.pumpMaker = maker;
    c.SetMaxPreset(1250);
    c.SetProduct(0, "UNL", "Console unleaded");
    c.SetTank(0, 1, 41000000);
    c.SetPrices(0, 1899, 1999, 2099);
    for (std::uint16_t pump = 0; pump < kPumps; ++pump) c.SetHose(pump, 0, 1, 1, 2, 0);
    c.SetReceiptLine(0, "Console header");
    return c;
}

ConsoleConfig HeldByDocument(int maker)
{
    ConsoleConfig c;
    c.pumpMaker = maker;
    c.SetMaxPreset(700);
    c.SetProduct(0, "PRM", "Document premium");
    c.SetTank(0, 2, 12000000);
    c.SetPrices(0, 1111, 2222, 3333);
    for (std::uint16_t pump = 0; pump < kPumps; ++pump) c.SetHose(pump, 0, 2, 3, 4, 0);
    c.SetReceiptLine(0, "Document header");
    return c;
}

// Values of the items a cell checks, from one record.
struct Items {
    int maxPreset;
    std::string productName;
    std::uint32_t tankVolume;
    int fullPrice;
    std::vector<int> secondTank;  // hose A of pumps 1..16
    std::string receiptLine;

    explicit Items(const ConsoleConfig& c)
        : maxPreset(c.maxPreset),
          productName(FieldText(c.productName[0])),
          tankVolume(c.tankAssignment[0].volume),
          fullPrice(c.priceAssignment[0].fullPrice),
          receiptLine(FieldText(c.receiptLine[0]))
    {
        for (const PumpSetup& pump : c.pumpSetup) secondTank.push_back(pump.hoses[0].secondTank);
    }
};

class FaultMatrixTest : public ::testing::TestWithParam<Cell> {
protected:
    void SetUp() override
    {
        sim::ConsoleOptions options;
        options.config = HeldByConsole(Maker());
        options.timing.lateAckDelay = kLateAck;
        options.timing.hangUpDelay = kHangUpDelay;
        m_sim = std::make_unique<sim::SimulatedConsole>(std::move(options));
        ASSERT_EQ(m_sim->Start(), 0);
        ASSERT_NO_FATAL_FAILURE(test::OpenDirectLink(m_sim->DevicePath(), kLinkTimeoutMs, m_link));

        m_doc.m_config = HeldByDocument(Maker());
        m_doc.m_bNeedsSync = 1;
        m_doc.m_bKeypadSetup = 0;
        m_hooks.statusText.function = [this](const char* text, std::uint32_t) { m_status = text; };
        m_options.wait = [](std::chrono::milliseconds) { return true; };  // no update pauses
        m_options.clock = [] { return std::time_t{1700000000}; };
        m_options.hooks = m_hooks;

        std::string error;
        ASSERT_TRUE(m_sim->SetFaults(Rule(GetParam()), &error)) << error;
    }

    static int Maker() { return GetParam().eightHoses ? kTokheim : kWayne; }

    void TearDown() override
    {
        if (m_link) m_link->Close();
    }

    // Runs the cell; returns its result and fills `shown`.
    int Run(Texts& shown)
    {
        const Cell& cell = GetParam();
        switch (cell.target) {
        case Target::kSystemQuery:
        case Target::kSignOff: {
            ConsoleCommands commands(m_doc.m_config);
            commands.hooks() = m_hooks;
            const int result = cell.target == Target::kSystemQuery ? commands.ReadSerialNumber(*m_link).Code()
                                                                   : commands.EndSession(*m_link).Code();
            shown = {m_status};
            return result;
        }
        case Target::kRead:
        case Target::kPumpRead: {
            const int result = test::RetrieveShown(m_doc, m_link.get(), m_messages, m_options);
            shown = m_messages.Texts();
            return result;
        }
        case Target::kWrite:
        case Target::kPumpWrite: {
            const int result = test::UpdateShown(m_doc, m_link.get(), m_messages, m_options).result.Code();
            shown = m_messages.Texts();
            return result;
        }
        }
        return -1;
    }

    // The record, the console and the flags after the cell.
    void CheckState(Outcome outcome)
    {
        const Cell& cell = GetParam();
        const Items console(HeldByConsole(Maker()));
        const Items document(HeldByDocument(Maker()));
        const Items record(m_doc.m_config);
        const Items held(m_sim->Config());
        const bool done = outcome == Outcome::kTransferred;

        switch (cell.target) {
        case Target::kSystemQuery:
            EXPECT_EQ(FieldText(m_doc.m_config.serialNumber), done ? "SIM-0000001" : "")
                << "the serial number changes only after a successful reply";
            break;
        case Target::kSignOff: {
            // Noise in place of the ACK makes the program send the sign-off once more; so does
            // a late ACK when the repetition comes after the console is free again.
            const std::string fault = cell.fault;
            const int signOffs = m_sim->Engine().SignOffs();
            if (!done) {
                EXPECT_EQ(signOffs, 0);
            } else if (fault == "garbage") {
                EXPECT_EQ(signOffs, 2);
            } else if (fault == "lateack") {
                EXPECT_TRUE(signOffs == 1 || signOffs == 2) << signOffs;
            } else {
                EXPECT_EQ(signOffs, 1);
            }
            break;
        }
        case Target::kRead:
            // Step 1 came in before the fault; a failed step ends the retrieve there.
            EXPECT_EQ(record.maxPreset, console.maxPreset);
            EXPECT_EQ(record.productName, done ? console.productName : document.productName);
            EXPECT_EQ(record.tankVolume, done ? console.tankVolume : document.tankVolume);
            EXPECT_EQ(record.receiptLine, done ? console.receiptLine : document.receiptLine);
            EXPECT_EQ(m_doc.IsModified(), done);
            break;
        case Target::kPumpRead:
            EXPECT_EQ(record.productName, console.productName);
            EXPECT_EQ(record.tankVolume, console.tankVolume);
            for (int pump = 1; pump <= kPumps; ++pump) {
                const bool lost = outcome == Outcome::kItemLost   ? pump == kFaultPump
                                  : outcome == Outcome::kLineLost ? pump >= kFaultPump
                                                                  : false;
                const auto index = static_cast<std::size_t>(pump - 1);
                EXPECT_EQ(record.secondTank[index], lost ? document.secondTank[index] : console.secondTank[index])
                    << "pump " << pump;
            }
            EXPECT_EQ(record.receiptLine, done ? console.receiptLine : document.receiptLine);
            EXPECT_EQ(m_doc.IsModified(), done);
            break;
        case Target::kWrite:
            EXPECT_EQ(held.productName, document.productName);
            EXPECT_EQ(held.fullPrice, done ? document.fullPrice : console.fullPrice);
            // The console setup goes last; only a dead line keeps it from the console.
            EXPECT_EQ(held.maxPreset, outcome == Outcome::kLineLost ? console.maxPreset : document.maxPreset);
            CheckSyncFlags();
            break;
        case Target::kPumpWrite:
            for (int pump = 1; pump <= kPumps; ++pump) {
                const bool lost = outcome == Outcome::kItemLost   ? pump == kFaultPump
                                  : outcome == Outcome::kLineLost ? pump >= kFaultPump
                                                                  : false;
                const auto index = static_cast<std::size_t>(pump - 1);
                EXPECT_EQ(held.secondTank[index], lost ? console.secondTank[index] : document.secondTank[index])
                    << "pump " << pump;
            }
            EXPECT_EQ(held.fullPrice, outcome == Outcome::kLineLost ? console.fullPrice : document.fullPrice);
            CheckSyncFlags();
            break;
        }
        if (cell.target != Target::kRead && cell.target != Target::kPumpRead) {
            EXPECT_FALSE(m_doc.IsModified()) << "only a retrieve marks the document modified";
        }
        if (cell.target == Target::kWrite || cell.target == Target::kPumpWrite) {
            const Items unchanged(m_doc.m_config);
            EXPECT_EQ(unchanged.fullPrice, document.fullPrice) << "writes never change the record";
        }
    }

    // The document counts as synchronised exactly when the update reported no failure.
    void CheckSyncFlags()
    {
        const bool failed = GetParam().result != 0;
        EXPECT_EQ(m_doc.m_bNeedsSync, failed ? 1 : 0);
        EXPECT_EQ(m_doc.m_strLastSync,
                  failed ? std::string(kNeverSynchronized) : COrvoConfigureDoc::FormatLastSync(1700000000));
    }

    std::unique_ptr<sim::SimulatedConsole> m_sim;
    std::unique_ptr<DirectConnection> m_link;
    COrvoConfigureDoc m_doc;
    test::ScriptedMessages m_messages;
    MessageTransfer::Hooks m_hooks;
    SequenceOptions m_options;
    std::string m_status;
};

TEST_P(FaultMatrixTest, ResultMessageAndState)
{
    const Cell& cell = GetParam();
    SCOPED_TRACE(Rule(cell));
    Texts shown;
    EXPECT_EQ(Run(shown), cell.result);
    EXPECT_EQ(shown, cell.shown);
    CheckState(cell.outcome);

    if (cell.outcome != Outcome::kLineLost) {
        // Whatever the fault left on the line, the next command goes through.
        m_sim->SetFaults(std::vector<sim::FaultRule>{});
        ConsoleConfig scratch;
        ConsoleCommands next(scratch);
        EXPECT_EQ(next.ReadFirmwareVersion(*m_link).Code(), 0);
        EXPECT_EQ(FieldText(scratch.firmwareVersion), "ORV 4.12");
    } else {
        EXPECT_EQ(m_sim->LineDrops(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFaultEveryCommand, FaultMatrixTest, ::testing::ValuesIn(kMatrix), CellName);

// The sign-off's own result does not hold up the close: the connection is closed and gone
// whatever the console made of the sign-off frame.
TEST(FaultMatrixSignOff, EndConnectionClosesWhateverTheSignOffGot)
{
    for (const char* fault : {"FF/FF:nak:*", "FF/FF:drop"}) {
        SCOPED_TRACE(fault);
        sim::ConsoleOptions options;
        options.timing.hangUpDelay = kHangUpDelay;
        sim::SimulatedConsole console(std::move(options));
        ASSERT_EQ(console.Start(), 0);
        ASSERT_TRUE(console.SetFaults(fault));
        std::unique_ptr<DirectConnection> link;
        ASSERT_NO_FATAL_FAILURE(test::OpenDirectLink(console.DevicePath(), kLinkTimeoutMs, link));
        ConsoleConfig config;
        EXPECT_EQ(EndConnection(config, std::move(link)), ConnectionError::kNoError);
        EXPECT_EQ(console.Engine().SignOffs(), 0);
    }
}

}  // namespace
}  // namespace orvo
