// orvoconf compare, send --compare / --verify and history against the simulated console.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;

using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

// What the simulated console holds when a test starts. Prices are whole numbers of thousandths, so
// 1999 is shown as 1.999. Products are counted from 0 here and from 1 in the messages: index 2 is
// reported as product 3 and index 5 as product 6.
ConsoleConfig Station()
{
    ConsoleConfig c;
    c.pumpMaker = 4;
    c.consoleType = 16;
    c.SetProduct(2, "DSL", "Diesel");
    c.SetPrices(2, 1999, 2099, 2199);
    c.SetPrices(5, 3199, 3299, 3399);
    c.SetReceiptLine(0, "Corner Fuel");
    return c;
}

// The simulated console starts with the Station configuration, while the system file does not
// exist yet. A test that needs the file first retrieves it, which makes console and file agree,
// and then edits the file with EditFile, so the differences it expects are exactly the ones it
// made.
class HistoryCommandsCli : public test::ConsoleFixture {
protected:
    void SetUp() override { StartConsole(Station()); }

    // Opens the system file, lets edit change it, saves it.
    template <typename Edit>
    void EditFile(Edit edit)
    {
        COrvoConfigureDoc doc;
        // A failing ASSERT leaves this helper but not the calling test, which would run on with
        // the file unedited.
        ASSERT_TRUE(doc.OnOpenDocument(file).ok);
        edit(doc);
        ASSERT_TRUE(doc.OnSaveDocument(file).ok);
    }
    COrvoConfigureDoc Open(const std::string& path)
    {
        // Returns the document even when opening failed. The EXPECT has then already marked the
        // test as failed.
        COrvoConfigureDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path).ok) << path;
        return doc;
    }

    // Built from a member of the base fixture, which is constructed before the members of this
    // class.
    std::string file = (work / "station.ocf").string();
};

TEST_F(HistoryCommandsCli, CompareIsSameAfterARetrieveAndShowsExactlyTwoEditedPrices)
{
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);

    Outcome r = Run({"compare", file, "--port", port});
    // Equal sides give success and an empty standard output. The remark about it goes to the error
    // stream, so a script can read the output as a pure list of differences.
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No differences."), std::string::npos);
    // Compare reads the console as retrieve does, but must not claim that a retrieve took place.
    EXPECT_EQ(r.err.find("retrieved successfully"), std::string::npos);

    EditFile([](COrvoConfigureDoc& doc) {
        // Changes one price of each product: Self of index 2 from 1999 to 2049, and on the next
        // line Mini of index 5 from 3299 to 3309. The other four values repeat those of Station
        // and must not be listed.
        doc.m_config.SetPrices(2, 2049, 2099, 2199);
        doc.m_config.SetPrices(5, 3199, 3309, 3399);
    });
    const std::string before = Slurp(file);
    r = Run({"compare", file, "--port", port});
    EXPECT_EQ(r.code, kExitFailure) << r.err;
    EXPECT_EQ(r.out,
              "Prices, product 3, Self: console 1.999, file 2.049\n"
              "Prices, product 6, Mini: console 3.299, file 3.309\n");
    // Comparing changes neither side: the file keeps its bytes and the console its old price.
    EXPECT_EQ(Slurp(file), before);
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 1999);
}

