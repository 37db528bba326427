#pragma once
// The messages service of the desktop program. On the GUI thread the box is shown at once;
// a worker thread hands the message to the GUI thread with a queued call and waits for the
// user's answer, so a worker never touches a widget. The box is owned by the dialog that
// is showing (or the main window), so it stays on top of the work it belongs to.

#include "messages/messages.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orvo {

// After a box closes: the keyboard goes to the window still on top of the work (the topmost
// modal window, else the box's owner). Left to the window system, it may land on a window
// beneath that a modal one blocks, and the keys go nowhere.
void ReturnKeyboard(QWidget* owner);

class QtMessages : public QObject, public Messages {
    Q_OBJECT
public:
    // Created on the GUI thread; owner is the main window (may be set later).
    explicit QtMessages(QWidget* owner = nullptr);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    MessageAnswer Show(const Message& message) override;

private:
    MessageAnswer ShowHere(const Message& message);

    QPointer<QWidget> m_owner;
};

}  // namespace orvo
