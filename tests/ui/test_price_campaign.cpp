// A price change from the desktop: the dialog builds the campaign and flags its preview, the
// campaign window follows a real run over simulated consoles (states, progress, pause, resume,
// cancel), and the receipt prints to a PDF holding the prices. With ORVO_SCREENSHOT_DIR set, the
// windows are saved as PNG pictures there.
#include "support/scripted_messages.h"
#include "support/station_doc.h"
#include "support_pdf.h"
#include "support_stations.h"
#include "support_ui.h"

#include "campaign/station_link.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"
#include "ui/campaign_dlg.h"
#include "ui/price_change_dlg.h"
#include "ui/stations_dlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include <unistd.h>

using namespace orvo;
using namespace orvo::campaign;
using namespace std::chrono_literals;
using orvo::test::FastTimings;
using orvo::test::StationDoc;

namespace {

// Drives the station list, the price change dialog and the campaign window through child widgets
// found by object name, and checks the stores, messages and consoles behind them. AddStation()
// saves a station file and starts a console for it, Campaign() turns such files into a stored
// campaign, and Options() leads the runner from a station's path to its console through
// m_consoleOf. Tests that need a station held in mid-run block it in the beforeConnect hook until
// they set an atomic. The consoles go after each test function; the folder and the station counter
// last as long as the test object.
void Screenshot(QWidget& widget, const char* name)
{
    const QByteArray dir = qgetenv("ORVO_SCREENSHOT_DIR");
    // An unset and an empty variable both read as an empty array, so an ordinary run neither shows
    // the widget nor waits.
    if (dir.isEmpty()) return;
    widget.show();
    // Lets the event loop lay out and paint the widget before it is grabbed.
    QTest::qWait(100);
    widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

// item() gives null for a cell that has no item, so this works only on cells the dialog has
// already filled. In the price table column 0 is the station, 1 the product by name or number, 2
// the Self price and 3 the Mini price.
void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    table->item(row, column)->setText(text);
}

}  // namespace

// Qt Test runs the slots on one object, so files in m_folder stay from one test to the next. A
// station name used again overwrites its file, but a campaign name does not work twice: each test
// that stores one in this folder needs its own.
class TestPriceCampaign : public QObject {
    Q_OBJECT
private:
    orvo::test::TempFolder m_folder;
    // Held by pointer so that the consoles stay where they are when the vector grows; m_consoleOf
    // refers to them.
    std::vector<std::unique_ptr<sim::SimulatedConsole>> m_consoles;
    // Keyed by the absolute path of the station file, which has to equal StationRecord::path. The
    // pointers do not own the consoles.
    std::map<std::string, sim::SimulatedConsole*> m_consoleOf;

    int m_stations = 0;

    // Each station its own console: its own telephone number.
    QString AddStation(const std::string& name)
    {
        const std::string path = m_folder.filePath(QString::fromStdString(name) + ".ocf").toStdString();
        COrvoConfigureDoc doc = StationDoc(name);
        // The counter is raised first, so the first station gets 555-0211 and the second 555-0212.
        // cleanup() does not reset it. Two stations with the same number would be flagged as
        // sharing a console, and Store() would give nothing.
        doc.m_strTelephone = "555-02" + std::to_string(10 + ++m_stations);
        if (!doc.OnSaveDocument(path).ok) return {};
        sim::ConsoleOptions options;
        // The console starts with the settings of the station file, so the old prices in the plan
        // are those it really holds.
        options.config = doc.m_config;
        m_consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        if (m_consoles.back()->Start() != 0) return {};
        m_consoleOf[std::filesystem::absolute(path).string()] = m_consoles.back().get();
        return QString::fromStdString(path);
    }

    // A campaign giving Regular a new Self price at every station.
    std::unique_ptr<CampaignStore> Campaign(const QStringList& stations, const QString& name)
    {
        // No limits are given, so no price can be flagged as outside them.
        ui::CPriceChangeDlg dialog(stations, {}, m_folder.path().toStdString());
        dialog.findChild<QLineEdit*>("campaignNameEdit")->setText(name);
        auto* prices = dialog.findChild<QTableWidget*>("priceTable");
        // Column 0 stays blank, which makes the row apply to all stations given.
        SetCell(prices, 0, 1, "Regular");
        // Only Self is typed, so the other two prices stay: 1999, 2099, 2199 becomes 2049, 2099,
        // 2199.
        SetCell(prices, 0, 2, "2.049");
        // Store() gives an empty path when something is flagged or the name is taken; callers
        // check for the null store returned then.
        if (dialog.Store().empty()) return {};
        // No database given: a campaign file.
        return std::unique_ptr<CampaignStore>(dynamic_cast<CampaignStore*>(dialog.TakeStore().release()));
    }

