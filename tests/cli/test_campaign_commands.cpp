// orvoconf campaign from the plan to the receipt, against the simulated console.
#include "campaign/campaign_store.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "model/orvo_configure_doc.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Slurp;

COrvoConfigureDoc Station(const std::string& name)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = name;
    doc.m_bDirectConnection = 1;
    doc.m_config.SetProduct(0, "REG", "Regular");
    doc.m_config.SetProduct(1, "DSL", "Diesel");
    doc.m_config.SetTank(0, 1, 10000000);
    doc.m_config.SetTank(1, 2, 10000000);
    doc.m_config.SetPrices(0, 1999, 2099, 2199);
    doc.m_config.SetPrices(1, 1899, 1999, 2099);
    return doc;
}

class CampaignCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::ConfigHome().empty());
        for (const char* name : {"north", "south"}) {
            COrvoConfigureDoc doc = Station(name);
            ASSERT_TRUE(doc.OnSaveDocument(work + "/" + name + ".ocf").ok);
        }
        Write("prices.csv", "product,self,mini,full\nRegular,2.049,2.149,2.249\n");
    }
    void TearDown() override { SettingsScope().Open()->remove("Price Limits"); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(work + "/" + name) << text; }
    Outcome New(const std::string& csv, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"campaign", "new", work + "/spring", "--prices", work + "/" + csv};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(work + "/north.ocf");
        args.push_back(work + "/south.ocf");
        return test::RunOrvoconf(args);
    }

    orvo::test::TempFolder folder;
    std::string work = folder.path().toStdString();
};

