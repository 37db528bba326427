// Small manners of the newer windows: counts read in the singular for one, no two controls of
// a window share a mnemonic, the campaign name is there to be typed over, the stations of a
// new price change read by name, the receipt prints under its own title and a state cut by
// its column is whole in its tooltip, and Enter on a station opens it.
#include "support/scripted_messages.h"
#include "support_modal.h"
#include "support_stations.h"
#include "support_ui.h"

#include "campaign/campaign_store.h"
#include "support/widget_lookup.h"
#include "ui/campaign_dlg.h"
#include "ui/compare_dlg.h"
#include "ui/price_change_dlg.h"
#include "ui/protocol_trace_window.h"
#include "ui/stations_dlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace orvo;
using namespace orvo::ui;

namespace {

// Builds rows that differ only in their last value: a count of 2 gives "2.00" and "2.01" there,
// and a count of 0 gives an empty list.
std::vector<FieldDifference> Differences(int count)
{
    std::vector<FieldDifference> differences;
    for (int i = 0; i < count; ++i)
        differences.push_back({"prices[0].self", "Prices, product 1", "Self", "1.999", "2.0" + std::to_string(i)});
    return differences;
}

// The mnemonic letter of a button, check box or label text ("Show status te&xts" gives X).
QChar Mnemonic(const QString& text)
{
    // Stopping one short of the end keeps text[i + 1] in range, so a trailing ampersand and an
    // empty text both count as having no mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        // A doubled ampersand is Qt's way of writing a literal one. Both characters are skipped,
        // so "Save && &Quit" gives Q rather than an ampersand.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

}  // namespace

class TestWindowManners : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row.
    void countsReadInTheSingularForOne_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("send");
        QTest::newRow("one") << 1 << "1 field differs between the console and the file."
                             << "Send 1 Change";
        QTest::newRow("two") << 2 << "2 fields differ between the console and the file."
                             << "Send 2 Changes";
    }
    void countsReadInTheSingularForOne()
    {
        QFETCH(int, count);
        QFETCH(QString, summary);
        QFETCH(QString, send);
        CCompareDlg dialog(Differences(count));
        dialog.OfferSend(static_cast<std::size_t>(count));
        QCOMPARE(test::Child<QLabel>(dialog, "compareSummaryLabel")->text(), summary);
        QCOMPARE(test::Child<QPushButton>(dialog, "confirmSendButton")->text(), send);
    }

    void traceWindowMnemonicsAreUnique()
    {
        ProtocolTraceWindow window;
        // Maps each letter to the text that claimed it first, so that a clash can name both
        // controls.
        QMap<QChar, QString> taken;
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            const QChar key = Mnemonic(button->text());
            // Controls without a mnemonic share the null key and would otherwise be reported as
            // clashing with each other.
            if (key.isNull()) continue;
            QVERIFY2(!taken.contains(key), qPrintable(taken.value(key) + " and " + button->text()));
            taken.insert(key, button->text());
        }
        // With no buttons found the loop would pass without checking anything, so a minimum number
        // of distinct mnemonics is required.
        QVERIFY(taken.size() >= 3);
    }

    void newPriceChangeNamesTheStationsAndSelectsItsName()
    {
        test::TempFolder folder;
        const QString path = test::WriteSystem(folder.filePath("st07.ocf"), "Harbour Road");
        CPriceChangeDlg dialog({path}, {}, folder.path().toStdString());
        auto* stations = test::Child<QListWidget>(dialog, "campaignStationList");
        QCOMPARE(stations->item(0)->text(), QString("Harbour Road (%1)").arg(path));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* name = test::Child<QLineEdit>(dialog, "campaignNameEdit");
        // Clears any selection and moves the focus away first, so that the selection seen below
        // can only come from Alt+N.
        name->deselect();
        stations->setFocus();
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(name->selectedText(), name->text());
        // Two empty strings would also satisfy the comparison above, so the name must have text in
        // it.
        QVERIFY(!name->text().isEmpty());
    }

    void campaignWindowPrintsTheReceiptAndShowsWholeStates()
    {
        test::TempFolder folder;
        const std::string reason(120, 'r');
        auto store = campaign::CampaignStore::Create(folder.filePath("spring.orvocampaign").toStdString(),
                                                     "spring", {{"/nowhere/st01.ocf", "North", "", true, {}}}, 0);
        QVERIFY(store);
        // The id is read now because the store is moved into the dialog further down and can't be
        // used here after that.
        const std::int64_t id = store->Stations().at(0).id;
        const std::int64_t attempt = store->BeginAttempt(id, "COM1", false, 10);
        campaign::AttemptEnd end;
        end.state = campaign::StationState::kFailed;
        end.reason = reason;
        end.result = "failed: " + reason;
        store->EndAttempt(attempt, id, end, 20);
        CCampaignDlg dialog(std::move(store), {}, {});
        QTableWidgetItem* state = test::Child<QTableWidget>(dialog, "campaignTable")->item(0, 1);
        QCOMPARE(state->toolTip(), QString::fromStdString("failed: " + reason));

        test::ModalWatcher watcher;
        QString title;
        // The handler is set up before PrintReceipt, which doesn't return until the dialog it
        // shows has been closed. The title is copied out while that dialog still exists.
        watcher.Then([&title](QDialog* shown) {
            title = shown->windowTitle();
            shown->reject();
        });
        // Rejecting the print dialog must come back as false.
        QVERIFY(!dialog.PrintReceipt());
        QCOMPARE(title, QString("Print Receipt"));
    }

    void enterOnAStationOpensIt()
    {
        test::TempFolder folder;
        const QString path = test::WriteSystem(folder.filePath("a.ocf"), "Alpha");
        CStationsDlg dialog(folder.path().toStdString());
        QString opened;
        StationActions actions;
        actions.open = [&opened](const QString& file) { opened = file; };
        dialog.SetActions(actions);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The row for Alpha has to be in the table before it can be selected by name.
        QVERIFY(test::WaitForStationScan(dialog));
        QAbstractItemView* table = test::StationTable(dialog);
        test::SelectByName(*table, {"Alpha"});
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(opened, path);
        // Enter must open the station without also closing the window, as a dialog's default
        // button might.
        QVERIFY(dialog.isVisible());
        // Only the keyboard's row, nothing selected: Enter opens that one.
        opened.clear();
        table->clearSelection();
        table->setCurrentIndex(table->model()->index(0, 0));
        // setCurrentIndex can select the row as well as make it current. Clearing the selection
        // model's selection afterwards leaves the current index in place, which is the state under
        // test.
        table->selectionModel()->clearSelection();
        // Key_Enter is the keypad key, while Key_Return above is the main one, so both are
        // covered.
        QTest::keyClick(table, Qt::Key_Enter);
        QCOMPARE(opened, path);
    }
};

ORVO_UI_TEST_MAIN(TestWindowManners)
#include "test_window_manners.moc"
