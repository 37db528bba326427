#include "operation/gui_queue.h"

#include <QMetaObject>

namespace orvo {

void GuiQueue::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    // By name, so nothing of ours is allocated on this thread and freed on the other.
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void GuiQueue::Drain()
{
    // One item per posted call: the GUI thread then runs what several queues were given in the
    // order it was given (a link's "online" before the dialog's result posted after it).
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        if (m_work.empty()) return;
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    work();
}

}  // namespace orvo
