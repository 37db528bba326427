// Compare with the console, verify after sending and the history: the two read-only dialogs,
// and the launchers against the simulated console.
#include "support/fake_console_link.h"
#include "support/local_time.h"
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "model/system_history.h"
#include "operation/link_controller.h"
#include "protocol/console_compare.h"
#include "settings/program_settings.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/compare_dlg.h"
#include "ui/history_dlg.h"
#include "ui/program_settings_dlg.h"
#include "ui/system_edit_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::FakeConsoleLink;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// Checks the comparison and history dialogs with prepared data, then the buttons of the edit
// dialog that open them over a fake link, and last the link controller against a simulated
// console. init gives each test a document with known prices and the path of its system file;
// history entries belong to that path, and cleanup deletes them. Services bundles the shared
// document, messages and file dialogs with a modal runner that the test supplies, so a dialog
// opened by a button is inspected or clicked without an event loop of its own.
class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return true; }
};

// Needs an item in each cell of the row, since item() returns null for a cell that was not set.
QStringList Row(const QTableWidget& table, int row)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << table.item(row, c)->text();
    return cells;
}

// 2026-12-20 23:55:00 local time plus seconds.
std::time_t At(int seconds) { return orvo::test::LocalTime(2026, 12, 20, 23, 55, seconds); }

}  // namespace

