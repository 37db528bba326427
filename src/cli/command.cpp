/*
 * Keeps the list of registered commands and runs one orvoconf command line in-process. RunCli
 * first strips --quiet into CliIo, then answers the global options itself, and otherwise hands the
 * remaining arguments to the command whose name is the first of them. What was printed to `out`
 * passes through CheckedOutput, which flushes it and can turn a success into a failure status.
 * Commands have to be registered before RunCli or Commands() looks for them.
 */
#include "cli/command.h"

#include "cli/completion_script.h"
#include "cli/exit_codes.h"
#include "orvo_version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace orvo::cli {

namespace {
// A function-local static is built on the first call, so registrars that run during the static
// initialisation of other source files find the list ready, in whatever order they run.
std::vector<std::unique_ptr<Command>>& Registry()
{
    static std::vector<std::unique_ptr<Command>> commands;
    return commands;
}

void PrintHelp(std::ostream& out)
{
    out << "Usage: orvoconf COMMAND [ARGS...]\n"
           "Edits Orvo console systems (.ocf files) and exchanges them with the console.\n\n"
           "Commands:\n";
    std::vector<const Command*> sorted;
    for (const auto& c : Registry()) sorted.push_back(c.get());
    std::sort(sorted.begin(), sorted.end(),
              [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
    for (const Command* c : sorted) {
        std::string name = c->Name();
        // A short name is padded to ten characters and a longer one is kept whole: "ports" gets
        // five spaces, then the two of the separator.
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        out << "  " << name << "  " << c->Summary() << '\n';
    }
    static const OptionTable global = {
        {"--quiet", "", "print nothing but errors and warnings: no progress, no notices", 'q'},
        {"--version", "", "print the program's name and version"},
        {"--bash-completion", "", "print the bash completion script of orvoconf"},
        {"--help", "", "this text", 'h'},
    };
    out << "\nOptions (--quiet also after the command):\n"
        << OptionsHelp(global) << "\n`orvoconf COMMAND --help` shows a command's options.\n\n"
        << kExitCodeHelp;
}

// Reports success for what it throws away. An overflow that returned eof would set badbit on the
// stream using it.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Takes --quiet out wherever it stands (up to a "--").
void TakeQuiet(std::vector<std::string>& args, CliIo& io)
{
    for (auto it = args.begin(); it != args.end() && *it != "--";) {
        if (*it == "--quiet" || *it == "-q") {
            io.quiet = true;
            // erase returns the element after the removed one, so only the other branch steps
            // forward; two --quiet in a row are both taken.
            it = args.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

int UsageError(CliIo& io, const std::string& verb, const std::string& problem)
{
    io.err << "orvoconf " << verb << ": " << problem << "\nsee orvoconf " << verb << " --help\n";
    return kExitUsage;
}

int ParseCommandLine(CliIo& io, const std::string& verb, const std::vector<std::string>& args,
                     const OptionTable& table, ParsedArgs& parsed)
{
    const std::string problem = options::ParseOptions(args, table, parsed);
    return problem.empty() ? 0 : UsageError(io, verb, problem);
}

std::ostream& Notices(CliIo& io)
{
    static NullBuffer nothing;
    static std::ostream discard(&nothing);
    return io.quiet ? discard : io.err;
}

void RegisterCommand(std::unique_ptr<Command> command) { Registry().push_back(std::move(command)); }

const std::vector<std::unique_ptr<Command>>& Commands() { return Registry(); }

namespace {

// Output that did not reach its file (a full disk, a closed pipe) is a failure of the command,
// with a message, whatever the command itself returned.
int CheckedOutput(int status, const std::string& verb, CliIo& io)
{
    // Buffered output may meet a full disk only at this flush. errno is cleared first so that an
    // older error is not reported as the reason.
    errno = 0;
    io.out.flush();
    if (io.out) return status;
    // Saved before writing to `err`, which may change errno.
    const int error = errno;
    io.err << "orvoconf" << (verb.empty() ? "" : " ") << verb << ": the output could not be written";
    if (error != 0) io.err << " (" << std::strerror(error) << ")";
    io.err << '\n';
    return kExitFailure;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, CliIo& io)
{
    std::vector<std::string> args = arguments;
    TakeQuiet(args, io);
    if (args.empty()) {
        PrintHelp(io.err);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(io.out);
        return CheckedOutput(kExitOk, {}, io);
    }
    if (args[0] == "--version") {
        io.out << "orvoconf " << ORVO_VERSION << '\n';
        return CheckedOutput(kExitOk, {}, io);
    }
    if (args[0] == "--bash-completion") {
        io.out << BashCompletionScript();
        return CheckedOutput(kExitOk, {}, io);
    }
    for (const auto& c : Registry()) {
        if (c->Name() != args[0]) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // After "--" the word --help is an argument for the command, not a request for help.
        const auto end = std::find(rest.begin(), rest.end(), "--");
        if (std::find(rest.begin(), end, "--help") != end || std::find(rest.begin(), end, "-h") != end) {
            io.out << c->Usage();
            if (!c->Usage().empty() && c->Usage().back() != '\n') io.out << '\n';
            io.out << '\n' << ExitStatusHelp(c->ExitStatuses());
            return CheckedOutput(kExitOk, c->Name(), io);
        }
        return CheckedOutput(c->Run(rest, io), c->Name(), io);
    }
    // A lone "-" has size 1 and is reported as an unknown command instead.
    if (args[0].size() > 1 && args[0][0] == '-') {
        // `--foo=bar` is reported as --foo; without a "=" find gives npos and substr keeps the
        // whole word.
        io.err << "orvoconf: unknown option " << args[0].substr(0, args[0].find('=')) << "\nsee orvoconf --help\n";
        return kExitUsage;
    }
    io.err << "orvoconf: unknown command '" << args[0] << "'; see orvoconf --help\n";
    return kExitUsage;
}

}  // namespace orvo::cli
