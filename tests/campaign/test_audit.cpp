// The audit workflow over two simulated modems at once, each reaching a console per number:
// what each console holds against its file, a number nobody answers, and no write at all.

#include "campaign/audit.h"
#include "campaign/audit_report.h"
#include "campaign_fixture.h"
#include "link/connection.h"
#include "protocol/frame.h"
#include "sim/sim_modem_console.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>

namespace orvo::campaign::test {
namespace {

// The number gives both name and telephone: 1 becomes "Station 1" at "555-0101". FleetModem builds
// its numbers the same way, so a file and its console meet through the telephone number; n has to
// stay a single digit to keep that form.
COrvoConfigureDoc ModemStation(int n)
{
    COrvoConfigureDoc doc = StationDoc("Station " + std::to_string(n));
    doc.m_bDirectConnection = 0;
    doc.m_strTelephone = "555-010" + std::to_string(n);
    return doc;
}

struct Fleet {
    std::unique_ptr<sim::SimModemConsole> modem;
    std::vector<sim::ConsoleEngine*> consoles;
};

// A modem that reaches stations 1..5 (not 6), whose consoles hold their files' configuration
// but for Regular's Self price at station 2 and Diesel's Full price at station 5.
std::unique_ptr<sim::SimModemConsole> FleetModem()
{
    sim::SimModemConsoleOptions options;
    options.modem.connectDelay = 20ms;
    options.modem.guardTime = 30ms;
    for (int n = 1; n <= 5; ++n) {
        sim::ConsoleOptions console;
        // Starting from the configuration the station's file holds makes the two overrides below
        // the only intended differences.
        console.config = ModemStation(n).m_config;
        // Prices are whole thousandths: 2049 is reported as 2.049, against 1.999 in the file.
        if (n == 2) console.config.priceAssignment[0].selfPrice = 2049;
        if (n == 5) console.config.priceAssignment[2].fullPrice = 2149;
        const std::string number = "555-010" + std::to_string(n);
        // The serial number follows from the telephone number, so the test can tell that the right
        // console was read: "555-0101" gives "SIM-5550101".
        console.serialNumber = sim::DerivedSerialNumber(number);
        options.stations.push_back({number, console});
    }
    auto modem = std::make_unique<sim::SimModemConsole>(std::move(options));
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(modem->Start(), 0);
    return modem;
}

CampaignLink ModemLinkTo(const sim::SimModemConsole& modem, const std::string& name)
{
    CampaignLink link;
    link.name = name;
    link.modem = true;
    // The entry keeps the link's name, which the test later finds in the station results.
    link.modemEntry.name = name;
    link.modemEntry.device = modem.DevicePath();
    return link;
}

int Writes(sim::SimModemConsole& modem)
{
    int writes = 0;
    for (const std::string& number : modem.StationNumbers()) {
        for (const auto& frame : modem.Station(number)->ReceivedFrames()) {
            // The second byte of a frame is its class; the size test keeps that access within
            // frames of one byte or none.
            writes += frame.size() > 1 && frame[1] == frame_class::kWriteItem ? 1 : 0;
        }
    }
    return writes;
}

// Both modems reach the same five stations with the same deviations, so the expected result does
// not depend on which link takes which station.
TEST(Audit, TwoModemsAtOnceFindExactlyTheDifferencesAndTheStationNobodyAnswers)
{
    TempFolder folder;
    std::vector<std::string> files;
    // Six files are written but the modems know five numbers, which leaves station 6 unanswered.
    for (int n = 1; n <= 6; ++n)
        files.push_back(SaveStation(folder.path, "s" + std::to_string(n) + ".ocf", ModemStation(n)));
    auto first = FleetModem();
    auto second = FleetModem();

    AuditOptions options;
    options.timings = FastTimings();
    options.modemTimings = FastModemTimings();
    std::mutex mutex;
    std::set<std::string> linksUsed;
    options.done = [&](const AuditStationResult& station) {
        // The lock protects linksUsed should both links report a station at the same time.
        std::lock_guard lock(mutex);
        linksUsed.insert(station.link);
    };
    AuditRunner runner(files, {ModemLinkTo(*first, "modem 0"), ModemLinkTo(*second, "modem 1")}, options);
    const AuditReport report = runner.Run();

    ASSERT_EQ(report.stations.size(), 6u);
    EXPECT_EQ(report.Differing(), 2);
    EXPECT_EQ(report.NotAudited(), 1);
    // Both names must appear, so a run that left one modem idle would fail here.
    EXPECT_EQ(linksUsed, (std::set<std::string>{"modem 0", "modem 1"}));
    struct Expected {
        AuditStatus status;
        std::vector<std::string> differences;  // "path file console"
    };
    // Entry i belongs to files[i], that is station i + 1; the report has to keep the order of the
    // files, whichever audit ends first.
    const Expected expected[] = {
        {AuditStatus::kSame, {}},
        {AuditStatus::kDifferent, {"prices[0].self 1.999 2.049"}},
        {AuditStatus::kSame, {}},
        {AuditStatus::kSame, {}},
        {AuditStatus::kDifferent, {"prices[2].full 2.099 2.149"}},
        {AuditStatus::kUnreachable, {}},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const AuditStationResult& s = report.stations[i];
        EXPECT_EQ(s.path, files[i]);
        EXPECT_EQ(s.status, expected[i].status) << s.path << ": " << s.reason;
        std::vector<std::string> got;
        for (const AuditDifference& d : s.differences) got.push_back(d.path + " " + d.file + " " + d.console);
        EXPECT_EQ(got, expected[i].differences) << s.path;
        // A station that was not reached has no serial number, clock or history to compare.
        if (s.Reached()) {
            EXPECT_EQ(s.serialNumber, "SIM-555010" + std::to_string(i + 1));
            EXPECT_TRUE(s.clockOffsetSeconds.has_value()) << s.path;
            EXPECT_FALSE(s.historyCopy.empty()) << s.path;
        }
    }
    EXPECT_EQ(report.stations[5].reason, "NO ANSWER");
    // An audit must only read, so no write frame may have arrived at a console behind either
    // modem.
    EXPECT_EQ(Writes(*first) + Writes(*second), 0);
}

TEST(Audit, StationsNoLinkServesAndUnreadableFilesAreNamedNotSkipped)
{
    TempFolder folder;
    const std::string direct = SaveStation(folder.path, "direct.ocf", StationDoc("Direct"));
    const std::string modem = SaveStation(folder.path, "modem.ocf", ModemStation(1));
    AuditOptions options;
    // This stands in for connecting and fails with a fixed reason, so the test needs no device.
    options.connect = [](const CampaignLink&, const StationRecord&) {
        ConnectOutcome outcome;
        outcome.reason = "BUSY";
        return outcome;
    };
    CampaignLink port;
    port.name = "COM1";
    // One port meets three kinds of station: the direct one is tried and fails with "BUSY", the
    // modem one has no link that serves it, and the third file does not exist. Each must still get
    // its own entry, in the order given.
    AuditRunner runner({direct, modem, folder.path + "/missing.ocf"}, {port}, options);
    const AuditReport report = runner.Run();
    ASSERT_EQ(report.stations.size(), 3u);
    EXPECT_EQ(report.stations[0].status, AuditStatus::kUnreachable);
    EXPECT_EQ(report.stations[0].reason, "BUSY");
    EXPECT_EQ(report.stations[1].status, AuditStatus::kNoLink);
    EXPECT_EQ(report.stations[2].status, AuditStatus::kUnreadable);
    EXPECT_EQ(report.NotAudited(), 3);
}

TEST(AuditCsv, CellsASpreadsheetWouldRunGetAnApostropheNumbersStay)
{
    // A cell starting with =, +, -, @, tab or carriage return gets an apostrophe unless it is a
    // number, so "-75" stays and a lone "-" does not. CSV quoting comes after that: quotes inside
    // are doubled, and a comma, quote or carriage return puts the cell in quotes, while a tab does
    // not.
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rCR", "\"'\rCR\""},
        {"-75", "-75"},
        {"-1.5", "-1.5"},
        {"-", "'-"},
        {"North, Main", "\"North, Main\""},
        {"", ""},
    };
    for (const auto& [cell, written] : cases) EXPECT_EQ(AuditCsvCell(cell), written) << cell;
}

}  // namespace
}  // namespace orvo::campaign::test
