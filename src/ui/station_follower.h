#pragma once
// Reads a shared campaign's stations for the campaign window on a thread of its own, so a
// database that is slow or does not answer never holds the window: every station at the start
// and whenever asked (ReadAll). What it reads reaches the window on the GUI thread. The thread is
// not joined: Stop() (GUI thread) lets it end at its next turn, and nothing more reaches the
// window after it.

#include "campaign/campaign_journal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::ui {

struct FollowerState;

class StationFollower {
public:
    // Run on the GUI thread until Stop().
    struct Shown {
        std::function<void(const std::vector<campaign::StationRecord>& stations)> all;
        std::function<void(const std::string& reason)> failed;  // a read that failed; tried again
    };

    // retry: the wait before a failed read is tried again.
    StationFollower(std::shared_ptr<campaign::CampaignJournal> store, std::chrono::milliseconds retry,
                    Shown shown);
    ~StationFollower();
    StationFollower(const StationFollower&) = delete;
    StationFollower& operator=(const StationFollower&) = delete;

    // Any thread: every station is read again.
    void ReadAll();

private:
    std::shared_ptr<FollowerState> m_state;
};

}  // namespace orvo::ui
