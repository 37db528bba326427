// orvoconf campaign: a price change for many stations, from the plan to the receipt.
#include "campaign/campaign_runner.h"
#include "campaign/price_csv.h"
#include "campaign/receipt.h"
#include "campaign/station_list.h"
#include "cli/audit_json.h"
#include "cli/audit_plan.h"
#include "cli/campaign_settings.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "cli/interrupt.h"
#include "model/orvo_configure_doc.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace orvo::cli {
namespace {

using namespace orvo::campaign;

std::string CampaignPath(const std::string& name)
{
    const std::string extension = kCampaignExtension;
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        return name;
    }
    return name + extension;
}

std::string CampaignName(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    return name.substr(0, name.size() - std::string(kCampaignExtension).size());
}

// The options of each campaign command.
const OptionTable& NewOptions()
{
    static const OptionTable table = {
        {"--prices", "CSV", "the new prices"},
        {"--from-audit", "AUDIT.json",
         "instead of --prices: the files' prices back on the consoles that\n"
         "orvoconf audit found holding others (no system files are given)"},
        {"--force", "", "store the plan despite flags; flagged products are left out"},
    };
    return table;
}

const OptionTable& RunOptions()
{
    static const OptionTable table = {
        {"--port", "P", "a serial port to work on (repeatable)", 0, true},
        {"--modem", "N", "a modem to work on (repeatable)", 0, true},
        {"--attempts", "N", "tries per station (settings \"Campaigns\", default 3)"},
        {"--retry-wait", "SECONDS", "wait before a station is tried again (default 300)"},
        {"--pause-ms", "N", "pause after each item sent in milliseconds (default 1000, at most 60000)"},
    };
    return table;
}

const OptionTable& StatusOptions()
{
    static const OptionTable table = {{"--json", "", "the state of every station and its attempts as JSON"}};
    return table;
}

const OptionTable& ReportOptions()
{
    static const OptionTable table = {
        {"--output", "FILE", "write the receipt to FILE (CSV when it ends in .csv)"}};
    return table;
}

std::optional<int> Number(const std::string& text)
{
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// 0 every station done, 1 some failed or not finished.
int StatusCode(const std::vector<StationRecord>& stations)
{
    for (const StationRecord& s : stations) {
        if (s.state != StationState::kDone) return kExitFailure;
    }
    return kExitOk;
}

// Ctrl+C or SIGTERM during a run cancels it: the running stations finish and sign off.
class CancelOnSignal {
public:
    explicit CancelOnSignal(CampaignRunner& runner)
        : m_thread([this, &runner] {
              while (m_signals.Next() != SIGUSR2) runner.Cancel();
          })
    {
    }
    ~CancelOnSignal()
    {
        pthread_kill(m_thread.native_handle(), SIGUSR2);
        m_thread.join();
    }
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

private:
    WaitedSignals m_signals;  // blocked before the thread starts, restored after it ends
    std::thread m_thread;
};

class CampaignCommand : public Command {
public:
    std::string Name() const override { return "campaign"; }
    std::string Summary() const override
    {
        return "send a price change to many stations, with retries and a receipt";
    }
    std::string Usage() const override
    {
        return "Usage: orvoconf campaign new CAMPAIGN --prices CSV [--force] SYSTEM.ocf|FOLDER...\n"
               "       orvoconf campaign new CAMPAIGN --from-audit AUDIT.json [--force]\n"
               "       orvoconf campaign run CAMPAIGN [--port P]... [--modem N]... [--attempts N]\n"
               "                                      [--retry-wait SECONDS] [--pause-ms N]\n"
               "       orvoconf campaign status CAMPAIGN [--json]\n"
               "       orvoconf campaign report CAMPAIGN [--output FILE]\n"
               "A campaign is the file CAMPAIGN.orvocampaign. `new` reads the prices (CSV: a header\n"
               "naming product, self, mini, full and optionally station; a product by number or\n"
               "name; an empty cell keeps the price), prints the preview (old -> new per station)\n"
               "and stores the plan; prices outside the settings' \"Price Limits\" and products a\n"
               "station has not are flagged and refuse the plan unless --force (flagged products\n"
               "are then left out). A FOLDER stands for every system file in it and below.\n"
               "`run` works through the stations, one at a time per link (every --port and --modem;\n"
               "without them the configured serial port and modem); BUSY, NO ANSWER, NO CARRIER and\n"
               "a silent console are tried again after the wait, up to the attempts (defaults 3 and\n"
               "300 s, settings \"Campaigns\"); --pause-ms is the pause after each item sent (default\n"
               "1000, at most 60000). An interrupted run resumes; a finished one does nothing.\n"
               "`report` writes the receipt as text, or as CSV when FILE ends in .csv.\n"
               "Exit status 0: every station done, 1: some failed (or not finished), 2: trouble.\n"
               "\nnew:\n" +
               OptionsHelp(NewOptions()) + "\nrun:\n" + OptionsHelp(RunOptions()) + "\nstatus:\n" +
               OptionsHelp(StatusOptions()) + "\nreport:\n" + OptionsHelp(ReportOptions());
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        if (arguments.empty()) return UsageError(io, Name(), "give new, run, status or report");
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        const std::string verb = arguments[0];
        const OptionTable* table = verb == "new"      ? &NewOptions()
                                   : verb == "run"    ? &RunOptions()
                                   : verb == "status" ? &StatusOptions()
                                   : verb == "report" ? &ReportOptions()
                                                      : nullptr;
        if (table == nullptr) return UsageError(io, Name(), "unknown campaign command " + verb);
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), rest, *table, parsed); usage != 0) return usage;
        try {
            if (verb == "new") return New(parsed, io);
            if (verb == "run") return RunCampaign(parsed, io);
            if (verb == "status") return Status(parsed, io);
            return Report(parsed, io);
        } catch (const CampaignStoreError& error) {
            io.err << "orvoconf campaign: " << error.what() << '\n';
            return kExitUsage;
        }
    }

