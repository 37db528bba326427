#include "campaign/campaign_runner.h"

#include "campaign/console_clock.h"
#include "campaign/lease_keeper.h"
#include "campaign/station_file.h"
#include "link/connection.h"
#include "model/history_copy.h"
#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/session.h"

#include <algorithm>
#include <thread>

namespace orvo::campaign {

CampaignRunner::CampaignRunner(CampaignJournal& store, std::vector<CampaignLink> links, RunnerOptions options)
    : m_store(store), m_links(std::move(links)), m_options(std::move(options))
{
    if (!m_options.connect) {
        const Timings timings = m_options.timings;
        const TapiTimings modemTimings = m_options.modemTimings;
        m_options.connect = [timings, modemTimings](const CampaignLink& link, const StationRecord& station) {
            return ConnectStation(link, station, timings, modemTimings);
        };
    }
    if (!m_options.send) m_options.send = SendPlannedPrices;
    m_options.attempts = std::max(1, m_options.attempts);
    // A journal whose earlier run was cancelled may reconnect again for this one.
    m_store.AllowReconnect();
}

std::int64_t CampaignRunner::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The retry times and the times written to the store come from here, so a clock given in the
// options moves them all together.
std::int64_t CampaignRunner::Now() const { return m_options.clockMs ? m_options.clockMs() : NowMs(); }

// Needs no notify: a worker asleep on m_wake starts nothing, and sees the flag when it next wakes,
// before it picks a station.
void CampaignRunner::Pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void CampaignRunner::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

void CampaignRunner::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_cancelLogIn.Cancel();
    m_store.CancelReconnect();
    m_wake.notify_all();
}

bool CampaignRunner::Paused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

StationRecord* CampaignRunner::ChangedRecord(StationRecord& record) const
{
    return m_options.changed ? &record : nullptr;
}

RunSummary CampaignRunner::Run()
{
    RunSummary summary;
    try {
        m_store.RecoverInterrupted(Now());
        m_schedule = m_store.Schedule();
        std::lock_guard lock(m_mutex);
        m_work.clear();
        for (StationRecord& station : m_store.Stations()) {
            if (station.state == StationState::kPending || station.state == StationState::kRetry) {
                m_work.push_back(std::move(station));
            }
        }
    } catch (const CampaignStoreError& error) {
        summary.trouble = error.what();
        return summary;
    }

    WaitForTheWindow();
    std::vector<std::thread> workers;
    for (const CampaignLink& link : m_links) workers.emplace_back([this, &link] { Work(link); });
    for (std::thread& worker : workers) worker.join();

    std::lock_guard lock(m_mutex);
    summary.cancelled = m_cancelled;
    summary.trouble = m_trouble;
    summary.linksLost = m_linksLost;
    try {
        for (const StationRecord& station : m_store.Stations()) {
            if (station.state == StationState::kDone)
                ++summary.done;
            else if (station.state == StationState::kFailed)
                ++summary.failed;
            else
                ++summary.open;
        }
    } catch (const CampaignStoreError& error) {
        summary.trouble = error.what();
    }
    if (summary.trouble.empty() && !summary.cancelled && summary.open > 0) {
        summary.trouble = std::to_string(summary.open) + " station(s) cannot be reached over the links given";
    }
    return summary;
}

