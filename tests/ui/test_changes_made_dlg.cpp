// The changes dialog of Finish: which boxes start checked, and what Continue saves, sends and
// whether it closes.
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/changes_made_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <unistd.h>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

using orvo::test::FakeConsoleLink;

// Presses Continue or Cancel in the changes dialog and checks the calls to the link, the messages,
// the file on disk and the document's flags. init gives each test a new folder with a freshly
// opened system and a link that is not connected; a test then sets flags, link and answers before
// Open builds the dialog. Continue saves first, then sends, and after a successful send saves
// again so that the file holds the synchronisation time. The callback that Open passes counts how
// often the dialog asks for a new document.
class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return false; }
};

// Reads into a separate document, so the checks see what is on disk and not what m_doc holds. A
// failed read just warns; the comparison that follows then shows the failure.
COrvoConfigureDoc Reread(const QString& path)
{
    COrvoConfigureDoc doc;
    if (!doc.OnOpenDocument(path.toStdString()).ok) qWarning("cannot reread %s", qPrintable(path));
    return doc;
}

}  // namespace

// Qt Test runs the slots on one object, so members keep their values from test to test unless init
// resets them.
class TestChangesMadeDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<orvo::test::TempFolder> m_dir;
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
    ScriptedFileDialogs m_files;
    FakeConsoleLink m_link;
    NoViewer m_viewer;
    // Goes up by one when Continue closes the dialog, and stays at 0 when the dialog stays open or
    // is cancelled.
    int m_newDocumentPosts = 0;

    QString MainPath() const { return m_dir->filePath("Main.ocf"); }

    std::unique_ptr<CChangesMadeDlg> Open()
    {
        auto dialog = std::make_unique<CChangesMadeDlg>(SystemEditServices{
            m_doc, m_messages, m_files, m_link, m_viewer, [this] { ++m_newDocumentPosts; }, {}});
        dialog->show();
        return dialog;
    }
    static QCheckBox* Box(QDialog& dialog, const char* name) { return orvo::test::Child<QCheckBox>(dialog, name); }

