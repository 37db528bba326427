// orvoconf audit against the simulated console on a serial port: the exit status per outcome,
// the report formats, and that nothing is written to the console or the station file.
#include "campaign/shown_text.h"
#include "cli/exit_codes.h"
#include "console_fixture.h"
#include "model/console_identity.h"
#include "model/cp1252.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/frame.h"
#include "station_file_cases.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvo::cli::test {
namespace {

namespace fs = std::filesystem;

COrvoConfigureDoc Station(const std::string& name)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = name;
    doc.m_bDirectConnection = 1;
    doc.m_config.SetProduct(0, "REG", "Regular");
    doc.m_config.SetTank(0, 1, 10000000);
    doc.m_config.SetPrices(0, 1999, 2099, 2199);
    doc.m_config.SetPrices(1, 1899, 1999, 2099);
    return doc;
}

class AuditCli : public ConsoleFixture {
protected:
    void SetUp() override
    {
        file = (work / "north.ocf").string();
        ASSERT_TRUE(Station("North").OnSaveDocument(file).ok);
    }
    void StartWith(std::uint16_t regularSelf)
    {
        COrvoConfigureDoc held = Station("console");
        held.m_config.SetPrices(0, regularSelf, 2099, 2199);
        StartConsole(held.m_config);
    }
    int WritesReceived() const
    {
        int writes = 0;
        for (const auto& frame : console->Engine().ReceivedFrames()) {
            writes += frame.size() > 1 && frame[1] == frame_class::kWriteItem ? 1 : 0;
        }
        return writes;
    }
    std::string file;
};

TEST_F(AuditCli, OneStationOverAPortEndsZeroSameOneDifferentTwoUnread)
{
    struct Case {
        std::uint16_t consoleSelf;
        const char* faults;  // "" none
        int code;
        const char* said;  // in the text report
    };
    const Case cases[] = {
        {1999, "", kExitOk, "North (" /* + file */},
        {2049, "", kExitFailure, "  Prices, product 1, Self: file 1.999, console 2.049\n"},
        {1999, "11/04:error:*", kExitUsage, "unreadable over "},
        {1999, "*:silence:*", kExitUsage, "unreachable over "},
    };
    for (const Case& c : cases) {
        StartWith(c.consoleSelf);
        if (*c.faults) Faults(c.faults);
        const std::string before = Slurp(file);
        const Outcome outcome = Run({"audit", file, "--port", port});
        EXPECT_EQ(outcome.code, c.code) << c.faults << outcome.err << outcome.out;
        EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
        EXPECT_EQ(WritesReceived(), 0);
        EXPECT_EQ(Slurp(file), before) << "the station file was written";
        console->Stop();
        console.reset();
    }
    // Each console read is kept as a retrieve keeps it; the unread ones keep nothing.
    const std::vector<HistoryEntry> history = ListHistory(file);
    ASSERT_EQ(history.size(), 2u);
    for (const HistoryEntry& entry : history) EXPECT_EQ(entry.kind, HistoryKind::kRetrieved);
}

// Each station file once, however it was named, as campaign new takes them: the first name is
// kept, the others are said to be left out, and each console is read once.
TEST_F(AuditCli, TakesEachStationFileOnce)
{
    StartWith(1999);
    int n = 0;
    for (const orvo::test::SameStationFileCase& c : orvo::test::SameStationFileCases()) {
        SCOPED_TRACE(c.what);
        const std::string fleet = (work / ("fleet" + std::to_string(n++))).string();
        fs::create_directories(fleet);
        ASSERT_TRUE(Station("North").OnSaveDocument(fleet + "/north.ocf").ok);
        ASSERT_TRUE(Station("South").OnSaveDocument(fleet + "/south.ocf").ok);
        if (c.link) fs::create_symlink("north.ocf", fleet + "/link.ocf");
        const std::string report = fleet + "/audit.json";
        std::vector<std::string> args = {"audit", "--port", port, "--output", report};
        for (const std::string& path : c.Arguments(fleet)) args.push_back(path);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;
        EXPECT_NE(outcome.err.find(c.LeftOutLine(fleet)), std::string::npos) << outcome.err;
        std::vector<std::string> audited;
        const auto json = nlohmann::json::parse(Slurp(report));
        for (const auto& station : json["stations"])
            audited.push_back(fs::path(station["file"].get<std::string>()).filename().string());
        EXPECT_EQ(audited, c.taken);
    }
}