void CampaignRunner::Work(const CampaignLink& link)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_cancelled || !m_trouble.empty()) return;
        if (m_paused) {
            m_wake.wait(lock);
            continue;
        }
        if (m_schedule.Missed(Now())) {
            MissTheDeadline(lock);
            return;
        }
        // The station this link can reach that has waited longest to be ready.
        StationRecord* next = nullptr;
        bool othersRunning = false;
        for (StationRecord& station : m_work) {
            if (!link.Serves(station)) continue;
            if (m_claimed.count(station.id) != 0) {
                othersRunning = true;
                continue;
            }
            const std::int64_t ready = station.state == StationState::kRetry ? station.nextAtMs : 0;
            if (next == nullptr || ready < (next->state == StationState::kRetry ? next->nextAtMs : 0))
                next = &station;
            // Nothing is readier than a pending station: the rest of the list need not be seen.
            if (ready == 0) break;
        }
        if (next == nullptr) {
            if (!othersRunning && m_store.Shared()) {
                // Other machines may hold what is left: look again after a while, for a lease
                // that runs out or a retry that falls due; nothing left, and this run is over.
                // A station another run finishes is announced: looked at again at once.
                lock.unlock();
                const std::uint64_t seen = m_store.ChangeCount();
                bool more = RefreshShared(link, false);
                lock.lock();
                if (!more) return;
                const auto until = std::chrono::steady_clock::now() + m_options.sharedPoll;
                for (;;) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now());
                    if (left.count() <= 0) break;
                    if (m_wake.wait_for(lock, std::min(left, m_options.sharedChangeCheck)) ==
                        std::cv_status::no_timeout)
                        break;
                    if (m_cancelled || !m_trouble.empty()) return;
                    lock.unlock();
                    const bool changed = m_store.ChangeCount() != seen;
                    lock.lock();
                    if (changed) break;
                }
                if (m_cancelled || !m_trouble.empty()) return;
                lock.unlock();
                more = RefreshShared(link, true);
                lock.lock();
                if (!more) return;
                continue;
            }
            // A station running elsewhere may come back for a retry.
            if (!othersRunning) return;
            m_wake.wait(lock);
            continue;
        }
        std::int64_t wait = (next->state == StationState::kRetry ? next->nextAtMs : 0) - Now();
        if (wait > 0) {
            // A retry due after the deadline never comes: the deadline ends the wait.
            if (m_schedule.deadlineMs != 0)
                wait = std::max<std::int64_t>(1, std::min(wait, m_schedule.deadlineMs - Now()));
            m_wake.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        StationRecord station = *next;
        m_claimed.insert(station.id);
        lock.unlock();
        std::string trouble;
        std::string linkReason;
        Turn turn = Turn::kWorked;
        try {
            turn = Process(station, link, linkReason);
        } catch (const DatabaseLost&) {
            // Nothing was sent: the station waits in the list while the journal comes back.
            turn = Turn::kHandedOn;
            if (!Reconnect()) trouble = "the campaign database cannot be reached";
        } catch (const StationTaken&) {
            turn = Turn::kTaken;
        } catch (const CampaignStoreError& error) {
            trouble = error.what();
        } catch (const std::exception& error) {
            trouble = error.what();
        }
        lock.lock();
        m_claimed.erase(station.id);
        if (!trouble.empty() && m_trouble.empty()) m_trouble = trouble;
        const auto it = std::find_if(m_work.begin(), m_work.end(),
                                     [&](const StationRecord& s) { return s.id == station.id; });
        if (it != m_work.end()) {
            if (turn == Turn::kTaken) {
                m_work.erase(it);
            } else if (turn != Turn::kWorked || (station.state == StationState::kRetry && trouble.empty())) {
                *it = station;
            } else {
                m_work.erase(it);
            }
        }
        m_wake.notify_all();
        if (turn == Turn::kLinkLost) {
            // Said once; the stations it would have called wait for another link or run.
            m_linksLost.push_back(linkReason);
            lock.unlock();
            if (m_options.linkLost) m_options.linkLost(link, linkReason);
            return;
        }
    }
}

void CampaignRunner::WaitForTheWindow()
{
    std::unique_lock lock(m_mutex);
    if (m_cancelled || !m_schedule.Waits(Now())) return;
    if (m_options.waiting) {
        lock.unlock();
        m_options.waiting(m_schedule.notBeforeMs);
        lock.lock();
    }
    // Looked at every second: the clock may be set meanwhile, and a test's clock is its own.
    while (!m_cancelled && m_schedule.Waits(Now())) {
        const std::int64_t left = m_schedule.notBeforeMs - Now();
        m_wake.wait_for(lock, std::chrono::milliseconds(std::clamp<std::int64_t>(left, 1, 1000)));
    }
}

void CampaignRunner::MissTheDeadline(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::int64_t> missed;
    for (auto it = m_work.begin(); it != m_work.end();) {
        if (m_claimed.count(it->id) != 0) {
            ++it;
            continue;
        }
        missed.push_back(it->id);
        it = m_work.erase(it);
    }
    if (missed.empty()) return;
    lock.unlock();
    std::string trouble;
    for (const std::int64_t id : missed) {
        try {
            const std::optional<StationRecord> after = m_store.MissDeadline(id);
            if (after && m_options.changed) m_options.changed(*after);
        } catch (const CampaignStoreError& error) {
            if (trouble.empty()) trouble = error.what();
        }
    }
    lock.lock();
    if (!trouble.empty() && m_trouble.empty()) m_trouble = trouble;
    m_wake.notify_all();
}

AttemptEnd CampaignRunner::RetryOrFail(const StationRecord& station, const std::string& reason, bool retry) const
{
    AttemptEnd end;
    // The attempt now ending is not yet in station.attempts, hence the + 1. With a limit of 3,
    // failures at counts 0 and 1 are retried and the one at count 2 is final.
    if (retry && station.attempts + 1 < m_options.attempts) {
        end.state = StationState::kRetry;
        end.nextAtMs = Now() + m_options.retryWait.count();
        end.result = "retry: " + reason;
    } else {
        end.state = StationState::kFailed;
        end.result = "failed: " + reason;
    }
    end.reason = reason;
    return end;
}

