/*
 * Collects trace events from any thread and passes them on as signals from the hub's own thread.
 * Each tracer calls Add, which puts the event in a bounded history and a pending list under one
 * mutex; Drain later swaps that list out and emits its events in order.
 */
#include "operation/protocol_trace_hub.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvo {

namespace {
constexpr std::size_t kKeptEvents = 20000;
}

ProtocolTraceHub& ProtocolTraceHub::Instance()
{
    static ProtocolTraceHub* hub = [] {
        qRegisterMetaType<orvo::TraceEvent>();
        return new ProtocolTraceHub;  // lives as long as the process
    }();
    return *hub;
}

ProtocolTraceHub::ProtocolTraceHub()
{
    // A queued Drain runs on the thread the hub lives in, so a hub first asked for by a worker has
    // to move.
    if (QCoreApplication::instance() != nullptr) moveToThread(QCoreApplication::instance()->thread());
    m_tracer = std::make_shared<FrameTracer>([this](const TraceEvent& e) { Add(e); });
}

void ProtocolTraceHub::StartConnection(const std::string& link)
{
    auto tracer = std::make_shared<FrameTracer>([this](const TraceEvent& e) { Add(e); });
    {
        std::lock_guard lock(m_mutex);
        m_tracer = tracer;
        m_link = link;
    }
    // Outside the lock, because the tracer's callback is Add, which takes the same non-recursive
    // mutex.
    tracer->Note("connection to " + link);
}

std::string ProtocolTraceHub::Link() const
{
    std::lock_guard lock(m_mutex);
    return m_link;
}

MessageTransfer::Hooks ProtocolTraceHub::Hooks()
{
    std::shared_ptr<FrameTracer> tracer;
    {
        std::lock_guard lock(m_mutex);
        tracer = m_tracer;
    }
    // The hooks keep their tracer alive even after the next connection replaced it.
    return FrameTracer::OwningHooks(tracer);
}

std::vector<TraceEvent> ProtocolTraceHub::History() const
{
    std::lock_guard lock(m_mutex);
    return m_history;
}

void ProtocolTraceHub::Add(const TraceEvent& event)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Drops the oldest 2000 at once, so the shift of the other 18000 is not paid on every
        // event.
        if (m_history.size() == kKeptEvents)
            m_history.erase(m_history.begin(), m_history.begin() + kKeptEvents / 10);
        m_history.push_back(event);
        // Only the event that finds the list empty posts a Drain; later ones ride along.
        wake = m_pending.empty();
        m_pending.push_back(event);
    }
    // By name, so nothing of ours is allocated on this thread and freed on the other.
    if (wake) QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void ProtocolTraceHub::Drain()
{
    std::vector<TraceEvent> events;
    {
        std::lock_guard lock(m_mutex);
        events.swap(m_pending);
    }
    for (const TraceEvent& e : events) emit eventAdded(e);
}

}  // namespace orvo