// A reason is the system's own text, UTF-8 in a UTF-8 locale (the suite runs again under
// German and Japanese ones): every format carries it as it stands, never re-encoded.
TEST_F(AuditCli, ReasonsAreTheSystemsTextInEveryFormat)
{
    StartWith(1999);
    const std::string missing = (work / "missing.ocf").string();
    const std::string reason = std::strerror(ENOENT);
    ASSERT_TRUE(campaign::IsUtf8(reason)) << reason;
    const struct {
        const char* output;  // "" the text on standard output
    } cases[] = {{""}, {"audit.txt"}, {"audit.csv"}, {"audit.json"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.output ? c.output : "standard output");
        std::vector<std::string> args = {"audit", missing, "--port", port};
        const std::string path = (work / c.output).string();
        if (*c.output) args.insert(args.end(), {"--output", path});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, kExitUsage) << outcome.err;
        std::string report = *c.output ? Slurp(path) : outcome.out;
        if (fs::path(path).extension() == ".json") {
            report = nlohmann::json::parse(report)["stations"][0]["reason"].get<std::string>();
        }
        EXPECT_TRUE(campaign::IsUtf8(report));
        EXPECT_NE(report.find("(" + reason + ")"), std::string::npos) << report;
    }
}

TEST_F(AuditCli, ReportsIdentityDifferencesAndClockInEveryFormat)
{
    StartWith(2049);
    // A station name a spreadsheet would run as a formula, and one outside ASCII.
    COrvoConfigureDoc formula = Station("formula");
    formula.m_strSystemName = "=HYPERLINK(1) Caf\xE9";  // Windows-1252 as the file holds it
    const std::string other = (work / "formula.ocf").string();
    ASSERT_TRUE(formula.OnSaveDocument(other).ok);

    const std::string csvPath = (work / "audit.csv").string();
    Outcome outcome = Run({"audit", file, other, "--port", port, "--output", csvPath});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
    const std::string csv = Slurp(csvPath);
    EXPECT_EQ(
        csv.substr(0, csv.find('\n') + 1),
        "station,file,telephone,link,status,reason,firmware,serial,recorded serial,clock offset s,item,field,"
        "file value,console value\r\n");
    EXPECT_NE(csv.find("North," + file + ",," + port + ",different,,ORV 4.12,SIM-0000001,"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",\"Prices, product 1\",Self,1.999,2.049\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n'=HYPERLINK(1) Caf\xC3\xA9," + other + ","), std::string::npos) << csv;

    const std::string jsonPath = (work / "audit.json").string();
    outcome = Run({"audit", file, "--port", port, "--output", jsonPath, "--items", "all"});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
    const auto json = nlohmann::json::parse(Slurp(jsonPath));
    EXPECT_EQ(json["items"], "all");
    const auto& station = json["stations"][0];
    EXPECT_EQ(station["status"], "different");
    EXPECT_EQ(station["serial"], "SIM-0000001");
    EXPECT_TRUE(station["clockOffsetSeconds"].is_number_integer()) << station.dump();
    ASSERT_EQ(station["differences"].size(), 1u) << station.dump();
    EXPECT_EQ(station["differences"][0]["path"], "prices[0].self");
    EXPECT_EQ(station["differences"][0]["file"], "1.999");
    EXPECT_EQ(station["differences"][0]["console"], "2.049");
}

