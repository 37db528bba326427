// orvoconf campaign from the plan to the receipt, against the simulated console.
#include "campaign/campaign_store.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "model/orvo_configure_doc.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "station_file_cases.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Slurp;

// Builds a station in memory; the caller saves it or lends its configuration to a simulated
// console. Products count from 0 here but from 1 in price files and reports, so index 1 (Diesel)
// is "product 2" there. The name is stored byte for byte as given, which matters to the test with
// accented names.
COrvoConfigureDoc Station(const std::string& name)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = name;
    doc.m_bDirectConnection = 1;
    doc.m_config.SetProduct(0, "REG", "Regular");
    doc.m_config.SetProduct(1, "DSL", "Diesel");
    // The second argument is the product number counted from 1, so tank 0 holds Regular and tank 1
    // holds Diesel. Both products need a tank: a price change for a product on no tank or hose is
    // flagged, and a flagged plan is refused without --force.
    doc.m_config.SetTank(0, 1, 10000000);
    doc.m_config.SetTank(1, 2, 10000000);
    // Self, Mini and Full in thousandths: 1999 is printed as 1.999. The expected texts in the
    // tests below are built on these six prices.
    doc.m_config.SetPrices(0, 1999, 2099, 2199);
    doc.m_config.SetPrices(1, 1899, 1999, 2099);
    return doc;
}

// Gives each test its own folder with north.ocf, south.ocf and a price file that changes Regular
// only. The folder is private to the test, but the settings are shared by the whole program, so
// what a test puts there has to be taken out again in TearDown.
class CampaignCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the private settings folder could not be made. Failing here skips
        // the test body, so no test goes on to write price limits without that folder.
        ASSERT_FALSE(test::ConfigHome().empty());
        for (const char* name : {"north", "south"}) {
            COrvoConfigureDoc doc = Station(name);
            // The numbers must differ, 555-0101 for north and 555-0102 for south. Two stations
            // with one number, or two direct ones without any, are flagged as sharing a console,
            // and plain New calls would then be refused.
            doc.m_strTelephone = std::string("555-01") + (name[0] == 'n' ? "01" : "02");
            ASSERT_TRUE(doc.OnSaveDocument(work + "/" + name + ".ocf").ok);
        }
        // Against the station files this changes three cells per station: 1.999 to 2.049, 2.099 to
        // 2.149 and 2.199 to 2.249. Diesel has no row and so keeps its prices.
        Write("prices.csv", "product,self,mini,full\nRegular,2.049,2.149,2.249\n");
    }
    // Removing the group drops each product's limits below it. A limit left behind, such as 2.200
    // for Regular, would flag the Full price 2.249 of prices.csv in a later test of the same
    // process.
    void TearDown() override { SettingsScope().Open()->remove("Price Limits"); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a command can read it. Writing to an existing name replaces its content.
    void Write(const std::string& name, const std::string& text) { std::ofstream(work + "/" + name) << text; }
    // Plans a campaign named "spring" from one price file for both stations, with any extra
    // options put before the station files. The name has no extension; the store appears as
    // spring.orvocampaign. North comes first, which fixes the station order the tests rely on.
    // Once a call has succeeded, another one in the same test is refused unless the store is
    // removed first.
    Outcome New(const std::string& csv, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"campaign", "new", work + "/spring", "--prices", work + "/" + csv};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(work + "/north.ocf");
        args.push_back(work + "/south.ocf");
        return test::RunOrvoconf(args);
    }

    // Must stay declared before `work`: members are initialised in declaration order, and `work`
    // is read from this folder's path.
    orvo::test::TempFolder folder;
    std::string work = folder.path().toStdString();
};

// A price file with errors yields no campaign at all, even though one of its rows is good, and
// both errors are reported in the same run, so reading goes on past the first one.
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

