/*
 * Keeps dated copies of a system file in a folder beside it and brings them back. An entry's name
 * carries the local time, a counter and the kind, while its modification time carries the point in
 * time. Adding an entry claims a free name, saves a copy of the document over it, sets the
 * modification time and then prunes, in that order, since pruning ranks by that time. Listing
 * sorts by what the names say and passes over files whose names do not parse.
 */
#include "model/system_history.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace orvo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
// Three digits at most, which is also the longest counter ParseEntryName accepts.
constexpr int kMaxCounter = 999;

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYYMMDD-HHMMSS[-N]-KIND.ocf"
bool ParseEntryName(const std::string& name, HistoryEntry& entry)
{
    // After the length test at least 19 characters are there, so the stamp and its dash at index 8
    // can be read without further bounds checks. Only digits are checked, not the calendar: a
    // month of 99 would pass.
    std::string_view rest = name;
    constexpr std::string_view kExtension = ".ocf";
    if (rest.size() < kStampLength + kExtension.size() ||
        rest.substr(rest.size() - kExtension.size()) != kExtension) {
        return false;
    }
    rest.remove_suffix(kExtension.size());
    const std::string_view stamp = rest.substr(0, kStampLength);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9))) {
        return false;
    }
    rest.remove_prefix(kStampLength);
    if (rest.empty() || rest[0] != '-') {
        return false;
    }
    rest.remove_prefix(1);
    int counter = 1;
    // A counter is digits before the kind; "before-send" has a dash of its own.
    if (const auto dash = rest.find('-'); dash != std::string_view::npos && AllDigits(rest.substr(0, dash))) {
        const std::string_view digits = rest.substr(0, dash);
        // Accepts only what EntryName writes: the first entry has no counter, so "1" is refused,
        // as is a leading zero. "-2-sent" gives 2, "-02-sent" fails. With three digits at most,
        // stoi cannot overflow.
        if (digits.size() > 3 || digits[0] == '0') {
            return false;
        }
        counter = std::stoi(std::string(digits));
        if (counter < 2) {
            return false;
        }
        rest.remove_prefix(dash + 1);
    }
    bool known = false;
    for (const HistoryKind kind : {HistoryKind::kRetrieved, HistoryKind::kSent, HistoryKind::kBeforeSend}) {
        if (rest == HistoryKindText(kind)) {
            entry.kind = kind;
            known = true;
        }
    }
    if (!known) {
        return false;
    }
    // The path is left to the caller, since a name alone does not tell the folder.
    entry.name = name;
    entry.stamp = std::string(stamp);
    entry.counter = counter;
    return true;
}

std::string EntryName(const std::string& stamp, int counter, HistoryKind kind)
{
    // Counter 1 is left out: STAMP-sent.ocf comes first, then STAMP-2-sent.ocf.
    std::string name = stamp + "-";
    if (counter > 1) {
        name += std::to_string(counter) + "-";
    }
    return name + HistoryKindText(kind) + ".ocf";
}

std::string Stamp(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    char text[32];
    // A five-digit year would make 16 characters, which ParseEntryName could not take apart; the
    // empty result makes AddHistoryEntry refuse.
    if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) != kStampLength) {
        return {};
    }
    return text;
}

// The entries beyond limit, oldest by their time rather than by their local-time names. An
// entry dated after now was made before the clock was set back, so it counts as older than
// every entry made since; among themselves such entries keep their order.
std::vector<HistoryEntry> EntriesToPrune(std::vector<HistoryEntry> entries, const std::string& current,
                                         std::time_t now, int limit)
{
    // The entry pointer leads into the by-value parameter entries, which must stay unchanged while
    // ranked is in use.
    struct Ranked {
        bool beforeSetBack;
        std::time_t time;
        int counter;
        const HistoryEntry* entry;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        struct stat info {};
        // An entry whose state cannot be read gets time 0 and so ranks among the oldest.
        const std::time_t time = ::stat(entry.path.c_str(), &info) == 0 ? info.st_mtim.tv_sec : 0;
        const bool isCurrent = entry.path == current;
        // The entry just made counts as made now whatever its file says, so it is not taken for
        // one from before a set-back clock.
        ranked.push_back({!isCurrent && time > now, isCurrent ? now : time, entry.counter, &entry});
    }
    // Newest first. With now at 100 and a limit of 2, the current entry and others of times 90, 80
    // and 150 rank as 100, 90, 80, 150, so 80 and 150 are pruned.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.beforeSetBack != b.beforeSetBack) return b.beforeSetBack;
        if (a.time != b.time) return a.time > b.time;
        return a.counter > b.counter;
    });
    std::vector<HistoryEntry> prune;
    for (std::size_t i = static_cast<std::size_t>(limit); i < ranked.size(); ++i) {
        // Another entry of the same second with a higher counter can rank ahead of the current one
        // and push it past the limit; the current one is kept all the same.
        if (ranked[i].entry->path != current) prune.push_back(*ranked[i].entry);
    }
    return prune;
}

HistoryResult Failure(const std::string& message, int error)
{
    HistoryResult result;
    result.ok = false;
    result.message = message;
    // An error of 0 means there is no system error to explain, and detail is not set.
    if (error != 0) {
        result.detail = std::strerror(error);
    }
    return result;
}

}  // namespace

// These texts are part of the file names, and ParseEntryName compares with them: changing one
// would drop existing entries of that kind from the list.
const char* HistoryKindText(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::kSent: return "sent";
    case HistoryKind::kBeforeSend: return "before-send";
    default: return "retrieved";
    }
}

