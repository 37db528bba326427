// The modem list in the settings file: entries round-trip through group "Modems", and without
// entries the port map's ports become the list.
#include "settings/modem_list_store.h"
#include "settings/settings_scope.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace orvo;

namespace {
// A port map held in memory, so the test decides the ports and their order. Save reports success
// but keeps nothing.
class FixedPorts : public PortMapStore {
public:
    std::vector<PortBinding> bindings;
    bool Load(std::vector<PortBinding>& out) override
    {
        out = bindings;
        return true;
    }
    bool Save(const std::vector<PortBinding>&) override { return true; }
};
}  // namespace

class TestModemListStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function. Clearing and syncing here means no test
    // depends on entries left by the one before.
    void init()
    {
        auto settings = SettingsScope().Open();
        settings->clear();
        settings->sync();
    }

    void entriesRoundTripWithTheirKeys()
    {
        ModemEntry usb;
        usb.name = "USB modem";
        usb.device = "/dev/ttyACM0";
        usb.initString = "AT&F|ATE0V1&C1&D2";
        usb.dialPrefix = "9,";
        usb.rate = 57600;
        ModemEntry plain;
        plain.name = "Bench modem";
        plain.device = "/dev/ttyS1";
        // The settings object is a temporary that ends with this statement; the checks below read
        // through a newly opened one.
        WriteModemEntries(*SettingsScope().Open(), {usb, plain});

        auto settings = SettingsScope().Open();
        // Arrays in QSettings count from 1, so "Modems/1" in the file is entries[0] in the result.
        QCOMPARE(settings->value("Modems/size").toInt(), 2);
        QCOMPARE(settings->value("Modems/1/Device").toString(), QString("/dev/ttyACM0"));
        QCOMPARE(settings->value("Modems/1/DialPrefix").toString(), QString("9,"));

        const auto entries = ReadModemEntries(*settings);
        QVERIFY(entries.has_value());
        QCOMPARE(entries->size(), std::size_t{2});
        QCOMPARE((*entries)[0].initString, usb.initString);
        QCOMPARE((*entries)[0].rate, 57600);
        // The second entry never set these two fields, so they must return as the defaults and not
        // as empty or zero.
        QCOMPARE((*entries)[1].initString, std::string(kDefaultModemInit));
        QCOMPARE((*entries)[1].rate, kDefaultModemRate);
    }

    // A missing name is made up from the position and the device. A rate that is no number becomes
    // 0 instead of the default, so CheckModemEntry can refuse it rather than let the modem run at
    // a speed nobody chose.
    void handWrittenEntryTakesDefaultsAndKeepsABadRateRefusable()
    {
        auto settings = SettingsScope().Open();
        settings->setValue("Modems/size", 1);
        settings->setValue("Modems/1/Device", "/dev/ttyUSB0");
        settings->setValue("Modems/1/Rate", "fast");
        const auto entries = ReadModemEntries(*settings);
        QVERIFY(entries.has_value());
        QCOMPARE((*entries)[0].name, std::string("Modem 1 (/dev/ttyUSB0)"));
        QCOMPARE((*entries)[0].rate, 0);
        QVERIFY(!CheckModemEntry((*entries)[0]).empty());
    }

    // The reader looks at 256 positions at most. Position 3 is found and the other 255 are
    // reported missing, while 300 lies past the limit and is not read.
    void aHugeOrGappedArrayIsCappedAndSkipped()
    {
        {
            auto settings = SettingsScope().Open();
            settings->setValue("Modems/size", 2147483647);
            settings->setValue("Modems/3/Device", "/dev/ttyUSB0");
            settings->setValue("Modems/300/Device", "/dev/ttyUSB9");  // beyond the cap
        }
        QElapsedTimer timer;
        timer.start();
        // The expected warnings must be announced before the call that logs them. Qt Test also
        // fails the function if one of them does not arrive, so these lines are checks as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("claims 2147483647 entries"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("255 missing modem entries"));
        const auto entries = ReadModemEntries(*SettingsScope().Open());
        // Catches a loop that walks the claimed size: the result could still be right, but over
        // two billion lookups would not finish in two seconds.
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(entries.has_value());
        QCOMPARE(entries->size(), std::size_t{1});
        QCOMPARE((*entries)[0].device, std::string("/dev/ttyUSB0"));
    }

    void withoutEntriesThePortsAreTheModems()
    {
        auto ports = std::make_shared<FixedPorts>();
        ports->bindings = {{"COM10", "/dev/ttyUSB1"}, {"COM1", "/dev/ttyS0"}};
        // One store serves all three fills below, so it must look at the settings again on each
        // call instead of keeping its first result.
        ModemListSettingsStore store(SettingsScope(), ports);
        std::vector<std::string> names;
        QCOMPARE(FillModemList(names, store), 0);
        // The names follow the order of the port map, COM10 before COM1; nothing is sorted here.
        QCOMPARE(names, (std::vector<std::string>{"Modem on COM10 (/dev/ttyUSB1)", "Modem on COM1 (/dev/ttyS0)"}));

        ModemEntry own;
        own.name = "Own";
        own.device = "/dev/ttyACM0";
        // A single stored entry replaces both port modems; the two sources are not merged.
        WriteModemEntries(*SettingsScope().Open(), {own});
        QCOMPARE(FillModemList(names, store), 0);
        QCOMPARE(names, std::vector<std::string>{"Own"});

        WriteModemEntries(*SettingsScope().Open(), {});  // removing them brings the ports back
        QCOMPARE(FillModemList(names, store), 0);
        QCOMPARE(names.size(), std::size_t{2});
    }
};

int main(int argc, char** argv)
{
    orvo::test::TempFolder home;
    if (!home.isValid()) return 1;
    // Must come before any settings are opened: init() clears the settings, and without this
    // redirection those would be the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QCoreApplication app(argc, argv);
    TestModemListStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_modem_list_store.moc"
