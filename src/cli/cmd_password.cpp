/*
 * Sets the manager or the attendant password of a console. The digits come from the command line,
 * from two unseen prompts on a terminal or from one line of standard input, and pass through the
 * setter of a fresh document's configuration. Only when the setter accepts them does
 * RunConsoleCommand carry that document to the console. The chosen role selects the setter, the
 * write and the messages, and these must stay in step.
 */
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/terminal_echo.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"

#include <istream>
#include <ostream>

namespace orvo::cli {
namespace {

// One line of standard input without its line end; the prompt goes to the error stream.
bool ReadLine(CliIo& io, const std::string& prompt, std::string& line)
{
    // Flushed so that the prompt is visible before the read starts to wait.
    if (!prompt.empty()) io.err << prompt << std::flush;
    // This fails only when nothing can be read. A last line without a line end still counts, and
    // an empty line is returned as empty text for the setter to judge.
    if (!std::getline(io.in, line)) return false;
    // Input with CR LF line ends leaves the CR behind: "1234" would arrive as five characters and
    // be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

class PasswordCommand : public ConsoleCommand {
public:
    std::string Name() const override { return "password"; }
    std::string Summary() const override { return "set the console's manager or attendant password"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf password manager|attendant [-] [--port NAME] [--trace FILE]\n"
               "Sets the password to four digits read from standard input. On a terminal they\n"
               "are asked for twice and not shown as they are typed. Digits given on the command\n"
               "line are accepted too, but other users of this machine can see command lines.\n\n" +
               ConsoleOptionsUsage();
    }

    std::vector<Word> Words() const override
    {
        return {{"manager", Options(), {"-"}}, {"attendant", Options(), {"-"}}};
    }
    std::string FileKinds() const override { return ""; }

protected:
    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override
    {
        const std::vector<std::string>& args = parsed.positional;
        if (args.empty() || args.size() > 2 || (args[0] != "manager" && args[0] != "attendant")) {
            return UsageError(io, Name(), "give manager or attendant");
        }
        const bool manager = args[0] == "manager";
        std::string digits;
        // A "-" and a missing second argument mean the same: both go on to standard input.
        if (args.size() == 2 && args[1] != "-") {
            digits = args[1];
            io.err << "orvoconf: warning: a password on the command line is visible to other "
                      "users; prefer standard input\n";
        } else if (io.interactive) {
            // Typed unseen, so asked twice.
            const std::string who = manager ? "manager" : "attendant";
            std::string again;
            {
                // The block limits the lifetime of this object to the two prompts; it is gone
                // before the entries are compared, and also after the early return.
                EchoOff unseen;
                if (!ReadLine(io, "New " + who + " password: ", digits) ||
                    !ReadLine(io, "Retype new " + who + " password: ", again)) {
                    return UsageError(io, Name(), "no password on standard input");
                }
            }
            if (digits != again) {
                return UsageError(io, Name(), "the passwords do not match; nothing was changed");
            }
        } else if (!ReadLine(io, {}, digits)) {
            return UsageError(io, Name(), "no password on standard input");
        }

        COrvoConfigureDoc doc;
        ConsoleConfig& config = doc.m_config;
        // The setter checks and stores in one step and answers nonzero for a refusal. The entry
        // from each of the three sources passes through here, so a wrong one stops the run before
        // a session is opened.
        const int refused = manager ? config.SetManagerPassword(digits) : config.SetAttendantPassword(digits);
        if (refused != 0) {
            return UsageError(io, Name(), "a password is exactly four digits 0-9");
        }

        // Both members have the same type, so one pointer can stand for either write and the call
        // below needs no second branch.
        const auto write = manager ? &ConsoleCommands::WriteManagerPassword
                                   : &ConsoleCommands::WriteAttendantPassword;
        const char* failure = manager ? "Error! Unable to update the manager's password."
                                      : "Error! Unable to update the attendant's password.";
        if (int failed = RunConsoleCommand(io, options, doc, write, failure); failed != 0) return failed;
        // Reached only after RunConsoleCommand returned 0, so the notice is not printed for a
        // failed write.
        Notices(io) << (manager ? "Manager's password has been updated."
                                : "Attendant's password has been updated.")
                    << '\n';
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(PasswordCommand);

}  // namespace
}  // namespace orvo::cli
