// orvoconf audit: what the fleet's consoles really hold against their system files.
#include "campaign/audit.h"
#include "campaign/audit_report.h"
#include "campaign/shown_text.h"
#include "campaign/station_set.h"
#include "cli/audit_json.h"
#include "cli/campaign_links.h"
#include "cli/cancel_on_signal.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "cli/modem_options.h"
#include "model/cp1252.h"

#include <fstream>
#include <mutex>
#include <ostream>

namespace orvo::cli {
namespace {

using namespace orvo::campaign;

enum class AuditOutput { kText, kCsv, kJson };

// The text must be longer than the ending, so a bare ".csv" does not count as a file name with
// that ending. For "report.csv" the last 4 of 10 characters are compared, from position 6.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const OptionTable& AuditOptionTable()
{
    static const OptionTable table = {
        {"--port", "P", "a serial port to read direct stations over (repeatable)", 0, true},
        {"--modem", "N", "a modem to dial modem stations with (repeatable)", 0, true},
        {"--items", "prices|all", "what is read and compared: the prices (default) or the whole\nconfiguration"},
        {"--output", "FILE",
         "write the report to FILE: .csv, .json or .txt (default: the text on\nstandard output)"},
    };
    return table;
}

// The system name is stored in code page 1252 and is converted for the terminal. The count appears
// only for a station that differs, the reason only where there is one.
std::string StationLine(const AuditStationResult& s)
{
    std::string line = Cp1252ToUtf8(s.systemName) + ": " + AuditStatusName(s.status);
    if (s.status == AuditStatus::kDifferent)
        line += " (" + std::to_string(s.differences.size()) + " difference(s))";
    if (!s.reason.empty()) line += ": " + ShownText(s.reason);
    return line;
}

// Collects files and links from the command line, hands them to an AuditRunner and turns its
// report into text and an exit status. Progress goes out through the done callback while the
// runner works; the report itself is written once, at the end.
class AuditCommand : public Command {
public:
    std::string Name() const override { return "audit"; }
    std::string Summary() const override
    {
        return "compare what the consoles of many stations hold with their files";
    }
    std::string Usage() const override
    {
        return "Usage: orvoconf audit SYSTEM.ocf|FOLDER... [--port P]... [--modem N]... [--items prices|all]\n"
               "                      [--output FILE.csv|FILE.json|FILE.txt]\n"
               "Reads each station's console over the links given, one station at a time per link,\n"
               "all links at once: direct stations over every --port, modem stations dialled on\n"
               "every --modem (without links: the configured serial port and modem). Per station it\n"
               "reports whether it was reached (or why not), the console's firmware version and\n"
               "serial number, every field in which the console differs from the file (item, field,\n"
               "file, console) and how far the console's clock is from this machine's. A FOLDER\n"
               "stands for every system file in it and below. Nothing is written to a console or a\n"
               "system file; each console read is kept as a \"retrieved\" history copy.\n\n" +
               OptionsHelp(AuditOptionTable());
    }
    const ExitTable& ExitStatuses() const override
    {
        static const ExitTable table = {
            {kExitOk, "every console holds what its file says"},
            {kExitFailure, "some console differs (whatever became of the others)"},
            {kExitUsage, "none differs, but some station could not be audited; usage"},
            {kExitInterrupted, "interrupted (Ctrl+C); the report is written, stations not read cancelled"},
            {kExitTerminated, "ended by SIGTERM; the same"},
        };
        return table;
    }
    OptionTable Options() const override { return AuditOptionTable(); }
    std::string FileKinds() const override { return "ocf"; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, AuditOptionTable(), parsed); usage != 0)
            return usage;
        if (parsed.positional.empty()) return UsageError(io, Name(), "give at least one system file or folder");

        AuditOptions options;
        if (const auto items = parsed.Value("--items")) {
            const auto parsedItems = ParseAuditItems(*items);
            if (!parsedItems) return UsageError(io, Name(), "--items takes prices or all");
            options.items = *parsedItems;
        }
        // The format is settled before any console is read, so a file name with another ending is
        // refused at once and not after a long run.
        AuditOutput format = AuditOutput::kText;
        const std::optional<std::string> output = parsed.Value("--output");
        if (output) {
            if (EndsWith(*output, ".csv")) {
                format = AuditOutput::kCsv;
            } else if (EndsWith(*output, ".json")) {
                format = AuditOutput::kJson;
            } else if (!EndsWith(*output, ".txt")) {
                return UsageError(io, Name(), "--output takes FILE.csv, FILE.json or FILE.txt");
            }
        }