    RunnerOptions Options(std::function<void()> beforeConnect = {})
    {
        RunnerOptions options;
        options.timings = FastTimings();
        // Short waits keep a run brief; a test that wants to see the waiting state sets a longer
        // one.
        options.retryWait = 20ms;
        options.settle = 5ms;
        options.connect = [this, beforeConnect](const CampaignLink& link, const StationRecord& station) {
            // Runs in the runner's own thread and not in the test's. That is why a hook may block
            // here while the test goes on working the window, and why what they share is atomic.
            if (beforeConnect) beforeConnect();
            CampaignLink wired = link;
            // Only the device is replaced, in a copy; the link keeps its name, so the window and
            // receipt still show COM1. at() throws for a station AddStation() did not register.
            wired.device = m_consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, FastTimings(), {});
        };
        return options;
    }

    // A link works one station at a time. Ports(1) therefore makes the stations run one after the
    // other, which the tests that hold a station rely on; Ports(2) gives COM1 and COM2.
    static std::vector<CampaignLink> Ports(int count)
    {
        std::vector<CampaignLink> links;
        for (int i = 1; i <= count; ++i) links.push_back({"COM" + std::to_string(i), false, {}, {}});
        return links;
    }

    // Reads the text the user sees, not the runner's own state, so a check right after a change
    // has to wait until the window has caught up. Rows follow the order in which the stations were
    // given.
    static QString State(ui::CCampaignDlg& dialog, int row)
    {
        return dialog.findChild<QTableWidget*>("campaignTable")->item(row, 1)->text();
    }

