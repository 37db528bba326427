#include "campaign/lease_keeper.h"

namespace orvo::campaign {

LeaseKeeper::LeaseKeeper(CampaignJournal& journal, std::int64_t attemptId, std::chrono::milliseconds every)
{
    if (every.count() <= 0) return;
    m_thread = std::thread([this, &journal, attemptId, every] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, every, [this] { return m_stopped; })) {
            lock.unlock();
            bool held = true;
            try {
                held = journal.RenewLease(attemptId);
            } catch (const CampaignStoreError&) {
                // A lost journal: the end of the attempt waits for it and says what happened.
            }
            lock.lock();
            // Taken over: renewing again changes nothing; the attempt's end is refused.
            if (!held) return;
        }
    });
}

void LeaseKeeper::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace orvo::campaign