private slots:
    void init()
    {
        // A new folder for each test, so a file written by one, such as Rescued.ocf, is not found
        // by the next.
        m_dir = std::make_unique<orvo::test::TempFolder>();
        QVERIFY(m_dir->isValid());
        orvo::test::WriteSystem(MainPath(), "Main Depot");
        // An earlier test may have left a path, flags or a write function in the document, so it
        // starts from a default one before the file is opened.
        m_doc = {};
        QVERIFY(m_doc.OnOpenDocument(MainPath().toStdString()).ok);
        m_messages.Clear();
        m_link = {};
        m_link.connectSucceeds = false;
        // Must follow the reset of m_link, which would clear the pointer again.
        m_link.doc = &m_doc;
        m_newDocumentPosts = 0;
    }
    void cleanup() { m_dir.reset(); }

    void controls()
    {
        auto dialog = Open();
        QVERIFY(dialog->windowTitle().isEmpty());
        bool found = false;
        // The label is found by its text, so the test does not depend on its object name.
        for (auto* label : dialog->findChildren<QLabel*>())
            found |= label->text() == "Changes have been made. What do you wish to do?";
        QVERIFY(found);
        // The ampersand marks the shortcut key; without it just the wording is compared.
        QCOMPARE(Box(*dialog, "updateLocalCheck")->text().remove('&'), QString("Update local copy"));
        QCOMPARE(Box(*dialog, "sendToConsoleCheck")->text().remove('&'), QString("Send to Orvo Console"));
        auto* continueButton = orvo::test::Child<QPushButton>(*dialog, "continueButton");
        QCOMPARE(continueButton->text().remove('&'), QString("Continue"));
        QVERIFY(continueButton->isDefault());
    }

    void boxesFollowTheDocument_data()
    {
        // The four rows are all combinations of the two flags, which shows that neither box
        // depends on the other's flag.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("needsSync");
        QTest::newRow("nothing to do") << false << 0;
        QTest::newRow("modified") << true << 0;
        QTest::newRow("needs sync") << false << 1;
        QTest::newRow("both") << true << 1;
    }
    void boxesFollowTheDocument()
    {
        QFETCH(bool, modified);
        QFETCH(int, needsSync);
        // Both flags are set before Open, because the boxes take their state when the dialog is
        // built.
        m_doc.SetModifiedFlag(modified);
        m_doc.m_bNeedsSync = needsSync;
        auto dialog = Open();
        QCOMPARE(Box(*dialog, "updateLocalCheck")->isChecked(), modified);
        QCOMPARE(Box(*dialog, "sendToConsoleCheck")->isChecked(), needsSync == 1);
    }

    void continueOutcomes_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("send");
        QTest::addColumn<int>("direct");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<int>("sendResult");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("closes");
        // -1: the file was not written; else m_bNeedsSync as the file holds it.
        QTest::addColumn<int>("fileNeedsSync");

        QTest::newRow("nothing") << false << false << 0 << false << false << 0 << QStringList{} << true << -1;
        // The file keeps 1, since it was written but nothing was sent.
        QTest::newRow("save only") << true << false << 0 << false << false << 0 << QStringList{} << true << 1;
        // The first save writes m_bNeedsSync as 1; the send clears it and the second save brings
        // the 0 into the file. An already open connection is used, so there is no Connect, but it
        // is closed afterwards all the same.
        QTest::newRow("send online, then save again")
            << true << true << 1 << true << false << 0 << QStringList{"Send", "Disconnect"} << true << 0;
        // With the update box clear, even a successful send does not write the file, so the new
        // synchronisation time is not stored there.
        QTest::newRow("send without saving")
            << false << true << 1 << true << false << 0 << QStringList{"Send", "Disconnect"} << true << -1;
        QTest::newRow("direct system connects first") << true << true << 1 << false << true << 0
                                                      << QStringList{"Connect", "Send", "Disconnect"} << true << 0;
        // Without a direct connection the way to connect is ConnectChoice. Nothing was connected,
        // so there is no Disconnect; the save came first and is kept.
        QTest::newRow("modem choice cancelled: saved, stays open")
            << true << true << 0 << false << false << 0 << QStringList{"ConnectChoice"} << false << 1;
        QTest::newRow("direct connect fails")
            << false << true << 1 << false << false << 0 << QStringList{"Connect"} << false << -1;
        // The connection is closed after a failed send too. No second save follows, so the file
        // still says that it needs synchronising.
        QTest::newRow("send fails: saved once, stays open")
            << true << true << 0 << true << false << 2 << QStringList{"Send", "Disconnect"} << false << 1;
    }
    void continueOutcomes()
    {
        QFETCH(bool, update);
        QFETCH(bool, send);
        QFETCH(int, direct);
        QFETCH(bool, connected);
        QFETCH(bool, connects);
        QFETCH(int, sendResult);
        QFETCH(QStringList, calls);
        QFETCH(bool, closes);
        QFETCH(int, fileNeedsSync);
        QVERIFY(QFile::remove(MainPath()));  // a save brings it back
        m_doc.m_strTelephone = "555-0199";
        m_doc.m_bDirectConnection = direct;
        m_doc.m_bNeedsSync = 1;
        m_doc.SetModifiedFlag(true);
        m_link.connected = connected;
        m_link.connectSucceeds = connects;
        // A row takes one of the two ways to connect, so both can share the column.
        m_link.choiceSucceeds = connects;
        m_link.sendResult = static_cast<LinkResult>(sendResult);
        auto dialog = Open();
        // Both boxes would start checked here, as the document is modified and needs
        // synchronising, so each row sets them itself.
        Box(*dialog, "updateLocalCheck")->setChecked(update);
        Box(*dialog, "sendToConsoleCheck")->setChecked(send);

        // The fake link notes whether this dialog is enabled during its calls. It has to be set
        // before the click, because the calls happen inside it.
        m_link.observed = dialog.get();
        orvo::test::Child<QPushButton>(*dialog, "continueButton")->click();

        QCOMPARE(m_link.calls, calls);
        // The dialog is disabled while the link works, so it cannot be pressed a second time;
        // below it must be enabled again, also after a failure.
        QVERIFY(!m_link.enabledDuringCalls.contains(true));
        QCOMPARE(dialog->isVisible(), !closes);
        // A dialog that is still open also has the result Rejected, so the visibility check above
        // is what tells the two apart.
        QCOMPARE(dialog->result(), closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(dialog->isEnabled());
        QCOMPARE(m_newDocumentPosts, closes ? 1 : 0);
        QVERIFY(m_messages.Shown().empty());  // the link reports its own failures
        // This holds even in the rows without a save: pressing Continue with the update box clear
        // also takes the modified flag away.
        QVERIFY(!m_doc.IsModified());
        if (fileNeedsSync < 0) {
            QVERIFY(!QFile::exists(MainPath()));
        } else {
            const COrvoConfigureDoc saved = Reread(MainPath());
            QCOMPARE(saved.m_strTelephone, std::string("555-0199"));
            QCOMPARE(saved.m_bNeedsSync, fileNeedsSync);
            // The time is the one the fake send leaves in the document. With 1 no send had
            // succeeded when the file was written, so it still says Never.
            QCOMPARE(saved.m_strLastSync, std::string(fileNeedsSync == 0 ? "12/20/26 11:59 PM" : "Never"));
        }
    }

    void failedSaveStaysOpen()
    {
        m_doc.SetModifiedFlag(true);
        // The parent folder does not exist, so writing fails whatever rights the user running the
        // test has.
        m_doc.SetPathName(m_dir->filePath("missing folder/Main.ocf").toStdString(), false);
        auto dialog = Open();
        orvo::test::Child<QPushButton>(*dialog, "continueButton")->click();

        const auto shown = m_messages.Shown();
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].icon, MessageIcon::kWarning);  // the standard report first
        QCOMPARE(shown[1].icon, MessageIcon::kError);
        QCOMPARE(shown[1].text, std::string("Unable to save configuration to disk. Disk may be full or write "
                                            "protected."));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        // The edit is still marked as unsaved, so it can be saved later.
        QVERIFY(m_doc.IsModified());
        QCOMPARE(m_newDocumentPosts, 0);
    }

    void failedSaveOffersSaveAsAndKeepsWhatWasRead()
    {
        m_doc.SetModifiedFlag(true);
        m_doc.m_strTelephone = "555-0123";
        m_doc.SetPathName(m_dir->filePath("missing folder/Main.ocf").toStdString(), false);
        const QString elsewhere = m_dir->filePath("Rescued.ocf");
        // Queued before the click, because the file dialog is asked for while Continue is running.
        m_files.saveAnswers.push_back(elsewhere);
        // init does not reset m_files, so calls from earlier tests may be in it; the count is
        // compared with this one.
        const std::size_t before = m_files.calls.size();
        auto dialog = Open();
        orvo::test::Child<QPushButton>(*dialog, "continueButton")->click();

        QCOMPARE(m_files.calls.size(), before + 1);
        QCOMPARE(m_files.calls.back().kind, QStringLiteral("save"));
        QCOMPARE(m_messages.Shown().size(), std::size_t(2));  // the failure of the first save
        QCOMPARE(Reread(elsewhere).m_strTelephone, std::string("555-0123"));
        // The document moves to the chosen file, and a successful Save As counts as the save:
        // Continue goes on and closes.
        QCOMPARE(QString::fromStdString(m_doc.GetPathName()), elsewhere);
        QVERIFY(!m_doc.IsModified());
        QCOMPARE(m_newDocumentPosts, 1);
    }

    void failedSecondSaveStillCloses()
    {
        // The configuration is in the file from the first save; only the new
        // synchronisation time is missing from it.
        int writes = 0;
        // Call 1 goes to the real write and call 2 fails as on a full disk. This needs a save to
        // be a single write: with two, the first save would already fail.
        m_doc.SetWriteFunction([&writes](int fd, const char* data, std::size_t size) -> ssize_t {
            if (++writes > 1) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
        m_doc.SetModifiedFlag(true);
        m_doc.m_bNeedsSync = 1;
        m_link.connected = true;
        auto dialog = Open();
        orvo::test::Child<QPushButton>(*dialog, "continueButton")->click();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_newDocumentPosts, 1);
        const auto shown = m_messages.Shown();
        // One warning, and not the error that follows it when the first save fails.
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].icon, MessageIcon::kWarning);
        // The first save was made before the send, so the file holds the flag as it was then.
        QCOMPARE(Reread(MainPath()).m_bNeedsSync, 1);
    }

    void anEditMadeDuringTheSendIsNotSavedOver()
    {
        m_doc.SetModifiedFlag(true);
        m_doc.m_bNeedsSync = 1;
        m_link.connected = true;
        const std::string path = MainPath().toStdString();
        // Runs between the two saves of Continue: it opens the file the first save has just
        // written, changes it and saves it as another program would.
        m_link.duringSend = [&path] {
            COrvoConfigureDoc other;
            QVERIFY(other.OnOpenDocument(path).ok);
            other.m_strLocation = "Edited meanwhile";
            QVERIFY(other.OnSaveDocument(path).ok);
        };
        const QString elsewhere = m_dir->filePath("Sent.ocf");
        m_files.saveAnswers.push_back(elsewhere);
        auto dialog = Open();
        orvo::test::Child<QPushButton>(*dialog, "continueButton")->click();

        const auto shown = m_messages.Shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].icon, MessageIcon::kWarning);
        QCOMPARE(shown[0].text, path + " was changed while the console was being updated; it was not saved.");
        // The other edit stays in the file, while the document with the new synchronisation time
        // goes to the name chosen in the file dialog.
        QCOMPARE(Reread(MainPath()).m_strLocation, std::string("Edited meanwhile"));
        const COrvoConfigureDoc sent = Reread(elsewhere);
        QCOMPARE(sent.m_bNeedsSync, 0);
        QCOMPARE(sent.m_strLastSync, std::string("12/20/26 11:59 PM"));
        QVERIFY(!dialog->isVisible());
    }

    void cancelDoesNothing()
    {
        // Changes to save, a system to send and an open connection: Continue would do both, so the
        // empty call list is due to Cancel.
        m_doc.SetModifiedFlag(true);
        m_doc.m_bNeedsSync = 1;
        m_link.connected = true;
        auto dialog = Open();
        orvo::test::Child<QPushButton>(*dialog, "cancelButton")->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(m_link.calls.isEmpty());
        QVERIFY(m_doc.IsModified());
        QCOMPARE(m_newDocumentPosts, 0);
    }
};

ORVO_UI_TEST_MAIN(TestChangesMadeDlg)
#include "test_changes_made_dlg.moc"
