// Every window takes the program's settings: in --demo a price change reaches the demo's two
// consoles (the serial one and the one behind the simulated modem) with the demo's price
// limits, whatever the user's own settings say; fresh settings never pair the serial port
// with a modem on the same device.
#include "support/scripted_messages.h"
#include "support_stations.h"
#include "support_ui.h"

#include "campaign/campaign_store.h"
#include "operation/demo_console.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/campaign_dlg.h"
#include "ui/main_frame.h"
#include "ui/orvo_configure_app.h"
#include "ui/orvo_configure_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <map>

using namespace orvo;
using namespace orvo::ui;

namespace {

// A station as the demo's consoles hold it: Unleaded first at 1.899 / 1.949 / 1.999.
void WriteStation(const QString& path, const char* name, bool direct, const char* telephone)
{
    // Prices are integers in thousandths: 1899 stands for 1.899. Product and price slots are
    // addressed by index 0, which is the row the price table edits later in the test.
    COrvoConfigureDoc doc;
    doc.OnNewDocument();
    doc.m_strSystemName = name;
    doc.m_strTelephone = telephone;
    doc.m_bDirectConnection = direct ? 1 : 0;
    doc.m_config.SetProduct(0, "UNL", "Unleaded");
    doc.m_config.SetPrices(0, 1899, 1949, 1999);
    doc.m_config.SetTank(0, 1, 20000000);
    // QVERIFY returns from this helper alone. A failed save is recorded as a failure, but the
    // calling test goes on to its next line.
    QVERIFY(doc.OnSaveDocument(path.toStdString()).ok);
}

}  // namespace

// Each test writes settings straight into a scope, starts a whole COrvoConfigureApp on them and
// checks which values it took. The settings outlive a test, so cleanup has to empty them.
class TestProgramScope : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, also after a failed one. Both scopes are
    // cleared because the demo test writes to both, and leftover ports or limits would change what
    // counts as fresh settings in the other test.
    void cleanup()
    {
        SettingsScope().Open()->clear();
        DemoConsole::Scope().Open()->clear();
    }

    // Drives the real windows from one click: the stations list opens the price change dialog,
    // which starts the campaign. The outcome is read from the campaign table.
    void demoPriceChangeReachesBothDemoConsoles()
    {
        orvo::test::TempFolder folder;
        // Two consoles: two telephone numbers.
        WriteStation(folder.filePath("north.ocf"), "Demo North", true, "555-0100");
        WriteStation(folder.filePath("south.ocf"), "Demo South", false, "555-0101");
        {
            // The user's own settings would flag every price and never retry in this test.
            auto users = SettingsScope().Open();
            // Both scopes name the same folder, so the two station files are found either way and
            // only the limits and retry values tell the scopes apart. The new price 1.959 is above
            // 0.500, so limits taken from the user's scope would show up in the preview.
            SaveProgramSettings(*users, {0, "COM1", folder.path().toStdString()});
            users->setValue("Price Limits/Unleaded", ",0.500");
            users->setValue("Campaigns/Retry Wait", 3600);
            users->setValue("Campaigns/Attempts", 1);
            auto demo = DemoConsole::Scope().Open();
            SaveProgramSettings(*demo, {0, "COM1", folder.path().toStdString()});
            // With no wait between attempts, a retry does not use up the 60 seconds the campaign
            // step allows.
            demo->setValue("Campaigns/Retry Wait", 0);
        }
        test::ScriptedMessages messages;
        test::ScriptedFileDialogs files;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        app.SetFileDialogs(&files);
        QVERIFY(app.InitInstance({"orvo-configure", "--demo"}));
        COrvoConfigureView& view = app.Frame()->View();

        QString preview;
        QStringList states;
        // Keyed by the dialog's object name. Each step plays the user in one dialog and returns
        // the code that a modal run would have returned.
        std::map<QString, std::function<int(QDialog&)>> steps{
            {"stationsDlg",
             [&](QDialog& list) {
                 // QVERIFY expands to a plain return, which does not compile in a lambda returning
                 // int. The inner void lambda takes that return, and the outer step carries on
                 // after a failure.
                 [&] { QVERIFY(test::WaitForStationScan(list)); }();
                 list.findChild<QPushButton*>("newPriceChangeButton")->click();
                 return int(QDialog::Rejected);
             }},
            {"priceChangeDlg",
             [&](QDialog& dialog) {
                 dialog.findChild<QLineEdit*>("campaignNameEdit")->setText("demo");
                 auto* prices = dialog.findChild<QTableWidget*>("priceTable");
                 prices->item(0, 1)->setText("1");
                 prices->item(0, 2)->setText("1.959");
                 // The click runs its slots before it returns, so the preview and the result below
                 // are read after the start was handled.
                 dialog.findChild<QPushButton*>("startCampaignButton")->click();
                 preview = dialog.findChild<QWidget*>("pricePreview")->property("plainText").toString();
                 return dialog.result();
             }},
            {"campaignDlg",
             [&](QDialog& dialog) {
                 auto& run = static_cast<CCampaignDlg&>(dialog);
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(run.Finished(), 60000); }();
                 auto* table = run.findChild<QTableWidget*>("campaignTable");
                 // One line per console, such as "Demo North: done", from the first two columns.
                 for (int row = 0; row < table->rowCount(); ++row)
                     states << table->item(row, 0)->text() + ": " + table->item(row, 1)->text();
                 return int(QDialog::Accepted);
             }},
        };
        // A dialog without a step is rejected at once, so an unexpected one ends instead of
        // waiting for a user.
        view.SetModalRunner([&](QDialog& dialog) {
            const auto step = steps.find(dialog.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dialog);
        });
        // The nested dialogs all run inside this call. The steps capture locals by reference,
        // which is valid because those locals outlive it.
        view.findChild<QPushButton*>("stationsButton")->click();

        QVERIFY2(!preview.contains("flag"), qPrintable(preview));
        // Sorted so that the comparison does not depend on the order of the table rows.
        states.sort();
        QCOMPARE(states, (QStringList{"Demo North: done", "Demo South: done"}));
    }

    // No modem configured: the list offers one per port, and the first is on COM1's device.
    void freshSettingsDoNotPairTheSerialPortWithItsOwnModem()
    {
        orvo::test::TempFolder folder;
        const QString com1 = folder.filePath("ttyS0");
        const QString com2 = folder.filePath("ttyUSB0");
        // Opening for writing creates an empty file that stands in for the device, and the
        // temporary QFile closes it again.
        for (const QString& device : {com1, com2}) QVERIFY(QFile(device).open(QIODevice::WriteOnly));
        {
            // Only the folder and two ports are stored. The serial port and the modem index are
            // left out, so the app has to choose both.
            auto users = SettingsScope().Open();
            users->setValue("Settings/Default Directory", folder.path());
            users->setValue("Ports/COM1", com1);
            users->setValue("Ports/COM2", com2);
        }
        test::ScriptedMessages messages;
        COrvoConfigureApp app;
        app.SetMessages(&messages);
        QVERIFY(app.InitInstance({"orvo-configure"}));
        QCOMPARE(app.Settings().serialPort, std::string("COM1"));
        // Index 0 would be the modem on COM1, the device the serial port already uses. The first
        // entry on another device is index 1.
        QCOMPARE(app.Settings().modemIndex, 1);  // "Modem on COM2"
    }
};

ORVO_UI_TEST_MAIN(TestProgramScope)
#include "test_program_scope.moc"
