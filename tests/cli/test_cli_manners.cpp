// Terminal manners of orvoconf in-process: --version, --quiet, the password asked twice on a
// terminal, and the progress line only where the error stream is a terminal.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/terminal_progress.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "orvo_version.h"
#include "protocol/sequences.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace orvo::cli {
namespace {

using test::Outcome;

// Checks what orvoconf writes to its output and error streams, and when. Commands run in-process
// through RunOrvoconf, which hands back the exit code and both streams, and Has searches them for
// a piece of text. The help tests compare each verb's text with the exit statuses that verb
// declares. TerminalProgress is exercised directly on string streams, while the tests built on
// CliMannersConsole talk to a simulated console and vary whether input or the error stream counts
// as a terminal.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliManners, VersionAndHelp)
{
    for (const auto& args :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--quiet", "--version"}}) {
        const Outcome r = test::RunOrvoconf(args);
        EXPECT_EQ(r.code, kExitOk);
        EXPECT_EQ(r.out, std::string("orvoconf ") + ORVO_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
    const Outcome help = test::RunOrvoconf({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_TRUE(Has(help.out, "--quiet")) << help.out;
    EXPECT_TRUE(Has(help.out, "--version")) << help.out;
    EXPECT_TRUE(Has(help.out, "Exit status:")) << help.out;
    // --quiet alone is no command.
    EXPECT_EQ(test::RunOrvoconf({"--quiet"}).code, kExitUsage);
}

TEST(CliManners, EveryVerbsHelpEndsWithItsOwnExitStatuses)
{
    for (const auto& command : Commands()) {
        const std::string verb = command->Name();
        SCOPED_TRACE(verb);
        const Outcome help = test::RunOrvoconf({verb, "--help"});
        ASSERT_EQ(help.code, kExitOk);
        // The expected block is built from the verb's own rows, so a status added to a command
        // needs no change here.
        const std::string statuses = ExitStatusHelp(command->ExitStatuses());
        // Guards the unsigned subtraction below, which would wrap around if the help were shorter
        // than the block.
        ASSERT_GE(help.out.size(), statuses.size());
        EXPECT_EQ(help.out.substr(help.out.size() - statuses.size()), statuses) << help.out;
        // The statuses are said once, and no verb speaks for diff and compare.
        EXPECT_EQ(help.out.find("Exit status"), help.out.size() - statuses.size()) << help.out;
        if (verb != "diff" && verb != "compare") {
            EXPECT_FALSE(Has(help.out, "diff, compare")) << help.out;
        }
        for (const ExitStatus& row : command->ExitStatuses()) {
            // The leading spaces and the trailing one pin the whole number, so a row for 1 is not
            // satisfied by 130.
            EXPECT_TRUE(Has(statuses, "  " + std::to_string(row.code) + " ")) << statuses;
        }
    }
    const Outcome send = test::RunOrvoconf({"send", "--help"});
    EXPECT_TRUE(Has(send.out, "  130  ")) << send.out;
    const std::size_t changes = send.out.find("orvoconf send FILE --changes");
    ASSERT_NE(changes, std::string::npos);
    // Both searches start at the --changes usage, so an earlier --pause-ms does not count. A
    // missing --pause-ms yields npos, which is less than nothing and fails as well.
    EXPECT_LT(send.out.find("--pause-ms", changes), send.out.find("Logs in", changes)) << send.out;
    EXPECT_TRUE(Has(send.out, "--accept-console")) << send.out;
}

TEST(CliManners, TheProgressLineIsWipedBeforeAnythingElseIsWritten)
{
    std::ostringstream err;
    std::ostringstream out;
    {
        // The inner scope ends the progress object's life before the last message, which must then
        // arrive without another wipe.
        TerminalProgress progress(err, out);
        auto show = progress.Callback();
        // The last field is the pump: 12 adds ", pump 12 of 16" to the line, while the 0 in the
        // next call leaves that part out.
        show(SequenceProgress{4, 13, "hose assignment", 12});
        show(SequenceProgress{5, 13, "receipt header", 0});
        err << "A message\n";
        out << "a result\n";  // nothing left to wipe
        progress.Show("Item 6 of 13: keypad setup");
        // Writing to the output stream also has to clear the line drawn on the error stream, since
        // both may share one screen.
        out << "x";
    }
    err << "after\n";
    // Carriage return plus ESC [K goes to column one and erases to the end of the line. Comparing
    // the whole string also proves that no wipe is doubled: the message takes one, and the result
    // after it takes none.
    EXPECT_EQ(err.str(),
              "\r\033[KItem 4 of 13: hose assignment, pump 12 of 16"
              "\r\033[KItem 5 of 13: receipt header"
              "\r\033[KA message\n"
              "\r\033[KItem 6 of 13: keypad setup"
              "\r\033[K"
              "after\n");
    EXPECT_EQ(out.str(), "a result\nx");
}

class CliMannersConsole : public test::ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleConfig config;
        config.pumpMaker = 4;  // per-pump hose items
        StartConsole(config);
    }

    // orvoconf with the error stream taken for a terminal or not.
    Outcome Run(const std::vector<std::string>& args, bool errorTerminal)
    {
        // The empty input and the false stand for no typed text and an input that is no terminal;
        // only the error stream varies.
        return test::RunOrvoconf(args, {}, false, errorTerminal);
    }
};

TEST_F(CliMannersConsole, ProgressOnlyOnATerminalAndNeverWhenQuiet)
{
    const std::string file = (work / "station.ocf").string();
    const Outcome terminal = Run({"retrieve", file, "--port", port}, true);
    ASSERT_EQ(terminal.code, kExitOk) << terminal.err;
    EXPECT_TRUE(Has(terminal.err, "\r\033[KItem 1 of 12: ")) << terminal.err;
    // This text appears only because SetUp chose a pump maker whose hoses are read pump by pump.
    EXPECT_TRUE(Has(terminal.err, ", pump 16 of 16")) << terminal.err;
    // The success message starts on a wiped line and nothing is drawn after it.
    EXPECT_TRUE(Has(terminal.err, "\r\033[KOrvo configuration retrieved successfully!\n")) << terminal.err;

    const Outcome pipe = Run({"retrieve", file, "--port", port}, false);
    ASSERT_EQ(pipe.code, kExitOk) << pipe.err;
    EXPECT_FALSE(Has(pipe.err, "Item ")) << pipe.err;
    // A single carriage return would show that a wipe leaked into redirected output, even with no
    // item drawn.
    EXPECT_FALSE(Has(pipe.err, "\r")) << pipe.err;
    EXPECT_TRUE(Has(pipe.err, "Orvo configuration retrieved successfully!")) << pipe.err;

    // The error stream is a terminal here, so the silence comes from --quiet alone.
    const Outcome quiet = Run({"--quiet", "retrieve", file, "--port", port}, true);
    ASSERT_EQ(quiet.code, kExitOk) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliMannersConsole, QuietKeepsErrorsAndResultsOnly)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        bool errEmpty;
        const char* out;
    };
    // The order matters: the first case sets the date that the third reads back. The last two
    // fail, one on a missing port and one on month 13, and must still explain themselves under
    // --quiet.
    const std::vector<Case> cases = {
        {{"--quiet", "date", "set", "2026-03-04", "--port", port}, kExitOk, true, ""},
        {{"time", "set", "10:11", "--port", port, "-q"}, kExitOk, true, ""},
        {{"--quiet", "date", "get", "--port", port}, kExitOk, true, "2026-03-04\n"},
        {{"--quiet", "identify", "--port", (work / "no-such-port").string()}, kExitFailure, false, ""},
        {{"--quiet", "date", "set", "2026-13-01", "--port", port}, kExitUsage, false, ""},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.args, true);
        EXPECT_EQ(r.code, c.code) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.err.empty(), c.errEmpty) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
    // The same command without --quiet says what it did.
    const Outcome loud = Run({"date", "set", "2026-03-04", "--port", port}, false);
    // The confirmation goes to the error stream, which leaves the output stream to results such as
    // the date that was read.
    EXPECT_EQ(loud.err, "The date has been updated.\n");
}

