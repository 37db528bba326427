// orvoconf's console commands in-process against the simulated console on a pseudo-terminal.
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;

using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

// Every item as the console's layouts carry it.
std::vector<std::vector<std::uint8_t>> Items(const ConsoleConfig& c)
{
    // Two configurations count as equal when these encoded items match, so a field that no item
    // carries cannot make a comparison fail. The items come in a fixed order, eleven for the whole
    // console and then one hose setup per pump.
    std::vector<std::vector<std::uint8_t>> items = {
        item_data::ConsoleSetup(c),    item_data::ProductList(c),      item_data::TankAssignment(c),
        item_data::PriceAssignment(c), item_data::ReceiptHeader(c),    item_data::ServiceTypes(c),
        item_data::SelectTypes(c),     item_data::TokheimPumpTypes(c), item_data::CardReaderFlags(c),
        item_data::KeypadSetup(c),     item_data::BlendRatios(c),
    };
    for (int p = 0; p < kPumpCount; ++p) items.push_back(item_data::TokheimHoseSetup(c, p));
    return items;
}

// Sets recognizable values across many items, so that one lost or swapped on the way shows up when
// Items are compared. The pump maker is left to the caller because it decides how hoses are
// handled.
ConsoleConfig Sample(int maker)
{
    ConsoleConfig c;
    c.pumpMaker = maker;
    c.consoleType = 16;
    c.maxPreset = 750;
    c.SetProduct(2, "DSL", "Diesel");
    c.SetTank(0, 3, 20000000);
    c.SetPrices(2, 3199, 3299, 3399);
    c.SetReceiptLine(0, "Corner Fuel");
    c.SetServiceType(7, 1);
    c.SetCardReader(1, 1);
    c.SetTokheimPumpType(3, 2);
    c.SetHose(0, 0, 3, 1, 0, 0);
    // Pump index 15 is the last of the sixteen, so a loop that stops one pump early would lose
    // this hose.
    c.SetHose(15, 7, 3, 1, 2, 0);
    c.SetKeyCode(5, 77);
    c.SetBlendRatio(0, 25);
    return c;
}

class ConsoleCommandsCli : public test::ConsoleFixture {
protected:
    // Maker 4 is the one identify prints as Tokheim. Tests that compare Items with the console's
    // configuration start from this sample.
    void SetUp() override { StartConsole(Sample(4)); }
};

TEST_F(ConsoleCommandsCli, IdentifyPrintsTheConsoleAndSignsOff)
{
    const Outcome r = Run({"identify", "--port", port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "Firmware version: ORV 4.12\nSerial number: SIM-0000001\nPump manufacturer: Tokheim\n");
    // Every connection has to end in exactly one sign-off; the failing commands further down are
    // held to the same count.
    EXPECT_EQ(console->Engine().SignOffs(), 1);
}

TEST_F(ConsoleCommandsCli, WithoutPortTheConfiguredSerialPortIsUsed)
{
    {
        // The inner scope closes these settings, after sync has written them, before the command
        // opens its own.
        auto settings = SettingsScope().Open();
        settings->setValue("Settings/SerialPort", QString::fromStdString(port));
        settings->sync();
    }
    const Outcome r = Run({"identify"});
    // EXPECT rather than ASSERT lets the test go on to remove the port, which would otherwise stay
    // configured for later tests.
    EXPECT_EQ(r.code, kExitOk) << r.err;
    auto settings = SettingsScope().Open();
    settings->remove("Settings/SerialPort");
}

TEST_F(ConsoleCommandsCli, RetrieveWritesTheConsoleIntoANewFile)
{
    const fs::path file = work / "station.ocf";
    const Outcome r = Run({"retrieve", file.string(), "--port=" + port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.err.find("Orvo configuration retrieved successfully!"), std::string::npos);
    COrvoConfigureDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file.string()).ok);
    // The file is read back through the document class, so this covers the saving and the loading
    // as well as the transfer.
    EXPECT_EQ(Items(doc.m_config), Items(console->Config()));
    EXPECT_EQ(console->Engine().SignOffs(), 1);
}

