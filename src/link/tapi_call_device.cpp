#include "link/tapi_call_device.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace orvo {

namespace {
constexpr std::string_view kNoCarrier = "\r\nNO CARRIER\r\n";
// Read ahead and not yet handed out is kept up to a port's receive queue; a far end that floods
// the call loses what is past it, as on an overrun line. One look ahead takes no more than it
// can keep, so a line that never falls silent still lets the write or purge go on.
constexpr std::size_t kPendingCap = 4096;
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
    // A longer tail is cut to 13 bytes, one short of the 14-byte code: enough to find a code split
    // across two reads.
    if (m_tail.size() > kNoCarrier.size()) m_tail.erase(0, m_tail.size() - (kNoCarrier.size() - 1));
    return seen;
}

// How much of the code's start ends the bytes read so far ("\r\nNO C"); 0 below three bytes,
// which ordinary data ends with too often.
std::size_t TapiCallDevice::PartialNoCarrier() const
{
    for (std::size_t k = kNoCarrier.size() - 1; k >= 3; --k) {
        if (m_tail.size() >= k && m_tail.compare(m_tail.size() - k, k, kNoCarrier.substr(0, k)) == 0) return k;
    }
    return 0;
}

void TapiCallDevice::LookAhead()
{
    std::uint8_t chunk[256];
    ReadDeadline now;
    now.totalMs = 0;
    now.returnOnAny = true;
    for (std::size_t taken = 0; taken < kPendingCap;) {
        const IoResult got = m_device->Read(chunk, sizeof chunk, now);
        if (got.count > 0) {
            taken += got.count;
            const std::size_t room = kPendingCap - std::min(kPendingCap, m_pending.size());
            m_pending.append(reinterpret_cast<const char*>(chunk), std::min(room, got.count));
            if (SawNoCarrier(chunk, got.count)) m_lost = true;
        }
        if (got.status == IoStatus::kHangup) m_lost = true;
        if (got.count < sizeof chunk || got.status != IoStatus::kOk) return;
    }
}

int TapiCallDevice::Purge(unsigned flags)
{
    // The report of the loss may sit in the input about to be discarded, so that is scanned first.
    // m_pending is emptied too, or the next Read would return purged data.
    if (!m_lost && (flags & (kPurgeRxAbort | kPurgeRxClear))) {
        LookAhead();
        if (!m_lost && CarrierLost()) m_lost = true;
        if (flags & (kPurgeRxAbort | kPurgeRxClear)) m_pending.clear();
    }
    if (m_lost) return 0;
    return m_device->Purge(flags);
}

IoResult TapiCallDevice::Write(const std::uint8_t* bytes, std::size_t count, int totalMs)
{
    if (!m_lost) LookAhead();
    if (!m_lost && CarrierLost()) m_lost = true;
    if (m_lost) return Lost();
    return m_device->Write(bytes, count, totalMs);
}

IoResult TapiCallDevice::Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline)
{
    if (m_lost) return Lost();
    if (CarrierLost()) {
        m_lost = true;
        return Lost();
    }
    std::size_t handed = 0;
    // These bytes were scanned when they were taken in, so they do not go through SawNoCarrier
    // again.
    while (handed < count && !m_pending.empty()) {
        buffer[handed++] = static_cast<std::uint8_t>(m_pending.front());
        m_pending.erase(0, 1);
    }
    IoResult result{handed, IoStatus::kOk, 0};
    if (handed < count && !(handed > 0 && deadline.returnOnAny)) {
        const IoResult more = m_device->Read(buffer + handed, count - handed, deadline);
        result = {handed + more.count, more.status, more.error};
        bool lost = more.count > 0 && SawNoCarrier(buffer + handed, more.count);
        if (!lost) {
            if (const std::size_t partial = PartialNoCarrier(); partial != 0) {
                // The data ends with the start of the code: fetch the rest before deciding.
                std::uint8_t rest[kNoCarrier.size()];
                ReadDeadline shortly;
                shortly.totalMs = kCodeRestMs;
                // With data ending in "\r\nNO C", partial is 6 and up to 8 more bytes are read. If
                // they turn out to be ordinary data, the next Read hands them out from m_pending.
                const IoResult tail = m_device->Read(rest, kNoCarrier.size() - partial, shortly);
                m_pending.append(reinterpret_cast<const char*>(rest), tail.count);
                lost = tail.count > 0 && SawNoCarrier(rest, tail.count);
            }
        }
        if (lost || more.status == IoStatus::kHangup) m_lost = true;
        if (lost) return {result.count, IoStatus::kHangup, EIO};
    }
    // Carrier may have dropped during the wait, after the check at the top.
    if (result.status == IoStatus::kTimedOut && CarrierLost()) {
        m_lost = true;
        return {result.count, IoStatus::kHangup, EIO};
    }
    return result;
}

}  // namespace orvo
