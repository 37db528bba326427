#pragma once
// Ctrl+C or SIGTERM while a runner works on threads of its own: each signal calls cancel (the
// running stations finish and sign off), until this ends; the first signal is kept.

#include "cli/interrupt.h"

#include <atomic>
#include <functional>
#include <thread>

#include <pthread.h>

namespace orvo::cli {

class CancelOnSignal {
public:
    explicit CancelOnSignal(std::function<void()> cancel)
        : m_thread([this, cancel = std::move(cancel)] {
              for (int signal = m_signals.Next(); signal != SIGUSR2; signal = m_signals.Next()) {
                  int none = 0;
                  m_signal.compare_exchange_strong(none, signal);
                  cancel();
              }
          })
    {
    }
    // The first signal that came, 0 for none.
    int Signal() const { return m_signal.load(); }
    ~CancelOnSignal()
    {
        pthread_kill(m_thread.native_handle(), SIGUSR2);
        m_thread.join();
    }
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

private:
    std::atomic<int> m_signal{0};
    WaitedSignals m_signals;  // blocked before the thread starts, restored after it ends
    std::thread m_thread;
};

}  // namespace orvo::cli
