// Work handed to the GUI thread runs in the order it was handed over, also when it goes
// through several queues (a link's state and its progress dialog's result).
#include "operation/gui_queue.h"

#include <QCoreApplication>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

class TestGuiQueue : public QObject {
    Q_OBJECT

private slots:
    void workPostedToTwoQueuesRunsInTheOrderPosted()
    {
        orvo::GuiQueue link;
        orvo::GuiQueue dialog;
        std::vector<std::string> ran;
        std::thread worker([&] {
            dialog.Post([&] { ran.push_back("dialog: step"); });
            link.Post([&] { ran.push_back("link: online"); });
            dialog.Post([&] { ran.push_back("dialog: result"); });
        });
        worker.join();
        QCoreApplication::processEvents();
        const std::vector<std::string> expected = {"dialog: step", "link: online", "dialog: result"};
        QCOMPARE(ran, expected);
    }
};

QTEST_MAIN(TestGuiQueue)
#include "test_gui_queue.moc"
