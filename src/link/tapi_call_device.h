#pragma once
// The modem's device as a connected call uses it: everything goes straight to the device,
// but once the carrier is lost - the modem says so in the data ("NO CARRIER"), drops carrier
// detect, or the device itself goes away - the call is over for good: that is latched, and
// every later read and write fails at once as a hang-up. A modem back in command mode would
// take each CR inside a frame as the end of an AT command line.

#include "link/serial_device.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

namespace orvo {

class TapiCallDevice final : public SerialDevice {
public:
    // Carrier detect is watched only when it is up as the call starts: a cable or a device
    // without the line must not look like a lost call.
    explicit TapiCallDevice(std::shared_ptr<SerialDevice> device);

    // How long a read waits for the rest of a code whose start ended the data.
    static constexpr int kCodeRestMs = 200;

    int Open(const std::string& path) override { return m_device->Open(path); }
    int Close() override { return m_device->Close(); }
    bool IsOpen() const override { return m_device->IsOpen(); }
    int ReadCapabilities(SerialCapabilities& caps) override { return m_device->ReadCapabilities(caps); }
    int ReadSettings(SerialSettings& settings) override { return m_device->ReadSettings(settings); }
    int SaveState(DeviceState& state) override { return m_device->SaveState(state); }
    int RestoreState(const DeviceState& state) override { return m_device->RestoreState(state); }
    int ApplySettings(const SerialSettings& settings) override { return m_device->ApplySettings(settings); }
    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline) override;
    IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) override;
    // What the purge would discard is first looked through for the end of the call.
    int Purge(unsigned flags) override;
    bool CallLost() const { return m_lost; }
    int ReadLineCounters(LineCounters& counters) override { return m_device->ReadLineCounters(counters); }
    int ClearBreak() override { return m_device->ClearBreak(); }
    int SetDtr(bool on) override { return m_device->SetDtr(on); }
    int ReadDcd(bool& on) override { return m_device->ReadDcd(on); }
    void Cancel() override { m_device->Cancel(); }
    void ResetCancel() override { m_device->ResetCancel(); }

private:
    bool CarrierLost();
    // Takes in what has arrived without waiting, keeps it for the next read, and latches the
    // loss when it holds the code.
    void LookAhead();
    IoResult Lost() const { return {0, IoStatus::kHangup, EIO}; }
    bool SawNoCarrier(const std::uint8_t* bytes, std::size_t count);
    std::size_t PartialNoCarrier() const;

    std::shared_ptr<SerialDevice> m_device;
    bool m_watchCarrier = false;
    bool m_lost = false;
    std::string m_tail;     // the last bytes read, for a code split across two reads
    std::string m_pending;  // read ahead to finish a code, not yet handed out
};

}  // namespace orvo
