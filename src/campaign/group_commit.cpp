#include "campaign/group_commit.h"

#include <utility>

namespace orvo::campaign {

GroupCommit::GroupCommit(CommitBatch commit) : m_commit(std::move(commit)) {}

void GroupCommit::Run(const std::function<void()>& apply)
{
    Change change;
    change.apply = &apply;
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&change);
    // A change still queued when the commit under way ends leads the next one.
    m_turn.wait(lock, [&] { return change.finished || !m_committing; });
    if (!change.finished) {
        m_committing = true;
        std::vector<Change*> batch;
        batch.swap(m_queue);
        lock.unlock();
        try {
            m_commit(batch);
        } catch (...) {
            for (Change* each : batch) {
                if (!each->error) each->error = std::current_exception();
            }
        }
        lock.lock();
        // The callers' changes live on their stacks: none is touched once it is finished.
        for (Change* each : batch) each->finished = true;
        m_committing = false;
        m_turn.notify_all();
    }
    if (change.error) std::rethrow_exception(change.error);
}

std::size_t GroupCommit::Queued()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

}  // namespace orvo::campaign
