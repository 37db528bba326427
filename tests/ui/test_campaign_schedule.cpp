// The time window of a price change on the desktop: the dialog's "Not before" and "Deadline"
// fields go into the campaign file (a deadline before the start is refused), and the campaign
// window counts down to the start of a real run over two simulated consoles.
#include "campaign/station_link.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "sim/simulated_console.h"
#include "support/station_doc.h"
#include "support/temp_folder.h"
#include "ui/campaign_dlg.h"
#include "ui/price_change_dlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>
#include <map>
#include <mutex>

using namespace orvo;
using namespace orvo::campaign;
using namespace std::chrono_literals;
using orvo::test::FastTimings;
using orvo::test::StationDoc;

// Fills in the price change dialog and checks the schedule it stores, then hands such a store to
// the campaign window and checks when the run connects. AddStation writes a station file and
// starts a simulated console with the same configuration; Dialog enters a name and one price. In
// the second test the connect callback finds the console by station path and notes the time of
// each connection under a mutex. cleanup drops consoles, map and times together, since the next
// test adds its own stations.
class TestCampaignSchedule : public QObject {
    Q_OBJECT
private:
    orvo::test::TempFolder m_folder;
    std::vector<std::unique_ptr<sim::SimulatedConsole>> m_consoles;
    // Keys are absolute paths of station files. The pointers do not own: m_consoles does, so an
    // entry is valid just as long as its console there.
    std::map<std::string, sim::SimulatedConsole*> m_consoleOf;
    std::mutex m_mutex;
    std::vector<std::int64_t> m_connectedAt;

    // Gives the path of the saved file, or an empty string when the file cannot be saved or the
    // console does not start.
    QString AddStation(const std::string& name, const std::string& telephone)
    {
        const std::string path = m_folder.filePath(QString::fromStdString(name) + ".ocf").toStdString();
        COrvoConfigureDoc doc = StationDoc(name);
        doc.m_strTelephone = telephone;
        if (!doc.OnSaveDocument(path).ok) return {};
        sim::ConsoleOptions options;
        options.config = doc.m_config;
        m_consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        if (m_consoles.back()->Start() != 0) return {};
        // The connect callback looks this key up with at(), which throws when it is missing, so
        // the path is made absolute here to match the station's path in the campaign.
        m_consoleOf[std::filesystem::absolute(path).string()] = m_consoles.back().get();
        return QString::fromStdString(path);
    }

    std::unique_ptr<ui::CPriceChangeDlg> Dialog(const QStringList& stations, const QString& name)
    {
        auto dialog = std::make_unique<ui::CPriceChangeDlg>(stations, PriceLimits{},
                                                            m_folder.path().toStdString());
        dialog->findChild<QLineEdit*>("campaignNameEdit")->setText(name);
        auto* prices = dialog->findChild<QTableWidget*>("priceTable");
        // The cells are changed, not created: the dialog must already have put items into row 0.
        prices->item(0, 1)->setText("Regular");
        prices->item(0, 2)->setText("2.049");
        return dialog;
    }

private slots:
    void cleanup()
    {
        m_consoles.clear();
        m_consoleOf.clear();
        m_connectedAt.clear();
    }

    void dialogKeepsTheWindowInTheCampaignFile()
    {
        const QString alpha = AddStation("Alpha", "555-0101");
        auto dialog = Dialog({alpha}, "spring");
        // Two hours ahead, so the start is still to come however slowly the test runs.
        const QDateTime start = QDateTime::currentDateTime().addSecs(7200);
        dialog->findChild<QCheckBox*>("notBeforeCheck")->setChecked(true);
        dialog->findChild<QDateTimeEdit*>("notBeforeEdit")->setDateTime(start);
        dialog->findChild<QCheckBox*>("deadlineCheck")->setChecked(true);
        auto* deadline = dialog->findChild<QDateTimeEdit*>("deadlineEdit");
        // Ten minutes before the start is still 6600 seconds from now, so the deadline is refused
        // for its order and not for being past.
        deadline->setDateTime(start.addSecs(-600));
        QVERIFY(dialog->Store().empty());
        const QString said = dialog->findChild<QPlainTextEdit*>("pricePreview")->toPlainText();
        QVERIFY2(said.contains("The deadline is not after"), qPrintable(said));

        // The same dialog is corrected and stored again: a refusal leaves it usable. The deadline
        // is now 30 minutes after the start.
        deadline->setDateTime(start.addSecs(1800));
        dialog->findChild<QCheckBox*>("setClockCheck")->setChecked(true);
        QVERIFY(!dialog->Store().empty());
        const CampaignSchedule schedule = dialog->TakeStore()->Schedule();
        // Compared with what the field holds rather than with start, so a rounding by the field
        // would not matter.
        QCOMPARE(schedule.notBeforeMs,
                 dialog->findChild<QDateTimeEdit*>("notBeforeEdit")->dateTime().toMSecsSinceEpoch());
        QCOMPARE(schedule.deadlineMs, deadline->dateTime().toMSecsSinceEpoch());
        QVERIFY(schedule.setClock);
        QVERIFY(!schedule.zone.empty());
    }

    void campaignWindowCountsDownThenRunsBothStations()
    {
        const QString alpha = AddStation("Alpha", "555-0101");
        const QString beta = AddStation("Beta", "555-0102");
        auto dialog = Dialog({alpha, beta}, "morning");
        QVERIFY(!dialog->Store().empty());
        // No database given: a campaign file.
        std::unique_ptr<CampaignStore> store(dynamic_cast<CampaignStore*>(dialog->TakeStore().release()));
        // The cast gives null for a store of another type.
        QVERIFY(store);
        // Long enough for the waiting text to be seen, and well within the 20 seconds allowed for
        // the whole run.
        const std::int64_t notBefore = CampaignRunner::NowMs() + 2500;
        store->SetSchedule({notBefore, 0, "UTC", false});

        RunnerOptions options;
        options.timings = FastTimings();
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            {
                // The lock covers just the noting of the time, so one station's connecting does
                // not hold up the other's.
                std::lock_guard lock(m_mutex);
                m_connectedAt.push_back(CampaignRunner::NowMs());
            }
            CampaignLink wired = link;
            // A copy of the link gets the simulated console's device, so neither COM1 nor COM2 has
            // to exist on the machine.
            wired.device = m_consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, FastTimings(), {});
        };
        ui::CCampaignDlg window(std::move(store), {{"COM1", false, {}, {}}, {"COM2", false, {}, {}}}, options);
        window.Start();
        auto* status = window.findChild<QLabel*>("campaignStatus");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Waiting until "), 2000);
        // With at most about 2.5 seconds left, hours, minutes and the tens of seconds are zero, as
        // in 00:00:02.
        QVERIFY2(status->text().contains("(in 00:00:0"), qPrintable(status->text()));
        QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 20000);
        QCOMPARE(status->text(), QString("2 done, 0 failed, 0 open."));
        std::lock_guard lock(m_mutex);
        // One connection for each station, so neither was tried twice, and none came before the
        // start.
        QCOMPARE(m_connectedAt.size(), 2u);
        for (const std::int64_t at : m_connectedAt) QVERIFY(at >= notBefore);
    }
};

QTEST_MAIN(TestCampaignSchedule)
#include "test_campaign_schedule.moc"
