// A price change kept in a campaign database from the desktop, against a throw-away PostgreSQL
// server: the database field of Program Settings (shared with orvoconf campaign's default) and
// of New Price Change, the campaign window running a database campaign, and "Open Price
// Change..." choosing among the database's campaigns. No password shows in any window.
#include "support/pg_server.h"
#include "support/scripted_messages.h"
#include "support/station_doc.h"
#include "support/temp_folder.h"
#include "support_stations.h"
#include "support_ui.h"

#include "campaign/pg_campaign_store.h"
#include "campaign/pg_connection.h"
#include "campaign/price_plan.h"
#include "campaign/station_link.h"
#include "settings/campaign_settings.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "ui/campaign_chooser_dlg.h"
#include "ui/campaign_dlg.h"
#include "ui/database_work.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"
#include "ui/price_change_dlg.h"
#include "ui/program_settings_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace orvo;
using namespace orvo::ui;
using namespace orvo::campaign;

namespace {

test::PgServer& Server()
{
    static test::PgServer server;
    return server;
}

#define REQUIRE_SERVER() \
    if (!Server().Skipped().empty()) QSKIP(Server().Skipped().c_str())

// The server's address with a password in it (the server trusts every login, so it is not
// needed; it must only never be shown).
std::string WithPassword(const std::string& database)
{
    return "postgresql://orvo:Secret-42@127.0.0.1:" + std::to_string(Server().Port()) + "/" + database;
}

using orvo::test::FastTimings;

// A server that takes the connection and never says a word; closed, it lets go of its callers.
class SilentServer {
public:
    SilentServer() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_socket, 8) == 0 && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // extra: more of the connection string ("?connect_timeout=2").
    std::string Database(const std::string& extra = {}) const
    {
        return "postgresql://orvo@127.0.0.1:" + std::to_string(m_port) + "/fleet" + extra;
    }
    bool Listening() const { return m_port != 0; }

private:
    int m_socket;
    int m_port = 0;
};

// Between the program and the server: passes every byte on, except that for a while after
// Hold() nothing the server says reaches the program (a server that has stopped answering).
class HoldingProxy {
public:
    explicit HoldingProxy(int serverPort) : m_serverPort(serverPort), m_listener(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_listener, 8) == 0 &&
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        if (pipe(m_stop) == 0) m_thread = std::thread([this] { Pass(); });
    }
    ~HoldingProxy()
    {
        if (m_thread.joinable()) {
            (void)!write(m_stop[1], "x", 1);
            m_thread.join();
        }
        close(m_stop[0]);
        close(m_stop[1]);
        close(m_listener);
    }
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    std::string Uri(const std::string& database) const
    {
        return "postgresql://orvo@127.0.0.1:" + std::to_string(m_port) + "/" + database;
    }
    // The server's words are held back for this long from now.
    void Hold(std::chrono::milliseconds wait) { m_heldUntil = std::chrono::steady_clock::now() + wait; }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }
    bool Held() const { return std::chrono::steady_clock::now() < m_heldUntil.load(); }

    void Pass()
    {
        std::vector<std::pair<int, int>> pairs;  // program side, server side
        for (;;) {
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const auto& [program, server] : pairs) {
                fds.push_back({program, POLLIN, 0});
                fds.push_back({server, static_cast<short>(Held() ? 0 : POLLIN), 0});
            }
            if (poll(fds.data(), fds.size(), 20) < 0) return;
            if (fds[0].revents != 0) break;
            if (fds[1].revents & POLLIN) {
                const int program = accept(m_listener, nullptr, nullptr);
                const int server = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address = Loopback(m_serverPort);
                if (program >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    pairs.emplace_back(program, server);
                } else {
                    close(program);
                    close(server);
                }
                continue;
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    if (fds[2 + 2 * i + static_cast<std::size_t>(side)].revents == 0) continue;
                    const int from = side == 0 ? pairs[i].first : pairs[i].second;
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    char buffer[8192];
                    const ssize_t got = read(from, buffer, sizeof buffer);
                    if (got <= 0 || write(to, buffer, static_cast<std::size_t>(got)) != got) {
                        shutdown(pairs[i].first, SHUT_RDWR);
                        shutdown(pairs[i].second, SHUT_RDWR);
                    }
                }
            }
        }
        for (const auto& [program, server] : pairs) {
            close(program);
            close(server);
        }
    }

    int m_serverPort;
    int m_listener;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    std::atomic<std::chrono::steady_clock::time_point> m_heldUntil{};
    std::thread m_thread;
};