std::string HistoryEntry::When() const
{
    if (stamp.size() != kStampLength) {
        return stamp;
    }
    // Index 8 is the stamp's own dash and is skipped, which gives YYYY-MM-DD HH:MM:SS.
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) +
           ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// Built on the full file name: site.ocf has site.ocf.history, so a renamed system file looks in
// another folder.
std::string HistoryFolder(const std::string& systemPath) { return systemPath + ".history"; }

std::vector<HistoryEntry> ListHistory(const std::string& systemPath)
{
    std::vector<HistoryEntry> entries;
    if (systemPath.empty()) {
        return entries;  // a system without a file has no history
    }
    const fs::path folder = HistoryFolder(systemPath);
    std::error_code ec;
    // A missing folder sets ec at once and gives an empty list; an error while moving on ends the
    // listing with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Only the folder's own files: a symbolic link may point anywhere outside it.
        if (!fs::is_regular_file(it->symlink_status(ec))) {
            continue;
        }
        HistoryEntry entry;
        if (ParseEntryName(it->path().filename().string(), entry)) {
            entry.path = it->path().string();
            entries.push_back(std::move(entry));
        }
    }
    // Sorts by local-time names, so the order can differ from that of EntriesToPrune after a clock
    // or time zone change. Kinds count separately within a second, hence the name as the last
    // tie-break.
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        if (a.counter != b.counter) return a.counter > b.counter;
        return a.name > b.name;
    });
    return entries;
}

HistoryResult AddHistoryEntry(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind,
                              std::time_t when, int limit)
{
    if (systemPath.empty()) {
        return Failure("The system has no file yet to keep its history beside.", 0);
    }
    const std::string stamp = Stamp(when);
    if (stamp.empty()) {
        return Failure("The time of the history entry cannot be written.", 0);
    }
    const fs::path folder = HistoryFolder(systemPath);
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec && !fs::is_directory(folder)) {
        return Failure("Unable to create the history folder " + folder.string() + ".", ec.value());
    }

    // The name is claimed with an exclusive create, so two processes in the same second
    // never write over each other's entry; the atomic save then replaces the empty file.
    std::string path;
    // Only a name already taken leads to the next counter; a different error ends the attempt at
    // once, as another name would not help.
    for (int counter = 1; counter <= kMaxCounter && path.empty(); ++counter) {
        const std::string candidate = (folder / EntryName(stamp, counter, kind)).string();
        if (std::FILE* claimed = std::fopen(candidate.c_str(), "wx")) {
            std::fclose(claimed);
            path = candidate;
            // The copy is as private as the system file; the atomic save keeps these.
            const fs::file_status system = fs::status(systemPath, ec);
            if (!ec && fs::is_regular_file(system)) {
                fs::permissions(path, system.permissions() & fs::perms::mask, ec);
            }
        } else if (errno != EEXIST) {
            return Failure("Unable to write the history entry " + candidate + ".", errno);
        }
    }
    if (path.empty()) {
        return Failure("Too many history entries within one second.", 0);
    }

    // The save runs on a copy, so doc stays untouched. LoadHistoryEntry copies the same members
    // back; a new document field has to join both lists, or the history loses it.
    COrvoConfigureDoc copy;
    copy.m_strSystemName = doc.m_strSystemName;
    copy.m_strLocation = doc.m_strLocation;
    copy.m_strTelephone = doc.m_strTelephone;
    copy.m_bDirectConnection = doc.m_bDirectConnection;
    copy.m_bKeypadSetup = doc.m_bKeypadSetup;
    copy.m_strLastSync = doc.m_strLastSync;
    copy.m_config = doc.m_config;
    copy.m_bNeedsSync = doc.m_bNeedsSync;
    const DocResult saved = copy.OnSaveDocument(path);
    if (!saved.ok) {
        // Otherwise the claimed name could stay behind as a file that ListHistory shows as an
        // entry.
        fs::remove(path, ec);
        HistoryResult failed = Failure("Unable to write the history entry " + path + ".", 0);
        failed.detail = saved.detail;
        return failed;
    }

    // The entry's time is its modification time, set to when: a point in time, whatever the
    // time zone its name was written in.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);

    HistoryResult result;
    result.path = path;
    // The new entry is already on disk and counts towards the limit, and a limit below 1 is taken
    // as 1. A file that cannot be removed is just not counted; it does not fail the call.
    for (const HistoryEntry& old : EntriesToPrune(ListHistory(systemPath), path, when, std::max(limit, 1))) {
        if (fs::remove(old.path, ec)) {
            ++result.removed;
        }
    }
    return result;
}

DocResult LoadHistoryEntry(const std::string& entryPath, COrvoConfigureDoc& doc)
{
    // Opened into a separate document first, so a failed open leaves doc as it was.
    COrvoConfigureDoc entry;
    DocResult opened = entry.OnOpenDocument(entryPath);
    if (!opened.ok) {
        return opened;
    }
    // Only the system's content is taken over; other members of doc are not assigned here.
    doc.m_strSystemName = entry.m_strSystemName;
    doc.m_strLocation = entry.m_strLocation;
    doc.m_strTelephone = entry.m_strTelephone;
    doc.m_bDirectConnection = entry.m_bDirectConnection;
    doc.m_bKeypadSetup = entry.m_bKeypadSetup;
    doc.m_strLastSync = entry.m_strLastSync;
    doc.m_config = entry.m_config;
    doc.m_bNeedsSync = entry.m_bNeedsSync;
    return opened;
}

}  // namespace orvo
