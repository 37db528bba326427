// Start-up, the main window's panes, menus and accelerators, closing and dropped files.
#include "support/scripted_messages.h"
#include "support_modal.h"
#include "support_pdf.h"
#include "support_program_rig.h"
#include "support_ui.h"

#include "operation/demo_console.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/about_dlg.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"
#include "ui/retrieve_or_edit_dlg.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QUrl>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

// Each private slot is a case that Qt Test runs by itself, with a matching _data slot supplying
// its rows. A case usually prepares files or settings, calls Start with the command line, drives
// the program through the frame, its named actions or buttons, and then reads the document, the
// title and the recorded messages. The rig's m_app, m_messages, m_files and m_dir are shared by
// all of them, and scripted answers have to be queued before the step that asks for them.
class TestMainFrame : public QObject, protected orvo::test::ProgramRig {
    Q_OBJECT

    static QStringList MenuTexts(QMenu* menu)
    {
        // Separators are left out, but the ampersands of the mnemonics stay, so a changed access
        // key fails the comparison as well as a changed caption.
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    }

private slots:
    // Qt Test calls this before every case and again before every data row, so no row sees the
    // program of the one before.
    void init() { ResetProgramRig(); }
    // A failed QVERIFY or QCOMPARE returns from the case at once, but cleanup still runs, so the
    // program is taken down here and not at the end of each case.
    void cleanup() { m_app.reset(); }

    void startWithoutArguments()
    {
        QVERIFY(Start({}));
        QVERIFY(Frame().isVisible());
        QCOMPARE(Frame().windowTitle(), QString("Untitled - Orvo Configure"));
        QCOMPARE(Frame().ConnectionText(), QString("Offline"));
        QVERIFY(Frame().MessagePane()->isReadOnly());
        // Fixed pitch as drawn: the font's own flag differs between font packages.
        const QFontMetrics metrics(Frame().MessagePane()->font());
        // Narrow and wide letters of equal total width mean equal advances, whatever the font
        // claims about itself.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
                 metrics.horizontalAdvance(QStringLiteral("WWWW")));
        QVERIFY(m_messages.Shown().empty());

        QMenu* file = orvo::test::Child<QMenu>(Frame(), "fileMenu");
        QMenu* help = orvo::test::Child<QMenu>(Frame(), "helpMenu");
        QVERIFY(file && help);
        QCOMPARE(file->title(), QString("&File"));
        QCOMPARE(MenuTexts(file), QStringList{"E&xit"});
        QCOMPARE(MenuTexts(help), QStringList{"&About Orvo Configure..."});

