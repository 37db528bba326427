// Compare with the console, verify after sending and the history: the two read-only dialogs,
// and the launchers against the simulated console.
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "model/system_history.h"
#include "ui/compare_dlg.h"
#include "ui/history_dlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedMessages;

namespace {

QStringList Row(const QTableWidget& table, int row)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << table.item(row, c)->text();
    return cells;
}

// 2026-12-20 23:55:00 local time plus seconds.
std::time_t At(int seconds)
{
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 20;
    local.tm_hour = 23;
    local.tm_min = 55;
    local.tm_sec = seconds;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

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
        m_doc.m_config.SetPrices(2, 2049, 2099, 2199);
    }
    void cleanup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(HistoryFolder(m_path), ignored);
    }

    void compareDialogListsItemFieldConsoleAndFile()
    {
        ConsoleConfig console;
        console.SetPrices(2, 1999, 2099, 2199);
        console.SetTank(0, 0, 12500);
        ConsoleConfig file = console;
        file.SetPrices(2, 2049, 2099, 2199);
        file.SetTank(0, 3, 12500);
        CCompareDlg dialog(DiffConfigs(console, file));
        QTableWidget* table = dialog.findChild<QTableWidget*>("compareTable");
        QVERIFY(table != nullptr);
        QVERIFY(!table->isHidden());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(Row(*table, 0), (QStringList{"Tanks, tank 1", "Product", "Unassigned", "3"}));
        QCOMPARE(Row(*table, 1), (QStringList{"Prices, product 3", "Self", "1.999", "2.049"}));
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        dialog.findChild<QPushButton*>("closeButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void compareDialogWithoutDifferencesSaysSo()
    {
        CCompareDlg dialog({});
        QCOMPARE(dialog.findChild<QLabel*>("compareSummaryLabel")->text(), QStringLiteral("No differences."));
        QVERIFY(dialog.findChild<QTableWidget*>("compareTable")->isHidden());
    }

    void historyDialogListsNewestFirstWithTheirDifferences()
    {
        COrvoConfigureDoc older = m_doc;
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        QVERIFY(AddHistoryEntry(older, m_path, HistoryKind::Retrieved, At(0)).ok);
        QVERIFY(AddHistoryEntry(m_doc, m_path, HistoryKind::Sent, At(5)).ok);

        CHistoryDlg dialog(m_doc, m_path, m_messages);
        QTableWidget* table = dialog.findChild<QTableWidget*>("historyTable");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(Row(*table, 0), (QStringList{"2026-12-20 23:55:05", "Sent", "Same"}));
        QCOMPARE(Row(*table, 1), (QStringList{"2026-12-20 23:55:00", "Retrieved", "1 difference"}));
        auto* text = dialog.findChild<QPlainTextEdit*>("historyDifferencesText");
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("Same as the current system."));
        table->selectRow(1);
        QCOMPARE(text->toPlainText(), QStringLiteral("Prices, product 3, Self: entry 1.999, current 2.049"));
    }

    void historyLoadAsksAndReadsTheChosenEntry()
    {
        COrvoConfigureDoc older = m_doc;
        older.m_config.SetPrices(2, 1999, 2099, 2199);
        QVERIFY(AddHistoryEntry(older, m_path, HistoryKind::Retrieved, At(0)).ok);

        CHistoryDlg dialog(m_doc, m_path, m_messages);
        auto* load = dialog.findChild<QPushButton*>("loadButton");
        QVERIFY(load->isEnabled());
        m_messages.Answer(MessageAnswer::No);
        load->click();
        QVERIFY(!dialog.Loaded().has_value());
        QCOMPARE(dialog.result(), 0);

        load->click();  // Yes
        QVERIFY(dialog.Loaded().has_value());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(DiffSystems(*dialog.Loaded(), older).empty());
        QCOMPARE(m_messages.Shown().back().buttons, MessageButtons::YesNo);
        QCOMPARE(m_messages.Shown().back().defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::No));
    }

    void historyDialogWithoutEntries()
    {
        CHistoryDlg dialog(m_doc, m_path, m_messages);
        QCOMPARE(dialog.findChild<QLabel*>("historySummaryLabel")->text(), QStringLiteral("No history entries."));
        QVERIFY(!dialog.findChild<QPushButton*>("loadButton")->isEnabled());
    }

private:
    QTemporaryDir m_dir;
    std::string m_path;
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
};

ORVO_UI_TEST_MAIN(TestCompareHistory)
#include "test_compare_history.moc"
