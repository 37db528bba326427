#pragma once
// A pseudo-terminal pair: the slave's path is a serial port for DirectConnection, the master
// side is a byte stream for whoever plays the other end (the simulated console, tests).

#include "link/io_result.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace orvo {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair; 0 or errno. With holdSlave the helper keeps the slave open itself so
    // the master side never sees a hang-up between two users of the slave; the slave's line
    // mode is left as the system made it either way.
    int Open(bool holdSlave = true);
    bool IsOpen() const;
    const std::string& SlavePath() const { return m_slavePath; }

    // Waits up to timeoutMs (< 0: no limit) for data, then returns what is there, at most n
    // bytes: kOk with count >= 1, kTimedOut with 0, kHangup when the slave side is gone.
    IoResult Read(std::uint8_t* buffer, std::size_t n, int timeoutMs);
    // Writes all n bytes within timeoutMs (< 0: no limit).
    IoResult Write(const std::uint8_t* bytes, std::size_t n, int timeoutMs);

    // From any thread: wakes every Read and Write at once (kCancelled) and fails new ones
    // until ResetCancel().
    void Cancel();
    void ResetCancel();
    // Closes both sides once no call is inside; wakes calls first. From any thread.
    void Close();
    // Closes the helper's own hold on the slave, so the other side sees a hang-up once its
    // users are gone too.
    void ReleaseSlave();

private:
    bool Enter(int& master, int& cancel);
    void Leave();
    // Runs io(master, cancel) as a call Close waits for; kCancelled once closed.
    template <class Io>
    IoResult WhileOpen(Io&& io);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_master = -1;
    int m_slave = -1;
    int m_cancel = -1;
    int m_callsInside = 0;
    std::string m_slavePath;
};

}  // namespace orvo