        // The list follows the order of the view's child objects, so the comparison covers the
        // order and number of the buttons as well as their captions.
        QStringList buttons;
        for (auto* b : Frame().View().findChildren<QPushButton*>()) buttons << b->text();
        QCOMPARE(buttons, (QStringList{"&Create New System...", "&Edit/Review Existing System...", "S&tations...",
                                       "&Program Settings...", "E&xit Program"}));
    }

    void acceleratorsArePresent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("new") << "newAction" << QKeySequence("Ctrl+N");
        QTest::newRow("open") << "openAction" << QKeySequence("Ctrl+O");
        QTest::newRow("save") << "saveAction" << QKeySequence("Ctrl+S");
        QTest::newRow("print") << "printAction" << QKeySequence("Ctrl+P");
        QTest::newRow("next pane") << "nextPaneAction" << QKeySequence("F6");
        QTest::newRow("previous pane") << "previousPaneAction" << QKeySequence("Shift+F6");
        QTest::newRow("exit") << "exitAction" << QKeySequence("Ctrl+Q");
    }
    void acceleratorsArePresent()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        QVERIFY(Start({}));
        // The File menu lists only Exit at start, so the actions are looked up by object name
        // below the frame and not through a menu.
        auto* found = Frame().findChild<QAction*>(action);
        QVERIFY(found);
        QCOMPARE(found->shortcut(), keys);
    }

    void f6MovesBetweenTheMenuAndTheMessages()
    {
        QVERIFY(Start({}));
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks below need the activation to have arrived.
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        orvo::test::Child<QAction>(Frame(), "nextPaneAction")->trigger();
        QCOMPARE(QApplication::focusWidget(), Frame().MessagePane());
        orvo::test::Child<QAction>(Frame(), "previousPaneAction")->trigger();
        // Stepping back from the message pane puts the focus on a particular button of the view,
        // not merely somewhere in it.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("createSystemButton"));
    }

    void startWithFileOpensItWithoutTheEditDialog()
    {
        const QString path = test::WriteSystem(Path("Station 7.ocf"), "Station 7", 4);
        bool editorShown = false;
        QVERIFY(Start({path}));
        Frame().View().SetSystemEditor([&] { editorShown = true; });
        QCOMPARE(Frame().windowTitle(), QString("Station 7.ocf - Orvo Configure"));
        QCOMPARE(m_app->Doc().m_strSystemName, std::string("Station 7"));
        // The document holds the full path, while the title above shows only the file name.
        QCOMPARE(QString::fromStdString(m_app->Doc().GetPathName()), path);
        QVERIFY(!m_app->Doc().IsModified());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!editorShown);
        QVERIFY(m_messages.Shown().empty());
        // The file is the first of the recent files in the File menu.
        QCOMPARE(MenuTexts(orvo::test::Child<QMenu>(Frame(), "fileMenu")),
                 (QStringList{"&1 Station 7.ocf", "E&xit"}));
    }

    void startWithFileThatCannotBeOpenedEndsTheProgram()
    {
        QVERIFY(!Start({Path("missing.ocf")}));
        // After a failed start m_app still exists and can be asked for its state; only the frame
        // is absent.
        QCOMPARE(m_app->Frame(), nullptr);
        QCOMPARE(m_messages.Shown().size(), std::size_t(1));
        QCOMPARE(m_messages.Shown()[0].icon, MessageIcon::kWarning);
    }

    void commandLineThatCannotBeCarriedOutEndsTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unknown option") << QStringList{"--no-such-option"} << 1;
        QTest::newRow("two files") << QStringList{"a.ocf", "b.ocf"} << 1;
        // Help also makes Start return false, because there is no window to run, but it counts as
        // success: the exit code tells it apart from the two errors.
        QTest::newRow("help") << QStringList{"--help"} << 0;
    }
    void commandLineThatCannotBeCarriedOutEndsTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QVERIFY(!Start(arguments));
        QCOMPARE(m_app->ExitCode(), exitCode);
        QCOMPARE(m_app->Frame(), nullptr);
    }

    void demoKeepsTheUsersSettingsApart()
    {
        // The user's settings are stored before the start with values unlike the expected demo
        // ones (modem 3 against 0, COM4 against COM1), so a demo that read them would be noticed
        // below.
        SaveProgramSettings(*SettingsScope().Open(), {3, "COM4", m_dir->path().toStdString()});
        QVERIFY(Start({"--demo"}));
        QVERIFY(m_app->DemoRequested());
        QCOMPARE(Frame().windowTitle(), QString("Untitled - Orvo Configure [demo]"));
        QVERIFY(m_app->Scope().Application() != SettingsScope().Application());
        QCOMPARE(m_app->Settings().serialPort, std::string("COM1"));
        QCOMPARE(m_app->Settings().modemIndex, 0);
        // The notice stays when a menu prompt has come and gone, and with the system's title.
        auto* notice = orvo::test::Child<QLabel>(Frame(), "demoNotice");
        QVERIFY(notice != nullptr);
        QCOMPARE(notice->text(), QString::fromLatin1(DemoConsole::StatusText()));
        // QStatusBar hides its normal widgets while a temporary message is shown. Showing and
        // clearing one checks that the notice is still there afterwards.
        Frame().statusBar()->showMessage("Exit program");
        Frame().statusBar()->clearMessage();
        // A plain QStatusBar has an empty current message after clearMessage(), so the frame has
        // to put "Ready" back by itself.
        QCOMPARE(Frame().statusBar()->currentMessage(), QString("Ready"));
        QVERIFY(notice->isVisibleTo(&Frame()));
        QCOMPARE(notice->text(), QString::fromLatin1(DemoConsole::StatusText()));
        QCOMPARE(notice->accessibleName(), notice->text());
        // The title is set on the document directly, so UpdateTitle() must be called for the
        // caption to follow; the [demo] mark has to survive that.
        m_app->Doc().SetTitle("Depot.ocf");
        Frame().UpdateTitle();
        QCOMPARE(Frame().windowTitle(), QString("Depot.ocf - Orvo Configure [demo]"));
        // Opened through the ordinary scope again, the user's settings must still hold the values
        // stored at the top, after a whole demo start.
        const ProgramSettings users = LoadProgramSettings(*SettingsScope().Open());
        QCOMPARE(users.serialPort, std::string("COM4"));
        QCOMPARE(users.modemIndex, 3);
        // The program goes first, so that it cannot write to the demo scope after that has been
        // emptied. The clearing keeps demo settings from reaching later cases.
        m_app.reset();
        DemoConsole::Scope().Open()->clear();
    }

    void startOpensTheOperationLogInTheDefaultFolder()
    {
        QVERIFY(Start({}));
        QVERIFY(m_app->Log().IsOpen());
        QCOMPARE(QString::fromStdString(m_app->Log().Path()), Path("OrvoConfigure.log"));
    }

    // A second start, even one that ends before its window, leaves the running log whole.
    void secondStartDoesNotEmptyTheRunningLog()
    {
        QVERIFY(Start({}));
        QCOMPARE(m_app->Log().WriteLog("Running ConnectThread()..."), 0);
        COrvoConfigureApp second;
        second.SetMessages(&m_messages);
        // The second program gets the same scripted messages and dialogs, so its warning about the
        // missing file is recorded and no real box waits for a click.
        second.SetFileDialogs(&m_files);
        QVERIFY(!second.InitInstance({"orvo-configure", Path("missing.ocf")}));
        // The second start fails on its file, yet it already has a log of its own: the log is
        // opened before the file is tried, and a name in use gets the suffix -2.
        QCOMPARE(QString::fromStdString(second.Log().Path()), Path("OrvoConfigure-2.log"));
        QFile log(Path("OrvoConfigure.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The first program still has this log open. Finding the line proves that the second start
        // did not truncate it, and also that WriteLog had passed the text on to the file by then.
        QVERIFY(log.readAll().contains("Running ConnectThread()..."));
    }

    void linkStateOfTheConsoleLinkReachesTheStatusBar()
    {
        QVERIFY(Start({}));
        QVERIFY(m_app->Link() != nullptr);
        // Qt signals are public, so the case emits the link's own signal and tests the connection
        // to the frame without a console.
        emit m_app->Link()->linkStateChanged(true);
        QCOMPARE(Frame().ConnectionText(), QString("Online"));
        emit m_app->Link()->linkStateChanged(false);
        QCOMPARE(Frame().ConnectionText(), QString("Offline"));
    }

    void appendMessageKeepsTheTextsOwnLineBreaks()
    {
        QVERIFY(Start({}));
        QCOMPARE(Frame().AppendMessage("Serial Number: 1234\n"), 0);
        QCOMPARE(Frame().AppendMessage("Retrieving"), 0);
        QCOMPARE(Frame().AppendMessage("... done\r\n"), 0);
        // A null string is refused with 1, where the texts above return 0, and it leaves the pane
        // as it was.
        QCOMPARE(Frame().AppendMessage(QString()), 1);
        QPlainTextEdit* pane = Frame().MessagePane();
        // "Retrieving" has no line break, so "... done" continues its line. The pair \r\n counts
        // as one break: the pane holds 20 characters for the first line and 19 for the second, 39
        // in all.
        QCOMPARE(pane->toPlainText(), QString("Serial Number: 1234\nRetrieving... done\n"));
        // The caret sits after the last break, so the next message starts on a new line.
        QCOMPARE(pane->textCursor().position(), pane->toPlainText().size());
        QCOMPARE(pane->textCursor().block().text(), QString());
    }

    void linkStateShowsOnlineOnlyWhenOnline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        QTest::newRow("online") << true << "Online";
        QTest::newRow("offline") << false << "Offline";
    }
    void linkStateShowsOnlineOnlyWhenOnline()
    {
        QFETCH(bool, online);
        QFETCH(QString, text);
        QVERIFY(Start({}));
        // Going online first makes the offline row a real change; otherwise it would pass on the
        // caption the window starts with.
        Frame().OnLinkState(true);
        Frame().OnLinkState(online);
        QCOMPARE(Frame().ConnectionText(), text);
        auto* pane = orvo::test::Child<QLabel>(Frame(), "connectionPane");
        QVERIFY(pane);
        // A screen reader hears the state, not only the caption.
        QCOMPARE(pane->accessibleName(), "Connection: " + text);
        // The pane is as wide as its text needs, not wider than a generous margin.
        const int needed = pane->fontMetrics().horizontalAdvance(text);
        QVERIFY(pane->width() >= needed);
        QVERIFY(pane->width() <= needed + 40);
    }

    void closingAModifiedSystemAsks_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        // This is the value close() must return; false means that the frame refused the close
        // event.
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("cancel keeps the window") << MessageAnswer::kCancel << false << false;
        QTest::newRow("no closes without saving") << MessageAnswer::kNo << true << false;
        QTest::newRow("yes saves and closes") << MessageAnswer::kYes << true << true;
    }
    void closingAModifiedSystemAsks()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const QString path = test::WriteSystem(Path("Depot.ocf"), "Depot");
        QVERIFY(Start({path}));
        m_app->Doc().m_strTelephone = "555-0199";
        // Assigning the field directly does not mark the document as changed, and without the flag
        // there would be no question.
        m_app->Doc().SetModifiedFlag(true);
        m_messages.Answer(answer);

        QCOMPARE(Frame().close(), closed);
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Save changes to Depot.ocf?"});
        QCOMPARE(m_messages.Shown()[0].buttons, MessageButtons::kYesNoCancel);
        QCOMPARE(m_messages.Shown()[0].defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::kYes));
        // A second document reads the file back from disk, so the check does not depend on what
        // the first one holds in memory. In the "no" and "cancel" rows the new number must be
        // absent.
        COrvoConfigureDoc reread;
        QVERIFY(reread.OnOpenDocument(path.toStdString()).ok);
        QCOMPARE(reread.m_strTelephone == "555-0199", saved);
    }

    // After the system edit session (Finish, send, disconnect) the main window has the focus.
    void mainWindowHasTheFocusAfterTheEditSession()
    {
        QVERIFY(Start({}));
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        const QString path = test::WriteSystem(Path("Depot.ocf"), "Depot");
        m_files.openAnswers = {path};
        // The runner takes the place of running the dialog and returns the edit result at once, so
        // the button's click goes on to the file answer and the editor without waiting for input.
        Frame().View().SetModalRunner([](QDialog&) { return int(CRetrieveOrEditDlg::kEditResult); });
        // The widget is declared outside the editor callback, so it is still open when the session
        // ends. The frame therefore has to take the activation back itself and does not get it
        // from a closing window.
        QWidget elsewhere;
        Frame().View().SetSystemEditor([&elsewhere] {
            // The session's last window took the focus away.
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        });
        orvo::test::Child<QPushButton>(Frame().View(), "openSystemButton")->click();
        // Activation comes from the window system some time after the request, so the check polls.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&Frame()));
        QVERIFY(Frame().View().isAncestorOf(QApplication::focusWidget()));
    }

    void closingAnUnmodifiedSystemDoesNotAsk()
    {
        QVERIFY(Start({}));
        QVERIFY(Frame().close());
        QVERIFY(m_messages.Shown().empty());
    }

    void exitProgramButtonClosesTheWindow()
    {
        QVERIFY(Start({}));
        orvo::test::Child<QPushButton>(Frame(), "exitButton")->click();
        QTRY_VERIFY(!Frame().isVisible());
    }

    void droppedFileOpensLikeCtrlO()
    {
        const QString path = test::WriteSystem(Path("Dropped.ocf"), "Dropped");
        QVERIFY(Start({}));
        // The drag events keep only a pointer to the mime data, so it has to outlive both of them.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &enter);
        // The enter event is checked by itself, because in a real drag a window that does not
        // accept it gets no drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &drop);
        QCOMPARE(m_app->Doc().m_strSystemName, std::string("Dropped"));
        QCOMPARE(Frame().windowTitle(), QString("Dropped.ocf - Orvo Configure"));
    }

    void ctrlOOpensAndCtrlNClears()
    {
        const QString path = test::WriteSystem(Path("North.ocf"), "North");
        QVERIFY(Start({}));
        m_files.openAnswers.push_back(path);
        orvo::test::Child<QAction>(Frame(), "openAction")->trigger();
        QCOMPARE(m_files.calls.at(0).filter, QString("OrvoConf Files (*.ocf)"));
        // The file dialog must start in the case's folder, although no file has been opened yet.
        QCOMPARE(m_files.calls.at(0).start, m_dir->path());
        QCOMPARE(m_app->Doc().m_strSystemName, std::string("North"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        orvo::test::Child<QAction>(Frame(), "newAction")->trigger();
        QCOMPARE(m_app->Doc().m_strSystemName, std::string());
        QCOMPARE(Frame().windowTitle(), QString("Untitled - Orvo Configure"));
    }

    void ctrlSAsksForANameWhenTheSystemHasNone()
    {
        QVERIFY(Start({}));
        // The system's name is no file name: a document without a path still has to ask. The title
        // afterwards shows "fresh.ocf", from the chosen file, and not "Fresh".
        m_app->Doc().m_strSystemName = "Fresh";
        m_app->Doc().SetModifiedFlag(true);
        const QString target = Path("fresh.ocf");
        m_files.saveAnswers.push_back(target);
        orvo::test::Child<QAction>(Frame(), "saveAction")->trigger();
        QCOMPARE(m_files.calls.at(0).kind, QString("save"));
        QVERIFY(QFile::exists(target));
        QVERIFY(!m_app->Doc().IsModified());
        QCOMPARE(Frame().windowTitle(), QString("fresh.ocf - Orvo Configure"));
    }

    // Ctrl+P prints the open system's report; without a system, the messages.
    void ctrlPPrintsTheReportOfTheOpenSystem()
    {
        if (!orvo::test::HavePdfToText()) QSKIP("pdftotext missing (scripts/install-deps installs it)");
        QVERIFY(Start({}));
        const QString pdf = Path("printed.pdf");
        Frame().SetPrinterChooser(orvo::test::PdfChooser(pdf));
        // No system is open yet, so this message is what the first print has to contain.
        Frame().AppendMessage("Serial Number: 1234\n");
        orvo::test::Child<QAction>(Frame(), "printAction")->trigger();
        QStringList pages = orvo::test::PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains("Serial Number: 1234"));

        QVERIFY(m_app->Frame()->Commands().OpenDocument(test::WriteSystem(Path("Depot.ocf"), "Depot"), false));
        // The first print is deleted, so the pages read next can only come from the second one.
        QFile::remove(pdf);
        orvo::test::Child<QAction>(Frame(), "printAction")->trigger();
        pages = orvo::test::PdfPages(pdf);
        QVERIFY(pages.size() >= 7);
        QVERIFY(pages.first().contains("System Name: Depot"));
        QVERIFY(pages.join("").contains("Console Setup:"));
    }

    void aboutBoxShowsTheVersion()
    {
        QVERIFY(Start({}));
        QString caption;
        QString text;
        // The texts are copied while the dialog exists, since it may be gone once the action
        // returns. Returning Accepted ends the dialog without showing it.
        Frame().View().SetModalRunner([&](QDialog& dialog) {
            caption = dialog.windowTitle();
            text = orvo::test::Child<QLabel>(dialog, "versionLabel")->text();
            return int(QDialog::Accepted);
        });
        orvo::test::Child<QAction>(Frame(), "aboutAction")->trigger();
        QCOMPARE(caption, QString("About Orvo Configure"));
        QCOMPARE(text, QString("Orvo Configure Version 1.19"));
    }

    void recentFileOpensAndAVanishedOneLeavesTheList()
    {
        const QString kept = test::WriteSystem(Path("Kept.ocf"), "Kept");
        const QString gone = test::WriteSystem(Path("Gone.ocf"), "Gone");
        QVERIFY(Start({}));
        QVERIFY(Frame().Commands().OpenDocument(kept));
        QVERIFY(Frame().Commands().OpenDocument(gone));
        QVERIFY(QFile::remove(gone));
        QVERIFY(Frame().Commands().NewDocument());

        // Gone was opened last, so the list reads Gone, Kept and the second entry is Kept. Opening
        // it moves it to the top, which makes Gone the second entry for the next trigger.
        orvo::test::Child<QAction>(Frame(), "recentFileAction2")->trigger();
        QCOMPARE(m_app->Doc().m_strSystemName, std::string("Kept"));

        orvo::test::Child<QAction>(Frame(), "recentFileAction2")->trigger();  // now Gone.ocf
        QCOMPARE(m_messages.Shown().size(), std::size_t(1));
        QCOMPARE(m_messages.Shown()[0].icon, MessageIcon::kWarning);
        QCOMPARE(MenuTexts(orvo::test::Child<QMenu>(Frame(), "fileMenu")), (QStringList{"&1 Kept.ocf", "E&xit"}));
    }

    void aCampaignFileIsNoSystemAndNoRecentFile()
    {
        const QString kept = test::WriteSystem(Path("Kept.ocf"), "Kept");
        const QString journal = Path("fleet.orvocampaign");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The explicit length 16 keeps the zero byte that ends the SQLite header; without it
        // QByteArray would stop at 15 characters. With the 4080 zero bytes the file has 4096.
        file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
        file.close();
        QVERIFY(Start({}));
        QVERIFY(Frame().Commands().OpenDocument(kept));
        QVERIFY(!Frame().Commands().OpenDocument(journal));
        QCOMPARE(m_messages.Shown().size(), std::size_t(1));
        QCOMPARE(m_messages.Shown()[0].text,
                 QFileInfo(journal).absoluteFilePath().toStdString() + " is not a system file.");
        // A refused file must leave the open system in place, and the recent list keeps its single
        // entry.
        QCOMPARE(m_app->Doc().m_strSystemName, std::string("Kept"));
        QCOMPARE(MenuTexts(orvo::test::Child<QMenu>(Frame(), "fileMenu")), (QStringList{"&1 Kept.ocf", "E&xit"}));
    }

    void recentFilesSurviveARestartAndKeepFour()
    {
        QVERIFY(Start({}));
        // Five files go through a list of four: the newest comes first, so S5 to S2 remain and S1
        // drops out.
        for (int i = 1; i <= 5; ++i) {
            const QString path = test::WriteSystem(Path(QString("S%1.ocf").arg(i)), "S");
            QVERIFY(Frame().Commands().OpenDocument(path));
        }
        // The program is destroyed and started again without ResetProgramRig() in between, so the
        // list can only come from what the first run stored.
        m_app.reset();
        QVERIFY(Start({}));
        QCOMPARE(MenuTexts(orvo::test::Child<QMenu>(Frame(), "fileMenu")),
                 (QStringList{"&1 S5.ocf", "&2 S4.ocf", "&3 S3.ocf", "&4 S2.ocf", "E&xit"}));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output included below has to
// stay, or its meta-object code would be missing at link time.
ORVO_UI_TEST_MAIN(TestMainFrame)
#include "test_main_frame.moc"
