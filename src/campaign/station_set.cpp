/*
 * Reduces the paths given for a campaign to distinct files and points out stations that share a
 * console. GivenStationFiles expands folders through ScanStations and passes the result to
 * DistinctStationFiles, which keeps the first path of each file and pairs every later one with it.
 * SameConsoleStations works on the stations' data instead, comparing numbers in the form
 * DialledNumber gives them. It only reports and removes nothing.
 */
#include "campaign/station_set.h"

#include "campaign/shown_text.h"
#include "campaign/station_list.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace orvo::campaign {

DistinctFiles DistinctStationFiles(const std::vector<std::string>& paths)
{
    DistinctFiles result;
    // Inode numbers are unique only within one device, so the key needs both.
    std::map<std::pair<dev_t, ino_t>, std::string> seen;
    for (const std::string& path : paths) {
        struct stat st {};
        // stat follows symbolic links, so a link has the identity of its target.
        if (::stat(path.c_str(), &st) != 0) {
            result.kept.push_back(path);
            continue;
        }
        // emplace leaves an existing entry alone, so it->second is the path that was kept.
        const auto [it, added] = seen.emplace(std::make_pair(st.st_dev, st.st_ino), path);
        if (added) {
            result.kept.push_back(path);
        } else {
            result.leftOut.push_back({path, it->second});
        }
    }
    return result;
}

DistinctFiles GivenStationFiles(const std::vector<std::string>& given)
{
    std::vector<std::string> files;
    for (const std::string& path : given) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const StationInfo& info : ScanStations(path)) files.push_back(info.path);
        } else {
            files.push_back(path);
        }
    }
    return DistinctStationFiles(files);
}

std::string LeftOutLine(const LeftOutFile& file)
{
    return file.path + ": left out, the same station file as " + file.sameAs;
}

std::string DialledNumber(const std::string& telephone)
{
    std::string number;
    for (const char c : telephone) {
        // "+49 (30) 12-34" becomes "+49301234". The cast is needed because isdigit is undefined
        // for negative char values.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#') number += c;
    }
    return number;
}

// Each later station is paired with the first that has its key: if A, B and C share a number, the
// lines are A with B and A with C.
std::vector<std::string> SameConsoleStations(const std::vector<NewStation>& stations)
{
    std::vector<std::string> lines;
    std::map<std::string, const NewStation*> first;  // by the console it reaches
    const auto name = [](const NewStation& s) { return NameText(s.systemName) + " (" + s.path + ")"; };
    for (const NewStation& station : stations) {
        const std::string number = DialledNumber(station.telephone);
        std::string key;
        if (!number.empty()) {
            // The number is tested first, so a direct station that has one is compared by it and
            // not as "direct".
            key = "number " + number;
        } else if (station.direct) {
            key = "direct";
        } else {
            continue;  // a modem station without a number is never called
        }
        const auto [it, added] = first.emplace(key, &station);
        if (added) continue;
        if (key == "direct") {
            lines.push_back(name(*it->second) + " and " + name(station) +
                            " are both direct stations without a telephone number: the port reaches one "
                            "console for both");
        } else {
            lines.push_back(name(*it->second) + " and " + name(station) + " have the same telephone number " +
                            station.telephone + ": one console would answer for both");
        }
    }
    return lines;
}

}  // namespace orvo::campaign