TEST_F(ConsoleCommandsCli, FailedRetrieveLeavesTheFileAlone)
{
    // Makes the price assignment fail, part way through the retrieve. The fault stays in force for
    // both attempts below.
    Faults("11/04:error:*");
    const fs::path missing = work / "new.ocf";
    Outcome r = Run({"retrieve", missing.string(), "--port", port});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("Unable to retrieve the price assignment."), std::string::npos);
    // The target may be created only once everything has been read, or a failed retrieve would
    // leave a partial system behind.
    EXPECT_FALSE(fs::exists(missing));

    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    ASSERT_TRUE(doc.OnSaveDocument((work / "old.ocf").string()).ok);
    const std::string before = Slurp(work / "old.ocf");
    r = Run({"retrieve", (work / "old.ocf").string(), "--port", port});
    EXPECT_EQ(r.code, kExitFailure);
    // Compared byte for byte, so even rewriting the same system with another layout would be
    // noticed.
    EXPECT_EQ(Slurp(work / "old.ocf"), before);
    EXPECT_EQ(console->Engine().SignOffs(), 2);  // signed off after the failure too
}

TEST_F(ConsoleCommandsCli, RetrieveIntoAPlaceThatCannotBeWrittenFailsBeforeAnyFrame)
{
    // A folder bearing a system file's name exists but cannot be opened as a document, which gives
    // a different message from a missing parent folder.
    fs::create_directory(work / "folder.ocf");
    struct Case {
        fs::path target;
        std::string message;
    } const cases[] = {
        {work / "no such folder" / "x.ocf", "Invalid filename."},
        {work / "folder.ocf", "Failed to open document."},
    };
    for (const Case& c : cases) {
        const Outcome r = Run({"retrieve", c.target.string(), "--port", port});
        EXPECT_EQ(r.code, kExitFailure) << c.target;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Root passes over permission bits, so a denial can be seen only after giving up that
    // identity, and only root can switch to another one.
    if (::geteuid() == 0) {  // a read-only file and a folder of someone else's, as an ordinary user
        // The ordinary user must be able to enter the folder to reach the targets, but must not be
        // able to create files in it.
        ASSERT_EQ(::chmod(work.c_str(), 0755), 0);
        const fs::path readOnly = work / "read-only.ocf";
        COrvoConfigureDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(readOnly.string()).ok);
        // The file belongs to the user the child becomes, so it is the 0444 mode and not the
        // ownership that denies writing.
        ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
        for (const fs::path& target : {readOnly, work / "new.ocf"}) {
            // Dropping the identity cannot be undone, so it happens in a child process. The child
            // leaves through _exit, which runs no destructors and so keeps it from tearing down
            // the fixture that the parent still uses.
            const pid_t child = ::fork();
            if (child == 0) {
                // Groups and group id go first, because after setuid the process no longer has the
                // right to change them. Exit code 3 sets a failed switch apart from a wrong
                // result, which gives 1.
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
                const Outcome r = Run({"retrieve", target.string(), "--port", port});
                const bool denied = r.err.find("Access to " + target.string() + " was denied.") !=
                                    std::string::npos;
                ::_exit(r.code == kExitFailure && denied ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit status to read, so WIFEXITED is checked
            // first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << target;
        }
    }
    // The target has to be tried before connecting, or the operator would sit through a whole
    // retrieve that cannot be saved.
    EXPECT_EQ(console->FramesReceived(), 0);
}

TEST_F(ConsoleCommandsCli, ASaveThatFailsAfterARetrieveLeavesARecoveryFile)
{
    {
        auto settings = SettingsScope().Open();
        settings->setValue("Settings/Default Directory", QString::fromStdString(work.string()));
    }
    const fs::path file = work / "busy.ocf";
    COrvoConfigureDoc old;
    // The target must already exist, since the lock below needs a file to hold.
    ASSERT_TRUE(old.OnSaveDocument(file.string()).ok);
    const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file description, so it stands in the way of another open
    // of the same file even within this process.
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);  // another program is reading it
    const Outcome r = Run({"retrieve", file.string(), "--port", port});
    ::close(holder);
    // Removed before the checks, so that a failing assertion cannot leave the directory set for
    // later tests.
    SettingsScope().Open()->remove("Settings/Default Directory");
    EXPECT_EQ(r.code, kExitFailure);
    // Only the start of the recovery name is fixed here. The rest varies from run to run, which is
    // why the folder is searched for it below.
    const std::string named = "the retrieved system was saved to " + (work / "busy (recovered ").string();
    ASSERT_NE(r.err.find(named), std::string::npos) << r.err;
    fs::path recovery;
    for (const auto& entry : fs::directory_iterator(work)) {
        if (entry.path().filename().string().rfind("busy (recovered ", 0) == 0) recovery = entry.path();
    }
    COrvoConfigureDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(recovery.string()).ok) << recovery;
    // The recovery file must hold what the console sent, not the older system that was in the
    // locked file.
    EXPECT_EQ(Items(doc.m_config), Items(console->Config()));
}

