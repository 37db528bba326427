#pragma once
// The history of a system: a copy of the system file at every successful retrieve and send,
// kept in the folder "NAME.ocf.history" beside the system file as
// "YYYYMMDD-HHMMSS-retrieved.ocf" or "YYYYMMDD-HHMMSS-sent.ocf" (local time), and what the
// console held before a send of changes as "YYYYMMDD-HHMMSS-before-send.ocf". A second entry
// of the same kind within the same second gets a counter ("YYYYMMDD-HHMMSS-2-sent.ocf"), so
// none overwrites another. Only the newest entries are kept.

#include "model/orvo_configure_doc.h"

#include <ctime>
#include <string>
#include <vector>

namespace orvo {

enum class HistoryKind { kRetrieved, kSent, kBeforeSend };

inline constexpr int kHistoryLimit = 50;

struct HistoryEntry {
    std::string path;   // full path of the entry file
    std::string name;   // "20261220-235500-sent.ocf"
    std::string stamp;  // "20261220-235500"
    int counter = 1;    // 1 for the first entry of its second
    HistoryKind kind = HistoryKind::kRetrieved;
    // "2026-12-20 23:55:00"
    std::string When() const;
};

const char* HistoryKindText(HistoryKind kind);  // "retrieved", "sent", "before-send"

// "PATH.history" for the system file PATH.
std::string HistoryFolder(const std::string& systemPath);

// The entries of the system, newest first; none when the folder does not exist. Files that
// do not follow the entry names are left out (and never removed).
std::vector<HistoryEntry> ListHistory(const std::string& systemPath);

struct HistoryResult {
    bool ok = true;
    std::string path;     // the entry written
    std::string message;  // on failure: what to tell the user
    std::string detail;   // the system's reason
    int removed = 0;      // old entries removed to keep the limit
};

// Stores doc as it stands as a new entry of the system at systemPath, through the document's
// atomic save, then removes the oldest entries beyond limit. The document is not changed.
HistoryResult AddHistoryEntry(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind,
                              std::time_t when, int limit = kHistoryLimit);

// The entry's identity and configuration go into doc; its path, title and modified flag stay.
// On failure doc is left as it was.
DocResult LoadHistoryEntry(const std::string& entryPath, COrvoConfigureDoc& doc);

}  // namespace orvo
