/*
 * Gives campaign tests a self-deleting folder, a ready-made station document, a way to save it
 * there, and short link and modem timings. A test typically creates the folder first, builds and
 * changes a document, then saves it under the folder's path. The folder object must outlive the
 * use of those files, since its destructor removes the whole tree.
 */
#pragma once
// Station files in a temporary folder, and the link settings that keep campaign tests fast.

#include "campaign/prices.h"
#include "link/tapi_line.h"
#include "model/orvo_configure_doc.h"
#include "protocol/timings.h"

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
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/orvo-campaign-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        // With an error_code, remove_all reports a failure there instead of throwing
        // filesystem_error out of the destructor.
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A station with products 1..3 (Regular, Premium, Diesel) on tanks 1..3 at these Self prices
// (Mini and Full 100 and 200 above); products 4..8 are on no tank.
inline COrvoConfigureDoc StationDoc(const std::string& name, std::uint16_t regular = 1999,
                                    std::uint16_t premium = 2199, std::uint16_t diesel = 1899)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = name;
    doc.m_strTelephone = "555-0100";
    doc.m_bDirectConnection = 1;
    const char* names[] = {"Regular", "Premium", "Diesel"};
    const std::uint16_t prices[] = {regular, premium, diesel};
    for (std::uint16_t i = 0; i < 3; ++i) {
        // Slots count from 0 but products from 1: slot 0 holds "P001" and its tank refers to
        // product 1. With the default 1999, its prices become 1999, 2099 and 2199.
        doc.m_config.SetProduct(i, ("P00" + std::to_string(i + 1)).c_str(), names[i]);
        doc.m_config.SetTank(i, static_cast<std::uint8_t>(i + 1), 20000000);
        doc.m_config.SetPrices(i, prices[i], static_cast<std::uint16_t>(prices[i] + 100),
                               static_cast<std::uint16_t>(prices[i] + 200));
    }
    return doc;
}

inline std::string SaveStation(const std::string& folder, const std::string& file, COrvoConfigureDoc doc)
{
    const std::string path = folder + "/" + file;
    // Lets file contain folders, such as "region/south.ocf".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(doc.OnSaveDocument(path).ok) << path;
    return path;
}

inline Timings FastTimings()
{
    Timings timings;
    timings.modemWait = 10ms;
    timings.wakeUpPause = 10ms;
    timings.updatePause = 10ms;
    timings.linkTimeout = 2000ms;
    return timings;
}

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
