// The desktop messages service shows real boxes: icon, text, detail, buttons and the answer,
// from the GUI thread and from a worker thread.
#include "operation/progress_dialogs.h"
#include "operation/qt_messages.h"
#include "support_modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace orvo;
using orvo::test::ModalWatcher;

// Lets QVariant hold these enums, which addColumn and QFETCH need for the test tables. The macro
// has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(orvo::MessageIcon)
Q_DECLARE_METATYPE(orvo::MessageButtons)
Q_DECLARE_METATYPE(orvo::MessageAnswer)

namespace {

// A copy of what the box showed. The box is closed by the time a test makes its comparisons, so
// the values are taken while it is still up.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informative;
    QString title;
    QMessageBox::StandardButtons buttons;
};

// Records the box and clicks the given button.
ModalWatcher::Handler Click(Seen& seen, QMessageBox::StandardButton button)
{
    // Holds seen by reference, so the Seen object must live until the box has been answered. The
    // button is copied.
    return [&seen, button](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box != nullptr);
        seen = {box->icon(), box->text(), box->informativeText(), box->windowTitle(), box->standardButtons()};
        // The click ends the modal loop of the box, which lets the blocked Show call return. The
        // properties are read before it for that reason.
        box->button(button)->click();
    };
}

}  // namespace

// A message call blocks until its box is answered, so each test queues its handlers on a
// ModalWatcher first. Each modal window that opens takes the next handler, and nested windows need
// theirs queued in opening order.
class TestQtMessages : public QObject {
    Q_OBJECT
private slots:
    // The button and the icon travel as int and are cast back in the test, so the Qt enums need no
    // column type of their own.
    void showsBoxAndReturnsAnswer_data()
    {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("expectedIcon");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("error ok") << MessageIcon::kError << MessageButtons::kOk << int(QMessageBox::Ok)
                                  << int(QMessageBox::Critical) << MessageAnswer::kOk;
        QTest::newRow("information ok") << MessageIcon::kInformation << MessageButtons::kOk << int(QMessageBox::Ok)
                                        << int(QMessageBox::Information) << MessageAnswer::kOk;
        QTest::newRow("warning yes/no/cancel")
            << MessageIcon::kWarning << MessageButtons::kYesNoCancel << int(QMessageBox::Cancel)
            << int(QMessageBox::Warning) << MessageAnswer::kCancel;
        QTest::newRow("question no") << MessageIcon::kQuestion << MessageButtons::kYesNo << int(QMessageBox::No)
                                     << int(QMessageBox::Question) << MessageAnswer::kNo;
    }

    void showsBoxAndReturnsAnswer()
    {
        QFETCH(MessageIcon, icon);
        QFETCH(MessageButtons, buttons);
        QFETCH(int, click);
        QFETCH(int, expectedIcon);
        QFETCH(MessageAnswer, answer);

        QtMessages messages;
        ModalWatcher watcher;
        Seen seen;
        watcher.Then(Click(seen, QMessageBox::StandardButton(click)));
        // The text comes with a Windows line end. The box must show "\n" alone, as the check on
        // the text expects.
        const MessageAnswer got = messages.Show({icon, buttons, "Line one\r\nline two", {}, {}, {}});
        QCOMPARE(got, answer);
        QCOMPARE(int(seen.icon), expectedIcon);
        QCOMPARE(seen.text, QString("Line one\nline two"));
        QCOMPARE(seen.title, QString("Orvo Configure"));
        // Checks that the clicked button was among those offered, not that the set of buttons is
        // exact.
        QVERIFY(seen.buttons.testFlag(QMessageBox::StandardButton(click)));
    }

    // The second argument of Error must appear in the informative text of the box and must not be
    // joined to the main text.
    void detailIsTheInformativeText()
    {
        QtMessages messages;
        ModalWatcher watcher;
        Seen seen;
        watcher.Then(Click(seen, QMessageBox::Ok));
        messages.Error("Connection open failed.", "Permission denied");
        QCOMPARE(seen.text, QString("Connection open failed."));
        QCOMPARE(seen.informative, QString("Permission denied"));
    }

