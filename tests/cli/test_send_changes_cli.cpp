// `orvoconf send --changes` in-process against the simulated console.
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/frame.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Slurp;

// The maker number that console and file both start with. The test with two makers changes the
// file's number and leaves the console's.
constexpr int kWayne = 5;

// The simulated console and the document both start from this configuration, so the differences a
// test sees are the ones it made itself. Prices are whole numbers shown with three decimals: 1999
// prints as 1.999.
ConsoleConfig Station()
{
    ConsoleConfig c;
    c.pumpMaker = kWayne;
    c.consoleType = 16;
    c.SetProduct(2, "DSL", "Diesel");
    c.SetPrices(2, 1999, 2099, 2199);
    c.SetHose(2, 0, 3, 1, 0, 0);
    return c;
}

// Holds a running console and a document that agree. A test changes doc, calls Save to put it on
// disk and then runs the command on the file; a change made after Save is not seen by the command.
// Work folder, port and console come from the base fixture.
class SendChangesCli : public test::ConsoleFixture {
protected:
    void SetUp() override
    {
        StartConsole(Station());
        doc.m_bDirectConnection = 1;
        // Set from the start, so that a later 0 in the file proves that the command cleared it.
        doc.m_bNeedsSync = 1;
        doc.m_config = Station();
    }
    // The ASSERT leaves only this helper: a failed save marks the test as failed, but its body
    // runs on.
    void Save() { ASSERT_TRUE(doc.OnSaveDocument(file).ok); }
    // Passes --changes every time, so tests that also need a plain send build their own arguments.
    // The pause is 0 to keep the exchange quick.
    Outcome Send(std::vector<std::string> extra, const std::string& input = "", bool interactive = false)
    {
        std::vector<std::string> args = {"send", file, "--changes", "--port", port, "--pause-ms", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::RunOrvoconf(args, input, interactive);
    }
    // Counts stored writes of the configuration version, which a send delivers before its other
    // items. The number therefore rises even when a later write of the same send fails.
    int Writes() const { return console->Engine().WritesStored(item_code::kConfigVersion); }

    std::string file = (work / "station.ocf").string();
    COrvoConfigureDoc doc;
};

TEST_F(SendChangesCli, SendsOnlyThePricesKeepsTheConsolesCopyAndRecordsTheSync)
{
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    Save();
    const Outcome r = Send({"--yes"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // Product index 2 is shown as product 3, and the single changed price, 2049 against 1999, is
    // the only line expected under the heading.
    EXPECT_NE(r.out.find("Differences, console against file:\n"
                         "  Prices, product 3, Self: console 1.999, file 2.049\n"),
              std::string::npos)
        << r.out;
    // One changed price still takes three writes in this order: the version first, the changed
    // item, and the console setup last.
    EXPECT_NE(r.err.find("Sent configuration version.\nSent price assignment.\nSent console setup.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 2049);
    COrvoConfigureDoc after;
    ASSERT_TRUE(after.OnOpenDocument(file).ok);
    EXPECT_EQ(after.m_bNeedsSync, 0);

    const std::vector<HistoryEntry> entries = ListHistory(file);
    ASSERT_EQ(entries.size(), 2u);
    // Looked up by kind, so the test does not depend on the order in which ListHistory returns its
    // two entries.
    const auto before = std::find_if(entries.begin(), entries.end(),
                                     [](const HistoryEntry& e) { return e.kind == HistoryKind::kBeforeSend; });
    ASSERT_NE(before, entries.end());
    COrvoConfigureDoc held;
    ASSERT_TRUE(LoadHistoryEntry(before->path, held).ok);
    // The entry holds the console's price from before the write, 1999, and not the file's 2049.
    // That is what makes the way back below possible.
    EXPECT_EQ(held.m_config.priceAssignment[2].selfPrice, 1999);

    // Sending the copy puts the console back; the entry stays as kept, the system's history
    // records the send.
    const std::string entry = Slurp(before->path);
    const Outcome back = test::RunOrvoconf(
        {"send", before->path, "--changes", "--port", port, "--yes", "--pause-ms", "0"});
    ASSERT_EQ(back.code, kExitOk) << back.err;
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 1999);
    EXPECT_EQ(Slurp(before->path), entry);
    // The second send adds two more entries to the two of the first. They go to the history of the
    // station file, and the entry that was sent gets no history folder of its own.
    EXPECT_EQ(ListHistory(file).size(), 4u);
    EXPECT_FALSE(fs::exists(before->path + ".history"));
}

TEST_F(SendChangesCli, DryRunPrintsTheFramesAndSendsNothing)
{
    // Pump index 6 and hose index 1 are shown as pump 7, hose B. The console has nothing there and
    // reports Unassigned.
    doc.m_config.SetHose(6, 1, 3, 1, 0, 0);
    Save();
    const std::string saved = Slurp(file);
    const Outcome r = Send({"--dry-run"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // The frames are matched by their opening bytes only, so the rest of each frame is not pinned
    // here.
    EXPECT_NE(r.out.find("  Pump 7, hose B, Product: console Unassigned, file 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Frames that would be sent:\n  configuration version: 02 12 15 00 02 00 75"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  hose assignment, pump 7: 02 12 05 00 1D 07 00 03"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  console setup: 02 12 0A 00 11"), std::string::npos) << r.out;
    // Zero is the right count because this test's console was started afresh in SetUp and has
    // taken no send before.
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(Slurp(file), saved);
}

TEST_F(SendChangesCli, ExitCodesSayWhetherAnythingWasSent)
{
    // One run of the command: whether the file differs from the console, the faults the console
    // plays, further arguments, what is typed, and the expected status. The last member says
    // whether the count of stored writes must rise.
    struct Case {
        const char* name;
        bool change;
        const char* faults;
        std::vector<std::string> extra;
        std::string input;
        bool interactive;
        int code;
        bool written;
    };
    // The expected statuses follow one rule: kExitUsage where nothing was written, even when
    // reading the console failed, and kExitFailure once a write has gone out and the send did not
    // complete.
    const Case cases[] = {
        {"nothing to send", false, "", {"--yes"}, "", false, kExitOk, false},
        {"no terminal, no --yes", true, "", {}, "", false, kExitUsage, false},
        {"answered no", true, "", {}, "n\n", true, kExitUsage, false},
        {"the pre-read fails", true, "11/04:nak:4", {"--yes"}, "", false, kExitUsage, false},
        {"the console drops the price write", true, "12/04:ignore", {"--yes"}, "", false, kExitFailure, true},
        {"a write fails", true, "12/04:nak:4", {"--yes"}, "", false, kExitFailure, true},
        {"dry run without --changes", true, "", {"--dry-run"}, "", false, kExitUsage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Console, faults and document are set again for each case, because an earlier case may
        // have changed the console or left its faults behind. The write count is not reset, so it
        // is compared with its value before the run.
        console->SetConfig(Station());
        Faults(c.faults);
        const int writesBefore = Writes();
        doc.m_config = Station();
        if (c.change) doc.m_config.SetPrices(2, 2049, 2099, 2199);
        doc.m_bNeedsSync = 1;
        Save();
        std::vector<std::string> args = {"send", file, "--port", port, "--pause-ms", "0"};
        // The case is recognised by its name, so renaming it in the table would add --changes and
        // change what it tests.
        if (std::string(c.name) != "dry run without --changes") args.push_back("--changes");
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome r = test::RunOrvoconf(args, c.input, c.interactive);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(Writes() > writesBefore, c.written);
        COrvoConfigureDoc after;
        ASSERT_TRUE(after.OnOpenDocument(file).ok);
        // The flag is cleared only on success, which includes the case where console and file
        // already agreed. A send that broke off leaves the file needing synchronisation.
        EXPECT_EQ(after.m_bNeedsSync, c.code == kExitOk ? 0 : 1);
    }
}

TEST_F(SendChangesCli, AnotherConsoleIsRefusedUntilItIsAccepted)
{
    for (const bool changes : {false, true}) {
        SCOPED_TRACE(changes ? "send --changes" : "send");
        // Forgets the console recorded for the station. Without this the second round would start
        // with the serial accepted in the first and be refused at once.
        fs::remove(file + ".console");
        console->Engine().SetIdentity("ORV 4.12", "SIM-0000001");
        doc.m_config = Station();
        doc.m_config.SetPrices(2, 2049, 2099, 2199);
        Save();
        std::vector<std::string> args = {"send", file, "--port", port, "--pause-ms", "0", "--yes"};
        if (changes) args.push_back("--changes");
        // None recorded: a dry run takes nothing; a send takes the first console met.
        if (changes) {
            std::vector<std::string> dry = args;
            // Relies on --changes being the last argument: it is overwritten by --dry-run and then
            // added again.
            dry.back() = "--dry-run";
            dry.push_back("--changes");
            ASSERT_EQ(test::RunOrvoconf(dry).code, kExitOk);
            EXPECT_FALSE(fs::exists(file + ".console"));
        }
        Outcome r = test::RunOrvoconf(args);
        ASSERT_EQ(r.code, kExitOk) << r.err;
        ASSERT_TRUE(fs::exists(file + ".console"));

        console->Engine().SetIdentity("ORV 4.12", "SIM-0000002");
        // A third price lets the checks tell the states apart: after the refusal the console must
        // still hold 2049 from the first send, not 2059.
        doc.m_config.SetPrices(2, 2059, 2099, 2199);
        Save();
        const std::string saved = Slurp(file);
        const int writes = Writes();
        r = test::RunOrvoconf(args);
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_NE(r.err.find("another console answered (serial SIM-0000002, this station's console is "
                             "SIM-0000001)"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("--accept-console"), std::string::npos) << r.err;
        EXPECT_EQ(Writes(), writes) << "nothing was written";
        EXPECT_EQ(Slurp(file), saved);
        EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 2049);
        if (changes) {
            const Outcome dry = test::RunOrvoconf({"send", file, "--changes", "--dry-run", "--port", port});
            EXPECT_EQ(dry.code, kExitUsage) << "a dry run names the other console too";
            EXPECT_NE(dry.err.find("another console answered"), std::string::npos) << dry.err;
        }

        args.push_back("--accept-console");
        r = test::RunOrvoconf(args);
        ASSERT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 2059);
        // Takes --accept-console off again. The next send succeeding without it shows that the
        // acceptance was recorded and not just granted for one run.
        args.pop_back();
        doc.m_config.SetPrices(2, 2069, 2099, 2199);
        Save();
        r = test::RunOrvoconf(args);
        EXPECT_EQ(r.code, kExitOk) << "the accepted console is the station's now: " << r.err;
    }
}

// Sending an old entry puts the console back to 1999 while the station file keeps 2049. The two no
// longer agree, so the file's flag must go from 0 to 1 with its values and last sync time left
// alone.
TEST_F(SendChangesCli, AHistoryEntrySentMarksItsSystemAsNeedingSynchronisation)
{
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    Save();
    ASSERT_EQ(Send({"--yes"}).code, kExitOk);
    const std::vector<HistoryEntry> entries = ListHistory(file);
    const auto before = std::find_if(entries.begin(), entries.end(),
                                     [](const HistoryEntry& e) { return e.kind == HistoryKind::kBeforeSend; });
    ASSERT_NE(before, entries.end());
    COrvoConfigureDoc synced;
    ASSERT_TRUE(synced.OnOpenDocument(file).ok);
    ASSERT_EQ(synced.m_bNeedsSync, 0);

    const Outcome back = test::RunOrvoconf(
        {"send", before->path, "--changes", "--port", port, "--yes", "--pause-ms", "0"});
    ASSERT_EQ(back.code, kExitOk) << back.err;
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 1999);
    EXPECT_NE(back.err.find(file + " now needs synchronising"), std::string::npos) << back.err;
    COrvoConfigureDoc after;
    ASSERT_TRUE(after.OnOpenDocument(file).ok);
    EXPECT_EQ(after.m_bNeedsSync, 1);
    EXPECT_EQ(after.m_config.priceAssignment[2].selfPrice, 2049) << "the system keeps its own values";
    EXPECT_EQ(after.m_strLastSync, synced.m_strLastSync);
}

TEST_F(SendChangesCli, AnotherPumpMakerOnTheConsoleSendsEveryItemAndKeepsTheFilesMaker)
{
    constexpr int kGilbarco = 3;
    doc.m_config.pumpMaker = kGilbarco;
    Save();
    // The order of the three runs matters: the dry run and the declined send leave the console's
    // maker as it was, so the final send still meets the mismatch.
    const Outcome dry = Send({"--dry-run"});
    ASSERT_EQ(dry.code, kExitOk) << dry.err;
    EXPECT_NE(dry.out.find("The Orvo reports pump maker Wayne, this system Gilbarco: every item goes.\n"),
              std::string::npos)
        << dry.out;
    // Apart from the maker the two configurations are equal, so this guards against reporting them
    // as the same.
    EXPECT_EQ(dry.out.find("No differences."), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("  price assignment: "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("  receipt header: "), std::string::npos) << dry.out;

    const Outcome asked = Send({}, "n\n", true);
    EXPECT_EQ(asked.code, kExitUsage);
    EXPECT_NE(asked.err.find("the pump makers differ"), std::string::npos) << asked.err;

    const Outcome sent = Send({"--yes"});
    ASSERT_EQ(sent.code, kExitOk) << sent.err;
    EXPECT_EQ(console->Config().pumpMaker, kGilbarco);
    COrvoConfigureDoc after;
    ASSERT_TRUE(after.OnOpenDocument(file).ok);
    EXPECT_EQ(after.m_config.pumpMaker, kGilbarco);
    EXPECT_EQ(after.m_bNeedsSync, 0);
}

TEST_F(SendChangesCli, AMissingFileGivesTheSameStatusWithAndWithoutChanges)
{
    const std::string missing = (work / "missing.ocf").string();
    const Outcome full = test::RunOrvoconf({"send", missing, "--port", port, "--yes"});
    const Outcome changes = test::RunOrvoconf({"send", missing, "--changes", "--port", port, "--yes"});
    EXPECT_EQ(full.code, kExitUsage);
    EXPECT_EQ(changes.code, full.code);
    // Comparing the two error texts with each other means one check of the wording below covers
    // both forms.
    EXPECT_EQ(changes.err, full.err);
    EXPECT_NE(full.err.find(missing + " was not found."), std::string::npos) << full.err;
}

}  // namespace
}  // namespace orvo::cli
