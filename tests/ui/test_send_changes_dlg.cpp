// "Send Changes..." of the system edit dialog: the differences in the compare table and a
// button that names how many go; Cancel sends nothing.
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "support_ui.h"

#include "protocol/send_changes.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/changes_made_dlg.h"
#include "ui/system_edit_dlg.h"

#include "model/system_history.h"

#include <QCheckBox>

#include <QPushButton>
#include <QTableWidget>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// Takes the viewer's place in the services, which cannot be built without one. No test in this
// file opens a report, so a fixed false is enough.
class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return false; }
};

// "The console" reads as two prices other than the file's.
class ChangesLink : public orvo::test::FakeConsoleLink {
public:
    ChangesLink()
    {
        // The plan gets three steps but only two differences. A button that counted steps would
        // read "Send 3 Changes", so the expected "Send 2 Changes" shows that it counts the
        // differences.
        changes.plan.steps.resize(3);
        changes.differences = {{"prices[2].self", "Prices, product 3", "Self", "1999", "2049"},
                               {"prices[5].full", "Prices, product 6", "Full", "3399", "3499"}};
    }
};

}  // namespace

class TestSendChangesDlg : public QObject {
    Q_OBJECT

private slots:
    void theDifferencesShowAndOnlyTheSendButtonSendsThem()
    {
        // Both rounds build document, link and dialog anew, so the calls and the answer noted by
        // the first round cannot satisfy the checks of the second.
        for (const bool send : {true, false}) {
            COrvoConfigureDoc doc;
            doc.m_strSystemName = "Corner Fuel";
            doc.m_bDirectConnection = 1;
            ScriptedMessages messages;
            ScriptedFileDialogs files;
            NoViewer viewer;
            ChangesLink link;
            QString buttonText;
            int rows = 0;
            SystemEditServices services{
                doc,
                messages,
                files,
                link,
                viewer,
                [] {},
                [&](QDialog& shown) {
                    // Rows and caption are read here, while the compare dialog is up and before
                    // the click ends it. The caption comes from the send button in both rounds,
                    // also when Cancel is the one pressed.
                    rows = shown.findChild<QTableWidget*>("compareTable")->rowCount();
                    auto* button = shown.findChild<QPushButton*>(send ? "confirmSendButton" : "cancelButton");
                    buttonText = shown.findChild<QPushButton*>("confirmSendButton")->text();
                    button->click();
                    return shown.result();
                }};
            CSystemEditDlg dialog(services);
            dialog.show();
            dialog.findChild<QPushButton*>("sendChangesButton")->click();
            // The calls are the same for both answers, because SendChanges is where the question
            // gets asked. What tells sending from cancelling is the answer the link noted, checked
            // below.
            QCOMPARE(link.calls, (QStringList{"Connect", "SendChanges"}));
            QCOMPARE(rows, 2);
            QCOMPARE(buttonText, QStringLiteral("Send 2 Changes"));
            // Checked before the next line reads through the optional; reading an empty one would
            // be undefined.
            QVERIFY(link.confirmed.has_value());
            QCOMPARE(*link.confirmed, send);
        }
    }

    void theChangesDialogSendsOnlyWhatChangedWhenAskedAndRemembersIt()
    {
        // The first round counts on this stored value: the box starts unchecked and is not
        // clicked.
        QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).sendChangesOnly, false);
        // Round one leaves the box off and stores false. Round two finds it off, clicks it and
        // stores true. Round three finds it on already and must not click, or it would switch the
        // choice off again.
        for (const bool changesOnly : {false, true, true}) {
            COrvoConfigureDoc doc;
            doc.m_bDirectConnection = 1;
            doc.m_bNeedsSync = 1;
            ScriptedMessages messages;
            ScriptedFileDialogs files;
            NoViewer viewer;
            ChangesLink link;
            link.connected = true;
            SystemEditServices services{doc,
                                        messages,
                                        files,
                                        link,
                                        viewer,
                                        [] {},
                                        [](QDialog& shown) {
                                            shown.findChild<QPushButton*>("confirmSendButton")->click();
                                            return shown.result();
                                        }};
            CChangesMadeDlg dialog(services);
            auto* box = dialog.findChild<QCheckBox*>("sendChangesOnlyCheck");
            QVERIFY(box != nullptr);
            QVERIFY(box->isEnabled());
            // Qt keeps the ampersand in the text; it makes W the shortcut letter and is not drawn.
            QCOMPARE(box->text(), QStringLiteral("Send only &what changed"));
            // The third round starts with the choice the second one stored.
            if (box->isChecked() != changesOnly) box->click();
            dialog.OnContinue();
            // Exactly one of the two ways to send may be used. Looking with contains lets other
            // link calls come before or after without failing the round.
            QCOMPARE(link.calls.contains("SendChanges"), changesOnly);
            QCOMPARE(link.calls.contains("Send"), !changesOnly);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).sendChangesOnly, changesOnly);
        }
    }

    void historySendsTheChosenVersionWithTheSameQuestion()
    {
        orvo::test::TempFolder dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath("station.ocf").toStdString();
        COrvoConfigureDoc doc;
        doc.m_strSystemName = "Corner Fuel";
        doc.m_bDirectConnection = 1;
        // Saved before the history entry is made, so that the path given to AddHistoryEntry names
        // an existing station file.
        QVERIFY(doc.OnSaveDocument(path).ok);
        doc.SetPathName(path, false);
        // A copy by value: the prices set on it leave the open document as it was, which the check
        // of doc at the end depends on.
        COrvoConfigureDoc older = doc;
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        QVERIFY(AddHistoryEntry(older, path, HistoryKind::kBeforeSend, 1700000000).ok);

        ScriptedMessages messages;
        ScriptedFileDialogs files;
        NoViewer viewer;
        ChangesLink link;
        QStringList shown;
        SystemEditServices services{doc,
                                    messages,
                                    files,
                                    link,
                                    viewer,
                                    [] {},
                                    [&shown](QDialog& dialog) {
                                        shown << dialog.objectName();
                                        // One runner serves both dialogs and presses the button
                                        // that leads on: the history dialog goes to the
                                        // comparison, the comparison to the send. The name is
                                        // noted before the click, so the list keeps the order in
                                        // which the dialogs opened.
                                        const char* button = dialog.objectName() == "historyDialog"
                                                                 ? "sendVersionButton"
                                                                 : "confirmSendButton";
                                        dialog.findChild<QPushButton*>(button)->click();
                                        return dialog.result();
                                    }};
        CSystemEditDlg dialog(services);
        dialog.show();
        dialog.findChild<QPushButton*>("historyButton")->click();
        QCOMPARE(shown, (QStringList{"historyDialog", "compareDialog"}));
        QCOMPARE(link.calls, (QStringList{"Connect", "SendChanges"}));
        // Comparing whole optionals makes a question that was never asked fail the check, with no
        // need to look inside an empty one.
        QCOMPARE(link.confirmed, std::optional<bool>(true));
        // 1999 was put into the copy alone, as the first of its three prices. Finding it in doc
        // shows that the open document takes over the version that was sent.
        QCOMPARE(doc.m_config.priceAssignment[2].selfPrice, std::uint16_t{1999});
        QVERIFY(messages.Shown().empty());  // no Load question: the send asks
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the moc output has to be included here,
// after the class; without it the program does not link.
ORVO_UI_TEST_MAIN(TestSendChangesDlg)
#include "test_send_changes_dlg.moc"
