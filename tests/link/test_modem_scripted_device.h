/*
 * Stands in for a modem so that code above the serial layer can run without hardware. A test
 * scripts the replies and sets the public switches; Write then gathers bytes into a line, and at
 * CR queues the matching reply on the same input queue that Inject fills and Read empties. One
 * mutex guards the queue, the records and the open and cancelled flags, and one condition variable
 * wakes blocked readers. Cancel is sticky: reads and writes keep reporting it until ResetCancel.
 */
#pragma once
// A modem on a serial device, in memory: command lines (up to CR) get the scripted reply at
// once (an empty line is the key ""), reads block on a condition until bytes come, the time-out passes or the device is
// cancelled. Records what was written and how the control lines moved.

#include "link/serial_device.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::test {

class ScriptedModemDevice : public SerialDevice {
public:
    // Reply to a command line; commands without an entry get none.
    void Reply(const std::string& command, const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        // The key is the line without its CR. A reply is not used up, so a repeated command gets
        // it again; a second Reply for the same command replaces the first.
        m_replies[command] = bytes;
    }
    void Inject(const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        // Queued behind whatever is still unread, with no command needed, which is how a test
        // plays bytes the modem sends unasked.
        m_input.insert(m_input.end(), bytes.begin(), bytes.end());
        m_changed.notify_all();
    }
    std::string Written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    std::vector<bool> DtrChanges() const
    {
        std::lock_guard lock(m_mutex);
        return m_dtr;
    }
    int Opens() const
    {
        std::lock_guard lock(m_mutex);
        return m_opens;
    }
    bool IsOpen() const override
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    // Whether the device has modem lines, and the carrier detect it reports.
    bool hasModemLines = false;
    bool dcd = false;
    // The test writes these switches directly, without the mutex, so set them while no other
    // thread is using the device.
    int openError = 0;
    bool escapeAnswered = true;  // "+++" brings OK

    int Open(const std::string&) override
    {
        std::lock_guard lock(m_mutex);
        // The scripted error comes before the busy check and so shows even on an open device.
        // Neither failure adds to m_opens.
        if (openError != 0) return openError;
        if (m_open) return EBUSY;
        m_open = true;
        ++m_opens;
        return 0;
    }
    int Close() override
    {
        std::lock_guard lock(m_mutex);
        // Unread input, a half-written line and the records survive a Close and are still there
        // after the next Open.
        m_open = false;
        return 0;
    }
    int ReadCapabilities(SerialCapabilities& caps) override
    {
        caps = {};
        caps.settableParams = 0xF;
        caps.settableBaud = 0x1007FFFFu;
        caps.settableData = 0x1F;
        caps.settableStopParity = 0x1F07;
        caps.provCapabilities = caps::kIntervalTimeouts | caps::kTotalTimeouts;
        return 0;
    }
    int ReadSettings(SerialSettings& settings) override
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
        return 0;
    }
    int SaveState(DeviceState& state) override
    {
        // One marker byte keeps the saved state from being empty. RestoreState accepts whatever it
        // is given and leaves m_settings as they are.
        state.bytes = {1};
        return 0;
    }
    int RestoreState(const DeviceState&) override { return 0; }
    int ApplySettings(const SerialSettings& settings) override
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
        return 0;
    }
    // Of the deadline, totalMs and returnOnAny count here; a negative totalMs waits without limit.
    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& deadline) override
    {
        std::unique_lock lock(m_mutex);
        // A cancel has to count as ready, or a reader blocked without a limit would sleep on after
        // Cancel.
        const auto ready = [this] { return !m_input.empty() || m_cancelled; };
        if (deadline.totalMs < 0) {
            m_changed.wait(lock, ready);
        } else {
            m_changed.wait_for(lock, std::chrono::milliseconds(deadline.totalMs), ready);
        }
        IoResult r;
        // Cancel wins over waiting bytes, which stay queued for a read after ResetCancel.
        if (m_cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        while (r.count < count && !m_input.empty()) {
            buffer[r.count++] = static_cast<std::uint8_t>(m_input.front());
            m_input.pop_front();
        }
        // The wait ends with the first bytes, not with a full buffer. Asked for 5 with 3 queued,
        // Read hands over the 3 and reports a time-out at once, unless returnOnAny is set.
        if (r.count == 0 || (!deadline.returnOnAny && r.count < count)) r.status = IoStatus::kTimedOut;
        return r;
    }
    IoResult Write(const std::uint8_t* bytes, std::size_t count, int) override
    {
        std::lock_guard lock(m_mutex);
        IoResult r;
        // A cancelled write leaves no trace in m_written or m_line.
        if (m_cancelled) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const char c = static_cast<char>(bytes[i]);
            m_written.push_back(c);
            // CR alone ends a line. It is recorded in m_written but not in the key, while an LF is
            // an ordinary character and would become part of the next key. The line is kept
            // between calls, so a command may arrive in several writes.
            if (c != '\r') {
                m_line.push_back(c);
                // The escape to command mode needs no CR.
                if (m_line == "+++" && escapeAnswered) {
                    const std::string ok = "\r\nOK\r\n";
                    m_input.insert(m_input.end(), ok.begin(), ok.end());
                    m_line.clear();
                }
                continue;
            }
            const auto reply = m_replies.find(m_line);
            if (reply != m_replies.end()) m_input.insert(m_input.end(), reply->second.begin(), reply->second.end());
            m_line.clear();
        }
        m_changed.notify_all();
        r.count = count;
        return r;
    }
    int Purge(unsigned) override { return 0; }
    int ReadLineCounters(LineCounters&) override { return ENOTTY; }
    int ClearBreak() override { return 0; }
    int SetDtr(bool on) override
    {
        // Without modem lines the call fails before anything is recorded, so DtrChanges lists just
        // the accepted changes.
        if (!hasModemLines) return ENOTTY;
        std::lock_guard lock(m_mutex);
        m_dtr.push_back(on);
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
        m_cancelled = true;
        m_changed.notify_all();
    }
    void ResetCancel() override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
    }

private:
    // Mutable because the const getters have to lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::string> m_replies;
    std::deque<char> m_input;
    std::string m_written;
    std::string m_line;
    std::vector<bool> m_dtr;
    SerialSettings m_settings{115200, 0, 8, 0};
    bool m_open = false;
    int m_opens = 0;
    bool m_cancelled = false;
};

}  // namespace orvo::test
