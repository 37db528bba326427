#pragma once
// The station of the campaign and price-change tests, and the console link timings that keep
// them fast.

#include "model/orvo_configure_doc.h"
#include "protocol/timings.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace orvo::test {

// A direct station with products 1..3 (Regular, Premium, Diesel) on tanks 1..3 at these Self
// prices (Mini and Full 100 and 200 above); products 4..8 are on no tank.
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
        doc.m_config.SetProduct(i, ("P00" + std::to_string(i + 1)).c_str(), names[i]);
        doc.m_config.SetTank(i, static_cast<std::uint8_t>(i + 1), 20000000);
        doc.m_config.SetPrices(i, prices[i], static_cast<std::uint16_t>(prices[i] + 100),
                               static_cast<std::uint16_t>(prices[i] + 200));
    }
    return doc;
}

inline Timings FastTimings()
{
    using namespace std::chrono_literals;
    Timings timings;
    timings.modemWait = 10ms;
    timings.wakeUpPause = 10ms;
    timings.updatePause = 10ms;
    timings.linkTimeout = 2000ms;
    return timings;
}

}  // namespace orvo::test
