/*
 * Gives a campaign test its files on disk and short modem waits. TempFolder owns a directory for
 * as long as the object lives, and SaveStation writes documents below it and returns the paths to
 * hand on. Declare the TempFolder before whatever uses the files, so that it is destroyed last.
 */
#pragma once
// Station files in a temporary folder, and the link settings that keep campaign tests fast.

#include "campaign/prices.h"
#include "link/tapi_line.h"
#include "model/orvo_configure_doc.h"
#include "protocol/timings.h"
#include "support/station_doc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvo::campaign::test {

using namespace std::chrono_literals;

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/orvo-campaign-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        // An empty path means mkdtemp failed, so there is nothing to remove.
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    // A copy would remove the same directory a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

using orvo::test::StationDoc;

inline std::string SaveStation(const std::string& folder, const std::string& file, COrvoConfigureDoc doc)
{
    const std::string path = folder + "/" + file;
    // file may contain subfolders, such as "north/a.ocf".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(doc.OnSaveDocument(path).ok) << path;
    return path;
}

using orvo::test::FastTimings;

inline TapiTimings FastModemTimings()
{
    TapiTimings t;
    t.call = 3s;
    t.drop = 500ms;
    t.command = 1s;
    t.guard = 30ms;
    t.dtrLow = 10ms;
    t.write = 1s;
    return t;
}

}  // namespace orvo::campaign::test
