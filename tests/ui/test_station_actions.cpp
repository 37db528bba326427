// The station list from the main menu: Retrieve, Compare and Send Changes through the program's
// console link against a simulated console, and Open into the system editor.
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "support_stations.h"
#include "support_ui.h"

#include "campaign/campaign_store.h"
#include "campaign/price_plan.h"
#include "operation/link_controller.h"
#include "protocol/console_compare.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "ui/campaign_dlg.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono_literals;
using namespace orvo;
using namespace orvo::ui;

// One station file with the console changed at the station since (other prices), the
// program's settings pointing at that console, and the program started on them.
struct Rig {
    orvo::test::TempFolder dir;
    COrvoConfigureDoc file;
    QString path;
    std::unique_ptr<sim::SimulatedConsole> console;
    test::ScriptedMessages messages;
    test::ScriptedFileDialogs files;
    COrvoConfigureApp app;

    bool Start(const char* name, const char* fileName)
    {
        file.OnNewDocument();
        file.m_strSystemName = name;
        file.m_bDirectConnection = 1;
        file.m_config.SetProduct(0, "UNL ", "Unleaded");
        file.m_config.SetPrices(0, 1999, 2049, 2099);
        path = dir.filePath(fileName);
        if (!file.OnSaveDocument(path.toStdString()).ok) return false;
        sim::ConsoleOptions options;
        options.config = file.m_config;
        options.config.SetPrices(0, 2149, 2199, 2249);
        console = std::make_unique<sim::SimulatedConsole>(options);
        if (console->Start() != 0) return false;
        {
            auto settings = SettingsScope().Open();
            settings->clear();
            SaveProgramSettings(*settings, {0, console->DevicePath(), dir.path().toStdString()});
        }
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        if (!app.InitInstance({"orvo-configure"})) return false;
        Timings timings;
        timings.linkTimeout = 2000ms;
        timings.updatePause = 0ms;
        app.Link()->SetTimings(timings);
        return true;
    }
};

class TestStationActions : public QObject {
    Q_OBJECT
private slots:
    void retrieveCompareAndOpenTheSelectedStation()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 9", "depot-9.ocf"));
        const QString& path = rig.path;
        test::ScriptedMessages& messages = rig.messages;
        COrvoConfigureApp& app = rig.app;
        COrvoConfigureView& view = app.Frame()->View();

        QStringList seen;
        QString compareSummary;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 auto* table = list.findChild<QTableView*>("stationTable");
                 table->selectRow(0);
                 list.findChild<QPushButton*>("retrieveStationsButton")->click();
                 table->selectRow(0);
                 list.findChild<QPushButton*>("compareStationsButton")->click();
                 table->selectRow(0);
                 list.findChild<QPushButton*>("openStationButton")->click();
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"compareDialog",
             [&](QDialog& compare) {
                 compareSummary = compare.findChild<QLabel*>("compareSummaryLabel")->text();
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            seen << dialog.objectName();
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        QVERIFY2(seen.contains("compareDialog") && seen.contains("systemEditDialog"), qPrintable(seen.join(',')));
        for (const Message& message : messages.Shown())
            QVERIFY2(message.icon != MessageIcon::kError, message.text.c_str());
        // Retrieved into the station's own file.
        COrvoConfigureDoc saved;
        QVERIFY(saved.OnOpenDocument(path.toStdString()).ok);
        QCOMPARE(campaign::PricesOf(saved.m_config, 1), (campaign::PriceTriple{2149, 2199, 2249}));
        // Compared after the retrieve: the file now holds what the console holds.
        QCOMPARE(compareSummary, QString::fromLatin1(kNoDifferencesText));
        QVERIFY(!app.Link()->IsConnected());
        QCOMPARE(QString::fromStdString(view.Doc().m_strSystemName), QString("Depot 9"));
    }

    // The console was changed at the station: Send Changes shows the price differences and,
    // once confirmed, puts the file's prices on the console and leaves the rest alone.
    void sendChangesOfTheSelectedStation()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 7", "depot-7.ocf"));
        sim::SimulatedConsole& console = *rig.console;
        test::ScriptedMessages& messages = rig.messages;
        COrvoConfigureApp& app = rig.app;
        COrvoConfigureView& view = app.Frame()->View();

