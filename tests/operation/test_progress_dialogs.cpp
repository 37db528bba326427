// The progress dialogs, the About Orvo dialog and the operation log on their own.

#include "model/console_config.h"
#include "operation/about_orvo_dlg.h"
#include "operation/operation_log.h"
#include "operation/progress_dialogs.h"
#include "support/local_time.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

using orvo::CCommunicatingDlg;
using orvo::CConnectingDlg;

// Exercises the progress windows, the About Orvo dialog and the operation log without a controller
// or a console. A progress dialog is used in a fixed order: Prepare gives out a run, exec shows
// the window, and Finish with that run ends exec and supplies its return value. Since exec blocks,
// the tests queue keys and results on a timer of 0 ms, or deliver them before exec to play a very
// fast worker. The log tests work in temporary folders and compare what is on disk.
class TestProgressDialogs : public QObject {
    Q_OBJECT

private slots:
    void communicatingIgnoresEscapeAndTheCloseBox();
    void communicatingTexts_data();
    void communicatingTexts();
    void resultBeforeTheWindowEndsItOnceShown();
    void resultOfAnEarlierRunIsIgnored();
    void cancelEndsConnectingWithTwo();
    void aboutOrvoShowsTheIdentificationAsReceived();
    void aboutOrvoKeysLeaveTheConsolesMakerSelected();
    void logWithoutFolderIsOff();
    void logEntriesAreStampedAndSeparated();
    void logInUseIsNotEmptiedBySecondRun();
    void communicatingKeepsOneSizeThatHoldsEveryText();
};

void TestProgressDialogs::communicatingIgnoresEscapeAndTheCloseBox()
{
    CCommunicatingDlg dialog;
    // The run identifies this use of the dialog; Finish has to name it for its result to count.
    const auto run = dialog.Prepare();
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());
        // Neither Escape nor closing ended the window, so this result is what exec returns. Had
        // one of them got through, the value would differ from kWorkerSucceeded.
        dialog.Finish(run, orvo::kWorkerSucceeded);
    });
    QCOMPARE(dialog.exec(), orvo::kWorkerSucceeded);
}

void TestProgressDialogs::communicatingTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("113") << 113 << "Sending updated configuration to the Orvo. Please wait..." << 0;
    QTest::newRow("114") << 114 << "Retrieving current configuration from the Orvo. Please wait..." << 0;
    QTest::newRow("115") << 115 << "Disconnecting from the Orvo. Please wait..." << 0;
    // 116 lies just past the known texts 113 to 115: SetMessage answers 1 instead of 0 and the
    // message stays empty.
    QTest::newRow("unknown") << 116 << "" << 1;
}

void TestProgressDialogs::communicatingTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(int, result);
    CCommunicatingDlg dialog;
    QCOMPARE(dialog.SetMessage(id), result);
    QCOMPARE(dialog.MessageText(), text);
    dialog.ResetCancel();
    QVERIFY(!dialog.IsCancelled());
}

void TestProgressDialogs::resultBeforeTheWindowEndsItOnceShown()
{
    CCommunicatingDlg dialog;
    const auto run = dialog.Prepare();
    // The worker is done before exec has been called. The dialog must keep the result and end as
    // soon as it is shown; a result lost here would leave exec waiting for good.
    dialog.Finish(run, orvo::kWorkerFailed);
    QCoreApplication::processEvents();  // delivered while no window is up
    dialog.ShowProgress(4, 13, "Item 4 of 13: hose assignment");
    QCOMPARE(dialog.exec(), orvo::kWorkerFailed);
    QCOMPARE(orvo::test::Child<QLabel>(dialog, "stepLabel")->text(),
             QStringLiteral("Item 4 of 13: hose assignment"));
    // Progress reported before the window was up must not be lost either: step 4 of 13 puts the
    // bar at 4.
    QCOMPARE(orvo::test::Child<QProgressBar>(dialog, "progressBar")->value(), 4);
}

void TestProgressDialogs::resultOfAnEarlierRunIsIgnored()
{
    CConnectingDlg dialog;
    const auto old = dialog.Prepare();
    const auto current = dialog.Prepare();
    QTimer::singleShot(0, &dialog, [&] {
        // The second Prepare made the first run stale. Its result is delivered first, so if it
        // were accepted, exec would return kWorkerFailed.
        dialog.Finish(old, orvo::kWorkerFailed);
        dialog.Finish(current, orvo::kWorkerSucceeded);
    });
    QCOMPARE(dialog.exec(), orvo::kWorkerSucceeded);
}

void TestProgressDialogs::cancelEndsConnectingWithTwo()
{
    CConnectingDlg dialog;
    // The run is not kept, as no worker reports here: Escape alone has to end this window, unlike
    // the Communicating one.
    dialog.Prepare();
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), orvo::kDialogCancelled);
}

