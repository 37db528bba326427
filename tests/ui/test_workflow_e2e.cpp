// One system from the main menu to the console and back into its file: create it, retrieve
// the simulated console's configuration, change the receipt header, Finish with both boxes.
#include "support/scripted_messages.h"
#include "support_ui.h"

#include "model/console_config.h"
#include "operation/link_controller.h"
#include "operation/operation_log.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "sim/simulated_console.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"
#include "ui/system_edit_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <deque>

using namespace std::chrono_literals;
using namespace orvo;
using namespace orvo::ui;
using orvo::test::ScriptedFileDialogs;
using orvo::test::ScriptedMessages;

namespace {

// The main menu with its console session on a link controller.
class LinkedView : public COrvoConfigureView {
public:
    LinkedView(CMainFrame& frame, Messages& messages, FileDialogs& files,
               ProgramSettings& settings, LinkController& link)
        : COrvoConfigureView(frame, frame.Commands(), messages, files, settings), m_link(link)
    {
    }
    bool IsConnected() const override { return m_link.IsConnected(); }
    int Connect() override
    {
        m_link.Connect();
        return IsConnected() ? 0 : 1;
    }
    int ConnectChoice() override { return 1; }
    int RetrieveFromOrvo() override { return m_link.RetrieveFromOrvo(); }
    void Disconnect() override { m_link.Disconnect(); }

private:
    LinkController& m_link;
};

class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return false; }
};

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
    void createRetrieveEditFinish()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            auto settings = SettingsScope().Open();
            settings->clear();
            SaveProgramSettings(*settings, {0, "COM1", dir.path().toStdString()});
        }
        sim::ConsoleOptions options;
        options.config.pumpMaker = static_cast<int>(PumpMaker::Tokheim);
        options.config.SetProduct(0, "UNL ", "Unleaded");
        options.config.SetPrices(0, 1999, 2049, 2099);
        options.config.SetReceiptLine(0, "OLD HEADER");
        sim::SimulatedConsole console(options);
        QCOMPARE(console.Start(), 0);

        ScriptedMessages messages;
        ScriptedFileDialogs files;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        QVERIFY(app.InitInstance({"orvo-configure"}));
        CMainFrame& frame = *app.Frame();

        OperationLog log;
        QVERIFY(log.Open(dir.path().toStdString()));
        LinkController link(app.Doc(), messages, log, &frame);
        ProgramSettings linkSettings = app.Settings();
        linkSettings.serialPort = console.DevicePath();
        link.SetSettings(linkSettings);
        Timings timings;
        timings.linkTimeout = 2000ms;
        timings.updatePause = 0ms;
        link.SetTimings(timings);
        link.SetModalRunner([](QDialog&) { return 0; });

        LinkedView view(frame, messages, files, app.Settings(), link);
        LinkControllerEditLink editLink(link);
        NoViewer viewer;
        view.SetSystemEditor(MakeSystemEditor(view, editLink, messages, files, viewer));

        const QString path = dir.filePath("Depot 7.ocf");
        files.saveAnswers.push_back(path);
        bool updateChecked = false;
        bool sendChecked = false;
        std::deque<std::function<int(QDialog&)>> steps{
            [](QDialog& create) {
                create.findChild<QLineEdit*>("systemNameEdit")->setText("Depot 7");
                create.findChild<QPlainTextEdit*>("locationEdit")->setPlainText("Quay 3");
                create.findChild<QCheckBox*>("directConnectionCheck")->setChecked(true);
                create.findChild<QPushButton*>("continueButton")->click();
                return create.result();
            },
            [](QDialog& choice) {
                choice.findChild<QPushButton*>("retrieveButton")->click();
                return choice.result();
            },
            [](QDialog& editor) {
                editor.findChild<QPushButton*>("receiptHeaderButton")->click();
                editor.findChild<QPushButton*>("finishButton")->click();
                return editor.result();
            },
            [](QDialog& header) {
                header.findChild<QLineEdit*>("line1Edit")->setText("WELCOME TO DEPOT 7");
                header.findChild<QPushButton*>("okButton")->click();
                return header.result();
            },
            [&](QDialog& changes) {
                updateChecked = changes.findChild<QCheckBox*>("updateLocalCheck")->isChecked();
                sendChecked = changes.findChild<QCheckBox*>("sendToConsoleCheck")->isChecked();
                changes.findChild<QPushButton*>("continueButton")->click();
                return changes.result();
            },
        };
        QStringList seen;
        view.SetModalRunner([&](QDialog& dialog) {
            seen << dialog.objectName();
            if (steps.empty()) return int(QDialog::Rejected);
            auto step = std::move(steps.front());
            steps.pop_front();
            return step(dialog);
        });

        view.OnCreateNewSystem();

        QCOMPARE(seen, QStringList({"createSystemDialog", "retrieveOrEditDialog", "systemEditDialog",
                                    "receiptHeaderDialog", "changesMadeDialog"}));
        QVERIFY(updateChecked);
        QVERIFY(sendChecked);
        QVERIFY(!link.IsConnected());
        const auto texts = messages.Texts();
        QVERIFY(std::count(texts.begin(), texts.end(),
                           "Orvo configuration retrieved successfully!") == 1);
        for (const Message& message : messages.Shown())
            QVERIFY2(message.icon != MessageIcon::Error, message.text.c_str());

        // The file holds the console's configuration with the edit, synchronised.
        COrvoConfigureDoc saved;
        QVERIFY(saved.OnOpenDocument(path.toStdString()).ok);
        QCOMPARE(saved.m_strSystemName, std::string("Depot 7"));
        QCOMPARE(saved.m_bDirectConnection, 1);
        QCOMPARE(saved.m_bNeedsSync, 0);
        QVERIFY(saved.m_strLastSync != kNeverSynchronized);
        QCOMPARE(saved.m_config.pumpMaker, static_cast<int>(PumpMaker::Tokheim));
        QCOMPARE(ReceiptLine(saved.m_config, 0), std::string("WELCOME TO DEPOT 7"));
        std::uint16_t self = 0, mini = 0, full = 0;
        saved.m_config.GetPrices(0, self, mini, full);
        QCOMPARE(self, std::uint16_t{1999});

        // The console holds the same.
        const ConsoleConfig held = console.Config();
        QCOMPARE(ReceiptLine(held, 0), std::string("WELCOME TO DEPOT 7"));
        held.GetPrices(0, self, mini, full);
        QCOMPARE(full, std::uint16_t{2099});

        // Once the editor has closed the document is cleared for the next system.
        QTRY_COMPARE(app.Doc().GetTitle(), std::string("Untitled"));
        QVERIFY(app.Doc().m_strSystemName.empty());
        QVERIFY(!app.Doc().IsModified());
    }
};

ORVO_UI_TEST_MAIN(TestWorkflowE2e)
#include "test_workflow_e2e.moc"
