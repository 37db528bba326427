/*
 * Audits the stations on parallel threads, one per link, and gathers one result per station. Run
 * opens every file first to build m_stations and the matching m_taken, starts the workers, joins
 * them, and then accounts for the stations nobody took. Work claims an index under m_mutex, lets
 * Audit fill a private copy with the lock released, and stores that copy back under the lock.
 * Inside Audit the connection is given away at the sign-off, so everything asked of the console
 * comes before it and the comparison after. Cancel reaches the workers through an atomic flag and
 * a token that all log-ins share.
 */
#include "campaign/audit.h"

#include "campaign/console_clock.h"
#include "link/connection.h"
#include "model/config_diff.h"
#include "model/console_identity.h"
#include "model/history_copy.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/console_compare.h"
#include "protocol/send_changes.h"
#include "protocol/session.h"

#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace orvo::campaign {

namespace {

struct StatusName {
    AuditStatus status;
    const char* name;
};
// Read in both directions, by AuditStatusName and ParseAuditStatus, so each name must stay unique.
// A status without an entry here would be shown as "cancelled" and could not be parsed back.
constexpr std::array<StatusName, 6> kStatusNames = {{
    {AuditStatus::kSame, "same"},
    {AuditStatus::kDifferent, "different"},
    {AuditStatus::kUnreachable, "unreachable"},
    {AuditStatus::kUnreadable, "unreadable"},
    {AuditStatus::kNoLink, "no link"},
    {AuditStatus::kCancelled, "cancelled"},
}};

constexpr const char* kNoAnswer = "no answer from the console";
constexpr const char* kRefused = "the console refused the read";

// Only an error reply counts as a refusal; every other way a failed read can end is reported as no
// answer.
std::string ReadFailure(const CommandResult& result)
{
    return result.End() == CommandEnd::kErrorReply ? kRefused : kNoAnswer;
}

// Copies up to the first NUL, so the bytes passed in must contain one.
std::string Text(const char* bytes) { return bytes; }

}  // namespace

std::optional<AuditItems> ParseAuditItems(const std::string& text)
{
    if (text == "prices") return AuditItems::kPrices;
    if (text == "all") return AuditItems::kAll;
    return std::nullopt;
}

const char* AuditItemsName(AuditItems items) { return items == AuditItems::kAll ? "all" : "prices"; }

const char* AuditStatusName(AuditStatus status)
{
    for (const StatusName& entry : kStatusNames) {
        if (entry.status == status) return entry.name;
    }
    return "cancelled";
}

// The match is exact: "no link" needs its space and lower case, and an empty text gives nothing.
std::optional<AuditStatus> ParseAuditStatus(const std::string& name)
{
    for (const StatusName& entry : kStatusNames) {
        if (name == entry.name) return entry.status;
    }
    return std::nullopt;
}

int AuditReport::Differing() const
{
    int count = 0;
    for (const AuditStationResult& s : stations) count += s.status == AuditStatus::kDifferent ? 1 : 0;
    return count;
}

// Counts by Reached, the complement of same and different, so same + Differing() + NotAudited() is
// the number of stations.
int AuditReport::NotAudited() const
{
    int count = 0;
    for (const AuditStationResult& s : stations) count += s.Reached() ? 0 : 1;
    return count;
}

AuditRunner::AuditRunner(std::vector<std::string> files, std::vector<CampaignLink> links, AuditOptions options)
    : m_files(std::move(files)), m_links(std::move(links)), m_options(std::move(options))
{
    // An empty connect is replaced here once, so Audit can call it unchecked. The lambda carries
    // its own copies of both timings.
    if (!m_options.connect) {
        const Timings timings = m_options.timings;
        const TapiTimings modemTimings = m_options.modemTimings;
        m_options.connect = [timings, modemTimings](const CampaignLink& link, const StationRecord& station) {
            return ConnectStation(link, station, timings, modemTimings);
        };
    }
}

