#include "ui/dialogs/busy_command.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <thread>

namespace orvo::ui {

CommandResult RunBusyCommand(QWidget* dialog, const std::function<CommandResult()>& command)
{
    QPointer<QWidget> guard(dialog);
    const bool wasEnabled = dialog->isEnabled();
    dialog->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    CommandResult result;
    QEventLoop loop;
    std::thread worker([&] {
        result = command();
        // Queued: the loop may not have started yet, and quit must run on its own thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // User input to other windows is blocked by the modal dialog; only painting and timers run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();

    QApplication::restoreOverrideCursor();
    if (guard) guard->setEnabled(wasEnabled);
    return result;
}

}  // namespace orvo::ui