// Follows one plan through three outcomes: refused because of flags, refused under --force because
// nothing unflagged remains, and stored under --force with the rest. The refusals must leave no
// file, or the later calls would fail on the campaign name being taken.
TEST_F(CampaignCli, NewShowsThePreviewAndRefusesFlagsUnlessForced)
{
    // Lowest and highest price, keyed by the product's name. Of Regular's new prices, Self 2.049
    // and Mini 2.149 lie within 1.000 to 2.200, and only Full 2.249 lies above.
    SettingsScope().Open()->setValue("Price Limits/Regular", "1.000,2.200");
    // One row for each way a change can fare: Regular breaks a limit, Kerosene is a product the
    // stations lack, and Diesel is clean. Empty mini and full fields leave those prices alone.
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
    // One flagged cell takes its whole product with it: Self and Mini are within the limits, yet
    // they are left out together with Full, so no change remains to be stored.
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
        // Fatal, because the next lines index the first planned entry. The product is numbered
        // from 1, and after[0] is the Self price in thousandths, so 1949 is the 1.949 of the
        // Diesel row.
        ASSERT_EQ(station.planned.size(), 1u) << station.systemName;
        EXPECT_EQ(station.planned[0].product, 2) << station.systemName;
        EXPECT_EQ(station.planned[0].after[0], 1949) << station.systemName;
    }
    // Campaign names are never reused.
    EXPECT_EQ(New("prices.csv").code, kExitUsage);
}

