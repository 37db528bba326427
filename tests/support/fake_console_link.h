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
    LinkResult retrieveResult = LinkResult::kDone;
    LinkResult sendResult = LinkResult::kDone;
    LinkResult compareResult = LinkResult::kDone;
    std::vector<FieldDifference> differences;          // what a compare finds
    ChangeSet changes;                                 // what a send of changes reads; no steps: nothing differs
    LinkResult sendChangesResult = LinkResult::kDone;  // once confirmed
    std::optional<bool> confirmed;                     // the confirmation's answer, once asked
    Connection* openConnection = nullptr;              // for the passwords and date/time dialogs
    COrvoConfigureDoc* doc = nullptr;
    std::function<void()> duringSend;  // what happens elsewhere while a send runs
    // "Connect", "ConnectChoice", "Retrieve", "Send", "SendChanges", "Compare", "Disconnect"
    QStringList calls;
    // Whether this widget was enabled at each call.
    QWidget* observed = nullptr;
    QList<bool> enabledDuringCalls;

    bool IsConnected() const override { return connected; }
    LinkResult Connect() override
    {
        Record("Connect");
        connected = connectSucceeds;
        return LinkResult::kDone;
    }
    LinkResult ConnectChoice(QWidget*) override
    {
        Record("ConnectChoice");
        connected = choiceSucceeds;
        return LinkResult::kDone;
    }
    LinkResult RetrieveFromOrvo() override
    {
        Record("Retrieve");
        return connected ? retrieveResult : LinkResult::kNoConnection;
    }
    LinkResult SendToOrvo() override
    {
        Record("Send");
        if (!connected) return LinkResult::kNoConnection;
        if (duringSend) duringSend();
        if (sendResult == LinkResult::kDone && doc != nullptr) {
            doc->MarkInSync();
            doc->m_strLastSync = "12/20/26 11:59 PM";
        }
        return sendResult;
    }
    LinkResult SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm) override
    {
        Record("SendChanges");
        if (!connected) return LinkResult::kNoConnection;
        if (changes.plan.Empty()) return LinkResult::kDone;
        confirmed = confirm(changes);
        return *confirmed ? sendChangesResult : LinkResult::kNothingSent;
    }
    LinkResult CompareWithOrvo(std::vector<FieldDifference>& out) override
    {
        Record("Compare");
        if (!connected) return LinkResult::kNoConnection;
        if (compareResult == LinkResult::kDone) out = differences;
        return compareResult;
    }
    LinkResult Disconnect() override
    {
        Record("Disconnect");
        connected = false;
        return LinkResult::kDone;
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
