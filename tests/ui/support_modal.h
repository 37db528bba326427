#pragma once
// Acts on the next modal dialog or message box as soon as it is shown, from the event loop that
// the dialog's exec() runs, so tests can drive real modal boxes without timers or sleeps.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

namespace orvo::test {

class ModalWatcher : public QObject {
public:
    using Handler = std::function<void(QDialog*)>;

    ModalWatcher() { qApp->installEventFilter(this); }
    ~ModalWatcher() override { qApp->removeEventFilter(this); }

    // Handlers run in order, one per modal dialog shown.
    void Then(Handler handler) { m_handlers.push_back(std::move(handler)); }
    int Pending() const { return static_cast<int>(m_handlers.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_handlers.empty()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog != nullptr && dialog->isModal()) {
                Handler handler = std::move(m_handlers.front());
                m_handlers.erase(m_handlers.begin());
                QTimer::singleShot(0, dialog, [dialog, handler] { handler(dialog); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<Handler> m_handlers;
};

}  // namespace orvo::test