TEST_F(ConsoleCommandsCli, SendPutsTheFileOnTheConsoleAndRecordsTheSync)
{
    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    doc.m_bKeypadSetup = 1;
    // Set beforehand so that the zero expected afterwards can only come from the send.
    doc.m_bNeedsSync = 1;
    doc.m_config = Sample(4);
    // These two edits make the file differ from the console, which already holds Sample(4).
    // Without them the comparison would pass even if nothing were sent.
    doc.m_config.SetProduct(0, "SUP", "Super Unleaded");
    doc.m_config.SetHose(9, 4, 2, 2, 0, 0);
    const fs::path file = work / "send.ocf";
    ASSERT_TRUE(doc.OnSaveDocument(file.string()).ok);

    // --yes answers the confirmation in advance, and a pause of 0 keeps the test from waiting.
    const Outcome r = Run({"send", file.string(), "--port", port, "--yes", "--pause-ms", "0"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    COrvoConfigureDoc after;
    // The file is opened again because the send records the sync in it; the document in memory
    // still has the old state.
    ASSERT_TRUE(after.OnOpenDocument(file.string()).ok);
    EXPECT_EQ(Items(console->Config()), Items(after.m_config));
    EXPECT_EQ(after.m_bNeedsSync, 0);
    EXPECT_NE(after.m_strLastSync, "Never");
}

TEST_F(ConsoleCommandsCli, SendRefusesOrStopsWithoutConfirmation)
{
    COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    const fs::path file = work / "s.ocf";
    ASSERT_TRUE(doc.OnSaveDocument(file.string()).ok);
    const std::string before = Slurp(file);

    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string input;
        bool interactive;
        int code;
    };
    // With nobody to ask, a missing --yes is a usage error. An operator who answers no, or whose
    // input ends, gets a plain failure instead. Both bad pauses carry --yes, so the confirmation
    // cannot be what stops them.
    const std::vector<Case> cases = {
        {"no terminal, no --yes", {}, "", false, kExitUsage},
        {"answered no", {}, "n\n", true, kExitFailure},
        {"end of input", {}, "", true, kExitFailure},
        {"pause out of range", {"--yes", "--pause-ms", "70000"}, "", false, kExitUsage},
        {"pause not a number", {"--yes", "--pause-ms=soon"}, "", false, kExitUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"send", file.string(), "--port", port};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome r = Run(args, c.input, c.interactive);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(console->Engine().WritesStored(item_code::kConfigVersion), 0);
        // The file also has to stay as it was, because a recorded sync would claim a send that
        // never took place.
        EXPECT_EQ(Slurp(file), before);
    }
}

// What reaches a console is what was filed: a text file read leniently would send defaults, and
// a retrieve would write a system over it. Neither reaches the console.
TEST_F(ConsoleCommandsCli, WhatIsNotASystemFileIsNeitherSentNorRetrievedInto)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> verb;
        int code;
    };
    const std::string text = "just some text\n";
    const std::vector<Case> cases = {
        {"send of text", text, {"send", "--yes", "--pause-ms", "0"}, kExitUsage},
        {"send --changes of text", text, {"send", "--changes", "--yes", "--pause-ms", "0"}, kExitUsage},
        {"retrieve into text", text, {"retrieve"}, kExitFailure},
        {"send of a header not on its own line", "[GENERAL] notes\r\n", {"send", "--yes"}, kExitUsage},
        // Nobody filed the defaults an empty file reads as.
        {"send of an empty file", "", {"send", "--yes", "--pause-ms", "0"}, kExitUsage},
        {"send --changes of an empty file", "", {"send", "--changes", "--yes", "--pause-ms", "0"}, kExitUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = work / (std::string(c.name) + ".ocf");
        // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of
        // the statement, before the command reads the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const int framesBefore = console->FramesReceived();
        // The file goes directly after the verb and the remaining options follow, giving for
        // example send FILE --changes --yes --pause-ms 0 --port PORT.
        std::vector<std::string> args = {c.verb[0], file.string()};
        args.insert(args.end(), c.verb.begin() + 1, c.verb.end());
        args.insert(args.end(), {"--port", port});
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find("orvoconf: " + file.string() + " is not a system file.\n"), std::string::npos)
            << r.err;
        // Compared with the count taken before the command, because the same console serves all
        // the cases.
        EXPECT_EQ(console->FramesReceived(), framesBefore);
        EXPECT_EQ(Slurp(file), c.bytes);
        // A refused file must not gain a history beside it either.
        EXPECT_FALSE(fs::exists(file.string() + ".history"));
    }
}