TEST_F(CliMannersConsole, OnATerminalThePasswordIsAskedTwice)
{
    struct Case {
        const char* input;
        int code;
        const char* says;
        std::size_t received;
    };
    // Matching lines send one password. A differing second line sends none, and neither does a
    // single line, where the second read meets the end of input.
    const Case cases[] = {
        {"4711\n4711\n", kExitOk, "Manager's password has been updated.", 1},
        {"4711\n4712\n", kExitUsage, "the passwords do not match", 0},
        {"4711\n", kExitUsage, "no password on standard input", 0},
    };
    for (const Case& c : cases) {
        // The console keeps its list across the cases, so each one is judged by how much the list
        // grew.
        const std::size_t before = console->ReceivedPasswords().size();
        const Outcome r = test::RunOrvoconf({"password", "manager", "--port", port}, c.input, true);
        EXPECT_EQ(r.code, c.code) << c.input << r.err;
        EXPECT_TRUE(Has(r.err, "New manager password: ")) << r.err;
        EXPECT_TRUE(Has(r.err, "Retype new manager password: ")) << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        // What was typed must not come back on the screen, neither in a prompt nor in the message
        // about a mismatch.
        EXPECT_FALSE(Has(r.err, "4711")) << r.err;
        EXPECT_EQ(console->ReceivedPasswords().size() - before, c.received) << c.input;
    }
    // Without a terminal one line is read and nothing is asked.
    const Outcome piped = test::RunOrvoconf({"password", "attendant", "--port", port}, "2468\n", false);
    EXPECT_EQ(piped.code, kExitOk) << piped.err;
    // Both prompts end in this text, so its absence rules out the first question and the retype.
    EXPECT_FALSE(Has(piped.err, "password: ")) << piped.err;
}

}  // namespace
}  // namespace orvo::cli
