// The main menu's create and open commands, the Create New System dialog, the
// retrieve-or-edit choice and the system summary.
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support_program_rig.h"
#include "support_ui.h"

#include "model/identity_checks.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/create_system_dlg.h"
#include "ui/dialogs/record_text.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"
#include "ui/retrieve_or_edit_dlg.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <deque>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// Brace lists in the tests fill this in the order name, location, telephone, and Fill carries the
// three texts into the dialog's controls.
struct Identity {
    QString name;
    QString location;
    QString telephone;
};

// Takes the base class QDialog because the queued modal steps see no more than that, and finds the
// controls by object name. The texts are set whole rather than typed, so the controls hold exactly
// what the test passed, blanks included. The check box is set on each call, and cleared when
// direct is left out.
void Fill(QDialog& dialog, const Identity& identity, bool direct = false)
{
    orvo::test::Child<QLineEdit>(dialog, "systemNameEdit")->setText(identity.name);
    orvo::test::Child<QPlainTextEdit>(dialog, "locationEdit")->setPlainText(identity.location);
    orvo::test::Child<QLineEdit>(dialog, "telephoneEdit")->setText(identity.telephone);
    orvo::test::Child<QCheckBox>(dialog, "directConnectionCheck")->setChecked(direct);
}

// click() runs the button's handlers before it returns, so a test can look at messages, files and
// the dialog's result on the next line.
void Click(QDialog& dialog, const char* button) { orvo::test::Child<QPushButton>(dialog, button)->click(); }

}  // namespace

// Tests either drive a dialog they build themselves or run a command of the view, whose modal
// dialogs are then answered by the steps queued in m_modal. QObject has to be the first base,
// since moc requires that.
class TestSystemWorkflow : public QObject, protected orvo::test::ProgramRig {
    Q_OBJECT

    std::deque<std::function<int(QDialog&)>> m_modal;  // one per modal dialog, in order
    // Object names of the dialogs the view asked to run, noted before a step is looked for. A
    // dialog that nobody expected therefore shows up here too.
    QStringList m_modalSeen;
    // Counts how often the view went on to the system editor. The callback set in init does
    // nothing but count, so no editor opens.
    int m_editorRuns = 0;

    // These helpers ask the running program on each call instead of keeping a pointer, because
    // init starts a new program for each test and each data row.
    COrvoConfigureView& View() { return Frame().View(); }
    COrvoConfigureDoc& Doc() { return m_app->Doc(); }
    QString Pane() { return Frame().MessagePane()->toPlainText(); }

    // A Create New System dialog of its own, shown so that focus can be checked.
    std::unique_ptr<CCreateSystemDlg> CreateDialog()
    {
        // The dialog works on the program's own document but speaks to the scripted messages and
        // file dialogs. It has the frame as parent and a unique_ptr as owner; this works because
        // the pointer deletes it at the end of the test, while the frame still exists, and the
        // frame then forgets it.
        auto dialog = std::make_unique<CCreateSystemDlg>(Doc(), m_messages, m_files, m_app->Settings(), &Frame());
        dialog->show();
        // A warning instead of QVERIFY, because QVERIFY leaves with a plain return and this
        // function has to return a pointer.
        if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
        return dialog;
    }

private slots:
    // Qt Test runs this before each test function and again before each data row. The rig is reset
    // first, then the program starts, and the hooks come last because the view belongs to the
    // started program.
    void init()
    {
        ResetProgramRig();
        // The test object lives through the whole run. A step left over from a failed test could
        // hold references to locals that are gone, and it would answer the wrong dialog.
        m_modal.clear();
        m_modalSeen.clear();
        m_editorRuns = 0;
        // If the start fails, QVERIFY returns here and the hooks below are not set on a view that
        // does not exist.
        QVERIFY(Start({}));
        // Takes the place of exec(): the dialog is not run in a loop of its own, and the number
        // the step returns is what the view gets as the dialog's result.
        View().SetModalRunner([this](QDialog& dialog) {
            m_modalSeen << dialog.objectName();
            // With no step queued the dialog counts as cancelled, so an unexpected one ends the
            // command instead of leaving the test waiting.
            if (m_modal.empty()) return int(QDialog::Rejected);
            // The step is taken off the queue before it runs. If it opens a further modal dialog,
            // that one finds its own step at the front.
            auto step = std::move(m_modal.front());
            m_modal.pop_front();
            return step(dialog);
        });
        View().SetSystemEditor([this] { ++m_editorRuns; });
        // No console unless a test attaches one.
        View().SetConsoleLink(nullptr);
    }
    void cleanup()
    {
        // The program goes before the temporary folder, so the folder is not removed while the
        // program may still use files in it.
        m_app.reset();
        m_dir.reset();
    }

