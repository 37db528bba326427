/*
 * Carries SIGINT and SIGTERM from a signal handler to the rest of the program. The handler records
 * the signal and writes a byte to a pipe; a detached thread reads it and cancels the shared token.
 * Code that polls the number and code that waits on the token thus learn of the same event. A
 * signal taken by sigwait enters through NoteInterrupt, which does both steps directly.
 */
#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace orvo::cli {

namespace {

static_assert(std::atomic<int>::is_always_lock_free);

// Lock-free atomics: safe in a handler, and read by other threads.
std::atomic<int> g_signal{0};
std::atomic<int> g_wakeWrite{-1};  // the pipe's write end

extern "C" void OnInterrupt(int signal)
{
    // The write below may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    int none = 0;
    // Only the first signal is kept: SIGINT followed by SIGTERM stays SIGINT.
    g_signal.compare_exchange_strong(none, signal);
    if (const int fd = g_wakeWrite.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void Watch(int wakeRead)
{
    // The signals go to the threads that wait for them (a sigwait elsewhere), never here.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(wakeRead, &byte, 1);
        if (got == 1) {
            InterruptToken().Cancel();
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

CancelToken& InterruptToken()
{
    static CancelToken token;
    return token;
}

void InstallInterruptHandling()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            ::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // a handler never blocks
            g_wakeWrite = fds[1];
            std::thread(Watch, fds[0]).detach();
        }
    });
    // Outside the call_once, so handlers reset by RestoreDefaultInterrupts can be installed again
    // while the pipe and thread are reused.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in poll() looks again at once
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void RestoreDefaultInterrupts()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() { return g_signal.load(); }

void NoteInterrupt(int signal)
{
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    InterruptToken().Cancel();
}

void ExitInterrupted(std::ostream& err)
{
    err << "Interrupted.\n";
    err.flush();
    // SIGINT (2) gives 130, SIGTERM (15) gives 143. std::exit does not destroy local objects, so
    // an open connection must be ended before this call.
    std::exit(128 + InterruptSignal());
}

WaitedSignals::WaitedSignals()
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGUSR2);
    // The old mask is saved for the destructor, which must run on this same thread because masks
    // are per thread.
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
}

WaitedSignals::~WaitedSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

int WaitedSignals::Next() const
{
    for (;;) {
        int signal = 0;
        if (sigwait(&m_signals, &signal) == 0) return signal;
    }
}

}  // namespace orvo::cli