CampaignRunner::Turn CampaignRunner::Process(StationRecord& station, const CampaignLink& link,
                                             std::string& linkReason)
{
    // The station as its file says now: a telephone number corrected since the campaign was
    // made is the one dialled.
    COrvoConfigureDoc system;
    const std::string fileProblem = ReadStationFile(station.path, system);
    if (fileProblem.empty()) {
        const bool direct = system.m_bDirectConnection != 0;
        if (system.m_strSystemName != station.systemName || system.m_strTelephone != station.telephone ||
            direct != station.direct) {
            m_store.SetIdentity(station.id, system.m_strSystemName, system.m_strTelephone, direct);
            station.systemName = system.m_strSystemName;
            station.telephone = system.m_strTelephone;
            station.direct = direct;
        }
        if (!link.Serves(station)) return Turn::kHandedOn;
    }

    const StationRecord before = station;
    // The one row that changed, as the transaction that changed it left it.
    StationRecord changed;
    const bool shared = m_store.Shared();
    const std::int64_t attempt = m_store.BeginAttempt(station.id, link.name, station.checkFirst, Now(),
                                                      shared ? &changed : ChangedRecord(changed));
    // Taken over from a run whose lease ran out: its console is checked first.
    if (shared) station.checkFirst = changed.checkFirst;
    if (m_options.changed) m_options.changed(changed);
    LeaseKeeper lease(m_store, attempt, shared ? m_options.leaseRenewal : std::chrono::milliseconds(0));

    AttemptEnd end;
    if (!fileProblem.empty()) {
        // Nothing is sent to a station whose file cannot say what it is.
        end = RetryOrFail(station, fileProblem, false);
    } else if (ConnectOutcome connected = m_options.connect(link, station); !connected.connection) {
        if (connected.linkFailed) {
            m_store.WithdrawAttempt(attempt, before);
            station = before;
            if (m_options.changed) m_options.changed(before);
            linkReason = connected.reason;
            return Turn::kLinkLost;
        }
        end = RetryOrFail(station, connected.reason, connected.retry);
    } else if (m_schedule.Missed(Now())) {
        // The call came up after the deadline: nothing goes out, not even a sign-off.
        connected.connection->Close();
        end.state = StationState::kFailed;
        end.reason = kMissedDeadline;
        end.result = std::string("failed: ") + kMissedDeadline;
        end.counts = false;
    } else {
        if (station.checkFirst) std::this_thread::sleep_for(m_options.settle);
        SessionOptions session;
        session.timings = m_options.timings;
        session.cancel = &m_cancelLogIn;
        // What the console held goes into the system's history before anything is sent.
        std::string beforeTrouble;
        const auto keepBefore = [&](const COrvoConfigureDoc& held) {
            const HistoryResult kept = KeepHistoryCopy(held, station.path, HistoryKind::kBeforeSend,
                                                       m_options.keepHistory,
                                                       static_cast<std::time_t>(Now() / 1000));
            if (!kept.ok) beforeTrouble = "no before-send copy: " + kept.message;
        };
        const PriceSendResult sent = m_options.send({system, station.planned, *connected.connection, session,
                                                     keepBefore, StationConsoleGate(station.path)});
        // Cancelled while a silent console was being logged in to: a sign-off would be tried
        // as long again; the call is simply ended.
        const bool cancelledInLogIn = sent.status == SendStatus::kRetry && m_cancelLogIn.Cancelled() &&
                                      sent.differencesSent.empty();
        // The console's clock goes with the session that reached it (not when the console did
        // not answer, nor when another console answered).
        std::string clockNote;
        if (m_schedule.setClock && sent.status != SendStatus::kRetry && sent.status != SendStatus::kOtherConsole) {
            clockNote = SetConsoleClock(*connected.connection, [this] {
                            return static_cast<std::time_t>(Now() / 1000);
                        }).Text();
        }
        if (cancelledInLogIn) {
            connected.connection->Close();
            connected.connection.reset();
        } else {
            EndConnection(system.m_config, std::move(connected.connection), session);
        }
        switch (sent.status) {
        case SendStatus::kDone: {
            end.state = StationState::kDone;
            end.result = sent.differencesSent.empty() ? std::string("done: ") + kAlreadyHeld : "done";
            // The console holds the prices whatever happens to the file; the receipt says so.
            const std::string fileTrouble = m_options.updateSystemFiles ? UpdateSystemFile(station)
                                                                        : std::string();
            if (!fileTrouble.empty()) end.result += "; the system file was not updated: " + fileTrouble;
            end.verifiedAtMs = Now();
            break;
        }
        case SendStatus::kRetry:
            if (cancelledInLogIn) {
                // Nothing was sent, and the station waits for the next run as it was.
                end.state = before.state;
                end.nextAtMs = before.nextAtMs;
                end.reason = before.reason;
                end.result = "cancelled";
                end.counts = false;
            } else {
                end = RetryOrFail(station, sent.reason, true);
            }
            break;
        case SendStatus::kRefused:
        case SendStatus::kOtherConsole:
        case SendStatus::kNotVerified: end = RetryOrFail(station, sent.reason, false); break;
        }
        if (!beforeTrouble.empty()) end.result += "; " + beforeTrouble;
        if (!clockNote.empty()) end.result += "; " + clockNote;
        end.differencesSent = sent.differencesSent;
        end.verification = sent.verification;
        end.cells = sent.cells;
    }
    lease.Stop();
    // A retry waits its time from the end of this attempt as the journal records it.
    const std::int64_t endedMs = Now();
    if (end.state == StationState::kRetry && end.result.rfind("retry: ", 0) == 0)
        end.nextAtMs = std::max(end.nextAtMs, endedMs + m_options.retryWait.count());
    if (!EndAttemptSurely(attempt, station.id, end, endedMs, ChangedRecord(changed))) return Turn::kTaken;
    station.state = end.state;
    station.nextAtMs = end.nextAtMs;
    station.reason = end.reason;
    station.attempts += end.counts ? 1 : 0;
    station.checkFirst = false;
    if (m_options.changed) m_options.changed(changed);
    return Turn::kWorked;
}