    // Each row has one faulty field. Empty location and telephone texts beside it are no fault:
    // createThatCannotSaveStaysInTheDialog gets past the identity checks with both empty.
    void createRefusesBadIdentity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "" << kEnterSystemNameMessage;
        // Spaces and a tab count as no name at all, so this row expects the same message as the
        // empty one.
        QTest::newRow("blank name") << "   \t "
                                    << "Here"
                                    << "1" << kEnterSystemNameMessage;
        QTest::newRow("caret in name") << "Main^St"
                                       << ""
                                       << "" << kBadSystemNameMessage;
        QTest::newRow("slash in name") << "North/South"
                                       << ""
                                       << "" << kBadSystemNameMessage;
        // The caret stands in the second line, which shows that the check does not stop after the
        // first line of the location.
        QTest::newRow("caret in a location line") << "Depot"
                                                  << "Line one\nLine ^two"
                                                  << "" << kBadLocationMessage;
        QTest::newRow("caret in telephone") << "Depot"
                                            << ""
                                            << "555^0100" << kBadTelephoneMessage;
        // Ş is an ordinary letter but has no place in Windows-1252, so it must be refused before a
        // file is written, not replaced by some other character.
        QTest::newRow("name Windows-1252 cannot hold") << QString::fromUtf8("Ştation") << ""
                                                       << "" << kNotWindows1252Message;
        QTest::newRow("telephone Windows-1252 cannot hold")
            << "Depot"
            << "" << QString::fromUtf8("555 ☎") << kNotWindows1252Message;
    }
    void createRefusesBadIdentity()
    {
        QFETCH(QString, name);
        QFETCH(QString, location);
        QFETCH(QString, telephone);
        QFETCH(QString, message);
        auto dialog = CreateDialog();
        Fill(*dialog, {name, location, telephone});
        // The focus starts in a field other than the one expected at the end, so the check below
        // proves that the dialog moved it. The row with ☎ must end in the telephone box and so
        // starts in the name box; the row with Ş has an empty telephone and keeps this setting.
        orvo::test::Child<QLineEdit>(*dialog, "telephoneEdit")->setFocus();
        if (message == kNotWindows1252Message && !telephone.isEmpty())
            orvo::test::Child<QLineEdit>(*dialog, "systemNameEdit")->setFocus();

        Click(*dialog, "continueButton");

        QVERIFY(dialog->isVisible());
        // Rejected is also the result of a dialog that has not finished. Together with isVisible
        // it shows that the click closed nothing.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // Comparing the whole list proves that one message appeared and no second one followed it.
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(m_messages.Shown()[0].icon, MessageIcon::kError);
        // The texts are checked before the user is asked for a file name.
        QVERIFY(m_files.calls.empty());
        // An identity check puts the focus in the name box; a text that cannot be stored puts
        // it in its own field.
        const char* focus = message == kNotWindows1252Message && !telephone.isEmpty() ? "telephoneEdit"
                                                                                      : "systemNameEdit";
        QCOMPARE(dialog->focusWidget()->objectName(), QString(focus));
        // A refused name stays as typed. In the blank row the box must still hold its spaces and
        // tab.
        QCOMPARE(orvo::test::Child<QLineEdit>(*dialog, "systemNameEdit")->text(), name);
    }

    void everyFieldHasItsLabel()
    {
        auto dialog = CreateDialog();
        // ControlsWithoutLabel lists the offenders, so a failure prints which controls lack a
        // label.
        QCOMPARE(test::ControlsWithoutLabel(*dialog), QStringList());
        QCOMPARE(dialog->focusWidget()->objectName(), QString("systemNameEdit"));
    }

    void programSettingsButtonOpensTheDialog()
    {
        // No step is queued, so the runner notes the dialog's name and rejects it, which is enough
        // to show that the button is connected.
        orvo::test::Child<QPushButton>(View(), "programSettingsButton")->click();
        QCOMPARE(m_modalSeen, QStringList{"programSettingsDialog"});
    }

    void cancellingTheSaveDialogKeepsTheTexts()
    {
        auto dialog = CreateDialog();
        Fill(*dialog, {"  Station 9 ", "Here", "555"});
        // No save answer is queued, so the save dialog counts as cancelled. That is no error: no
        // message appears and the texts stay for another try.
        Click(*dialog, "continueButton");
        QVERIFY(dialog->isVisible());
        QVERIFY(m_messages.Shown().empty());
        QCOMPARE(orvo::test::Child<QLineEdit>(*dialog, "systemNameEdit")->text(), QString("  Station 9 "));
        QCOMPARE(orvo::test::Child<QPlainTextEdit>(*dialog, "locationEdit")->toPlainText(), QString("Here"));
        // Leading blanks go, trailing ones stay in the proposed file name.
        QCOMPARE(m_files.calls.size(), std::size_t(1));
        QCOMPARE(m_files.calls[0].title, QString("Save Orvo Configuration"));
        QCOMPARE(m_files.calls[0].start, Path("Station 9 .ocf"));
        QCOMPARE(m_files.calls[0].filter, QString("Orvo Config Files (*.ocf)"));
    }

    void createWritesTheNewSystem()
    {
        auto dialog = CreateDialog();
        // The name starts with a blank, which must not reach the file, and holds é and €, which
        // Windows-1252 has as single bytes.
        Fill(*dialog, {QString::fromUtf8(" Café €uro"), "Main Street 1\nSpringfield", "555-0100"}, true);
        const QString target = Path("cafe.ocf");
        // The answer must be queued before the click, because the save dialog is asked for while
        // the click is still running.
        m_files.saveAnswers.push_back(target);
        Click(*dialog, "continueButton");

        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(m_messages.Shown().empty());
        QVERIFY(!Doc().IsModified());
        QCOMPARE(QString::fromStdString(Doc().GetPathName()), target);

        // A second document reads the file back, so the checks below see what was written and not
        // what the first document still holds in memory.
        COrvoConfigureDoc reread;
        QVERIFY(reread.OnOpenDocument(target.toStdString()).ok);
        QCOMPARE(FromRecord(reread.m_strSystemName), QString::fromUtf8("Café €uro"));
        // The text box separates lines with a bare line feed, while the record holds carriage
        // return and line feed.
        QCOMPARE(reread.m_strLocation, std::string("Main Street 1\r\nSpringfield"));
        QCOMPARE(reread.m_strTelephone, std::string("555-0100"));
        QCOMPARE(reread.m_bDirectConnection, 1);
        // A system just created has not been matched with a console yet, so the file marks it as
        // needing that.
        QCOMPARE(reread.m_bNeedsSync, 1);
    }

    void longIdentityLinesSaveWithAWarning()
    {
        // They save and read back here; the warning is for the other program, which misreads
        // a line longer than 99 characters as two lines.
        const QString name(100, QLatin1Char('N'));
        // The name's 100 characters are the first length past the limit of 99. The location's
        // first line has 13 and must not be named in the warning, so lines are measured one by one
        // and not as a whole text.
        const QString secondLine(120, QLatin1Char('L'));
        auto dialog = CreateDialog();
        Fill(*dialog, {name, "Main Street 1\n" + secondLine, "555-0100"});
        const QString target = Path("long.ocf");
        m_files.saveAnswers.push_back(target);
        Click(*dialog, "continueButton");
        // The warning does not stop the save: the dialog is accepted and the file exists
        // afterwards.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Both findings come in a single message, the name before the location, and location lines
        // are counted from 1.
        const std::string expected =
            "The system name is longer than 99 characters (100); Orvo Configure for Windows reads such a "
            "line wrongly, as two lines.\n"
            "Line 2 of the location is longer than 99 characters (120); Orvo Configure for Windows reads "
            "such a line wrongly, as two lines.";
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{expected});
        QCOMPARE(m_messages.Shown()[0].icon, MessageIcon::kWarning);
        COrvoConfigureDoc reread;
        QVERIFY(reread.OnOpenDocument(target.toStdString()).ok);
        QCOMPARE(reread.m_strLocation, "Main Street 1\r\n" + secondLine.toStdString());

        // File > Save warns as well; a system whose lines all fit saves without a word.
        m_messages.Clear();
        // Set on the document directly, without the dialog. The long name and location are still
        // there, so one message has to cover three findings, and the test searches for the
        // telephone's part alone.
        Doc().m_strTelephone = std::string(101, '5');
        QVERIFY(Frame().Commands().Save());
        QCOMPARE(m_messages.Texts().size(), std::size_t(1));
        QVERIFY(m_messages.LastText().find("The telephone number is longer than 99 characters (101)") !=
                std::string::npos);
        // Texts keeps collecting across saves, so it is emptied before the save that must stay
        // silent.
        m_messages.Clear();
        Doc().m_strSystemName = "Depot";
        Doc().m_strLocation = "Here";
        Doc().m_strTelephone = "555";
        QVERIFY(Frame().Commands().Save());
        QVERIFY(m_messages.Shown().empty());
    }

    void createThatCannotSaveStaysInTheDialog()
    {
        auto dialog = CreateDialog();
        Fill(*dialog, {"Depot", "", ""});
        // The folder does not exist, so the dialog gets a file name but the write fails.
        m_files.saveAnswers.push_back(Path("no such folder/Depot.ocf"));
        Click(*dialog, "continueButton");
        QVERIFY(dialog->isVisible());
        const auto shown = m_messages.Shown();
        // The failed write reports first, as a warning, and the create dialog then adds its own
        // error. The order matters to the indexes below.
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].icon, MessageIcon::kWarning);
        QCOMPARE(shown[1].text, std::string(kUnableToSaveNewMessage));
        QCOMPARE(shown[1].icon, MessageIcon::kError);
        // The entries have reached the document although no file holds them, so it must still
        // count as changed.
        QVERIFY(Doc().IsModified());
    }

    void createLeadsThroughTheChoiceToTheSummary()
    {
        const QString target = Path("Depot.ocf");
        m_files.saveAnswers.push_back(target);
        QString choiceCaption;
        QString lastSync;
        QString lastSyncHeard;
        // Each step returns dialog.result(), the value exec() would have given, so the view goes
        // on as it would after a real user.
        m_modal.push_back([](QDialog& dialog) {
            Fill(dialog, {"Depot", "", ""});
            Click(dialog, "continueButton");
            return dialog.result();
        });
        // Captures the three strings by reference. That works because the step runs inside the
        // click below, while they still exist.
        m_modal.push_back([&](QDialog& dialog) {
            choiceCaption = dialog.windowTitle();
            lastSync = orvo::test::Child<QLabel>(dialog, "lastSyncLabel")->text();
            lastSyncHeard = QAccessible::queryAccessibleInterface(
                                orvo::test::Child<QLabel>(dialog, "lastSyncLabel"))
                                ->text(QAccessible::Name);
            Click(dialog, "editLocalButton");
            return dialog.result();
        });
        // One click runs the whole chain: create dialog, save dialog, choice dialog, summary and
        // editor. Everything can be compared once it returns.
        orvo::test::Child<QPushButton>(View(), "createSystemButton")->click();

        QCOMPARE(m_modalSeen, (QStringList{"createSystemDialog", "retrieveOrEditDialog"}));
        QCOMPARE(choiceCaption, QString("Depot.ocf"));
        QCOMPARE(lastSync, QString("Never"));
        // A screen reader hears the value, not the caption.
        QCOMPARE(lastSyncHeard, QString("Never"));
        // A new system has no serial or version number, so those lines end after the colon, but
        // they are not left out.
        QCOMPARE(Pane(), QString("Serial Number: \nVersion Number: \nPump Maker: None\n"
                                 "Last date of synchronization: Never\n"));
        QCOMPARE(m_editorRuns, 1);
        QCOMPARE(Frame().windowTitle(), QString("Depot.ocf - Orvo Configure"));
    }

    void createOffersToSaveUnsavedChangesFirst()
    {
        Doc().m_strSystemName = "Unsaved";
        Doc().SetModifiedFlag(true);
        // Cancel answers the question about unsaved changes, and the command must stop there,
        // before the document is emptied or a dialog opens.
        m_messages.Answer(MessageAnswer::kCancel);
        View().OnCreateNewSystem();
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Save changes to Untitled?"});
        QVERIFY(m_modalSeen.isEmpty());
        QCOMPARE(Doc().m_strSystemName, std::string("Unsaved"));
    }

    void cancelledCreateGoesNoFurther()
    {
        // Cancelling the first dialog must also keep the second from opening, which is why the
        // list of dialogs is compared and not just the pane.
        m_modal.push_back([](QDialog& dialog) {
            Click(dialog, "cancelButton");
            return dialog.result();
        });
        View().OnCreateNewSystem();
        QCOMPARE(m_modalSeen, QStringList{"createSystemDialog"});
        QCOMPARE(Pane(), QString());
        QCOMPARE(m_editorRuns, 0);
    }

    void retrieveWithoutConsoleStaysInTheChoice_data()
    {
        QTest::addColumn<int>("direct");
        QTest::newRow("direct") << 1;
        QTest::newRow("modem") << 0;
    }
    void retrieveWithoutConsoleStaysInTheChoice()
    {
        QFETCH(int, direct);
        Doc().m_bDirectConnection = direct;
        // Built directly on the view without the modal runner, so the test can press several
        // buttons one after the other and look at the dialog in between.
        CRetrieveOrEditDlg dialog(View(), &Frame());
        dialog.show();
        Click(dialog, "retrieveButton");
        QVERIFY(dialog.isVisible());
        // Visible alone would not do: the dialog must still take input after the refusal, as the
        // Edit click below then proves.
        QVERIFY(dialog.isEnabled());
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{kNoConsoleMessage});
        Click(dialog, "editLocalButton");
        QCOMPARE(dialog.result(), CRetrieveOrEditDlg::kEditResult);
    }

    void retrieveConnectsTheWayTheSystemIsReached_data()
    {
        QTest::addColumn<int>("direct");
        QTest::addColumn<int>("retrieveResult");
        QTest::addColumn<QString>("expectedCalls");
        QTest::addColumn<int>("result");
        // The number after direct is the LinkResult the link will return, 0 for a retrieve that
        // worked. Success ends with the same result as the Edit button, so the caller goes on to
        // the editor either way; a failure leaves the result at 0.
        QTest::newRow("direct, retrieved") << 1 << 0 << "Connect Retrieve" << CRetrieveOrEditDlg::kEditResult;
        QTest::newRow("modem, retrieved") << 0 << 0 << "ConnectChoice Retrieve" << CRetrieveOrEditDlg::kEditResult;
        QTest::newRow("direct, retrieve failed") << 1 << 2 << "Connect Retrieve" << 0;
    }
    void retrieveConnectsTheWayTheSystemIsReached()
    {
        QFETCH(int, direct);
        QFETCH(int, retrieveResult);
        QFETCH(QString, expectedCalls);
        QFETCH(int, result);
        test::FakeConsoleLink link;
        link.choiceSucceeds = true;
        link.retrieveResult = static_cast<LinkResult>(retrieveResult);
        // A reference, so calls made by later clicks appear in it as well.
        const QStringList& calls = link.calls;
        View().SetConsoleLink(&link);
        Doc().m_bDirectConnection = direct;
        CRetrieveOrEditDlg dialog(View(), &Frame());
        dialog.show();
        Click(dialog, "retrieveButton");
        QCOMPARE(calls.join(' '), expectedCalls);
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.isVisible(), result == 0);
        // Connected already: no second connect.
        if (result == 0) {
            Click(dialog, "retrieveButton");
            QCOMPARE(calls.join(' '), expectedCalls + " Retrieve");
            Click(dialog, "cancelButton");
            // The failed retrieve left the connection open for another try, so Cancel has to close
            // it.
            QCOMPARE(calls.last(), QString("Disconnect"));
        }
        // The view holds a bare pointer to a local object and must let go of it before the test
        // returns.
        View().SetConsoleLink(nullptr);
    }

    void cancellingTheChoiceLeavesTheFileAndAnEmptyDocument()
    {
        const QString path = test::WriteSystem(Path("Kept.ocf"), "Kept");
        m_files.openAnswers.push_back(path);
        m_modal.push_back([](QDialog& dialog) {
            Click(dialog, "cancelButton");
            return dialog.result();
        });
        orvo::test::Child<QPushButton>(View(), "openSystemButton")->click();
        QCOMPARE(m_modalSeen, QStringList{"retrieveOrEditDialog"});
        QCOMPARE(m_editorRuns, 0);
        // The new document is posted and follows once the event loop runs again.
        QTRY_COMPARE(Frame().windowTitle(), QString("Untitled - Orvo Configure"));
        QCOMPARE(Doc().m_strSystemName, std::string());
        // Cancel drops the document from memory but must leave the file on disk alone.
        QVERIFY(QFile::exists(path));
        QVERIFY(m_messages.Shown().empty());
    }

    void openShowsTheSummaryOfTheFile()
    {
        // The 3 is the pump maker's number, which the summary has to turn into the name that row 3
        // of summaryNamesThePumpMaker_data gives.
        const QString path = test::WriteSystem(Path("South.ocf"), "South", 3);
        m_files.openAnswers.push_back(path);
        m_modal.push_back([](QDialog& dialog) {
            Click(dialog, "editLocalButton");
            return dialog.result();
        });
        View().OnOpenExistingSystem();
        QCOMPARE(m_files.calls.at(0).title, QString("Open Orvo Configuration"));
        QCOMPARE(m_files.calls.at(0).start, m_dir->path());
        QVERIFY(Pane().contains("Pump Maker: Gilbarco\n"));
        QCOMPARE(m_editorRuns, 1);
        QCOMPARE(Doc().m_strSystemName, std::string("South"));
    }

    void openFailureNamesTheFile()
    {
        m_files.openAnswers.push_back(Path("gone.ocf"));
        View().OnOpenExistingSystem();
        const auto texts = m_messages.Texts();
        QVERIFY(!texts.empty());
        // Opening may report a reason of its own first, so the last message is compared. It names
        // the file without its folder.
        QCOMPARE(texts.back(), std::string("Unable to open gone.ocf"));
        QCOMPARE(m_messages.Shown().back().icon, MessageIcon::kError);
        QVERIFY(m_modalSeen.isEmpty());
        QCOMPARE(m_editorRuns, 0);
    }

    void cancelledOpenDialogDoesNothing()
    {
        View().OnOpenExistingSystem();
        QVERIFY(m_messages.Shown().empty());
        QVERIFY(m_modalSeen.isEmpty());
    }

    void summaryNamesThePumpMaker_data()
    {
        QTest::addColumn<int>("maker");
        QTest::addColumn<QString>("line");
        QTest::newRow("0") << 0 << "Pump Maker: None\n";
        QTest::newRow("1") << 1 << "Pump Maker: APS\n";
        QTest::newRow("2") << 2 << "Pump Maker: Bennett\n";
        QTest::newRow("3") << 3 << "Pump Maker: Gilbarco\n";
        QTest::newRow("4") << 4 << "Pump Maker: Tokheim\n";
        QTest::newRow("5") << 5 << "Pump Maker: Wayne\n";
        // One past the last known maker: a number outside 1 to 5 reads as None instead of indexing
        // past the names.
        QTest::newRow("6") << 6 << "Pump Maker: None\n";
    }
    void summaryNamesThePumpMaker()
    {
        QFETCH(int, maker);
        QFETCH(QString, line);
        Doc().m_config.pumpMaker = maker;
        const std::string serial = "A1234";
        // Copies the five characters without a terminator, so the summary has to find the end of
        // the serial number in the array by itself.
        std::copy(serial.begin(), serial.end(), Doc().m_config.serialNumber.begin());
        Doc().m_strLastSync = "12/31/26 11:59 PM";
        View().ShowSystemSummary();
        QCOMPARE(Pane(), "Serial Number: A1234\nVersion Number: \n" + line +
                             "Last date of synchronization: 12/31/26 11:59 PM\n");
    }
};

// Supplies main for this test program. The moc file is included after it because the class with
// Q_OBJECT is defined in a .cpp file and not in a header.
ORVO_UI_TEST_MAIN(TestSystemWorkflow)
#include "test_system_workflow.moc"