// One simulated console answers for both stations, so their order shows in the result: north is
// sent the new prices, and south, called after it, finds them in place. The exit status of
// `status` changes with the progress, from failure while stations are open to success once all are
// done.
TEST_F(CampaignCli, RunsToTheReceiptAndThenHasNothingToDo)
{
    sim::ConsoleOptions options;
    // The console starts with the same prices as the station files, so the differences sent are
    // exactly the planned ones.
    options.config = Station("console").m_config;
    sim::SimulatedConsole console(options);
    // Start returns 0 on success. The device path is used only after this, when the
    // pseudo-terminal exists.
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
    // The three cells of Regular: Self, Mini and Full. Diesel is unchanged and adds none.
    EXPECT_EQ(json["stations"][0]["attemptLog"][0]["differencesSent"].size(), 3u);
    // The second station found the prices already there: nothing sent to it.
    EXPECT_EQ(json["stations"][1]["attemptLog"][0]["result"], "done: already held");

    // Running a finished campaign again is no error: it ends with success and a single line.
    run = test::RunOrvoconf({"campaign", "run", campaign, "--port", console.DevicePath()});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.out, "The campaign is finished; nothing to do.\n");

    // With --output the receipt is written to the file, here as CSV; without it, as further down,
    // the text report goes to standard output. The CSV row gives the price in the station file
    // before the change and the new one, 1.999 and 2.049.
    const Outcome report = test::RunOrvoconf({"campaign", "report", campaign, "--output", work + "/receipt.csv"});
    EXPECT_EQ(report.code, kExitOk) << report.err;
    const std::string csv = Slurp(work + "/receipt.csv");
    EXPECT_NE(csv.find("north," + work + "/north.ocf,1,Regular,Self,1.999,2.049,done,"), std::string::npos) << csv;
    const Outcome text = test::RunOrvoconf({"campaign", "report", campaign});
    EXPECT_NE(text.out.find("Price change spring\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("    sent product 1 (Regular) Full: 2.199 -> 2.249\n"), std::string::npos) << text.out;
}

// Follows one name and one product from Windows-1252 bytes in the station file to each output as
// UTF-8. The price file adds its own hurdles: a byte order mark, semicolons between fields, CRLF
// line ends, a decimal comma (1,949 is 1.949) and names in another letter case, which still have
// to match.
TEST_F(CampaignCli, AccentedNamesAreUtf8InEveryOutput)
{
    // Names as system files hold them: Windows-1252.
    COrvoConfigureDoc cafe = Station("Caf\xE9 Nord");
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the "c" of "ciale" would be read as part of \xE9.
    cafe.m_config.SetProduct(1, "DSL",
                             "Diesel Sp\xE9"
                             "ciale");
    ASSERT_TRUE(cafe.OnSaveDocument(work + "/cafe.ocf").ok);
    // A UTF-8 spreadsheet names them, in another case.
    Write("accented.csv", "\xEF\xBB\xBFstation;product;self\r\nCAFÉ NORD;diesel spéciale;1,949\r\n");
    sim::ConsoleOptions options;
    options.config = cafe.m_config;
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);

    const std::string campaign = work + "/accents.orvocampaign";
    const Outcome made = test::RunOrvoconf(
        {"campaign", "new", campaign, "--prices", work + "/accented.csv", work + "/cafe.ocf"});
    ASSERT_EQ(made.code, kExitOk) << made.err << made.out;
    EXPECT_NE(made.out.find("The preview shows the prices of the station files."), std::string::npos) << made.out;
    EXPECT_NE(
        made.out.find("Café Nord (" + work + "/cafe.ocf)\n  product 2 (Diesel Spéciale) Self: 1.899 -> 1.949\n"),
        std::string::npos)
        << made.out;

    const auto statusJson = [&] {
        const Outcome status = test::RunOrvoconf({"campaign", "status", campaign, "--json"});
        EXPECT_NE(status.out.find("Café Nord"), std::string::npos) << status.out;
        return nlohmann::json::parse(status.out);
    };
    EXPECT_EQ(statusJson()["stations"][0]["name"], "Café Nord");
    EXPECT_EQ(test::RunOrvoconf({"campaign", "status", campaign}).out, "Café Nord: pending\n");

    const Outcome run = test::RunOrvoconf(
        {"campaign", "run", campaign, "--port", console.DevicePath(), "--pause-ms", "0"});
    EXPECT_EQ(run.code, kExitOk) << run.err << run.out;
    EXPECT_NE(run.out.find("Café Nord: done\n"), std::string::npos) << run.out;
    const auto json = statusJson();
    EXPECT_EQ(json["stations"][0]["attemptLog"][0]["differencesSent"][0],
              "product 2 (Diesel Spéciale) Self: 1.899 -> 1.949");
    EXPECT_EQ(json["stations"][0]["attemptLog"][0]["cells"][0]["productName"], "Diesel Spéciale");

    const Outcome report = test::RunOrvoconf({"campaign", "report", campaign});
    EXPECT_NE(report.out.find("\nCafé Nord ("), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("    sent product 2 (Diesel Spéciale) Self: 1.899 -> 1.949\n"), std::string::npos)
        << report.out;
    ASSERT_EQ(test::RunOrvoconf({"campaign", "report", campaign, "--output", work + "/r.csv"}).code, kExitOk);
    EXPECT_NE(
        Slurp(work + "/r.csv").find("Café Nord," + work + "/cafe.ocf,2,Diesel Spéciale,Self,1.899,1.949,done,"),
        std::string::npos)
        << Slurp(work + "/r.csv");
}

