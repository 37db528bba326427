#pragma once
// A serial device in memory for tests: reports the capabilities and settings it is given,
// serves scripted input at once (a read that wants more times out without waiting) and
// records what was written, applied and restored.

#include "link/serial_device.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orvo::test {

// Capabilities of a device that can do everything.
inline SerialCapabilities FullCapabilities()
{
    SerialCapabilities c;
    c.settableParams = caps::kSettableParity | caps::kSettableBaud | caps::kSettableDataBits |
                       caps::kSettableStopBits;
    c.settableBaud = 0x1007FFFFu;  // every rate flag and the user rate
    c.settableData = 0x001F;
    c.settableStopParity = 0x1F07;
    c.provCapabilities = caps::kIntervalTimeouts | caps::kTotalTimeouts;
    c.currentRxQueue = 4096;
    c.currentTxQueue = 2048;
    return c;
}

class FakeSerialDevice : public SerialDevice {
public:
    // What the device reports and how its calls end (errno values; 0 = success).
    SerialCapabilities capabilities = FullCapabilities();
    SerialSettings current{9600, 0, 8, 0};
    int openError = 0;
    int capabilitiesError = 0;
    int applyError = 0;
    int closeError = 0;
    int purgeError = 0;
    int lineCountersError = ENOTTY;  // by default the driver counts nothing
    LineCounters counters;
    // Read ends like this once the scripted input is used up (kTimedOut: a time-out).
    IoStatus readEnd = IoStatus::kTimedOut;
    int readEndError = 0;
    IoStatus writeEnd = IoStatus::kOk;
    int writeEndError = 0;
    std::size_t writeLimit = static_cast<std::size_t>(-1);  // bytes accepted before writeEnd
    bool dcd = true;
    std::function<void()> onApply;  // runs inside ApplySettings, e.g. a Close from elsewhere

    // Observed.
    std::deque<std::uint8_t> input;
    std::vector<std::uint8_t> written;
    std::vector<SerialSettings> applied;
    std::vector<unsigned> purges;
    std::string openedPath;
    int opens = 0;
    int closes = 0;
    int restores = 0;
    int breaksCleared = 0;
    bool dtr = false;
    ReadDeadline lastReadDeadline;
    int lastWriteTimeout = 0;
    std::atomic<bool> cancelled{false};

    void Feed(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

    int Open(const std::string& path) override
    {
        if (openError != 0) return openError;
        if (m_open) return EBUSY;
        m_open = true;
        openedPath = path;
        ++opens;
        return 0;
    }
    int Close() override
    {
        ++closes;
        if (closeError != 0) return closeError;
        m_open = false;
        return 0;
    }
    bool IsOpen() const override { return m_open; }
    int ReadCapabilities(SerialCapabilities& c) override
    {
        if (capabilitiesError != 0) return capabilitiesError;
        c = capabilities;
        return 0;
    }
    int ReadSettings(SerialSettings& s) override
    {
        s = current;
        return 0;
    }
    int SaveState(DeviceState& state) override
    {
        state.bytes.resize(sizeof current);
        std::memcpy(state.bytes.data(), &current, sizeof current);
        return 0;
    }
    int RestoreState(const DeviceState& state) override
    {
        ++restores;
        if (state.bytes.size() == sizeof current) std::memcpy(&current, state.bytes.data(), sizeof current);
        return 0;
    }
    int ApplySettings(const SerialSettings& s) override
    {
        if (onApply) onApply();
        if (applyError != 0) return applyError;
        applied.push_back(s);
        current = s;
        return 0;
    }
    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline) override
    {
        lastReadDeadline = deadline;
        IoResult r;
        if (cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        while (r.count < count && !input.empty()) {
            buffer[r.count++] = input.front();
            input.pop_front();
        }
        if (r.count < count) {
            r.status = readEnd;
            r.error = readEndError;
        }
        return r;
    }
    IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) override
    {
        lastWriteTimeout = totalMs;
        IoResult r;
        if (cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        r.count = std::min(count, writeLimit);
        written.insert(written.end(), bytes, bytes + r.count);
        if (r.count < count || writeEnd != IoStatus::kOk) {
            r.status = writeEnd == IoStatus::kOk ? IoStatus::kTimedOut : writeEnd;
            r.error = writeEndError;
        }
        return r;
    }
    int Purge(unsigned flags) override
    {
        purges.push_back(flags);
        return purgeError;
    }
    int ReadLineCounters(LineCounters& c) override
    {
        if (lineCountersError != 0) return lineCountersError;
        c = counters;
        return 0;
    }
    int ClearBreak() override
    {
        ++breaksCleared;
        return 0;
    }
    int SetDtr(bool on) override
    {
        dtr = on;
        return 0;
    }
    int ReadDcd(bool& on) override
    {
        on = dcd;
        return 0;
    }
    void Cancel() override { cancelled = true; }
    void ResetCancel() override { cancelled = false; }

private:
    bool m_open = false;
};

}  // namespace orvo::test
