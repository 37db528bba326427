// One system from the main menu to the console and back into its file: create it, retrieve
// the simulated console's configuration, change the receipt header, Finish with both boxes.
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "model/console_config.h"
#include "operation/link_controller.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"
#include "support/widget_lookup.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <map>

using namespace std::chrono_literals;
using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// Returns a receipt line without the spaces at its end, so a padded "OLD HEADER  " compares equal
// to "OLD HEADER". A line of nothing but spaces comes back empty. The view is copied into a string
// first, so the result does not depend on the configuration's lifetime.
std::string ReceiptLine(const ConsoleConfig& config, int index)
{
    std::string_view line;
    config.GetReceiptLine(static_cast<std::uint16_t>(index), line);
    std::string text(line);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

class TestWorkflowE2e : public QObject {
    Q_OBJECT

private slots:
    // One click on the main window drives the whole run. Each modal dialog reaches the runner set
    // below, which works its buttons by object name, and the click returns when the last one is
    // done. The results are then checked in the saved file, in the console and in the cleared
    // document.
    void createRetrieveEditFinish()
    {
        orvo::test::TempFolder dir;
        QVERIFY(dir.isValid());
        sim::ConsoleOptions options;
        options.config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
        options.config.SetProduct(0, "UNL ", "Unleaded");
        // The three prices differ, so reading back 1999 as the first and 2099 as the last also
        // shows that they have not changed places.
        options.config.SetPrices(0, 1999, 2049, 2099);
        options.config.SetReceiptLine(0, "OLD HEADER");
        sim::SimulatedConsole console(options);
        QCOMPARE(console.Start(), 0);
        {
            // Old settings are cleared and the console's port stored before the application
            // starts, so values left by an earlier run cannot steer this one.
            auto settings = SettingsScope().Open();
            settings->clear();
            // A port name that is a path opens that path.
            SaveProgramSettings(*settings, {0, console.DevicePath(), dir.path().toStdString()});
        }

        ScriptedMessages messages;
        ScriptedFileDialogs files;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        QVERIFY(app.InitInstance({"orvo-configure"}));
        COrvoConfigureView& view = app.Frame()->View();
        LinkController& link = *app.Link();
        Timings timings;
        timings.linkTimeout = 2000ms;
        // No pause between updates, which keeps the test short.
        timings.updatePause = 0ms;
        link.SetTimings(timings);

        const QString path = dir.filePath("Depot 7.ocf");
        // Queued ahead of the click that creates the system, to answer its request for a file
        // name.
        files.saveAnswers.push_back(path);
        bool updateChecked = false;
        bool sendChecked = false;
        // Every modal dialog of the run, by name; any other is cancelled.
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"createSystemDialog",
             [](QDialog& create) {
                 orvo::test::Child<QLineEdit>(create, "systemNameEdit")->setText("Depot 7");
                 orvo::test::Child<QPlainTextEdit>(create, "locationEdit")->setPlainText("Quay 3");
                 orvo::test::Child<QCheckBox>(create, "directConnectionCheck")->setChecked(true);
                 orvo::test::Child<QPushButton>(create, "continueButton")->click();
                 // The click has closed the dialog and set its result, so this returns what exec()
                 // would have returned.
                 return create.result();
             }},
            {"retrieveOrEditDialog",
             [](QDialog& choice) {
                 orvo::test::Child<QPushButton>(choice, "retrieveButton")->click();
                 return choice.result();
             }},
            {"aboutOrvoDialog", [](QDialog&) { return int(QDialog::Accepted); }},
            {"systemEditDialog",
             [](QDialog& editor) {
                 // This click opens the header dialog, which enters the runner again. Its step is
                 // complete before the click returns, so Finish on the next line already sees the
                 // new header.
                 orvo::test::Child<QPushButton>(editor, "receiptHeaderButton")->click();
                 orvo::test::Child<QPushButton>(editor, "finishButton")->click();
                 return editor.result();
             }},
            {"receiptHeaderDialog",
             [](QDialog& header) {
                 orvo::test::Child<QLineEdit>(header, "line1Edit")->setText("WELCOME TO DEPOT 7");
                 orvo::test::Child<QPushButton>(header, "okButton")->click();
                 return header.result();
             }},
            {"changesMadeDialog",
             [&](QDialog& changes) {
                 // Both boxes are read before Continue closes the dialog, and left as the program
                 // set them: the test expects them ticked by default.
                 updateChecked = orvo::test::Child<QCheckBox>(changes, "updateLocalCheck")->isChecked();
                 sendChecked = orvo::test::Child<QCheckBox>(changes, "sendToConsoleCheck")->isChecked();
                 orvo::test::Child<QPushButton>(changes, "continueButton")->click();
                 return changes.result();
             }},
        };
        QStringList seen;
        view.SetModalRunner([&](QDialog& dialog) {
            // Recorded before the lookup, so a dialog without a step still shows up in the list
            // and fails the comparison of names.
            seen << dialog.objectName();
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });

        orvo::test::Child<QPushButton>(view, "createSystemButton")->click();

        // Compares the whole list, so a missing, extra, repeated or reordered dialog fails.
        QCOMPARE(seen, QStringList({"createSystemDialog", "retrieveOrEditDialog", "aboutOrvoDialog",
                                    "systemEditDialog", "receiptHeaderDialog", "changesMadeDialog"}));
        QVERIFY(updateChecked);
        QVERIFY(sendChecked);
        QVERIFY(!link.IsConnected());
        const auto texts = messages.Texts();
        // Exactly one such message is allowed: a second retrieve during the run would fail here.
        QVERIFY(std::count(texts.begin(), texts.end(), "Orvo configuration retrieved successfully!") == 1);
        for (const Message& message : messages.Shown())
            QVERIFY2(message.icon != MessageIcon::kError, message.text.c_str());

        // The file holds the console's configuration with the edit, synchronised.
        COrvoConfigureDoc saved;
        // Read into a fresh document, so the checks rest on what is on disk and not on the
        // application's own document.
        QVERIFY(saved.OnOpenDocument(path.toStdString()).ok);
        QCOMPARE(saved.m_strSystemName, std::string("Depot 7"));
        QCOMPARE(saved.m_bDirectConnection, 1);
        QCOMPARE(saved.m_bNeedsSync, 0);
        QVERIFY(saved.m_strLastSync != kNeverSynchronized);
        QCOMPARE(saved.m_config.pumpMaker, static_cast<int>(PumpMaker::kTokheim));
        QCOMPARE(ReceiptLine(saved.m_config, 0), std::string("WELCOME TO DEPOT 7"));
        std::uint16_t self = 0, mini = 0, full = 0;
        saved.m_config.GetPrices(0, self, mini, full);
        QCOMPARE(self, std::uint16_t{1999});

        // The console holds the same.
        const ConsoleConfig held = console.Config();
        // The console began with "OLD HEADER", so this line can only match if the edit was sent
        // back to it.
        QCOMPARE(ReceiptLine(held, 0), std::string("WELCOME TO DEPOT 7"));
        held.GetPrices(0, self, mini, full);
        QCOMPARE(full, std::uint16_t{2099});

        // Once the editor has closed the document is cleared for the next system.
        QTRY_COMPARE(app.Doc().GetTitle(), std::string("Untitled"));
        QVERIFY(app.Doc().m_strSystemName.empty());
        QVERIFY(!app.Doc().IsModified());
        QTRY_COMPARE(app.Frame()->ConnectionText(), QString("Offline"));
    }
};

ORVO_UI_TEST_MAIN(TestWorkflowE2e)
#include "test_workflow_e2e.moc"
