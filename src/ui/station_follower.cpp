#include "ui/station_follower.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <thread>

namespace orvo::ui {

using campaign::StationRecord;

struct FollowerState {
    std::shared_ptr<campaign::CampaignJournal> store;
    std::chrono::milliseconds look;
    std::chrono::milliseconds retry;
    StationFollower::Shown shown;  // called on the GUI thread only, while not stopped
    std::shared_ptr<std::mutex> handOver = std::make_shared<std::mutex>();

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    bool readAll = true;

    bool Stopped()
    {
        std::lock_guard lock(mutex);
        return stopped;
    }

    // To the GUI thread; dropped there once the window has stopped following.
    static void Post(const std::shared_ptr<FollowerState>& state,
                     std::function<void(StationFollower::Shown&)> call)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, call = std::move(call)] {
                if (!state->Stopped()) call(state->shown);
            },
            Qt::QueuedConnection);
    }

    // One look: every station, or those announced. Throws what the store throws.
    static void Read(const std::shared_ptr<FollowerState>& state, bool all)
    {
        // Listening begins before the first read, so no change falls between the two.
        campaign::CampaignJournal::StationChanges changes = state->store->TakeChangedStations();
        std::lock_guard order(*state->handOver);
        if (all || changes.all) {
            std::vector<StationRecord> stations = state->store->Stations();
            Post(state, [stations = std::move(stations)](StationFollower::Shown& shown) { shown.all(stations); });
            return;
        }
        for (const std::int64_t id : changes.stations) {
            if (std::optional<StationRecord> station = state->store->Station(id)) {
                Post(state,
                     [station = std::move(*station)](StationFollower::Shown& shown) { shown.one(station); });
            }
        }
    }

    static void Run(const std::shared_ptr<FollowerState>& state)
    {
        std::unique_lock lock(state->mutex);
        for (;;) {
            if (!state->readAll)
                state->wake.wait_for(lock, state->look, [&] { return state->stopped || state->readAll; });
            if (state->stopped) return;
            const bool all = state->readAll;
            state->readAll = false;
            lock.unlock();
            std::string reason;
            try {
                Read(state, all);
            } catch (const campaign::DatabaseLost& lost) {
                reason = lost.what();
                state->store->Reconnect();
            } catch (const campaign::CampaignStoreError& error) {
                reason = error.what();
            }
            lock.lock();
            if (reason.empty()) continue;
            Post(state, [reason](StationFollower::Shown& shown) { shown.failed(reason); });
            state->wake.wait_for(lock, state->retry, [&] { return state->stopped; });
            state->readAll = true;
        }
    }
};

StationFollower::StationFollower(std::shared_ptr<campaign::CampaignJournal> store, std::chrono::milliseconds look,
                                 std::chrono::milliseconds retry, Shown shown)
    : m_state(std::make_shared<FollowerState>())
{
    m_state->store = std::move(store);
    m_state->look = look;
    m_state->retry = retry;
    m_state->shown = std::move(shown);
    std::thread([state = m_state] { FollowerState::Run(state); }).detach();
}

StationFollower::~StationFollower()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
    }
    m_state->wake.notify_all();
}

void StationFollower::ReadAll()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->readAll = true;
    }
    m_state->wake.notify_all();
}

std::shared_ptr<std::mutex> StationFollower::HandOver() const { return m_state->handOver; }

}  // namespace orvo::ui
