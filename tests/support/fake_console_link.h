#pragma once
// The console link of the desktop tests: the test sets each outcome and reads the calls. A
// successful send marks the document synchronised as the update does; a send of only what
// changed offers the changes the test sets to the confirmation.

#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"

#include "operation/console_link.h"
#include "protocol/send_changes.h"
#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace orvo::test {

class FakeConsoleLink : public ConsoleLink {
public:
    bool connected = false;
    bool connectSucceeds = true;
    bool choiceSucceeds = false;
    int retrieveResult = 0;
    int sendResult = 0;
    int compareResult = 0;
    std::vector<FieldDifference> differences;  // what a compare finds
    ChangeSet changes;                         // what a send of changes reads; no steps: nothing differs
    int sendChangesResult = 0;                 // once confirmed
    std::optional<bool> confirmed;             // the confirmation's answer, once asked
    Connection* openConnection = nullptr;      // for the passwords and date/time dialogs
    COrvoConfigureDoc* doc = nullptr;
    std::function<void()> duringSend;  // what happens elsewhere while a send runs
    // "Connect", "ConnectChoice", "Retrieve", "Send", "SendChanges", "Compare", "Disconnect"
    QStringList calls;
    // Whether this widget was enabled at each call.
    QWidget* observed = nullptr;
    QList<bool> enabledDuringCalls;

    bool IsConnected() const override { return connected; }
    int Connect() override
    {
        Record("Connect");
        connected = connectSucceeds;
        return 0;
    }
    int ConnectChoice(QWidget*) override
    {
        Record("ConnectChoice");
        connected = choiceSucceeds;
        return 0;
    }
    int RetrieveFromOrvo() override
    {
        Record("Retrieve");
        return connected ? retrieveResult : 1;
    }
    int SendToOrvo() override
    {
        Record("Send");
        if (!connected) return 1;
        if (duringSend) duringSend();
        if (sendResult == 0 && doc != nullptr) {
            doc->m_bNeedsSync = 0;
            doc->m_strLastSync = "12/20/26 11:59 PM";
        }
        return sendResult;
    }
    int SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) override
    {
        Record("SendChanges");
        if (!connected) return 1;
        if (changes.plan.Empty()) return 0;
        confirmed = confirm(changes);
        return *confirmed ? sendChangesResult : 3;
    }
    int CompareWithOrvo(std::vector<FieldDifference>& out) override
    {
        Record("Compare");
        if (!connected) return 1;
        if (compareResult == 0) out = differences;
        return compareResult;
    }
    int Disconnect() override
    {
        Record("Disconnect");
        connected = false;
        return 0;
    }
    Connection* connection() const override { return connected ? openConnection : nullptr; }

private:
    void Record(const QString& call)
    {
        calls << call;
        if (observed != nullptr) enabledDuringCalls << observed->isEnabled();
    }
};

}  // namespace orvo::test