TEST_F(HistoryCommandsCli, CompareTroubleIsStatusTwo)
{
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    struct Case {
        std::vector<std::string> args;
        std::string faults;
    };
    // Trouble needs a status of its own, because kExitFailure tells that differences were found.
    // The cases are a missing file, a missing device, a read the console refuses, a command line
    // without a file, and an unknown option.
    const std::vector<Case> cases = {
        {{"compare", (work / "missing.ocf").string(), "--port", port}, ""},
        {{"compare", file, "--port", (work / "no-such-device").string()}, ""},
        {{"compare", file, "--port", port}, "11/04:nak:4"},  // a read fails
        {{"compare", "--port", port}, ""},
        {{"compare", file, "--port", port, "--sideways"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.faults);
        if (!c.faults.empty()) Faults(c.faults);
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.code, kExitUsage) << r.err;
        // Nothing may appear on standard output, where it could be taken for a difference.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(HistoryCommandsCli, RetrieveAndSendKeepCopiesThatHistoryLists)
{
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    std::vector<HistoryEntry> entries = ListHistory(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, HistoryKind::kRetrieved);
    // The copy is byte for byte the file that the retrieve wrote.
    EXPECT_EQ(Slurp(entries[0].path), Slurp(file));

    EditFile([](COrvoConfigureDoc& doc) { doc.m_config.SetPrices(2, 2049, 2099, 2199); });
    ASSERT_EQ(Run({"send", file, "--port", port, "--yes"}).code, kExitOk);
    entries = ListHistory(file);
    ASSERT_EQ(entries.size(), 2u);
    // The list runs from newest to oldest, so the sent copy is now entry 0 and the retrieved one
    // has moved to entry 1.
    EXPECT_EQ(entries[0].kind, HistoryKind::kSent);
    // Sending also records the synchronisation in the system file. The copy equals the file as it
    // stands after that step.
    EXPECT_EQ(Slurp(entries[0].path), Slurp(file));

    const Outcome r = Run({"history", file});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // A match at position 0 means that the line starts with the name of the entry.
    EXPECT_EQ(first.rfind(entries[0].name, 0), 0u) << r.out;
    EXPECT_NE(first.find("sent"), std::string::npos);
    EXPECT_NE(first.find("same as the system"), std::string::npos);
    // The retrieved copy: the old price, and the last synchronisation the send recorded.
    EXPECT_EQ(second.rfind(entries[1].name, 0), 0u);
    EXPECT_NE(second.find("retrieved"), std::string::npos);
    EXPECT_NE(second.find("2 differences"), std::string::npos) << second;
}

TEST_F(HistoryCommandsCli, KeepHistoryOffKeepsNoCopies)
{
    // The settings folder is shared by every test of the program: put the option back after.
    struct HistoryOff {
        HistoryOff() { Set(false); }
        // Runs as well when an ASSERT below returns early, so a failure here cannot switch off the
        // history for the tests that follow.
        ~HistoryOff() { Set(true); }
        static void Set(bool keep)
        {
            auto settings = SettingsScope().Open();
            settings->setValue("Settings/Keep History", keep);
            // Writes the value to storage at once, before the commands below open the settings for
            // themselves.
            settings->sync();
        }
    } historyOff;
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    ASSERT_EQ(Run({"send", file, "--port", port, "--yes"}).code, kExitOk);
    // With the option off, not even the folder for the copies is created.
    EXPECT_FALSE(fs::exists(HistoryFolder(file)));
    const Outcome r = Run({"history", file});
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No history entries"), std::string::npos);
}

TEST_F(HistoryCommandsCli, HistoryUsageAndAMissingFile)
{
    EXPECT_EQ(Run({"history"}).code, kExitUsage);
    EXPECT_EQ(Run({"history", file, file}).code, kExitUsage);
    // Unlike compare, history reports a missing file with kExitFailure.
    const Outcome r = Run({"history", (work / "missing.ocf").string()});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("was not found"), std::string::npos) << r.err;
}

TEST_F(HistoryCommandsCli, SendVerifyPassesOrCatchesADroppedWrite)
{
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    EditFile([](COrvoConfigureDoc& doc) { doc.m_config.SetPrices(2, 2049, 2099, 2199); });

    Outcome r = Run({"send", file, "--port", port, "--yes", "--verify"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.err.find("Verification passed."), std::string::npos);
    // A verified send clears the mark, and its copy joins the retrieved one in the history.
    EXPECT_EQ(Open(file).m_bNeedsSync, 0);
    ASSERT_EQ(ListHistory(file).size(), 2u);

    // Sets both synchronisation fields by hand to values that can be recognised later. The send
    // before cleared the mark, so without this the test could not tell whether a failed
    // verification leaves the fields alone.
    EditFile([](COrvoConfigureDoc& doc) {
        doc.m_config.SetPrices(2, 2149, 2099, 2199);
        doc.m_bNeedsSync = 1;
        doc.m_strLastSync = "earlier";
    });
    // The console now drops a write without an error, so sending alone would look successful.
    // Reading back finds the 2049 of the first send where the file has 2149, and that is what
    // verification has to catch.
    Faults("12/04:ignore");
    r = Run({"send", file, "--port", port, "--yes", "--verify"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("Verification failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Prices, product 3, Self: console 2.049, file 2.149"), std::string::npos) << r.err;
    const COrvoConfigureDoc after = Open(file);
    EXPECT_EQ(after.m_bNeedsSync, 1);
    EXPECT_EQ(after.m_strLastSync, "earlier");
    EXPECT_EQ(ListHistory(file).size(), 2u);  // a send that did not verify is no history
}

TEST_F(HistoryCommandsCli, SendCompareShowsTheDifferencesBeforeAsking)
{
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    EditFile([](COrvoConfigureDoc& doc) { doc.m_config.SetPrices(2, 2049, 2099, 2199); });
    // The run is interactive and the answer is no. The differences are printed before the
    // question, so the user decides with them in view, and the console keeps its old price.
    Outcome r = Run({"send", file, "--port", port, "--compare"}, "n\n", true);
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.out, "Differences, console against file:\n  Prices, product 3, Self: console 1.999, file 2.049\n");
    EXPECT_NE(r.err.find("overwrite the Orvo's current configuration"), std::string::npos);
    EXPECT_NE(r.err.find("Nothing was sent."), std::string::npos);
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 1999);

    // When the comparison cannot read the console, the send is given up before anything is
    // written. --yes answers the question but does not override this.
    Faults("11/04:nak:4");
    r = Run({"send", file, "--port", port, "--compare", "--yes"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("Nothing was sent."), std::string::npos);
    EXPECT_EQ(console->Config().priceAssignment[2].selfPrice, 1999);
}

}  // namespace
}  // namespace orvo::cli
