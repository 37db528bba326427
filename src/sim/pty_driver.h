#pragma once
// Runs a SimPeer on the master side of a pseudo-terminal in a thread of its own: hands it what
// arrives, writes what it has due, and on a hang-up closes the pair and opens a fresh one
// (the old slave path is gone then, so the optional symlink is moved to the new one).

#include "link/pseudo_terminal.h"
#include "sim/console_engine.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvo::sim {

class PtyDriver {
public:
    // linkPath: when not empty, a symlink kept pointing at the current slave path.
    explicit PtyDriver(SimPeer& peer, std::string linkPath = {});
    ~PtyDriver();
    PtyDriver(const PtyDriver&) = delete;
    PtyDriver& operator=(const PtyDriver&) = delete;

    // Opens the pseudo-terminal and starts the thread. 0, or errno (EEXIST: linkPath is a
    // file that is not a symlink; EBUSY: already running).
    int Start();
    // Ends the thread, closes the pair and removes the symlink. Safe to call twice.
    void Stop();

    std::string DevicePath() const;
    int HangUps() const;
    // Called on the driver's thread after every reopen, with the new slave path.
    void SetReopenHook(std::function<void(const std::string&)> hook);

private:
    void Run();
    void Reopen();
    int PlaceLink(const std::string& target);

    SimPeer& m_peer;
    std::string m_linkPath;
    PseudoTerminal m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;  // the path, the hook, and reopening against Stop
    std::string m_path;
    int m_hangUps = 0;
    bool m_running = false;
    std::function<void(const std::string&)> m_reopenHook;
};

}  // namespace orvo::sim
