#pragma once
// Ctrl+C or SIGTERM while a runner works on threads of its own: each signal calls cancel (the
// running stations finish and sign off), until this ends.

#include "cli/interrupt.h"

#include <functional>
#include <thread>

#include <pthread.h>

namespace orvo::cli {

class CancelOnSignal {
public:
    explicit CancelOnSignal(std::function<void()> cancel)
        : m_thread([this, cancel = std::move(cancel)] {
              while (m_signals.Next() != SIGUSR2) cancel();
          })
    {
    }
    ~CancelOnSignal()
    {
        pthread_kill(m_thread.native_handle(), SIGUSR2);
        m_thread.join();
    }
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

private:
    WaitedSignals m_signals;  // blocked before the thread starts, restored after it ends
    std::thread m_thread;
};

}  // namespace orvo::cli
