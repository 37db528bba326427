#pragma once
// Runs a campaign: one worker per link, each taking the next station its link can reach,
// until every station is done or has failed. Every state change goes to the campaign file
// first. BUSY, NO ANSWER, NO CARRIER and a silent console are tried again after a wait, up to
// the attempt limit; a refused or unverified send is not. Stations that were running when an
// earlier run was killed are checked against the console before anything is sent again.

#include "campaign/campaign_store.h"
#include "campaign/send_prices.h"
#include "campaign/station_link.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvo::campaign {

inline constexpr int kDefaultAttempts = 3;
inline constexpr std::chrono::milliseconds kDefaultRetryWait = std::chrono::minutes(5);

struct RunnerOptions {
    int attempts = kDefaultAttempts;
    std::chrono::milliseconds retryWait = kDefaultRetryWait;
    // Before talking to a station that was running when an earlier run ended: its console may
    // still be sending the reply the killed program never read, and each byte of it would be
    // taken for a refused frame.
    std::chrono::milliseconds settle{1000};
    Timings timings;           // of the console link
    TapiTimings modemTimings;  // of the modems
    ConnectFunction connect;   // empty: ConnectStation
    SendPricesFunction send;   // empty: SendPlannedPrices
    // Put the new prices into each station's system file (and a history copy) once verified.
    bool updateSystemFiles = true;
    bool keepHistory = true;
    std::function<std::int64_t()> clockMs;  // empty: the system clock
    // After every state change, from the worker that made it: the one station that changed, as
    // the campaign file holds it then. No lock of the runner or the file is held meanwhile.
    std::function<void(const StationRecord& station)> changed;
    // Once per link taken out of the run (it could not be opened or initialised), from its
    // worker: "modem 1: The modem did not answer ATZ with OK within 5 s."
    std::function<void(const CampaignLink& link, const std::string& reason)> linkLost;
    // Once, before the run waits for the campaign's "not before" time: that time.
    std::function<void(std::int64_t notBeforeMs)> waiting;
    // A shared journal (several machines): how often a station's lease is renewed while it is
    // worked, how often stations held by other runs are looked at again, and the first and the
    // longest wait before reconnecting to a journal that went away.
    std::chrono::milliseconds leaseRenewal = std::chrono::seconds(200);
    std::chrono::milliseconds sharedPoll = std::chrono::seconds(5);
    // Meanwhile, how often it looks whether another run announced a change (no round trip).
    std::chrono::milliseconds sharedChangeCheck = std::chrono::milliseconds(100);
    std::chrono::milliseconds reconnectFirst = std::chrono::seconds(1);
    std::chrono::milliseconds reconnectLongest = std::chrono::seconds(30);
};

struct RunSummary {
    int done = 0;
    int failed = 0;
    int open = 0;  // neither done nor failed (no link for it, cancelled, trouble)
    bool cancelled = false;
    std::string trouble;                 // the campaign file failed, or stations no link can reach
    std::vector<std::string> linksLost;  // "LINK: why", each link taken out of the run
};

class CampaignRunner {
public:
    CampaignRunner(CampaignJournal& store, std::vector<CampaignLink> links, RunnerOptions options = {});

    // Blocks until the work is over or cancelled.
    RunSummary Run();

    // From any thread. Pause: no new station starts; running ones finish.
    void Pause();
    void Resume();
    // Running stations finish and sign off; the rest stay as they are for a later run.
    void Cancel();
    bool Paused() const;

    static std::int64_t NowMs();

private:
    enum class Turn {
        kWorked,    // an attempt was made; the station holds its new state
        kHandedOn,  // its file now names another kind of link; no attempt
        kLinkLost,  // the link failed before any call; no attempt, reason in linkReason
        kTaken,     // a shared journal's station that another run holds or has finished
    };
    void Work(const CampaignLink& link);
    // Until the campaign's "not before" time, or a cancel.
    void WaitForTheWindow();
    // Past the deadline: every station not under way ends "missed the deadline". Called and
    // left with the lock held; released meanwhile.
    void MissTheDeadline(std::unique_lock<std::mutex>& lock);
    Turn Process(StationRecord& station, const CampaignLink& link, std::string& linkReason);
    // A shared journal: whether stations this link serves are still open, from the journal (the
    // lock not held); with take, they go into the work list again.
    bool RefreshShared(const CampaignLink& link, bool take);
    // Waits with a growing pause until the journal is back; false when the run is cancelled.
    bool Reconnect();
    // Ends the attempt, through a lost journal too; false when another run took the station.
    bool EndAttemptSurely(std::int64_t attempt, std::int64_t stationId, const AttemptEnd& end,
                          std::int64_t endedMs, StationRecord* changed);
    AttemptEnd RetryOrFail(const StationRecord& station, const std::string& reason, bool retry) const;
    // Empty, or why the system file could not take the new prices.
    std::string UpdateSystemFile(const StationRecord& station) const;
    std::int64_t Now() const;
    // Where the store puts the changed station for the observer; null without one.
    StationRecord* ChangedRecord(StationRecord& record) const;

    CampaignJournal& m_store;
    CampaignSchedule m_schedule;  // as the journal holds it when the run starts
    std::vector<CampaignLink> m_links;
    RunnerOptions m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<StationRecord> m_work;  // pending and retrying stations (taken from anywhere)
    std::set<std::int64_t> m_claimed;
    bool m_paused = false;
    bool m_cancelled = false;
    std::string m_trouble;
    std::vector<std::string> m_linksLost;
    // A cancel ends a log-in still trying a silent console at its next wait; what has begun
    // to be sent still finishes.
    CancelToken m_cancelLogIn;
};

}  // namespace orvo::campaign
