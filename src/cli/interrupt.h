#pragma once
// Ctrl+C and SIGTERM during a console command: the work stops at the next safe point (between
// two exchanges), the session signs off while the link still works, the connection is closed
// (the port gets its own settings back, a modem hangs up), nothing is saved, and orvoconf ends
// with "Interrupted." and 128 + the signal's number.

#include "protocol/timings.h"

#include <ostream>

#include <signal.h>

namespace orvo::cli {

// Once per process: the handlers only note the signal and wake a watcher thread through a
// pipe; the thread cancels the interrupt token, which ends the pauses and modem waits.
void InstallInterruptHandling();
// Back to the default actions, once no console work is left to stop.
void RestoreDefaultInterrupts();

// 0 while no signal came.
int InterruptSignal();
// A signal taken elsewhere (by sigwait) counts the same.
void NoteInterrupt(int signal);
CancelToken& InterruptToken();

// Prints "Interrupted." and ends the process with 128 + the signal.
[[noreturn]] void ExitInterrupted(std::ostream& err);

// SIGINT, SIGTERM and SIGUSR2 kept from their handlers on this thread, and on the threads it
// starts meanwhile, for as long as this lives, so that a thread takes them with Next. SIGUSR2
// is how a worker tells the waiting thread that it is done.
class WaitedSignals {
public:
    WaitedSignals();
    ~WaitedSignals();
    WaitedSignals(const WaitedSignals&) = delete;
    WaitedSignals& operator=(const WaitedSignals&) = delete;

    // Waits for the next of them; its number.
    int Next() const;

private:
    sigset_t m_signals;
    sigset_t m_previous;
};

}  // namespace orvo::cli
