#pragma once
// Changes made at once by several threads share one commit, as databases do: whoever finds no
// commit under way commits at once what is queued (a change alone is committed at once; nothing
// waits to gather others), and the changes that arrive meanwhile are committed together by the
// next one to lead. Each caller returns only once the commit holding its change is over, with
// its own change's error. No timer and no polling: the waiting is on a condition variable.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace orvo::campaign {

class GroupCommit {
public:
    struct Change {
        const std::function<void()>* apply = nullptr;
        std::exception_ptr error;  // this change failed, or the commit that was to hold it did
        bool finished = false;
    };
    // Applies each change of the batch, each wholly or not at all, and commits those that
    // succeeded together; sets the error of each change that is not in the file. Called by one
    // thread at a time.
    using CommitBatch = std::function<void(const std::vector<Change*>& batch)>;

    explicit GroupCommit(CommitBatch commit);
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Returns once the commit that holds apply's change is durable; throws the change's error.
    // apply must not call Run again.
    void Run(const std::function<void()>& apply);
    // Changes waiting for the next commit (for a test to know when followers have arrived).
    std::size_t Queued();

private:
    CommitBatch m_commit;
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::vector<Change*> m_queue;  // waiting for the next commit
    bool m_committing = false;
};

}  // namespace orvo::campaign