// From the audit to the campaign: the console that differs gets the file's prices back, and
// only in the cells that differed, with the preview and the flags of a CSV.
TEST_F(AuditCli, ACampaignFromTheAuditPutsTheFilesPricesBack)
{
    StartWith(2049);
    console->SetConfig([&] {
        ConsoleConfig held = console->Config();
        held.priceAssignment[1].fullPrice = 2149;  // product 2 is on no tank: flagged
        return held;
    }());
    const std::string audit = (work / "audit.json").string();
    ASSERT_EQ(Run({"audit", file, "--port", port, "--output", audit}).code, kExitFailure);

    const std::string campaign = (work / "restore").string();
    Outcome outcome = Run({"campaign", "new", campaign, "--from-audit", audit});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err << outcome.out;  // the flag refuses it
    EXPECT_NE(outcome.out.find("  product 1 (Regular) Self: 2.049 -> 1.999\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  ! line 2: product 2 (Fuel Product 02) is on no tank or hose of this station\n"),
              std::string::npos)
        << outcome.out;
    outcome = Run({"campaign", "new", campaign, "--from-audit", audit, "--force"});
    ASSERT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;

    outcome = Run({"campaign", "run", campaign, "--port", port, "--pause-ms", "0"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;
    EXPECT_EQ(console->Config().priceAssignment[0].selfPrice, 1999);
    EXPECT_EQ(console->Config().priceAssignment[1].fullPrice, 2149);  // left out, as forced
    outcome = Run({"audit", file, "--port", port});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.out;  // product 2's Full still differs
    EXPECT_EQ(outcome.out.find("product 1"), std::string::npos) << outcome.out;

    // Usage: one source of prices, and no files beside an audit.
    EXPECT_EQ(Run({"campaign", "new", campaign + "2", "--from-audit", audit, file}).code, kExitUsage);
    EXPECT_EQ(Run({"campaign", "new", campaign + "3", "--from-audit", audit, "--prices", audit}).code, kExitUsage);
    const std::string bad = (work / "bad.json").string();
    std::ofstream(bad)
        << "{\"format\": \"orvo-audit\", \"items\": \"prices\", \"stations\": [{\"file\": \"x.ocf\", "
           "\"status\": \"different\", \"differences\": [{\"path\": \"prices[0].self\", "
           "\"console\": \"cheap\"}]}]}";
    outcome = Run({"campaign", "new", campaign + "4", "--from-audit", bad});
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_NE(outcome.err.find("is not a price"), std::string::npos) << outcome.err;
}

// A station file's path is the file system's name, UTF-8 here: every format shows it as it
// stands, and a campaign planned from the audit finds the file, also from a report that an
// earlier version wrote with the path re-encoded.
TEST_F(AuditCli, PathsOutsideAsciiAreShownAsTheyStand)
{
    StartWith(2049);
    const fs::path cafe = work / "Caf\xC3\xA9 Nord";
    fs::create_directories(cafe);
    const std::string station = (cafe / "north.ocf").string();
    ASSERT_TRUE(Station("North").OnSaveDocument(station).ok);
    for (const char* output : {"audit.txt", "audit.csv", "audit.json"}) {
        SCOPED_TRACE(output);
        const std::string path = (work / output).string();
        EXPECT_EQ(Run({"audit", station, "--port", port, "--output", path}).code, kExitFailure);
        const std::string report = Slurp(path);
        EXPECT_TRUE(campaign::IsUtf8(report));
        EXPECT_NE(report.find(station), std::string::npos) << report;
    }
    const std::string audit = (work / "audit.json").string();
    const std::string earlier = (work / "earlier.json").string();
    std::string text = Slurp(audit);
    const std::string reencoded = Cp1252ToUtf8(station);
    for (std::size_t at = text.find(station); at != std::string::npos; at = text.find(station, at))
        text.replace(at, station.size(), reencoded);
    std::ofstream(earlier, std::ios::binary) << text;
    int n = 0;
    for (const std::string& report : {audit, earlier}) {
        SCOPED_TRACE(report);
        const std::string campaign = (work / ("back" + std::to_string(n++))).string();
        const Outcome outcome = Run({"campaign", "new", campaign, "--from-audit", report, "--force"});
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err << outcome.out;
        EXPECT_NE(outcome.out.find("North (" + station + ")\n"), std::string::npos) << outcome.out;
    }
}

// A console replaced since the station's exchanges is a difference of its own, also when the
// new console holds the file's prices; the audit records nothing.
TEST_F(AuditCli, AnotherConsoleThanTheRecordedOneIsReported)
{
    StartWith(1999);
    ASSERT_EQ(RecordConsole(file, {"OLD-0000009", "ORV 4.00"}), "");
    const std::string csvPath = (work / "audit.csv").string();
    const Outcome outcome = Run({"audit", file, "--port", port, "--output", csvPath});
    EXPECT_EQ(outcome.code, kExitFailure) << outcome.err;
    const std::string csv = Slurp(csvPath);
    EXPECT_NE(csv.find(",different,\"another console answered (serial SIM-0000001, this station's console is "
                       "OLD-0000009)\","),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",ORV 4.12,SIM-0000001,OLD-0000009,"), std::string::npos) << csv;
    EXPECT_EQ(RecordedConsole(file)->serialNumber, "OLD-0000009");
}

TEST_F(AuditCli, RefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"audit"}, "give at least one system file or folder"},
        {{"audit", "x.ocf", "--items", "hoses", "--port", "/dev/null"}, "--items takes prices or all"},
        {{"audit", "x.ocf", "--output", "r.xls", "--port", "/dev/null"}, "--output takes FILE.csv"},
        {{"audit", "x.ocf", "--modem", "seven"}, "--modem takes a modem number"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, kExitUsage) << c.said;
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    }
    // A file that is no system file is trouble, not a difference.
    const Outcome missing = Run({"audit", (work / "none.ocf").string(), "--port", "/dev/null"});
    EXPECT_EQ(missing.code, kExitUsage) << missing.err;
    EXPECT_NE(missing.out.find("unreadable"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace orvo::cli::test
