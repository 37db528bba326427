#pragma once
// The station list: every system file (.ocf) in a folder and its sub-folders, with what the
// list window and the campaigns need of each.

#include <functional>
#include <string>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
}

namespace orvo::campaign {

struct StationInfo {
    std::string path;
    std::string systemName;
    std::string telephone;
    bool direct = true;
    int pumpMaker = 0;
    std::string lastSync;
    bool needsSync = false;
    std::string newestHistory;  // "2026-12-20 23:55:00 sent", or empty
    std::string error;          // set when the file could not be read
};

// Sorted by path. History folders ("NAME.ocf.history") are not descended into; symbolic
// links to folders are not followed, so a loop of links cannot trap the scan.
std::vector<StationInfo> ScanStations(const std::string& folder);

// The two halves of a scan, for a caller that shows the list as it is read: the station
// files in path order (the walk ends early when `stop` says so), and one file's entry, read
// through a scratch document the caller keeps for the next file.
std::vector<std::string> ListStationFiles(const std::string& folder, const std::function<bool()>& stop = {});
StationInfo ReadStation(const std::string& path, COrvoConfigureDoc& scratch);

// The file name without folder and without ".ocf".
std::string StationStem(const std::string& path);

}  // namespace orvo::campaign