void TestProgressDialogs::aboutOrvoShowsTheIdentificationAsReceived()
{
    orvo::ConsoleConfig config;
    config.pumpMaker = static_cast<int>(orvo::PumpMaker::kTokheim);
    // Seven characters and three trailing blanks make ten. The label must show the blanks too, as
    // nothing is trimmed.
    std::copy_n("ORV 4.1   ", 10, config.firmwareVersion.begin());
    // Only five characters of the field are filled; the label must end after them.
    std::copy_n("SN-42", 5, config.serialNumber.begin());
    orvo::CAboutOrvoDlg dialog(config);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Orvo"));
    QCOMPARE(orvo::test::Child<QLabel>(dialog, "firmwareVersionLabel")->text(), QStringLiteral("ORV 4.1   "));
    QCOMPARE(orvo::test::Child<QLabel>(dialog, "serialNumberLabel")->text(), QStringLiteral("SN-42"));
    auto* makers = orvo::test::Child<QListWidget>(dialog, "pumpMakerList");
    QCOMPARE(makers->count(), 6);
    QCOMPARE(makers->currentItem()->text(), QStringLiteral("Tokheim"));
    // Readable (not greyed out) but not for choosing: neither a click nor a key changes it.
    QVERIFY(makers->isEnabled());
    dialog.show();
    // The height and scroll bar checks below need a window that has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Mouse events pass through the viewport, so a click cannot select another row although the
    // list is enabled.
    QVERIFY(makers->viewport()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(makers->focusPolicy(), Qt::NoFocus);
    for (int i = 0; i < 6; ++i) {
        // Walks the focus through the dialog; the list must not take it at any of the six steps.
        QTest::keyClick(&dialog, Qt::Key_Tab);
        QVERIFY(dialog.focusWidget() != makers);
    }
    QVERIFY(makers->currentItem()->isSelected());
    // As tall as its six rows, no scrolling.
    QVERIFY(makers->viewport()->height() >= 6 * makers->sizeHintForRow(0));
    QVERIFY(!makers->verticalScrollBar()->isVisible());
}

// Its label's mnemonic takes the focus to the list (a screen reader names the maker there), and
// no key moves the selection on from the console's maker.
// No key moves the selection on from the console's maker, also a key that reaches the list
// itself (as one sent by assistive technology does).
void TestProgressDialogs::aboutOrvoKeysLeaveTheConsolesMakerSelected()
{
    orvo::ConsoleConfig config;
    config.pumpMaker = static_cast<int>(orvo::PumpMaker::kTokheim);
    orvo::CAboutOrvoDlg dialog(config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* makers = orvo::test::Child<QListWidget>(dialog, "pumpMakerList");
    // Each key is tried twice: sent to the dialog, as a user would press it, and sent straight to
    // the list.
    const QList<QWidget*> targets{&dialog, makers};
    for (QWidget* target : targets) {
        // Besides the cursor keys this covers N, as item views jump to a row by its first letter,
        // and Space, which can change the selection of the current row.
        for (const Qt::Key key :
             {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_N, Qt::Key_Space}) {
            QTest::keyClick(target, key);
            QCOMPARE(makers->currentItem()->text(), QStringLiteral("Tokheim"));
            QVERIFY(makers->currentItem()->isSelected());
            // Current row and selected rows are separate things in a Qt list, so both are checked,
            // and that no second row has joined the selection.
            QCOMPARE(makers->selectedItems().size(), 1);
        }
    }
    QVERIFY(dialog.isVisible());
    // Enter still closes the dialog.
    QTest::keyClick(makers, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
}

void TestProgressDialogs::logWithoutFolderIsOff()
{
    orvo::test::TempFolder dir;
    orvo::OperationLog log;
    // Open does not create the missing folder; it reports failure and the log stays off.
    QVERIFY(!log.Open(dir.filePath(QStringLiteral("missing")).toStdString()));
    QCOMPARE(log.WriteLog("text"), 2);
    // 2 means that no log is open and 1 that there is no text. The log is off here as well, so the
    // null text is checked first.
    QCOMPARE(log.WriteLog(nullptr), 1);
}

void TestProgressDialogs::logEntriesAreStampedAndSeparated()
{
    orvo::test::TempFolder dir;
    orvo::OperationLog log;
    QVERIFY(log.Open(dir.path().toStdString()));
    const std::time_t stamp = orvo::test::LocalTime(2009, 3, 16, 14, 5, 1);
    // A fixed clock makes the stamps predictable, so that the whole file can be compared.
    log.SetClock([stamp] { return stamp; });
    QCOMPARE(log.WriteLog("Running ConnectThread()..."), 0);
    QCOMPARE(log.WriteLog("Running LogIn()..."), 0);
    log.Close();
    std::ifstream in(dir.filePath(QStringLiteral("OrvoConfigure.log")).toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // 16 March 2009, 14:05:01 is written as "03-16-09 14:05:01". Each entry starts with a line
    // break and ends with one, which leaves an empty line between two entries.
    QCOMPARE(text.str(), std::string("\n03-16-09 14:05:01 Running ConnectThread()...\n"
                                     "\n03-16-09 14:05:01 Running LogIn()...\n"));
}

namespace {
// Opens the file anew at each call, so while a log is still open it finds just what has already
// reached the disk.
std::string FileText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

void TestProgressDialogs::logInUseIsNotEmptiedBySecondRun()
{
    orvo::test::TempFolder dir;
    const std::string folder = dir.path().toStdString();
    const QString first = dir.filePath(QStringLiteral("OrvoConfigure.log"));
    orvo::OperationLog running;
    QVERIFY(running.Open(folder));
    QCOMPARE(running.Path(), first.toStdString());
    QCOMPARE(running.WriteLog("Running ConnectThread()..."), 0);

    // Two more starts while it runs: each gets a log of its own, the first log stays whole.
    {
        orvo::OperationLog second;
        orvo::OperationLog third;
        // Both logs stay open together with the first, so the third start finds two names taken
        // and goes on to "-3".
        QVERIFY(second.Open(folder));
        QVERIFY(third.Open(folder));
        QCOMPARE(second.Path(), dir.filePath(QStringLiteral("OrvoConfigure-2.log")).toStdString());
        QCOMPARE(third.Path(), dir.filePath(QStringLiteral("OrvoConfigure-3.log")).toStdString());
        QCOMPARE(second.WriteLog("second"), 0);
    }
    QVERIFY(FileText(first).find("Running ConnectThread()...") != std::string::npos);
    QCOMPARE(running.WriteLog("Running LogIn()..."), 0);
    // Read while the log is still open: an entry must be on disk as soon as WriteLog returns. It
    // also shows that the two other logs, closed by now, did not disturb this one.
    QVERIFY(FileText(first).find("Running LogIn()...") != std::string::npos);

    // Once the running program has ended, the next start has the first log again, empty.
    running.Close();
    orvo::OperationLog next;
    QVERIFY(next.Open(folder));
    QCOMPARE(next.Path(), first.toStdString());
    // Opening starts the file afresh, so both lines of the ended run are gone.
    QCOMPARE(FileText(first), std::string());
}

void TestProgressDialogs::communicatingKeepsOneSizeThatHoldsEveryText()
{
    CCommunicatingDlg dialog;
    dialog.SetMessage(CCommunicatingDlg::kRetrievingText);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    // Equal minimum and maximum mean a fixed size, so no text can make the window grow or shrink.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // The caption is drawn by the window system, so its width is estimated with the dialog's font
    // in bold. The window has to be wider than that or the title would be cut off.
    QFont caption = dialog.font();
    caption.setBold(true);
    QVERIFY(size.width() > QFontMetrics(caption).horizontalAdvance(dialog.windowTitle()));

    auto* message = orvo::test::Child<QLabel>(dialog, "messageLabel");
    auto* step = orvo::test::Child<QLabel>(dialog, "stepLabel");
    for (const int id : {CCommunicatingDlg::kSendingText, CCommunicatingDlg::kRetrievingText,
                         CCommunicatingDlg::kDisconnectingText}) {
        dialog.SetMessage(id);
        // Both lines of the message fit, neither is clipped.
        QVERIFY2(message->heightForWidth(message->width()) <= message->height(), qPrintable(message->text()));
        // Room for two lines is kept even when a text would need only one, so that changing the
        // message moves nothing.
        QVERIFY(message->height() >= 2 * message->fontMetrics().lineSpacing());
        QCOMPARE(dialog.size(), size);
    }
    // A short text, the longest one and a very short one take turns, so both growing and shrinking
    // would be noticed.
    const char* steps[] = {"Item 1 of 12: console setup", CCommunicatingDlg::kLongestStepText,
                           "Item 12 of 13: pump service types, pump 16 of 16", "Item 3 of 13: x"};
    int n = 0;
    for (const char* text : steps) {
        // The position counts 1 to 4 whatever the texts say; only the width of the text matters
        // here.
        dialog.ShowProgress(++n, 13, text);
        // The text may reach the label through the event loop, so it is waited for before anything
        // is measured.
        QTRY_COMPARE(step->text(), QString::fromLatin1(text));
        QCOMPARE(dialog.size(), size);
        QVERIFY(step->width() >= step->fontMetrics().horizontalAdvance(step->text()));
    }
    // A total of 0 with an empty text hides the step line; the window must keep its size without
    // it.
    dialog.ShowProgress(0, 0, "");
    QTRY_VERIFY(!step->isVisible());
    QCOMPARE(dialog.size(), size);
}

QTEST_MAIN(TestProgressDialogs)
#include "test_progress_dialogs.moc"
