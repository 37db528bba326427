// orvoconf campaign: a price change for many stations, from the plan to the receipt.
#include "campaign/campaign_lock.h"
#include "campaign/campaign_runner.h"
#include "campaign/pg_campaign_store.h"
#include "campaign/price_csv.h"
#include "campaign/receipt.h"
#include "campaign/shown_text.h"
#include "campaign/station_list.h"
#include "campaign/station_set.h"
#include "cli/audit_json.h"
#include "cli/audit_plan.h"
#include "cli/campaign_database.h"
#include "cli/campaign_links.h"
#include "cli/campaign_window.h"
#include "cli/cancel_on_signal.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "cli/interrupt.h"
#include "model/orvo_configure_doc.h"
#include "settings/campaign_settings.h"
#include "settings/settings_scope.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

namespace orvo::cli {
namespace {

using namespace orvo::campaign;

// Accepts the campaign with or without its extension: "spring" and "spring.orvocampaign" give the
// same path. A name that is nothing but the extension gets it added once more, since the
// comparison wants at least one character before it.
std::string CampaignPath(const std::string& name)
{
    const std::string extension = kCampaignExtension;
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        return name;
    }
    return name + extension;
}

// Expects a path made by CampaignPath. The extension's length is cut off without checking that it
// is there, so another path would lose the end of its name.
std::string CampaignName(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    return name.substr(0, name.size() - std::string(kCampaignExtension).size());
}

// The options of each campaign command.
const OptionTable& NewOwnOptions()
{
    static const OptionTable table = {
        {"--prices", "CSV", "the new prices"},
        {"--from-audit", "AUDIT.json",
         "instead of --prices: the files' prices back on the consoles that\n"
         "orvoconf audit found holding others (no system files are given)"},
        {"--force", "", "store the plan despite flags; flagged products are left out"},
        {"--db", "URI", kDatabaseHelp},
    };
    return table;
}

const OptionTable& NewOptions()
{
    // The schedule options are joined in from the table that ScheduleFromOptions goes with, so
    // `new` parses what that function later looks up.
    static const OptionTable table = options::Joined({&NewOwnOptions(), &ScheduleOptionTable()});
    return table;
}

const OptionTable& RunOptions()
{
    // The defaults and limits in these texts are plain words. A change to kMaxPauseMs or to the
    // settings' defaults has to be carried over here and into Usage by hand.
    static const OptionTable table = {
        {"--port", "P", "a serial port to work on (repeatable)", 0, true},
        {"--ports-from", "FILE",
         "serial ports to work on, one a line (COM names, devices, tcp://, rfc2217://; # starts a comment)", 0,
         true},
        {"--modem", "N", "a modem to work on (repeatable)", 0, true},
        {"--attempts", "N", "tries per station (settings \"Campaigns\", default 3)"},
        {"--retry-wait", "SECONDS", "wait before a station is tried again (default 300)"},
        {"--pause-ms", "N", "pause after each item sent in milliseconds (default 1000, at most 60000)"},
        {"--db", "URI", kDatabaseHelp},
        {"--lease", "SECONDS",
         "with --db: how long a station stays this run's without word from it (default 600);\n"
         "another machine takes over a station whose lease has run out"},
    };
    return table;
}

const OptionTable& StatusOptions()
{
    static const OptionTable table = {{"--json", "", "the state of every station and its attempts as JSON"},
                                      {"--db", "URI", kDatabaseHelp}};
    return table;
}

const OptionTable& ReportOptions()
{
    static const OptionTable table = {{"--output", "FILE", "write the receipt to FILE (CSV when it ends in .csv)"},
                                      {"--db", "URI", kDatabaseHelp}};
    return table;
}

const OptionTable& ListOptions()
{
    static const OptionTable table = {{"--db", "URI", kDatabaseHelp}};
    return table;
}

// Takes a whole decimal number from 0 that fits an int, and nothing around it. "12x" fails because
// parsing stops before the end, "" and "+5" because no number starts there, "-5" by the sign test
// and 3000000000 by overflow.
std::optional<int> Number(const std::string& text)
{
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The device a link works on, as a file where it is one: two names of one device are one link.
std::string LinkDevice(const CampaignLink& link) { return link.modem ? link.modemEntry.device : link.device; }

bool SameDevice(const std::string& a, const std::string& b)
{
    struct stat first {
    }, second{};
    // stat follows symbolic links, so a link in /dev and the device it points to compare equal.
    // The inode number is unique only within one file system, hence st_dev as well.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// The product names of the system files, for the CSV to tell a name like "95" from a number.
std::vector<std::string> ProductNamesOf(const std::vector<std::string>& files)
{
    std::vector<std::string> names;
    for (const std::string& file : files) {
        COrvoConfigureDoc doc;
        // A file that does not open is passed over without a word here, because New opens it again
        // for its plan and reports the reason there.
        if (!doc.OnOpenDocument(file).ok) continue;
        // Products count from 1. Names that several stations share are added once for each file.
        for (int product = 1; product <= kProducts; ++product) names.push_back(ProductName(doc.m_config, product));
    }
    return names;
}

// A station's attempt as JSON; names and journal texts in UTF-8.
nlohmann::ordered_json AttemptJson(const AttemptRecord& a)
{
    std::vector<std::string> sent;
    for (const std::string& line : a.differencesSent) sent.push_back(ShownText(line));
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (const CellAttempt& cell : a.cells) {
        // The remainder keeps the index inside the table of kind names whatever number the record
        // holds.
        cells.push_back({{"product", cell.product},
                         {"productName", NameText(cell.productName)},
                         {"price", kPriceKindNames[static_cast<std::size_t>(cell.kind) % kPriceKinds]},
                         {"file", FormatPrice(cell.file)},
                         {"console", FormatPrice(cell.console)},
                         {"planned", FormatPrice(cell.planned)},
                         {"sent", cell.Sent()}});
    }
    return {{"started", FormatTimeMs(a.startedMs)},
            {"ended", FormatTimeMs(a.endedMs)},
            {"link", a.link},
            {"check", a.check},
            {"result", ShownText(a.result)},
            {"differencesSent", sent},
            {"verification", ShownText(a.verification)},
            {"cells", cells}};
}

// "Link COM1: 12 stations done, 1.4 s each on average (15 attempts)"
std::string LinkLine(const LinkSummary& link)
{
    // Tenths of a second, the same in every locale.
    const std::int64_t tenths = (link.averageMs + 50) / 100;
    // Adding 50 before dividing rounds to the nearest tenth: 1449 ms gives 14 and prints 1.4, 1450
    // ms gives 15 and prints 1.5.
    const std::string average = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    std::string line = "Link " + link.link + ": " + std::to_string(link.stationsDone) +
                       (link.stationsDone == 1 ? " station" : " stations") + " done";
    // With no station done there is nothing to average, so only the attempts are shown.
    if (link.stationsDone > 0) line += ", " + average + " s each on average";
    return line + " (" + std::to_string(link.attempts) + (link.attempts == 1 ? " attempt)" : " attempts)");
}

// 0 every station done, 1 some failed or not finished.
int StatusCode(const std::vector<StationRecord>& stations)
{
    // A station still waiting counts like a failed one. An empty list gives kExitOk.
    for (const StationRecord& s : stations) {
        if (s.state != StationState::kDone) return kExitFailure;
    }
    return kExitOk;
}

// Five commands under one name. They share nothing in this object; what passes from one to the
// next is the stored campaign: `new` creates it, `run` works through it and records the results,
// `status` and `report` read it. The store is a file of its own or a named campaign in a database,
// and each command decides which by whether CampaignDatabase gives an empty string.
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
               "         either with [--not-before TIME] [--deadline TIME] [--set-clock]\n"
               "       orvoconf campaign run CAMPAIGN [--port P]... [--ports-from FILE] [--modem N]...\n"
               "                                      [--attempts N] [--retry-wait SECONDS] [--pause-ms N]\n"
               "       orvoconf campaign status CAMPAIGN [--json]\n"
               "       orvoconf campaign report CAMPAIGN [--output FILE]\n"
               "       orvoconf campaign list --db URI\n"
               "Every command takes --db URI: CAMPAIGN is then a name in that PostgreSQL database,\n"
               "which any number of machines can run at once, each station worked by one of them.\n"
               "A campaign is the file CAMPAIGN.orvocampaign. `new` reads the prices (CSV: a header\n"
               "naming product, self, mini, full and optionally station; a product by number or\n"
               "name; an empty cell keeps the price), prints the preview (old -> new per station)\n"
               "and stores the plan; prices outside the settings' \"Price Limits\" and products a\n"
               "station has not are flagged and refuse the plan unless --force (flagged products\n"
               "are then left out). A FOLDER stands for every system file in it and below.\n"
               "`run` works through the stations, one at a time per link (every --port, every port of\n"
               "--ports-from and every --modem; without them the configured serial port and modem);\n"
               "BUSY, NO ANSWER, NO CARRIER and a silent console are tried again after the wait, up\n"
               "to the attempts (defaults 3 and 300 s, settings \"Campaigns\"); --pause-ms is the pause\n"
               "after each item sent (default 1000, at most 60000). An interrupted run resumes; a\n"
               "finished one does nothing.\n"
               "`status` ends with what each link did: stations done and their average time.\n"
               "`report` writes the receipt as text, or as CSV when FILE ends in .csv.\n"
               "\nnew:\n" +
               OptionsHelp(NewOptions()) + "\nrun:\n" + OptionsHelp(RunOptions()) + "\nstatus:\n" +
               OptionsHelp(StatusOptions()) + "\nreport:\n" + OptionsHelp(ReportOptions()) + "\nlist:\n" +
               OptionsHelp(ListOptions());
    }
    const ExitTable& ExitStatuses() const override
    {
        static const ExitTable table = WithInterruptions({
            {kExitOk, "every station done"},
            {kExitFailure, "some failed (or not finished)"},
            {kExitUsage, "trouble: usage, the campaign file, the links"},
        });
        return table;
    }

    std::vector<Word> Words() const override
    {
        // The same verbs and tables are chosen in Run. A new verb needs an entry here, one in the
        // choice of the table and a branch in the dispatch.
        return {{"new", NewOptions(), {}},
                {"run", RunOptions(), {}},
                {"status", StatusOptions(), {}},
                {"report", ReportOptions(), {}},
                {"list", ListOptions(), {}}};
    }
    std::string FileKinds() const override { return "orvocampaign|ocf|csv"; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        if (arguments.empty()) return UsageError(io, Name(), "give new, run, status, report or list");
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        const std::string verb = arguments[0];
        // The verb picks the table before anything is parsed, so an option of another verb is not
        // in the table the arguments are read with.
        const OptionTable* table = verb == "new"      ? &NewOptions()
                                   : verb == "run"    ? &RunOptions()
                                   : verb == "status" ? &StatusOptions()
                                   : verb == "report" ? &ReportOptions()
                                   : verb == "list"   ? &ListOptions()
                                                      : nullptr;
        if (table == nullptr) return UsageError(io, Name(), "unknown campaign command " + verb);
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), rest, *table, parsed); usage != 0) return usage;
        // Trouble with a store arrives as an exception from any of the verbs and is turned into a
        // message and kExitUsage here, which is why they call the store without checks of their
        // own. Report needs no test: every other verb in the table choice has been dealt with.
        try {
            if (verb == "new") return New(parsed, io);
            if (verb == "run") return RunCampaign(parsed, io);
            if (verb == "status") return Status(parsed, io);
            if (verb == "list") return List(parsed, io);
            return Report(parsed, io);
        } catch (const CampaignStoreError& error) {
            io.err << "orvoconf campaign: " << error.what() << '\n';
            return kExitUsage;
        }
    }

