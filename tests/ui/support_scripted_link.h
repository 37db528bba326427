#pragma once
// A console link for the dialog tests whose outcomes the test sets.

#include "ui/system_edit_link.h"

#include <QList>
#include <QStringList>
#include <QWidget>

namespace orvo::test {

// A console link whose outcomes the test sets; a successful send marks the document
// synchronised as the update does.
class ScriptedLink : public ui::SystemEditLink {
public:
    bool connected = false;
    bool connectSucceeds = true;
    bool choiceSucceeds = false;
    int sendResult = 0;
    COrvoConfigureDoc* doc = nullptr;
    QStringList calls;
    // Whether this widget was enabled at each call.
    QWidget* observed = nullptr;
    QList<bool> enabledDuringCalls;

    bool IsConnected() const override { return connected; }
    void Connect() override
    {
        Record("Connect");
        connected = connectSucceeds;
    }
    void ConnectChoice(QWidget*) override
    {
        Record("ConnectChoice");
        connected = choiceSucceeds;
    }
    int SendToOrvo() override
    {
        Record("Send");
        if (!connected) return 1;
        if (sendResult == 0 && doc != nullptr) {
            doc->m_bNeedsSync = 0;
            doc->m_strLastSync = "12/20/26 11:59 PM";
        }
        return sendResult;
    }
    void Disconnect() override
    {
        Record("Disconnect");
        connected = false;
    }
    Connection* connection() const override { return nullptr; }

private:
    void Record(const QString& call)
    {
        calls << call;
        if (observed != nullptr) enabledDuringCalls << observed->isEnabled();
    }
};

}  // namespace orvo::test
