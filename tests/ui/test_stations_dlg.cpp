// The station list window: every system file of a folder tree, sortable and filtered.
#include "support_stations.h"
#include "support_ui.h"

#include "model/orvo_configure_doc.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/stations_dlg.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <filesystem>

using orvo::test::ColumnTexts;
using orvo::test::SelectByName;
using orvo::test::StationTable;
using orvo::test::WaitForStationScan;

class TestStationsDlg : public QObject {
    Q_OBJECT
private:
    // Creates the folder first, as for region/a-south.ocf. A failed QVERIFY leaves only this
    // helper: the failure is recorded and the test goes on.
    static void Save(const QString& path, const char* name, const char* telephone, bool direct)
    {
        std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path());
        orvo::COrvoConfigureDoc doc;
        doc.m_strSystemName = name;
        doc.m_strTelephone = telephone;
        doc.m_bDirectConnection = direct ? 1 : 0;
        doc.m_config.pumpMaker = 5;
        QVERIFY(doc.OnSaveDocument(path.toStdString()).ok);
    }

    // Alt+R as the user presses it; the button's mnemonic clicks it a moment later.
    static void PressReload(QWidget& dialog, QWidget& focus)
    {
        QSignalSpy clicked(orvo::test::Child<QPushButton>(dialog, "reloadStationsButton"), &QPushButton::clicked);
        QTest::keyClick(&focus, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1);
        QVERIFY(WaitForStationScan(dialog));
    }

private slots:
    void listsSortsAndFilters()
    {
        orvo::test::TempFolder folder;
        Save(folder.filePath("b-north.ocf"), "North", "555-0100", true);
        Save(folder.filePath("region/a-south.ocf"), "South", "555-0199", false);
        Save(folder.filePath("zz-east.ocf"), "East", "555-0142", false);

        orvo::CStationsDlg dialog(folder.path().toStdString());
        QVERIFY(WaitForStationScan(dialog));
        QAbstractItemView* table = StationTable(dialog);
        auto* filter = orvo::test::Child<QLineEdit>(dialog, "stationFilterEdit");
        QVERIFY(table && filter);
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->index(0, 2).data().toString(), QString("Wayne"));
        // By name, A first.
        QCOMPARE(ColumnTexts(*table, 0), (QStringList{"East", "North", "South"}));

        auto* header = qobject_cast<QTableView*>(table)->horizontalHeader();
        header->setSortIndicator(0, Qt::DescendingOrder);
        QCOMPARE(ColumnTexts(*table, 0), (QStringList{"South", "North", "East"}));

        filter->setText("modem");
        QCOMPARE(dialog.VisiblePaths().size(), 2);
        filter->setText("0199");
        QCOMPARE(dialog.VisiblePaths(), QStringList{folder.filePath("region/a-south.ocf")});
        filter->clear();
        QCOMPARE(dialog.VisiblePaths().size(), 3);
    }

    // The selection is the stations chosen, not row numbers: Alt+R reads the folder again (in
    // file order, a.ocf before b.ocf) and the station picked stays picked, in the order shown.
    void reloadKeepsTheChosenStation()
    {
        orvo::test::TempFolder folder;
        Save(folder.filePath("a.ocf"), "Zulu", "555-0101", true);
        Save(folder.filePath("b.ocf"), "Alpha", "555-0102", true);
        orvo::CStationsDlg dialog(folder.path().toStdString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(WaitForStationScan(dialog));
        QAbstractItemView* table = StationTable(dialog);
        SelectByName(*table, {"Alpha"});
        table->setFocus();
        QCOMPARE(dialog.SelectedPaths(), QStringList{folder.filePath("b.ocf")});

        PressReload(dialog, *table);
        QCOMPARE(dialog.SelectedPaths(), QStringList{folder.filePath("b.ocf")});
        QCOMPARE(ColumnTexts(*table, 0), (QStringList{"Alpha", "Zulu"}));
        // A station that went away leaves the selection; one that came is not selected.
        QVERIFY(QFile::remove(folder.filePath("b.ocf")));
        Save(folder.filePath("c.ocf"), "Bravo", "555-0103", true);
        PressReload(dialog, *table);
        QCOMPARE(ColumnTexts(*table, 0), (QStringList{"Bravo", "Zulu"}));
        QVERIFY(dialog.SelectedPaths().isEmpty());
    }

    // 36 stations sorted by name, their files in the other order: the stations retrieved are
    // the ones selected, and after the reload that follows they are still selected, so the
    // next Retrieve goes to them again.
    void aRetrieveKeepsTheSelectedStationsOfASortedList()
    {
        orvo::test::TempFolder folder;
        for (int i = 1; i <= 36; ++i) {
            const QString name = QStringLiteral("Station %1").arg(37 - i, 2, 10, QLatin1Char('0'));
            Save(folder.filePath(QStringLiteral("st%1.ocf").arg(i, 2, 10, QLatin1Char('0'))), qPrintable(name),
                 "555-0100", true);
        }
        orvo::CStationsDlg dialog(folder.path().toStdString());
        std::vector<QStringList> retrieved;
        orvo::StationActions actions;
        actions.retrieve = [&](const QStringList& paths) { retrieved.push_back(paths); };
        dialog.SetActions(actions);
        QVERIFY(WaitForStationScan(dialog));
        QAbstractItemView* table = StationTable(dialog);
        const QStringList order = ColumnTexts(*table, 0);
        QCOMPARE(order.first(), QString("Station 01"));
        const QStringList chosen{"Station 02", "Station 03", "Station 04"};
        const QStringList files{folder.filePath("st35.ocf"), folder.filePath("st34.ocf"),
                                folder.filePath("st33.ocf")};
        SelectByName(*table, chosen);

        auto* retrieve = orvo::test::Child<QPushButton>(dialog, "retrieveStationsButton");
        retrieve->click();
        QVERIFY(WaitForStationScan(dialog));
        QCOMPARE(dialog.SelectedPaths(), files);
        QCOMPARE(ColumnTexts(*table, 0), order);
        retrieve->click();
        QVERIFY(WaitForStationScan(dialog));
        QCOMPARE(retrieved, (std::vector<QStringList>{files, files}));
        QCOMPARE(dialog.SelectedPaths(), files);
    }
};

ORVO_UI_TEST_MAIN(TestStationsDlg)
#include "test_stations_dlg.moc"
