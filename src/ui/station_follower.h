#pragma once
// Reads a shared campaign's stations for the campaign window on a thread of its own, so a
// database that is slow or does not answer never holds the window: every station at the start
// and whenever asked (ReadAll), and then, every look, only the stations whose change a run on
// any machine has announced, so the window follows the others without reading the whole
// journal. What it reads reaches the window on the GUI thread. The thread is not joined: the
// destructor (GUI thread) lets it end at its next turn, and nothing more reaches the window.

#include "campaign/campaign_journal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::ui {

struct FollowerState;

class StationFollower {
public:
    // Run on the GUI thread until the follower is gone.
    struct Shown {
        std::function<void(const std::vector<campaign::StationRecord>& stations)> all;
        std::function<void(const campaign::StationRecord& station)> one;
        std::function<void(const std::string& reason)> failed;  // a read that failed; tried again
    };

    // look: how often the announcements are looked at (no round trip); retry: the wait before
    // a failed read is tried again.
    StationFollower(std::shared_ptr<campaign::CampaignJournal> store, std::chrono::milliseconds look,
                    std::chrono::milliseconds retry, Shown shown);
    ~StationFollower();
    StationFollower(const StationFollower&) = delete;
    StationFollower& operator=(const StationFollower&) = delete;

    // Any thread: every station is read again.
    void ReadAll();
    // Held while a read is made and handed on. Whoever else hands the window a station (the
    // window's own run) holds it too, so an older reading never arrives after a newer one.
    std::shared_ptr<std::mutex> HandOver() const;

private:
    std::shared_ptr<FollowerState> m_state;
};

}  // namespace orvo::ui