    void defaultButtonIsTheOneAsked()
    {
        QtMessages messages;
        ModalWatcher watcher;
        QMessageBox::StandardButton chosen = QMessageBox::NoButton;
        watcher.Then([&chosen](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box != nullptr);
            // Turns the default button back into its enum value while the box still exists.
            // Clicking that same button then gives the answer Enter would give.
            chosen = box->standardButton(box->defaultButton());
            box->defaultButton()->click();
        });
        // AskYesNo gives true for Yes, so the default No comes back as false.
        QVERIFY(!messages.AskYesNo("Overwrite?", MessageAnswer::kNo, MessageIcon::kWarning));
        QCOMPARE(chosen, QMessageBox::No);
    }

    // A question that names no default still does not let Enter change anything.
    void questionWithoutDefaultTakesTheAnswerThatChangesLeast_data()
    {
        // Where Cancel is offered it is the expected default, even next to No. With only Yes and
        // No, it is No.
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes/no") << MessageButtons::kYesNo << int(QMessageBox::No);
        QTest::newRow("yes/no/cancel") << MessageButtons::kYesNoCancel << int(QMessageBox::Cancel);
        QTest::newRow("ok/cancel") << MessageButtons::kOkCancel << int(QMessageBox::Cancel);
    }

    void questionWithoutDefaultTakesTheAnswerThatChangesLeast()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(int, expected);
        QtMessages messages;
        ModalWatcher watcher;
        int chosen = QMessageBox::NoButton;
        watcher.Then([&chosen](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box != nullptr);
            chosen = box->standardButton(box->defaultButton());
            // Besides closing the box, this keeps Show from blocking for ever.
            box->defaultButton()->click();
        });
        messages.Show({MessageIcon::kQuestion, buttons, "Go on?", {}, {}, {}});
        QCOMPARE(chosen, expected);
    }

    // The worker blocks in AskYesNo while the box runs on the GUI thread, so the GUI thread has to
    // keep handling events until the answer is there.
    void workerThreadGetsTheAnswerFromTheGuiThread()
    {
        QtMessages messages;
        ModalWatcher watcher;
        Seen seen;
        watcher.Then(Click(seen, QMessageBox::No));
        std::atomic<bool> done = false;
        bool answer = true;
        bool workerIsGui = true;
        // The default is Yes but the handler clicks No. A result of false therefore comes from the
        // click and not from the default.
        std::thread worker([&] {
            workerIsGui = QThread::currentThread() == qApp->thread();
            answer = messages.AskYesNo("Continue?", MessageAnswer::kYes);
            // Set last, so once the GUI thread sees it, the two plain bools written before it can
            // be read.
            done = true;
        });
        // Runs the event loop while it waits. Joining the worker straight away would block the GUI
        // thread, the box could not appear and both threads would wait for each other.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        worker.join();
        QVERIFY(!workerIsGui);
        QCOMPARE(answer, false);
        QCOMPARE(seen.text, QString("Continue?"));
        QCOMPARE(int(seen.icon), int(QMessageBox::Question));
    }

    // The service was given owner as its parent, yet the box must belong to the modal dialog above
    // it, which would otherwise block input to a box under owner.
    void boxIsOwnedByTheModalDialogShowing()
    {
        QWidget owner;
        QtMessages messages(&owner);
        QDialog dialog(&owner);
        dialog.setModal(true);
        ModalWatcher watcher;
        QWidget* parentSeen = nullptr;
        // Runs inside dialog.exec(). Information blocks here until the second handler has clicked
        // OK, and only then is the dialog closed.
        watcher.Then([&](QDialog* shown) {
            QCOMPARE(shown, &dialog);
            messages.Information("Done.");
            dialog.accept();
        });
        watcher.Then([&](QDialog* box) {
            parentSeen = box->parentWidget();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        dialog.exec();
        QCOMPARE(parentSeen, &dialog);
    }

    // Once a box over a window opened from another modal window closes, the keyboard is back in
    // the window it was asked from, not in the one beneath that it blocks.
    void keyboardGoesBackToTheWindowTheBoxWasAskedFrom()
    {
        // Three levels are stacked: owner, list over it and campaign over list, each window-modal
        // to its parent. The box is asked from the top one.
        QWidget owner;
        owner.setObjectName("owner");
        QtMessages messages(&owner);
        owner.show();
        // The test rests on which window is active, so it starts only once the window system has
        // activated owner.
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QDialog list(&owner);
        list.setObjectName("list");
        list.setWindowModality(Qt::WindowModal);
        QDialog campaign(&list);
        campaign.setObjectName("campaign");
        campaign.setWindowModality(Qt::WindowModal);
        QString activeAfter;
        ModalWatcher watcher;
        watcher.Then([&](QDialog*) {
            // Blocks until the next handler accepts campaign. The list closes after that, which
            // ends the outer exec.
            campaign.exec();
            list.accept();
        });
        watcher.Then([&](QDialog*) {
            (void)QTest::qWaitForWindowActive(&campaign);
            messages.AskYesNo("The price change is still running. Stop it after the stations being worked?",
                              MessageAnswer::kNo);
            (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &campaign; }, 2000);
            // Read before campaign is accepted, since closing it would move the activation anyway.
            // No window may be active at all, so null is given a name of its own.
            activeAfter = QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->objectName()
                                                                  : QStringLiteral("none");
            campaign.accept();
        });
        // This handler answers the box from within the AskYesNo call of the one above.
        watcher.Then([&](QDialog* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); });
        list.exec();
        QCOMPARE(activeAfter, QString("campaign"));
    }

    // A box over a progress window that goes on afterwards (a worker asked it) leaves the
    // keyboard with the progress window and its Cancel, not with the window it blocks.
    void keyboardStaysWithTheProgressGoingOn()
    {
        // Both work and progress have owner as parent, so the parent links alone do not show that
        // progress was opened from work.
        QWidget owner;
        QtMessages messages(&owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QDialog work(&owner);
        work.setWindowModality(Qt::WindowModal);
        CCommunicatingDlg progress(&owner);
        QWidget* activeAfter = nullptr;
        ModalWatcher watcher;
        watcher.Then([&](QDialog*) {
            // The value Prepare returns marks this run and is handed back to Finish, so it is
            // captured by copy for the delayed call.
            const auto run = progress.Prepare();
            // Started by a timer so that it runs inside progress.exec() below. Called directly, it
            // would ask before the progress window was up.
            QTimer::singleShot(0, &progress, [&, run] {
                (void)QTest::qWaitForWindowActive(&progress);
                messages.Information("Orvo configuration retrieved successfully!");
                (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &progress; }, 2000);
                activeAfter = QApplication::activeWindow();
                // Finish comes after the active window is read, because the case under test is a
                // progress window that is still running when its box closes.
                progress.Finish(run, kWorkerSucceeded);
            });
            progress.exec();
            work.accept();
        });
        // The progress window takes a handler of its own. This empty one uses up that turn, so
        // that the next handler gets the message box.
        watcher.Then([](QDialog*) {});
        watcher.Then([&](QDialog* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
        work.exec();
        // QVERIFY2 is used because the two pointers have different types, and it puts the reason
        // in the failure text.
        QVERIFY2(activeAfter == &progress, "the keyboard left the progress window");
    }

    // A box asked for while a progress window is up goes to the window the user works in.
    void boxDuringProgressBelongsToTheWorkWindow()
    {
        QWidget owner;
        QtMessages messages(&owner);
        QDialog work(&owner);
        work.setModal(true);
        // The parent is owner and not work, so a box that simply took the progress window's parent
        // would end up on the wrong window.
        CCommunicatingDlg progress(&owner);
        ModalWatcher watcher;
        QWidget* parentSeen = nullptr;
        watcher.Then([&](QDialog* shown) {
            QCOMPARE(shown, &work);
            const auto run = progress.Prepare();
            // The box is asked from within the progress window's own loop, and Finish ends that
            // loop once the box has been answered.
            QTimer::singleShot(0, &progress, [&, run] {
                messages.Information("Orvo configuration retrieved successfully!");
                progress.Finish(run, kWorkerSucceeded);
            });
            progress.exec();
            work.accept();
        });
        // Confirms the opening order: work, then the progress window, then the box. Without this
        // handler the box handler would be given the progress window.
        watcher.Then([](QDialog* shown) { QCOMPARE(shown->objectName(), QString("communicatingDialog")); });
        watcher.Then([&](QDialog* box) {
            parentSeen = box->parentWidget();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        work.exec();
        QCOMPARE(parentSeen, &work);
        // The progress window still names work as the window it was run from after it has
        // finished.
        QCOMPARE(progress.WorkWindow(), &work);
    }
};

// Creates the QApplication that message boxes need and that qApp refers to in the thread test.
QTEST_MAIN(TestQtMessages)
#include "test_qt_messages.moc"