private:
    // 0 when exactly one campaign is named, otherwise the exit status of the usage error, to be
    // returned as it is.
    static int OneCampaign(CliIo& io, const ParsedArgs& parsed)
    {
        return parsed.positional.size() != 1 ? UsageError(io, "campaign", "give one campaign") : 0;
    }

    // Works in three stages: read the prices, from a CSV or an audit; plan and preview each
    // station; store the plan. Create is the last step, so every return before it leaves nothing
    // stored, and the preview can be read without committing to anything.
    int New(const ParsedArgs& command, CliIo& io)
    {
        const std::vector<std::string>& args = command.positional;
        const bool force = command.Has("--force");
        const std::vector<std::string>& prices = command.All("--prices");
        const std::vector<std::string>& audits = command.All("--from-audit");
        // The sum must be 1: it is 0 with neither option, and 2 with both or with one of them
        // given twice.
        if (prices.size() + audits.size() != 1)
            return UsageError(io, Name(), "give --prices CSV or --from-audit AUDIT.json once");
        if (!audits.empty() && args.size() != 1)
            return UsageError(io, Name(), "give the campaign only; the audit names the stations");
        // With an audit the campaign's name is the only argument; with a CSV at least one file or
        // folder has to follow it.
        if (args.empty() || (audits.empty() && args.size() < 2))
            return UsageError(io, Name(), "give the campaign and at least one system file");
        CampaignSchedule schedule;
        std::string scheduleError;
        if (!ScheduleFromOptions(command, CampaignRunner::NowMs(), schedule, scheduleError))
            return UsageError(io, Name(), scheduleError);
        const std::string database = CampaignDatabase(command);
        // For a database the argument is the campaign's name as it stands; only a file gets the
        // extension.
        const std::string path = database.empty() ? CampaignPath(args[0]) : args[0];
        // With an error code exists does not throw; a path that cannot be examined counts as
        // absent and is left for Create to deal with.
        std::error_code exists;
        if (database.empty() && std::filesystem::exists(path, exists)) {
            io.err << "orvoconf campaign: " << path
                   << " already exists; give the new campaign a name of its own\n";
            return kExitUsage;
        }

        std::string csvText, csvError;
        std::vector<AuditRestore> restores;
        if (!audits.empty()) {
            AuditReport audit;
            // Both steps write their reason into csvError, so one message serves a file that
            // cannot be read and an audit that gives nothing to restore from.
            if (!ReadAuditFile(audits[0], audit, csvError) || !RestoresFromAudit(audit, restores, csvError)) {
                io.err << "orvoconf campaign: " << audits[0] << ": " << csvError << '\n';
                return kExitUsage;
            }
        } else if (!ReadPriceFile(prices[0], csvText, csvError)) {
            io.err << "orvoconf campaign: " << csvError << '\n';
            return kExitUsage;
        }

        // Only one of the two sources adds anything: restores is empty with a CSV, and with an
        // audit there is no argument after the campaign's name.
        std::vector<std::string> given;
        for (const AuditRestore& restore : restores) given.push_back(restore.file);
        given.insert(given.end(), args.begin() + 1, args.end());
        // One station per file: the same file named twice, or found in a folder too, is left out.
        const DistinctFiles distinct = GivenStationFiles(given);
        for (const LeftOutFile& same : distinct.leftOut) io.out << LeftOutLine(same) << '\n';
        std::vector<std::string> files = distinct.kept;
        // The files must be settled first, since their product names help to read the CSV. An
        // audit has no CSV, so an empty import takes its place; its rows stay empty for the check
        // of unmatched stations further down.
        const PriceImport import = audits.empty() ? ParsePriceCsv(csvText, ProductNamesOf(files)) : PriceImport{};
        if (!import.Ok()) {
            // All errors of the CSV are printed, not just the first, so that they can be corrected
            // in one go.
            for (const std::string& line : import.errors) io.err << prices[0] << ": " << line << '\n';
            return kExitUsage;
        }
        if (audits.empty()) io.out << kPreviewNote << '\n';
        const PriceLimits limits = CampaignSettings(*SettingsScope().Open()).PriceLimits();
        std::vector<NewStation> stations;
        std::vector<std::pair<std::string, std::string>> names;
        int flagged = 0;
        if (!audits.empty()) io.out << "From the audit " << audits[0] << ": console -> file\n";
        for (const std::string& file : files) {
            COrvoConfigureDoc doc;
            const DocResult opened = doc.OnOpenDocument(file);
            if (!opened.ok) {
                io.err << "orvoconf campaign: " << opened.message << '\n';
                return kExitUsage;
            }
            const std::string stem = StationStem(file);
            // Recorded before a station can be left out for want of changes, so that a CSV row
            // naming it still finds its station.
            names.emplace_back(doc.m_strSystemName, stem);
            // From an audit the preview starts from what the console held and plans the file's
            // prices for the cells that differed.
            const AuditRestore* restore = RestoreFor(restores, file);
            // Without a restore for this file the rows are those of the CSV, the same for every
            // station; PlanStation works out from the document, the stem and the limits what they
            // mean for this one.
            const std::vector<PriceRow> rows = restore ? RestoreRows(*restore, doc) : import.rows;
            const StationPlan plan = PlanStation(doc, stem, rows, limits);
            io.out << NameText(doc.m_strSystemName) << " (" << file << ")\n";
            if (restore && restore->otherDifferences > 0) {
                io.out << "  " << restore->otherDifferences
                       << " difference(s) outside the prices are left as they are\n";
            }
            for (const std::string& line : plan.ChangeLines()) io.out << "  " << line << '\n';
            for (const std::string& line : plan.HeldLines()) io.out << "  " << line << '\n';
            for (const std::string& flag : plan.flags) io.out << "  ! " << flag << '\n';
            // Flags count even when the station is then left out, so one flagged price anywhere
            // holds back the whole campaign unless --force is given.
            flagged += static_cast<int>(plan.flags.size());
            // What --force stores: a price outside its limits never goes out.
            std::vector<PlannedPrice> within = plan.WithinLimits();
            // Nothing left to send has two causes, told apart by plan.prices: no price changes at
            // all, or there were changes and none lies within its limits.
            if (within.empty()) {
                io.out << (plan.prices.empty() ? "  no change; left out\n"
                                               : "  every change is flagged; left out\n");
                continue;
            }
            // The path is stored absolute because the run may be started from another folder. The
            // plan's prices are moved out of within, which is not used again.
            stations.push_back({std::filesystem::absolute(file).string(), doc.m_strSystemName, doc.m_strTelephone,
                                doc.m_bDirectConnection != 0, std::move(within)});
        }
        // Rows for a station that none of the files is are flagged, as a mistyped name would
        // otherwise leave that station's prices unchanged unnoticed.
        for (const std::string& line : UnmatchedStationRows(import.rows, names)) {
            io.out << "! " << line << '\n';
            ++flagged;
        }
        // Two stations one console answers for would both end "done" while the other
        // console is never called.
        for (const std::string& line : SameConsoleStations(stations)) {
            io.out << "! " << line << '\n';
            ++flagged;
        }
        // Tested only after every station has been previewed, so all flags are seen at once.
        // --force lifts the refusal for each kind of flag, but the only thing left out on its
        // account is the prices that WithinLimits dropped.
        if (flagged > 0 && !force) {
            io.err << "orvoconf campaign: the preview shows " << flagged
                   << " flag(s); correct the prices or give --force; nothing was stored\n";
            return kExitFailure;
        }
        // Refused with --force too: a campaign without stations would have nothing to run.
        if (stations.empty()) {
            io.err << "orvoconf campaign: no station has a price to change; nothing was stored\n";
            return kExitFailure;
        }
        io.out << ScheduleText(schedule);
        if (!database.empty()) {
            PgCampaignStore::Create(database, path, stations, schedule);
            io.out << "Stored the campaign " << path << " in the database: " << stations.size() << " station(s)\n";
            return kExitOk;
        }
        CampaignStore::Create(path, CampaignName(path), stations, CampaignRunner::NowMs(), schedule);
        io.out << "Stored " << path << ": " << stations.size() << " station(s)\n";
        return kExitOk;
    }

    // Goes from cheap checks to the real work: options, then the lock and the store, then the
    // links, and last the runner. A mistake on the command line or a campaign that is already
    // finished therefore ends the command before the runner gets any link.
    int RunCampaign(const ParsedArgs& command, CliIo& io)
    {
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        std::vector<std::string> ports = command.All("--port");
        std::string error;
        for (const std::string& file : command.All("--ports-from")) {
            // The ports of the files join those of --port in one list, so both kinds go through
            // the same checks below.
            if (!ReadPortList(file, ports, error)) return UsageError(io, Name(), error);
        }
        const std::vector<std::string>& modems = command.All("--modem");
        const std::vector<std::string>& attempts = command.All("--attempts");
        const std::vector<std::string>& wait = command.All("--retry-wait");
        const std::vector<std::string>& pause = command.All("--pause-ms");
        RunnerOptions options;
        {
            // The settings are open only inside this block and not for the length of the run.
            // Their values come first, so that the options after it can replace them.
            auto settings = SettingsScope().Open();
            const CampaignSettings stored(*settings);
            options.attempts = stored.Attempts();
            options.retryWait = stored.RetryWait();
        }
        if (!attempts.empty()) {
            // back() takes the last value when there are several. At least one attempt is
            // required, while a retry wait of 0 is accepted below.
            const auto n = Number(attempts.back());
            if (!n || *n < 1) return UsageError(io, Name(), "--attempts takes a number from 1");
            options.attempts = *n;
        }
        if (!wait.empty()) {
            const auto n = Number(wait.back());
            if (!n) return UsageError(io, Name(), "--retry-wait takes a number of seconds");
            options.retryWait = std::chrono::seconds(*n);
        }
        // Has to come before --pause-ms is applied, since it sets all the timings and would
        // overwrite the pause.
        options.timings = ConsoleTimings();
        if (!pause.empty()) {
            const auto n = Number(pause.back());
            if (!n || *n > kMaxPauseMs) {
                return UsageError(io, Name(), "--pause-ms takes milliseconds 0.." + std::to_string(kMaxPauseMs));
            }
            options.timings.updatePause = std::chrono::milliseconds(*n);
        }

        const std::string database = CampaignDatabase(command);
        std::optional<std::int64_t> leaseMs;
        if (const std::vector<std::string>& lease = command.All("--lease"); !lease.empty()) {
            const auto n = Number(lease.back());
            if (!n || *n < 1) return UsageError(io, Name(), "--lease takes a number of seconds from 1");
            if (database.empty()) return UsageError(io, Name(), "--lease goes with a campaign database (--db)");
            // Widened before multiplying: a lease of 3000000 seconds is 3000000000 ms, more than a
            // 32-bit int can hold.
            leaseMs = std::int64_t{*n} * 1000;
        }
        // One run per campaign file, held until this one ends; taken before any port is opened.
        // A database campaign takes any number of runs: each station is claimed by one.
        std::optional<CampaignLock> campaignLock;
        // Declared after the lock, so it is destroyed first: the campaign file is closed before
        // another run can take the lock.
        std::unique_ptr<CampaignJournal> store;
        if (database.empty()) {
            campaignLock.emplace(CampaignPath(args[0]));
            if (campaignLock->status() == CampaignLock::Status::kHeld) {
                io.err << "orvoconf campaign: " << campaignLock->Refusal(args[0]) << '\n';
                return kExitUsage;
            }
            // Opened between the two tests of the lock on purpose. A lock held by another run is
            // reported at once; if locking failed for another reason, an error that Open throws
            // about the campaign itself is shown in preference to the lock's.
            store = CampaignStore::Open(CampaignPath(args[0]));
            if (!campaignLock->Locked()) {
                io.err << "orvoconf campaign: " << campaignLock->error() << '\n';
                return kExitUsage;
            }
        } else {
            // The lease is set while the pointer still has the database store's type, before it is
            // moved into the general CampaignJournal.
            auto shared = PgCampaignStore::Open(database, args[0]);
            if (leaseMs) shared->SetLease(*leaseMs);
            store = std::move(shared);
        }
        const std::vector<StationRecord> stations = store->Stations();
        bool open = false, anyDirect = false, anyModem = false;
        for (const StationRecord& s : stations) {
            // Done and failed are final; a station in any other state still needs work. The open
            // ones also tell which kinds of default link are wanted.
            if (s.state == StationState::kDone || s.state == StationState::kFailed) continue;
            open = true;
            anyDirect = anyDirect || s.direct;
            anyModem = anyModem || !s.direct;
        }
        // Returned before any link is looked up, so a finished campaign needs no working port. The
        // status still tells whether some station failed.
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
        // Configured links are used only when none is named, and only of a kind that an open
        // station needs: with direct stations alone the modem is not looked up. One of the two is
        // enough to start.
        if (ports.empty() && modems.empty()) {
            CampaignLink link;
            if (anyDirect && DefaultPortLink(link, error)) links.push_back(link);
            if (anyModem && DefaultModemLink(link, error)) links.push_back(link);
            if (links.empty()) return UsageError(io, Name(), error);
        }
        // A device given twice would take two stations at once on one line.
        for (std::size_t i = 0; i < links.size(); ++i) {
            // Each pair is compared once; with three links that is 1 with 0, 2 with 0 and 2 with
            // 1. Defaults are included, as the list is complete by now.
            for (std::size_t j = 0; j < i; ++j) {
                if (SameDevice(LinkDevice(links[i]), LinkDevice(links[j]))) {
                    return UsageError(
                        io, Name(),
                        links[j].name + " and " + links[i].name + " are the same device " + LinkDevice(links[i]));
                }
            }
        }

        options.keepHistory = KeepHistoryEnabled();
        std::mutex outputMutex;
        // The three callbacks share outputMutex so that lines from links working at the same time
        // do not mix. Each one flushes, so progress is seen at once even through a pipe. The mutex
        // is declared before the runner and outlives it.
        options.changed = [&](const StationRecord& station) {
            std::lock_guard lock(outputMutex);
            io.out << NameText(station.systemName) << ": " << ShownText(station.StateText()) << '\n';
            io.out.flush();
        };
        options.linkLost = [&](const CampaignLink&, const std::string& reason) {
            std::lock_guard lock(outputMutex);
            // The sentence goes on after the reason, so its full stop is dropped: "No answer."
            // becomes "No answer; this link is taken out of the run". back() may not be called on
            // an empty string, hence the first test.
            const bool stop = !reason.empty() && reason.back() == '.';
            io.err << "orvoconf campaign: " << (stop ? reason.substr(0, reason.size() - 1) : reason)
                   << "; this link is taken out of the run\n";
            io.err.flush();
        };
        options.waiting = [&](std::int64_t notBeforeMs) {
            std::lock_guard lock(outputMutex);
            io.out << "waiting until " << FormatScheduleTime(notBeforeMs) << '\n';
            io.out.flush();
        };
        // The runner works on the store that the pointer above owns, so the store has to stay open
        // until the runner is gone; the order of declaration sees to that.
        CampaignRunner runner(*store, links, options);
        RunSummary summary;
        int signal = 0;
        {
            // Watching starts before Run and stops before the runner is destroyed, since the
            // watching thread calls Cancel on it. signal is copied out while the watcher still
            // exists.
            CancelOnSignal cancel([&runner] { runner.Cancel(); });
            summary = runner.Run();
            signal = cancel.Signal();
        }
        io.out << summary.done << " done, " << summary.failed << " failed, " << summary.open << " open\n";
        // A signal that came as the last station ended leaves nothing to go on with.
        if (signal != 0 && summary.open > 0) {
            io.err << "orvoconf campaign: the stations not done wait for the next run\nInterrupted.\n";
            return 128 + signal;
        }
        // A cancelled run that gets here was not ended by a signal, as that case has returned
        // above.
        if (summary.cancelled && summary.open > 0)
            io.err << "orvoconf campaign: cancelled; run it again to go on\n";
        if (!summary.trouble.empty()) io.err << "orvoconf campaign: " << summary.trouble << '\n';
        // Trouble and a cancelled run outrank failed stations: the exit status tells first that
        // the run itself did not get through, and only then how the stations fared.
        if (!summary.trouble.empty() || (summary.cancelled && summary.open > 0)) return kExitUsage;
        return summary.failed > 0 ? kExitFailure : kExitOk;
    }

    // Prints the stored state in one of two forms; both end in the same exit status, so a script
    // can test it without reading the output. It does not take the CampaignLock that a run on a
    // file holds.
    int Status(const ParsedArgs& command, CliIo& io)
    {
        const bool json = command.Has("--json");
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        const std::string database = CampaignDatabase(command);
        auto store = OpenCampaignForReading(database, database.empty() ? CampaignPath(args[0]) : args[0]);
        const std::vector<StationRecord> stations = store->Stations();
        if (json) {
            nlohmann::ordered_json out;
            out["campaign"] = ShownText(store->Name());
            const CampaignSchedule schedule = store->Schedule();
            // The schedule's keys appear only if something in it is set. Within it a time that was
            // not given is an empty string, not a missing key.
            if (schedule != CampaignSchedule{}) {
                out["notBefore"] = schedule.notBeforeMs != 0 ? FormatScheduleTime(schedule.notBeforeMs) : "";
                out["deadline"] = schedule.deadlineMs != 0 ? FormatScheduleTime(schedule.deadlineMs) : "";
                out["zone"] = schedule.zone;
                out["setClock"] = schedule.setClock;
            }
            out["stations"] = nlohmann::ordered_json::array();
            const std::vector<AttemptRecord> attempts = store->AllAttempts();  // in station order
            // One iterator runs through all attempts while the stations are gone through, which
            // needs both lists in rising order of station id. With stations 1, 2, 3 and attempts
            // of 1, 1, 3 the first gets two entries, the second an empty array and the third one.
            // Attempts whose station is not in the list are skipped.
            auto attempt = attempts.begin();
            for (const StationRecord& s : stations) {
                nlohmann::ordered_json station;
                station["name"] = NameText(s.systemName);
                station["file"] = s.path;
                station["state"] = StationStateName(s.state);
                station["text"] = ShownText(s.StateText());
                station["reason"] = ShownText(s.reason);
                station["attempts"] = s.attempts;
                station["link"] = s.link;
                station["verified"] = FormatTimeMs(s.verifiedAtMs);
                station["attemptLog"] = nlohmann::ordered_json::array();
                while (attempt != attempts.end() && attempt->stationId < s.id) ++attempt;
                for (; attempt != attempts.end() && attempt->stationId == s.id; ++attempt)
                    station["attemptLog"].push_back(AttemptJson(*attempt));
                out["stations"].push_back(station);
            }
            out["links"] = nlohmann::ordered_json::array();
            for (const LinkSummary& link : store->Links()) {
                // Divided as a double, so JSON keeps the milliseconds: 1449 ms is 1.449 here,
                // where the text form shows 1.4.
                out["links"].push_back({{"link", link.link},
                                        {"stationsDone", link.stationsDone},
                                        {"attempts", link.attempts},
                                        {"averageSeconds", static_cast<double>(link.averageMs) / 1000.0}});
            }
            // A file name need not be UTF-8: it is shown with replacement characters, never aborts.
            io.out << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else {
            io.out << ScheduleText(store->Schedule());
            for (const StationRecord& s : stations)
                io.out << NameText(s.systemName) << ": " << ShownText(s.StateText()) << '\n';
            for (const LinkSummary& link : store->Links()) io.out << LinkLine(link) << '\n';
        }
        return StatusCode(stations);
    }

    int List(const ParsedArgs& command, CliIo& io)
    {
        if (!command.positional.empty()) return UsageError(io, Name(), "list takes no campaign");
        const std::string database = CampaignDatabase(command);
        // The other commands take an empty result to mean a campaign file; a list has no such
        // fallback, so it is a usage error.
        if (database.empty()) {
            return UsageError(io, Name(), "list names the campaigns of a database: give --db URI");
        }
        for (const std::string& name : PgCampaignStore::List(database)) io.out << ShownText(name) << '\n';
        return kExitOk;
    }

    // The exit status describes the stations and not the writing: a receipt written in full still
    // gives kExitFailure while a station is not done. Only a file that could not be written gives
    // kExitUsage.
    int Report(const ParsedArgs& command, CliIo& io)
    {
        const std::vector<std::string>& output = command.All("--output");
        if (int usage = OneCampaign(io, command); usage != 0) return usage;
        const std::vector<std::string>& args = command.positional;
        const std::string database = CampaignDatabase(command);
        auto store = OpenCampaignForReading(database, database.empty() ? CampaignPath(args[0]) : args[0]);
        if (output.empty()) {
            io.out << ReceiptText(*store);
        } else {
            const std::string& file = output.back();
            // Every ending but .csv, and the bare name ".csv", gets the text form; unlike the
            // audit's --output, none is refused.
            const bool csv = file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << (csv ? ReceiptCsv(*store) : ReceiptText(*store));
            // Closed before it is tested, so that an error in writing out the last buffer is
            // noticed too.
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
