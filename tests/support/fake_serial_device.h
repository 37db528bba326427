#pragma once
// The one serial device in memory for tests. It reports the capabilities and settings it is
// given, records what was written (as a flat stream and write by write), applied, purged and
// restored, and serves queued input. A read that wants more than is queued times out at once,
// unless waitForInput is set: then it waits, like a real line, until bytes come, the time-out
// passes or the device is cancelled, so another thread can answer. A hook sees every write and
// may queue the answer; command lines (up to CR) can get scripted replies, as from a modem.
// Every member takes the device's lock, so a test thread may inject or look while the code
// under test reads; hooks run with the lock held and may call back into the device.

#include "link/connection.h"
#include "link/serial_device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::test {

using Bytes = std::vector<std::uint8_t>;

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
    // What the device reports and how its calls end (errno values; 0 = success). Set these
    // before the code under test runs.
    SerialCapabilities capabilities = FullCapabilities();
    SerialSettings current{9600, 0, 8, 0};
    int openError = 0;
    int capabilitiesError = 0;
    int applyError = 0;
    int closeError = 0;
    int purgeError = 0;
    int lineCountersError = ENOTTY;  // by default the driver counts nothing
    LineCounters counters;
    // Read ends like this once the queued input is used up (kTimedOut: a time-out).
    IoStatus readEnd = IoStatus::kTimedOut;
    int readEndError = 0;
    IoStatus writeEnd = IoStatus::kOk;
    int writeEndError = 0;
    std::size_t writeLimit = static_cast<std::size_t>(-1);  // bytes accepted before writeEnd
    bool waitForInput = false;                              // reads wait for input up to their deadline
    bool purgeDropsInput = true;                            // a receive purge throws the queued input away
    bool hasModemLines = true;                              // without: DTR and DCD answer ENOTTY
    std::atomic<bool> dcd{true};
    bool answersCommands = false;   // command lines get their scripted replies
    bool escapeAnswered = true;     // answering commands: "+++" brings OK
    std::function<void()> onApply;  // runs inside ApplySettings, e.g. a Close from elsewhere
    // Called with every write (after it is recorded); may queue input.
    std::function<void(const Bytes&)> onWrite;
    // Called when a read times out, before it returns (a late byte arrives).
    std::function<void()> onReadTimeout;

    // Observed. Read these directly only when no other thread uses the device.
    std::deque<std::uint8_t> input;
    std::vector<std::uint8_t> written;
    std::vector<Bytes> writes;  // write by write
    std::vector<SerialSettings> applied;
    std::vector<unsigned> purges;
    std::vector<bool> dtrChanges;
    std::string openedPath;
    int opens = 0;
    int closes = 0;
    int restores = 0;
    int breaksCleared = 0;
    int inputPurges = 0;
    int readTimeouts = 0;
    int reads = 0;  // Read calls
    bool dtr = false;
    ReadDeadline lastReadDeadline;
    int lastWriteTimeout = 0;
    std::atomic<bool> cancelled{false};

    // Queues bytes as if they arrived from the line.
    void Feed(const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        input.insert(input.end(), bytes.begin(), bytes.end());
        m_changed.notify_all();
    }
    void Queue(const Bytes& bytes)
    {
        std::lock_guard lock(m_mutex);
        input.insert(input.end(), bytes.begin(), bytes.end());
        m_changed.notify_all();
    }
    // Answers a command line (without its CR; an empty line is "") with these bytes.
    void Reply(const std::string& command, const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_replies[command] = bytes;
    }

    // Locked looks, for tests that run the device from another thread.
    std::string WrittenText() const
    {
        std::lock_guard lock(m_mutex);
        return std::string(written.begin(), written.end());
    }
    std::vector<bool> DtrChanges() const
    {
        std::lock_guard lock(m_mutex);
        return dtrChanges;
    }
    int Opens() const
    {
        std::lock_guard lock(m_mutex);
        return opens;
    }
    // Frames written (not single answer bytes), in order.
    std::vector<Bytes> Frames() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Bytes> frames;
        for (const auto& w : writes) {
            if (w.size() >= kFrameHeadAndSum && w[0] == kStx) frames.push_back(w);
        }
        return frames;
    }

    int Open(const std::string& path) override
    {
        std::lock_guard lock(m_mutex);
        if (openError != 0) return openError;
        if (m_open) return EBUSY;
        m_open = true;
        openedPath = path;
        ++opens;
        return 0;
    }
    int Close() override
    {
        std::lock_guard lock(m_mutex);
        ++closes;
        if (closeError != 0) return closeError;
        m_open = false;
        return 0;
    }
    bool IsOpen() const override
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    int ReadCapabilities(SerialCapabilities& c) override
    {
        std::lock_guard lock(m_mutex);
        if (capabilitiesError != 0) return capabilitiesError;
        c = capabilities;
        return 0;
    }
    int ReadSettings(SerialSettings& s) override
    {
        std::lock_guard lock(m_mutex);
        s = current;
        return 0;
    }
    int SaveState(DeviceState& state) override
    {
        std::lock_guard lock(m_mutex);
        state.bytes.resize(sizeof current);
        std::memcpy(state.bytes.data(), &current, sizeof current);
        return 0;
    }
    int RestoreState(const DeviceState& state) override
    {
        std::lock_guard lock(m_mutex);
        ++restores;
        if (state.bytes.size() == sizeof current) std::memcpy(&current, state.bytes.data(), sizeof current);
        return 0;
    }
    int ApplySettings(const SerialSettings& s) override
    {
        if (onApply) onApply();
        std::lock_guard lock(m_mutex);
        if (applyError != 0) return applyError;
        applied.push_back(s);
        current = s;
        return 0;
    }
    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline) override
    {
        std::unique_lock lock(m_mutex);
        ++reads;
        lastReadDeadline = deadline;
        if (waitForInput) {
            const auto ready = [&] { return input.size() >= (deadline.returnOnAny ? 1 : count) || cancelled; };
            if (deadline.totalMs < 0) {
                m_changed.wait(lock, ready);
            } else {
                m_changed.wait_for(lock, std::chrono::milliseconds(deadline.totalMs), ready);
            }
        }
        IoResult r;
        if (cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        while (r.count < count && !input.empty()) {
            buffer[r.count++] = input.front();
            input.pop_front();
        }
        if (r.count < count && !(deadline.returnOnAny && r.count > 0)) {
            ++readTimeouts;
            // Whatever arrives during the wait is there only after it.
            if (onReadTimeout) onReadTimeout();
            r.status = readEnd;
            r.error = readEndError;
        }
        return r;
    }
    IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) override
    {
        std::lock_guard lock(m_mutex);
        lastWriteTimeout = totalMs;
        IoResult r;
        if (cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        r.count = std::min(count, writeLimit);
        written.insert(written.end(), bytes, bytes + r.count);
        writes.emplace_back(bytes, bytes + r.count);
        if (answersCommands) AnswerCommands(bytes, r.count);
        if (onWrite) onWrite(writes.back());
        m_changed.notify_all();
        if (r.count < count || writeEnd != IoStatus::kOk) {
            r.status = writeEnd == IoStatus::kOk ? IoStatus::kTimedOut : writeEnd;
            r.error = writeEndError;
        }
        return r;
    }
    int Purge(unsigned flags) override
    {
        std::lock_guard lock(m_mutex);
        purges.push_back(flags);
        if (purgeDropsInput && (flags & kPurgeRxClear) != 0) {
            input.clear();
            ++inputPurges;
        }
        return purgeError;
    }
    int ReadLineCounters(LineCounters& c) override
    {
        std::lock_guard lock(m_mutex);
        if (lineCountersError != 0) return lineCountersError;
        c = counters;
        return 0;
    }
    int ClearBreak() override
    {
        std::lock_guard lock(m_mutex);
        ++breaksCleared;
        return 0;
    }
    int SetDtr(bool on) override
    {
        if (!hasModemLines) return ENOTTY;
        std::lock_guard lock(m_mutex);
        dtr = on;
        dtrChanges.push_back(on);
        return 0;
    }
    int ReadDcd(bool& on) override
    {
        if (!hasModemLines) return ENOTTY;
        on = dcd;
        return 0;
    }
    void Cancel() override
    {
        std::lock_guard lock(m_mutex);
        cancelled = true;
        m_changed.notify_all();
    }
    void ResetCancel() override
    {
        std::lock_guard lock(m_mutex);
        cancelled = false;
    }

private:
    // Frame marks, spelled here so the link tests need no protocol header.
    static constexpr std::uint8_t kStx = 0x02;
    static constexpr std::size_t kFrameHeadAndSum = 6;

    void AnswerCommands(const std::uint8_t* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = static_cast<char>(bytes[i]);
            if (c != '\r') {
                m_line.push_back(c);
                // The escape to command mode needs no CR.
                if (m_line == "+++" && escapeAnswered) {
                    const std::string ok = "\r\nOK\r\n";
                    input.insert(input.end(), ok.begin(), ok.end());
                    m_line.clear();
                }
                continue;
            }
            const auto reply = m_replies.find(m_line);
            if (reply != m_replies.end()) input.insert(input.end(), reply->second.begin(), reply->second.end());
            m_line.clear();
        }
    }

    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<std::string, std::string> m_replies;
    std::string m_line;
    bool m_open = false;
};

// A modem's serial port as the modem tests want it: a fast line with no modem lines and no
// carrier until told, reads that wait for the modem's answer.
inline std::shared_ptr<FakeSerialDevice> MakeModemPort()
{
    auto device = std::make_shared<FakeSerialDevice>();
    device->waitForInput = true;
    device->answersCommands = true;
    device->hasModemLines = false;
    device->dcd = false;
    device->current = {115200, 0, 8, 0};
    return device;
}

// An open connection over the device.
inline std::unique_ptr<Connection> OpenOver(std::shared_ptr<FakeSerialDevice> device)
{
    auto connection = std::make_unique<DirectConnection>(
        "/dev/scripted", [device]() -> std::shared_ptr<SerialDevice> { return device; });
    connection->Open();
    return connection;
}

}  // namespace orvo::test
