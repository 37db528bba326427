#pragma once
// A call to the campaign database made off the GUI thread. A server that is slow, or that takes
// the connection and never answers, holds only the call's own thread: meanwhile the busy window
// ("Campaign Database", modal over the work) keeps the program going and offers Cancel, which
// ends the wait at once. A connect made with Connecting() ends with it; any other call goes on
// alone and what it brings is dropped, so the work owns (or shares) everything it touches. Work that changes the
// database asks Commit() first: once it has, Cancel waits for it, so nothing is left half-known.

#include "campaign/pg_connection.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace orvo::ui {

class DatabaseWorkState;

// What the work sees of the wait.
class DatabaseWork {
public:
    explicit DatabaseWork(std::shared_ptr<DatabaseWorkState> state) : m_state(std::move(state)) {}
    // Before the first change: false when the user has cancelled (change nothing then).
    bool Commit();
    // For the work's connects: the production time-out, and a cancel that Cancel raises.
    campaign::PgConnectOptions Connecting() const;

private:
    std::shared_ptr<DatabaseWorkState> m_state;
};

enum class DatabaseWorkEnd { kDone, kFailed, kCancelled };

struct DatabaseWorkResult {
    DatabaseWorkEnd end = DatabaseWorkEnd::kDone;
    std::string error;  // what the work threw
};

// Runs work on a thread of its own and waits for it in the busy window, whose line says what is
// being done ("Opening the price change spring in postgresql://..."). GUI thread only.
DatabaseWorkResult RunDatabaseWork(QWidget* parent, const std::string& doing,
                                   std::function<void(DatabaseWork& work)> work);

}  // namespace orvo::ui