// The console's Diesel prices differ from those of the file, so three states must be kept apart:
// file 2.399, console 2.389, plan 1.859. Only Self is planned. Mini and Full differ too, but the
// run must neither repair them on the console nor copy the console's zeros into the file.
TEST_F(CampaignCli, OnlyThePlannedCellReachesAConsoleOutOfStepWithItsFile)
{
    COrvoConfigureDoc file = Station("north");
    file.m_config.SetPrices(1, 2399, 2499, 2599);
    ASSERT_TRUE(file.OnSaveDocument(work + "/north.ocf").ok);
    sim::ConsoleOptions options;
    options.config = file.m_config;
    options.config.SetPrices(1, 2389, 0, 0);  // the console lost Mini and Full
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);
    // Names the product by number and gives Self only; the two empty fields are what keep Mini and
    // Full out of the plan.
    Write("diesel.csv", "product,self,mini,full\n2,1.859,,\n");
    const std::string campaign = work + "/diesel.orvocampaign";
    const Outcome made = test::RunOrvoconf(
        {"campaign", "new", campaign, "--prices", work + "/diesel.csv", work + "/north.ocf"});
    ASSERT_EQ(made.code, kExitOk) << made.err;
    // The expected text runs from the Self line straight into "Stored", so a preview line for Mini
    // or Full in between would break the match.
    EXPECT_NE(made.out.find("north (" + work + "/north.ocf)\n  product 2 (Diesel) Self: 2.399 -> 1.859\nStored"),
              std::string::npos)
        << made.out;

    const Outcome run = test::RunOrvoconf(
        {"campaign", "run", campaign, "--port", console.DevicePath(), "--pause-ms", "0"});
    ASSERT_EQ(run.code, kExitOk) << run.err << run.out;
    std::uint16_t self = 0, mini = 0, full = 0;
    console.Config().GetPrices(1, self, mini, full);
    EXPECT_EQ(self, 1859);
    EXPECT_EQ(mini, 0);
    EXPECT_EQ(full, 0);
    const Outcome report = test::RunOrvoconf({"campaign", "report", campaign});
    // When the console held another price than the file, the report names both old values; when
    // they agree it shows one, as in "2.199 -> 2.249" in the test of the full run.
    EXPECT_NE(report.out.find("    sent product 2 (Diesel) Self: file 2.399, console 2.389 -> 1.859\n"),
              std::string::npos)
        << report.out;
    EXPECT_EQ(report.out.find("Mini"), std::string::npos) << report.out;
    // The file takes the planned cell only.
    COrvoConfigureDoc after;
    // Read into a fresh document, so that the prices checked come from the disk and not from the
    // object saved at the start.
    ASSERT_TRUE(after.OnOpenDocument(work + "/north.ocf").ok);
    after.m_config.GetPrices(1, self, mini, full);
    EXPECT_EQ(self, 1859);
    EXPECT_EQ(mini, 2499);
    EXPECT_EQ(full, 2599);
}

// Two kinds of refusal with different exit statuses: limits that cannot be read flag the plan and
// end in kExitFailure, while a price file that cannot be used ends in kExitUsage. None of them may
// leave a campaign behind.
TEST_F(CampaignCli, NewRefusesPlansItCannotCheckOrRead)
{
    // Limits that cannot be read are no limits: the plan is refused, naming the setting.
    for (const char* limit : {"1.000-2.000", "1,500;2,500"}) {
        // A readable setting is two prices with decimal points, separated by a comma, such as
        // "1.000,2.200". The first value here has a dash between the prices, the second uses
        // decimal commas and a semicolon.
        SettingsScope().Open()->setValue("Price Limits/Regular", limit);
        const Outcome outcome = New("prices.csv");
        EXPECT_EQ(outcome.code, kExitFailure) << limit << outcome.err;
        EXPECT_NE(outcome.out.find("! the setting \"Price Limits/Regular\" (\"" + std::string(limit) +
                                   "\") cannot be read"),
                  std::string::npos)
            << outcome.out;
        EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));
    }
    // Without this the unreadable limit would still be set, and the cases below are meant to fail
    // on the price file alone.
    SettingsScope().Open()->remove("Price Limits");

    // "95" is a product's name as often as a number.
    COrvoConfigureDoc octane = Station("north");
    // Index 2, so product number 3, named "95". The row is refused as ambiguous although 95 is
    // outside the product numbers 1..8: a name made of digits is not quietly taken as the name.
    octane.m_config.SetProduct(2, "S95", "95");
    octane.m_config.SetTank(2, 3, 10000000);
    ASSERT_TRUE(octane.OnSaveDocument(work + "/north.ocf").ok);
    Write("octane.csv", "product,self\n95,2.000\n");
    Outcome outcome = New("octane.csv");
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_NE(outcome.err.find("octane.csv: line 2: the product \"95\" is ambiguous"), std::string::npos)
        << outcome.err;

    // The header has 13 bytes and each row 8, so the loop stops after 131071 rows at 1048581
    // bytes, just 5 over the 1 MiB limit of 1048576.
    std::string huge = "product,self\n";
    while (huge.size() <= 1024 * 1024) huge += "1,2.000\n";
    Write("huge.csv", huge);
    outcome = New("huge.csv");
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_NE(outcome.err.find("huge.csv is larger than 1 MiB"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));
}

