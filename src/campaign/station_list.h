#pragma once
// The station list: every system file (.ocf) in a folder and its sub-folders, with what the
// list window and the campaigns need of each.

#include <string>
#include <vector>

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

// The file name without folder and without ".ocf".
std::string StationStem(const std::string& path);

}  // namespace orvo::campaign
