#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"

#include <istream>
#include <ostream>

namespace orvo::cli {
namespace {

class PasswordCommand : public Command {
public:
    std::string Name() const override { return "password"; }
    std::string Summary() const override { return "set the console's manager or attendant password"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf password manager|attendant [-] [--port NAME] [--trace FILE]\n"
               "Sets the password to four digits read from standard input (asked for on a\n"
               "terminal). Digits given on the command line are accepted too, but other users\n"
               "of this machine can see command lines.\n\n" +
               ConsoleOptionsUsage();
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        std::vector<std::string> args = arguments;
        ConsoleSessionOptions options;
        if (int usage = ParseConsoleArgs(io, Name(), args, options); usage != 0) return usage;
        if (args.empty() || args.size() > 2 || (args[0] != "manager" && args[0] != "attendant")) {
            return ConsoleUsageError(io, Name(), "give manager or attendant");
        }
        const bool manager = args[0] == "manager";
        std::string digits;
        if (args.size() == 2 && args[1] != "-") {
            digits = args[1];
            io.err << "orvoconf: warning: a password on the command line is visible to other "
                      "users; prefer standard input\n";
        } else {
            if (io.interactive) {
                io.err << (manager ? "New manager password: " : "New attendant password: ") << std::flush;
            }
            if (!std::getline(io.in, digits)) {
                return ConsoleUsageError(io, Name(), "no password on standard input");
            }
            if (!digits.empty() && digits.back() == '\r') digits.pop_back();
        }

        COrvoConfigureDoc doc;
        ConsoleConfig& config = doc.m_config;
        const int refused = manager ? config.SetManagerPassword(digits) : config.SetAttendantPassword(digits);
        if (refused != 0) {
            return ConsoleUsageError(io, Name(), "a password is exactly four digits 0-9");
        }

        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc); failed != 0) return failed;
        ConsoleCommands commands(config);
        commands.hooks() = session.hooks();
        const int result = manager ? commands.WriteManagerPassword(*session.connection())
                                   : commands.WriteAttendantPassword(*session.connection());
        session.End();
        if (result != 0) {
            io.err << (manager ? "Error! Unable to update the manager's password."
                               : "Error! Unable to update the attendant's password.")
                   << '\n';
            return kExitFailure;
        }
        io.err << (manager ? "Manager's password has been updated." : "Attendant's password has been updated.")
               << '\n';
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(PasswordCommand);

}  // namespace
}  // namespace orvo::cli