private slots:
    // Qt Test calls this after each test function, a failed one included. The dialogs are locals
    // of those functions and already gone, so no run is still using a console when it is
    // destroyed.
    void cleanup()
    {
        m_consoles.clear();
        m_consoleOf.clear();
    }

    // The actions of the list work on the selection; one missing leaves its button disabled.
    void stationListActsOnTheSelection()
    {
        const QString alpha = AddStation("Alpha");
        const QString beta = AddStation("Beta");
        // The list scans m_folder, which the tests share. Expecting just Alpha and Beta relies on
        // this slot running before those that add Gamma or cafe.ocf; Qt Test calls slots in the
        // order of their declaration.
        CStationsDlg list(m_folder.path().toStdString());
        QStringList retrieved, priced;
        QString opened;
        // The actions are told apart by position alone. The two empty entries are actions not
        // given; the Send Changes button stays disabled for that reason, even with a station
        // selected below.
        list.SetActions({[&](const QString& path) { opened = path; },
                         [&](const QStringList& paths) { retrieved = paths; },
                         [](const QStringList&) {},
                         {},
                         [&](const QStringList& paths) { priced = paths; },
                         {}});
        // The rows come from a scan, so there is nothing to select or count until it has ended.
        QVERIFY(test::WaitForStationScan(list));
        auto* table = list.findChild<QTableView*>("stationTable");
        auto* open = list.findChild<QPushButton*>("openStationButton");
        auto* sendChanges = list.findChild<QPushButton*>("sendChangesStationsButton");
        QVERIFY(!open->isEnabled());
        list.findChild<QPushButton*>("newPriceChangeButton")->click();
        QCOMPARE(priced, (QStringList{alpha, beta}));  // nothing selected: every station shown

        table->selectRow(1);
        QVERIFY(open->isEnabled());
        QVERIFY(!sendChanges->isEnabled());
        Screenshot(list, "p23-stations.png");
        open->click();
        QCOMPARE(opened, beta);
        table->selectAll();
        QVERIFY(!open->isEnabled());  // one station at a time
        list.findChild<QPushButton*>("retrieveStationsButton")->click();
        QCOMPARE(retrieved, (QStringList{alpha, beta}));
    }

    void dialogBuildsTheCampaignAndFlagsThePreview()
    {
        const QString alpha = AddStation("Alpha");
        const QString beta = AddStation("Beta");
        PriceLimits limits;
        // No lower bound and an upper one of 1.800, so the 1.859 typed for product 3 is outside.
        // The lower-case key matches the product named Diesel.
        limits["diesel"] = {std::nullopt, std::uint16_t{1800}};
        ui::CPriceChangeDlg dialog({alpha, beta}, limits, m_folder.path().toStdString());
        dialog.findChild<QLineEdit*>("campaignNameEdit")->setText("spring");
        auto* prices = dialog.findChild<QTableWidget*>("priceTable");
        SetCell(prices, 0, 1, "Regular");  // by name
        SetCell(prices, 0, 2, "2.049");
        SetCell(prices, 0, 3, "2.149");
        SetCell(prices, 1, 1, "3");  // by number, above Diesel's limit
        SetCell(prices, 1, 2, "1.859");
        SetCell(prices, 2, 1, "Kerosene");  // no station has it
        SetCell(prices, 2, 2, "2.500");

        const ui::CampaignPreview preview = dialog.Preview();
        QCOMPARE(preview.stations.size(), 2u);
        for (const ui::StationPreview& station : preview.stations) {
            QCOMPARE(station.plan.ChangeLines(),
                     (std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049",
                                               "product 1 (Regular) Mini: 2.099 -> 2.149",
                                               "product 3 (Diesel) Self: 1.899 -> 1.859"}));
            // One flag for Diesel's price and one for the unknown Kerosene. With two stations that
            // makes the "4 flag(s)" looked for in the preview below.
            QCOMPARE(station.plan.flags.size(), 2u);
            QCOMPARE(station.plan.outOfLimits, std::vector<int>{3});
        }
        const QString text = QString::fromStdString(preview.Text());
        QVERIFY2(text.contains("Diesel") && text.contains("Kerosene"), qPrintable(text));
        dialog.UpdatePreview();
        Screenshot(dialog, "p23-price-change.png");

        // Flags hold the campaign back until the user leaves the flagged prices out.
        const std::string path = m_folder.filePath("spring.orvocampaign").toStdString();
        QVERIFY(dialog.Store().empty());
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(dialog.findChild<QPlainTextEdit*>("pricePreview")->toPlainText().contains("4 flag(s)"));
        dialog.findChild<QCheckBox*>("leaveOutFlaggedCheck")->setChecked(true);
        // The path is the dialog's folder, the campaign name and the extension .orvocampaign.
        QCOMPARE(dialog.Store(), path);
        const auto store = dialog.TakeStore();
        QVERIFY(store);
        const std::vector<StationRecord> stations = store->Stations();
        QCOMPARE(stations.size(), 2u);
        for (const StationRecord& station : stations) {
            // Diesel's price was left out as flagged and Kerosene has no product to go to, so of
            // three typed rows only Regular is stored.
            QCOMPARE(station.planned.size(), 1u);
            QCOMPARE(station.planned[0].product, 1);
            // The third price was not typed and keeps the station's own 2199.
            QCOMPARE(station.planned[0].after, (PriceTriple{2049, 2149, 2199}));
        }
        // The name is not reused.
        QVERIFY(dialog.Store().empty());
    }

    // A station is its file: named twice, found in a folder beside its own name, or through a
    // symbolic link, it is one station. The first name stays; the others are said to be left
    // out, through the messages service and in the preview, and only one is stored.
    void dialogTakesEachStationFileOnce()
    {
        orvo::test::TempFolder folder;
        const auto station = [&](const QString& file, const char* telephone) {
            COrvoConfigureDoc doc = StationDoc(QFileInfo(file).completeBaseName().toStdString());
            // The numbers have to differ: otherwise north and south would be flagged as one
            // console, and Store() would fail for a reason this test is not about.
            doc.m_strTelephone = telephone;
            return doc.OnSaveDocument(folder.filePath(file).toStdString()).ok;
        };
        QVERIFY(QDir(folder.path()).mkpath("fleet"));
        QVERIFY(station("fleet/north.ocf", "555-0101"));
        QVERIFY(station("fleet/south.ocf", "555-0102"));
        // Sorts after north.ocf, so the folder case can expect the real file to be kept and the
        // link to be left out.
        QVERIFY(QFile::link(folder.filePath("fleet/north.ocf"), folder.filePath("fleet/zlink.ocf")));
        const QString fleet = folder.filePath("fleet");
        const QString north = folder.filePath("fleet/north.ocf");
        const QString south = folder.filePath("fleet/south.ocf");
        const QString link = folder.filePath("fleet/zlink.ocf");
        const auto leftOut = [](const QString& path, const QString& kept) {
            return QStringLiteral("%1: left out, the same station file as %2").arg(path, kept).toStdString();
        };
        struct Case {
            const char* what;
            QStringList given;
            QStringList kept;
            std::vector<std::string> leftOut;
        };
        // In the second case the folder stands for north, south and zlink. zlink is north's file
        // and drops out, then south is given again and drops out as well: two stations kept, two
        // lines said. In the third case the link comes first, so its name stays and the target's
        // is left out.
        const Case cases[] = {
            {"the same file twice", {north, south, north}, {north, south}, {leftOut(north, north)}},
            {"a folder and a file in it",
             {fleet, south},
             {north, south},
             {leftOut(link, north), leftOut(south, south)}},
            {"a symbolic link beside its target", {link, north}, {link}, {leftOut(north, link)}},
        };
        for (const Case& c : cases) {
            test::ScriptedMessages messages;
            // Repeats are dropped on construction, so ChosenStations() is right at once. The
            // message has to wait for SetMessages(), hence the QTRY_COMPARE further down.
            ui::CPriceChangeDlg dialog(c.given, {}, folder.path().toStdString());
            dialog.SetMessages(messages);
            QCOMPARE(dialog.ChosenStations(), c.kept);
            std::string said;
            // One message holds a line for each station left out, joined by line breaks without
            // one at the end.
            for (const std::string& line : c.leftOut) said += (said.empty() ? "" : "\n") + line;
            QTRY_COMPARE(messages.Texts(), std::vector<std::string>{said});
            QVERIFY2(messages.Shown()[0].icon == MessageIcon::kInformation, c.what);

            // The name is made from the case, as in "the-same-file-twice". The cases share a
            // folder, so a fixed name would be refused from the second one on.
            dialog.findChild<QLineEdit*>("campaignNameEdit")
                ->setText(QString::fromLatin1(c.what).replace(' ', '-'));
            SetCell(dialog.findChild<QTableWidget*>("priceTable"), 0, 1, "Regular");
            SetCell(dialog.findChild<QTableWidget*>("priceTable"), 0, 2, "2.049");
            QCOMPARE(dialog.Preview().stations.size(), std::size_t(c.kept.size()));
            QVERIFY2(!dialog.Store().empty(), c.what);
            const QString preview = dialog.findChild<QPlainTextEdit*>("pricePreview")->toPlainText();
            for (const std::string& line : c.leftOut)
                QVERIFY2(preview.contains(QString::fromStdString(line)), qPrintable(preview));
            QCOMPARE(dialog.TakeStore()->Stations().size(), std::size_t(c.kept.size()));
        }
    }

    // Two stations one console answers for (the same number as dialled, or two direct
    // stations without one) are flagged like a price: said through the messages service,
    // nothing stored until the flagged are left out; then both go, as with orvoconf's --force.
    void dialogFlagsTwoStationsOfOneConsole()
    {
        struct Case {
            const char* first;
            const char* second;
            const char* said;
        };
        // In the first case both numbers come down to the digits 5550101, and the message quotes
        // the second station's spelling. In the second case neither station has a number to tell
        // them apart.
        const Case cases[] = {
            {"555-0101", "(555) 0101",
             "have the same telephone number (555) 0101: one console would answer for both"},
            {"", "", "are both direct stations without a telephone number: the port reaches one console for both"},
        };
        for (const Case& c : cases) {
            // A new folder for each case lets both use the campaign name "one-console".
            orvo::test::TempFolder folder;
            QStringList stations;
            for (const char* name : {"East", "West"}) {
                COrvoConfigureDoc doc = StationDoc(name);
                // The list is still empty for East only, since the path is added on the next line;
                // West therefore gets the second number.
                doc.m_strTelephone = stations.isEmpty() ? c.first : c.second;
                stations << folder.filePath(QString::fromLatin1(name) + ".ocf");
                QVERIFY(doc.OnSaveDocument(stations.back().toStdString()).ok);
            }
            test::ScriptedMessages messages;
            ui::CPriceChangeDlg dialog(stations, {}, folder.path().toStdString());
            dialog.SetMessages(messages);
            dialog.findChild<QLineEdit*>("campaignNameEdit")->setText("one-console");
            SetCell(dialog.findChild<QTableWidget*>("priceTable"), 0, 1, "Regular");
            SetCell(dialog.findChild<QTableWidget*>("priceTable"), 0, 2, "2.049");
            const ui::CampaignPreview preview = dialog.Preview();
            // The flag belongs to the pair: one for both stations, not one each.
            QCOMPARE(preview.Flags(), 1);
            QVERIFY2(preview.Text().find(c.said) != std::string::npos, preview.Text().c_str());
            QVERIFY(dialog.Store().empty());
            QVERIFY(!std::filesystem::exists(folder.filePath("one-console.orvocampaign").toStdString()));
            // A single box for Preview() and Store() together, so the user is not told twice.
            QCOMPARE(messages.Shown().size(), std::size_t(1));
            QVERIFY(messages.Shown()[0].icon == MessageIcon::kWarning);
            QVERIFY2(messages.LastText().find(c.said) != std::string::npos, messages.LastText().c_str());
            dialog.findChild<QCheckBox*>("leaveOutFlaggedCheck")->setChecked(true);
            QVERIFY(!dialog.Store().empty());
            QCOMPARE(dialog.TakeStore()->Stations().size(), std::size_t(2));
        }
    }

    void dialogRefusesWhatIsNoPriceAndImportsPerStationRows()
    {
        const QString alpha = AddStation("Alpha");
        const QString beta = AddStation("Beta");
        ui::CPriceChangeDlg dialog({alpha, beta}, {}, m_folder.path().toStdString());
        auto* prices = dialog.findChild<QTableWidget*>("priceTable");
        SetCell(prices, 0, 1, "1");
        // A typed cell takes no decimal comma. The comma-decimal prices in the spreadsheet test
        // come through ImportCsv() in a file separated by semicolons.
        SetCell(prices, 0, 2, "1,999");
        const PriceImport typed = dialog.Rows();
        QCOMPARE(typed.errors.size(), 1u);
        QVERIFY(QString::fromStdString(typed.errors[0]).contains("1,999"));

        auto* preview = dialog.findChild<QPlainTextEdit*>("pricePreview");
        QVERIFY(!dialog.ImportCsv("product,self\nRegular,2.049\nDiesel,abc\n"));
        QVERIFY2(preview->toPlainText().contains("line 3"), qPrintable(preview->toPlainText()));

        // A good import replaces the rows in the table. Its station column names Alpha, so Beta
        // ends up with an empty plan and the preview says it is left out.
        QVERIFY(dialog.ImportCsv("station,product,self\nAlpha,Regular,2.049\n"));
        QCOMPARE(prices->item(0, 0)->text(), QString("Alpha"));
        QCOMPARE(prices->item(0, 2)->text(), QString("2.049"));
        QCOMPARE(prices->item(1, 1)->text(), QString());  // the typed row is gone
        const ui::CampaignPreview plan = dialog.Preview();
        QCOMPARE(plan.stations[0].plan.prices.size(), 1u);
        QVERIFY(plan.stations[1].plan.prices.empty());
        QVERIFY(preview->toPlainText().contains("no change; left out"));
    }

    // Names of system files are Windows-1252; a UTF-8 spreadsheet of a comma-decimal locale
    // names them, and the preview shows them in UTF-8.
    void dialogMatchesAccentedNamesOfASpreadsheetCsv()
    {
        // E9 and FC are é and ü in Windows-1252. A hex escape takes in as many hex digits as
        // follow it; the space and the p end these two. Before a letter from a to f the literal
        // would have to be split.
        COrvoConfigureDoc doc = StationDoc("Caf\xE9 Nord");
        doc.m_config.SetProduct(0, "P001", "S\xFCper");
        const QString path = m_folder.filePath("cafe.ocf");
        QVERIFY(doc.OnSaveDocument(path.toStdString()).ok);
        ui::CPriceChangeDlg dialog({path}, {}, m_folder.path().toStdString());
        // A byte order mark, semicolons, CRLF line ends and a decimal comma in one text. Both
        // names differ from the station's in case, the accented letter of SÜPER included, so
        // matching has to ignore case beyond ASCII.
        QVERIFY(dialog.ImportCsv("\xEF\xBB\xBFstation;product;self\r\ncafé nord;SÜPER;2,049\r\n"));
        auto* prices = dialog.findChild<QTableWidget*>("priceTable");
        // The table keeps the spelling of the spreadsheet, while the plan below shows the name
        // from the station file, Süper.
        QCOMPARE(prices->item(0, 1)->text(), QString::fromUtf8("SÜPER"));
        const ui::CampaignPreview preview = dialog.Preview();
        QCOMPARE(preview.stations.size(), 1u);
        QCOMPARE(preview.stations[0].plan.ChangeLines(),
                 std::vector<std::string>{"product 1 (Süper) Self: 1.999 -> 2.049"});
        const QString text = QString::fromStdString(preview.Text());
        QVERIFY2(text.contains(QString::fromUtf8("Café Nord")), qPrintable(text));
        QVERIFY2(text.startsWith("The preview shows the prices of the station files."), qPrintable(text));
    }

    void campaignWindowFollowsARunOverTwoConsolesAndPrintsTheReceipt()
    {
        const QString alpha = AddStation("Alpha");
        const QString beta = AddStation("Beta");
        auto store = Campaign({alpha, beta}, "two");
        QVERIFY(store);
        ui::CCampaignDlg dialog(std::move(store), Ports(2), Options());
        auto* progress = dialog.findChild<QProgressBar*>("campaignProgress");
        // The window lists the stations and sizes its progress bar from the store before anything
        // is started.
        QCOMPARE(State(dialog, 0), QString("pending"));
        QCOMPARE(progress->maximum(), 2);
        QCOMPARE(progress->value(), 0);
        dialog.Start();
        // Waiting this way keeps the event loop running, which the window needs to follow the run.
        // Working real stations can take longer than the default five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QCOMPARE(State(dialog, 0), QString("done"));
        QCOMPARE(State(dialog, 1), QString("done"));
        QCOMPARE(progress->value(), 2);
        QCOMPARE(dialog.findChild<QLabel*>("campaignStatus")->text(), QString("2 done, 0 failed, 0 open."));
        Screenshot(dialog, "p23-campaign-done.png");
        // Asks the consoles themselves, since "done" in the window does not show which prices
        // arrived. The two prices not typed must be unchanged.
        for (const auto& console : m_consoles)
            QCOMPARE(PricesOf(console->Config(), 1), (PriceTriple{2049, 2099, 2199}));

#if defined(__SANITIZE_THREAD__)
        // Reading the PDF starts pdftotext, a fork the thread sanitizer does not allow; the
        // ordinary build checks it.
        QSKIP("the receipt PDF is read in the ordinary build");
#endif
        // The run, the window and the consoles have been checked by this point; only the reading
        // of the receipt is skipped.
        if (!test::HavePdfToText()) QSKIP("pdftotext is not installed");
        const QString pdf = m_folder.filePath("receipt.pdf");
        dialog.Printer().SetChooser(test::PdfChooser(pdf));
        QVERIFY(dialog.findChild<QPushButton*>("printReceiptButton")->isEnabled());
        QVERIFY(dialog.PrintReceipt());
        const QString text = test::PdfPages(pdf).join('\n');
        QVERIFY2(text.contains("Alpha") && text.contains("Beta"), qPrintable(text));
        QVERIFY2(text.contains("1.999 -> 2.049"), qPrintable(text));
        // Which port gets which station depends on timing, so the test accepts either.
        QVERIFY2(text.contains("COM1") || text.contains("COM2"), qPrintable(text));
    }

    void campaignWindowRefusesACampaignThatIsBeingRun()
    {
        auto store = Campaign({AddStation("Alpha")}, "busy");
        QVERIFY(store);
        // Taken now because the store moves into the dialog on the next line.
        const std::string path = store->Path();
        ui::CCampaignDlg dialog(std::move(store), Ports(1), Options());
        {
            // A terminal runs it meanwhile.
            const campaign::CampaignLock elsewhere(path);
            // The lock lasts until the end of this block; the second Start below works because it
            // has been released there.
            QVERIFY(elsewhere.Locked());
            dialog.Start();
            QVERIFY(!dialog.Running());
            // The test itself holds the lock, so the process named is its own. A lock taken in the
            // same process has to stop the window just as one from another would.
            QCOMPARE(dialog.findChild<QLabel*>("campaignStatus")->text(),
                     QString("busy is being run by process %1.").arg(::getpid()));
            QCOMPARE(State(dialog, 0), QString("pending"));
        }
        // A refused Start leaves the window usable: the same dialog now runs the campaign.
        dialog.Start();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QCOMPARE(State(dialog, 0), QString("done"));
        // The window let go of it when the run ended.
        QVERIFY(campaign::CampaignLock(path).Locked());
    }

    void pauseHoldsResumeGoesOnCancelLetsTheRunningStationFinish()
    {
        QStringList stations;
        for (const char* name : {"Alpha", "Beta", "Gamma"}) stations << AddStation(name);
        auto store = Campaign(stations, "held");
        QVERIFY(store);
        // Each station's connect waits until the test lets it through.
        std::atomic<int> entered{0};
        // Both counters are declared before the dialog and so outlive it; the hook refers to them
        // from the runner's thread.
        std::atomic<int> released{0};
        ui::CCampaignDlg dialog(std::move(store), Ports(1), Options([&] {
                                    // Calls are numbered from 0, and call n waits while released
                                    // is n or less. Setting released to 1 lets only the first
                                    // station through, setting it to 2 the second.
                                    const int mine = entered++;
                                    while (released.load() <= mine) std::this_thread::sleep_for(2ms);
                                }));
        auto* progress = dialog.findChild<QProgressBar*>("campaignProgress");
        auto* pause = dialog.findChild<QPushButton*>("pauseButton");
        auto* resume = dialog.findChild<QPushButton*>("resumeButton");
        dialog.Start();
        QTRY_COMPARE(entered.load(), 1);
        QTRY_COMPARE(State(dialog, 0), QString("running on COM1"));
        QVERIFY(!dialog.findChild<QPushButton*>("printReceiptButton")->isEnabled());

        pause->click();
        QVERIFY(resume->isEnabled() && !pause->isEnabled());
        // Pausing does not break off a station already being worked: Alpha goes on and ends as
        // done.
        released = 1;
        QTRY_COMPARE(State(dialog, 0), QString("done"));
        // That nothing starts cannot be waited for, so a wrongly started station is given 200 ms
        // to show itself.
        QTest::qWait(200);
        Screenshot(dialog, "p23-campaign-paused.png");
        QCOMPARE(entered.load(), 1);  // paused: nothing new starts
        QCOMPARE(State(dialog, 1), QString("pending"));
        QCOMPARE(progress->value(), 1);

        resume->click();
        QTRY_COMPARE(entered.load(), 2);
        QTRY_COMPARE(State(dialog, 1), QString("running on COM1"));
        // Beta is still held in its connect when the cancel comes. If it were released first,
        // Gamma could start before the click and spoil the count below.
        dialog.findChild<QPushButton*>("cancelCampaignButton")->click();
        released = 2;
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QVERIFY(dialog.Summary().cancelled);
        QCOMPARE(State(dialog, 1), QString("done"));  // it finished its step and signed off
        QCOMPARE(State(dialog, 2), QString("pending"));
        QCOMPARE(entered.load(), 2);
        QCOMPARE(progress->value(), 2);
        // Gamma's console was not reached and still holds the old Self price.
        QCOMPARE(PricesOf(m_consoles[2]->Config(), 1)[0], std::uint16_t{1999});
        QVERIFY(dialog.findChild<QLabel*>("campaignStatus")->text().contains("Cancelled"));
    }

    // Escape while the campaign runs asks before it stops anything (No, the default, keeps it
    // going); Cancel Campaign leaves a Start that goes on, and no station of the stopped run
    // still reads as if a retry were coming.
    void escapeAsksAndCancelOffersStartToGoOn()
    {
        QStringList stations;
        for (const char* name : {"Alpha", "Beta", "Gamma"}) stations << AddStation(name);
        auto store = Campaign(stations, "asked");
        QVERIFY(store);
        std::atomic<int> entered{0};
        std::atomic<int> released{0};
        std::atomic<bool> failFirst{true};
        RunnerOptions options = Options([&] {
            const int mine = entered++;
            while (released.load() <= mine) std::this_thread::sleep_for(2ms);
        });
        // The 20 ms from Options() could pass before the test sees the "retry at" state.
        options.retryWait = 300ms;
        // A copy, because options.connect is replaced next; calling it by its member name inside
        // the new function would make that call itself without end.
        const auto connect = options.connect;
        options.connect = [&, connect](const CampaignLink& link, const StationRecord& station) {
            // The attempt that is made to fail comes through here too, so the hook counts it as
            // call 0 and the test can hold it. Its connection is dropped when the failure is
            // returned instead.
            ConnectOutcome made = connect(link, station);
            // Alpha's first call goes nowhere, so it waits for a retry.
            if (station.systemName == "Alpha" && failFirst.exchange(false))
                return ConnectOutcome{{}, "NO CARRIER", true};
            return made;
        };
        ui::CCampaignDlg dialog(std::move(store), Ports(1), options);
        test::ScriptedMessages messages;
        dialog.SetMessages(messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // QDialog emits rejected when it closes this way, so a count of 0 shows that the window
        // stayed open.
        QSignalSpy closed(&dialog, &QDialog::rejected);
        auto* start = dialog.findChild<QPushButton*>("startCampaignButton");
        QVERIFY(start->isEnabled());
        start->click();
        QVERIFY(!start->isEnabled());
        QTRY_COMPARE(entered.load(), 1);
        // Lets Alpha's failing attempt through. While Alpha waits for its retry, the only port
        // goes on to Beta, which is held as call 1.
        released = 1;
        QTRY_VERIFY(State(dialog, 0).startsWith("retry at"));
        QTRY_COMPARE(State(dialog, 1), QString("running on COM1"));

        // Set before the key press because the question is asked and answered within keyClick().
        messages.Answer(MessageAnswer::kNo);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        const std::vector<Message> asked = messages.Shown();
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(asked[0].text),
                 QString("The price change is still running. Stop it after the stations being worked?"));
        QCOMPARE(asked[0].defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::kNo));
        QCOMPARE(closed.count(), 0);
        QVERIFY(dialog.Running());
        // Call 1, Beta, may finish; Gamma comes in as call 2 and is held until released is 3.
        released = 2;
        QTRY_COMPARE(State(dialog, 1), QString("done"));
        QTRY_COMPARE(entered.load(), 3);  // still running: Gamma started

        // Gamma is in its connect and Alpha still due for a retry, so the cancel meets both kinds:
        // Gamma finishes, Alpha stays open.
        dialog.findChild<QPushButton*>("cancelCampaignButton")->click();
        released = 3;
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QCOMPARE(State(dialog, 2), QString("done"));
        QVERIFY2(!State(dialog, 0).contains("retry at"), qPrintable(State(dialog, 0)));
        QVERIFY2(State(dialog, 0).startsWith("waiting for Start"), qPrintable(State(dialog, 0)));
        auto* status = dialog.findChild<QLabel*>("campaignStatus");
        QVERIFY2(status->text().contains("Start goes on"), qPrintable(status->text()));
        QVERIFY(start->isEnabled());
        Screenshot(dialog, "p29-campaign-cancelled.png");

        // Start goes on with Alpha, now reachable.
        released = 10;
        // Alpha's new attempt is call 3, well below 10, so nothing is held any more. failFirst was
        // used up by the first attempt, and this one gets its real connection.
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 20000);
        QCOMPARE(State(dialog, 0), QString("done"));
        QVERIFY(!start->isEnabled());  // nothing left open
        QCOMPARE(closed.count(), 0);
    }

    // Closing while a station runs asks; Yes stops the rest and closes once, after it signed off.
    void closingWhileRunningWaitsForTheRunningStation()
    {
        QStringList stations;
        for (const char* name : {"Alpha", "Beta"}) stations << AddStation(name);
        auto store = Campaign(stations, "closed");
        QVERIFY(store);
        // One flag will do here: it lets all calls through at once, and Beta stays pending because
        // the run was stopped, not because it was held.
        std::atomic<bool> release{false};
        ui::CCampaignDlg dialog(std::move(store), Ports(1), Options([&] {
                                    while (!release.load()) std::this_thread::sleep_for(2ms);
                                }));
        test::ScriptedMessages messages;
        messages.Answer(MessageAnswer::kYes);
        dialog.SetMessages(messages);
        QSignalSpy closed(&dialog, &QDialog::rejected);
        dialog.Start();
        QTRY_COMPARE(State(dialog, 0), QString("running on COM1"));
        // The first call asks and, on Yes, stops the run without closing yet. The second arrives
        // while that close is pending and must neither ask again nor close the window early.
        dialog.reject();
        dialog.reject();
        QCOMPARE(messages.Shown().size(), std::size_t(1));  // asked once
        QTest::qWait(50);
        QCOMPARE(closed.count(), 0);  // still running
        release = true;
        // The window closes by itself once Alpha has signed off; the wait after it would reveal a
        // second close from the repeated reject().
        QTRY_COMPARE(closed.count(), 1);
        QTest::qWait(50);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(State(dialog, 0), QString("done"));
        QCOMPARE(State(dialog, 1), QString("pending"));
    }
};

ORVO_UI_TEST_MAIN(TestPriceCampaign)
#include "test_price_campaign.moc"
