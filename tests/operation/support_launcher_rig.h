#pragma once
// What the launcher tests share: short waits, the document, messages and operation log a
// controller works on, what it showed and announced, and the check that a Cancel ends a wait.

#include "model/orvo_configure_doc.h"
#include "operation/link_controller.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::test {

// Every wait short; TestLinkController::productionTimings pins the production ones.
inline Timings ShortTimings()
{
    using namespace std::chrono_literals;
    Timings timings;
    timings.linkTimeout = 200ms;
    timings.updatePause = 0ms;
    timings.modemWait = 10ms;
    timings.wakeUpPause = 10ms;
    return timings;
}

class LauncherRig {
protected:
    // A document with nothing in it, no messages, no dialogs or link states, and the log open
    // in the rig's folder.
    void ResetRig()
    {
        QVERIFY(m_dir.isValid());
        m_doc.DeleteContents();
        m_doc.SetModifiedFlag(false);
        m_messages.Clear();
        m_modalShown.clear();
        m_linkStates.clear();
        QVERIFY(m_log.Open(m_dir.path().toStdString()));
    }

    // A controller on the rig's document with the short waits; its modal dialogs are recorded
    // instead of shown, and so are the link states it announces.
    std::unique_ptr<LinkController> NewController()
    {
        auto link = std::make_unique<LinkController>(m_doc, m_messages, m_log, nullptr);
        link->SetTimings(ShortTimings());
        link->SetModalRunner([this](QDialog& dialog) {
            m_modalShown.push_back(dialog.objectName());
            return 0;
        });
        QObject::connect(link.get(), &LinkController::linkStateChanged, link.get(),
                         [this](bool online) { m_linkStates.push_back(online); });
        return link;
    }

    // `start` with Cancel pressed in `dialog` `after` it began: it ends with kDone within `limit`
    // (else `why`), the user is told `told` alone, and no link is left.
    void CheckCancelEnds(LinkController& link, QDialog& dialog, std::chrono::milliseconds after,
                         const std::function<LinkResult()>& start, std::chrono::milliseconds limit,
                         const char* why, const std::string& told)
    {
        QTimer::singleShot(after, &link, [&dialog] { dialog.reject(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(start(), LinkResult::kDone);
        QVERIFY2(clock.elapsed() < limit.count(), why);
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{told});
        QVERIFY(!link.IsConnected());
        QVERIFY(link.connection() == nullptr);
    }

    TempFolder m_dir;
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
    OperationLog m_log;
    QStringList m_modalShown;
    std::vector<bool> m_linkStates;
};

}  // namespace orvo::test