        // One station per file, as a campaign takes them: each console is read once.
        const DistinctFiles distinct = GivenStationFiles(parsed.positional);
        // Files left out as repeats are only announced; the audit goes on with those kept.
        for (const LeftOutFile& same : distinct.leftOut) Notices(io) << LeftOutLine(same) << '\n';
        std::vector<std::string> files = distinct.kept;
        if (files.empty()) {
            io.err << "orvoconf audit: no system file found\n";
            return kExitUsage;
        }

        std::vector<CampaignLink> links;
        std::string error;
        // A link named on the command line must resolve: the first that does not ends the command.
        // The configured links further down are treated more leniently.
        for (const std::string& port : parsed.All("--port")) {
            CampaignLink link;
            if (!PortLink(port, link, error)) return UsageError(io, Name(), error);
            links.push_back(link);
        }
        for (const std::string& modem : parsed.All("--modem")) {
            CampaignLink link;
            if (!ModemLink(modem, link, error)) return UsageError(io, Name(), error);
            links.push_back(link);
        }
        if (links.empty()) {
            CampaignLink link;
            // Either configured link may be missing, as a machine can have a port and no modem.
            // Only when both fail is it an error, and the text shown is what the two calls left in
            // it.
            if (DefaultPortLink(link, error)) links.push_back(link);
            if (DefaultModemLink(link, error)) links.push_back(link);
            if (links.empty()) return UsageError(io, Name(), error);
        }

        options.timings = ConsoleTimings();
        options.modemTimings = CliModemTimings();
        options.keepHistory = KeepHistoryEnabled();
        std::mutex outputMutex;
        // Links work at the same time, so the lock keeps a station's line and its warning
        // together. The callback holds references to io and outputMutex, which must outlive the
        // runner; both do, as the mutex is declared before it.
        options.done = [&](const AuditStationResult& station) {
            std::lock_guard lock(outputMutex);
            Notices(io) << StationLine(station) << '\n';
            if (!station.historyWarning.empty()) {
                io.err << "orvoconf audit: warning: no history copy for " << Cp1252ToUtf8(station.systemName)
                       << ": " << station.historyWarning << '\n';
            }
            io.err.flush();
        };

        // files and links are moved from here and must not be used afterwards.
        AuditRunner runner(std::move(files), std::move(links), options);
        AuditReport report;
        int signal = 0;
        {
            // Set up before Run so that a signal during the whole run reaches Cancel. The block
            // ends the watching thread before the runner is destroyed, because that thread calls
            // into it; the signal has to be read out before the block closes.
            CancelOnSignal cancel([&runner] { runner.Cancel(); });
            report = runner.Run();
            signal = cancel.Signal();
        }

        const std::string text = format == AuditOutput::kCsv    ? AuditCsv(report)
                                 : format == AuditOutput::kJson ? AuditJson(report)
                                                                : AuditText(report);
        if (output) {
            std::ofstream out(*output, std::ios::binary | std::ios::trunc);
            out << text;
            // Closing before the test brings out errors that show only when the last buffer is
            // written, such as a full disk. The one test then covers opening, writing and closing.
            out.close();
            if (!out) {
                io.err << "orvoconf audit: cannot write " << *output << '\n';
                return kExitUsage;
            }
        } else {
            io.out << text;
            io.out.flush();
            if (!io.out) return kExitUsage;
        }
        // The report of what was read is written all the same.
        if (signal != 0 && report.cancelled) {
            io.err << "orvoconf audit: the stations not audited are marked cancelled\nInterrupted.\n";
            return 128 + signal;
        }
        // A difference outranks a station that could not be read: one console differing and three
        // not reached gives kExitFailure.
        if (report.Differing() > 0) return kExitFailure;
        return report.NotAudited() > 0 ? kExitUsage : kExitOk;
    }
};

ORVO_REGISTER_COMMAND(AuditCommand);

}  // namespace
}  // namespace orvo::cli
