#include "ui/database_work.h"

#include "operation/progress_dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <mutex>
#include <thread>

namespace orvo::ui {

class CDatabaseBusyDlg;

// Shared by the GUI thread and the work's thread, which may outlive the wait.
class DatabaseWorkState {
public:
    // Work's thread.
    bool Commit()
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled) m_committed = true;
        return !m_cancelled;
    }
    void Finish(std::string error)
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_error = std::move(error);
    }
    // GUI thread: false once the work has committed; it must be waited for then.
    bool Cancel()
    {
        std::lock_guard lock(m_mutex);
        // Done already: its end is on its way to the window, and stands.
        if (m_finished) return true;
        if (m_committed) return false;
        m_cancelled = true;
        connectCancel->Cancel();
        return true;
    }
    // The user gave the work up before it committed or finished: what it did after is dropped.
    bool Cancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    bool Finished(std::string& error) const
    {
        std::lock_guard lock(m_mutex);
        error = m_error;
        return m_finished;
    }

    CDatabaseBusyDlg* dialog = nullptr;  // GUI thread only: set while the busy window waits
    // Ends a connect of the work at once when the user cancels.
    const std::shared_ptr<campaign::PgConnectCancel> connectCancel = std::make_shared<campaign::PgConnectCancel>();

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    bool m_committed = false;
    bool m_finished = false;
    std::string m_error;
};

bool DatabaseWork::Commit() { return m_state->Commit(); }

campaign::PgConnectOptions DatabaseWork::Connecting() const
{
    campaign::PgConnectOptions options;
    options.cancel = m_state->connectCancel;
    return options;
}

class CDatabaseBusyDlg : public CCancellableProgressDlg {
public:
    CDatabaseBusyDlg(DatabaseWorkState& state, QWidget* parent)
        : CCancellableProgressDlg("Campaign Database", "Waiting for the campaign database...", "databaseBusyDlg",
                                  parent),
          m_state(state)
    {
    }

    // Escape, the close box and Cancel.
    void reject() override
    {
        if (!m_state.Cancel()) {
            ShowStep("The campaign database is writing it; a moment more.");
            return;
        }
        CCancellableProgressDlg::reject();
    }

private:
    DatabaseWorkState& m_state;
};

DatabaseWorkResult RunDatabaseWork(QWidget* parent, const std::string& doing,
                                   std::function<void(DatabaseWork& work)> work)
{
    auto state = std::make_shared<DatabaseWorkState>();
    CDatabaseBusyDlg busy(*state, parent);
    busy.ShowStep(doing);
    state->dialog = &busy;
    // Not joined: a server that does not answer keeps only this thread. Its end is told through
    // the application object, which outlives the window, and reaches a window still waiting.
    std::thread([state, work = std::move(work)] {
        std::string error;
        try {
            DatabaseWork token(state);
            work(token);
        } catch (const std::exception& failure) {
            error = failure.what();
            if (error.empty()) error = "failed";
        }
        state->Finish(std::move(error));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                std::string ignored;
                if (state->dialog != nullptr && state->Finished(ignored)) state->dialog->done(QDialog::Accepted);
            },
            Qt::QueuedConnection);
    }).detach();
    busy.exec();
    state->dialog = nullptr;
    DatabaseWorkResult result;
    // A cancelled connect ends at once, often before the window has closed: still cancelled.
    if (!state->Finished(result.error) || state->Cancelled()) {
        result.error.clear();
        result.end = DatabaseWorkEnd::kCancelled;
    } else if (!result.error.empty()) {
        result.end = DatabaseWorkEnd::kFailed;
    }
    return result;
}

}  // namespace orvo::ui
