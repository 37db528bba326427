#pragma once
// The exclusive lock a run holds on its campaign file for as long as it works, so two runs
// (two terminals, a terminal and the desktop window) never work the same stations. It is a
// flock on the campaign file itself: apart from SQLite's own record locks, and let go by the
// kernel however the process ends, so a killed run never leaves it behind.

#include <string>

#include <sys/types.h>

namespace orvo::campaign {

class CampaignLock {
public:
    enum class Status {
        kLocked,  // this object holds the lock
        kHeld,    // another run holds it; holder() names its process where it can be found
        kFailed,  // the file could not be opened or locked; error() says why
    };

    // Never waits: a campaign that is being run is refused at once.
    explicit CampaignLock(const std::string& path);
    ~CampaignLock();
    CampaignLock(const CampaignLock&) = delete;
    CampaignLock& operator=(const CampaignLock&) = delete;

    Status status() const { return m_status; }
    bool Locked() const { return m_status == Status::kLocked; }
    pid_t holder() const { return m_holder; }  // 0 when not known
    const std::string& error() const { return m_error; }

    // "CAMPAIGN is being run by process PID." for a held lock, otherwise the error.
    std::string Refusal(const std::string& campaign) const;

private:
    int m_fd = -1;
    Status m_status = Status::kFailed;
    pid_t m_holder = 0;
    std::string m_error;
};

}  // namespace orvo::campaign
