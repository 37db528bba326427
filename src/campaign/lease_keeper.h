#pragma once
// While a shared journal's station is worked, renews its lease at a fixed interval from a thread
// of its own, so a long exchange never loses its claim; a zero interval keeps nothing (a journal
// of one machine has no leases). Stops at Stop() or when it goes out of scope.

#include "campaign/campaign_journal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orvo::campaign {

class LeaseKeeper {
public:
    LeaseKeeper(CampaignJournal& journal, std::int64_t attemptId, std::chrono::milliseconds every);
    ~LeaseKeeper() { Stop(); }
    LeaseKeeper(const LeaseKeeper&) = delete;
    LeaseKeeper& operator=(const LeaseKeeper&) = delete;
    void Stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace orvo::campaign
