// The station list from the main menu: Retrieve, Compare and Send Changes through the program's
// console link against a simulated console, and Open into the system editor.
#include "support/scripted_messages.h"
#include "support/temp_folder.h"
#include "support_modal.h"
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

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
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
    // Members are destroyed in reverse order, so app goes first, while the scripted messages, the
    // file dialogs, the console and the folder it was set up with still exist. Keep app last when
    // adding a member.
    orvo::test::TempFolder dir;
    // Stays in memory after Start has saved it, so a test can change a field and save the same
    // station again under another file name.
    COrvoConfigureDoc file;
    QString path;
    // Null until Start builds it, because its options are filled from the station's own
    // configuration; use it only after Start has returned true.
    std::unique_ptr<sim::SimulatedConsole> console;
    test::ScriptedMessages messages;
    test::ScriptedFileDialogs files;
    COrvoConfigureApp app;

    // Stops at the first step that fails and returns false, which the tests turn into a failure
    // with QVERIFY. The order matters: the settings need the device path of the started console,
    // and the program is started only once they are stored.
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
        // Only the prices are changed after the configuration is copied, each by 150 (1999 becomes
        // 2149, 2049 becomes 2199, 2099 becomes 2249). File and console therefore differ in
        // exactly three values, the number the Send Changes test expects on its button.
        options.config.SetPrices(0, 2149, 2199, 2249);
        console = std::make_unique<sim::SimulatedConsole>(options);
        if (console->Start() != 0) return false;
        {
            // Cleared first, so nothing an earlier test stored reaches this one. The inner block
            // ends the use of the settings before InitInstance runs.
            auto settings = SettingsScope().Open();
            settings->clear();
            SaveProgramSettings(*settings, {0, console->DevicePath(), dir.path().toStdString()});
        }
        // Both are handed over before InitInstance, so a box or file dialog raised during startup
        // would already go to the scripts and not wait for a user.
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        if (!app.InitInstance({"orvo-configure"})) return false;
        // Set before a test opens a connection, so the transfers run without a pause between
        // updates and with a link timeout of two seconds.
        Timings timings;
        timings.linkTimeout = 2000ms;
        timings.updatePause = 0ms;
        app.Link()->SetTimings(timings);
        return true;
    }
};

