#pragma once
// What date and time share: "get" reads the console's clock and prints it, "set" gives it a
// value written on the command line or, when none is given, what the local clock shows now.

#include "cli/console_session.h"

#include <ctime>
#include <string>

namespace orvo {
class ConsoleConfig;
}

namespace orvo::cli {

struct ClockVerb {
    const char* noun;    // the verb's name, and what its usage errors call the value
    const char* format;  // how a value is written on the command line
    CommandResult (ConsoleCommands::*read)(Connection&);
    CommandResult (ConsoleCommands::*write)(Connection&);
    const char* readFailed;  // the console's own wording of each failure and of success
    const char* writeFailed;
    const char* updated;
    // Puts the value written as `text`, or the local `now` when there is none, into config;
    // "" or the usage problem.
    std::string (*set)(const std::string* text, const std::tm& now, ConsoleConfig& config);
    std::string (*shown)(const ConsoleConfig& config);  // the value as get prints it
};

class ClockCommand : public ConsoleCommand {
public:
    explicit ClockCommand(const ClockVerb& verb) : m_verb(verb) {}
    std::string Name() const override { return m_verb.noun; }
    std::vector<Word> Words() const override { return {{"get", Options(), {}}, {"set", Options(), {}}}; }
    std::string FileKinds() const override { return ""; }

protected:
    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override;

private:
    const ClockVerb& m_verb;
};

}  // namespace orvo::cli
