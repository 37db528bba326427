#pragma once
// The lock files terminal programs and dial-out tools leave beside a serial port they use:
// LCK..ttyS0 in the lock folder, holding the owner's pid as ten characters and a newline. A
// live one means the port is taken; one whose process is gone is stale and does not count, and
// one whose process lives but no longer has the device open (a pseudo-terminal's number taken
// again, a pid used again) is left alone and does not count either.

#include <string>

namespace orvo {

// The folder the lock files are in: the one set by SetUucpLockFolder, else $ORVO_LOCK_DIR, else
// /run/lock, else /var/lock; empty when none of them is a folder.
std::string UucpLockFolder();
// For tests and for callers that know better; empty brings the default back.
void SetUucpLockFolder(const std::string& folder);

// The lock file's name for a device: "/dev/ttyS0" -> "LCK..ttyS0", "/dev/pts/3" -> "LCK..pts_3".
// Symbolic links (the /dev/serial/by-id names) are followed first, so every name of a device
// has the one lock file.
std::string UucpLockName(const std::string& devicePath);

struct UucpLockHolder {
    int pid = 0;           // 0: no lock file (or one that names no pid)
    bool live = false;     // its process is still there and has the device open (or may not be looked at)
    bool running = false;  // its process is still there
    std::string program;
    std::string file;  // the lock file's path
};

// The device's lock file as it is: by another process, live or stale; pid 0 when there is none
// or it is this process's own.
UucpLockHolder FindUucpLock(const std::string& devicePath, const std::string& folder = UucpLockFolder());

// "The port is in use by another program: minicom (pid 4242) holds /run/lock/LCK..ttyS0."
std::string UucpLockText(const UucpLockHolder& holder);

// Holds the device's lock file for this process while it lives, where the folder is writable;
// a stale file is replaced. Where the folder is not writable only a live lock is looked for.
class UucpLock {
public:
    UucpLock() = default;
    ~UucpLock() { Release(); }
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // 0, or EBUSY with holder() naming the live lock's owner.
    int Acquire(const std::string& devicePath, const std::string& folder = UucpLockFolder());
    // Removes the file when it is still ours.
    void Release();
    const UucpLockHolder& holder() const { return m_holder; }
    // The file this process holds; empty when none was written.
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
    UucpLockHolder m_holder;
};

}  // namespace orvo
