// The Audit window of the station list through a real run over two simulated consoles: the
// table fills as the stations finish (one row per difference, one for a station without),
// sorts by any column, nothing is written to a console, and the report prints to a PDF.
#include "support_pdf.h"

#include "campaign/station_link.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/frame.h"
#include "sim/simulated_console.h"
#include "support/station_doc.h"
#include "support/temp_folder.h"
#include "ui/audit_dlg.h"
#include "ui/stations_dlg.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>
#include <map>

using namespace orvo;
using namespace orvo::campaign;
using namespace std::chrono_literals;
using orvo::test::FastTimings;
using orvo::test::StationDoc;

// One object serves all the cases, which run in the order declared, so stations and consoles of
// earlier cases are still there in later ones.
class TestAuditDlg : public QObject {
    Q_OBJECT
private:
    orvo::test::TempFolder m_folder;
    // Held by pointer so that a console keeps its address when the vector grows; m_consoleOf
    // points at them.
    std::vector<std::unique_ptr<sim::SimulatedConsole>> m_consoles;
    // Keyed by the station file's path; adding a station of the same name again points its path at
    // the newer console.
    std::map<std::string, sim::SimulatedConsole*> m_consoleOf;

    // A station whose console holds `consoleSelf` as Regular's Self price.
    QString AddStation(const std::string& name, std::uint16_t consoleSelf)
    {
        const std::string path = m_folder.filePath(QString::fromStdString(name) + ".ocf").toStdString();
        COrvoConfigureDoc doc = StationDoc(name);
        if (!doc.OnSaveDocument(path).ok) return {};
        sim::ConsoleOptions options;
        options.config = doc.m_config;
        // Mini and Full repeat what StationDoc derives from 1999 (2099 and 2199), so only Self can
        // differ: 1999 gives an identical console, 2049 exactly one difference.
        options.config.SetPrices(0, consoleSelf, 2099, 2199);
        m_consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        if (m_consoles.back()->Start() != 0) return {};
        m_consoleOf[path] = m_consoles.back().get();
        return QString::fromStdString(path);
    }

