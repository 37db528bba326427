#pragma once
// Pauses of the console dialogue, with their production values. Tests inject short ones.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvo {

struct Timings {
    std::chrono::milliseconds modemWait{15000};   // after a modem call is connected
    std::chrono::milliseconds wakeUpPause{1000};  // after each modem wake-up sequence
    std::chrono::milliseconds updatePause{1000};  // after every step of an update
    // The connection's read and write total time-outs on the console link.
    std::chrono::milliseconds linkTimeout{5000};
};

// A wait that another thread can end at once, so no pause holds up a cancel.
class CancelToken {
public:
    void Cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
    }
    bool Cancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    // Waits for `duration`; false when cancelled before or during the wait.
    bool WaitFor(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(m_mutex);
        return !m_changed.wait_for(lock, duration, [this] { return m_cancelled; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
};

// How a pause is taken: false when it was cut short by a cancel. Empty: `token` when given,
// else a plain sleep. Tests record the pauses instead of taking them.
using WaitFunction = std::function<bool(std::chrono::milliseconds)>;

inline bool TakePause(const WaitFunction& wait, CancelToken* token, std::chrono::milliseconds duration)
{
    if (wait) {
        return wait(duration);
    }
    if (token != nullptr) {
        return token->WaitFor(duration);
    }
    std::this_thread::sleep_for(duration);
    return true;
}

}  // namespace orvo