// The workers call this too, while reading a console's clock, so a clock given in the options must
// bear calls from several threads at once.
std::time_t AuditRunner::Now() const { return m_options.clock ? m_options.clock() : std::time(nullptr); }

void AuditRunner::Cancel()
{
    // The flag goes up before the token: a worker whose log-in is ended by the token then finds
    // the flag set at the top of its loop and takes no further station.
    m_cancelled = true;
    m_cancelLogIn.Cancel();
}

AuditReport AuditRunner::Run()
{
    AuditReport report;
    report.items = m_options.items;
    // Widened before the multiplication, so the milliseconds are computed in 64 bits: 1700000000 s
    // becomes 1700000000000.
    report.startedMs = static_cast<std::int64_t>(Now()) * 1000;
    {
        std::lock_guard lock(m_mutex);
        m_stations.clear();
        m_taken.assign(m_files.size(), false);
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            AuditStationResult station;
            station.path = m_files[i];
            COrvoConfigureDoc doc;
            const DocResult opened = doc.OnOpenDocument(station.path);
            if (opened.ok) {
                station.systemName = doc.m_strSystemName;
                station.telephone = doc.m_strTelephone;
                station.direct = doc.m_bDirectConnection != 0;
            } else {
                station.status = AuditStatus::kUnreadable;
                station.reason = opened.detail.empty() ? opened.message
                                                       : opened.message + " (" + opened.detail + ")";
                // Marked as taken so that no worker calls this station and the closing pass in Run
                // leaves its status and reason alone.
                m_taken[i] = true;
            }
            m_stations.push_back(std::move(station));
        }
    }

    std::vector<std::thread> workers;
    // Each thread refers to its element of m_links, which stays valid because the vector is not
    // changed and all threads are joined before Run goes on.
    for (const CampaignLink& link : m_links) workers.emplace_back([this, &link] { Work(link); });
    for (std::thread& worker : workers) worker.join();

    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
        // Without a cancel, a worker stops only when nothing its link serves is left, so a station
        // still untaken here was served by no link. After a cancel that can't be told apart, and
        // all the untaken ones are reported as cancelled.
        if (m_taken[i]) continue;
        AuditStationResult& station = m_stations[i];
        if (m_cancelled) {
            station.status = AuditStatus::kCancelled;
            station.reason = "cancelled before it was audited";
        } else {
            station.status = AuditStatus::kNoLink;
            station.reason = station.direct ? "no serial port given for a direct station"
                                            : "no modem given for a modem station";
        }
    }
    report.cancelled = m_cancelled;
    report.stations = m_stations;
    return report;
}

void AuditRunner::Work(const CampaignLink& link)
{
    for (;;) {
        // Looked at only between stations; one already claimed goes through Audit to its own
        // result.
        if (m_cancelled) return;
        AuditStationResult station;
        std::size_t index = 0;
        {
            std::lock_guard lock(m_mutex);
            bool found = false;
            for (std::size_t i = 0; i < m_stations.size() && !found; ++i) {
                // Only the kind of connection is filled in, so the choice of link rests on direct
                // alone.
                StationRecord record;
                record.direct = m_stations[i].direct;
                if (m_taken[i] || !link.Serves(record)) continue;
                // Claimed under the same lock as the search, so two links of the same kind can't
                // both call this station.
                m_taken[i] = true;
                index = i;
                station = m_stations[i];
                found = true;
            }
            if (!found) return;
        }
        // Runs without the lock: calls and reads are slow, and holding it would make the links
        // work one after another.
        Audit(station, link);
        {
            std::lock_guard lock(m_mutex);
            m_stations[index] = station;
        }
        // Called after the lock is released, so a slow callback doesn't hold up the other workers;
        // calls from different workers may overlap.
        if (m_options.done) m_options.done(station);
    }
}

