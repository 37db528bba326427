// The system edit dialog: its controls, committing the identity, the configuration dialogs,
// the link buttons, Save As, View All, Finish and Cancel; and the desktop text viewer.
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support_pdf.h"
#include "support_ui.h"

#include "model/identity_checks.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/record_text.h"
#include "ui/system_edit_dlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <deque>
#include <functional>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

using orvo::test::FakeConsoleLink;

// Stands in for the desktop viewer so that no outside program runs. A test reads the requested
// paths from shown and sets starts to false to play a viewer that fails to launch.
class RecordingViewer : public TextViewer {
public:
    // Applies to all later calls. init() assigns a fresh object before each test, which brings
    // this back to true.
    bool starts = true;
    QStringList shown;
    bool Show(const QString& path) override
    {
        // The path is noted before the answer is given, so a refused start is counted too.
        // viewAllShowsTheReport relies on this when it expects a second entry after a failed
        // start.
        shown << path;
        return starts;
    }
};

// The next widget that Tab reaches, whether or not it is enabled now.
QWidget* NextTabStop(QWidget* widget)
{
    // The search begins at the successor and ends at the widget itself after a full circle, so it
    // terminates even when nothing else takes Tab. Disabled widgets must count, because either
    // Connect or Disconnect is disabled while both belong to the expected chain.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
    return next;
}

// Strips the mnemonic marks so that captions can be compared as the user reads them. It takes a
// copy because remove() edits in place, and it would also drop both characters of a literal "&&".
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