bool CampaignRunner::EndAttemptSurely(std::int64_t attempt, std::int64_t stationId, const AttemptEnd& end,
                                      std::int64_t endedMs, StationRecord* changed)
{
    // The exchange is over: its result is written once the journal is back, and only under the
    // claim it was made with.
    for (;;) {
        try {
            m_store.EndAttempt(attempt, stationId, end, endedMs, changed);
            return true;
        } catch (const DatabaseLost&) {
            if (!Reconnect()) throw;
        } catch (const StationTaken&) {
            return false;
        }
    }
}

bool CampaignRunner::Reconnect()
{
    std::chrono::milliseconds wait = m_options.reconnectFirst;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_wake.wait_for(lock, wait, [this] { return m_cancelled; })) return false;
        lock.unlock();
        const bool back = m_store.Reconnect();
        lock.lock();
        if (back) return true;
        wait = std::min(wait * 2, m_options.reconnectLongest);
    }
}

bool CampaignRunner::RefreshShared(const CampaignLink& link, bool take)
{
    std::vector<StationRecord> open;
    try {
        for (StationRecord& station : m_store.Stations()) {
            if (station.state == StationState::kDone || station.state == StationState::kFailed) continue;
            if (link.Serves(station)) open.push_back(std::move(station));
        }
    } catch (const DatabaseLost&) {
        return Reconnect();
    }
    if (!take) return !open.empty();
    std::lock_guard lock(m_mutex);
    for (StationRecord& station : open) {
        const bool known = std::any_of(m_work.begin(), m_work.end(),
                                       [&](const StationRecord& s) { return s.id == station.id; });
        if (!known) m_work.push_back(std::move(station));
    }
    return !open.empty();
}

std::string CampaignRunner::UpdateSystemFile(const StationRecord& station) const
{
    // A file replaced meanwhile by something else (a text file) is the user's, not ours.
    if (!IsSystemFile(station.path)) return station.path + " is not a system file.";
    COrvoConfigureDoc doc;
    DocResult result = doc.OnOpenDocument(station.path);
    if (result.ok) {
        for (const PlannedPrice& price : station.planned) {
            SetPricesOf(doc.m_config, price.product, price.Over(PricesOf(doc.m_config, price.product)));
        }
        result = doc.OnSaveDocument(station.path);
    }
    if (!result.ok) return result.message + (result.detail.empty() ? "" : " (" + result.detail + ")");
    if (m_options.keepHistory) {
        const HistoryResult kept = AddHistoryEntry(doc, station.path, HistoryKind::kSent,
                                                   static_cast<std::time_t>(Now() / 1000));
        if (!kept.ok) return "no history copy: " + kept.message;
    }
    return {};
}

}  // namespace orvo::campaign
