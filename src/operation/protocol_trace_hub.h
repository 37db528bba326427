#pragma once
// Where the desktop program's frames go for the Protocol Trace window: one tracer for the
// process, restarted (time 0) at every connection, whose events reach the GUI thread as
// queued signals. Worker threads install its hooks on their engines.

#include "protocol/frame_trace.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvo {

class ProtocolTraceHub : public QObject {
    Q_OBJECT
public:
    static ProtocolTraceHub& Instance();

    // Time 0 of the trace; a note names the link. Any thread.
    void StartConnection(const std::string& link);
    // Hooks for an engine of the current connection. Any thread.
    MessageTransfer::Hooks Hooks();
    // What the last StartConnection named; empty before the first.
    std::string Link() const;
    // Everything since the program started, for a window opened late (the latest 20000 events).
    std::vector<TraceEvent> History() const;

signals:
    // Queued to the hub's thread (the GUI thread).
    void eventAdded(const orvo::TraceEvent& event);

private:
    ProtocolTraceHub();
    void Add(const TraceEvent& event);
    Q_INVOKABLE void Drain();

    mutable std::mutex m_mutex;
    std::shared_ptr<FrameTracer> m_tracer;
    std::string m_link;
    std::vector<TraceEvent> m_history;
    std::vector<TraceEvent> m_pending;  // for the GUI thread
};

}  // namespace orvo

Q_DECLARE_METATYPE(orvo::TraceEvent)
