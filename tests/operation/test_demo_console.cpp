// Demo mode: simulated consoles bound in a settings scope of their own, reachable by the
// program's own connection factory, and the user's settings untouched.

#include "link/connection.h"
#include "link/port_map.h"
#include "model/orvo_configure_doc.h"
#include "operation/demo_console.h"
#include "operation/link_controller.h"
#include "settings/modem_list_store.h"
#include "settings/port_map_store.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

#include <QDialog>
#include <QTest>

using namespace std::chrono_literals;

// Starts simulated consoles and checks that a controller can link up with one through the demo
// settings scope while the user's own scope stays as it was. initTestCase has to run first: it
// moves the configuration root into a temporary folder and writes the user entries that the next
// slot reads back. Each of the two tests starts a DemoConsole of its own, and only then reads the
// demo scope for the port and modem bindings.
class TestDemoConsole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bindsItsConsolesInItsOwnScope();
    void directSystemConnectsToTheDemoConsole();

private:
    orvo::test::TempFolder m_config;
};

void TestDemoConsole::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Has to come before the first scope is opened. Set later, the values below could land in the
    // real configuration of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // The user's own settings, which a demo run must leave alone.
    auto user = orvo::SettingsScope().Open();
    user->setValue(QStringLiteral("Settings/SerialPort"), QStringLiteral("COM7"));
    user->setValue(QStringLiteral("Ports/COM7"), QStringLiteral("/dev/ttyUSB0"));
    user->sync();
}

void TestDemoConsole::bindsItsConsolesInItsOwnScope()
{
    orvo::DemoConsole demo;
    QCOMPARE(demo.Start(), 0);
    orvo::PortMapSettingsStore ports(orvo::DemoConsole::Scope());
    std::vector<orvo::PortBinding> bindings;
    QVERIFY(ports.Load(bindings));
    QCOMPARE(bindings.size(), std::size_t{1});
    QCOMPARE(bindings.front().name, std::string("COM1"));
    QCOMPARE(bindings.front().device, demo.DirectDevice());
    auto settings = orvo::DemoConsole::Scope().Open();
    const auto modems = orvo::ReadModemEntries(*settings);
    QVERIFY(modems.has_value());
    QCOMPARE(modems->size(), std::size_t{1});
    QCOMPARE(modems->front().device, demo.ModemDevice());

    auto user = orvo::SettingsScope().Open();
    QCOMPARE(user->value(QStringLiteral("Settings/SerialPort")).toString(), QStringLiteral("COM7"));
    QCOMPARE(user->value(QStringLiteral("Ports/COM7")).toString(), QStringLiteral("/dev/ttyUSB0"));
    // COM1 is the name the demo binds, so finding it here would mean that the demo had written
    // into the user's scope.
    QVERIFY(!user->contains(QStringLiteral("Ports/COM1")));
}

void TestDemoConsole::directSystemConnectsToTheDemoConsole()
{
    orvo::DemoConsole demo;
    QCOMPARE(demo.Start(), 0);
    // The store is shared by the whole process, so it is switched to the demo scope before Connect
    // looks up the port, and taken out again at the end.
    orvo::SetPortMapStore(std::make_shared<orvo::PortMapSettingsStore>(orvo::DemoConsole::Scope()));
    orvo::COrvoConfigureDoc doc;
    doc.m_bDirectConnection = 1;
    orvo::test::ScriptedMessages messages;
    orvo::OperationLog log;
    orvo::LinkController link(doc, messages, log, nullptr);
    link.SetConnectionFactory(orvo::MakeConnectionFactory(orvo::DemoConsole::Scope()));
    auto settings = orvo::DemoConsole::Scope().Open();
    link.SetSettings(orvo::LoadProgramSettings(*settings));
    // A real modal dialog would wait for somebody to close it; returning 0 at once lets Connect go
    // on.
    link.SetModalRunner([](QDialog&) { return 0; });
    orvo::Timings timings;
    timings.linkTimeout = 500ms;
    link.SetTimings(timings);
    QCOMPARE(link.Connect(), orvo::LinkResult::kDone);
    QCOMPARE(messages.LastText(), std::string("Connection established."));
    QCOMPARE(std::string(orvo::FieldText(doc.m_config.serialNumber)).substr(0, 12), std::string("DEMO-0000001"));
    QCOMPARE(link.Disconnect(), orvo::LinkResult::kDone);
    orvo::SetPortMapStore(nullptr);
}

QTEST_MAIN(TestDemoConsole)
#include "test_demo_console.moc"