// QtTest runs each private slot as a test of its own. Every slot builds its own Rig, with a new
// folder, console and program, so no slot depends on what another one left behind.
class TestStationActions : public QObject {
    Q_OBJECT
private slots:
    // Everything happens inside the one click on stationsButton. The list's step presses Retrieve,
    // Compare and Open in turn, and the windows these open reach the same runner nested, while the
    // list's step is still on the stack. The checks start when that click has returned.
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
                 // QVERIFY leaves the function with a plain return, which a lambda returning int
                 // cannot contain, so it gets a void lambda of its own. A failure is recorded, but
                 // only that inner lambda is left: the step itself goes on.
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 auto* table = list.findChild<QTableView*>("stationTable");
                 // Row 0 is the only station, as the folder holds one file. It is selected again
                 // before each button, so no action depends on what the one before it did to the
                 // selection.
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
                 // The text is copied while the dialog is up, because it is checked only after the
                 // whole run is over.
                 compareSummary = compare.findChild<QLabel*>("compareSummaryLabel")->text();
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            // Noted before the step is looked up, so windows without a step are listed too. The
            // system editor is one of them: it has no entry in steps, is answered with Rejected,
            // and its name in seen is the proof that Open reached it.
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
        // Read from disk into a new document, since rig.file still holds the prices from before
        // the retrieve.
        QVERIFY(saved.OnOpenDocument(path.toStdString()).ok);
        // SetPrices counts products from 0 and PricesOf from 1, so product 0 of Start is product 1
        // here. The file was saved with 1999, 2049, 2099; finding the console's three prices shows
        // that the retrieve wrote it.
        QCOMPARE(campaign::PricesOf(saved.m_config, 1), (campaign::PriceTriple{2149, 2199, 2249}));
        // Compared after the retrieve: the file now holds what the console holds.
        QCOMPARE(compareSummary, QString::fromLatin1(kNoDifferencesText));
        QVERIFY(!app.Link()->IsConnected());
        // The editor was rejected, yet the station is still the main view's document.
        QCOMPARE(QString::fromStdString(view.Doc().m_strSystemName), QString("Depot 9"));
    }

    // The windows opened from the station list are real modal windows over it: each is the
    // window the keyboard works in while it is up, and once it closes the list is again, not
    // the main window the list blocks (a key there would go nowhere).
    void windowsOpenedFromTheListTakeTheKeyboard()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 4", "depot-4.ocf"));
        COrvoConfigureView& view = rig.app.Frame()->View();
        // The main window has to be up and active first, so that the list opens over a window that
        // could wrongly get the keyboard back.
        rig.app.Frame()->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.app.Frame()));

        // The window that has the keyboard once the window system has settled.
        const auto active = [](QWidget* expected) {
            (void)QTest::qWaitFor([expected] { return QApplication::activeWindow() == expected; }, 2000);
            // The result of the wait is not used: after two seconds at most, the name of whichever
            // window is active is returned. A failed comparison then shows which window had the
            // keyboard, or "none" if it was no window of this program.
            QWidget* window = QApplication::activeWindow();
            return window != nullptr ? window->objectName() : QStringLiteral("none");
        };
        // No modal runner is set here, so the dialogs run as real modal windows. The watcher hands
        // them to the queued functions in order: the first gets the list, the second the editor
        // that the first one opens.
        test::ModalWatcher watcher;
        QString editorActive, listActive, listAfterOpen;
        QWidget* editorParent = nullptr;
        QDialog* shownList = nullptr;
        watcher.Then([&](QDialog* list) {
            shownList = list;
            [&] { QVERIFY(test::WaitForStationScan(*list)); }();
            listActive = active(list);
            test::SelectByName(*test::StationTable(*list), {"Depot 4"});
            list->findChild<QPushButton*>("openStationButton")->click();
            // Reached only when the click has returned, which is after the second function has
            // rejected the editor, so this is the active window after the editor has closed.
            listAfterOpen = active(list);
            list->reject();
        });
        watcher.Then([&](QDialog* editor) {
            editorParent = editor->parentWidget();
            editorActive = active(editor);
            editor->reject();
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        // Checked first, so a window that never came shows up as a function left over and not
        // merely as an empty name further down.
        QCOMPARE(watcher.Pending(), 0);
        QCOMPARE(listActive, QString("stationsDlg"));
        QCOMPARE(editorActive, QString("systemEditDialog"));
        QCOMPARE(listAfterOpen, QString("stationsDlg"));
        // The list is gone by now: its address is compared, nothing of it is read.
        QVERIFY2(editorParent == shownList, "the system editor is not over the station list");
    }

    // What a Retrieve from the list opens belongs to the list: About Orvo too comes over the
    // window it was asked from, not as a window of its own that the window system places
    // anywhere (over the main window the list blocks).
    void retrieveFromTheListOpensItsWindowsOverTheList()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 3", "depot-3.ocf"));
        COrvoConfigureView& view = rig.app.Frame()->View();
        rig.app.Frame()->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.app.Frame()));

        test::ModalWatcher watcher;
        QDialog* shownList = nullptr;
        QStringList seen;
        QMap<QString, QWidget*> parents;
        // Takes down the name and the parent's address while the window exists. The addresses are
        // compared later, when the list itself has closed, and are never followed.
        const auto record = [&](QDialog* dialog) {
            seen << dialog->objectName();
            parents[dialog->objectName()] = dialog->parentWidget();
        };
        watcher.Then([&](QDialog* list) {
            shownList = list;
            [&] { QVERIFY(test::WaitForStationScan(*list)); }();
            test::SelectByName(*test::StationTable(*list), {"Depot 3"});
            list->findChild<QPushButton*>("retrieveStationsButton")->click();
            list->reject();
        });
        // The order of these calls is part of the test: connecting, About Orvo, retrieving,
        // disconnecting. The three progress windows are only recorded and left for the program to
        // close; About Orvo has to be accepted for the retrieve to go on.
        watcher.Then(record);  // connecting
        watcher.Then([&](QDialog* about) {
            record(about);
            about->accept();
        });
        watcher.Then(record);  // retrieving
        watcher.Then(record);  // disconnecting
        view.findChild<QPushButton*>("stationsButton")->click();

        QCOMPARE(watcher.Pending(), 0);
        // Also makes sure that the loop below has something to go through, as it would pass on an
        // empty list.
        QVERIFY2(seen.contains("aboutOrvoDialog"), qPrintable(seen.join(',')));
        for (const QString& name : seen)
            QVERIFY2(parents[name] == shownList, qPrintable(name + " is not over the station list"));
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
                 // A missing button gives an empty text, so the test fails at the comparison with
                 // "Send 3 Changes" instead of crashing here. The button is not clicked: returning
                 // Accepted is what confirms the send.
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
        // Kept in a named variable because code and name are string views, which own no text; the
        // configuration they were filled from has to outlive them.
        const ConsoleConfig held = console.Config();
        held.GetProduct(0, code, name);
        QCOMPARE(QString::fromLatin1(name.data(), int(name.size())).trimmed(), QString("Unleaded"));
        QVERIFY(!app.Link()->IsConnected());
    }

    // Send Changes over three stations of one console: every box and progress window names
    // the station, the confirmation is titled with it and Enter there means Cancel, a Cancel
    // at one station offers to stop the batch (Yes stops it, No goes on), and a station whose
    // console holds its values already is reported as such, not as sent.
    void sendChangesOverSeveralStationsNamesEachStation()
    {
        Rig rig;
        QVERIFY(rig.Start("Depot 1", "st01.ocf"));
        const QStringList files{rig.path, rig.dir.filePath("st02.ocf"), rig.dir.filePath("st03.ocf")};
        // The three files differ only in the station name: i = 1 saves "Depot 2" as st02.ocf and i
        // = 2 saves "Depot 3" as st03.ocf. Their prices are the same, so once one station has been
        // sent, the console holds the values of the next one too.
        for (int i = 1; i < 3; ++i) {
            rig.file.m_strSystemName = "Depot " + std::to_string(i + 1);
            QVERIFY(rig.file.OnSaveDocument(files[i].toStdString()).ok);
        }
        COrvoConfigureApp& app = rig.app;
        COrvoConfigureView& view = app.Frame()->View();
        test::ScriptedMessages& messages = rig.messages;

        QStringList titles, connectingContexts;
        bool enterCancels = true;
        // Tells the compare step which press of Send Changes it is serving, as both runs come
        // through the same steps.
        int run = 0;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 list.findChild<QTableView*>("stationTable")->selectAll();
                 auto* send = list.findChild<QPushButton*>("sendChangesStationsButton");
                 run = 1;
                 send->click();
                 // The list is read again after a send, so the second press waits for that.
                 // Nothing is selected anew: run 2 covers all three stations only because the
                 // selection survives the reload.
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 run = 2;
                 send->click();
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog",
             [&](QDialog&) {
                 // About Orvo comes up once for each connection, so this collects one entry for
                 // every station dialled, including one that never gets as far as a confirmation.
                 connectingContexts << app.Link()->ConnectingDlg().Context();
                 return int(QDialog::Accepted);
             }},
            {"compareDialog",
             [&](QDialog& compare) {
                 titles << compare.windowTitle();
                 auto* cancel = compare.findChild<QPushButton*>("cancelButton");
                 auto* confirm = compare.findChild<QPushButton*>("confirmSendButton");
                 // Gathered over all confirmations: one with the wrong default button turns the
                 // flag false for good.
                 enterCancels = enterCancels && cancel->isDefault() && !confirm->isDefault();
                 // Run 1: Cancel at the first station and stop; run 2: Cancel, go on, then send.
                 if (compare.windowTitle().contains("st01")) {
                     // The answer is queued before the dialog is rejected, because the question
                     // whether to stop appears only after the Cancel has been returned.
                     messages.Answer(run == 1 ? MessageAnswer::kYes : MessageAnswer::kNo);
                     return int(QDialog::Rejected);
                 }
                 return int(QDialog::Accepted);
             }},
        };
        view.SetModalRunner([&](QDialog& dialog) {
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        view.findChild<QPushButton*>("stationsButton")->click();

        // Run 1 asks for st01 and stops there. Run 2 asks for st01 again, goes on and asks for
        // st02, which is sent. No confirmation comes for st03, whose prices the console holds by
        // then, so there are three titles but four connections.
        QCOMPARE(titles, (QStringList{"Send Changes to st01.ocf (1 of 3)", "Send Changes to st01.ocf (1 of 3)",
                                      "Send Changes to st02.ocf (2 of 3)"}));
        QVERIFY(enterCancels);
        QCOMPARE(connectingContexts,
                 (QStringList{"Sending changes to st01.ocf (1 of 3)", "Sending changes to st01.ocf (1 of 3)",
                              "Sending changes to st02.ocf (2 of 3)", "Sending changes to st03.ocf (3 of 3)"}));
        QStringList texts;
        for (const Message& message : messages.Shown()) {
            QVERIFY2(message.icon != MessageIcon::kError, message.text.c_str());
            texts << QString::fromStdString(message.text);
        }
        QVERIFY2(texts.contains("Sending changes to st03.ocf (3 of 3): Connection established."),
                 qPrintable(texts.join('|')));
        // One offer in each run, both after the Cancel at the first of three stations, which
        // leaves 3 - 1 = 2 to go.
        int offers = 0;
        for (const Message& message : messages.Shown()) {
            if (message.buttons != MessageButtons::kYesNo) continue;
            ++offers;
            QCOMPARE(QString::fromStdString(message.text), QString("Stop here? 2 more stations are still to go."));
            QCOMPARE(message.defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::kYes));
        }
        QCOMPARE(offers, 2);
        const QString pane = app.Frame()->MessagePane()->toPlainText();
        // The report of run 1; the check after it covers the end of run 2, where st02 was sent and
        // st03 needed nothing.
        QVERIFY2(pane.contains("st01.ocf: changes not sent\nStopped by the user; 2 station(s) left out."),
                 qPrintable(pane));
        QVERIFY2(pane.contains("st02.ocf: changes sent\nst03.ocf: already held; nothing sent"), qPrintable(pane));
        QCOMPARE(campaign::PricesOf(rig.console->Config(), 1), (campaign::PriceTriple{1999, 2049, 2099}));
        // The work named is over: a box after it names nothing.
        QCOMPARE(app.Link()->ConnectingDlg().Context(), QString());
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
            // The old prices are those in the station file, the new ones those the console was
            // started with. The console thus looks as if the killed run had already sent them.
            const campaign::PlannedPrice price{1, "Unleaded", {1999, 2049, 2099}, {2149, 2199, 2249}};
            auto store = campaign::CampaignStore::Create(
                campaignPath, "spring", {{rig.path.toStdString(), "Depot 5", "", true, {price}}}, 0);
            QVERIFY(store);
            // The attempt is begun and never finished, and the store goes out of scope with the
            // block, so the file is left with a station still running on COM1.
            store->BeginAttempt(store->Stations().at(0).id, "COM1", false, 10);  // and then killed
        }
        const QString bogus = rig.dir.filePath("notes.orvocampaign");
        {
            QFile text(bogus);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a price change\n");
        }
        // One answer for each press of the button in the list's step: the file that is refused
        // first, then the real price change.
        rig.files.openAnswers = {bogus, QString::fromStdString(campaignPath)};
        COrvoConfigureView& view = rig.app.Frame()->View();

        QStringList seen;
        QString state, status, stateBeforeStart;
        bool ranBeforeStart = true;
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 auto* open = list.findChild<QPushButton*>("openPriceChangeButton");
                 [&] { QVERIFY(open != nullptr && open->isEnabled()); }();
                 // A failed QVERIFY above leaves only its own lambda, so a missing button has to
                 // be caught again before it is used.
                 if (open == nullptr) return int(QDialog::Rejected);
                 open->click();
                 open->click();
                 return int(QDialog::Rejected);
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"campaignDlg",
             [&](QDialog& dialog) {
                 // The object name that selected this step stands for the type here; the cast is
                 // needed to reach Running and Finished.
                 auto& run = static_cast<CCampaignDlg&>(dialog);
                 // Opened again, it shows where it stands and dials nothing until Start.
                 QTest::qWait(100);
                 stateBeforeStart = run.findChild<QTableWidget*>("campaignTable")->item(0, 1)->text();
                 // Read before Start is clicked. Either a run in progress or a single frame at the
                 // console would mean that opening the price change had already dialled.
                 ranBeforeStart = run.Running() || rig.console->FramesReceived() > 0;
                 run.findChild<QPushButton*>("startCampaignButton")->click();
                 // Keeps the event loop turning until the run is finished, for 20 seconds at most.
                 // On a timeout the failure is recorded, and the state and status reached so far
                 // are still read.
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
        QVERIFY(!ranBeforeStart);
        QCOMPARE(stateBeforeStart, QString("interrupted on COM1; checked at Start"));
        QCOMPARE(rig.files.calls.size(), std::size_t(2));
        // The file dialog starts in the station folder that Start put into the settings.
        QCOMPARE(rig.files.calls[0].start, rig.dir.path());
        QVERIFY2(rig.files.calls[0].filter.contains("*.orvocampaign"), qPrintable(rig.files.calls[0].filter));
        // An error is expected here, unlike in the other tests, but only one, and it has to name
        // the refused file.
        int errors = 0;
        for (const Message& message : rig.messages.Shown()) {
            if (message.icon != MessageIcon::kError) continue;
            ++errors;
            QVERIFY2(message.text.find("notes.orvocampaign") != std::string::npos, message.text.c_str());
        }
        QCOMPARE(errors, 1);
        QCOMPARE(state, QString("done"));
        QCOMPARE(status, QString("1 done, 0 failed, 0 open."));
        // Opened again from disk, so the checks below are on what was stored and not on what the
        // window showed.
        const auto store = campaign::CampaignStore::Open(campaignPath);
        // Two attempts are expected: the one left open above, now marked interrupted, and the one
        // made by Start. The second is a check that found the new prices in place, so its list of
        // sent differences has to be empty.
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