// Two consoles on two links share two stations. Which link takes which station is left open, and
// one may do both, so the test adds up the counts instead of expecting one station per link.
TEST_F(CampaignCli, RunsOverThePortsOfAListAndStatusSaysWhatEachLinkDid)
{
    // The consoles have to outlive the run. Held by pointer, a started console stays where it is
    // when the vector grows.
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    // The list mixes in what its reader has to skip: a comment, an empty line, leading and
    // trailing blanks and a CRLF line end. Were any of these kept as part of a port name, the
    // device would not be found.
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
    // rfind with position 0 matches only at the start, so this checks that the station lines come
    // first.
    EXPECT_EQ(status.out.rfind("north: done\nsouth: done\n", 0), 0u) << status.out;
    // Groups: the device, the stations done, the optional average time, and the attempts. The "?"
    // after "station" and "attempt" allows for singular and plural.
    const std::regex line(R"(Link (\S+): (\d) stations? done(, \d+\.\d s each on average)? \((\d) attempts?\))");
    int done = 0;
    std::istringstream lines(status.out.substr(std::string("north: done\nsouth: done\n").size()));
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        EXPECT_TRUE(match[1] == consoles[0]->DevicePath() || match[1] == consoles[1]->DevicePath()) << text;
        // The average is printed exactly when the link finished at least one station; with 0 there
        // is nothing to average.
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
    // A missing campaign ends in kExitUsage as well, as the line above shows. The campaign must
    // therefore exist, so that the options are what the runs below are refused for.
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "run", work + "/spring", "--attempts", "0"}).code, kExitUsage);
    EXPECT_EQ(test::RunOrvoconf({"campaign", "run", work + "/spring", "--retry-wait", "soon"}).code, kExitUsage);
    // One value above the range 0..60000, one below it and one that is no number; all three get
    // the same message.
    for (const char* pause : {"70000", "-5", "long"}) {
        const auto refused = test::RunOrvoconf({"campaign", "run", work + "/spring", "--pause-ms", pause});
        EXPECT_EQ(refused.code, kExitUsage) << pause;
        EXPECT_NE(refused.err.find("--pause-ms takes milliseconds 0..60000"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(test::RunOrvoconf({"campaign", "status", work + "/spring", "--colour"}).code, kExitUsage);
}

// A campaign database that takes the connection and never answers: each verb gives up at the
// connect time-out, says so, and ends as for any database it cannot reach.
TEST_F(CampaignCli, SilentDatabaseEndsAtTheConnectTimeOut)
{
    orvo::test::SilentServer server;
    ASSERT_TRUE(server.Listening());
    // The 2 seconds set here are the ones quoted in the expected message, so the two must be
    // changed together. Each verb waits that long.
    const std::string database = server.Uri("?connect_timeout=2");
    // The port given to `run` does not exist. As the error text is compared whole, the test also
    // shows that the database failure is the only thing reported.
    const std::vector<std::vector<std::string>> verbs = {
        {"campaign", "status", "spring", "--db", database},
        {"campaign", "run", "spring", "--db", database, "--port", work + "/no-port"},
    };
    for (const std::vector<std::string>& args : verbs) {
        SCOPED_TRACE(args[1]);
        const Outcome outcome = test::RunOrvoconf(args);
        EXPECT_EQ(outcome.code, kExitUsage);
        EXPECT_EQ(outcome.err,
                  "orvoconf campaign: cannot reach the campaign database: the server did not answer within 2 s\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// Each station file once, however it was named; the first name is kept and the others are
// said to be left out.
TEST_F(CampaignCli, NewTakesEachStationFileOnce)
{
    int n = 0;
    for (const orvo::test::SameStationFileCase& c : orvo::test::SameStationFileCases()) {
        SCOPED_TRACE(c.what);
        const std::string fleet = work + "/fleet" + std::to_string(n);
        // The number goes up only here, so the folder and the campaign of one case share it. Each
        // case needs a campaign name of its own, because names are not reused.
        const std::string campaign = work + "/once" + std::to_string(n++);
        fs::create_directories(fleet);
        for (const char* name : {"north", "south"})
            fs::copy_file(work + "/" + name + ".ocf", fleet + "/" + name + ".ocf");
        // A relative link target is resolved from the folder of the link, so this points at the
        // copy in the fleet folder, not at the north.ocf made by SetUp.
        if (c.link) fs::create_symlink("north.ocf", fleet + "/link.ocf");
        std::vector<std::string> args = {"campaign", "new", campaign, "--prices", work + "/prices.csv"};
        for (const std::string& path : c.Arguments(fleet)) args.push_back(path);
        const Outcome outcome = test::RunOrvoconf(args);
        ASSERT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;
        EXPECT_NE(outcome.out.find(c.LeftOutLine(fleet)), std::string::npos) << outcome.out;
        const auto store = campaign::CampaignStore::OpenReadOnly(campaign + ".orvocampaign");
        std::vector<std::string> stored;
        for (const campaign::StationRecord& station : store->Stations()) {
            // The store keeps the path as it was named, without following links: in the link case
            // link.ocf is stored and north.ocf, which comes after it by name, is the one left out.
            stored.push_back(fs::path(station.path).filename().string());
        }
        EXPECT_EQ(stored, c.taken);
    }
}

// Two stations one console answers for: both would end "done" on it and the other console
// would never be called.
TEST_F(CampaignCli, NewRefusesTwoStationsOfOneConsoleUnlessForced)
{
    struct Case {
        const char* what;
        std::string northPhone, southPhone;
        bool direct;
        std::string flag;
    };
    // In the first case both numbers come down to the digits 5550101, and the message quotes the
    // second station's spelling. In the second case it is the empty numbers that matter: the
    // direct stations of SetUp have different numbers and pass.
    const std::vector<Case> cases = {
        {"the same number, written two ways", "555-0101", "(555) 0101", false,
         "have the same telephone number (555) 0101: one console would answer for both"},
        {"direct, without numbers", "", "", true,
         "are both direct stations without a telephone number: the port reaches one console for both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saves over both station files for each case, so nothing of the previous case remains in
        // them.
        for (const auto& [name, phone] : {std::pair{"north", c.northPhone}, std::pair{"south", c.southPhone}}) {
            COrvoConfigureDoc doc = Station(name);
            doc.m_strTelephone = phone;
            doc.m_bDirectConnection = c.direct ? 1 : 0;
            ASSERT_TRUE(doc.OnSaveDocument(work + "/" + name + ".ocf").ok);
        }
        Outcome outcome = New("prices.csv");
        EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
        EXPECT_NE(
            outcome.out.find("! north (" + work + "/north.ocf) and south (" + work + "/south.ocf) " + c.flag),
            std::string::npos)
            << outcome.out;
        EXPECT_FALSE(fs::exists(work + "/spring.orvocampaign"));
        outcome = New("prices.csv", {"--force"});
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
        // Forcing keeps both stations here, unlike a flagged price change, which --force leaves
        // out of the plan.
        EXPECT_EQ(campaign::CampaignStore::OpenReadOnly(work + "/spring.orvocampaign")->Stations().size(), 2u);
        // New always uses the name "spring", and a name that exists is refused, so the store has
        // to go before the next case.
        fs::remove(work + "/spring.orvocampaign");
    }
}

TEST_F(CampaignCli, RunRefusesTheSameDeviceTwiceBeforeCallingAnyStation)
{
    sim::ConsoleOptions options;
    options.config = Station("console").m_config;
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);
    ASSERT_EQ(New("prices.csv").code, kExitOk);
    // A second name for the console's device. Comparing the port names as text would catch the
    // first round of the loop but not this one.
    fs::create_symlink(console.DevicePath(), work + "/cable");
    for (const std::string& second : {console.DevicePath(), work + "/cable"}) {
        const Outcome run = test::RunOrvoconf(
            {"campaign", "run", work + "/spring", "--port", console.DevicePath(), "--port", second});
        EXPECT_EQ(run.code, kExitUsage) << run.err << run.out;
        EXPECT_NE(run.err.find(" and " + second + " are the same device "), std::string::npos) << run.err;
    }
    // No frame reached the console, so both runs were refused before anything was sent.
    EXPECT_EQ(console.Engine().FramesReceived(), 0);
}

// Status and report only read: an empty file stays empty, and a campaign its reader may not
// write is read all the same; a run says at once that it cannot write.
TEST_F(CampaignCli, StatusAndReportNeverWriteTheCampaign)
{
    const std::string empty = work + "/empty.orvocampaign";
    std::ofstream(empty).close();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"campaign", "status", empty},
                                                 {"campaign", "status", empty, "--json"},
                                                 {"campaign", "report", empty},
                                                 {"campaign", "run", empty, "--port", "/dev/null"}}) {
        const Outcome outcome = test::RunOrvoconf(args);
        EXPECT_EQ(outcome.code, kExitUsage) << args[1];
        EXPECT_NE(outcome.err.find(empty + " is not a campaign\n"), std::string::npos) << outcome.err;
        EXPECT_EQ(fs::file_size(empty), 0u) << args[1];
    }
    // "-wal" is the suffix SQLite gives its write-ahead log; none may be left beside the file by
    // the four commands.
    EXPECT_FALSE(fs::exists(empty + "-wal"));

    // Root may write whatever the mode bits say, so the read-only part below would prove nothing.
    // The checks on the empty file have already run by then.
    if (geteuid() == 0) GTEST_SKIP() << "file modes do not hold for root";
    const std::string shelf = work + "/shelf";
    // The campaign gets a folder of its own because write permission is taken from the folder too,
    // which keeps files from being created beside the campaign. `work` itself stays writable.
    fs::create_directories(shelf);
    const Outcome made = test::RunOrvoconf({"campaign", "new", shelf + "/spring", "--prices", work + "/prices.csv",
                                            work + "/north.ocf", work + "/south.ocf"});
    ASSERT_EQ(made.code, kExitOk) << made.err;
    const std::string campaign = shelf + "/spring.orvocampaign";
    const auto before = fs::last_write_time(campaign);
    fs::permissions(campaign, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(shelf, fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome status = test::RunOrvoconf({"campaign", "status", campaign});
    const Outcome json = test::RunOrvoconf({"campaign", "status", campaign, "--json"});
    const Outcome report = test::RunOrvoconf({"campaign", "report", campaign});
    const Outcome run = test::RunOrvoconf({"campaign", "run", campaign, "--port", "/dev/null"});
    // The modes are put back before any result is checked, since the files in the folder cannot be
    // deleted while it is not writable.
    fs::permissions(shelf, fs::perms::owner_all);
    fs::permissions(campaign, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(status.code, kExitFailure) << status.err;  // read, not finished
    EXPECT_EQ(status.out, "north: pending\nsouth: pending\n");
    EXPECT_EQ(json.code, kExitFailure) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["stations"].size(), 2u);
    EXPECT_NE(report.out.find("Price change spring\n"), std::string::npos) << report.err;
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_EQ(run.out, "");  // said before any count
    EXPECT_NE(run.err.find(campaign + " is read-only here"), std::string::npos) << run.err;
    // Changing the mode of a file leaves its modification time alone, so a difference here could
    // only come from a write to the campaign.
    EXPECT_EQ(fs::last_write_time(campaign), before);
}

}  // namespace
}  // namespace orvo::cli
