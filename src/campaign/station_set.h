#pragma once
// Which stations a new campaign takes: each station file once, however it was named (the same
// path twice, a folder and a file inside it, a symbolic link beside its target), and a warning
// for stations that would reach one and the same console.

#include "campaign/campaign_store.h"

#include <string>
#include <vector>

namespace orvo::campaign {

struct LeftOutFile {
    std::string path;    // as given or found
    std::string sameAs;  // the file kept in its place
};

struct DistinctFiles {
    std::vector<std::string> kept;  // in the order given, the first of each file
    std::vector<LeftOutFile> leftOut;
};

// Files are the same when they are the same file on disk (device and inode); a path that
// cannot be looked at is kept, so its reader names the problem.
DistinctFiles DistinctStationFiles(const std::vector<std::string>& paths);

// The station files that system files and folders given on a command line stand for (a folder:
// every system file in and below it), each file once.
DistinctFiles GivenStationFiles(const std::vector<std::string>& given);

// "FILE: left out, the same station file as KEPT"
std::string LeftOutLine(const LeftOutFile& file);

// The telephone number as dialled: digits and the dial characters + * #, without spaces,
// dashes or brackets.
std::string DialledNumber(const std::string& telephone);

// One line per pair of stations that would reach the same console: the same telephone number,
// or two direct stations without one (the one port reaches one console).
std::vector<std::string> SameConsoleStations(const std::vector<NewStation>& stations);

}  // namespace orvo::campaign