    // A cell without an item reads as an empty string, so a whole column can be compared at once.
    static QStringList Column(QTableWidget* table, int column)
    {
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells;
    }

private slots:
    void auditOfTwoConsolesFillsASortableTableAndPrints()
    {
        const QString alpha = AddStation("Alpha", 1999);
        const QString beta = AddStation("Beta", 2049);
        AuditOptions options;
        options.timings = FastTimings();
        // The dialog's links name COM1 and COM2, which are not opened: the device is replaced by
        // that of the station's own simulated console, whichever link the station is given. The
        // path has to be one AddStation returned, as at() throws on an unknown key.
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            wired.device = m_consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, FastTimings(), {});
        };
        ui::CAuditDlg dialog({beta, alpha}, {{"COM1", false, {}, {}}, {"COM2", false, {}, {}}}, options);
        auto* print = dialog.findChild<QPushButton*>("printAuditButton");
        QVERIFY(!print->isEnabled());
        dialog.Start();
        // Keeps the event loop running while it waits, up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QCOMPARE(dialog.findChild<QLabel*>("auditStatus")->text(), QString("1 same, 1 different, 0 not audited."));

        auto* table = dialog.findChild<QTableWidget*>("auditTable");
        // One row for Alpha, which has no difference, and one for Beta's single difference.
        QCOMPARE(table->rowCount(), 2);
        // The order in which two links finish is not fixed, so the rows are sorted by name before
        // they are compared.
        table->sortItems(0, Qt::AscendingOrder);
        QCOMPARE(Column(table, 0), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(Column(table, 3), (QStringList{"same", "different"}));
        QCOMPARE(Column(table, 9), (QStringList{"", "Prices, product 1"}));
        QCOMPARE(Column(table, 10), (QStringList{"", "Self"}));
        QCOMPARE(Column(table, 11), (QStringList{"", "1.999"}));
        // Prices show with three decimals: the file's 1999 reads 1.999 here, and the console's
        // 2049 reads 2.049 in the next column.
        QCOMPARE(Column(table, 12), (QStringList{"", "2.049"}));
        QCOMPARE(Column(table, 6), (QStringList{"SIM-0000001", "SIM-0000001"}));
        table->sortItems(0, Qt::DescendingOrder);
        QCOMPARE(Column(table, 0), (QStringList{"Beta", "Alpha"}));
        for (const auto& console : m_consoles) {
            // The second byte of a frame is its class; a shorter frame has none, and the size test
            // keeps it from being read.
            for (const auto& frame : console->Engine().ReceivedFrames())
                QVERIFY(frame.size() < 2 || frame[1] != frame_class::kWriteItem);
        }

#if defined(__SANITIZE_THREAD__)
        // QSKIP leaves the case here, after the checks of the table and of the received frames
        // have run.
        QSKIP("the PDF is read in the ordinary build");
#endif
        if (!test::HavePdfToText()) QSKIP("pdftotext is not installed");
        const QString pdf = m_folder.filePath("audit.pdf");
        // Set before Print(), which then writes the file without asking anyone.
        dialog.Printer().SetChooser(test::PdfChooser(pdf));
        QVERIFY(print->isEnabled());
        QVERIFY(dialog.Print());
        // The pages are joined so that a text is found on whichever page it was printed.
        const QString text = test::PdfPages(pdf).join('\n');
        QVERIFY2(text.contains("Alpha") && text.contains("Beta"), qPrintable(text));
        QVERIFY2(text.contains("Prices, product 1, Self: file 1.999, console 2.049"), qPrintable(text));
    }

    // Each station file once, however it was chosen (the same file twice, a symbolic link
    // beside its target): each console is read once, and the window says which it left out.
    void eachStationFileIsAuditedOnce()
    {
        const QString alpha = AddStation("Alpha", 1999);
        const QString link = m_folder.filePath("alpha-link.ocf");
        QVERIFY(QFile::link(alpha, link));
        AuditOptions options;
        options.timings = FastTimings();
        options.connect = [this](const CampaignLink& l, const StationRecord& station) {
            CampaignLink wired = l;
            wired.device = m_consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, FastTimings(), {});
        };
        // The first path is kept; its repeat and the link are both reported against it, already
        // before Start().
        ui::CAuditDlg dialog({alpha, alpha, link}, {{"COM1", false, {}, {}}}, options);
        QCOMPARE(dialog.LeftOut(), (QStringList{alpha + ": left out, the same station file as " + alpha,
                                                link + ": left out, the same station file as " + alpha}));
        dialog.Start();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        auto* table = dialog.findChild<QTableWidget*>("auditTable");
        QCOMPARE(Column(table, 1), QStringList{alpha});
    }

    // A path is the file system's name and a reason the program's and the system's text: the
    // table shows both as they stand, not re-encoded as though they came from a system file.
    void pathsAndReasonsOutsideAsciiShowAsTheyStand()
    {
        // The name's last letter takes two bytes in UTF-8; decoded as a single-byte text it would
        // show as two characters, and the comparisons below would fail.
        const QString cafe = m_folder.filePath(QString::fromUtf8("Caf\xC3\xA9"));
        // The folder is made, so that only the file in it is missing.
        QVERIFY(QDir().mkpath(cafe));
        const QString missing = cafe + "/missing.ocf";
        ui::CAuditDlg dialog({missing}, {{"COM1", false, {}, {}}}, AuditOptions{});
        dialog.Start();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        auto* table = dialog.findChild<QTableWidget*>("auditTable");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(Column(table, 1), QStringList{missing});
        QCOMPARE(Column(table, 3), QStringList{"unreadable"});
        // Only the start of the reason is compared, as what follows the path is not fixed here.
        QVERIFY2(Column(table, 4).at(0).startsWith(missing + " "), qPrintable(Column(table, 4).at(0)));
    }

    void stationListOffersTheAuditForTheChosenStations()
    {
        const QString alpha = AddStation("Alpha", 1999);
        CStationsDlg list(m_folder.path().toStdString());
        // The stations come from a folder scan, so the list is complete only once that has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!list.Scanning(), 5000);
        auto* audit = list.findChild<QPushButton*>("auditStationsButton");
        QVERIFY(audit);
        QVERIFY(!audit->isEnabled());
        QStringList audited;
        StationActions actions;
        actions.audit = [&](const QStringList& paths) { audited = paths; };
        // The button was disabled even with the stations listed; it is the action that enables it.
        list.SetActions(actions);
        QVERIFY(audit->isEnabled());
        // None selected: every station shown.
        audit->click();
        QCOMPARE(audited, list.VisiblePaths());
        // Checked by contains, because the shared folder may also hold station files of earlier
        // cases.
        QVERIFY(audited.contains(alpha));
    }
};

// Creates the application object that the widgets need, then runs the slots. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file, not in a header.
QTEST_MAIN(TestAuditDlg)
#include "test_audit_dlg.moc"