TEST_F(CampaignCli, NewRefusesMalformedPricesWithLineNumbers)
{
    Write("bad.csv", "product,self\n1,2.049\n2,two\n9,1.000\n");
    const Outcome outcome = New("bad.csv");
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_NE(outcome.err.find("bad.csv: line 3: the Self price \"two\" is not a price"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("bad.csv: line 4: product number 9 is not 1..8"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));
}

TEST_F(CampaignCli, NewShowsThePreviewAndRefusesFlagsUnlessForced)
{
    SettingsScope().Open()->setValue("Price Limits/Regular", "1.000,2.200");
    Write("flagged.csv", "product,self,mini,full\nRegular,2.049,2.149,2.249\nKerosene,1.000,,\nDiesel,1.949,,\n");
    Outcome outcome = New("flagged.csv");
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
    EXPECT_NE(outcome.out.find("  product 1 (Regular) Self: 1.999 -> 2.049\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  ! product 1 (Regular) Full 2.249 is above the limit 2.200\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  ! line 3: this station has no product \"Kerosene\"\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));

    // Forced with nothing but flagged changes: nothing to store.
    Write("only-flagged.csv", "product,self,mini,full\nRegular,2.049,2.149,2.249\n");
    outcome = New("only-flagged.csv", {"--force"});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
    EXPECT_NE(outcome.out.find("  every change is flagged; left out\n"), std::string::npos) << outcome.out;
    EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));

    outcome = New("flagged.csv", {"--force"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    ASSERT_TRUE(fs::exists(work + "/spring.orvocampaign"));
    // Forced, the flagged product is left out: only Diesel's new price is planned.
    const auto store = campaign::CampaignStore::Open(work + "/spring.orvocampaign");
    ASSERT_TRUE(store);
    for (const campaign::StationRecord& station : store->Stations()) {
        ASSERT_EQ(station.planned.size(), 1u) << station.systemName;
        EXPECT_EQ(station.planned[0].product, 2) << station.systemName;
        EXPECT_EQ(station.planned[0].after[0], 1949) << station.systemName;
    }
    // Campaign names are never reused.
    EXPECT_EQ(New("prices.csv").code, kExitUsage);
}

TEST_F(CampaignCli, RunsToTheReceiptAndThenHasNothingToDo)
{
    sim::ConsoleOptions options;
    options.config = Station("console").m_config;
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    const std::string campaign = work + "/spring.orvocampaign";

    Outcome status = test::RunOrvoconf({"campaign", "status", campaign});
    EXPECT_EQ(status.code, kExitFailure);  // not finished
    EXPECT_EQ(status.out, "north: pending\nsouth: pending\n");

    Outcome run = test::RunOrvoconf(
        {"campaign", "run", campaign, "--port", console.DevicePath(), "--attempts", "2"});
    EXPECT_EQ(run.code, kExitOk) << run.err << run.out;
    EXPECT_NE(run.out.find("north: done\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 done, 0 failed, 0 open\n"), std::string::npos) << run.out;

    status = test::RunOrvoconf({"campaign", "status", campaign, "--json"});
    EXPECT_EQ(status.code, kExitOk);
    const auto json = nlohmann::json::parse(status.out);
    EXPECT_EQ(json["stations"][0]["state"], "done");
    EXPECT_EQ(json["stations"][0]["attemptLog"][0]["differencesSent"].size(), 3u);
    // The second station found the prices already there: nothing sent to it.
    EXPECT_EQ(json["stations"][1]["attemptLog"][0]["result"], "done: already held");

    run = test::RunOrvoconf({"campaign", "run", campaign, "--port", console.DevicePath()});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.out, "The campaign is finished; nothing to do.\n");

    const Outcome report = test::RunOrvoconf({"campaign", "report", campaign, "--output", work + "/receipt.csv"});
    EXPECT_EQ(report.code, kExitOk) << report.err;
    const std::string csv = Slurp(work + "/receipt.csv");
    EXPECT_NE(csv.find("north," + work + "/north.ocf,1,Regular,Self,1.999,2.049,done,"), std::string::npos) << csv;
    const Outcome text = test::RunOrvoconf({"campaign", "report", campaign});
    EXPECT_NE(text.out.find("Price change spring\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("    sent product 1 (Regular) Full: 2.199 -> 2.249\n"), std::string::npos) << text.out;
}

TEST_F(CampaignCli, RunsOverThePortsOfAListAndStatusSaysWhatEachLinkDid)
{
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    std::string list = "# the rack\n\n";
    for (int i = 0; i < 2; ++i) {
        sim::ConsoleOptions options;
        options.config = Station("console").m_config;
        consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        ASSERT_EQ(consoles.back()->Start(), 0);
        list += "  " + consoles.back()->DevicePath() + " \r\n";
    }
    Write("rack.txt", list);
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    const std::string campaign = work + "/spring.orvocampaign";
    const Outcome run = test::RunOrvoconf({"campaign", "run", campaign, "--ports-from", work + "/rack.txt"});
    EXPECT_EQ(run.code, kExitOk) << run.err << run.out;

    // One line per link that worked, after the stations; together they did both stations.
    const Outcome status = test::RunOrvoconf({"campaign", "status", campaign});
    EXPECT_EQ(status.code, kExitOk) << status.err;
    EXPECT_EQ(status.out.rfind("north: done\nsouth: done\n", 0), 0u) << status.out;
    const std::regex line(R"(Link (\S+): (\d) stations? done(, \d+\.\d s each on average)? \((\d) attempts?\))");
    int done = 0;
    std::istringstream lines(status.out.substr(std::string("north: done\nsouth: done\n").size()));
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        EXPECT_TRUE(match[1] == consoles[0]->DevicePath() || match[1] == consoles[1]->DevicePath()) << text;
        EXPECT_EQ(match[3].matched, match[2] != "0") << text;
        done += std::stoi(match[2]);
    }
    EXPECT_EQ(done, 2) << status.out;
    const auto json = nlohmann::json::parse(test::RunOrvoconf({"campaign", "status", campaign, "--json"}).out);
    int jsonDone = 0;
    for (const auto& link : json["links"]) jsonDone += link["stationsDone"].get<int>();
    EXPECT_EQ(jsonDone, 2);
}

TEST_F(CampaignCli, RefusesAPortListItCannotUse)
{
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    const std::string campaign = work + "/spring.orvocampaign";
    Write("empty.txt", "# nothing yet\n\n");
    Write("twice.txt", "tcp://127.0.0.1:4001\ntcp://127.0.0.1:4002\ntcp://127.0.0.1:4001\n");
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {work + "/missing.txt", "cannot read the port list " + work + "/missing.txt"},
        {work + "/empty.txt", "the port list " + work + "/empty.txt names no port"},
        {work + "/twice.txt", work + "/twice.txt:3: the port tcp://127.0.0.1:4001 is given twice"},
    };
    for (const auto& c : cases) {
        const Outcome refused = test::RunOrvoconf({"campaign", "run", campaign, "--ports-from", c.file});
        EXPECT_EQ(refused.code, kExitUsage) << c.file;
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
    }
    // Nothing was tried.
    EXPECT_EQ(test::RunOrvoconf({"campaign", "status", campaign}).out, "north: pending\nsouth: pending\n");
}

TEST_F(CampaignCli, RefusesWhatItCannotUse)
{
    EXPECT_EQ(test::RunOrvoconf({"campaign"}).code, kExitUsage);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "fly", "x"}).code, kExitUsage);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "status", work + "/none"}).code, kExitUsage);
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "run", work + "/spring", "--attempts", "0"}).code, kExitUsage);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "run", work + "/spring", "--retry-wait", "soon"}).code, kExitUsage);
    for (const char* pause : {"70000", "-5", "long"}) {
        const auto refused = test::RunOrvoconf({"campaign", "run", work + "/spring", "--pause-ms", pause});
        EXPECT_EQ(refused.code, kExitUsage) << pause;
        EXPECT_NE(refused.err.find("--pause-ms takes milliseconds 0..60000"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(test::RunOrvoconf({"campaign", "status", work + "/spring", "--colour"}).code, kExitUsage);
}

}  // namespace
}  // namespace orvo::cli
