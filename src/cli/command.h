#pragma once
// One class per orvoconf verb. Each command file registers itself with
// ORVO_REGISTER_COMMAND; RunCli dispatches on the first argument.

#include "cli/exit_codes.h"
#include "options/option_parser.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace orvo::cli {

struct CliIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive = false;    // standard input is a terminal
    bool quiet = false;          // --quiet: nothing on `err` but errors and warnings
    bool errorTerminal = false;  // `err` is a terminal that can redraw a line (progress)
};

// Where success notices go: `err`, or nowhere under --quiet.
std::ostream& Notices(CliIo& io);

class Command {
public:
    virtual ~Command() = default;
    virtual std::string Name() const = 0;
    virtual std::string Summary() const = 0;  // one line for the command list
    virtual std::string Usage() const = 0;    // full text for `orvoconf NAME --help`
    // What the verb's exit statuses mean; --help ends with them.
    virtual const ExitTable& ExitStatuses() const { return GeneralExitStatuses(); }
    // args excludes the command name. Returns an exit code of exit_codes.h.
    virtual int Run(const std::vector<std::string>& args, CliIo& io) = 0;

    // What the shell completes after the verb, from the tables the verb parses with: its options,
    // and, where the first argument is one of a few words, those words with the options after each.
    virtual options::OptionTable Options() const { return {}; }
    struct Word {
        std::string word;
        options::OptionTable options;
        std::vector<std::string> then;  // words that may follow it
    };
    virtual std::vector<Word> Words() const { return {}; }
    // The files its arguments name, as extensions for the shell ("ocf", "ocf|json"); empty: none.
    virtual std::string FileKinds() const { return "ocf"; }
};

using options::OptionsHelp;
using options::OptionSpec;
using options::OptionTable;
using options::ParsedArgs;

// Prints "orvoconf VERB: problem" and where help is; returns the usage exit code. Every usage
// error of every verb reads this way.
int UsageError(CliIo& io, const std::string& verb, const std::string& problem);
// Parses a verb's arguments by its table; 0, or the usage exit code after UsageError.
int ParseCommandLine(CliIo& io, const std::string& verb, const std::vector<std::string>& args,
                     const OptionTable& table, ParsedArgs& parsed);

void RegisterCommand(std::unique_ptr<Command> command);
const std::vector<std::unique_ptr<Command>>& Commands();

// The whole tool in-process: args excludes the program name.
int RunCli(const std::vector<std::string>& args, CliIo& io);

template <typename T>
struct CommandRegistrar {
    CommandRegistrar() { RegisterCommand(std::make_unique<T>()); }
};

#define ORVO_REGISTER_COMMAND(Type) \
    static const ::orvo::cli::CommandRegistrar<Type> orvoRegistrar##Type {}

}  // namespace orvo::cli