        QString offered;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 list.findChild<QTableView*>("stationTable")->selectRow(0);
                 auto* send = list.findChild<QPushButton*>("sendChangesStationsButton");
                 [&] { QVERIFY(send->isEnabled()); }();
                 send->click();
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"compareDialog",
             [&](QDialog& compare) {
                 auto* button = compare.findChild<QPushButton*>("confirmSendButton");
                 offered = button != nullptr ? button->text() : QString();
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        QCOMPARE(offered, QString("Send 3 Changes"));
        for (const Message& message : messages.Shown())
            QVERIFY2(message.icon != MessageIcon::kError, message.text.c_str());
        QCOMPARE(campaign::PricesOf(console.Config(), 1), (campaign::PriceTriple{1999, 2049, 2099}));
        std::string_view code, name;
        const ConsoleConfig held = console.Config();
        held.GetProduct(0, code, name);
        QCOMPARE(QString::fromLatin1(name.data(), int(name.size())).trimmed(), QString("Unleaded"));
        QVERIFY(!app.Link()->IsConnected());
    }

    // A price change the program was killed in, opened again from the station list: the
    // station that was running is compared first and, its console holding the new prices
    // already, is done without a second send. A file that is no price change is refused.
    void openPriceChangeGoesOnWhereAKilledRunStopped()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 5", "depot-5.ocf"));
        const std::string campaignPath = rig.dir.filePath("spring.orvocampaign").toStdString();
        {
            const campaign::PlannedPrice price{1, "Unleaded", {1999, 2049, 2099}, {2149, 2199, 2249}};
            auto store = campaign::CampaignStore::Create(
                campaignPath, "spring", {{rig.path.toStdString(), "Depot 5", "", true, {price}}}, 0);
            QVERIFY(store);
            store->BeginAttempt(store->Stations().at(0).id, "COM1", false, 10);  // and then killed
        }
        const QString bogus = rig.dir.filePath("notes.orvocampaign");
        {
            QFile text(bogus);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a price change\n");
        }
        rig.files.openAnswers = {bogus, QString::fromStdString(campaignPath)};
        COrvoConfigureView& view = rig.app.Frame()->View();

        QStringList seen;
        QString state, status;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 auto* open = list.findChild<QPushButton*>("openPriceChangeButton");
                 [&] { QVERIFY(open != nullptr && open->isEnabled()); }();
                 if (open == nullptr) return int(QDialog::Rejected);
                 open->click();
                 open->click();
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"campaignDlg",
             [&](QDialog& dialog) {
                 auto& run = static_cast<CCampaignDlg&>(dialog);
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(run.Finished(), 20000); }();
                 state = run.findChild<QTableWidget*>("campaignTable")->item(0, 1)->text();
                 status = run.findChild<QLabel*>("campaignStatus")->text();
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            seen << dialog.objectName();
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        QCOMPARE(seen.count("campaignDlg"), 1);
        QCOMPARE(rig.files.calls.size(), std::size_t(2));
        QCOMPARE(rig.files.calls[0].start, rig.dir.path());
        QVERIFY2(rig.files.calls[0].filter.contains("*.orvocampaign"), qPrintable(rig.files.calls[0].filter));
        int errors = 0;
        for (const Message& message : rig.messages.Shown()) {
            if (message.icon != MessageIcon::kError) continue;
            ++errors;
            QVERIFY2(message.text.find("notes.orvocampaign") != std::string::npos, message.text.c_str());
        }
        QCOMPARE(errors, 1);
        QCOMPARE(state, QString("done"));
        QCOMPARE(status, QString("1 done, 0 failed, 0 open."));
        const auto store = campaign::CampaignStore::Open(campaignPath);
        const auto attempts = store->Attempts(store->Stations().at(0).id);
        QCOMPARE(attempts.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(attempts[0].result), QString("interrupted"));
        QVERIFY(attempts[1].check);
        QCOMPARE(QString::fromStdString(attempts[1].result), QString("done: already held"));
        QVERIFY(attempts[1].differencesSent.empty());
        QVERIFY(!rig.app.Link()->IsConnected());
    }
};

ORVO_UI_TEST_MAIN(TestStationActions)
#include "test_station_actions.moc"
