#pragma once
// Hands work from a worker thread to the GUI thread. The work items travel through a queue
// under a standard mutex and the GUI thread is only woken by Qt, so the hand-over is visible to
// the thread sanitizer even though the Qt libraries themselves are not instrumented.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace orvo {

class GuiQueue : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that creates it (the GUI thread).
    explicit GuiQueue(QObject* parent = nullptr) : QObject(parent) {}

    // Any thread: runs `work` on the GUI thread soon, in the order posted, also among the work
    // posted to other queues.
    void Post(std::function<void()> work);

private:
    Q_INVOKABLE void Drain();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};

}  // namespace orvo