void AuditRunner::Audit(AuditStationResult& station, const CampaignLink& link) const
{
    station.link = link.name;
    COrvoConfigureDoc system;
    // Opened again because Run kept only the name, telephone and connection kind; the
    // configuration to compare with is loaded here.
    if (const DocResult opened = system.OnOpenDocument(station.path); !opened.ok) {
        station.status = AuditStatus::kUnreadable;
        station.reason = opened.message;
        return;
    }
    StationRecord record;
    record.path = station.path;
    record.systemName = system.m_strSystemName;
    record.telephone = system.m_strTelephone;
    record.direct = system.m_bDirectConnection != 0;
    ConnectOutcome connected = m_options.connect(link, record);
    if (!connected.connection) {
        station.status = AuditStatus::kUnreachable;
        station.reason = connected.reason;
        return;
    }

    SessionOptions session;
    session.timings = m_options.timings;
    session.cancel = &m_cancelLogIn;
    // The log-in puts the console's pump maker into the record it is given; the file's own is
    // what the console is compared with.
    COrvoConfigureDoc login = system;
    if (LogIn(login, *connected.connection, session) != 0) {
        if (m_cancelLogIn.Cancelled()) {
            // Nothing was said to the console yet: a sign-off would wait as long again.
            connected.connection->Close();
            station.status = AuditStatus::kCancelled;
            station.reason = "cancelled while the console was being called";
            return;
        }
        EndConnection(login.m_config, std::move(connected.connection), session);
        station.status = AuditStatus::kUnreachable;
        station.reason = kNoAnswer;
        return;
    }
    station.firmwareVersion = Text(login.m_config.firmwareVersion.data());
    station.serialNumber = Text(login.m_config.serialNumber.data());
    // Another console than the recorded one doesn't end the audit: it is still read and compared,
    // and the reason explains the status given below.
    const ConsoleCheck check = CheckConsole(station.path, login.m_config);
    if (check.match != ConsoleMatch::kNoneRecorded) station.recordedSerial = check.recorded.serialNumber;
    if (check.match == ConsoleMatch::kOther) {
        station.otherConsole = true;
        station.reason = check.Refusal();
    }

    SequenceOptions sequence;
    sequence.timings = m_options.timings;
    ConsoleConfig console;
    const ConfigItems items = m_options.items == AuditItems::kAll ? kAllConfigItems : kItemPriceAssignment;
    // What went wrong is the station's result: nobody watches an audit.
    const CommandResult read =
        ReadConsoleItems(system, connected.connection.get(), sequence, items, console).result;
    // Has to come before EndConnection, which takes the connection over. After a failed read the
    // offset stays empty, meaning unknown rather than zero.
    if (read.Ok()) station.clockOffsetSeconds = ReadClockOffset(*connected.connection, [this] { return Now(); });
    EndConnection(login.m_config, std::move(connected.connection), session);
    if (!read.Ok()) {
        station.status = AuditStatus::kUnreadable;
        station.reason = ReadFailure(read);
        return;
    }

    // Limited to the items that were read, so a price audit reports no differences in the rest of
    // the configuration. Left is the file, right the console.
    for (const FieldDifference& difference : DiffConfigs(system.m_config, console, items)) {
        station.differences.push_back({difference.path, difference.item, difference.field,
                                       DisplayValue(difference, difference.left),
                                       DisplayValue(difference, difference.right)});
    }
    // Another console makes the station different even with no differing field: 0 differences and
    // otherConsole set gives kDifferent.
    station.status = station.differences.empty() && !station.otherConsole ? AuditStatus::kSame
                                                                          : AuditStatus::kDifferent;

    // The console as read, kept as a retrieve keeps it; the station file itself is not touched.
    COrvoConfigureDoc held = system;
    held.m_config = console;
    // The status is already settled, so a copy that can't be kept leaves only a warning.
    const HistoryResult kept = KeepHistoryCopy(held, station.path, HistoryKind::kRetrieved, m_options.keepHistory,
                                               Now());
    if (kept.ok) {
        station.historyCopy = kept.path;
    } else {
        station.historyWarning = kept.detail.empty() ? kept.message : kept.message + " (" + kept.detail + ")";
    }
}

}  // namespace orvo::campaign