// A journal that counts how its stations are read: all at once, or one by one.
class CountedJournal final : public CampaignJournal {
public:
    explicit CountedJournal(std::unique_ptr<CampaignJournal> store) : m_store(std::move(store)) {}
    std::atomic<int> all{0};
    std::atomic<int> one{0};

    std::string Name() const override { return m_store->Name(); }
    std::int64_t CreatedMs() const override { return m_store->CreatedMs(); }
    std::vector<StationRecord> Stations() const override
    {
        ++const_cast<CountedJournal*>(this)->all;
        return m_store->Stations();
    }
    std::optional<StationRecord> Station(std::int64_t id) const override
    {
        ++const_cast<CountedJournal*>(this)->one;
        return m_store->Station(id);
    }
    std::vector<AttemptRecord> Attempts(std::int64_t id) const override { return m_store->Attempts(id); }
    std::vector<AttemptRecord> AllAttempts() const override { return m_store->AllAttempts(); }
    std::vector<LinkSummary> Links() const override { return m_store->Links(); }
    int RecoverInterrupted(std::int64_t nowMs) override { return m_store->RecoverInterrupted(nowMs); }
    void WithdrawAttempt(std::int64_t attempt, const StationRecord& before) override
    {
        m_store->WithdrawAttempt(attempt, before);
    }
    void SetIdentity(std::int64_t id, const std::string& name, const std::string& telephone, bool direct) override
    {
        m_store->SetIdentity(id, name, telephone, direct);
    }
    std::int64_t BeginAttempt(std::int64_t id, const std::string& link, bool check, std::int64_t nowMs,
                              StationRecord* after) override
    {
        return m_store->BeginAttempt(id, link, check, nowMs, after);
    }
    void EndAttempt(std::int64_t attempt, std::int64_t id, const AttemptEnd& end, std::int64_t nowMs,
                    StationRecord* after) override
    {
        m_store->EndAttempt(attempt, id, end, nowMs, after);
    }
    CampaignSchedule Schedule() const override { return m_store->Schedule(); }
    std::optional<StationRecord> MissDeadline(std::int64_t id) override { return m_store->MissDeadline(id); }
    bool Shared() const override { return m_store->Shared(); }
    bool RenewLease(std::int64_t attempt) override { return m_store->RenewLease(attempt); }
    bool Reconnect() override { return m_store->Reconnect(); }
    std::uint64_t ChangeCount() override { return m_store->ChangeCount(); }
    StationChanges TakeChangedStations() override { return m_store->TakeChangedStations(); }

private:
    std::unique_ptr<CampaignJournal> m_store;
};

// Counts the turns of the event loop while a database call is pending.
class Ticks : public QObject {
public:
    Ticks()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { ++count; });
        m_timer.start(50);
    }
    int count = 0;

private:
    QTimer m_timer;
};

const PriceTriple kFilePrices{1999, 2049, 2099};
const PriceTriple kNewPrices{2149, 2199, 2249};

}  // namespace

class TestCampaignDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> m_dir;
    std::vector<std::unique_ptr<sim::SimulatedConsole>> m_consoles;
    std::map<std::string, sim::SimulatedConsole*> m_consoleOf;  // station file -> its console
    int m_databases = 0;

    // A fresh database on the server for one case.
    std::string NewDatabase()
    {
        const std::string name = "desk" + std::to_string(++m_databases);
        PgConnection("postgresql://orvo@127.0.0.1:" + std::to_string(Server().Port()) + "/postgres")
            .Exec("CREATE DATABASE " + name);
        return name;
    }

    // A station file with Unleaded at the file prices and its console holding the same.
    QString AddStation(const std::string& name)
    {
        COrvoConfigureDoc doc;
        doc.OnNewDocument();
        doc.m_strSystemName = name;
        doc.m_bDirectConnection = 1;
        // Each station its own console: its own telephone number.
        doc.m_strTelephone = "555-03" + std::to_string(10 + m_consoles.size());
        doc.m_config.SetProduct(0, "UNL ", "Unleaded");
        doc.m_config.SetTank(0, 1, 20000000);
        doc.m_config.SetPrices(0, kFilePrices[0], kFilePrices[1], kFilePrices[2]);
        const QString path = m_dir->filePath(QString::fromStdString(name) + ".ocf");
        if (!doc.OnSaveDocument(path.toStdString()).ok) return {};
        sim::ConsoleOptions options;
        options.config = doc.m_config;
        m_consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
        if (m_consoles.back()->Start() != 0) return {};
        m_consoleOf[std::filesystem::absolute(path.toStdString()).string()] = m_consoles.back().get();
        return path;
    }

    RunnerOptions Options()
    {
        RunnerOptions options;
        options.timings = FastTimings();
        options.retryWait = 20ms;
        options.settle = 5ms;
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            wired.device = m_consoleOf.at(station.path)->DevicePath();
            return ConnectStation(wired, station, FastTimings(), {});
        };
        return options;
    }

    static std::string AllText(QWidget& window)
    {
        std::string text = window.windowTitle().toStdString();
        for (const QLabel* label : window.findChildren<QLabel*>()) text += "\n" + label->text().toStdString();
        for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) text += "\n" + edit->text().toStdString();
        for (const QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>())
            text += "\n" + edit->toPlainText().toStdString();
        return text;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<test::TempFolder>();
        auto settings = SettingsScope().Open();
        settings->clear();
        SaveProgramSettings(*settings, {0, "COM1", m_dir->path().toStdString()});
    }
    void cleanup()
    {
        m_consoles.clear();
        m_consoleOf.clear();
    }

    // The field shows a stored password as ***, and left so it keeps the stored string; one
    // typed in is refused, since the settings file would hold it in the clear; another string
    // is stored where orvoconf campaign takes its default; an empty field removes it.
    void programSettingsKeepTheDatabaseButNoPassword()
    {
        const std::string byHand = "postgresql://ann:Secret-42@db.example:5432/fleet";
        CampaignSettings(*SettingsScope().Open()).SetDatabase(byHand);
        struct Case {
            const char* typed;  // nullptr: left as shown
            bool accepted;
            std::string stored;
        };
        const Case cases[] = {
            {nullptr, true, byHand},
            {"postgresql://bob:hunter2@db.example/fleet", false, byHand},
            {"host=db.example dbname=fleet user=bob password=hunter2", false, byHand},
            {" host=db.example dbname=fleet user=bob ", true, "host=db.example dbname=fleet user=bob"},
            {"", true, ""},
        };
        for (const Case& c : cases) {
            ProgramSettings settings = LoadProgramSettings(*SettingsScope().Open());
            test::ScriptedMessages messages;
            test::ScriptedFileDialogs files;
            CProgramSettingsDlg dialog(settings, SettingsScope(), {}, messages, files);
            auto* field = dialog.findChild<QLineEdit*>("campaignDatabaseEdit");
            QVERIFY(field != nullptr);
            QVERIFY2(AllText(dialog).find("Secret-42") == std::string::npos, AllText(dialog).c_str());
            if (c.typed != nullptr) field->setText(QString::fromLatin1(c.typed));
            dialog.accept();
            QCOMPARE(dialog.result() == QDialog::Accepted, c.accepted);
            QCOMPARE(CampaignSettings(*SettingsScope().Open()).Database(), c.stored);
            if (!c.accepted) {
                QCOMPARE(messages.Shown().size(), std::size_t(1));
                QCOMPARE(messages.Shown()[0].text, std::string(kPasswordInSettingsMessage));
            }
        }
    }

    // Out of reach, the chooser says so and still offers a campaign file.
    void chooserSaysWhenTheDatabaseCannotBeRead()
    {
        CCampaignChooserDlg chooser("postgresql://orvo:Secret-42@127.0.0.1:1/fleet");
        QTRY_VERIFY_WITH_TIMEOUT(chooser.Listed(), 20000);
        const QString label = chooser.findChild<QLabel*>("campaignDatabaseLabel")->text();
        QVERIFY2(label.contains("cannot be read"), qPrintable(label));
        QVERIFY2(!label.contains("Secret-42") && label.contains("127.0.0.1:1/fleet"), qPrintable(label));
        QVERIFY(!chooser.findChild<QPushButton*>("openCampaignButton")->isEnabled());
        QVERIFY(chooser.findChild<QPushButton*>("campaignFileButton")->isEnabled());
    }

    // A server that takes the connection and never answers: the window is there at once, says
    // it is reading, and offers a file meanwhile; closed, it does not wait for the server.
    void chooserNeverWaitsForAServerThatDoesNotAnswer()
    {
        const int silent = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(silent, 4) == 0);
        QVERIFY(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const std::string database = "postgresql://orvo@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                                     "/fleet";
        {
            CCampaignChooserDlg chooser(database);
            QTest::qWait(200);
            QVERIFY(!chooser.Listed());
            const QString label = chooser.findChild<QLabel*>("campaignDatabaseLabel")->text();
            QVERIFY2(label.startsWith("Reading the campaigns in"), qPrintable(label));
            QVERIFY(chooser.findChild<QPushButton*>("campaignFileButton")->isEnabled());
        }
        // Closing the port lets the reading thread go; its answer finds no window.
        close(silent);
        QTest::qWait(100);
    }

    // A database that takes the connection and never answers: "Open Price Change..." waits for
    // it off the GUI thread, so the window goes on (its timers fire) until the connect time-out;
    // then the failure is told through the messages service, as before.
    void openingACampaignInASilentDatabaseKeepsTheWindowGoing()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        const std::string database = silent.Database("?connect_timeout=2");
        {
            auto settings = SettingsScope().Open();
            CampaignSettings(*settings).SetDatabase(database);
        }
        test::ScriptedMessages messages;
        test::ScriptedFileDialogs files;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        QVERIFY(app.InitInstance({"orvo-configure"}));
        COrvoConfigureView& view = app.Frame()->View();
        QStringList seen;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 list.findChild<QPushButton*>("openPriceChangeButton")->click();
                 return int(QDialog::Rejected);
             }},
            {"campaignChooserDlg",
             [&](QDialog& chooser) {
                 // The list cannot come; the user picks a name all the same.
                 auto* list = chooser.findChild<QListWidget*>("databaseCampaignList");
                 list->addItem("spring");
                 list->setCurrentRow(0);
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            seen << dialog.objectName();
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        Ticks ticks;
        view.findChild<QPushButton*>("stationsButton")->click();
        QVERIFY2(ticks.count >= 3, qPrintable(QString::number(ticks.count)));
        QVERIFY(!seen.contains("campaignDlg"));
        QCOMPARE(messages.Texts().size(), std::size_t(1));
        const Message told = messages.Shown()[0];
        QVERIFY2(told.icon == MessageIcon::kError, told.text.c_str());
        QCOMPARE(told.text, "Unable to open the price change spring in " + database + ".");
        QVERIFY2(told.detail.find("cannot reach the campaign database") == 0, told.detail.c_str());
    }

    // Without a connect time-out the wait would never end: Cancel in the busy window ends it at
    // once, nothing is opened and nothing is said to have failed.
    void cancelEndsTheWaitForASilentDatabase()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        test::ScriptedMessages messages;
        QString busyText;
        QTimer::singleShot(300, [&] {
            QWidget* busy = QApplication::activeModalWidget();
            if (busy == nullptr || busy->objectName() != "databaseBusyDlg") return;
            busyText = busy->findChild<QLabel*>("stepLabel")->text();
            busy->findChild<QPushButton*>("cancelButton")->click();
        });
        QVERIFY(!OpenCampaignInDatabase(nullptr, messages, silent.Database(), "spring"));
        QCOMPARE(busyText, QString::fromStdString("Opening the price change spring in " + silent.Database()));
        QVERIFY(messages.Shown().empty());
    }

    // Cancel in the busy window also ends the connect itself, not only the wait for it: the
    // work's thread does not stay behind until the connect time-out.
    void cancelGivesUpTheConnectItself()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto said = std::make_shared<std::string>();
        QTimer::singleShot(300, [&] {
            QWidget* busy = QApplication::activeModalWidget();
            if (busy != nullptr && busy->objectName() == "databaseBusyDlg")
                busy->findChild<QPushButton*>("cancelButton")->click();
        });
        const ui::DatabaseWorkResult result = ui::RunDatabaseWork(
            nullptr, "Connecting", [ended, said, database = silent.Database()](ui::DatabaseWork& work) {
                try {
                    PgConnection db(database, work.Connecting());
                } catch (const PgError& error) {
                    *said = error.what();
                }
                *ended = true;
            });
        QCOMPARE(int(result.end), int(ui::DatabaseWorkEnd::kCancelled));
        // Well before the production time-out of 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(ended->load(), 5000);
        QCOMPARE(*said, std::string("cannot reach the campaign database: cancelled while connecting"));
    }

    // Start in New Price Change with a database that never answers: the dialog goes on while
    // the campaign is stored, and says why it was not, as before.
    void storingInASilentDatabaseKeepsTheDialogGoing()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        const std::string database = silent.Database("?connect_timeout=2");
        CPriceChangeDlg dialog({AddStation("Alpha")}, {}, m_dir->path().toStdString());
        dialog.SetDatabase(database);
        dialog.findChild<QLineEdit*>("campaignNameEdit")->setText("spring");
        auto* prices = dialog.findChild<QTableWidget*>("priceTable");
        prices->item(0, 1)->setText("Unleaded");
        prices->item(0, 2)->setText("2.149");
        Ticks ticks;
        QCOMPARE(dialog.Store(), std::string());
        QVERIFY2(ticks.count >= 3, qPrintable(QString::number(ticks.count)));
        const QString preview = dialog.findChild<QPlainTextEdit*>("pricePreview")->toPlainText();
        QVERIFY2(preview.contains(QString::fromStdString("The campaign was not stored in " + database +
                                                         ": cannot reach the campaign database")),
                 qPrintable(preview));
        QVERIFY(!dialog.TakeStore());
    }

    // A database that stops answering once the campaign is open: the window is there at once
    // and reads its stations behind it (Start waits for them), and the receipt is read behind a
    // busy window; meanwhile the program goes on.
    void campaignWindowReadsTheDatabaseBehindTheWindow()
    {
        REQUIRE_SERVER();
        const std::string database = NewDatabase();
        const QString path = AddStation("Depot 7");
        const std::string absolute = std::filesystem::absolute(path.toStdString()).string();
        const PlannedPrice price{1, "Unleaded", kFilePrices, kNewPrices, {}};
        QVERIFY(
            PgCampaignStore::Create(Server().Uri(database), "held", {{absolute, "Depot 7", "", true, {price}}}));
        HoldingProxy proxy(Server().Port());
        std::unique_ptr<CampaignJournal> store = PgCampaignStore::Open(proxy.Uri(database), "held");

        proxy.Hold(1500ms);
        Ticks ticks;
        CCampaignDlg window(std::move(store), {{"COM1", false, {}, {}}}, Options());
        auto* table = window.findChild<QTableWidget*>("campaignTable");
        QCOMPARE(table->rowCount(), 0);
        const QString reading = window.findChild<QLabel*>("campaignStatus")->text();
        QVERIFY2(reading.startsWith("Reading the stations"), qPrintable(reading));
        window.Start();  // as a new campaign's window does: it starts once the stations are there
        QVERIFY(!window.Running());
        QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 30000);
        QVERIFY2(ticks.count >= 3, qPrintable(QString::number(ticks.count)));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QString("done"));

        proxy.Hold(1500ms);
        const int before = ticks.count;
        int asked = 0;
        window.Printer().SetChooser([&](QPrinter&, QWidget*) {
            ++asked;
            return false;  // the user cancels the print dialog
        });
        QVERIFY(!window.PrintReceipt());
        QCOMPARE(asked, 1);
        QVERIFY2(ticks.count - before >= 3, qPrintable(QString::number(ticks.count - before)));
    }

    // Another machine works a station of the campaign the window shows: the row follows it
    // (running there, then done) as it happens, from the database's announcements, reading
    // only the station that changed, not the whole journal at every look.
    void campaignWindowFollowsAnotherMachine()
    {
        REQUIRE_SERVER();
        const std::string database = Server().Uri(NewDatabase());
        const PlannedPrice price{1, "Unleaded", kFilePrices, kNewPrices, {}};
        std::vector<NewStation> planned;
        for (const char* name : {"East", "West"}) {
            const QString path = AddStation(name);
            planned.push_back({std::filesystem::absolute(path.toStdString()).string(), name, "", true, {price}});
        }
        QVERIFY(PgCampaignStore::Create(database, "shared", planned));
        auto counted = std::make_unique<CountedJournal>(PgCampaignStore::Open(database, "shared"));
        CountedJournal& reads = *counted;
        RunnerOptions options = Options();
        options.sharedChangeCheck = 20ms;
        CCampaignDlg window(std::move(counted), {}, options);
        QTRY_VERIFY_WITH_TIMEOUT(window.Loaded(), 20000);
        auto* table = window.findChild<QTableWidget*>("campaignTable");
        QCOMPARE(table->item(1, 1)->text(), QString("pending"));

        const auto elsewhere = PgCampaignStore::Open(database, "shared");
        const std::int64_t west = elsewhere->Stations().at(1).id;
        const std::int64_t attempt = elsewhere->BeginAttempt(west, "modem 3", false, 0);
        QTRY_COMPARE_WITH_TIMEOUT(table->item(1, 1)->text(),
                                  QString("running on modem 3 elsewhere; taken over when its lease runs out"),
                                  10000);
        AttemptEnd end;
        end.state = StationState::kDone;
        end.result = "done";
        elsewhere->EndAttempt(attempt, west, end, 0);
        QTRY_COMPARE_WITH_TIMEOUT(table->item(1, 1)->text(), QString("done"), 10000);
        QCOMPARE(window.findChild<QProgressBar*>("campaignProgress")->value(), 1);
        QCOMPARE(table->item(0, 1)->text(), QString("pending"));
        QTest::qWait(100);  // many looks
        QCOMPARE(reads.all.load(), 1);
        QVERIFY2(reads.one.load() >= 2, qPrintable(QString::number(reads.one.load())));
    }

    // New Price Change with a database: the plan goes into it under the campaign's name, the
    // campaign window runs it over two links to done, and the database says so to any reader.
    // The same name again is refused with the reason.
    void priceChangeStoredInTheDatabaseRunsFromTheWindow()
    {
        REQUIRE_SERVER();
        const std::string database = WithPassword(NewDatabase());
        const QStringList stations{AddStation("Alpha"), AddStation("Beta"), AddStation("Gamma")};
        for (int round = 0; round < 2; ++round) {
            CPriceChangeDlg dialog(stations, {}, m_dir->path().toStdString());
            dialog.SetDatabase(database);
            dialog.findChild<QLineEdit*>("campaignNameEdit")->setText("spring");
            auto* prices = dialog.findChild<QTableWidget*>("priceTable");
            prices->item(0, 1)->setText("Unleaded");
            prices->item(0, 2)->setText("2.149");
            prices->item(0, 3)->setText("2.199");
            prices->item(0, 4)->setText("2.249");
            const std::string where = dialog.Store();
            QVERIFY2(AllText(dialog).find("Secret-42") == std::string::npos, AllText(dialog).c_str());
            if (round == 1) {
                QCOMPARE(where, std::string());
                const QString preview = dialog.findChild<QPlainTextEdit*>("pricePreview")->toPlainText();
                QVERIFY2(preview.contains("already exists"), qPrintable(preview));
                break;
            }
            QVERIFY2(where.find("spring in postgresql://orvo:***@") == 0,
                     qPrintable(dialog.findChild<QPlainTextEdit*>("pricePreview")->toPlainText()));
            QVERIFY(!std::filesystem::exists(m_dir->filePath("spring.orvocampaign").toStdString()));
            std::unique_ptr<CampaignJournal> store = dialog.TakeStore();
            QVERIFY(store && store->Shared());

            CCampaignDlg window(std::move(store), {{"COM1", false, {}, {}}, {"COM2", false, {}, {}}}, Options());
            // The stations are read behind the window.
            QTRY_VERIFY_WITH_TIMEOUT(window.Loaded(), 20000);
            window.Start();
            QVERIFY(window.Running());
            QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 30000);
            QCOMPARE(window.Summary().done, 3);
            auto* table = window.findChild<QTableWidget*>("campaignTable");
            for (int row = 0; row < 3; ++row) QCOMPARE(table->item(row, 1)->text(), QString("done"));
            QVERIFY2(AllText(window).find("Secret-42") == std::string::npos, AllText(window).c_str());
        }
        for (const auto& console : m_consoles) QCOMPARE(PricesOf(console->Config(), 1), kNewPrices);
        const auto reader = PgCampaignStore::Open(database, "spring");
        for (const StationRecord& station : reader->Stations()) QCOMPARE(station.state, StationState::kDone);
        QCOMPARE(PgCampaignStore::List(database), std::vector<std::string>{"spring"});
    }

    // "Open Price Change..." with the database of the program settings lists its campaigns;
    // the one chosen opens in the campaign window, which waits for Start and then runs it.
    // "Campaign File..." goes to the file chooser instead.
    void openPriceChangeChoosesAmongTheDatabaseCampaigns()
    {
        REQUIRE_SERVER();
        const std::string database = WithPassword(NewDatabase());
        const QString path = AddStation("Depot 5");
        const std::string absolute = std::filesystem::absolute(path.toStdString()).string();
        const PlannedPrice price{1, "Unleaded", kFilePrices, kNewPrices, {}};
        for (const char* name : {"winter", "autumn"})
            QVERIFY(PgCampaignStore::Create(database, name, {{absolute, "Depot 5", "", true, {price}}}));
        {
            auto settings = SettingsScope().Open();
            SaveProgramSettings(*settings,
                                {0, m_consoleOf.at(absolute)->DevicePath(), m_dir->path().toStdString()});
            CampaignSettings(*settings).SetDatabase(database);
        }
        test::ScriptedMessages messages;
        test::ScriptedFileDialogs files;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        QVERIFY(app.InitInstance({"orvo-configure"}));
        COrvoConfigureView& view = app.Frame()->View();

        QStringList seen, listed;
        std::string chooserText;
        QString stateBeforeStart, state;
        int choosers = 0;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 auto* open = list.findChild<QPushButton*>("openPriceChangeButton");
                 if (open == nullptr) return int(QDialog::Rejected);
                 open->click();  // Campaign File..., then no file chosen
                 open->click();  // autumn
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"campaignChooserDlg",
             [&](QDialog& dialog) {
                 auto& chooser = static_cast<CCampaignChooserDlg&>(dialog);
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(chooser.Listed(), 20000); }();
                 chooserText = AllText(chooser);
                 auto* list = chooser.findChild<QListWidget*>("databaseCampaignList");
                 listed.clear();
                 for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
                 if (++choosers == 1) return CCampaignChooserDlg::kFileChosen;
                 list->setCurrentRow(int(listed.indexOf("autumn")));
                 return int(QDialog::Accepted);
             }},
            {"campaignDlg",
             [&](QDialog& dialog) {
                 auto& run = static_cast<CCampaignDlg&>(dialog);
                 QTest::qWait(50);
                 stateBeforeStart = run.findChild<QTableWidget*>("campaignTable")->item(0, 1)->text();
                 run.findChild<QPushButton*>("startCampaignButton")->click();
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(run.Finished(), 30000); }();
                 state = run.findChild<QTableWidget*>("campaignTable")->item(0, 1)->text();
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            seen << dialog.objectName();
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        QCOMPARE(choosers, 2);
        QCOMPARE(listed, (QStringList{"autumn", "winter"}));
        QVERIFY2(chooserText.find("Secret-42") == std::string::npos, chooserText.c_str());
        QVERIFY2(chooserText.find("127.0.0.1:" + std::to_string(Server().Port())) != std::string::npos,
                 chooserText.c_str());
        QCOMPARE(files.calls.size(), std::size_t(1));  // the first round's file chooser
        QCOMPARE(seen.count("campaignDlg"), 1);
        QCOMPARE(stateBeforeStart, QString("pending"));
        QCOMPARE(state, QString("done"));
        for (const Message& message : messages.Shown())
            QVERIFY2(message.icon != MessageIcon::kError, message.text.c_str());
        QCOMPARE(PricesOf(m_consoleOf.at(absolute)->Config(), 1), kNewPrices);
        QCOMPARE(PgCampaignStore::Open(database, "autumn")->Stations().at(0).state, StationState::kDone);
        QCOMPARE(PgCampaignStore::Open(database, "winter")->Stations().at(0).state, StationState::kPending);
    }
};

ORVO_UI_TEST_MAIN(TestCampaignDatabase)
#include "test_campaign_database.moc"