class TestCompareHistory : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("station.ocf")).toStdString();
        m_messages.Clear();
        m_doc.OnNewDocument();
        m_doc.m_strSystemName = "Corner Fuel";
        // Prices are whole thousandths and products count from 0: index 2 with 2049 is shown as
        // product 3, Self, 2.049.
        m_doc.m_config.SetPrices(2, 2049, 2099, 2199);
    }
    void cleanup()
    {
        std::error_code ignored;
        // m_dir lives as long as the test object, so entries left here would be counted by the
        // next test. The error code keeps a failed removal from throwing.
        std::filesystem::remove_all(HistoryFolder(m_path), ignored);
    }

    void compareDialogListsItemFieldConsoleAndFile()
    {
        ConsoleConfig console;
        console.SetPrices(2, 1999, 2099, 2199);
        console.SetTank(0, 0, 12500);
        // The file starts as a copy, so the differences are exactly the two fields changed below.
        ConsoleConfig file = console;
        file.SetPrices(2, 2049, 2099, 2199);
        // Only the product differs: 0 is shown as Unassigned and 3 as 3. The unchanged third
        // argument gives no row.
        file.SetTank(0, 3, 12500);
        CCompareDlg dialog(DiffConfigs(console, file));
        QTableWidget* table = orvo::test::Child<QTableWidget>(dialog, "compareTable");
        QVERIFY(table != nullptr);
        QVERIFY(!table->isHidden());
        QCOMPARE(table->rowCount(), 2);
        // Tanks come before prices, although the price was changed first: the order is that of the
        // comparison, not of the edits.
        QCOMPARE(Row(*table, 0), (QStringList{"Tanks, tank 1", "Product", "Unassigned", "3"}));
        QCOMPARE(Row(*table, 1), (QStringList{"Prices, product 3", "Self", "1.999", "2.049"}));
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        orvo::test::Child<QPushButton>(dialog, "closeButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void compareDialogWithoutDifferencesSaysSo()
    {
        CCompareDlg dialog({});
        QCOMPARE(orvo::test::Child<QLabel>(dialog, "compareSummaryLabel")->text(),
                 QStringLiteral("No differences."));
        // With nothing to list the table is hidden, and the label is the whole answer.
        QVERIFY(orvo::test::Child<QTableWidget>(dialog, "compareTable")->isHidden());
    }

    void historyDialogListsNewestFirstWithTheirDifferences()
    {
        COrvoConfigureDoc older = m_doc;
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        // The older entry is added first and must come out last. The times are five seconds apart,
        // so the order does not rest on a tie.
        QVERIFY(AddHistoryEntry(older, m_path, HistoryKind::kRetrieved, At(0)).ok);
        QVERIFY(AddHistoryEntry(m_doc, m_path, HistoryKind::kSent, At(5)).ok);

        CHistoryDlg dialog(m_doc, m_path, m_messages);
        QTableWidget* table = orvo::test::Child<QTableWidget>(dialog, "historyTable");
        QCOMPARE(table->rowCount(), 2);
        // The second entry was made from m_doc itself, so it is the same as the current system.
        QCOMPARE(Row(*table, 0), (QStringList{"2026-12-20 23:55:05", "Sent", "Same"}));
        QCOMPARE(Row(*table, 1), (QStringList{"2026-12-20 23:55:00", "Retrieved", "1 difference"}));
        auto* text = orvo::test::Child<QPlainTextEdit>(dialog, "historyDifferencesText");
        QVERIFY(text->isReadOnly());
        // No row was selected yet, so the dialog starts with the newest entry and shows its text.
        QCOMPARE(text->toPlainText(), QStringLiteral("Same as the current system."));
        table->selectRow(1);
        QCOMPARE(text->toPlainText(), QStringLiteral("Prices, product 3, Self: entry 1.999, current 2.049"));
    }

    void historyLoadAsksAndReadsTheChosenEntry()
    {
        COrvoConfigureDoc older = m_doc;
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        QVERIFY(AddHistoryEntry(older, m_path, HistoryKind::kRetrieved, At(0)).ok);

        CHistoryDlg dialog(m_doc, m_path, m_messages);
        auto* load = orvo::test::Child<QPushButton>(dialog, "loadButton");
        QVERIFY(load->isEnabled());
        // Answers the first question; the second click finds no prepared answer and gets Yes.
        m_messages.Answer(MessageAnswer::kNo);
        load->click();
        QVERIFY(!dialog.Loaded().has_value());
        // After No the dialog is not finished: its result is still 0, and the same button can be
        // pressed again.
        QCOMPARE(dialog.result(), 0);

        load->click();  // Yes
        QVERIFY(dialog.Loaded().has_value());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The loaded document is the entry as it was stored, with 1.999, and not the current
        // system with 2.049.
        QVERIFY(DiffSystems(*dialog.Loaded(), older).empty());
        QCOMPARE(m_messages.Shown().back().buttons, MessageButtons::kYesNo);
        // The question has No as its default, so Yes has to be chosen on purpose.
        QCOMPARE(m_messages.Shown().back().defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::kNo));
    }

    void historyDialogWithoutEntries()
    {
        CHistoryDlg dialog(m_doc, m_path, m_messages);
        QCOMPARE(orvo::test::Child<QLabel>(dialog, "historySummaryLabel")->text(),
                 QStringLiteral("No history entries."));
        QVERIFY(!orvo::test::Child<QPushButton>(dialog, "loadButton")->isEnabled());
    }

    void settingsAreStoredAndShownInProgramSettings()
    {
        // An ini file in the test folder, so the first load finds no values and gives the
        // defaults.
        QSettings store(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        ProgramSettings values = LoadProgramSettings(store);
        QCOMPARE(values.verifyAfterSend, false);  // the original behaviour unless asked for
        QCOMPARE(values.keepHistory, true);
        values.verifyAfterSend = true;
        values.keepHistory = false;
        SaveProgramSettings(store, values);
        // Read by key from the store itself: saving and loading under the same wrong key would
        // pass the check that follows.
        QCOMPARE(store.value("Settings/Verify After Send").toBool(), true);
        QCOMPARE(store.value("Settings/Keep History").toBool(), false);
        const ProgramSettings again = LoadProgramSettings(store);
        QCOMPARE(again.verifyAfterSend, true);
        QCOMPARE(again.keepHistory, false);

        // The dialog shows both and OK stores what the boxes say.
        ProgramSettings shown;
        shown.defaultDirectory = m_dir.path().toStdString();
        shown.verifyAfterSend = true;
        ScriptedFileDialogs files;
        // The dialog changes the settings object it is given when it is accepted, which is why
        // shown is checked again after accept().
        CProgramSettingsDlg dialog(shown, SettingsScope(), PortServices{}, m_messages, files);
        auto* verify = orvo::test::Child<QCheckBox>(dialog, "verifyAfterSendCheck");
        auto* keep = orvo::test::Child<QCheckBox>(dialog, "keepHistoryCheck");
        QVERIFY(verify->isChecked());
        QVERIFY(keep->isChecked());
        verify->setChecked(false);
        keep->setChecked(false);
        dialog.accept();
        QCOMPARE(shown.verifyAfterSend, false);
        QCOMPARE(shown.keepHistory, false);
        // Read back through the same default scope the dialog was given, to see that OK stored the
        // value and did not just change the object.
        QCOMPARE(LoadProgramSettings(*SettingsScope().Open()).keepHistory, false);
    }

    void editDialogComparesWithTheConsole()
    {
        FakeConsoleLink link;
        link.connected = true;
        ConsoleConfig console;
        console.SetPrices(2, 1999, 2099, 2199);
        link.differences = DiffConfigs(console, m_doc.m_config);
        // Stays at -1 when no comparison table was shown, which tells that apart from a table
        // without rows.
        int rows = -1;
        QStringList seen;
        // Takes the place of running the dialog: notes its name and its row count, then returns as
        // if it had been closed.
        CSystemEditDlg dialog(Services(link, [&](QDialog& shown) {
            seen << shown.objectName();
            if (auto* table = shown.findChild<QTableWidget*>("compareTable")) rows = table->rowCount();
            return int(QDialog::Rejected);
        }));
        auto* compare = orvo::test::Child<QPushButton>(dialog, "compareWithOrvoButton");
        QCOMPARE(compare->text(), QStringLiteral("Compare with &Orvo..."));
        compare->click();
        QCOMPARE(seen, QStringList{"compareDialog"});
        QCOMPARE(rows, 1);
        // The edit dialog must be usable again once the comparison has closed.
        QVERIFY(dialog.isEnabled());

        // A failed read shows no table; without a connection the system's way to connect
        // comes first, and nothing is read when it fails.
        seen.clear();
        link.compareResult = orvo::LinkResult::kFailed;
        compare->click();
        QVERIFY(seen.isEmpty());
        link.connected = false;
        // Cleared so that the list holds the calls of the third click alone. ConnectChoice on its
        // own shows that no read was tried after it.
        link.calls.clear();
        compare->click();
        QCOMPARE(link.calls, QStringList{"ConnectChoice"});
        QVERIFY(seen.isEmpty());
    }

    void editDialogLoadsAHistoryEntryAsTheWorkingConfiguration()
    {
        QVERIFY(m_doc.OnSaveDocument(m_path).ok);
        m_doc.SetPathName(m_path, false);
        // The system starts as saved and synchronised, so both flags checked at the end can come
        // from loading the entry alone.
        m_doc.m_bNeedsSync = 0;
        m_doc.SetModifiedFlag(false);
        // Copied before the change, so m_doc keeps its own name and price and the entry differs in
        // both.
        COrvoConfigureDoc older = m_doc;
        older.m_strSystemName = "Old name";
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        QVERIFY(AddHistoryEntry(older, m_path, HistoryKind::kRetrieved, At(0)).ok);

        FakeConsoleLink link;
        link.connected = true;
        // Presses Load inside the history dialog and hands back its result, so the edit dialog
        // sees it accepted with an entry loaded.
        CSystemEditDlg dialog(Services(link, [](QDialog& shown) {
            orvo::test::Child<QPushButton>(shown, "loadButton")->click();  // the question: Yes
            return shown.result();
        }));
        // Shown because a widget in a window that is not shown is never visible, and the label is
        // checked for that at the end.
        dialog.show();
        orvo::test::Child<QPushButton>(dialog, "historyButton")->click();
        QCOMPARE(m_doc.m_config.priceAssignment[2].selfPrice, 1999);
        QCOMPARE(m_doc.m_strSystemName, std::string("Corner Fuel"));  // the identity stays
        QVERIFY(m_doc.IsModified());
        // The console was not given the loaded prices, so the system needs synchronising again.
        QCOMPARE(m_doc.m_bNeedsSync, 1);
        QVERIFY(orvo::test::Child<QLabel>(dialog, "needsSyncLabel")->isVisible());
    }

    void linkComparesVerifiesAndKeepsHistory();

private:
    // The document, messages and file dialogs are the test's own members, so what a dialog does
    // with them can be checked here afterwards.
    SystemEditServices Services(ConsoleLink& link, std::function<int(QDialog&)> runModal)
    {
        return {m_doc, m_messages, m_files, link, m_viewer, [] {}, std::move(runModal)};
    }

    ScriptedFileDialogs m_files;
    NoViewer m_viewer;
    orvo::test::TempFolder m_dir;
    std::string m_path;
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
};

// The launchers of the desktop program against the simulated console.
void TestCompareHistory::linkComparesVerifiesAndKeepsHistory()
{
    sim::ConsoleOptions options;
    options.config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    options.config.SetPrices(2, 1999, 2099, 2199);
    options.config.SetPrices(5, 3199, 3299, 3399);
    sim::SimulatedConsole console(options);
    // The console must be started before its device path is put into the settings below.
    QCOMPARE(console.Start(), 0);
    OperationLog log;
    QVERIFY(log.Open(m_dir.path().toStdString()));
    ProgramSettings settings;
    settings.serialPort = console.DevicePath();
    settings.verifyAfterSend = true;
    LinkController link(m_doc, m_messages, log, nullptr);
    // The provider returns the local settings as they are at the time of the call, so changes made
    // to them further down count for the next send.
    link.SetSettingsProvider([&settings] { return settings; });
    Timings timings;
    timings.linkTimeout = std::chrono::milliseconds(300);
    timings.updatePause = std::chrono::milliseconds(0);
    link.SetTimings(timings);
    // Dialogs of the controller return at once, so the test does not wait for a user.
    link.SetModalRunner([](QDialog&) { return 0; });
    m_doc.m_bDirectConnection = 1;
    // The file is saved and its path set before connecting, because the history entries are kept
    // for this path.
    QVERIFY(m_doc.OnSaveDocument(m_path).ok);
    m_doc.SetPathName(m_path, false);
    link.Connect();
    QVERIFY(link.IsConnected());

    // A retrieve keeps a copy; compare then finds nothing.
    QCOMPARE(link.RetrieveFromOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(ListHistory(m_path).size(), std::size_t(1));
    // Starts with one entry, so an empty list afterwards shows that the comparison cleared it.
    std::vector<FieldDifference> differences{FieldDifference{}};
    m_messages.Clear();
    QCOMPARE(link.CompareWithOrvo(differences), orvo::LinkResult::kDone);
    QVERIFY(differences.empty());
    QVERIFY(m_messages.Shown().empty());

    // Two edited prices are exactly the differences; the document keeps them.
    m_doc.m_config.SetPrices(2, 2049, 2099, 2199);
    // Of product 6 just the second price changes, 3299 to 3309. With 1999 to 2049 on product 3
    // that makes two differences.
    m_doc.m_config.SetPrices(5, 3199, 3309, 3399);
    QCOMPARE(link.CompareWithOrvo(differences), orvo::LinkResult::kDone);
    QCOMPARE(QString::fromStdString(ComparisonLines(differences).at(0)),
             QStringLiteral("Prices, product 3, Self: console 1.999, file 2.049"));
    QCOMPARE(differences.size(), std::size_t(2));
    // Comparing reads the console without taking its values over: the document still has 2049 and
    // not 1999.
    QCOMPARE(m_doc.m_config.priceAssignment[2].selfPrice, 2049);

    // A verified send records the synchronisation and keeps a copy.
    m_doc.m_bNeedsSync = 1;
    // With verification on, the send is followed by a question, answered Yes here, and a
    // read-back; the system counts as synchronised once that matches.
    QCOMPARE(link.SendToOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.LastText(), std::string(kVerificationPassedText));
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    // One entry from the retrieve and one from this send, the newest first.
    QCOMPARE(ListHistory(m_path).size(), std::size_t(2));
    QCOMPARE(ListHistory(m_path).front().kind, HistoryKind::kSent);

    // A console that drops the price write: the system stays unsynchronised.
    std::string error;
    QVERIFY(console.SetFaults("12/04:ignore", &error));
    // The console still holds 2.049 from the verified send, so the read-back must differ from the
    // 2.149 set here.
    m_doc.m_config.SetPrices(2, 2149, 2099, 2199);
    m_doc.m_bNeedsSync = 1;
    // A text no real synchronisation would write; finding it unchanged shows that no new time was
    // recorded.
    m_doc.m_strLastSync = "earlier";
    QCOMPARE(link.SendToOrvo(), orvo::LinkResult::kFailed);
    QCOMPARE(m_messages.Shown().back().icon, MessageIcon::kError);
    QVERIFY(m_messages.LastText().find("Prices, product 3, Self: console 2.049, file 2.149") != std::string::npos);
    QCOMPARE(m_doc.m_bNeedsSync, 1);
    QCOMPARE(m_doc.m_strLastSync, std::string("earlier"));
    // A send that fails its verification leaves no entry in the history.
    QCOMPARE(ListHistory(m_path).size(), std::size_t(2));

    // Declined: nothing read back, the flag as it was.
    m_doc.m_bNeedsSync = 0;
    m_messages.Clear();
    m_messages.Answer(MessageAnswer::kNo);
    // The fault is still in place, yet the result is kDone: without a read-back the missing price
    // is not noticed. The one message is the question.
    QCOMPARE(link.SendToOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.Shown().size(), std::size_t(1));
    QCOMPARE(m_doc.m_bNeedsSync, 0);

    // Without Keep History no copy, and without verification no read-back.
    settings.keepHistory = false;
    settings.verifyAfterSend = false;
    // An empty list of rules takes the fault away, so the last send reaches the console whole.
    console.SetFaults(std::vector<sim::FaultRule>{});
    m_messages.Clear();
    QCOMPARE(link.SendToOrvo(), orvo::LinkResult::kDone);
    QCOMPARE(m_messages.LastText(), std::string("Orvo configuration updated successfully!"));
    // Still two: neither the declined verification nor the send without Keep History added an
    // entry.
    QCOMPARE(ListHistory(m_path).size(), std::size_t(2));
    link.Disconnect();
}

ORVO_UI_TEST_MAIN(TestCompareHistory)
#include "test_compare_history.moc"
