/*
 * Finds the system files below a folder and condenses each into a StationInfo. ListStationFiles
 * walks the tree and sorts the paths, ReadStation loads one file into a document and copies out
 * what is needed, and ScanStations joins the two. Unreadable files stay in the list with their
 * error set.
 */
#include "campaign/station_list.h"

#include "model/orvo_configure_doc.h"
#include "model/system_history.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvo::campaign {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string StationStem(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    if (EndsWith(name, ".ocf")) name.resize(name.size() - 4);
    return name;
}

std::vector<std::string> ListStationFiles(const std::string& folder, const std::function<bool()>& stop)
{
    std::vector<std::string> paths;
    std::error_code error;
    // With an error code the iterator does not throw: a folder that cannot be opened gives an
    // empty list, and an error during the walk ends it with the paths found so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (stop && stop()) break;
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            // This has to happen before the next increment, which is where the iterator would
            // descend.
            if (EndsWith(name, ".history")) it.disable_recursion_pending();
            continue;
        }
        if (EndsWith(name, ".ocf") && it->is_regular_file(typeError)) paths.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting also covers a walk that was stopped early.
    std::sort(paths.begin(), paths.end());
    return paths;
}

StationInfo ReadStation(const std::string& path, COrvoConfigureDoc& doc)
{
    StationInfo info;
    info.path = path;
    const DocResult opened = doc.OnOpenDocument(path);
    if (!opened.ok) {
        info.error = opened.message;
        return info;
    }
    info.systemName = doc.m_strSystemName;
    info.telephone = doc.m_strTelephone;
    info.direct = doc.m_bDirectConnection != 0;
    info.pumpMaker = doc.m_config.pumpMaker;
    info.lastSync = doc.m_strLastSync;
    info.needsSync = doc.NeedsSync();
    const std::vector<HistoryEntry> history = ListHistory(path);
    // Relies on ListHistory putting the newest entry first.
    if (!history.empty())
        info.newestHistory = history.front().When() + " " + HistoryKindText(history.front().kind);
    return info;
}

std::vector<StationInfo> ScanStations(const std::string& folder)
{
    const std::vector<std::string> paths = ListStationFiles(folder);
    std::vector<StationInfo> stations;
    stations.reserve(paths.size());
    // One document serves all files, so ReadStation must copy everything it needs before the next
    // file is opened.
    COrvoConfigureDoc doc;
    for (const std::string& path : paths) stations.push_back(ReadStation(path, doc));
    return stations;
}

}  // namespace orvo::campaign