private:
    static int OneCampaign(CliIo& io, const ParsedArgs& parsed)
    {
        return parsed.positional.size() != 1 ? UsageError(io, "campaign", "give one campaign") : 0;
    }

    int New(const ParsedArgs& command, CliIo& io)
    {
        const std::vector<std::string>& args = command.positional;
        const bool force = command.Has("--force");
        const std::vector<std::string>& prices = command.All("--prices");
        const std::vector<std::string>& audits = command.All("--from-audit");
        if (prices.size() + audits.size() != 1)
            return UsageError(io, Name(), "give --prices CSV or --from-audit AUDIT.json once");
        if (!audits.empty() && args.size() != 1)
            return UsageError(io, Name(), "give the campaign only; the audit names the stations");
        if (args.empty() || (audits.empty() && args.size() < 2))
            return UsageError(io, Name(), "give the campaign and at least one system file");
        const std::string path = CampaignPath(args[0]);
        std::error_code exists;
        if (std::filesystem::exists(path, exists)) {
            io.err << "orvoconf campaign: " << path
                   << " already exists; give the new campaign a name of its own\n";
            return kExitUsage;
        }

        const std::string& source = audits.empty() ? prices[0] : audits[0];
        std::ifstream sourceFile(source, std::ios::binary);
        if (!sourceFile) {
            io.err << "orvoconf campaign: cannot read " << source << '\n';
            return kExitUsage;
        }
        std::ostringstream sourceText;
        sourceText << sourceFile.rdbuf();
        PriceImport import;
        std::vector<AuditRestore> restores;
        if (audits.empty()) {
            import = ParsePriceCsv(sourceText.str());
        } else {
            AuditReport audit;
            std::string error;
            if (!ReadAuditJson(sourceText.str(), audit, error) || !RestoresFromAudit(audit, restores, error))
                import.errors.push_back(error);
        }
        if (!import.Ok()) {
            for (const std::string& line : import.errors) io.err << source << ": " << line << '\n';
            return kExitUsage;
        }

        std::vector<std::string> files;
        for (const AuditRestore& restore : restores) files.push_back(restore.file);
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::error_code fsError;
            if (std::filesystem::is_directory(args[i], fsError)) {
                for (const StationInfo& info : ScanStations(args[i])) files.push_back(info.path);
            } else {
                files.push_back(args[i]);
            }
        }
        const PriceLimits limits = LoadPriceLimits();
        std::vector<NewStation> stations;
        std::vector<std::pair<std::string, std::string>> names;
        int flagged = 0;
        if (!restores.empty()) io.out << "From the audit " << source << ": console -> file\n";
        for (std::size_t index = 0; index < files.size(); ++index) {
            const std::string& file = files[index];
            COrvoConfigureDoc doc;
            const DocResult opened = doc.OnOpenDocument(file);
            if (!opened.ok) {
                io.err << "orvoconf campaign: " << opened.message << '\n';
                return kExitUsage;
            }
            const std::string stem = StationStem(file);
            names.emplace_back(doc.m_strSystemName, stem);
            // From an audit the preview starts from what the console held, and plans the file's
            // prices for the cells that differed.
            const std::vector<PriceRow> rows = restores.empty() ? import.rows : RestoreRows(restores[index], doc);
            const StationPlan plan = PlanStation(doc, stem, rows, limits);
            io.out << doc.m_strSystemName << " (" << file << ")\n";
            if (!restores.empty() && restores[index].otherDifferences > 0) {
                io.out << "  " << restores[index].otherDifferences
                       << " difference(s) outside the prices are left as they are\n";
            }
            for (const std::string& line : plan.ChangeLines()) io.out << "  " << line << '\n';
            for (const std::string& flag : plan.flags) io.out << "  ! " << flag << '\n';
            flagged += static_cast<int>(plan.flags.size());
            // What --force stores: a price outside its limits never goes out.
            std::vector<PlannedPrice> within = plan.WithinLimits();
            if (within.empty()) {
                io.out << (plan.prices.empty() ? "  no change; left out\n"
                                               : "  every change is flagged; left out\n");
                continue;
            }
            stations.push_back({std::filesystem::absolute(file).string(), doc.m_strSystemName, doc.m_strTelephone,
                                doc.m_bDirectConnection != 0, std::move(within)});
        }
        for (const std::string& line : UnmatchedStationRows(import.rows, names)) {
            io.out << "! " << line << '\n';
            ++flagged;
        }
        if (flagged > 0 && !force) {
            io.err << "orvoconf campaign: the preview shows " << flagged
                   << " flag(s); correct the prices or give --force; nothing was stored\n";
            return kExitFailure;
        }
        if (stations.empty()) {
            io.err << "orvoconf campaign: no station has a price to change; nothing was stored\n";
            return kExitFailure;
        }
        CampaignStore::Create(path, CampaignName(path), stations, CampaignRunner::NowMs());
        io.out << "Stored " << path << ": " << stations.size() << " station(s)\n";
        return kExitOk;
    }

    int RunCampaign(const ParsedArgs& command, CliIo& io)
    {
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        const std::vector<std::string>& ports = command.All("--port");
        const std::vector<std::string>& modems = command.All("--modem");
        const std::vector<std::string>& attempts = command.All("--attempts");
        const std::vector<std::string>& wait = command.All("--retry-wait");
        const std::vector<std::string>& pause = command.All("--pause-ms");
        std::string error;
        RunnerOptions options;
        options.attempts = LoadCampaignAttempts();
        options.retryWait = LoadCampaignRetryWait();
        if (!attempts.empty()) {
            const auto n = Number(attempts.back());
            if (!n || *n < 1) return UsageError(io, Name(), "--attempts takes a number from 1");
            options.attempts = *n;
        }
        if (!wait.empty()) {
            const auto n = Number(wait.back());
            if (!n) return UsageError(io, Name(), "--retry-wait takes a number of seconds");
            options.retryWait = std::chrono::seconds(*n);
        }
        options.timings = ConsoleTimings();
        if (!pause.empty()) {
            const auto n = Number(pause.back());
            if (!n || *n > kMaxPauseMs) {
                return UsageError(io, Name(), "--pause-ms takes milliseconds 0.." + std::to_string(kMaxPauseMs));
            }
            options.timings.updatePause = std::chrono::milliseconds(*n);
        }

        auto store = CampaignStore::Open(CampaignPath(args[0]));
        const std::vector<StationRecord> stations = store->Stations();
        bool open = false, anyDirect = false, anyModem = false;
        for (const StationRecord& s : stations) {
            if (s.state == StationState::kDone || s.state == StationState::kFailed) continue;
            open = true;
            anyDirect = anyDirect || s.direct;
            anyModem = anyModem || !s.direct;
        }
        if (!open) {
            io.out << "The campaign is finished; nothing to do.\n";
            return StatusCode(stations);
        }

        std::vector<CampaignLink> links;
        for (const std::string& port : ports) {
            CampaignLink link;
            if (!PortLink(port, link, error)) return UsageError(io, Name(), error);
            links.push_back(link);
        }
        for (const std::string& modem : modems) {
            CampaignLink link;
            if (!ModemLink(modem, link, error)) return UsageError(io, Name(), error);
            links.push_back(link);
        }
        if (ports.empty() && modems.empty()) {
            CampaignLink link;
            if (anyDirect && DefaultPortLink(link, error)) links.push_back(link);
            if (anyModem && DefaultModemLink(link, error)) links.push_back(link);
            if (links.empty()) return UsageError(io, Name(), error);
        }

        options.keepHistory = KeepHistoryEnabled();
        std::mutex outputMutex;
        options.changed = [&](const StationRecord& station) {
            std::lock_guard lock(outputMutex);
            io.out << station.systemName << ": " << station.StateText() << '\n';
            io.out.flush();
        };
        CampaignRunner runner(*store, links, options);
        RunSummary summary;
        {
            CancelOnSignal cancel(runner);
            summary = runner.Run();
        }
        io.out << summary.done << " done, " << summary.failed << " failed, " << summary.open << " open\n";
        if (summary.cancelled) io.err << "orvoconf campaign: cancelled; run it again to go on\n";
        if (!summary.trouble.empty()) io.err << "orvoconf campaign: " << summary.trouble << '\n';
        if (!summary.trouble.empty() || summary.cancelled) return kExitUsage;
        return summary.failed > 0 ? kExitFailure : kExitOk;
    }

    int Status(const ParsedArgs& command, CliIo& io)
    {
        const bool json = command.Has("--json");
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        auto store = CampaignStore::Open(CampaignPath(args[0]));
        const std::vector<StationRecord> stations = store->Stations();
        if (json) {
            nlohmann::ordered_json out;
            out["campaign"] = store->Name();
            out["stations"] = nlohmann::ordered_json::array();
            for (const StationRecord& s : stations) {
                nlohmann::ordered_json station;
                station["name"] = s.systemName;
                station["file"] = s.path;
                station["state"] = StationStateName(s.state);
                station["text"] = s.StateText();
                station["reason"] = s.reason;
                station["attempts"] = s.attempts;
                station["link"] = s.link;
                station["verified"] = FormatTimeMs(s.verifiedAtMs);
                station["attemptLog"] = nlohmann::ordered_json::array();
                for (const AttemptRecord& a : store->Attempts(s.id)) {
                    station["attemptLog"].push_back({{"started", FormatTimeMs(a.startedMs)},
                                                     {"ended", FormatTimeMs(a.endedMs)},
                                                     {"link", a.link},
                                                     {"check", a.check},
                                                     {"result", a.result},
                                                     {"differencesSent", a.differencesSent},
                                                     {"verification", a.verification}});
                }
                out["stations"].push_back(station);
            }
            io.out << out.dump(2) << '\n';
        } else {
            for (const StationRecord& s : stations) io.out << s.systemName << ": " << s.StateText() << '\n';
        }
        return StatusCode(stations);
    }

    int Report(const ParsedArgs& command, CliIo& io)
    {
        const std::vector<std::string>& output = command.All("--output");
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        auto store = CampaignStore::Open(CampaignPath(args[0]));
        if (output.empty()) {
            io.out << ReceiptText(*store);
        } else {
            const std::string& file = output.back();
            const bool csv = file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << (csv ? ReceiptCsv(*store) : ReceiptText(*store));
            out.close();
            if (!out) {
                io.err << "orvoconf campaign: cannot write " << file << '\n';
                return kExitUsage;
            }
        }
        return StatusCode(store->Stations());
    }
};

ORVO_REGISTER_COMMAND(CampaignCommand);

}  // namespace
}  // namespace orvo::cli