// Loads the file into a new document, so checks see what is on disk and not what m_doc holds in
// memory. A failed open only warns; the caller's own comparisons then have to fail the test.
COrvoConfigureDoc Reread(const QString& path)
{
    COrvoConfigureDoc doc;
    if (!doc.OnOpenDocument(path.toStdString()).ok) qWarning("cannot reread %s", qPrintable(path));
    return doc;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing two
// results therefore proves something only if the file existed for the first one.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Qt Test uses one object of this class for the whole run and calls init() and cleanup() around
// each test function and each data row. The members are shared by all tests, so whatever a test
// changes in them has to be restored in init().
class TestSystemEditDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<orvo::test::TempFolder> m_dir;
    // The dialog works on this object itself, so tests prepare it before Open() and read the
    // committed values straight from it afterwards.
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
    ScriptedFileDialogs m_files;
    // Plays the console. It logs its calls by name and, once observed points at a dialog, also
    // notes whether that dialog was enabled during each call.
    FakeConsoleLink m_link;
    RecordingViewer m_viewer;
    // Counts runs of the callback passed in Services(). The tests expect exactly one when Finish
    // or Cancel closes the dialog and none when it stays open.
    int m_newDocumentPosts = 0;
    // How each nested modal dialog is handled, in order; none left: the dialog is cancelled.
    std::deque<std::function<int(QDialog&)>> m_modal;
    // Object names of the nested dialogs in the order they were opened, including those that were
    // cancelled for want of a step.
    QStringList m_modalSeen;

    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString MainPath() const { return Path("Main.ocf"); }

    // Bundles the doubles above for the dialog. The lambdas capture this, so the dialog must not
    // outlive the test object; every test holds it in a local variable.
    SystemEditServices Services()
    {
        // The values are matched to the members by position, so their order has to follow the
        // declaration of SystemEditServices.
        return {m_doc,
                m_messages,
                m_files,
                m_link,
                m_viewer,
                [this] { ++m_newDocumentPosts; },
                [this](QDialog& dialog) {
                    // Recorded before the queue is consulted, so a test can see that a dialog was
                    // asked for even if it scripted no step for it.
                    m_modalSeen << dialog.objectName();
                    // The dialog is never shown in this case; the caller just receives the result
                    // of a cancelled one.
                    if (m_modal.empty()) return int(QDialog::Rejected);
                    // The step is taken off the queue before it runs. If it leads to a further
                    // nested dialog, that one finds its own step at the front and not this one
                    // again.
                    auto step = std::move(m_modal.front());
                    m_modal.pop_front();
                    return step(dialog);
                }};
    }

    // Creates and shows the dialog on the current state of m_doc and m_link. Flags that the dialog
    // should start with must be set before this call.
    std::unique_ptr<CSystemEditDlg> Open()
    {
        auto dialog = std::make_unique<CSystemEditDlg>(Services());
        dialog->show();
        // Keyboard focus belongs to the active window, and ctrlPPrintsTheReport sends its key to
        // the application's focus widget. A timeout only warns, so tests that do not depend on
        // activation can still pass.
        if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
        return dialog;
    }

    // Handles the changes dialog: records its two boxes, sets them, presses Continue.
    std::function<int(QDialog&)> ContinueChanges(bool* updateWas, bool* sendWas, std::optional<bool> update = {},
                                                 std::optional<bool> send = {})
    {
        // The lambda copies the pointers, not the flags they point to. The caller's variables must
        // still exist when the dialog is handled, which holds as long as the click happens in the
        // same test function.
        return [=](QDialog& dialog) {
            auto* updateBox = orvo::test::Child<QCheckBox>(dialog, "updateLocalCheck");
            auto* sendBox = orvo::test::Child<QCheckBox>(dialog, "sendToConsoleCheck");
            // The boxes are read before they are changed, so the caller learns what the dialog
            // proposed and not what this step set.
            if (updateWas) *updateWas = updateBox->isChecked();
            if (sendWas) *sendWas = sendBox->isChecked();
            // Without a value the box keeps the dialog's own proposal, which is how the tests
            // below use it.
            if (update) updateBox->setChecked(*update);
            if (send) sendBox->setChecked(*send);
            // Pressing the real button lets the dialog set its own result, which is then returned
            // as if the dialog had been run modally.
            orvo::test::Child<QPushButton>(dialog, "continueButton")->click();
            return dialog.result();
        };
    }

    // Presses a button by object name. The checks return only from this helper, so after a failure
    // the calling test is marked as failed but still runs on to its next statement.
    static void Click(QWidget& dialog, const char* name)
    {
        auto* button = dialog.findChild<QPushButton*>(name);
        QVERIFY2(button != nullptr, name);
        // QPushButton::click() does nothing on a disabled button. Without this check a wrongly
        // disabled button would show up only later, as a puzzling missing effect.
        QVERIFY2(button->isEnabled(), name);
        button->click();
    }
    static QLineEdit* NameEdit(QWidget& dialog) { return orvo::test::Child<QLineEdit>(dialog, "systemNameEdit"); }

private slots:
    // Builds the same starting point for each test: a new folder holding Main.ocf, the document
    // loaded from it, and doubles without history.
    void init()
    {
        m_dir = std::make_unique<orvo::test::TempFolder>();
        QVERIFY(m_dir->isValid());
        orvo::test::WriteSystem(MainPath(), "Main Depot");
        // Loading into the one shared document also replaces the field values that an earlier test
        // left behind.
        QVERIFY(m_doc.OnOpenDocument(MainPath().toStdString()).ok);
        m_messages.Clear();
        m_files = {};
        // This also drops the observed pointer of the previous test, whose dialog no longer
        // exists.
        m_link = {};
        // Has to follow the reset in the line before, which would otherwise clear the pointer
        // again.
        m_link.doc = &m_doc;
        m_viewer = {};
        m_newDocumentPosts = 0;
        m_modal.clear();
        m_modalSeen.clear();
    }
    // Runs after the test function has returned, so the dialog, a local variable there, is already
    // destroyed when the folder goes.
    void cleanup() { m_dir.reset(); }

    void opensOnTheDocument_data()
    {
        QTest::addColumn<int>("direct");
        QTest::addColumn<int>("keypad");
        QTest::addColumn<int>("needsSync");
        QTest::addColumn<bool>("connected");
        QTest::newRow("modem, offline, synchronised") << 0 << 0 << 0 << false;
        // Each value is the opposite of the first row, so a control stuck in one state fails in
        // one of the two rows.
        QTest::newRow("direct, keypad, needs sync, online") << 1 << 1 << 1 << true;
    }
    void opensOnTheDocument()
    {
        QFETCH(int, direct);
        QFETCH(int, keypad);
        QFETCH(int, needsSync);
        QFETCH(bool, connected);
        // The dialog fills its controls from the document when it opens, so the flags are set
        // first.
        m_doc.m_bDirectConnection = direct;
        m_doc.m_bKeypadSetup = keypad;
        m_doc.m_bNeedsSync = needsSync;
        m_link.connected = connected;
        auto dialog = Open();

        QCOMPARE(dialog->windowTitle(), QString("Main.ocf"));
        QCOMPARE(NameEdit(*dialog)->text(), QString("Main Depot"));
        // The edit field separates lines with a bare line feed, while the document stores a
        // carriage return and line feed, as commitStoresWhatChanged shows.
        QCOMPARE(orvo::test::Child<QPlainTextEdit>(*dialog, "locationEdit")->toPlainText(),
                 QString("Main Street 1\nSpringfield"));
        QCOMPARE(orvo::test::Child<QLineEdit>(*dialog, "telephoneEdit")->text(), QString("555-0100"));
        QCOMPARE(orvo::test::Child<QCheckBox>(*dialog, "directConnectionCheck")->isChecked(), direct == 1);
        QCOMPARE(orvo::test::Child<QCheckBox>(*dialog, "keypadSetupCheck")->isChecked(), keypad == 1);
        QCOMPARE(orvo::test::Child<QPushButton>(*dialog, "keypadSetupButton")->isEnabled(), keypad == 1);
        // Connect and Disconnect mirror each other: whatever the link state, exactly one of them
        // is enabled.
        QCOMPARE(orvo::test::Child<QPushButton>(*dialog, "connectButton")->isEnabled(), !connected);
        QCOMPARE(orvo::test::Child<QPushButton>(*dialog, "disconnectButton")->isEnabled(), connected);
        // The notice starts hidden whatever the document says.
        auto* notice = orvo::test::Child<QLabel>(*dialog, "needsSyncLabel");
        QCOMPARE(notice->text(), QString("System needs synchronizing."));
        // The dialog is on screen here, so false means that the label itself is hidden. In an
        // unshown window every child would report false.
        QVERIFY(!notice->isVisible());
        QCOMPARE(dialog->focusWidget(), NameEdit(*dialog));
    }

    void captionsAndTabOrder()
    {
        auto dialog = Open();
        // Object names in the expected tab order. A null caption marks a text field, for which
        // only the position is checked.
        const std::pair<const char*, const char*> chain[] = {
            {"systemNameEdit", nullptr},
            {"locationEdit", nullptr},
            {"telephoneEdit", nullptr},
            {"directConnectionCheck", "Direct Connection"},
            {"keypadSetupCheck", "Enable Keypad Setup"},
            {"tankAssignmentButton", "1. Tank Assignment..."},
            {"productNamesButton", "2. Product Names..."},
            {"priceAssignmentButton", "3. Price Assignment..."},
            {"pumpSetupButton", "4. Pump Setup..."},
            {"receiptHeaderButton", "5. Receipt Header..."},
            {"consoleSetupButton", "6. Console Setup..."},
            {"keypadSetupButton", "7. Keypad Setup..."},
            {"passwordButton", "8. Password..."},
            {"dateTimeButton", "9. Date and Time..."},
            {"connectButton", "Connect"},
            {"disconnectButton", "Disconnect"},
            {"finishButton", "Finish"},
            {"cancelButton", "Cancel"},
            {"saveAsButton", "Save As..."},
            {"updateOrvoButton", "Update Orvo"},
            {"sendChangesButton", "Send Changes..."},
            {"viewAllButton", "View All"},
        };
        QWidget* previous = nullptr;
        for (const auto& [name, caption] : chain) {
            auto* widget = dialog->findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, name);
            // Reading the text as a property serves check boxes and push buttons alike, without a
            // cast to either type.
            if (caption != nullptr) QCOMPARE(Plain(widget->property("text").toString()), QString(caption));
            // The first entry has no predecessor and is only looked up. After that each widget
            // must be the next stop of the one before it, so an extra tab stop in between fails as
            // well.
            if (previous != nullptr) QCOMPARE(NextTabStop(previous), widget);
            previous = widget;
        }
        // The labels name their fields for screen readers and keyboard users.
        for (const char* label : {"System name:", "Location:", "Telephone number:"}) {
            bool found = false;
            // The label is found by its text, because the link to the field is what matters. A
            // missing label and a label without a buddy both leave found at false.
            for (auto* each : dialog->findChildren<QLabel*>())
                if (Plain(each->text()) == label) found = each->buddy() != nullptr;
            QVERIFY2(found, label);
        }
    }

    // Tab walks the second row of commands as it stands, Print Report between View All and
    // Compare, and then comes back to the system name.
    void tabWalksTheCommandRowInItsOrder()
    {
        auto dialog = Open();
        // The system name at the end closes the circle: it is where captionsAndTabOrder begins, so
        // the last command must lead back to it.
        const char* const chain[] = {"viewAllButton", "printReportButton",   "compareWithOrvoButton",
                                     "historyButton", "protocolTraceButton", "systemNameEdit"};
        QWidget* previous = nullptr;
        for (const char* name : chain) {
            auto* widget = dialog->findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, name);
            if (previous != nullptr) QVERIFY2(NextTabStop(previous) == widget, name);
            previous = widget;
        }
    }

    void enterInAFieldPressesNothing()
    {
        auto dialog = Open();
        // In a QDialog, Return in a line edit normally presses the default button. An open dialog
        // with no nested dialog and no message shows that none was pressed here.
        QTest::keyClick(NameEdit(*dialog), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QVERIFY(m_modalSeen.isEmpty());
        QVERIFY(m_messages.Shown().empty());
        // On a push button Enter presses it.
        auto* update = orvo::test::Child<QPushButton>(*dialog, "updateOrvoButton");
        update->setFocus();
        QTest::keyClick(update, Qt::Key_Return);
        // The document describes a modem system, so the link is asked to offer the choice. No
        // connection comes of it, hence no Send follows.
        QCOMPARE(m_link.calls, QStringList({"ConnectChoice"}));
    }

    void confirmedConfigurationDialogShowsTheNotice()
    {
        m_doc.m_bNeedsSync = 0;
        auto dialog = Open();
        auto* notice = orvo::test::Child<QLabel>(*dialog, "needsSyncLabel");
        // Cancel changes nothing.
        Click(*dialog, "tankAssignmentButton");
        // No step is queued, so the nested dialog counts as cancelled.
        QCOMPARE(m_modalSeen.size(), 1);
        QVERIFY(!notice->isVisible());
        QVERIFY(!m_doc.IsModified());

        // Presses the real OK button, so the configuration dialog goes through its own acceptance
        // instead of merely reporting a result.
        m_modal.push_back([](QDialog& config) {
            orvo::test::Child<QPushButton>(config, "okButton")->click();
            return config.result();
        });
        Click(*dialog, "receiptHeaderButton");
        QCOMPARE(m_modalSeen.last(), QString("receiptHeaderDialog"));
        QVERIFY(notice->isVisible());
        QVERIFY(m_doc.IsModified());
        // Confirming is what raises the flag: it was set to 0 above and was still unconfirmed
        // after the cancelled dialog.
        QCOMPARE(m_doc.m_bNeedsSync, 1);
    }

    void everyConfigurationButtonOpensItsDialog()
    {
        // The keypad button is enabled only with this flag set, and Click() refuses a disabled
        // button.
        m_doc.m_bKeypadSetup = 1;
        auto dialog = Open();
        const std::pair<const char*, const char*> buttons[] = {
            {"tankAssignmentButton", "CTankAssignmentDlg"},
            {"productNamesButton", "CProductNamesDlg"},
            {"priceAssignmentButton", "CPriceAssignmentDlg"},
            {"pumpSetupButton", "CPumpSetupDlg"},
            {"receiptHeaderButton", "CReceiptHeaderDlg"},
            {"consoleSetupButton", "CConsoleSetupDlg"},
            {"keypadSetupButton", "CKeypadSetupDlg"},
            {"passwordButton", "CPasswordsDlg"},
            {"dateTimeButton", "CDateTimeDlg"},
        };
        for (const auto& [button, className] : buttons) {
            // Declared inside the loop so that a button which opens nothing leaves it empty and
            // fails the comparison, instead of passing on the class name of the previous round.
            QString opened;
            m_modal.push_back([&opened, &dialog](QDialog& config) {
                opened = QString::fromLatin1(config.metaObject()->className());
                // A wrong parent is folded into the text, so the one comparison below reports both
                // faults with a readable difference.
                if (config.parentWidget() != dialog.get()) opened += " (wrong parent)";
                return int(QDialog::Rejected);
            });
            Click(*dialog, button);
            // The meta object gives the class name with its namespaces, hence the prefix.
            QCOMPARE(opened, QString("orvo::ui::") + className);
        }
        // Every dialog above was cancelled, so opening them must not have marked the document.
        QVERIFY(!m_doc.IsModified());
    }

    void keypadBoxActsAtOnceButCommitsLater()
    {
        m_doc.m_bKeypadSetup = 1;
        auto dialog = Open();
        auto* box = orvo::test::Child<QCheckBox>(*dialog, "keypadSetupCheck");
        auto* keypad = orvo::test::Child<QPushButton>(*dialog, "keypadSetupButton");
        box->click();
        QVERIFY(!keypad->isEnabled());
        // The button follows the box immediately, but the document still holds the old value.
        // After three clicks, off, on and off, the box ends unchecked while the document still
        // says 1.
        QCOMPARE(m_doc.m_bKeypadSetup, 1);
        box->click();
        QVERIFY(keypad->isEnabled());
        box->click();

        // Connect commits it.
        m_link.connectSucceeds = false;
        // The document and the box are given the same value, so the keypad flag is the one
        // difference left for Connect to commit.
        m_doc.m_bDirectConnection = 1;
        orvo::test::Child<QCheckBox>(*dialog, "directConnectionCheck")->setChecked(true);
        Click(*dialog, "connectButton");
        // The link was told to refuse, so the commit comes before the attempt to connect and is
        // kept when that attempt fails.
        QCOMPARE(m_doc.m_bKeypadSetup, 0);
        QVERIFY(m_doc.IsModified());
    }

    void cancelLeavesTheKeypadFlag()
    {
        m_doc.m_bKeypadSetup = 1;
        auto dialog = Open();
        // One click turns the box off, so the box and the document disagree when Cancel is
        // pressed.
        orvo::test::Child<QCheckBox>(*dialog, "keypadSetupCheck")->click();
        Click(*dialog, "cancelButton");
        QCOMPARE(m_doc.m_bKeypadSetup, 1);
        QVERIFY(m_messages.Shown().empty());  // an uncommitted edit alone does not ask
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Each row has one kind of error and otherwise acceptable fields, so the expected message can
    // only come from that error.
    void commitRefusesBadIdentity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("message");
        // Spaces and tabs alone count as no name, since leading white space is removed before a
        // name is stored.
        QTest::newRow("blank name") << " \t  "
                                    << "Here"
                                    << "1" << kEnterSystemNameMessage;
        QTest::newRow("question mark") << "Depot?"
                                       << ""
                                       << "" << kBadSystemNameMessage;
        QTest::newRow("caret in location") << "Depot"
                                           << "A\nB^"
                                           << "" << kBadLocationMessage;
        QTest::newRow("caret in telephone") << "Depot"
                                            << ""
                                            << "5^5" << kBadTelephoneMessage;
        // The capital omega has no code in Windows-1252, although it is a perfectly good letter in
        // the edit field.
        QTest::newRow("not Windows-1252") << QString::fromUtf8("Ωmega") << ""
                                          << "" << kNotWindows1252Message;
    }
    void commitRefusesBadIdentity()
    {
        QFETCH(QString, name);
        QFETCH(QString, location);
        QFETCH(QString, telephone);
        QFETCH(QString, message);
        auto dialog = Open();
        NameEdit(*dialog)->setText(name);
        orvo::test::Child<QPlainTextEdit>(*dialog, "locationEdit")->setPlainText(location);
        orvo::test::Child<QLineEdit>(*dialog, "telephoneEdit")->setText(telephone);
        // A valid change made alongside the bad field. It shows below that the commit stores all
        // or nothing, because the document's flag must still be 0.
        orvo::test::Child<QCheckBox>(*dialog, "directConnectionCheck")->setChecked(true);
        // Moves the focus away from the name, so that finding it there afterwards proves the
        // dialog put it back.
        orvo::test::Child<QPushButton>(*dialog, "finishButton")->setFocus();

        Click(*dialog, "finishButton");
        QCOMPARE(m_messages.Texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(m_messages.Shown()[0].icon, MessageIcon::kError);
        QCOMPARE(dialog->focusWidget(), NameEdit(*dialog));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        QVERIFY(m_modalSeen.isEmpty());
        // Nothing was stored, not even the valid fields.
        QCOMPARE(m_doc.m_strSystemName, std::string("Main Depot"));
        QCOMPARE(m_doc.m_bDirectConnection, 0);
        QVERIFY(!m_doc.IsModified());

        // Connect and Update Orvo refuse the same way, without touching the link.
        Click(*dialog, "connectButton");
        Click(*dialog, "updateOrvoButton");
        // One message each from Finish, Connect and Update Orvo.
        QCOMPARE(m_messages.Shown().size(), std::size_t(3));
        QVERIFY(m_link.calls.isEmpty());
    }

    void commitStoresWhatChanged()
    {
        auto dialog = Open();
        // Zero means that the identity was accepted, whether or not there was anything to store.
        QCOMPARE(dialog->CommitIdentity(), 0);
        QVERIFY(!m_doc.IsModified());  // same texts: nothing to store

        // White space is removed at the front only: the two spaces and the tab go, the two spaces
        // after "North Depot" stay.
        NameEdit(*dialog)->setText("  \tNorth Depot  ");
        // The leading line break is removed as well, and the inner one is stored as carriage
        // return and line feed, so "\nRoad 2\nTown" becomes "Road 2\r\nTown".
        orvo::test::Child<QPlainTextEdit>(*dialog, "locationEdit")->setPlainText("\nRoad 2\nTown");
        QCOMPARE(dialog->CommitIdentity(), 0);
        QCOMPARE(m_doc.m_strSystemName, std::string("North Depot  "));
        QCOMPARE(m_doc.m_strLocation, std::string("Road 2\r\nTown"));
        QVERIFY(m_doc.IsModified());
        // Committing a new name and location marks the document as modified but does not raise the
        // synchronisation flag.
        QCOMPARE(m_doc.m_bNeedsSync, 0);

        // A changed telephone number alone marks the document, not the console.
        m_doc.SetModifiedFlag(false);
        orvo::test::Child<QLineEdit>(*dialog, "telephoneEdit")->setText("555-0199");
        QCOMPARE(dialog->CommitIdentity(), 0);
        QCOMPARE(m_doc.m_strTelephone, std::string("555-0199"));
        QVERIFY(m_doc.IsModified());
        QCOMPARE(m_doc.m_bNeedsSync, 0);
    }

    void connectAndDisconnect()
    {
        auto dialog = Open();
        // From here on the fake link records the enabled state of the dialog at each call; the
        // list is checked at the end.
        m_link.observed = dialog.get();
        auto* connectButton = orvo::test::Child<QPushButton>(*dialog, "connectButton");
        auto* disconnectButton = orvo::test::Child<QPushButton>(*dialog, "disconnectButton");

        // A modem system offers the choice; cancelled, the buttons stay as they were.
        Click(*dialog, "connectButton");
        QCOMPARE(m_link.calls, QStringList({"ConnectChoice"}));
        QVERIFY(connectButton->isEnabled());
        QVERIFY(!disconnectButton->isEnabled());

        // The box is committed first, so a direct system uses the serial port.
        orvo::test::Child<QCheckBox>(*dialog, "directConnectionCheck")->setChecked(true);
        Click(*dialog, "connectButton");
        QCOMPARE(m_link.calls.last(), QString("Connect"));
        QVERIFY(!connectButton->isEnabled());
        QVERIFY(disconnectButton->isEnabled());
        QVERIFY(dialog->isEnabled());

        Click(*dialog, "disconnectButton");
        QCOMPARE(m_link.calls.last(), QString("Disconnect"));
        QVERIFY(connectButton->isEnabled());
        QVERIFY(!disconnectButton->isEnabled());
        // The dialog is disabled while each step runs, and usable again afterwards.
        QCOMPARE(m_link.enabledDuringCalls, QList<bool>({false, false, false}));
        QVERIFY(dialog->isEnabled());
    }

    void updateOrvo_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QStringList>("calls");
        // The link would refuse to connect, so this row also fails if the dialog tries to connect
        // while it is already online.
        QTest::newRow("online") << true << false << QStringList{"Send"};
        QTest::newRow("connects first") << false << true << QStringList{"Connect", "Send"};
        QTest::newRow("cannot connect") << false << false << QStringList{"Connect"};
    }
    void updateOrvo()
    {
        QFETCH(bool, connected);
        QFETCH(bool, connects);
        QFETCH(QStringList, calls);
        m_doc.m_bDirectConnection = 1;
        m_doc.m_bNeedsSync = 1;
        m_link.connected = connected;
        m_link.connectSucceeds = connects;
        auto dialog = Open();
        // Taken after opening and before the click, so that any write by Update Orvo shows up in
        // the comparison below.
        const QByteArray before = Bytes(MainPath());
        m_link.observed = dialog.get();
        Click(*dialog, "updateOrvoButton");
        // This would also hold for an empty list; the comparison of the calls that follows shows
        // that calls were made.
        QVERIFY(!m_link.enabledDuringCalls.contains(true));
        QCOMPARE(m_link.calls, calls);
        // The connection stays open and nothing is saved.
        QCOMPARE(m_link.connected, connected || connects);
        QCOMPARE(orvo::test::Child<QPushButton>(*dialog, "disconnectButton")->isEnabled(), connected || connects);
        QCOMPARE(Bytes(MainPath()), before);
        QVERIFY(dialog->isEnabled());
    }

    void finishAfterASuccessfulUpdateOffersNothing()
    {
        m_doc.m_bNeedsSync = 1;
        m_link.connected = true;
        auto dialog = Open();
        Click(*dialog, "updateOrvoButton");
        // A successful transfer clears the flag in the document, which is why Finish has nothing
        // left to propose.
        QCOMPARE(m_doc.m_bNeedsSync, 0);
        // Both flags start at the opposite of the expected value, so the test also fails if the
        // changes dialog never appears.
        bool update = true;
        bool send = true;
        m_modal.push_back(ContinueChanges(&update, &send));
        Click(*dialog, "finishButton");
        QVERIFY(!update);
        QVERIFY(!send);
        // Unless asked for, the new synchronisation time stays out of the file.
        QCOMPARE(Reread(MainPath()).m_strLastSync, std::string("Never"));
        QCOMPARE(dialog->result(), CSystemEditDlg::kFinishResult);
    }

    void saveAsWritesANewFile()
    {
        m_doc.m_bNeedsSync = 0;
        // Kept to show that saving under a new name leaves the old file byte for byte as it was.
        const QByteArray before = Bytes(MainPath());
        auto dialog = Open();
        // Uncommitted edits are checked but do not reach the new file.
        NameEdit(*dialog)->setText("  Renamed");
        const QString target = Path("Copy.ocf");
        m_files.saveAnswers.push_back(target);
        Click(*dialog, "saveAsButton");

        QVERIFY(m_messages.Shown().empty());
        QCOMPARE(m_files.calls.size(), std::size_t(1));
        QCOMPARE(m_files.calls[0].title, QString("Save Orvo Configuration"));
        QCOMPARE(m_files.calls[0].filter, QString("Orvo Config Files (*.ocf)"));
        QCOMPARE(m_files.calls[0].start, MainPath());
        QCOMPARE(dialog->windowTitle(), QString("Copy.ocf"));
        QCOMPARE(QString::fromStdString(m_doc.GetPathName()), target);
        QVERIFY(!m_doc.IsModified());
        QCOMPARE(Bytes(MainPath()), before);
        const COrvoConfigureDoc copy = Reread(target);
        // The document said 0 before, so Save As itself raises the flag in the file it writes.
        QCOMPARE(copy.m_bNeedsSync, 1);
        QCOMPARE(copy.m_strSystemName, std::string("Main Depot"));
    }

    void saveAsRefusalsAndFailures()
    {
        auto dialog = Open();
        // A bad name stops before the file dialog; the focus stays where it was.
        NameEdit(*dialog)->setText("a|b");
        auto* saveAs = orvo::test::Child<QPushButton>(*dialog, "saveAsButton");
        saveAs->setFocus();
        saveAs->click();
        QCOMPARE(m_messages.LastText(), std::string(kBadSystemNameMessage));
        QVERIFY(m_files.calls.empty());
        // Finish, by contrast, moves the focus to the name after a refusal, as
        // commitRefusesBadIdentity shows.
        QCOMPARE(dialog->focusWidget(), saveAs);

        // Cancelling the file dialog changes nothing.
        NameEdit(*dialog)->setText("Main Depot");
        m_messages.Clear();
        // No answer is queued, which the scripted file dialog treats as cancelled.
        saveAs->click();
        QCOMPARE(m_files.calls.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(m_doc.GetPathName()), MainPath());
        QVERIFY(m_messages.Shown().empty());

        // A file that cannot be written: the standard report, then ours; the path stays.
        const QString target = Path("missing folder/New.ocf");
        m_files.saveAnswers.push_back(target);
        saveAs->click();
        const auto shown = m_messages.Shown();
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].icon, MessageIcon::kWarning);
        QCOMPARE(shown[1].icon, MessageIcon::kError);
        QCOMPARE(shown[1].text, std::string(kUnableToSaveNewFileMessage));
        // The document already carries the new path and the raised flag when the write fails,
        // whereas the title still shows the old name.
        QCOMPARE(QString::fromStdString(m_doc.GetPathName()), target);
        QCOMPARE(m_doc.m_bNeedsSync, 1);
        QCOMPARE(dialog->windowTitle(), QString("Main.ocf"));
    }

    // The report on paper: its text, fixed pitch, each section on a page of its own.
    void printReportWritesTheReportAsPdf()
    {
        if (!orvo::test::HavePdfToText()) QSKIP("pdftotext missing (scripts/install-deps installs it)");
        auto dialog = Open();
        const QString pdf = Path("report.pdf");
        int asked = 0;
        // Replaces the printer dialog: the chooser directs the output to a PDF file and counts how
        // often it was asked.
        dialog->SetPrinterChooser(orvo::test::PdfChooser(pdf, &asked));
        Click(*dialog, "printReportButton");
        QCOMPARE(asked, 1);
        const QStringList pages = orvo::test::PdfPages(pdf);
        // The opening page with the system name and one page for each of the six headings below
        // make seven; longer sections may add more.
        QVERIFY2(pages.size() >= 7, qPrintable(QString::number(pages.size())));
        QVERIFY(pages.first().contains("System Name: Main Depot"));
        const QStringList headings{"Tank Assignment:", "Product Names:",  "Price Assignment:",
                                   "Pump Setup:",      "Receipt Header:", "Console Setup:"};
        for (const QString& heading : headings) {
            // Counts pages that begin with the heading, not pages that mention it. Exactly one
            // means that the section starts a page and is not printed twice.
            const auto starts = std::count_if(pages.begin(), pages.end(), [&](const QString& page) {
                return page.trimmed().startsWith(heading);
            });
            QVERIFY2(starts == 1, qPrintable(heading));
        }
        QVERIFY(pages.join("").contains("Tank 8:"));
        QVERIFY(m_messages.Shown().empty());
        QVERIFY(!m_doc.IsModified());

        // Cancelled: nothing printed.
        QFile::remove(pdf);
        dialog->SetPrinterChooser([](QPrinter&, QWidget*) { return false; });
        Click(*dialog, "printReportButton");
        QVERIFY(!QFile::exists(pdf));
    }

    // Ctrl+P prints the report from here too, whichever control has the focus.
    void ctrlPPrintsTheReport()
    {
        auto dialog = Open();
        int asked = 0;
        // Counts the request and then cancels it, so the shortcut is tested without printing.
        dialog->SetPrinterChooser([&asked](QPrinter&, QWidget*) {
            ++asked;
            return false;
        });
        orvo::test::Child<QLineEdit>(*dialog, "systemNameEdit")->setFocus();
        // The key goes to whichever widget really has the focus, here a line edit, so the shortcut
        // must work through a text field. A count of exactly one also rules out a double trigger.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 1);
    }

    void viewAllShowsTheReport()
    {
        auto dialog = Open();
        // The report is built from the document, so this text must not appear in it.
        NameEdit(*dialog)->setText("Not yet committed");
        Click(*dialog, "viewAllButton");
        // The report lies next to the configuration file and takes its full name with ".txt"
        // added.
        QCOMPARE(m_viewer.shown, QStringList({Path("Main.ocf.txt")}));
        QFile report(Path("Main.ocf.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        QVERIFY(text.contains("Main Depot"));
        QVERIFY(!text.contains("Not yet committed"));
        QVERIFY(m_messages.Shown().empty());

        // A viewer that cannot start shows nothing; the dialog stays usable.
        m_viewer.starts = false;
        Click(*dialog, "viewAllButton");
        // The viewer was asked a second time, so the report was written and only the start failed.
        QCOMPARE(m_viewer.shown.size(), 2);
        QVERIFY(m_messages.Shown().empty());
        QVERIFY(dialog->isEnabled());

        // A report that cannot be created: nothing at all.
        m_doc.SetPathName(Path("missing folder/Main.ocf").toStdString(), false);
        Click(*dialog, "viewAllButton");
        // Still two: without a report the viewer is not even asked.
        QCOMPARE(m_viewer.shown.size(), 2);
        QVERIFY(m_messages.Shown().empty());
    }

    void finishWithoutChangesClosesWithoutSaving()
    {
        m_doc.m_bNeedsSync = 0;
        QVERIFY(QFile::remove(MainPath()));  // a save would bring it back
        auto dialog = Open();
        bool update = true;
        bool send = true;
        m_modal.push_back(ContinueChanges(&update, &send));
        m_link.observed = dialog.get();
        Click(*dialog, "finishButton");

        // A single entry, from the Disconnect made while closing, with the dialog disabled during
        // it.
        QCOMPARE(m_link.enabledDuringCalls, QList<bool>({false}));
        QCOMPARE(m_modalSeen, QStringList({"changesMadeDialog"}));
        QVERIFY(!update);
        QVERIFY(!send);
        QVERIFY(!QFile::exists(MainPath()));
        QCOMPARE(dialog->result(), CSystemEditDlg::kFinishResult);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_newDocumentPosts, 1);
        // Closing disconnects even though this link was never connected.
        QCOMPARE(m_link.calls, QStringList({"Disconnect"}));
        QVERIFY(m_messages.Shown().empty());
    }

    void finishSavesAndSends()
    {
        m_doc.m_bDirectConnection = 1;
        m_doc.m_bNeedsSync = 1;
        auto dialog = Open();
        // The leading space is removed by the commit, so the file is expected to hold "Main Depot
        // 2".
        NameEdit(*dialog)->setText(" Main Depot 2");
        bool update = false;
        bool send = false;
        m_modal.push_back(ContinueChanges(&update, &send));
        Click(*dialog, "finishButton");

        QVERIFY(update);  // the new name marked the document
        QVERIFY(send);
        // Connect, Send and the first Disconnect belong to the transfer. The second Disconnect
        // comes from closing, which makes that call on its own when nothing is sent.
        QCOMPARE(m_link.calls, QStringList({"Connect", "Send", "Disconnect", "Disconnect"}));
        QCOMPARE(dialog->result(), CSystemEditDlg::kFinishResult);
        const COrvoConfigureDoc saved = Reread(MainPath());
        QCOMPARE(saved.m_strSystemName, std::string("Main Depot 2"));
        // The cleared flag and the new synchronisation time can be in the file only if it is
        // written after the transfer, so the order of sending and saving matters.
        QCOMPARE(saved.m_bNeedsSync, 0);
        QCOMPARE(saved.m_strLastSync, std::string("12/20/26 11:59 PM"));
        QCOMPARE(m_newDocumentPosts, 1);
    }

    void cancelledChangesDialogStays()
    {
        // The dialog opens with the link up, so it starts with Disconnect enabled and Connect
        // disabled.
        m_link.connected = true;
        auto dialog = Open();
        m_modal.push_back([](QDialog& changes) {
            orvo::test::Child<QPushButton>(changes, "cancelButton")->click();
            return changes.result();
        });
        m_link.connected = false;  // the line dropped meanwhile
        Click(*dialog, "finishButton");
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        // The buttons have swapped, so returning from the cancelled changes dialog reads the link
        // state afresh.
        QVERIFY(orvo::test::Child<QPushButton>(*dialog, "connectButton")->isEnabled());
        QVERIFY(!orvo::test::Child<QPushButton>(*dialog, "disconnectButton")->isEnabled());
        QCOMPARE(m_newDocumentPosts, 0);
        QVERIFY(m_link.calls.isEmpty());
    }

    void cancelAsksWhenModified_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("closes");
        // No question is asked in this row, so its answer column has no effect.
        QTest::newRow("unmodified") << false << false << true;
        QTest::newRow("modified, No") << true << false << false;
        QTest::newRow("modified, Yes") << true << true << true;
    }
    void cancelAsksWhenModified()
    {
        QFETCH(bool, modified);
        QFETCH(bool, answerYes);
        QFETCH(bool, closes);
        m_doc.SetModifiedFlag(modified);
        m_link.connected = true;
        auto dialog = Open();
        m_messages.Answer(answerYes ? MessageAnswer::kYes : MessageAnswer::kNo);
        m_link.observed = dialog.get();
        // Escape takes the same path as the Cancel button, including the question.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!m_link.enabledDuringCalls.contains(true));

        if (modified) {
            const auto shown = m_messages.Shown();
            QCOMPARE(shown.size(), std::size_t(1));
            QCOMPARE(shown[0].text, std::string("All changes will be discarded. Continue?"));
            QCOMPARE(shown[0].icon, MessageIcon::kQuestion);
            QCOMPARE(shown[0].buttons, MessageButtons::kYesNo);
            // Enter keeps the edit session.
            QCOMPARE(shown[0].defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::kNo));
        } else {
            QVERIFY(m_messages.Shown().empty());
        }
        QCOMPARE(dialog->isVisible(), !closes);
        QVERIFY(dialog->isEnabled());
        QCOMPARE(m_newDocumentPosts, closes ? 1 : 0);
        QCOMPARE(m_link.calls, closes ? QStringList{"Disconnect"} : QStringList{});
        // Only the answer No leaves the document modified; after Yes the flag is cleared along
        // with the discarded changes.
        QCOMPARE(m_doc.IsModified(), modified && !closes);
    }

    void desktopViewerPassesThePathAsOneArgument()
    {
        orvo::test::TempFolder dir;
        QVERIFY(dir.isValid());
        // A viewer that writes its arguments, one per line, where the test can read them.
        const QString record = dir.filePath("arguments");
        const QString script = dir.filePath("viewer");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script writes to a ".part" file and then renames it, so the record appears only
            // when it is complete and the wait below cannot read half of it. The record path fills
            // all three "%1" places.
            file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done"
                                      " > '%1.part' && mv '%1.part' '%1'\n")
                           .arg(record)
                           .toLocal8Bit());
            // The script must be executable to be started, and the enclosing block closes the file
            // before that happens.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const SettingsScope scope("Orvo Tests", "Text Viewer");
        {
            auto settings = scope.Open();
            settings->setValue(QStringLiteral("Settings/Text Viewer"), script);
        }
        DesktopTextViewer viewer(scope);
        QCOMPARE(viewer.Program(), script);
        // Spaces, a semicolon, a command substitution and quotes would each be split or
        // interpreted if the path passed through a shell.
        const QString report = dir.filePath("Main; rm -rf x $(id) 'q'.ocf.txt");
        QVERIFY(viewer.Show(report));
        // The viewer runs as a process of its own and Show() does not wait for it, so the test
        // polls for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Exactly one line proves a single, unaltered argument; a path split at its spaces would
        // give several lines.
        QCOMPARE(QString::fromLocal8Bit(file.readAll()), report + "\n");

        // A viewer that does not exist cannot start.
        scope.Open()->setValue(QStringLiteral("Settings/Text Viewer"), dir.filePath("no viewer"));
        // The same viewer object now fails, so it looks up the program again for each call and
        // does not keep the one it found first.
        QVERIFY(!viewer.Show(report));
    }
};

// The class is declared in a source file, so the generated moc code has to be included here, after
// the class is complete.
ORVO_UI_TEST_MAIN(TestSystemEditDlg)
#include "test_system_edit_dlg.moc"
