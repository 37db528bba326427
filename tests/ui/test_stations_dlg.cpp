// The station list window: every system file of a folder tree, sortable and filtered.
#include "support_ui.h"

#include "model/orvo_configure_doc.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/stations_dlg.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>

// Each test saves small system files into a folder of its own and opens the list window on that
// folder, so what the list shows has been read from disk.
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

private slots:
    void listsSortsAndFilters()
    {
        orvo::test::TempFolder folder;
        Save(folder.filePath("b-north.ocf"), "North", "555-0100", true);
        Save(folder.filePath("region/a-south.ocf"), "South", "555-0199", false);
        Save(folder.filePath("zz-east.ocf"), "East", "555-0142", false);

        orvo::CStationsDlg dialog(folder.path().toStdString());
        auto* table = orvo::test::Child<QTableWidget>(dialog, "stationTable");
        auto* filter = orvo::test::Child<QLineEdit>(dialog, "stationFilterEdit");
        QVERIFY(table && filter);
        QCOMPARE(table->rowCount(), 3);
        // All three files have the same pump maker, so this holds before sorting, whichever
        // station is in the first row.
        QCOMPARE(table->item(0, 2)->text(), QString("Wayne"));

        table->sortByColumn(0, Qt::AscendingOrder);
        // The order follows the system names East, North, South. By path, b-north.ocf would come
        // before zz-east.ocf.
        QCOMPARE(table->item(0, 0)->text(), QString("East"));
        QCOMPARE(table->item(2, 0)->text(), QString("South"));

        filter->setText("modem");
        // South and East were saved without a direct connection, and the filter finds them by that
        // word. The number below occurs only in South's telephone, 555-0199.
        QCOMPARE(dialog.VisiblePaths().size(), 2);
        filter->setText("0199");
        QCOMPARE(dialog.VisiblePaths(), QStringList{folder.filePath("region/a-south.ocf")});
        filter->clear();
        QCOMPARE(dialog.VisiblePaths().size(), 3);
    }
};

ORVO_UI_TEST_MAIN(TestStationsDlg)
#include "test_stations_dlg.moc"
