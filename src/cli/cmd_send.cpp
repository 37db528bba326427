#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/console_messages.h"
#include "protocol/sequences.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace orvo::cli {
namespace {

constexpr long kMaxPauseMs = 60000;

class SendCommand : public Command {
public:
    std::string Name() const override { return "send"; }
    std::string Summary() const override
    {
        return "write a system file's configuration to the console";
    }
    std::string Usage() const override
    {
        return "Usage: orvoconf send FILE [--port NAME] [--trace FILE] [--yes] [--pause-ms N]\n"
               "                     [--compare] [--verify]\n"
               "Logs in to the console and writes every configuration item of FILE to it, then\n"
               "saves FILE with the time of this synchronisation and keeps a copy in FILE.history.\n"
               "The overwrite is confirmed on the terminal; without a terminal --yes is required.\n\n" +
               ConsoleOptionsUsage() +
               "  --yes          overwrite without asking\n"
               "  --pause-ms N   pause after each item in milliseconds (default 1000, at most 60000)\n"
               "  --compare      read the console first and show what the send would change\n"
               "  --verify       read the console back afterwards and compare the items sent; the\n"
               "                 synchronisation is recorded only when they match\n";
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        std::vector<std::string> args = arguments;
        ConsoleSessionOptions options;
        if (int usage = ParseConsoleArgs(io, Name(), args, options, {"--yes", "--pause-ms", "--compare", "--verify"}); usage != 0) {
            return usage;
        }
        bool yes = false;
        bool compare = false;
        bool verify = false;
        Timings timings = ConsoleTimings();
        std::vector<std::string> positional;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--yes") {
                yes = true;
            } else if (arg == "--compare") {
                compare = true;
            } else if (arg == "--verify") {
                verify = true;
            } else if (arg == "--pause-ms" || arg.rfind("--pause-ms=", 0) == 0) {
                std::string value;
                if (arg == "--pause-ms") {
                    if (i + 1 >= args.size()) return ConsoleUsageError(io, Name(), "--pause-ms needs a value");
                    value = args[++i];
                } else {
                    value = arg.substr(11);
                }
                long ms = -1;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
                if (ec != std::errc() || end != value.data() + value.size() || ms < 0 || ms > kMaxPauseMs) {
                    return ConsoleUsageError(io, Name(), "--pause-ms takes milliseconds 0.." +
                                                             std::to_string(kMaxPauseMs));
                }
                timings.updatePause = std::chrono::milliseconds(ms);
            } else {
                positional.push_back(arg);
            }
        }
        if (positional.size() != 1) return ConsoleUsageError(io, Name(), "give one system file");
        if (!yes && !io.interactive) {
            return ConsoleUsageError(io, Name(),
                                     "no terminal to confirm the overwrite on; give --yes");
        }
        const std::string& path = positional[0];

        COrvoConfigureDoc doc;
        const DocResult opened = doc.OnOpenDocument(path);
        if (!opened.ok) {
            io.err << "orvoconf: " << opened.message << '\n';
            if (!opened.detail.empty()) io.err << "  " << opened.detail << '\n';
            return kExitFailure;
        }

        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc, true); failed != 0) return failed;
        ConsoleMessages messages(io.in, io.err, io.interactive, yes);
        messages.SetQuiet(io.quiet);
        SequenceOptions sequence;
        sequence.timings = session.timings();
        sequence.timings.updatePause = timings.updatePause;
        sequence.hooks = session.hooks();
        sequence.progress = session.progress();
        if (compare) {
            const ConsoleComparison before = CompareWithConsole(doc, session.connection(), messages, sequence);
            if (before.result != 0) {
                session.End();
                io.err << "Nothing was sent.\n";
                return kExitFailure;
            }
            io.out << (before.differences.empty() ? "No differences." : "Differences, console against file:")
                   << '\n';
            for (const std::string& line : ComparisonLines(before.differences)) {
                io.out << "  " << line << '\n';
            }
            io.out.flush();
        }
        const SendOutcome outcome = SendToConsole(doc, session.connection(), messages, sequence, verify);
        session.End();
        if (outcome.result != 0) {
            return kExitFailure;
        }
        if (!outcome.EverySent()) {
            io.err << "Nothing was sent.\n";
            return kExitFailure;
        }
        // Also after a failed verification: the file then keeps saying it needs synchronising.
        const DocResult saved = doc.OnSaveDocument(path);
        if (!saved.ok) {
            io.err << "Unable to save configuration to disk. Disk may be full or write protected.\n";
            if (!saved.detail.empty()) io.err << "  " << saved.detail << '\n';
            return kExitFailure;
        }
        if (!outcome.Succeeded(verify)) {
            return kExitFailure;
        }
        KeepHistory(doc, path, HistoryKind::kSent, io.err);
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(SendCommand);

}  // namespace
}  // namespace orvo::cli
