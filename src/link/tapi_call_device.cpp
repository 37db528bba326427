#include "link/tapi_call_device.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace orvo {

namespace {
constexpr std::string_view kNoCarrier = "\r\nNO CARRIER\r\n";
}  // namespace

TapiCallDevice::TapiCallDevice(std::shared_ptr<SerialDevice> device) : m_device(std::move(device))
{
    bool on = false;
    m_watchCarrier = m_device->ReadDcd(on) == 0 && on;
}

bool TapiCallDevice::CarrierLost()
{
    if (!m_watchCarrier) return false;
    bool on = true;
    return m_device->ReadDcd(on) == 0 && !on;
}

bool TapiCallDevice::SawNoCarrier(const std::uint8_t* bytes, std::size_t count)
{
    m_tail.append(reinterpret_cast<const char*>(bytes), count);
    const bool seen = m_tail.find(kNoCarrier) != std::string::npos;
    if (m_tail.size() > kNoCarrier.size()) m_tail.erase(0, m_tail.size() - (kNoCarrier.size() - 1));
    return seen;
}

IoResult TapiCallDevice::Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline)
{
    if (CarrierLost()) return {0, IoStatus::kHangup, EIO};
    IoResult result = m_device->Read(buffer, count, deadline);
    if (result.count > 0 && SawNoCarrier(buffer, result.count)) return {result.count, IoStatus::kHangup, EIO};
    if (result.status == IoStatus::kTimedOut && CarrierLost()) return {result.count, IoStatus::kHangup, EIO};
    return result;
}

}  // namespace orvo