// A damaged system file still goes (the reader brings it into shape), and a retrieve still fills
// an empty file, as one made by touch.
TEST_F(ConsoleCommandsCli, ADamagedSystemFileIsSentAndAnEmptyFileRetrievedInto)
{
    // The header line counts with either line ending, and the text after it breaks off after two
    // lines.
    for (const std::string header : {"[GENERAL]\r\n", "[GENERAL]\n"}) {
        SCOPED_TRACE(header);
        const fs::path damaged = work / "damaged.ocf";
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << header << "Damaged\r\nSomewhere\r\n";
        const Outcome r = Run({"send", damaged.string(), "--port", port, "--yes", "--pause-ms", "0"});
        EXPECT_EQ(r.code, kExitOk) << r.err;
    }
    const fs::path empty = work / "touched.ocf";
    // Opening the stream creates the file, and nothing is written, so it stays at zero bytes.
    std::ofstream(empty, std::ios::binary | std::ios::trunc).flush();
    const Outcome r = Run({"retrieve", empty.string(), "--port", port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    COrvoConfigureDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(empty.string()).ok);
    EXPECT_EQ(Items(doc.m_config), Items(console->Config()));
}

TEST_F(ConsoleCommandsCli, PasswordTravelsEncodedAndNeverInTheTrace)
{
    const fs::path trace = work / "trace.txt";
    // The password comes in on standard input with no terminal, so it is read once and not asked
    // for again.
    Outcome r = Run({"password", "attendant", "--port", port, "--trace", trace.string()}, "4711\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    ASSERT_EQ(console->ReceivedPasswords().size(), 1u);
    EXPECT_EQ(console->ReceivedPasswords()[0].code, item_code::kAttendantPassword);
    EXPECT_EQ(console->ReceivedPasswords()[0].digits, "4711");
    const std::string text = Slurp(trace);
    // These bytes carry the class 12, code 10 and length 9 that the heading of the trace entry
    // spells out, so they locate the frame's line.
    const auto line = text.find(": 02 12 10 00 09");
    ASSERT_NE(line, std::string::npos);
    // Searching backwards from the frame finds the heading above it, which shows that the entry is
    // named although its digits are hidden.
    EXPECT_NE(text.rfind("> WriteAttendantPassword  class 12 code 10 len 9", line), std::string::npos);
    // The matched text is 16 characters long. A space, one more two-character byte and another
    // space bring the offset to 20.
    EXPECT_EQ(text.substr(line + 20, 2 + 3 * 0), "**");  // the first digit, masked
    // Only the stars up to the end of this line are counted, so masking elsewhere in the trace
    // does not affect the result.
    EXPECT_EQ(std::count(text.begin() + static_cast<long>(line),
                         text.begin() + static_cast<long>(text.find('\n', line)), '*'),
              10);

    // One has a letter, one is too short and one too long: a password is exactly four digits.
    for (const std::string bad : {"12a4", "123", "12345"}) {
        r = Run({"password", "manager", bad, "--port", port});
        EXPECT_EQ(r.code, kExitUsage) << bad;
    }
    EXPECT_EQ(console->ReceivedPasswords().size(), 1u);
}

TEST_F(ConsoleCommandsCli, DateAndTimeGetAndSet)
{
    Outcome r = Run({"date", "set", "2031-07-04", "--port", port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(console->Config().month, 7);
    EXPECT_EQ(console->Config().day, 4);
    // The console keeps two digits of the year, and date get puts the century back when it prints
    // 2031.
    EXPECT_EQ(console->Config().year, 31);
    r = Run({"date", "get", "--port", port});
    EXPECT_EQ(r.out, "2031-07-04\n");

    // Without a date: today on the local calendar.
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_mon counts from 0 and tm_year from 1900, so July 2031 is 6 and 131 and becomes 7 and
        // 31, as the console stores it.
        return std::make_tuple(local.tm_mon + 1, local.tm_mday, local.tm_year - 100);
    };
    const auto before = today();
    r = Run({"date", "set", "--port", port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // The braces turn the console's narrower fields into int, so that the tuple has the same type
    // as the one from today.
    const auto set = std::make_tuple(int{console->Config().month}, int{console->Config().day},
                                     int{console->Config().year});
    // Midnight may pass while the command runs, so the date from before it and the date after it
    // are both accepted.
    EXPECT_TRUE(set == before || set == today());

    r = Run({"time", "set", "18:45", "--port", port});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(console->Config().hour, 18);
    // Setting the time also puts the console on the 24-hour clock, so 18 is stored as it stands.
    EXPECT_EQ(console->Config().twelveHour, 0);

    // A console on the 12-hour clock is read as 24-hour time.
    struct Reading {
        int hour, pm;
        const char* printed;
    };
    // 1 pm becomes 13, while twelve is the special case: 12 am is hour 00 and 12 pm stays 12. 9 am
    // passes through with a leading zero.
    for (const Reading& reading : {Reading{1, 1, "13:05:09\n"}, Reading{12, 0, "00:05:09\n"},
                                   Reading{12, 1, "12:05:09\n"}, Reading{9, 0, "09:05:09\n"}}) {
        // Starts from the console's present configuration because SetConfig replaces all of it,
        // and only the clock is meant to change.
        ConsoleConfig c = console->Config();
        c.hour = static_cast<std::uint16_t>(reading.hour);
        c.minute = 5;
        c.second = 9;
        c.twelveHour = 1;
        c.pm = static_cast<std::uint8_t>(reading.pm);
        console->SetConfig(c);
        r = Run({"time", "get", "--port", port});
        EXPECT_EQ(r.out, reading.printed);
    }

    const int frames = console->FramesReceived();
    // 2100-01-01 is a real date and still refused. The others have a month, day, hour or minute
    // out of range, a two-digit year, a form that is no time, or an unknown action.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"date", "set", "2100-01-01"},
                                                {"date", "set", "2031-13-01"},
                                                {"date", "set", "2031-01-32"},
                                                {"date", "set", "31-01-01"},
                                                {"time", "set", "24:00"},
                                                {"time", "set", "12:60"},
                                                {"time", "set", "7pm"},
                                                {"date", "now"}}) {
        std::vector<std::string> args = bad;
        args.insert(args.end(), {"--port", port});
        r = Run(args);
        // Picks the value as the label when there is one. For the two-word "date now", 2 % 2 is 0,
        // so the label is "date" and the index stays in range.
        EXPECT_EQ(r.code, kExitUsage) << bad[2 % bad.size()];
    }
    EXPECT_EQ(console->FramesReceived(), frames);  // refused before connecting
}

TEST_F(ConsoleCommandsCli, LogInFailureEndsTheConnectionAndFails)
{
    Faults("01/01:nak:*");
    const Outcome r = Run({"identify", "--port", port});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("Unable to establish a connection."), std::string::npos);
    // The sign-off is sent even though the log-in was turned down, so the console is not left
    // waiting.
    EXPECT_EQ(console->Engine().SignOffs(), 1);
}

TEST_F(ConsoleCommandsCli, ModemFrontEndIsReachedThroughItsOptionsAndModemSystems)
{
    RegisterConsoleOption("--test-line", true, "a line for the tests");
    std::vector<std::string> seen;
    // The previous connector is kept for the end of the test. This one refers to the fixture and
    // to a local list, so it must not stay installed after they are gone.
    const ModemConnector previous = SetModemConnector(
        [this, &seen](const ModemRequest& request, std::string& error) -> std::unique_ptr<Connection> {
            // No option value means the call came from a system file that says modem, and the list
            // records that as "(system)".
            const auto it = request.options.extra.find("--test-line");
            seen.push_back(it != request.options.extra.end() ? it->second : "(system)");
            if (it != request.options.extra.end() && it->second == "busy") {
                // The connector reports failure by returning null and leaving its reason here, and
                // the command has to pass that text on to the user.
                error = "BUSY";
                return nullptr;
            }
            // A direct connection to the simulated console takes the place of a dialled line, so
            // the commands run their full exchange.
            auto connection = std::make_unique<DirectConnection>(port.c_str());
            connection->SetReadTotalTimeout(0, 300);
            connection->SetWriteTotalTimeout(0, 300);
            return connection->Open() == ConnectionError::kNoError ? std::move(connection) : nullptr;
        });

    EXPECT_EQ(Run({"identify", "--test-line", "1"}).code, kExitOk);
    const Outcome busy = Run({"identify", "--test-line=busy"});
    EXPECT_EQ(busy.code, kExitFailure);
    EXPECT_NE(busy.err.find("BUSY"), std::string::npos);
    // A modem line and a port exclude each other. The refusal comes before the connector is
    // called, so this run adds nothing to the list checked below.
    EXPECT_EQ(Run({"identify", "--test-line", "1", "--port", port}).code, kExitUsage);

    COrvoConfigureDoc doc;  // a modem system
    ASSERT_TRUE(doc.OnSaveDocument((work / "modem.ocf").string()).ok);
    // Neither a port nor a line is given, so the connection type stored in the file has to choose
    // the modem.
    EXPECT_EQ(Run({"retrieve", (work / "modem.ocf").string()}).code, kExitOk);
    // Compares order and number too: one call for each command that got as far as connecting.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "busy", "(system)"}));
    SetModemConnector(previous);
}

TEST_F(ConsoleCommandsCli, BadPortsAndOptionsAreRefused)
{
    // A port that is well formed but cannot be opened is a failure, whereas the malformed command
    // lines below are usage errors.
    Outcome r = Run({"identify", "--port", (work / "no-such-device").string()});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("Unable to open connection."), std::string::npos);
    // A COM name gets its own message about not being bound, rather than the one for a device that
    // will not open.
    r = Run({"identify", "--port", "COM77"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("not bound"), std::string::npos);
    // The option ends the command line, so there is no value for it to take.
    r = Run({"identify", "--port"});
    EXPECT_EQ(r.code, kExitUsage);
    r = Run({"identify", "--bogus", "--port", port});
    EXPECT_EQ(r.code, kExitUsage);
    // The port is good here; what is missing is the file to retrieve into.
    r = Run({"retrieve", "--port", port});
    EXPECT_EQ(r.code, kExitUsage);
}

}  // namespace
}  // namespace orvo::cli
